// Phase timing for the phase-split build of the engine (benchmarks only;
// the thread processor clock is POSIX).
#include "phaseSplit.h"

#include <atomic>
#include <chrono>
#include <ctime>

#include <glbinding/gl/gl.h>

namespace PhaseSplit {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by all threads; while it is false End returns at once, so no totals grow and the GL
// pipeline is never drained.
std::atomic<bool> enabled{false};
// The current phase's start on this thread; each End moves it on, so End calls in a row time
// phases in a row without a Begin between them.
thread_local Clock::time_point last = Clock::now();
thread_local double lastCpu = 0.0;

// The calling thread's CPU time in milliseconds; for example 2 s and 500000 ns give 2000.5.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}
// Per thread, so Take sees only the phases timed on its own thread.
thread_local Totals totals{};

}  // namespace

// Any phase outside 0 to Count - 1 is named "?" rather than read past the table.
const char* Name(Phase phase)
{
    static const char* const names[Count] = {"context", "upload",  "clears",    "ghosts",  "target",  "extraction",
                                             "programs", "strokes", "resolve", "composite", "release", "readback"};
    return phase >= 0 && phase < Count ? names[phase] : "?";
}

void Enable(bool on)
{
    enabled = on;
}

void Begin()
{
    last = Clock::now();
    lastCpu = threadCpuMs();
}

// glFinish first, so the GL work queued in this phase is charged to it; wall and CPU time since
// the last Begin or End are both added.
void End(Phase phase)
{
    if (!enabled)
        return;
    gl::glFinish();
    const Clock::time_point now = Clock::now();
    const double cpu = threadCpuMs();
    totals.ms[phase] += std::chrono::duration<double, std::milli>(now - last).count();
    totals.cpuMs[phase] += cpu - lastCpu;
    last = now;
    lastCpu = cpu;
}

// Hands back this thread's totals and zeroes them, so the next Take counts only later phases.
Totals Take()
{
    const Totals t = totals;
    totals = Totals{};
    return t;
}

}  // namespace PhaseSplit
