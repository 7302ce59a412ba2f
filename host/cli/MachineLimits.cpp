// The frame size and memory checks, shared by both builds; the queries of
// the machine are in MachineLimitsEgl.cpp and MachineLimitsWindows.cpp.
#include "MachineLimits.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace vorlith {
namespace cli {
namespace {

// Bytes of one pixel of the host's worlds at a depth: four channels.
std::uint64_t worldPixelBytes(int depth) { return std::uint64_t(depth / 8) * 4; }

std::string sizeText(long width, long height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace

// Measured on llvmpipe (peak resident size of renders of 64 x 48 to
// 2000 x 2000 frames on 1 to 4 threads, at 8 and 32 bits), with room above:
// - the process itself (module, OpenGL, codecs): about 220 MB, and 16 MB
//   more for each render thread's context;
// - each render thread, per pixel: its OpenGL objects (float input and
//   output textures, 16 bytes each; the 4-sample colour and depth buffers,
//   32; the stroke texture, 4), the engine's edge and contour work, and
//   the input, ghost and output worlds in use: 100 bytes and two worlds;
// - shared, per pixel: each decoded input frame kept (ARGB floats, 16
//   bytes), the finished frames waiting for the writer and the writer's
//   converted and encoded copy: 40 bytes and four worlds.
std::uint64_t renderMemoryNeeded(long width, long height, int depth, int threads, long decodedFrames)
{
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    const std::uint64_t world = worldPixelBytes(depth);
    const std::uint64_t perThread = (std::uint64_t(16) << 20) + pixels * (100 + 2 * world);
    const std::uint64_t shared = (std::uint64_t(220) << 20) + pixels * (16 * std::uint64_t(decodedFrames) + 40 + 4 * world);
    return shared + std::uint64_t(threads) * perThread;
}

std::string byteSize(std::uint64_t bytes)
{
    char text[32];
    if (bytes >= (std::uint64_t(1) << 30)) {
        std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / double(std::uint64_t(1) << 30));
    } else {
        std::snprintf(text, sizeof text, "%.0f MB", double(bytes) / double(std::uint64_t(1) << 20));
    }
    return text;
}

void checkFrameSize(const std::string& file, long width, long height, const std::optional<GraphicsLimit>& graphics)
{
    const long side = std::max(width, height);
    if (graphics && graphics->maxSide < kEngineMaxSide && side > graphics->maxSide) {
        throw std::runtime_error(file + " is " + sizeText(width, height) +
                                 ": the effect renders frames of at most " + std::to_string(graphics->maxSide) +
                                 " pixels a side on this machine (the largest OpenGL texture of " +
                                 graphics->renderer + ")");
    }
    if (side > kEngineMaxSide) {
        throw std::runtime_error(file + " is " + sizeText(width, height) +
                                 ": the effect renders frames of at most " + std::to_string(kEngineMaxSide) +
                                 " pixels a side");
    }
}

int threadsThatFit(const std::string& file, long width, long height, int depth, int threads, bool chosen,
                   long decodedFrames, const std::optional<MemoryLimit>& memory, std::string* note)
{
    if (!memory) {
        return threads;
    }
    const auto fits = [&](int n) { return renderMemoryNeeded(width, height, depth, n, decodedFrames) <= memory->bytes; };
    if (fits(threads)) {
        return threads;
    }
    const std::string frame = file + " is " + sizeText(width, height) + " at " + std::to_string(depth) +
                              " bits a channel";
    if (!fits(1)) {
        throw std::runtime_error(frame + ": rendering it needs about " +
                                 byteSize(renderMemoryNeeded(width, height, depth, 1, decodedFrames)) +
                                 " of memory even on one thread, but " + memory->what + " is " +
                                 byteSize(memory->bytes));
    }
    int most = 1;
    while (most < threads && fits(most + 1)) {
        ++most;
    }
    const std::string needed = byteSize(renderMemoryNeeded(width, height, depth, threads, decodedFrames));
    if (chosen) {
        throw std::runtime_error(frame + ": --threads " + std::to_string(threads) + " needs about " + needed +
                                 " of memory, but " + memory->what + " is " + byteSize(memory->bytes) +
                                 "; at most " + std::to_string(most) + " fit");
    }
    if (note != nullptr) {
        *note = "note: rendering on " + std::to_string(most) + " threads instead of " + std::to_string(threads) +
                ": " + std::to_string(threads) + " would need about " + needed + " of memory, but " + memory->what +
                " is " + byteSize(memory->bytes);
    }
    return most;
}

}  // namespace cli
}  // namespace vorlith
