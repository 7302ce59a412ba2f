// Time arithmetic of the frames a render shows: the frame hold of
// "Skip Frame(s)", the ghost frames' offsets and the edge time modes.
//
// Times are 32-bit counts of 1/time_scale seconds. The arithmetic runs in 64
// bits, so a time whose tenfold value leaves 32 bits is held like any other;
// a time that would itself leave 32 bits saturates at the nearest end.
#pragma once

#include <cstdint>

// Values of ParamValues::edgeTimeMode.
enum EdgeTimeMode : int { kEdgeRepeatLast = 0, kEdgeWrap = 1, kEdgeMirror = 2 };

// The time held on the grid of (1 + skip) frames, worked out in tenths of a
// time unit; a negative time moves toward zero. Skip 0 returns the time as
// it is, and so does a grid step that truncates to 0 tenths (a frame duration
// of 0, a skip of -1) or is not a number; a negative step holds on its grid.
int GetFrameSkipTime(int time, double skip, int frameDuration);

// currentTime + offset, the offset multiplied by timeScale first when it is
// in seconds, then truncated toward zero. A non-number offset counts as 0.
int OffsetTime(int currentTime, double offset, bool inTimeUnits, uint32_t timeScale);

// currentTime + frames whole frames of frameDuration.
int OffsetTimeByFrames(int currentTime, int frames, int frameDuration);

// Brings a time into a layer of totalTime units with frames of frameDuration:
// Repeat Last clamps, Wrap wraps around (backward one frame early), Mirror
// reflects at the first and the last frame without repeating them. For
// these three modes the result lies in [0, totalTime), or is 0 for an empty
// layer. Any other mode returns the time unchanged.
int ApplyEdgeTimeMode(int time, int mode, int totalTime, int frameDuration);

// A double truncated toward zero into the 32-bit range: saturated at either
// end, 0 for a value that is not a number.
int32_t SaturateToInt32(double value);
