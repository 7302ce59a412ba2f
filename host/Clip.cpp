// The input layer's frames: see Clip.h.
#include "Clip.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace vorlith {
namespace host {

A_long Clip::frameAt(A_long time, A_long frameDuration) const
{
    // last is the index of the final frame.
    const A_long last = frameCount() - 1;
    // A clip with one frame (last of 0), or a duration that cannot divide, always yields frame 0.
    if (frameDuration <= 0 || last <= 0) {
        return 0;
    }
    // Floor division, so a time just before 0 belongs to the frame before 0.
    long long frame = time / frameDuration;
    if (time % frameDuration != 0 && time < 0) {
        --frame;
    }
    // For time 25 and duration 10 this gives frame 2. Times past the end give last.
    return static_cast<A_long>(std::clamp<long long>(frame, 0, last));
}

namespace {

// v x scale rounded and held to 0..maxValue; NaN gives 0.
double toStored(float v, double scale, double maxValue)
{
    // NaN is caught first because std::clamp would pass it through unchanged.
    if (std::isnan(v)) {
        return 0.0;
    }
    // For v 0.5 at 8 bits, 127.5 rounds to nearest-even 128; for v 1.2 at 16 bits, 39321.6 rounds
    // to 39322 and is held to 32768.
    return std::clamp(std::nearbyint(double(v) * scale), 0.0, maxValue);
}

}  // namespace

void fillWorldFromFrame(const ClipFrame& frame, HostWorld& world)
{
    // The size check runs before any pixel is written, so a mismatched world is left untouched.
    if (world.width() != frame.width || world.height() != frame.height) {
        throw std::invalid_argument("clip frame of " + std::to_string(frame.width) + " x " +
                                    std::to_string(frame.height) + " does not fit a world of " +
                                    std::to_string(world.width()) + " x " + std::to_string(world.height()));
    }
    double scale = 1.0;
    double maxValue = 0.0;
    switch (world.format()) {
    case PF_PixelFormat_ARGB32:
        scale = 255.0;
        maxValue = 255.0;
        break;
    case PF_PixelFormat_ARGB64:
        scale = 32768.0;
        maxValue = 32768.0;
        break;
    default:
        break;
    }
    for (A_long y = 0; y < frame.height; ++y) {
        for (A_long x = 0; x < frame.width; ++x) {
            const float* p = frame.pixel(x, y);
            // A maxValue still at 0 marks the float format left by the default case, whose values
            // are copied without scaling or clamping.
            if (maxValue == 0.0) {
                world.setPixel(x, y, {p[0], p[1], p[2], p[3]});
            } else {
                world.setPixel(x, y,
                               {toStored(p[0], scale, maxValue), toStored(p[1], scale, maxValue),
                                toStored(p[2], scale, maxValue), toStored(p[3], scale, maxValue)});
            }
        }
    }
}

MemoryClip::MemoryClip(std::vector<ClipFrame> frames) : frames_(std::move(frames))
{
    if (frames_.empty()) {
        throw std::invalid_argument("a clip needs at least one frame");
    }
    // The first frame's size becomes the clip's size, and every later frame is checked against it.
    width_ = frames_.front().width;
    height_ = frames_.front().height;
    if (width_ <= 0 || height_ <= 0) {
        throw std::invalid_argument("a clip's frames must not be empty");
    }
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        const ClipFrame& f = frames_[i];
        if (f.width != width_ || f.height != height_) {
            throw std::invalid_argument("clip frame " + std::to_string(i) + " is " + std::to_string(f.width) +
                                        " x " + std::to_string(f.height) + ", not " + std::to_string(width_) +
                                        " x " + std::to_string(height_) + " like the first");
        }
        // The float count must be width x height x 4; a 2 x 2 frame needs 16.
        if (f.argb.size() != static_cast<std::size_t>(f.width) * f.height * 4) {
            throw std::invalid_argument("clip frame " + std::to_string(i) + " holds " +
                                        std::to_string(f.argb.size()) + " values, not 4 a pixel");
        }
    }
}

void MemoryClip::fillFrame(A_long index, HostWorld& world) const
{
    // The range is checked here because frames_ is then indexed without bounds checking.
    if (index < 0 || index >= frameCount()) {
        throw std::out_of_range("clip frame " + std::to_string(index) + " outside 0.." +
                                std::to_string(frameCount() - 1));
    }
    fillWorldFromFrame(frames_[static_cast<std::size_t>(index)], world);
}

}  // namespace host
}  // namespace vorlith
