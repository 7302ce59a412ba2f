// Optional phase timing of a render, for the benchmarks only. Built with
// VORLITH_PHASE_SPLIT defined, each marked phase ends with glFinish and its
// wall time is added to the calling thread's totals; without it (every
// production build) the marks compile to nothing and the render runs as it
// always does, with no extra OpenGL call. The bodies are built with the
// benchmarks (bench/phaseSplit.cpp).
#pragma once

namespace PhaseSplit {

enum Phase {
    Context,       // thread context, its objects, parameter adaptation
    Upload,        // input world into a texture (under the transfer lock)
    Clears,        // the output and stroke framebuffers cleared
    Ghosts,        // ghost frames gathered
    StrokeTarget,  // stroke texture and multisample framebuffer made
    Extraction,    // grey images, edges, tracing, resampling
    Programs,      // both programs compiled and linked
    Strokes,       // the strips drawn
    Resolve,       // samples resolved into the stroke texture
    Composite,     // halo and composite into the output texture
    Release,       // the render's objects deleted
    ReadBack,      // output texture into the output world (under the lock)
    Count
};

const char* Name(Phase phase);

#ifdef VORLITH_PHASE_SPLIT
// Turns the marks on or off for the whole process (off at start): off, a
// mark costs one test and the render runs as in production.
void Enable(bool on);
// Starts timing a render on the calling thread.
void Begin();
// Ends a phase: glFinish, then its time since the previous mark is added.
void End(Phase phase);
// The calling thread's totals since the last call, reset: wall time and
// the thread's own processor time (the calls' cost without OpenGL's worker
// threads), in milliseconds.
struct Totals {
    double ms[Count];
    double cpuMs[Count];
};
Totals Take();
#define VORLITH_PHASE_BEGIN() PhaseSplit::Begin()
#define VORLITH_PHASE_END(phase) PhaseSplit::End(PhaseSplit::phase)
#else
#define VORLITH_PHASE_BEGIN() ((void)0)
#define VORLITH_PHASE_END(phase) ((void)0)
#endif

}  // namespace PhaseSplit
