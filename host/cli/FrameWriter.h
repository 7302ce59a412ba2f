// Where rendered frames go: a numbered image sequence (8- or 16-bit PNG,
// TIFF, float EXR) or a video file (8-bit), as far as this build's codecs
// write them (MediaFiles.h). Nothing is lost on the way: every image is
// encoded in memory and put in place whole (FileInPlace.h), a video is read
// back when it is closed and renamed into place only when it holds every
// frame, and the names are checked against existing files before the first
// frame is rendered.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "HostWorld.h"

namespace vorlith {
namespace cli {

// What an output name asks for. Throws std::runtime_error naming the output
// when its format is unknown, not written by this build, or cannot hold the
// depth.
struct OutputPlan {
    std::string output;
    bool video = false;
    int depth = 8;
    std::vector<std::string> targets;  // final file names, frame by frame (one for a video)
};

// The depth an output is rendered at when --depth is not given: 32 for EXR,
// else 8.
int defaultDepthFor(const std::string& output);

// Checks the output name and depth and lists the files frames first..last
// become. Throws std::runtime_error with a message naming the output (and,
// for a format this build does not write, what it does write).
OutputPlan planOutput(const std::string& output, int depth, long first, long last);

class FrameWriter {
public:
    virtual ~FrameWriter() = default;
    // Frames arrive in order, one for each target. Throws std::runtime_error
    // naming the file and the system's reason when it cannot be written; the
    // file's name then holds what it held before.
    virtual void write(const host::HostWorld& frame) = 0;
    // Puts what was written in place (a video, also when it ends early).
    // Throws std::runtime_error naming the video when it does not read back
    // whole; it is then removed.
    virtual void finish() = 0;
    // How many frames are in place.
    virtual long framesWritten() const = 0;
};

// Creates the output folder when missing. fps is the video's frame rate.
std::unique_ptr<FrameWriter> makeFrameWriter(const OutputPlan& plan, int width, int height, double fps);

}  // namespace cli
}  // namespace vorlith
