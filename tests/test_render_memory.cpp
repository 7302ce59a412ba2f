// Many renders in one process must not make the process grow: everything a
// render makes (its input texture, its routes and stroke objects, the
// host's read-back handle) has to go again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "EngineSession.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "support/DefaultParams.h"
#include "support/ResidentSize.h"
#include "support/SamplePhoto.h"

using vorlith::host::EngineSession;
using vorlith::host::FrameRequest;
using vorlith::host::Host;
using vorlith::host::HostWorld;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 360;

// The first renders settle what the process keeps for good: the thread's
// context and its objects, the driver's compiled shader variants, the
// allocator's arenas. Growth is measured after them.
constexpr int kWarmUpFrames = 10;

// The sanitizer builds run a short loop: there the leak check is
// LeakSanitizer's report at exit (AddressSanitizer build), and the
// sanitizers' own allocators make the resident size say nothing about the
// program.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kFrames = 30;
constexpr bool kCheckResidentSize = false;
#else
constexpr int kFrames = 1000;
constexpr bool kCheckResidentSize = true;
#endif

// Even read after the allocator has given its free pages back, the resident
// size moves by a few hundred KiB from one render to the next (the driver's
// own mappings come and go), so single readings are not compared: the median
// of the 100 renders after the warm-up is compared with the median of the
// last 100.
constexpr int kWindow = 100;

// Allowed growth between those two medians. One input texture of this size
// is 640 x 360 x 16 bytes, about 3.5 MiB, so keeping even one per frame is
// far beyond it; anything lost per frame, down to about 5 KiB a render, adds
// up to more than the margin over the 890 renders between the windows. The
// medians of a render loop that loses nothing stay within 0.5 MiB of each
// other; the margin leaves room for that.
constexpr long kMarginKiB = 4096;

long median(std::vector<long> values)
{
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

std::vector<std::uint8_t> bytesOf(const HostWorld& world)
{
    const PF_EffectWorld* w = world.world();
    const auto* first = reinterpret_cast<const std::uint8_t*>(w->data);
    return std::vector<std::uint8_t>(first, first + static_cast<size_t>(w->rowbytes) * w->height);
}

}  // namespace

// Renders the same frame with the default values again and again: every
// render succeeds and gives the first render's bytes, the host gets every
// handle back, and the resident size stays flat after the warm-up.
TEST(RenderMemory, RepeatedRendersKeepResidentSizeFlat)
{
    const std::unique_ptr<HostWorld> photo = World8(SamplePhoto("coffee.png", kWidth, kHeight));
    HostWorld& input = *photo;
    HostWorld output(kWidth, kHeight, PF_PixelFormat_ARGB32);

    Host host;
    std::vector<long> resident;  // after each render
    {
        EngineSession session(host);
        std::vector<std::uint8_t> first;
        for (int frame = 1; frame <= kFrames; ++frame) {
            FrameRequest request;
            request.input = &input;
            request.output = &output;
            request.params = DefaultParamValues();
            ASSERT_EQ(session.render(request), 0) << "frame " << frame;
            if (frame == 1)
                first = bytesOf(output);
            resident.push_back(SettledResidentKiB());
        }
        EXPECT_EQ(bytesOf(output), first) << "the last render differs from the first";
    }
    EXPECT_EQ(host.liveHandles(), 0);
    EXPECT_EQ(host.suitesHeld(), 0);

    const long atWarmUp = resident[kWarmUpFrames - 1];
    const long atEnd = resident.back();
    std::cout << "resident size: " << atWarmUp << " KiB at frame " << kWarmUpFrames << ", " << atEnd
              << " KiB at frame " << kFrames << "\n";
    if (!kCheckResidentSize)
        return;
    if (atWarmUp < 0)
        GTEST_SKIP() << "this system reports no resident size";
    const long early = median({resident.begin() + kWarmUpFrames, resident.begin() + kWarmUpFrames + kWindow});
    const long late = median({resident.end() - kWindow, resident.end()});
    std::cout << "median resident size: " << early << " KiB over frames " << kWarmUpFrames + 1 << " to "
              << kWarmUpFrames + kWindow << ", " << late << " KiB over the last " << kWindow << "\n";
    EXPECT_LE(late - early, kMarginKiB) << "grew from " << early << " KiB to " << late << " KiB";
}
