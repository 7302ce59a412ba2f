// The render driver at 1920 x 1080 with the default values on a real
// photograph scaled up (OpenGL on Mesa llvmpipe): whole frames through
// RenderCommon on 1, 2, 4 and 8 host threads at once, each thread with its own
// input and output worlds, reported as frames per second of wall time; and
// the transfer floor, the upload of the input and the read-back of the
// output alone, which every frame pays under the driver's transfer lock.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include <glbinding/gl/gl.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BenchProcess.h"
#include "EngineSession.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "render.h"
#include "support/DefaultParams.h"
#include "support/SamplePhoto.h"

using namespace gl;
using vorlith::host::EngineSession;
using vorlith::host::FrameRequest;
using vorlith::host::Host;
using vorlith::host::HostWorld;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// The host and the photograph as an 8-bit world, made once; the engine is
// set up afresh for every run (see SetUpEngine).
struct Scene {
    Host host;
    std::unique_ptr<HostWorld> photo = World8(SamplePhoto("coffee.png", kWidth, kHeight));
    std::optional<EngineSession> session;
};

Scene& scene()
{
    static Scene s;
    return s;
}

// A thread's own copy of the photograph.
std::unique_ptr<HostWorld> copyOfPhoto()
{
    const HostWorld& photo = *scene().photo;
    auto copy = std::make_unique<HostWorld>(kWidth, kHeight, PF_PixelFormat_ARGB32);
    std::memcpy(copy->world()->data, photo.world()->data, static_cast<size_t>(photo.world()->rowbytes) * kHeight);
    return copy;
}

// Global set-up before each run and set-down after it, as the host does
// around a session: each run's threads are new threads, and the set-down
// destroys the contexts they leave in the registry.
void SetUpEngine(const benchmark::State&)
{
    scene().session.emplace(scene().host);
}

void SetDownEngine(const benchmark::State&)
{
    scene().session.reset();
}

// Whole frames through RenderCommon. Each thread renders one frame before
// the timed loop, which makes its context and its objects.
void BM_RenderCommon(benchmark::State& state)
{
    EngineSession& session = *scene().session;
    const std::unique_ptr<HostWorld> input = copyOfPhoto();
    HostWorld output(kWidth, kHeight, PF_PixelFormat_ARGB32);
    FrameRequest request;
    request.input = input.get();
    request.output = &output;

    auto renderOnce = [&] {
        request.params = DefaultParamValues();
        if (session.render(request) != 0)
            throw std::runtime_error("render failed");
    };
    renderOnce();
    for (auto _ : state)
        renderOnce();
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Upload of the input into a new texture, attaching the output texture, and
// the read-back into the output world, on the thread's render context with
// the transfer lock held as during a render.
void BM_TransferFloor(benchmark::State& state)
{
    Host& host = scene().host;
    const std::unique_ptr<HostWorld> input = copyOfPhoto();
    HostWorld output(kWidth, kHeight, PF_PixelFormat_ARGB32);
    AEGP_SuiteHandler suites(host.inData()->pica_basicP);
    PF_InData in = *host.inData();
    in.width = kWidth;
    in.height = kHeight;

    AESDK_OpenGL::SaveRestoreOGLContext guard;
    std::shared_ptr<OGLThreadContext> context = GetOrCreateThreadRenderContext();
    AESDK_OpenGL::AESDK_OpenGL_EnsureThreadInitialized(*context, globalGLContext.get(), "OlvenraVorlith");
    context->SetPluginContext();
    context->ensureResourcesInitialized(kWidth, kHeight);

    for (auto _ : state) {
        GLuint texture = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(t_mutex_filter);
            texture = AESDK_OpenGL::AESDK_OpenGL_UploadInputWorldToTexture(suites, PF_PixelFormat_ARGB32,
                                                                          input->world(), output.world(), &in);
        }
        AESDK_OpenGL::AESDK_OpenGL_MakeReadyToRender(context->framebuffer, context->outputTexture);
        {
            std::lock_guard<std::recursive_mutex> lock(t_mutex_filter);
            AESDK_OpenGL::AESDK_OpenGL_DownloadTextureToOutputWorld(suites, input->world(), output.world(), &in,
                                                                    PF_PixelFormat_ARGB32, context->width,
                                                                    context->height);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glDeleteTextures(1, &texture);
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_RenderCommon)
    ->Setup(SetUpEngine)
    ->Teardown(SetDownEngine)
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->Threads(8)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TransferFloor)
    ->Setup(SetUpEngine)
    ->Teardown(SetDownEngine)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

VORLITH_BENCHMARK_MAIN();
