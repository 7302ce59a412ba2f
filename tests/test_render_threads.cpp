// Render threads as a demanding host uses them: many more threads than a
// machine has cores, threads replaced one after another, threads alive all
// at once, and a set-down while a render still runs. Every render thread
// gets a context of its own without any limit, the contexts of threads that
// have ended do not stay behind, and a render racing the set-down sees the
// global context or none.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EngineSession.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "render.h"
#include "support/DefaultParams.h"
#include "support/ResidentSize.h"
#include "support/SamplePhoto.h"

using vorlith::host::EngineSession;
using vorlith::host::FrameRequest;
using vorlith::host::Host;
using vorlith::host::HostWorld;

namespace {

// A small frame: each new thread's cost is its context, not the picture.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// A new thread's first render costs tens of milliseconds (its context and
// the driver's code for it), many times that under the sanitizers, whose
// allocators also make the resident size say nothing about the program:
// there the churn is shorter and its memory is left to LeakSanitizer's
// report, and fewer threads live at once. Past 128 threads is what matters
// there.
#if defined(__SANITIZE_THREAD__)
constexpr int kChurnThreads = 160;
constexpr int kThreadsAtOnce = 140;
constexpr bool kCheckResidentSize = false;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kChurnThreads = 150;
constexpr int kThreadsAtOnce = 150;
constexpr bool kCheckResidentSize = false;
#else
constexpr int kChurnThreads = 1000;
constexpr int kThreadsAtOnce = 200;
constexpr bool kCheckResidentSize = true;
#endif
constexpr int kSettleThreads = 10;

// Allowed growth of the resident size from the settled point to the end of
// the churn. A context left behind per thread keeps several MiB of driver
// state and its 64 x 48 float texture; keeping them would add gigabytes.
constexpr long kMarginKiB = 8 * 1024;

size_t registeredContexts()
{
    std::lock_guard<std::recursive_mutex> lock(t_mutex);
    return t_renderContexts.size();
}

class RenderThreadsTest : public ::testing::Test {
protected:
    RenderThreadsTest() : photo(World8(SamplePhoto("coffee.png", kWidth, kHeight))) {}

    // One frame of the photograph on the calling thread, into its own output.
    int renderOnce(EngineSession& session)
    {
        HostWorld output(kWidth, kHeight, PF_PixelFormat_ARGB32);
        FrameRequest request;
        request.input = photo.get();
        request.output = &output;
        request.params = DefaultParamValues();
        return session.render(request);
    }

    Host host;
    std::unique_ptr<HostWorld> photo;
};

}  // namespace

// Threads replace each other, each rendering one frame and ending: every
// render succeeds (the 128th thread and every later one too), the registry
// keeps only the latest thread's context, and the process does not grow
// with the number of threads that have come and gone.
TEST_F(RenderThreadsTest, ThreadsOneAfterAnotherAllRenderWithoutGrowing)
{
    EngineSession session(host);
    long settled = -1;
    int failures = 0;
    for (int t = 1; t <= kChurnThreads; ++t) {
        int result = -1;
        std::thread([&] { result = renderOnce(session); }).join();
        if (result != 0 && ++failures <= 5)
            ADD_FAILURE() << "thread " << t << " returned " << result;
        if (t == kSettleThreads)
            settled = SettledResidentKiB();
    }
    EXPECT_EQ(failures, 0);
    EXPECT_LE(registeredContexts(), 1u) << "contexts of ended threads stay registered";
    const long atEnd = SettledResidentKiB();
    std::cout << "resident size: " << settled << " KiB after " << kSettleThreads << " threads, " << atEnd
              << " KiB after " << kChurnThreads << "\n";

    // The next render, on a thread that is still alive, releases the last
    // ended thread's context.
    EXPECT_EQ(renderOnce(session), 0);
    EXPECT_EQ(registeredContexts(), 1u);

    if (!kCheckResidentSize)
        return;
    if (settled < 0)
        GTEST_SKIP() << "this system reports no resident size";
    EXPECT_LE(atEnd - settled, kMarginKiB) << "grew from " << settled << " KiB to " << atEnd << " KiB";
}

// Far more threads than the machine has cores, and more than 128, hold
// their contexts at the same time: each renders while all the others are
// alive, and all succeed.
// Once they have ended, the next render releases all their contexts.
TEST_F(RenderThreadsTest, HundredsOfThreadsAliveAtOnceAllRender)
{
    EngineSession session(host);
    std::mutex mutex;
    std::condition_variable allRendered;
    int rendered = 0;
    std::vector<int> results(kThreadsAtOnce, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreadsAtOnce; ++t)
        threads.emplace_back([&, t] {
            results[t] = renderOnce(session);
            // Stay alive until every thread has rendered, so that all the
            // contexts exist together.
            std::unique_lock<std::mutex> lock(mutex);
            if (++rendered == kThreadsAtOnce)
                allRendered.notify_all();
            allRendered.wait(lock, [&] { return rendered == kThreadsAtOnce; });
        });
    {
        std::unique_lock<std::mutex> lock(mutex);
        allRendered.wait(lock, [&] { return rendered == kThreadsAtOnce; });
        EXPECT_EQ(registeredContexts(), static_cast<size_t>(kThreadsAtOnce));
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreadsAtOnce; ++t)
        EXPECT_EQ(results[t], 0) << "thread " << t;

    EXPECT_EQ(renderOnce(session), 0);
    EXPECT_EQ(registeredContexts(), 1u) << "only the rendering thread's context is left";
}

// A host that sets the plug-in down while a render still runs is outside
// the contract, but the render must not touch a global context as it goes:
// every render returns 0 (it had the context) or 4 (it found none), renders
// after the set-down return 4, and a new set-up renders again.
TEST_F(RenderThreadsTest, RenderDuringSetDownSeesTheGlobalContextOrNone)
{
    initRender(host.inData(), host.outData());

    auto renderDirect = [&] {
        HostWorld output(kWidth, kHeight, PF_PixelFormat_ARGB32);
        PF_InData in = *host.inData();
        in.width = kWidth;
        in.height = kHeight;
        PF_OutData out{};
        ParamValues params = DefaultParamValues();
        AEGP_SuiteHandler suites(in.pica_basicP);
        return RenderCommon(&in, &out, photo->world(), output.world(), suites, PF_PixelFormat_ARGB32, &params);
    };

    std::atomic<bool> setDown{false};
    std::atomic<int> renders{0};
    std::vector<int> unexpected;
    std::thread renderer([&] {
        // Render until the set-down has happened, then once more.
        for (bool last = false; !last;) {
            last = setDown.load();
            const int result = renderDirect();
            renders.fetch_add(1);
            if (result != 0 && result != PF_Err_OUT_OF_MEMORY)
                unexpected.push_back(result);
            if (last && result != PF_Err_OUT_OF_MEMORY)
                unexpected.push_back(result);
        }
    });
    while (renders.load() < 2)
        std::this_thread::yield();
    cleanUpRender(host.inData(), host.outData());
    setDown.store(true);
    renderer.join();
    EXPECT_TRUE(unexpected.empty()) << unexpected.size() << " renders returned something else, the first "
                                    << (unexpected.empty() ? 0 : unexpected.front());
    EXPECT_EQ(renderDirect(), PF_Err_OUT_OF_MEMORY) << "no global context after set-down";

    // A context the racing render made after the registry was emptied goes
    // with the next set-down.
    {
        EngineSession session(host);
        EXPECT_EQ(renderOnce(session), 0);
    }
    EXPECT_EQ(registeredContexts(), 0u);
    EXPECT_EQ(host.liveHandles(), 0);
    EXPECT_EQ(host.suitesHeld(), 0);
}
