// Time arithmetic of the frame hold, the ghost offsets and the edge modes.
#include "frameTime.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t saturate32(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A double truncated toward zero and clamped to +-2^40, well past any sum of
// two 32-bit times; 0 for a value that is not a number.
int64_t truncateWide(double value)
{
    constexpr double kLimit = 1099511627776.0;  // 2^40
    if (std::isnan(value))
        return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(value), -kLimit, kLimit));
}

// The last valid time of a layer: 0 for an empty layer.
int64_t clampIntoLayer(int64_t time, int64_t total)
{
    return total <= 0 ? 0 : std::clamp<int64_t>(time, 0, total - 1);
}

int64_t repeatLast(int64_t t, int64_t total, int64_t step)
{
    if (t < 0)
        t = 0;
    if (t >= total)
        t = total - step;  // the start of the last frame
    return clampIntoLayer(t, total);  // only a layer shorter than one frame lands outside
}

int64_t wrap(int64_t t, int64_t total, int64_t step)
{
    if (total <= 0)
        return 0;
    if (t > 0)
        t %= total;
    else if (t < 0)
        t = (total - step) - ((-t) % total);
    // A time between frame starts can land before 0 on the way back; it
    // wraps once more rather than leave the layer.
    if (t < 0 || t >= total)
        t = ((t % total) + total) % total;
    return t;
}

// Reflects at 0 and at the start of the last frame L = total - step. The
// turns repeat every 2L, so whole periods are taken off at once instead of
// reflecting time after time.
int64_t mirror(int64_t t, int64_t total, int64_t step)
{
    if (total <= 0)
        return 0;
    if (step <= 0 || step >= total)  // no second frame to turn at
        return clampIntoLayer(t < 0 ? -t : t, total);
    const int64_t last = total - step;
    if (t < 0)
        t = -t;
    if (t >= total) {
        t -= 2 * last * ((t - total) / (2 * last));  // now total <= t < total + 2L
        t = 2 * last - t;
        if (t < 0)
            t = -t;
    }
    return t;
}

}  // namespace

int32_t SaturateToInt32(double value)
{
    return saturate32(truncateWide(value));
}

int GetFrameSkipTime(int time, double skip, int frameDuration)
{
    if (skip == 0.0)
        return time;
    // The grid step in tenths of a time unit, in single precision.
    const float step = static_cast<float>(frameDuration) * 10.0f * (1.0f + static_cast<float>(skip));
    // A step that truncates to 0 (a frame duration of 0, a skip of -1) cannot
    // be divided by, and one that is not a number holds nothing. A negative
    // step (a negative duration or a skip below -1) holds like the formula.
    if (std::isnan(step) || std::fabs(step) < 1.0f)
        return time;
    constexpr float kBound = 9.0e18f;
    const int64_t grid = step >= kBound    ? std::numeric_limits<int64_t>::max()
                         : step <= -kBound ? -std::numeric_limits<int64_t>::max()
                                           : static_cast<int64_t>(step);
    const int64_t tenths = static_cast<int64_t>(time) * 10;
    return static_cast<int>((tenths / grid * grid) / 10);
}

int OffsetTime(int currentTime, double offset, bool inTimeUnits, uint32_t timeScale)
{
    const double units = inTimeUnits ? offset : offset * static_cast<double>(timeScale);
    return saturate32(static_cast<int64_t>(currentTime) + truncateWide(units));
}

int OffsetTimeByFrames(int currentTime, int frames, int frameDuration)
{
    return saturate32(static_cast<int64_t>(currentTime) + static_cast<int64_t>(frames) * frameDuration);
}

int ApplyEdgeTimeMode(int time, int mode, int totalTime, int frameDuration)
{
    switch (mode) {
    case kEdgeRepeatLast:
        return static_cast<int>(repeatLast(time, totalTime, frameDuration));
    case kEdgeWrap:
        return static_cast<int>(wrap(time, totalTime, frameDuration));
    case kEdgeMirror:
        return static_cast<int>(mirror(time, totalTime, frameDuration));
    default:
        return time;
    }
}
