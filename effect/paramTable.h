// The effect's parameters as data: one row per parameter in the order they
// are added to the host, read by the parameter set-up.
#pragma once

#include <cstddef>

#include "Host.h"

enum class ParamKind { GroupStart, GroupEnd, Popup, FixedSlider, FloatSlider, Angle, Color, Checkbox };

// One parameter. Which fields matter depends on the kind: sliders use the
// range, default, decimals and display flags; popups use the items, their
// count and the 1-based default; colours use the default colour.
struct ParamRow {
    int id;
    const char* name;  // empty for a group end
    ParamKind kind;
    double minimum;
    double maximum;
    double dephault;
    short decimals;
    short display;
    int flags;
    const char* items;  // popup items separated by '|'
    short numItems;
    PF_Pixel color;     // alpha, red, green, blue
};

constexpr std::size_t kParamRowCount = 53;

extern const ParamRow kParamTable[kParamRowCount];

// Fixed ids of the parameters the rest of the effect names.
enum ParamId : int {
    kParamInputLayer = 0,
    kParamBanner = 1,
    kParamImageSmoothing = 3,
    kParamLowLimit = 4,
    kParamHighLimit = 5,
    kParamWidth = 8,
    kParamMinimumLength = 9,
    kParamSmoothing = 10,
    kParamAdditionalSmoothing = 11,
    kParamDetail = 12,
    kParamLineStyle = 13,
    kParamLineStyleLength = 14,
    kParamLineStylePhase = 15,
    kParamLineEndingLength = 16,
    kParamLineEndingWidth = 17,
    kParamMainColor = 20,
    kParamMainOpacity = 21,
    kParamMainSourceColorMix = 22,
    kParamLightingCoverage = 23,
    kParamLightingAngle = 24,
    kParamLightingColor = 25,
    kParamLightingOpacity = 26,
    kParamSketchingSteps = 29,
    kParamSketchSmoothing = 30,
    kParamSketchColor = 31,
    kParamSketchOpacity = 32,
    kParamHaloMain = 35,
    kParamHaloHighlightBias = 36,
    kParamHaloSize = 37,
    kParamCompositeOnOriginal = 38,
    kParamBlending = 39,
    kParamSketchSourceColorMix = 41,
    kParamPreset = 42,
    kParamSkipFrames = 43,
    kParamLightingWidthScale = 44,
    kParamGhostingStrength = 46,
    kParamGhostingColor = 47,
    kParamGhostingOpacityFirst = 48,
    kParamGhostingOpacityLast = 49,
    kParamSteppingUnit = 50,
    kParamTimeStepSeconds = 51,
    kParamTimeStepFrames = 52,
    kParamEdgeTimeMode = 53,
};
