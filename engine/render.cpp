#include "render.h"

#include <vector>

#include <glbinding/gl/gl.h>

#include "extraction.h"
#include "phaseSplit.h"
#include "strokes.h"

using namespace gl;

void RenderGL(const std::shared_ptr<OGLThreadContext>& context, GLuint inputTexture, PF_LayerDef* current,
              ParamValues* params, float downsampleFactor, void* ghostData[], int32_t ghostStrides[],
              int pixelFormat)
{
    const int w = context->width;
    const int h = context->height;

    // 1: the edge-detection settings for this render's resolution.
    const ExtractionSettings settings = AdaptParameters(*params, downsampleFactor);

    // 2: the stroke target, released on every way out.
    StrokeTarget target = CreateStrokeTarget(w, h);
    struct TargetRelease {
        StrokeTarget& target;
        ~TargetRelease() { ReleaseStrokeTarget(target); }
    } release{target};
    VORLITH_PHASE_END(StrokeTarget);

    // 3-5: grey images, tracing, filtering, resampling and smoothing.
    std::vector<Router> routes;
    std::vector<RouterOtherInfo> tags;
    ExtractRoutes(*current, *params, settings, ghostData, ghostStrides, pixelFormat, w, h, routes, tags);
    VORLITH_PHASE_END(Extraction);

    // 6: strokes, resolve, halo and composite; the target goes with it.
    const StrokeSettings strokeSettings{params, settings.gridDivisor, downsampleFactor, pixelFormat};
    DrawStrokesAndComposite(*context, target, inputTexture, routes, tags, strokeSettings);
}
