// The parameter record as the effect fills it with every parameter at its
// default value, for tests and benchmarks that drive the engine directly.
#pragma once

#include <cstring>

#include "paramValues.h"

// Builds a ParamValues record holding the effect's default for each parameter, for driving the
// engine without a host. colour255 turns 0–255 channel values into a PF_PixelFloat with alpha 1
// placed first, so (141, 144, 152) becomes about (1, 0.553, 0.565, 0.596).
inline PF_PixelFloat colour255(int red, int green, int blue)
{
    return PF_PixelFloat{1.0f, red / 255.0f, green / 255.0f, blue / 255.0f};
}

inline ParamValues DefaultParamValues()
{
    ParamValues p;
    // Zeroing the whole record first means any field not assigned below, and any padding, holds
    // zero rather than leftover stack bytes.
    std::memset(&p, 0, sizeof p);
    p.imageSmoothing = 6;
    p.lowLimit = 150;
    p.highLimit = 500;
    p.resolution = 100.0;
    p.width = 2.5;
    p.widthBias = 0.0;
    p.smoothing = 10;
    p.additionalSmoothing = 0;
    p.detail = 100.0;
    p.mainColor = colour255(141, 144, 152);
    p.mainOpacity = 100.0;
    p.minimumLength = 0;
    p.haloMain = 0.0;
    p.haloSize = 8.0;
    p.sketchingSteps = 0;
    p.sketchSmoothing = 1;
    p.sketchColor = colour255(77, 77, 77);
    p.sketchOpacity = 100.0;
    p.lightingCoverage = 60;
    p.lightingWidthScale = 100.0;
    p.lightingAngle = 0;
    p.lightingColor = colour255(205, 168, 30);
    p.lightingOpacity = 100.0;
    p.haloHighlightBias = 0.0;
    p.compositeOnOriginal = 0;
    p.blending = 0;
    p.lineStyle = 0;
    p.lineStyleLength = 2;
    p.lineStylePhase = 0;
    p.lineEndingWidth = 0.0;
    p.lineEndingLength = 50.0;
    p.ghostingStrength = 0;
    p.steppingUnit = 0;
    p.timeStepSeconds = -0.05;
    p.timeStepFrames = -2.0;
    p.edgeTimeMode = 1;
    p.ghostingColor = colour255(92, 24, 164);
    p.ghostingOpacityFirst = 80.0;
    p.ghostingOpacityLast = 50.0;
    p.mainSourceColorMix = 0.0;
    p.sketchSourceColorMix = 0.0;
    p.skipFrames = 0.0;
    return p;
}
