// The OpenGL half of a render: the stroke target made before the routes are
// traced, then the strokes of every route, their resolve, and the halo and
// composite pass into the thread context's output texture.
#pragma once

#include <cstdint>
#include <vector>

#include <glbinding/gl/types.h>

#include "extraction.h"
#include "glObjects.h"
#include "paramValues.h"
#include "router.h"

struct OGLThreadContext;

// The stroke texture (w x h, GL_RGBA) and the 4-sample framebuffer the
// strokes are drawn into and resolved from. Made by CreateStrokeTarget and
// released by ReleaseStrokeTarget (or by DrawStrokesAndComposite).
struct StrokeTarget {
    gl::GLuint strokeTexture = 0;
    TFBO framebuffer{};
    int width = 0;
    int height = 0;
    bool live = false;
};

// Makes the stroke texture and the multisample framebuffer, which stays
// bound for drawing.
StrokeTarget CreateStrokeTarget(int width, int height);
// Deletes what CreateStrokeTarget made; nothing when already released.
void ReleaseStrokeTarget(StrokeTarget& target);

// Everything a render's drawing needs besides the routes.
struct StrokeSettings {
    const ParamValues* params;
    int32_t gridDivisor;     // D of the extraction
    float downsampleFactor;  // f of the render
    int32_t pixelFormat;
};

// Draws every route (last to first) as its main strip and its lighting
// strip into the target, resolves it, composites strokes, halo and frame
// into the context's output texture, and releases the target and everything
// else it made, also when it throws. On return the context's framebuffer is
// bound with the output texture attached. Throws std::invalid_argument when
// the two lists differ in length.
void DrawStrokesAndComposite(OGLThreadContext& context, StrokeTarget& target, gl::GLuint inputTexture,
                             const std::vector<Router>& routes, const std::vector<RouterOtherInfo>& tags,
                             const StrokeSettings& settings);

// The dash pattern for a Line Style Length and Phase (16.16 degrees):
// entry i is 0 (a gap) or 1 (a dash) for i < length.
std::vector<float> DashPattern(int32_t length, int32_t phase);

// The taper of point `index` of `count` for the Line Ending Width and
// Length percentages: 1 away from the ends when the width is 0.
float Taper(int32_t index, int32_t count, double lineEndingWidth, double lineEndingLength);
