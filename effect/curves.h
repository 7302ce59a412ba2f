// Curve mathematics for the custom controls: sampled waveforms, the same
// smoothed over a wrapping window, the sample an angle points at, and blend
// ramps.
#pragma once

// The value of curve `shape` at sample i of n (0 ramp up, 1 ramp down,
// 2 triangle, 3 sine, 4 quartic rise, 5 quartic fall, any other the position
// i / (n - 1)), times amplitude, plus offset. Flags bit 0 keeps the value
// unrounded (otherwise it is rounded to 7 decimals); in the float overload
// bit 1 samples the sine at i / (n - 1) instead of i / n. A count below 2
// puts every sample at the start of the curve.
float getBasicCurveVal(int shape, int i, int n, float amplitude, float offset, int flags);
double getBasicCurveVal(int shape, int i, int n, double amplitude, double offset, int flags);

// getBasicCurveVal averaged over the samples within `width` of i, wrapping
// around the n samples: a fractional width blends the windows of radius
// floor(width) and ceil(width). A width below 0 (or not a number) is 0, and
// one wider than n (or than 1, for fewer samples) is that.
float getCurveVal(int shape, int i, int n, float amplitude, float offset, float width, int flags);
double getCurveVal(int shape, int i, int n, double amplitude, double offset, float width, int flags);

// The sample (0 to n - 1) of n per full turn that an angle in 16.16 degrees
// points at; 0 for n below 1.
int getAngleVal(int angle, int n);

// The weight of a blend ramp of `shape` (0 linear, 1 ease in and out, 2 ease
// out, 3 triangle, 4 full wave) starting at `start` and `length` long, at
// position x.
float getBlendCurveVal(float x, float start, float length, int shape, int unused);
