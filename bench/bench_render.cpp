// RenderGL at 1920 x 1080 with the default values on a real photograph
// scaled up, on a thread context (OpenGL on Mesa llvmpipe), split into its
// CPU phases (parameter adaptation, grey conversion, tracing, resampling)
// and its OpenGL phases (stroke target, strips, resolve, halo and composite).
// Each iteration ends with glFinish, so the OpenGL work is inside the time.
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glbinding/gl/gl.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchProcess.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "extraction.h"
#include "render.h"
#include "strokes.h"
#include "support/DefaultParams.h"
#include "support/SamplePhoto.h"

using namespace gl;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The host, the contexts and the uploaded frame, made once for all benchmarks.
struct Scene {
    vorlith::host::Host host;
    std::unique_ptr<vorlith::host::HostWorld> frame = World8(SamplePhoto("coffee.png", kWidth, kHeight));
    std::shared_ptr<AESDK_OpenGL::OGLContextBase> global = std::make_shared<AESDK_OpenGL::OGLContextBase>();
    std::shared_ptr<OGLThreadContext> context;
    GLuint input = 0;

    Scene()
    {
        AESDK_OpenGL::AESDK_OpenGL_EnsureThreadInitialized(*global, nullptr, "OlvenraVorlith");
        context = GetOrCreateThreadRenderContext();
        AESDK_OpenGL::AESDK_OpenGL_EnsureThreadInitialized(*context, global.get(), "OlvenraVorlith");
        context->SetPluginContext();
        context->ensureResourcesInitialized(kWidth, kHeight);
        AEGP_SuiteHandler suites(host.inData()->pica_basicP);
        input = AESDK_OpenGL::AESDK_OpenGL_UploadInputWorldToTexture(suites, PF_PixelFormat_ARGB32, frame->world(),
                                                                    nullptr, host.inData());
        AESDK_OpenGL::AESDK_OpenGL_MakeReadyToRender(context->framebuffer, context->outputTexture);
        glViewport(0, 0, kWidth, kHeight);
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

// The whole of RenderGL.
void BM_RenderGL(benchmark::State& state)
{
    Scene& s = scene();
    for (auto _ : state) {
        ParamValues p = DefaultParamValues();
        RenderGL(s.context, s.input, s.frame->world(), &p, 1.0f, nullptr, nullptr, PF_PixelFormat_ARGB32);
        glFinish();
    }
}

// Phases 1 and 3 to 5: from the frame to the route list.
void BM_RenderGL_CpuPhases(benchmark::State& state)
{
    Scene& s = scene();
    size_t routes = 0;
    for (auto _ : state) {
        ParamValues p = DefaultParamValues();
        const ExtractionSettings settings = AdaptParameters(p, 1.0f);
        std::vector<Router> list;
        std::vector<RouterOtherInfo> tags;
        ExtractRoutes(*s.frame->world(), p, settings, nullptr, nullptr, PF_PixelFormat_ARGB32, kWidth, kHeight, list,
                      tags);
        routes = list.size();
    }
    state.counters["routes"] = static_cast<double>(routes);
}

// Phases 2 and 6: the stroke target, the strips, resolve, halo and composite.
void BM_RenderGL_OpenGLPhases(benchmark::State& state)
{
    Scene& s = scene();
    ParamValues p = DefaultParamValues();
    const ExtractionSettings settings = AdaptParameters(p, 1.0f);
    std::vector<Router> routes;
    std::vector<RouterOtherInfo> tags;
    ExtractRoutes(*s.frame->world(), p, settings, nullptr, nullptr, PF_PixelFormat_ARGB32, kWidth, kHeight, routes,
                  tags);
    const StrokeSettings strokeSettings{&p, settings.gridDivisor, 1.0f, PF_PixelFormat_ARGB32};
    for (auto _ : state) {
        StrokeTarget target = CreateStrokeTarget(kWidth, kHeight);
        DrawStrokesAndComposite(*s.context, target, s.input, routes, tags, strokeSettings);
        glFinish();
    }
    state.counters["routes"] = static_cast<double>(routes.size());
}

}  // namespace

BENCHMARK(BM_RenderGL)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderGL_CpuPhases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderGL_OpenGLPhases)->Unit(benchmark::kMillisecond)->UseRealTime();

VORLITH_BENCHMARK_MAIN();
