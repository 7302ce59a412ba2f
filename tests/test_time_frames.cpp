// Ghost frame gathering over the three channel types: frames taken as the
// host gives them when their boxes match the current frame's, gaps closed
// where the host delivered nothing, frames with other boxes copied into the
// boxes' union and lined up with the current frame, and the copies freed.
// Leaks and wrong frees show up under the AddressSanitizer build.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "HostWorld.h"
#include "timeFrames.h"

using vorlith::host::HostWorld;
using vorlith::host::PixelChannels;

// A copy buffer the size of a box a billion pixels wide must be refused by
// the allocator (as the system's allocator does), not end the test run.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }
#endif

namespace {

template <typename T>
struct ChannelType;
template <>
struct ChannelType<unsigned char> {
    static constexpr int format = PF_PixelFormat_ARGB32;
    static constexpr unsigned char tag = 8;
};
template <>
struct ChannelType<unsigned short> {
    static constexpr int format = PF_PixelFormat_ARGB64;
    static constexpr unsigned short tag = 16;
};
template <>
struct ChannelType<float> {
    static constexpr int format = PF_PixelFormat_ARGB128;
    static constexpr float tag = 32.0f;
};

// A frame's place and size in the layer.
struct Box {
    A_long x, y, width, height;
};

// A distinct non-zero value for every pixel, channel and frame, so that a
// pixel from the wrong frame, place or channel, or a zero, shows.
double patternValue(int frame, int x, int y, int k)
{
    return static_cast<double>((x * 7 + y * 13 + k * 29 + frame * 71) % 250 + 1);
}

template <typename T>
class TimeFramesTest : public ::testing::Test {
protected:
    TimeFramesTest() { soil(); }

    // The record is a render's local and is not cleared before use: fill it
    // with garbage that looks like a gathering with three copies, so that a
    // clean-up trusting anything the gathering did not write frees garbage.
    void soil()
    {
        std::memset(&frames, 0xAB, sizeof frames);
        frames.needsCopy = 1;
        frames.count = 3;
    }

    HostWorld& world(const Box& box, int patternFrame = 0)
    {
        worlds.push_back(std::make_unique<HostWorld>(box.width, box.height, ChannelType<T>::format));
        HostWorld& w = *worlds.back();
        w.setOrigin(box.x, box.y);
        for (A_long y = 0; y < box.height; ++y)
            for (A_long x = 0; x < box.width; ++x)
                w.setPixel(x, y,
                           {patternValue(patternFrame, x, y, 0), patternValue(patternFrame, x, y, 1),
                            patternValue(patternFrame, x, y, 2), patternValue(patternFrame, x, y, 3)});
        return w;
    }

    int prepare(int requested, HostWorld& current, std::vector<PF_LayerDef*> others, int zeroStep = 0)
    {
        return PrepareTimeFrames(&frames, requested, current.world(), others.empty() ? nullptr : others.data(),
                                 zeroStep, ChannelType<T>::tag);
    }

    // Compares gathered frame `slot`, read as the current frame's width x
    // height pixels, with `ghost` moved into the current frame's place:
    // pixel (x, y) is the ghost's pixel at the same layer position, or zero
    // where the ghost does not cover it. Returns "" or the first mismatch.
    std::string viewMismatch(int slot, const HostWorld& current, const HostWorld& ghost)
    {
        const unsigned char* view = static_cast<const unsigned char*>(frames.data[slot]);
        const int32_t stride = frames.strides[slot];  // bytes
        const PF_LayerDef& c = *current.world();
        const PF_LayerDef& g = *ghost.world();
        long mismatches = 0;
        std::ostringstream first;
        for (A_long y = 0; y < c.height; ++y)
            for (A_long x = 0; x < c.width; ++x) {
                const A_long gx = x + c.origin_x - g.origin_x;
                const A_long gy = y + c.origin_y - g.origin_y;
                const bool covered = gx >= 0 && gy >= 0 && gx < g.width && gy < g.height;
                PixelChannels p{0, 0, 0, 0};
                if (covered)
                    p = ghost.pixel(gx, gy);
                const double expected[4] = {p.alpha, p.red, p.green, p.blue};
                for (int k = 0; k < 4; ++k) {
                    const T* row = reinterpret_cast<const T*>(view + static_cast<ptrdiff_t>(y) * stride);
                    const double got = static_cast<double>(row[x * 4 + k]);
                    if (got != expected[k] && mismatches++ == 0)
                        first << "slot " << slot << " pixel (" << x << ", " << y << ") channel " << k << ": "
                              << got << ", expected " << expected[k];
                }
            }
        if (mismatches == 0)
            return "";
        first << " (" << mismatches << " channel values differ)";
        return first.str();
    }

    TimeFrames frames;
    std::vector<std::unique_ptr<HostWorld>> worlds;
};

using ChannelTypes = ::testing::Types<unsigned char, unsigned short, float>;
TYPED_TEST_SUITE(TimeFramesTest, ChannelTypes);

}  // namespace

// Asked for nothing: nothing gathered, nothing allocated, and the clean-up
// frees nothing, with or without a zero time step. `others` is not read.
TYPED_TEST(TimeFramesTest, NothingRequested)
{
    HostWorld& current = this->world({0, 0, 8, 6});
    for (int zeroStep : {0, 1}) {
        this->soil();
        EXPECT_EQ(this->prepare(0, current, {}, zeroStep), 0) << zeroStep;
        EXPECT_EQ(this->frames.count, 0) << zeroStep;
        CleanUpTimeFrames(&this->frames);
    }
}

// A zero time step makes every entry the current frame itself, whatever
// the host delivered for the other frames (nothing, a frame without pixels,
// a frame elsewhere).
TYPED_TEST(TimeFramesTest, ZeroTimeStepGathersTheCurrentFrame)
{
    HostWorld& current = this->world({4, -2, 10, 7});
    HostWorld& elsewhere = this->world({40, 30, 5, 5}, 1);
    HostWorld& empty = this->world({4, -2, 10, 7}, 2);
    empty.world()->data = nullptr;

    EXPECT_EQ(this->prepare(3, current, {nullptr, empty.world(), elsewhere.world()}, 1), 3);
    EXPECT_EQ(this->frames.count, 3);
    const int32_t currentStride = (10 + HostWorld::kDefaultPaddingPixels) * 4 * sizeof(TypeParam);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(this->frames.data[i], static_cast<void*>(current.world()->data)) << i;
        EXPECT_EQ(this->frames.strides[i], currentStride) << i;
        EXPECT_EQ(this->frames.present[i], 1) << i;
    }
    EXPECT_EQ(this->frames.needsCopy, 0);
    CleanUpTimeFrames(&this->frames);
}

// Frames in the current frame's box are used where the host keeps them:
// their own pointers, their strides in bytes, in request order, nothing
// copied (the soiled record's garbage copies must not be freed).
TYPED_TEST(TimeFramesTest, FramesInTheCurrentBoxAreUsedInPlace)
{
    const A_long rowbytes[] = {15360, 16384, 20480};
    const A_long width = 15360 / (4 * static_cast<A_long>(sizeof(TypeParam)));  // rows without padding at 15360
    std::vector<std::vector<unsigned char>> buffers;
    std::vector<PF_LayerDef> layers(3);
    for (int i = 0; i < 3; ++i) {
        buffers.emplace_back(static_cast<size_t>(rowbytes[i]) * 2);
        layers[i].data = reinterpret_cast<PF_PixelPtr>(buffers.back().data());
        layers[i].rowbytes = rowbytes[i];
        layers[i].width = width;
        layers[i].height = 2;
        layers[i].origin_x = 7;
        layers[i].origin_y = -3;
    }
    HostWorld& current = this->world({7, -3, width, 2});

    EXPECT_EQ(this->prepare(3, current, {&layers[2], &layers[0], &layers[1]}), 3);
    const int order[] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
        const PF_LayerDef& l = layers[order[i]];
        EXPECT_EQ(this->frames.data[i], static_cast<void*>(l.data)) << i;
        EXPECT_EQ(this->frames.strides[i], l.rowbytes) << i;
        EXPECT_EQ(this->frames.present[i], 1) << i;
    }
    EXPECT_EQ(this->frames.count, 3);
    EXPECT_EQ(this->frames.missingCount, 0);
    EXPECT_EQ(this->frames.needsCopy, 0);
    CleanUpTimeFrames(&this->frames);
}

// Frames the host did not deliver are dropped and the ones after them move
// down, keeping their order; `present` keeps the request's positions.
TYPED_TEST(TimeFramesTest, UndeliveredFramesAreDropped)
{
    HostWorld& current = this->world({0, 0, 6, 4});
    HostWorld* frames[3] = {&this->world({0, 0, 6, 4}, 1), &this->world({0, 0, 6, 4}, 2),
                            &this->world({0, 0, 6, 4}, 3)};
    struct Case {
        bool delivered[3];
        std::vector<int> gathered;  // request positions, in slot order
    };
    const Case cases[] = {
        {{true, false, true}, {0, 2}},
        {{false, false, true}, {2}},
        {{true, true, false}, {0, 1}},
        {{false, true, true}, {1, 2}},
        {{false, false, false}, {}},
    };
    for (const Case& c : cases) {
        this->soil();
        std::vector<PF_LayerDef*> others;
        for (int k = 0; k < 3; ++k)
            others.push_back(c.delivered[k] ? frames[k]->world() : nullptr);
        const int n = static_cast<int>(c.gathered.size());
        std::ostringstream name;
        name << c.delivered[0] << c.delivered[1] << c.delivered[2];
        EXPECT_EQ(this->prepare(3, current, others), n) << name.str();
        EXPECT_EQ(this->frames.count, n) << name.str();
        EXPECT_EQ(this->frames.missingCount, 3 - n) << name.str();
        EXPECT_EQ(this->frames.needsCopy, 0) << name.str();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(this->frames.present[k], c.delivered[k] ? 1 : 0) << name.str() << " position " << k;
        for (int s = 0; s < n; ++s) {
            const PF_LayerDef* f = frames[c.gathered[s]]->world();
            EXPECT_EQ(this->frames.data[s], static_cast<void*>(f->data)) << name.str() << " slot " << s;
            EXPECT_EQ(this->frames.strides[s], (6 + HostWorld::kDefaultPaddingPixels) * 4 * int32_t(sizeof(TypeParam)))
                << name.str() << " slot " << s;
        }
        CleanUpTimeFrames(&this->frames);
    }
}

// When any box differs, every delivered frame is copied, in request order
// into consecutive slots, into a zeroed buffer of the boxes' union; its entry
// points at the copy's pixel under the current frame's first pixel, with the
// union's row as stride. Read as the current frame, every pixel is the
// frame's pixel at the same layer position, or zero where it has none.
TYPED_TEST(TimeFramesTest, FramesInOtherBoxesAreCopiedIntoTheUnion)
{
    struct Case {
        const char* name;
        Box current;
        std::vector<std::optional<Box>> others;  // nullopt: not delivered
        A_long left, top, unionWidth, unionHeight;
    };
    const Case cases[] = {
        // The frame one step away sits 10 pixels right and 5 up.
        {"offset frame", {0, 0, 100, 100}, {Box{10, -5, 100, 100}}, 0, -5, 110, 105},
        {"first missing, second elsewhere", {0, 0, 60, 50}, {std::nullopt, Box{3, 4, 50, 40}}, 0, 0, 60, 50},
        {"smaller current inside, one frame in its box",
         {20, 30, 60, 40},
         {Box{20, 30, 60, 40}, std::nullopt, Box{15, 35, 70, 30}},
         15, 30, 70, 40},
        {"three frames around",
         {5, 5, 20, 20},
         {Box{0, 8, 20, 20}, Box{9, 0, 20, 20}, Box{5, 5, 30, 22}},
         0, 0, 35, 28},
    };
    for (const Case& c : cases) {
        this->soil();
        HostWorld& current = this->world(c.current);
        std::vector<PF_LayerDef*> others;
        std::vector<HostWorld*> delivered;
        for (size_t k = 0; k < c.others.size(); ++k) {
            if (!c.others[k]) {
                others.push_back(nullptr);
                continue;
            }
            HostWorld& w = this->world(*c.others[k], static_cast<int>(k) + 1);
            others.push_back(w.world());
            delivered.push_back(&w);
        }
        const int n = static_cast<int>(delivered.size());

        ASSERT_EQ(this->prepare(static_cast<int>(others.size()), current, others), n) << c.name;
        EXPECT_EQ(this->frames.count, n) << c.name;
        EXPECT_EQ(this->frames.needsCopy, 1) << c.name;
        const ptrdiff_t firstPixel =
            (static_cast<ptrdiff_t>(c.current.y - c.top) * c.unionWidth + (c.current.x - c.left)) * 4;
        for (int s = 0; s < n; ++s) {
            ASSERT_NE(this->frames.ownedCopies[s], nullptr) << c.name << " slot " << s;
            const TypeParam* copy = static_cast<const TypeParam*>(this->frames.ownedCopies[s]);
            EXPECT_EQ(this->frames.data[s], static_cast<const void*>(copy + firstPixel)) << c.name << " slot " << s;
            EXPECT_EQ(this->frames.strides[s], c.unionWidth * 4 * int32_t(sizeof(TypeParam))) << c.name << " slot " << s;
            EXPECT_EQ(this->viewMismatch(s, current, *delivered[s]), "") << c.name;
        }
        CleanUpTimeFrames(&this->frames);
    }
}

// A delivered frame without pixels ends the gathering with 0, wherever it
// stands among good frames, before any copy is made; the clean-up then
// frees nothing, also on a record whose last gathering had copies.
TYPED_TEST(TimeFramesTest, DeliveredFrameWithoutPixelsGathersNothing)
{
    HostWorld& current = this->world({0, 0, 12, 8});
    HostWorld& same = this->world({0, 0, 12, 8}, 1);
    HostWorld& elsewhere = this->world({3, -2, 12, 8}, 2);
    HostWorld& empty = this->world({0, 0, 12, 8}, 3);
    empty.world()->data = nullptr;

    const std::vector<std::vector<PF_LayerDef*>> cases = {
        {empty.world()},
        {same.world(), empty.world(), elsewhere.world()},
        {elsewhere.world(), nullptr, empty.world()},
        {elsewhere.world(), empty.world()},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        this->soil();
        // The record's previous render had copies, freed after it.
        ASSERT_EQ(this->prepare(2, current, {same.world(), elsewhere.world()}), 2);
        ASSERT_EQ(this->frames.needsCopy, 1);
        CleanUpTimeFrames(&this->frames);

        EXPECT_EQ(this->prepare(static_cast<int>(cases[i].size()), current, cases[i]), 0) << "case " << i;
        EXPECT_EQ(this->frames.count, 0) << "case " << i;
        CleanUpTimeFrames(&this->frames);
    }
}

// A copy buffer that cannot be made (a box too large to allocate, or one
// whose size does not even fit in memory's address range) is reported as
// std::bad_alloc; the record then holds no copy, so the clean-up that the
// render still runs frees nothing.
TYPED_TEST(TimeFramesTest, CopyBufferThatCannotBeMade)
{
    const A_long farthest = std::numeric_limits<A_long>::min();
    const Box huge[] = {{1000000000, 1000000000, 100, 100}, {farthest, farthest, 100, 100}};
    HostWorld& current = this->world({0, 0, 100, 100});
    HostWorld& near = this->world({2, 2, 100, 100}, 1);
    for (const Box& box : huge) {
        this->soil();
        HostWorld& far = this->world(box, 2);
        EXPECT_THROW(this->prepare(3, current, {near.world(), nullptr, far.world()}), std::bad_alloc) << box.x;
        EXPECT_EQ(this->frames.count, 0) << box.x;
        CleanUpTimeFrames(&this->frames);
    }
}

// Boxes whose union has a row stride beyond the record's 32-bit strides, or
// a size whose product would wrap, are refused the same way (never a small
// buffer written past, never a negative stride).
TYPED_TEST(TimeFramesTest, UnionBoxesBeyondWhatTheRecordHoldsAreRefused)
{
    const A_long lowest = std::numeric_limits<A_long>::min();
    const A_long highest = std::numeric_limits<A_long>::max();
    const std::pair<Box, Box> cases[] = {
        {{0, 0, 4, 2}, {1 << 29, 0, 4, 2}},              // stride 4 x (2^29 + 4) channels, at least 2^31 bytes
        {{lowest, 0, 1, 1}, {highest, (1 << 30) - 1, 1, 1}},  // 2^32 x 2^30 x 4 channels
    };
    for (const auto& [currentBox, ghostBox] : cases) {
        this->soil();
        HostWorld& current = this->world(currentBox);
        HostWorld& ghost = this->world(ghostBox, 1);
        EXPECT_THROW(this->prepare(1, current, {ghost.world()}), std::bad_alloc) << ghostBox.x;
        EXPECT_EQ(this->frames.count, 0) << ghostBox.x;
        CleanUpTimeFrames(&this->frames);
    }
}

// A delivered frame whose rows are shorter than its width of pixels cannot be
// read whole: it is left out like a frame the host did not deliver.
TYPED_TEST(TimeFramesTest, FrameWithRowsShorterThanItsPixelsIsLeftOut)
{
    HostWorld& current = this->world({0, 0, 8, 8});
    HostWorld& good = this->world({0, 0, 8, 8}, 1);
    HostWorld& bad = this->world({0, 0, 8, 8}, 2);
    bad.world()->rowbytes = 8;  // less than one row of 8 pixels in any format
    this->soil();
    EXPECT_EQ(this->prepare(2, current, {bad.world(), good.world()}), 1);
    EXPECT_EQ(this->frames.present[0], 0);
    EXPECT_EQ(this->frames.data[0], static_cast<void*>(good.world()->data));
}
