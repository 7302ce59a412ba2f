// The source of the input layer's frames: a clip of frameCount() frames of
// width() x height() pixels, any of which the host copies into a HostWorld of
// any of the three formats when the effect checks the layer out.
//
// Time is in units of 1/time_scale seconds and every frame lasts one frame
// duration; the host maps a time to the frame it falls in with frameAt(),
// clamped to the clip, so times before the start give frame 0 and times past
// the end give the last frame.
#pragma once

#include <cstddef>
#include <vector>

#include "HostInterface.h"
#include "HostWorld.h"

namespace vorlith {
namespace host {

class Clip {
public:
    virtual ~Clip() = default;

    virtual A_long frameCount() const = 0;
    virtual A_long width() const = 0;
    virtual A_long height() const = 0;

    // Fills world with frame index, converted to the world's format. The world
    // must have the clip's size. Called from several render threads at once,
    // so an implementation must be thread-safe. Throws std::out_of_range for an
    // index outside 0..frameCount()-1 and std::invalid_argument for a world of
    // another size.
    virtual void fillFrame(A_long index, HostWorld& world) const = 0;

    // The frame that time falls in, for frames of frameDuration time units:
    // floor(time / frameDuration), clamped to 0..frameCount()-1. A frame
    // duration of 0 or less gives frame 0.
    A_long frameAt(A_long time, A_long frameDuration) const;
};

// One frame in memory: four floats a pixel in the order alpha, red, green,
// blue, 0..1 (straight colour), row after row without padding.
struct ClipFrame {
    A_long width = 0;
    A_long height = 0;
    std::vector<float> argb;  // width * height * 4

    ClipFrame() = default;
    ClipFrame(A_long w, A_long h) : width(w), height(h), argb(static_cast<std::size_t>(w) * h * 4, 0.0f) {}
    float* pixel(A_long x, A_long y) { return &argb[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const float* pixel(A_long x, A_long y) const { return &argb[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// A clip held in memory. Channels are converted as hosts store them:
// 8-bit round(v x 255), 16-bit round(v x 32768), both clamped to the
// channel's range (a NaN becomes 0); float as it is.
class MemoryClip : public Clip {
public:
    // Throws std::invalid_argument for no frames, frames of different sizes,
    // an empty size or a frame whose pixel count does not match its size.
    explicit MemoryClip(std::vector<ClipFrame> frames);

    A_long frameCount() const override { return static_cast<A_long>(frames_.size()); }
    A_long width() const override { return width_; }
    A_long height() const override { return height_; }
    void fillFrame(A_long index, HostWorld& world) const override;

    const ClipFrame& frame(A_long index) const { return frames_.at(static_cast<std::size_t>(index)); }

private:
    std::vector<ClipFrame> frames_;
    A_long width_ = 0;
    A_long height_ = 0;
};

// Copies a frame into a world of the same size, converting as MemoryClip
// does. Throws std::invalid_argument for a size mismatch.
void fillWorldFromFrame(const ClipFrame& frame, HostWorld& world);

}  // namespace host
}  // namespace vorlith
