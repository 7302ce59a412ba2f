// ParamValues: one frame's parameter values, already converted into the
// units the engine works in, plus the earlier frames used for ghosting.
//
// The host glue zero-fills and fills it for every frame; the engine reads it
// and rewrites `ghostingStrength`, `imageSmoothing` and `resolution` while it
// renders. Its size is seen by the host (the pre-render handle and the
// per-instance block hold exactly one record), so the field order and widths
// are fixed: 872 bytes here, 848 bytes in the Windows build, where the record
// itself is packed on 4-byte boundaries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Host.h"

#ifdef _WIN32
#pragma pack(push, 4)
#endif

struct ParamValues {
    int32_t imageSmoothing;        // blur before edge detection, 0..20
    int32_t lowLimit;              // lower Canny threshold, 0..2000
    int32_t highLimit;             // upper Canny threshold, 0..2000
    double resolution;             // edge-detection resolution in percent (arrives as 100)
    double width;                  // stroke width, 0.25..100
    double widthBias;              // horizontal/vertical bias of the half-width (0: none)
    int32_t smoothing;             // resampling coarseness of traced curves, 0..64
    int32_t additionalSmoothing;   // moving-average passes, 0..16
    double detail;                 // percent; sets the spacing of contour points taken
    PF_PixelFloat mainColor;
    double mainOpacity;            // percent
    int32_t minimumLength;         // contours shorter than this (1/100 units) are dropped
    double haloMain;               // percent
    double haloSize;               // 0..8
    int32_t sketchingSteps;        // sketch passes, 0..4
    int32_t sketchSmoothing;       // resampling coarseness added per sketch pass
    PF_PixelFloat sketchColor;
    double sketchOpacity;          // percent
    int32_t lightingCoverage;      // 0..100
    double lightingWidthScale;     // percent, 10..300
    int32_t lightingAngle;         // 16.16 fixed-point degrees
    PF_PixelFloat lightingColor;
    double lightingOpacity;        // percent
    double haloHighlightBias;      // percent
    int32_t compositeOnOriginal;   // 0 off, 1 on
    int32_t blending;              // 0 Normal, 1 Additive
    int32_t lineStyle;             // 0 Solid, 1 Dashed
    int32_t lineStyleLength;       // dash length, 2..64
    int32_t lineStylePhase;        // 16.16 fixed-point degrees
    double lineEndingWidth;        // percent
    double lineEndingLength;       // percent
    int32_t ghostingStrength;      // earlier frames, 0..3; lowered to the number delivered
    int32_t steppingUnit;          // 0 Second, 1 Frame
    double timeStepSeconds;        // -5..5
    double timeStepFrames;         // -256..256
    int32_t edgeTimeMode;          // 0 Repeat Last, 1 Wrap, 2 Mirror
    PF_PixelFloat ghostingColor;
    double ghostingOpacityFirst;   // percent
    double ghostingOpacityLast;    // percent
    double mainSourceColorMix;     // percent
    double sketchSourceColorMix;   // percent
    double skipFrames;             // frames to hold, 0..30
    // Entry i is the frame i + 1 time steps away (host checkout id 1024 + i);
    // null when the host delivered no pixels for it. The images belong to
    // the host; in Premiere Pro they live inside ghostLayerDefs[i].
    PF_LayerDef* ghostLayers[3];
    PF_ParamDef ghostLayerDefs[3];
};

#ifdef _WIN32
#pragma pack(pop)
#endif

static_assert(std::is_trivially_copyable<ParamValues>::value, "ParamValues travels as raw bytes");
static_assert(std::is_standard_layout<ParamValues>::value, "ParamValues is a plain record");
#ifdef _WIN32
static_assert(sizeof(ParamValues) == 848, "the Windows host sees an 848-byte record");
static_assert(offsetof(ParamValues, ghostLayers) == 296, "ghost frames follow the values");
#else
static_assert(sizeof(ParamValues) == 872, "the host sees an 872-byte record");
static_assert(offsetof(ParamValues, ghostLayers) == 320, "ghost frames follow the values");
#endif
