// Per-frame contour extraction: the CPU phases of a render.
//
// From a frame, its ghost frames and the render's ParamValues these phases
// produce the route list that the stroke renderer draws, with one tag per
// route. They touch no OpenGL state, so they run (and are tested) on their
// own; RenderGL calls AdaptParameters first and ExtractRoutes once its
// stroke targets exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "paramValues.h"
#include "router.h"

struct _IplImage;
typedef struct _IplImage IplImage;

// The tag of one entry of the route list.
struct RouterOtherInfo {
    int32_t frame;      // 0 the current frame, g = 1..3 ghost frame g
    int32_t pass;       // 0 the main contour, 1..Sketching Steps a sketch pass
    int32_t passCount;  // passes made for that contour
};

// What the parameter adaptation derives for the rest of the render.
struct ExtractionSettings {
    int32_t detailStep;   // every detailStep-th contour point is traced, 1..25
    int32_t gridDivisor;  // edges are found on a grid of gridDivisor frame pixels, 1..32
};

// Adapts the edge-detection settings to the render's downsample factor:
// rewrites `resolution` and `imageSmoothing` in place and derives the detail
// step and the grid divisor.
ExtractionSettings AdaptParameters(ParamValues& params, float downsampleFactor);

// Writes width x height grey values into `grey` from ARGB pixels of the given
// pixel format; `stride` is the source row stride in pixels. Rows and
// columns beyond the grey image are not written. An unknown format writes
// nothing.
void convertImageToGray(IplImage* grey, const void* pixels, int32_t width, int32_t height,
                        int32_t stride, int32_t pixelFormat);
// The same with the source rows `strideBytes` apart, a padding of any
// number of bytes (negative for rows that run bottom-up).
void ConvertRowsToGray(IplImage* grey, const void* pixels, int32_t width, int32_t height, ptrdiff_t strideBytes,
                       int32_t pixelFormat);

// A traced route of frame `frame` is kept when it has more than 8 points and
// is longer than minimumLength / 100 + 0.2 * frame.
bool RetainRoute(const Router& route, int32_t minimumLength, int32_t frame);

// One closed copy of a kept route for drawing pass `pass`, resampled coarsely
// (one point per s traced points, s = Smoothing + pass * Sketch Smoothing +
// 20 * frame, at least 1) and then finely (1.5 points per traced point),
// with its length measured.
Router ResampledCopy(const Router& traced, const ParamValues& params, int32_t frame, int32_t pass);

// Grey conversion, per-frame smoothing, reduction, Canny edges, tracing,
// filtering and resampling, then the additional smoothing. `current` is the
// current frame (w x h); for g = 1..ghostingStrength, ghostData[g - 1] is
// ghost frame g's first pixel in the same format, aligned with the current
// frame, and ghostStrides[g - 1] its row stride in bytes. The routes and
// their tags are appended to `routes` and `tags`.
void ExtractRoutes(const PF_LayerDef& current, const ParamValues& params,
                   const ExtractionSettings& settings, void* const* ghostData,
                   const int32_t* ghostStrides, int32_t pixelFormat, int32_t w, int32_t h,
                   std::vector<Router>& routes, std::vector<RouterOtherInfo>& tags);
