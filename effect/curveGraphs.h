// Four painters of small greyscale graphs for custom controls, each a
// control's draw function: they read the values the control's paramIds name
// and paint into its pixel buffer. Empty areas come out grey 64 (alpha 64),
// lines lighter and more opaque, up to 223.
//
// Each draws on a scratch canvas at twice the size and reduces it; output
// rows have a fixed pitch two pixels wider than the pixels written per row
// (those two stay 0), as listed here. A control whose buffer cannot hold
// pitch x rows pixels is not painted.
#pragma once

#include "customControls.h"

// Picture sizes: pixels written per row, rows, row pitch in pixels.
struct GraphLayout {
    int pixelsPerRow;
    int rows;
    int pitch;
};
constexpr GraphLayout kCurveGraphLayout{48, 48, 50};
constexpr GraphLayout kTimelineGraphLayout{198, 28, 200};
constexpr GraphLayout kBlendCurveGraphLayout{98, 68, 100};
constexpr GraphLayout kSplitGraphLayout{48, 48, 50};

// One period of a curve (96 samples): paramIds 0 popup (shape), 1 angle
// (phase), 2 float slider (mix towards the top; -1 for none), 3 float slider
// (smoothing width), 4 angle (marker, read when markerFunction asks for
// marker passes).
int CurveGraphDraw(unsigned char* pixels, PF_InData* in_data, PF_ParamDef* params[], drawControlData* control);

// A time line with echo frames: paramIds 0 popup (unit: seconds, frames),
// 1 fixed slider (echo count), 2 float slider (step in seconds), 3 float
// slider (step in frames), 4 float slider (offset fraction).
int TimelineGraphDraw(unsigned char* pixels, PF_InData* in_data, PF_ParamDef* params[], drawControlData* control);

// Two blend ramps and their combination: paramIds 0 popup (combine: add,
// subtract, multiply, divide), 1 popup (edge: clamp, mirror, wrap), 2 popup
// (shape A), 3 and 4 float sliders (length and start of A, percent), 5 popup
// (shape B), 6 and 7 (length and start of B), 8 checkbox (invert A).
int BlendCurveGraphDraw(unsigned char* pixels, PF_InData* in_data, PF_ParamDef* params[],
                        drawControlData* control);

// Dots on a circle drawn towards their group's centre: paramIds 0 fixed
// slider (dot count, at most 16 drawn), 1 angle (rotation), 2 fixed slider
// (group size, at least 1), 3 float slider (split amount, percent).
int SplitGraphDraw(unsigned char* pixels, PF_InData* in_data, PF_ParamDef* params[], drawControlData* control);
