// The stand-in host: its handles, suite broker, string and pixel callbacks,
// failure switches and image worlds, used through the records exactly as the
// effect uses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "Host.h"
#include "HostInstance.h"
#include "HostUtilCallbacks.h"
#include "Clip.h"
#include "HostWorld.h"
#include "RecordGuards.h"

namespace {

using vorlith::host::Host;
using vorlith::host::HostWorld;
using vorlith::host::PixelChannels;

bool allZero(const void* block, std::size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (std::size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

class HostTest : public ::testing::Test {
protected:
    PF_UtilCallbacks& utils() { return *host.inData()->utils; }
    SPBasicSuite& basic() { return *host.inData()->pica_basicP; }

    Host host;
};

// ---------------------------------------------------------------------------
// Handles
// ---------------------------------------------------------------------------
TEST_F(HostTest, NewHandlesAreZeroFilledReadableWithoutLockingAndCounted)
{
    // The sizes run from zero to 1 << 20 (1048576) bytes. Even a zero-size handle must give a
    // non-null block, and allZero then reads nothing and returns true.
    const A_HandleSize sizes[] = {0, 1, 7, 872, 1 << 20};
    std::vector<PF_Handle> handles;
    for (A_HandleSize size : sizes) {
        SCOPED_TRACE(size);
        PF_Handle h = utils().host_new_handle(size);
        ASSERT_NE(h, nullptr);
        ASSERT_NE(*h, nullptr);
        EXPECT_EQ(utils().host_get_handle_size(h), size);
        EXPECT_TRUE(allZero(*h, size));
        // Locking returns the same pointer already reachable through *h, so code that reads *h
        // without locking sees the same memory.
        EXPECT_EQ(utils().host_lock_handle(h), *h);
        utils().host_unlock_handle(h);
        handles.push_back(h);
    }
    // Five sizes give five live handles. Disposing each must bring the count back to zero, with no
    // lock left held and no call counted as invalid.
    EXPECT_EQ(host.liveHandles(), 5);
    for (PF_Handle h : handles) {
        utils().host_dispose_handle(h);
    }
    EXPECT_EQ(host.liveHandles(), 0);
    EXPECT_EQ(host.lockedHandles(), 0);
    EXPECT_EQ(host.invalidHandleCalls(), 0);
}

TEST_F(HostTest, ResizeKeepsTheHandleAndContentAndZeroFillsGrowth)
{
    PF_Handle h = utils().host_new_handle(16);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 16; ++i) {
        static_cast<unsigned char*>(*h)[i] = static_cast<unsigned char>(i + 1);
    }

    // same is a copy of h. Resize writes through the pointer it is given, and the check below
    // requires the handle value to come back unchanged: only the block behind it moves or grows.
    PF_Handle same = h;
    ASSERT_EQ(utils().host_resize_handle(64, &same), PF_Err_NONE);
    EXPECT_EQ(same, h);
    EXPECT_EQ(utils().host_get_handle_size(h), 64u);
    const auto* grown = static_cast<const unsigned char*>(*h);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(grown[i], i + 1) << i;
    }
    // Growing from 16 to 64 bytes adds 48 bytes, which must all be zero, while the first 16 keep
    // the values 1 to 16.
    EXPECT_TRUE(allZero(grown + 16, 48));

    // Shrinking to 8 keeps the first 8 bytes, so byte 7, written as 7 + 1, still reads 8.
    ASSERT_EQ(utils().host_resize_handle(8, &h), PF_Err_NONE);
    EXPECT_EQ(utils().host_get_handle_size(h), 8u);
    EXPECT_EQ(static_cast<const unsigned char*>(*h)[7], 8);
    utils().host_dispose_handle(h);

    // Resizing nothing, or a handle already disposed, is refused.
    PF_Handle none = nullptr;
    // These are three refusals: a handle whose block pointer is null, a null pointer to a handle,
    // and the handle disposed just above. None of them creates a live handle.
    EXPECT_EQ(utils().host_resize_handle(8, &none), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(utils().host_resize_handle(8, nullptr), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(utils().host_resize_handle(8, &h), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST_F(HostTest, LocksAreCountedAndMisuseIsReportedWithoutHarm)
{
    PF_Handle h = utils().host_new_handle(32);
    ASSERT_NE(h, nullptr);
    // Locks nest. Two locks on one handle count it once in lockedHandles, and it stays locked
    // until the second unlock.
    EXPECT_EQ(utils().host_lock_handle(h), *h);
    EXPECT_EQ(utils().host_lock_handle(h), *h);
    EXPECT_EQ(host.lockedHandles(), 1);
    utils().host_unlock_handle(h);
    EXPECT_EQ(host.lockedHandles(), 1);
    utils().host_unlock_handle(h);
    EXPECT_EQ(host.lockedHandles(), 0);
    EXPECT_EQ(host.invalidHandleCalls(), 0);

    // An unlock with no lock outstanding is only counted as invalid. The lock count stays at zero.
    utils().host_unlock_handle(h);  // one unlock too many
    EXPECT_EQ(host.invalidHandleCalls(), 1);

    utils().host_dispose_handle(h);
    // Every call with a disposed or null handle is counted and does nothing.
    EXPECT_EQ(utils().host_lock_handle(h), nullptr);
    EXPECT_EQ(utils().host_get_handle_size(h), 0u);
    utils().host_unlock_handle(h);
    utils().host_dispose_handle(h);
    utils().host_dispose_handle(nullptr);
    // The count is built as follows. The extra unlock gave 1. Then lock, get size, unlock and
    // dispose on the disposed handle, plus dispose on null, add 5, for 6 in all.
    EXPECT_EQ(host.invalidHandleCalls(), 6);
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST_F(HostTest, HandleSuiteAndUtilityCallbacksShareOneStore)
{
    const void* record = nullptr;
    // The suite is reached through the basic suite, as an effect would. The record it returns is
    // read as a PF_HandleSuite1.
    ASSERT_EQ(basic().AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &record), kSPNoError);
    const auto* suite = static_cast<const PF_HandleSuite1*>(record);

    PF_Handle fromSuite = suite->host_new_handle(100);
    PF_Handle fromUtils = utils().host_new_handle(50);
    EXPECT_EQ(host.liveHandles(), 2);
    // Each handle is sized, locked or disposed through the other interface from the one that made
    // it. This only works because both interfaces reach the same handle store.
    EXPECT_EQ(utils().host_get_handle_size(fromSuite), 100u);
    EXPECT_EQ(suite->host_lock_handle(fromUtils), *fromUtils);
    suite->host_unlock_handle(fromUtils);
    utils().host_dispose_handle(fromSuite);
    suite->host_dispose_handle(fromUtils);
    EXPECT_EQ(host.liveHandles(), 0);
    EXPECT_EQ(host.invalidHandleCalls(), 0);
    // Releasing balances the single acquisition, so the broker holds nothing once the test ends.
    EXPECT_EQ(basic().ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion1), kSPNoError);
}

// Render threads allocate, resize and free at once: every block keeps its own
// content and the count comes back to zero.
TEST_F(HostTest, HandlesAreSafeToUseFromSeveralThreadsAtOnce)
{
    const int kThreads = 8;
    const int kRounds = 200;
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    PF_UtilCallbacks* cb = &utils();
    for (int t = 0; t < kThreads; ++t) {
        // Each thread writes only its own slot of faults, so the vector needs no lock. Failures
        // are counted here and checked after join instead of asserting inside the threads.
        threads.emplace_back([cb, t, &faults] {
            const unsigned char mark = static_cast<unsigned char>(t + 1);
            for (int round = 0; round < kRounds; ++round) {
                // Sizes vary per thread and per round, from 64 up to 64 + 8 × 31 = 312 bytes. For
                // example, t = 0 and round = 1 give 64 + 8 × 7 = 120.
                const A_HandleSize size = 64 + 8 * ((round * 7 + t) % 32);
                PF_Handle h = cb->host_new_handle(size);
                if (!h || !allZero(*h, size)) {
                    ++faults[t];
                    continue;
                }
                // Filling the block with this thread's own mark means a block shared with another
                // thread would show the wrong byte in the check after resize.
                std::memset(cb->host_lock_handle(h), mark, size);
                cb->host_unlock_handle(h);
                if (cb->host_resize_handle(size * 2, &h) != PF_Err_NONE) {
                    ++faults[t];
                }
                const auto* bytes = static_cast<const unsigned char*>(*h);
                // After doubling, bytes 0 and size − 1 must still hold the mark, and byte size,
                // the first grown byte, must be zero.
                if (bytes[0] != mark || bytes[size - 1] != mark || bytes[size] != 0) {
                    ++faults[t];
                }
                cb->host_dispose_handle(h);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(faults[t], 0) << "thread " << t;
    }
    // Every round disposes its handle, so with no faults the host ends with no live handles and no
    // invalid calls.
    EXPECT_EQ(host.liveHandles(), 0);
    EXPECT_EQ(host.invalidHandleCalls(), 0);
}

// ---------------------------------------------------------------------------
// Suite broker
// ---------------------------------------------------------------------------
TEST_F(HostTest, SuitesAreCountedPerAcquisitionAndRelease)
{
    const void* first = nullptr;
    const void* second = nullptr;
    ASSERT_EQ(basic().AcquireSuite("PF Handle Suite", 2, &first), kSPNoError);
    ASSERT_EQ(basic().AcquireSuite("PF Handle Suite", 2, &second), kSPNoError);
    EXPECT_NE(first, nullptr);
    // Both acquisitions return the same record, but each is counted. Two releases are therefore
    // needed before suitesHeld returns to zero.
    EXPECT_EQ(first, second);
    EXPECT_EQ(host.suitesHeld("PF Handle Suite", 2), 2);
    EXPECT_EQ(host.suitesHeld(), 2);

    EXPECT_EQ(basic().ReleaseSuite("PF Handle Suite", 2), kSPNoError);
    EXPECT_EQ(basic().ReleaseSuite("PF Handle Suite", 2), kSPNoError);
    EXPECT_EQ(host.suitesHeld(), 0);
    // suiteAcquisitions is cumulative and stays at 2 after both releases, unlike suitesHeld.
    EXPECT_EQ(host.suiteAcquisitions("PF Handle Suite", 2), 2);
    EXPECT_EQ(host.unmatchedSuiteReleases(), 0);

    // A release with nothing held is an error, and counted.
    EXPECT_NE(basic().ReleaseSuite("PF Handle Suite", 2), kSPNoError);
    // A release of an unknown suite counts as unmatched just like an extra release of a known one,
    // giving 2.
    EXPECT_NE(basic().ReleaseSuite("PF Nonexistent Suite", 1), kSPNoError);
    EXPECT_EQ(host.unmatchedSuiteReleases(), 2);
    EXPECT_EQ(host.suitesHeld(), 0);
}

TEST_F(HostTest, UnknownAndRefusedSuitesGiveAnErrorAndNoRecord)
{
    struct Case {
        const char* why;
        const char* name;
        A_long version;
    };
    // A null name is answered with not-found, the same as an unknown name or a wrong version.
    const Case unknown[] = {
        {"wrong version", "PF Handle Suite", 1},
        {"name differs by a letter", "PF Handle Suit", 2},
        {"empty name", "", 2},
        {"no name", nullptr, 2},
    };
    int dummy = 0;
    for (const Case& c : unknown) {
        SCOPED_TRACE(c.why);
        // record is preset to a non-null address, so the check can see that the broker writes
        // nullptr on failure instead of leaving the old value.
        const void* record = &dummy;
        EXPECT_EQ(basic().AcquireSuite(c.name, c.version, &record), kSPSuiteNotFoundError);
        EXPECT_EQ(record, nullptr);
    }

    // A refused suite answers not-found and is not counted as an acquisition, so nothing becomes
    // held.
    host.refuseSuite("PF Handle Suite", 2);
    const void* record = &dummy;
    EXPECT_EQ(basic().AcquireSuite("PF Handle Suite", 2, &record), kSPSuiteNotFoundError);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(host.suiteAcquisitions("PF Handle Suite", 2), 0);
    EXPECT_EQ(host.suitesHeld(), 0);

    // resetFailures lifts the refusal, and the same request then succeeds.
    host.resetFailures();
    EXPECT_EQ(basic().AcquireSuite("PF Handle Suite", 2, &record), kSPNoError);
    EXPECT_NE(record, nullptr);
    EXPECT_EQ(basic().ReleaseSuite("PF Handle Suite", 2), kSPNoError);
}

TEST_F(HostTest, SuiteHandlerGetsTheHandleSuiteAndReleasesIt)
{
    {
        // The handler asks for the suite through the basic suite pointer from the in-data record.
        // Two calls to HandleSuite1 leave the suite held once, and leaving the scope releases it.
        AEGP_SuiteHandler suites(host.inData()->pica_basicP);
        PF_Handle h = suites.HandleSuite1()->host_new_handle(24);
        ASSERT_NE(h, nullptr);
        suites.HandleSuite1()->host_dispose_handle(h);
        EXPECT_EQ(host.suitesHeld("PF Handle Suite", 2), 1);
    }
    EXPECT_EQ(host.suitesHeld(), 0);
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST_F(HostTest, SuiteHandlerThrows516ForARefusedHandleSuite)
{
    host.refuseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    int thrown = 0;
    {
        // With the suite refused, HandleSuite1 throws an int, caught here. The handler's end then
        // releases nothing, which unmatchedSuiteReleases confirms.
        AEGP_SuiteHandler suites(host.inData()->pica_basicP);
        try {
            suites.HandleSuite1();
            ADD_FAILURE() << "no throw";
        } catch (int e) {
            thrown = e;
        }
    }
    EXPECT_EQ(thrown, 516);
    EXPECT_EQ(host.suiteAcquisitions("PF Handle Suite", 2), 0);
    EXPECT_EQ(host.unmatchedSuiteReleases(), 0);  // nothing released that was not held
}

TEST_F(HostTest, BasicSuiteComparesNamesAndManagesBlocks)
{
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    // IsEqual is exact. Case and a trailing space both make a difference, two nulls are equal, and
    // a string never equals null.
    const Case cases[] = {
        {"PF Handle Suite", "PF Handle Suite", true},
        {"PF Handle Suite", "PF Handle suite", false},
        {"PF Handle Suite", "PF Handle Suite ", false},
        {"", "", true},
        {"x", nullptr, false},
        {nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(basic().IsEqual(c.a, c.b) != 0, c.equal)
            << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
    }

    void* block = nullptr;
    ASSERT_EQ(basic().AllocateBlock(16, &block), kSPNoError);
    ASSERT_NE(block, nullptr);
    // The 16 bytes copied are the 15 letters plus the terminating NUL.
    std::memcpy(block, "fifteen letters", 16);
    void* moved = nullptr;
    // Reallocation to 4096 keeps the content but may move it. That is why the returned pointer,
    // not the old one, is compared and freed.
    ASSERT_EQ(basic().ReallocateBlock(block, 4096, &moved), kSPNoError);
    EXPECT_STREQ(static_cast<const char*>(moved), "fifteen letters");
    EXPECT_EQ(basic().FreeBlock(moved), kSPNoError);
    // A null out-pointer is refused with an error.
    EXPECT_NE(basic().AllocateBlock(16, nullptr), kSPNoError);
}

// ---------------------------------------------------------------------------
// String and pixel callbacks
// ---------------------------------------------------------------------------
TEST_F(HostTest, SprintfFormatsAndNeverWritesPastTheMessageBuffer)
{
    // The buffer is larger than kHostMessageBufferSize and filled with '#', so any byte written
    // beyond the message buffer shows up.
    char buffer[400];
    std::memset(buffer, '#', sizeof buffer);
    // The return value is the count of characters written: "frame 42" is 8.
    EXPECT_EQ(utils().ansi.sprintf(buffer, "%s %d", "frame", 42), 8);
    EXPECT_STREQ(buffer, "frame 42");

    std::memset(buffer, '#', sizeof buffer);
    const std::string longText(300, 'x');
    // 300 characters are cut to 255 plus a NUL. The return value is 255, the count actually
    // written, not the 300 the full text would need. The loop below checks that every byte from
    // kHostMessageBufferSize on is untouched.
    EXPECT_EQ(utils().ansi.sprintf(buffer, "%s", longText.c_str()), 255);
    EXPECT_EQ(std::strlen(buffer), 255u);
    for (std::size_t i = vorlith::host::kHostMessageBufferSize; i < sizeof buffer; ++i) {
        ASSERT_EQ(buffer[i], '#') << "written at " << i;
    }

    // The effect's own use: a message into the out record.
    PF_OutData* out = host.outData();
    // The long text is passed as the format itself. It has no '%', so it prints literally and is
    // cut the same way inside return_msg.
    EXPECT_EQ(utils().ansi.sprintf(out->return_msg, longText.c_str()), 255);
    EXPECT_EQ(out->return_msg[255], '\0');

    // strcpy returns its destination, like the standard function.
    EXPECT_EQ(utils().ansi.strcpy(out->return_msg, "Internal Error"), out->return_msg);
    EXPECT_STREQ(out->return_msg, "Internal Error");
}

TEST_F(HostTest, PixelData8GivesTheWorldsPixelsOrAnError)
{
    HostWorld world(4, 2, PF_PixelFormat_ARGB32);
    PF_Pixel8* pixel = nullptr;
    // A null start pixel yields the world's first pixel. A given start, here the fourth pixel of
    // the first row, comes back unchanged.
    ASSERT_EQ(utils().get_pixel_data8(world.world(), nullptr, &pixel), PF_Err_NONE);
    EXPECT_EQ(pixel, world.world()->data);

    PF_Pixel8* start = world.world()->data + 3;
    ASSERT_EQ(utils().get_pixel_data8(world.world(), start, &pixel), PF_Err_NONE);
    EXPECT_EQ(pixel, start);

    // A null world is refused and the out-pointer is cleared. A null out-pointer is refused too.
    EXPECT_EQ(utils().get_pixel_data8(nullptr, nullptr, &pixel), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(pixel, nullptr);
    EXPECT_EQ(utils().get_pixel_data8(world.world(), nullptr, nullptr), PF_Err_BAD_CALLBACK_PARAM);
}

// ---------------------------------------------------------------------------
// Failure switches
// ---------------------------------------------------------------------------
TEST_F(HostTest, NewHandleFailsForTheNextCallsOrUntilReset)
{
    // failNextNewHandles is a countdown. Exactly two calls return null, and the third succeeds
    // without a reset.
    host.failNextNewHandles(2);
    EXPECT_EQ(utils().host_new_handle(8), nullptr);
    EXPECT_EQ(utils().host_new_handle(8), nullptr);
    PF_Handle third = utils().host_new_handle(8);
    EXPECT_NE(third, nullptr);
    utils().host_dispose_handle(third);

    // The permanent switch keeps failing until resetFailures, and failed calls leave no live
    // handles.
    host.failNewHandlesAlways();
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(utils().host_new_handle(8), nullptr);
    }
    EXPECT_EQ(host.liveHandles(), 0);

    host.resetFailures();
    PF_Handle after = utils().host_new_handle(8);
    EXPECT_NE(after, nullptr);
    utils().host_dispose_handle(after);
}

TEST_F(HostTest, LockHandleFailsWhileSet)
{
    PF_Handle h = utils().host_new_handle(8);
    ASSERT_NE(h, nullptr);
    // A forced lock failure returns null. It neither counts the handle as locked nor counts as an
    // invalid call.
    host.failLockHandle(true);
    EXPECT_EQ(utils().host_lock_handle(h), nullptr);
    EXPECT_EQ(host.lockedHandles(), 0);
    host.failLockHandle(false);
    EXPECT_EQ(utils().host_lock_handle(h), *h);
    utils().host_unlock_handle(h);
    utils().host_dispose_handle(h);
    EXPECT_EQ(host.invalidHandleCalls(), 0);
}

// ---------------------------------------------------------------------------
// One host at a time
// ---------------------------------------------------------------------------
TEST(HostLifetime, OneHostAtATimeAndNoneAfterItsEnd)
{
    // These are copies of the callback tables, kept outside the host's scope so they can be called
    // after the host ends.
    PF_UtilCallbacks utils{};
    SPBasicSuite basic{};
    {
        Host host;
        // Building a second Host while one exists throws std::logic_error.
        EXPECT_THROW(Host second, std::logic_error);

        // The refused second host leaves the first one working.
        utils = *host.inData()->utils;
        basic = *host.inData()->pica_basicP;
        PF_Handle h = utils.host_new_handle(8);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(host.liveHandles(), 1);
        // Left live on purpose: the host frees it when it ends.
    }

    // Callbacks kept past the host's end fail without touching anything.
    const void* record = &utils;
    // Once the host has ended, the copied callbacks still answer, but only with failure: not-found
    // with the record cleared, null handles and parameter errors.
    EXPECT_EQ(basic.AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion1, &record), kSPSuiteNotFoundError);
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(utils.host_new_handle(8), nullptr);
    PF_Handle none = nullptr;
    EXPECT_EQ(utils.host_resize_handle(8, &none), PF_Err_BAD_CALLBACK_PARAM);

    // A host made after the last one ended starts with zero counts. The handle left live by the
    // earlier host does not carry over.
    Host next;
    EXPECT_EQ(next.liveHandles(), 0);
    EXPECT_EQ(next.suitesHeld(), 0);
}

// ---------------------------------------------------------------------------
// Host worlds
// ---------------------------------------------------------------------------
struct WorldCase {
    const char* name;
    PF_PixelFormat format;
    A_long bytesPerPixel;
    PixelChannels sample;  // exactly representable in the format
};

// The float case includes a negative value and values above 1, which only the float format can
// store.
const WorldCase kWorldCases[] = {
    {"8-bit", PF_PixelFormat_ARGB32, 4, {255, 1, 128, 0}},
    {"16-bit", PF_PixelFormat_ARGB64, 8, {32768, 1, 16384, 0}},
    {"float", PF_PixelFormat_ARGB128, 16, {1.0, -0.5, 2.25, 0}},
};

TEST(HostWorldTest, LayoutPixelsAndPaddingInEveryFormat)
{
    for (const WorldCase& c : kWorldCases) {
        SCOPED_TRACE(c.name);
        HostWorld world(5, 3, c.format);
        const PF_EffectWorld& def = *world.world();
        EXPECT_EQ(world.bytesPerPixel(), c.bytesPerPixel);
        ASSERT_NE(def.data, nullptr);
        EXPECT_EQ(def.width, 5);
        EXPECT_EQ(def.height, 3);
        // rowbytes must be strictly more than width × bytesPerPixel, so every row has padding for
        // paddingIntact to watch. It must also be a whole number of pixels.
        EXPECT_GT(def.rowbytes, 5 * c.bytesPerPixel);
        EXPECT_EQ(def.rowbytes % c.bytesPerPixel, 0);
        EXPECT_EQ(def.extent_hint.left, 0);
        EXPECT_EQ(def.extent_hint.top, 0);
        EXPECT_EQ(def.extent_hint.right, 5);
        EXPECT_EQ(def.extent_hint.bottom, 3);
        EXPECT_EQ(def.origin_x, 0);
        EXPECT_EQ(def.origin_y, 0);
        EXPECT_TRUE(world.paddingIntact());

        // Fill every pixel, the last one with the sample: the padding survives.
        for (A_long y = 0; y < 3; ++y) {
            for (A_long x = 0; x < 5; ++x) {
                // PixelChannels is written in alpha, red, green, blue order. So pixel (3, 1) gets
                // alpha 3 and red 1, as checked below.
                world.setPixel(x, y, PixelChannels{double(x), double(y), 0, 1});
            }
        }
        world.setPixel(4, 2, c.sample);
        EXPECT_TRUE(world.paddingIntact());
        const PixelChannels got = world.pixel(4, 2);
        EXPECT_EQ(got.alpha, c.sample.alpha);
        EXPECT_EQ(got.red, c.sample.red);
        EXPECT_EQ(got.green, c.sample.green);
        EXPECT_EQ(got.blue, c.sample.blue);
        EXPECT_EQ(world.pixel(3, 1).alpha, 3);
        EXPECT_EQ(world.pixel(3, 1).red, 1);

        // In memory the last pixel sits at rowbytes x 2 + 4 pixels, alpha first.
        const auto* bytes = reinterpret_cast<const unsigned char*>(def.data);
        // For the 16-bit world this lands 2 × rowbytes + 32 bytes into the data. For the float
        // world it lands 2 × rowbytes + 64 bytes in.
        const unsigned char* last = bytes + 2 * def.rowbytes + 4 * c.bytesPerPixel;
        if (c.format == PF_PixelFormat_ARGB32) {
            EXPECT_EQ(last[0], 255);
            EXPECT_EQ(last[1], 1);
        } else if (c.format == PF_PixelFormat_ARGB64) {
            std::uint16_t alpha = 0;
            // The 16-bit alpha occupies the pixel's first two bytes and is read in native byte
            // order through memcpy.
            std::memcpy(&alpha, last, 2);
            EXPECT_EQ(alpha, 32768);
        } else {
            float red = 0;
            // The float red follows the 4-byte float alpha, at bytes 4 to 7 of the pixel.
            std::memcpy(&red, last + 4, 4);
            EXPECT_EQ(red, -0.5f);
        }

        // One byte written past the last pixel is seen.
        const_cast<unsigned char*>(last)[c.bytesPerPixel] ^= 0xFF;
        EXPECT_FALSE(world.paddingIntact());
    }
}

TEST(HostWorldTest, RejectsWhatNoHostWouldMake)
{
    // The rejected worlds are an invalid format, a negative width and a negative fourth argument.
    // The fourth case is a width of 0x10000000 float pixels: 0x10000000 × 16 bytes makes 2^32
    // bytes in one row, and it is refused instead of allocated.
    EXPECT_THROW(HostWorld(4, 4, PF_PixelFormat_INVALID), std::invalid_argument);
    EXPECT_THROW(HostWorld(-1, 4, PF_PixelFormat_ARGB32), std::invalid_argument);
    EXPECT_THROW(HostWorld(4, 4, PF_PixelFormat_ARGB32, -1), std::invalid_argument);
    EXPECT_THROW(HostWorld(0x10000000, 1, PF_PixelFormat_ARGB128), std::invalid_argument);

    HostWorld world8(2, 2, PF_PixelFormat_ARGB32);
    // Coordinates outside 0 to width − 1 or 0 to height − 1 throw out_of_range.
    EXPECT_THROW(world8.pixel(2, 0), std::out_of_range);
    EXPECT_THROW(world8.pixel(0, -1), std::out_of_range);
    // For 8-bit worlds, channel values above 255 or below 0 throw instead of wrapping.
    EXPECT_THROW(world8.setPixel(0, 0, PixelChannels{256, 0, 0, 0}), std::out_of_range);
    EXPECT_THROW(world8.setPixel(0, 0, PixelChannels{0, -1, 0, 0}), std::out_of_range);

    HostWorld world16(2, 2, PF_PixelFormat_ARGB64);
    // A NaN channel is refused for a 16-bit world.
    EXPECT_THROW(world16.setPixel(0, 0, PixelChannels{0, 0, std::nan(""), 0}), std::out_of_range);
    world16.setPixel(1, 1, PixelChannels{65535, 0, 0, 0});  // beyond 32768 but storable: a bad host value
    EXPECT_EQ(world16.pixel(1, 1).alpha, 65535);
    EXPECT_TRUE(world16.paddingIntact());
}

// ---------------------------------------------------------------------------
// Clips
// ---------------------------------------------------------------------------
TEST(ClipTest, TimesMapToTheFrameTheyFallInClampedToTheClip)
{
    // The clip has four 1 × 1 frames, so valid frame indices are 0 to 3.
    std::vector<vorlith::host::ClipFrame> frames(4, vorlith::host::ClipFrame(1, 1));
    const vorlith::host::MemoryClip clip(std::move(frames));
    struct Case {
        A_long time, duration, frame;
    };
    // The frame is time / duration, held to the range 0 to 3. For example, 1000 / 1001 gives 0,
    // 3003 / 1001 gives 3, and 4004 / 1001 gives 4, held to 3. A negative time gives 0, and a zero
    // duration gives 0 instead of dividing by zero.
    const Case cases[] = {{0, 1001, 0},    {1000, 1001, 0}, {1001, 1001, 1}, {3003, 1001, 3},
                          {4004, 1001, 3}, {99999, 1001, 3}, {-1, 1001, 0},  {2002, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.time) + " / " + std::to_string(c.duration));
        EXPECT_EQ(clip.frameAt(c.time, c.duration), c.frame);
    }
}

TEST(ClipTest, FillsEachFormatInItsOwnUnits)
{
    vorlith::host::ClipFrame frame(2, 1);
    const float pixels[] = {1.0f, 0.5f, 0.0f, 141 / 255.0f, 2.0f, -1.0f, std::nanf(""), 0.25f};
    // argb holds each pixel's floats in alpha, red, green, blue order. The first pixel is alpha 1,
    // red 0.5, green 0, blue 141/255. The second is alpha 2, red −1, green NaN, blue 0.25.
    std::copy(std::begin(pixels), std::end(pixels), frame.argb.begin());
    const vorlith::host::MemoryClip clip({frame});
    struct Case {
        PF_PixelFormat format;
        PixelChannels first, second;  // out-of-range values held to the channel, NaN as 0
    };
    // 8-bit values scale by 255 and round. Red 0.5 gives 127.5, which rounds to 128, and blue 0.25
    // gives 63.75, which rounds to 64. 16-bit values scale by 32768: 141/255 × 32768 = 18118.8,
    // which rounds to 18119. Alpha 2 is held to the channel maximum, and −1 and NaN become 0.
    // Float values are stored unchanged.
    const Case cases[] = {
        {PF_PixelFormat_ARGB32, {255, 128, 0, 141}, {255, 0, 0, 64}},
        {PF_PixelFormat_ARGB64, {32768, 16384, 0, 18119}, {32768, 0, 0, 8192}},
        {PF_PixelFormat_ARGB128, {1.0, 0.5, 0.0, double(141 / 255.0f)}, {2.0, -1.0, std::nan(""), 0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        HostWorld world(2, 1, c.format);
        clip.fillFrame(0, world);
        const PixelChannels got[] = {world.pixel(0, 0), world.pixel(1, 0)};
        const PixelChannels want[] = {c.first, c.second};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(got[i].alpha, want[i].alpha);
            EXPECT_EQ(got[i].red, want[i].red);
            // NaN never compares equal to itself, so the float case's NaN green is checked with
            // isnan.
            if (std::isnan(want[i].green)) {
                EXPECT_TRUE(std::isnan(got[i].green));
            } else {
                EXPECT_EQ(got[i].green, want[i].green);
            }
            EXPECT_EQ(got[i].blue, want[i].blue);
        }
        EXPECT_TRUE(world.paddingIntact());
    }
    // A world whose size differs from the frame's throws invalid_argument, and frame index 1 of a
    // one-frame clip throws out_of_range.
    HostWorld wrongSize(3, 1, PF_PixelFormat_ARGB32);
    EXPECT_THROW(clip.fillFrame(0, wrongSize), std::invalid_argument);
    HostWorld world(2, 1, PF_PixelFormat_ARGB32);
    EXPECT_THROW(clip.fillFrame(1, world), std::out_of_range);
    // A clip needs at least one frame, and all its frames must share one size.
    EXPECT_THROW(vorlith::host::MemoryClip({}), std::invalid_argument);
    EXPECT_THROW(vorlith::host::MemoryClip({vorlith::host::ClipFrame(2, 1), vorlith::host::ClipFrame(1, 2)}),
                 std::invalid_argument);
}

}  // namespace

// A module writing past a record it was handed (as one built on a larger idea
// of the record would) is caught by the bands; what it wrote inside the
// records comes back to the caller, and the extra's head keeps pointing at
// the caller's own records.
TEST(RecordGuards, WritesPastARecordAreNamedAndWritesInsideComeBack)
{
    // num_params is 1, matching the one-entry params array.
    PF_InData in{};
    in.num_params = 1;
    PF_OutData out{};
    PF_ParamDef param{};
    PF_ParamDef* params[] = {&param};
    PF_PreRenderInput preIn{};
    PF_PreRenderOutput preOut{};
    PF_PreRenderCallbacks callbacks{};
    // The extra points at the caller's own pre-render input, output and callback records.
    PF_PreRenderExtra extra{&preIn, &preOut, &callbacks};

    struct Case {
        const char* name;
        void (*write)(vorlith::host::CommandRecords&);
    };
    // Each case writes one byte just outside one record. These are after the out data, before the
    // in data, after the parameter, and 8 bytes past the pre-render output. The empty-named case
    // writes nothing and expects no report.
    const Case cases[] = {
        {"", [](vorlith::host::CommandRecords&) {}},
        {"PF_OutData",
         [](vorlith::host::CommandRecords& r) { reinterpret_cast<char*>(r.outData())[sizeof(PF_OutData)] = 1; }},
        {"PF_InData", [](vorlith::host::CommandRecords& r) { reinterpret_cast<char*>(r.inData())[-1] = 1; }},
        {"PF_ParamDef",
         [](vorlith::host::CommandRecords& r) { reinterpret_cast<char*>(r.params()[0])[sizeof(PF_ParamDef)] = 1; }},
        {"PF_PreRenderOutput",
         [](vorlith::host::CommandRecords& r) {
             auto* pre = static_cast<PF_PreRenderExtra*>(r.extra());
             reinterpret_cast<char*>(pre->output)[sizeof(PF_PreRenderOutput) + 8] = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vorlith::host::CommandRecords records(PF_Cmd_SMART_PRE_RENDER, &in, &out, params, &extra);
        // outData() hands out a copy, not the caller's record.
        ASSERT_NE(records.outData(), &out);
        // These writes land inside the copies. restore must carry each one back to the caller's
        // records.
        records.outData()->out_flags2 = 0x400;
        records.params()[0]->uu.change_flag = PF_ChangeFlag_CHANGED_VALUE;
        static_cast<PF_PreRenderExtra*>(records.extra())->output->pre_render_data = &in;
        c.write(records);
        // restore returns the names of the records whose guard bands were touched.
        const std::vector<std::string> touched = records.restore();
        // An empty case name stands for no report, so an empty list is expected.
        EXPECT_EQ(touched, *c.name ? std::vector<std::string>{c.name} : std::vector<std::string>{});
        EXPECT_EQ(out.out_flags2, 0x400);
        EXPECT_EQ(param.uu.change_flag, PF_ChangeFlag_CHANGED_VALUE);
        EXPECT_EQ(preOut.pre_render_data, &in);
        // The caller's extra must still point at its own preOut, not at a copy made for the
        // module.
        EXPECT_EQ(extra.output, &preOut);
    }
}
