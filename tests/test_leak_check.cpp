// The AddressSanitizer build's leak check, run while many threads hold
// thread-local storage of a loaded module, as render threads do with the
// effect and Mesa's driver: it must scan them without dying, and find the
// heap blocks reachable only from there.
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include <dlfcn.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

TEST(LeakCheck, ScansLoadedModulesThreadLocalsOfLiveThreads)
{
    void* module = dlopen(VORLITH_THREAD_LOCAL_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto hold = reinterpret_cast<int* (*)(int)>(dlsym(module, "hold"));
    ASSERT_NE(hold, nullptr);

    // Enough threads that some block lands at every offset into a page the
    // allocator hands out for its size.
    constexpr int kThreads = 300;
    std::mutex mutex;
    std::condition_variable changed;
    int holding = 0;
    bool release = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            EXPECT_EQ(*hold(i), i);
            std::unique_lock<std::mutex> lock(mutex);
            ++holding;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return holding == kThreads; });
    }

    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);

    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (std::thread& thread : threads) thread.join();
    dlclose(module);
}

}  // namespace
