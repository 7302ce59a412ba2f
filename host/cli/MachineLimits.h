// What the effect can render on this machine, checked before the first
// frame: the frame size the engine and the machine's OpenGL take, and the
// memory the frames in flight need against the memory there is.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorlith {
namespace cli {

// The engine addresses frames with 16-bit sizes (its render refuses wider
// or taller frames with the host's bad-parameter error, 516).
constexpr long kEngineMaxSide = 65535;

// The largest frame side OpenGL takes here: the least of its largest
// texture, renderbuffer and viewport, as a context like the effect's
// reports them. Empty when no context can be made.
struct GraphicsLimit {
    long maxSide = 0;
    std::string renderer;  // GL_RENDERER, for messages
};
std::optional<GraphicsLimit> queryGraphicsLimit();

// The memory this process may still take: the machine's available memory,
// held to the process's own limits (address space, control group) where
// the system has them. Empty when it cannot be told.
struct MemoryLimit {
    std::uint64_t bytes = 0;
    std::string what;  // "available memory", "the address space limit", ...
};
std::optional<MemoryLimit> queryMemoryLimit();

// Bytes a render of width x height frames at depth bits a channel needs on
// `threads` render threads, with `decodedFrames` decoded input frames kept.
std::uint64_t renderMemoryNeeded(long width, long height, int depth, int threads, long decodedFrames);

// "1.5 GB", "300 MB".
std::string byteSize(std::uint64_t bytes);

// The frame size check: throws std::runtime_error naming the file ("image
// in/a.png"), its size and the limit when a frame is wider or taller than
// the effect renders here.
void checkFrameSize(const std::string& file, long width, long height, const std::optional<GraphicsLimit>& graphics);

// The memory check. Returns the threads to render on: `threads`, or fewer
// when the default (not chosen by the user) does not fit, with a note in
// *note. Throws std::runtime_error naming the file, its size, the memory
// needed and the memory there is when not even one thread fits, or when
// the threads the user chose do not.
int threadsThatFit(const std::string& file, long width, long height, int depth, int threads, bool chosen,
                   long decodedFrames, const std::optional<MemoryLimit>& memory, std::string* note);

}  // namespace cli
}  // namespace vorlith
