// Rendering a range of frames through the effect on several threads at once,
// as multi-frame rendering does, and handing them to the writer in order,
// with a progress line on a terminal.
#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "EffectHost.h"
#include "FileClip.h"
#include "FrameWriter.h"

namespace vorlith {
namespace cli {

// Frames done of the total, frames per second and time left, rewritten in
// place on a terminal; silent elsewhere.
class ProgressLine {
public:
    ProgressLine(long total, bool terminal, std::FILE* stream = stderr);
    void update(long done, double seconds);
    // Ends the line, so what follows starts on a fresh one.
    void finish();

private:
    long total_;
    bool terminal_;
    std::FILE* stream_;
    bool shown_ = false;
    double lastShown_ = -1.0;
};

struct RenderOutcome {
    long framesWritten = 0;
    double seconds = 0.0;
    bool interrupted = false;
    // Empty when every frame was rendered and written; else what went wrong,
    // naming the frame (and the host error code) or the file.
    std::string error;
};

struct RenderJob {
    const host::EffectHost* effect = nullptr;
    const FileClip* clip = nullptr;
    FrameWriter* writer = nullptr;
    long first = 0;
    long last = 0;
    int depth = 8;
    int threads = 1;
};

// Renders job.first..job.last and writes them in order. Stops at the first
// frame that fails (frames before it are written) or when stop becomes true.
RenderOutcome renderFrames(const RenderJob& job, ProgressLine& progress, const std::atomic<bool>& stop);

// "out of memory (host error 4)" and the like.
std::string describeHostError(PF_Err err);

}  // namespace cli
}  // namespace vorlith
