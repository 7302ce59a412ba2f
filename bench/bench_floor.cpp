// The render against its floor, at 1920 x 1080 with the default values on a
// real photograph scaled up (OpenGL on Mesa llvmpipe), on one thread.
//
// The floor is the same kind of frame as a minimal pipeline whose objects
// are kept between frames: the 8-bit frame uploaded into a float texture in
// one call, the strokes of the same routes (main and lighting strips) drawn
// 4-sampled as one strip in one draw, the resolve, the engine's composite
// program over the frame, and a float read-back. Its routes are traced once.
//
// BM_RenderVsFloor alternates blocks of five floor frames and five whole
// renders (RenderCommon) and reports both medians and their ratio, so that a
// noisy shared machine moves both alike (frame by frame alternation slows
// the floor's first frames after each render). BM_RenderPhases and BM_FloorPhases end
// every phase with glFinish and report each phase's median; the render's
// phases come from the engine's phase-split build, which is otherwise the
// production code.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <glbinding/gl/gl.h>

#include "BenchProcess.h"
#include "EngineSession.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "extraction.h"
#include "phaseSplit.h"
#include "render.h"
#include "shaders.h"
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
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 != 0 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// The strips of the routes as one triangle strip of seven-float vertices
// (x, y, z, r, g, b, a): each route's main strip over all its points and its
// lighting strip over the first half, joined by repeated vertices (every
// strip has an even count, so the joins keep the winding).
std::vector<float> strokeVertices(const std::vector<Router>& routes, int gridDivisor)
{
    const ParamValues p = DefaultParamValues();
    const float wx = static_cast<float>(p.width * 0.25 / (static_cast<double>(kWidth) / gridDivisor));
    const float wy = static_cast<float>(p.width * 0.25 / (static_cast<double>(kHeight) / gridDivisor));
    std::vector<float> v;
    auto add = [&v](float x, float y, float a) { v.insert(v.end(), {x, y, 0.0f, 0.55f, 0.56f, 0.6f, a}); };
    auto strip = [&](const Router& r, int points, float alpha) {
        const size_t first = v.size();
        for (int l = 0; l < points; ++l) {
            const TVector P = r._Route_pos(l);
            const TVector Q = r._Route_pos((l + 1) % r.count);
            float tx = Q.x - P.x, ty = Q.y - P.y;
            const float m = std::sqrt(tx * tx + ty * ty);
            if (m > 0.0f) {
                tx /= m;
                ty /= m;
            }
            const float nx = -ty, ny = tx;
            const float S = ny * ny * wy + nx * nx * wx;
            add(P.x - nx * S, P.y - ny * S, alpha);
            add(P.x + nx * S, P.y + ny * S, alpha);
        }
        if (first > 0 && v.size() > first) {  // join: the previous strip's last vertex, this one's first
            std::vector<float> join(v.begin() + static_cast<long>(first) - 7, v.begin() + static_cast<long>(first));
            join.insert(join.end(), v.begin() + static_cast<long>(first), v.begin() + static_cast<long>(first) + 7);
            v.insert(v.begin() + static_cast<long>(first), join.begin(), join.end());
        }
    };
    for (size_t k = routes.size(); k-- > 0;) {
        const Router& r = routes[k];
        if (r.count <= 0)
            continue;
        strip(r, r.count, 1.0f);
        if (r.count > 10)
            strip(r, r.count / 2, 0.0f);
    }
    return v;
}

// The host, the photograph and the floor's objects, made once.
struct Scene {
    Host host;
    std::unique_ptr<HostWorld> photo = World8(SamplePhoto("coffee.png", kWidth, kHeight));
    AESDK_OpenGL::OGLContextBase context;
    GLuint input = 0, strokeTexture = 0, output = 0;
    GLuint colour = 0, depth = 0, multisample = 0, resolve = 0, outputFramebuffer = 0;
    GLuint strokeVbo = 0, strokeVao = 0, quadVbo = 0, quadVao = 0;
    GLShader strokeProgram{};
    GLShaderFlatTextureMapped compositeProgram{};
    std::vector<float> vertices;
    std::vector<float> readBack = std::vector<float>(static_cast<size_t>(kWidth) * kHeight * 4);
    size_t routeCount = 0;

    Scene()
    {
        AESDK_OpenGL::AESDK_OpenGL_EnsureThreadInitialized(context, nullptr, "OlvenraVorlith");
        context.SetPluginContext();

        ParamValues p = DefaultParamValues();
        const ExtractionSettings settings = AdaptParameters(p, 1.0f);
        std::vector<Router> routes;
        std::vector<RouterOtherInfo> tags;
        ExtractRoutes(*photo->world(), p, settings, nullptr, nullptr, PF_PixelFormat_ARGB32, kWidth, kHeight, routes,
                      tags);
        routeCount = routes.size();
        vertices = strokeVertices(routes, settings.gridDivisor);

        input = AESDK_OpenGL::NewFloatTexture(kWidth, kHeight);
        output = AESDK_OpenGL::NewFloatTexture(kWidth, kHeight);
        glGenTextures(1, &strokeTexture);
        glBindTexture(GL_TEXTURE_2D, strokeTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kWidth, kHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_RGBA8, kWidth, kHeight);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, 4, GL_DEPTH_COMPONENT24, kWidth, kHeight);
        glGenFramebuffers(1, &multisample);
        glBindFramebuffer(GL_FRAMEBUFFER, multisample);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        glGenFramebuffers(1, &resolve);
        glBindFramebuffer(GL_FRAMEBUFFER, resolve);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, strokeTexture, 0);
        glGenFramebuffers(1, &outputFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, outputFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, output, 0);

        auto vertexArray = [](GLuint& vao, GLuint& vbo, const std::vector<float>& data) {
            glGenVertexArrays(1, &vao);
            glBindVertexArray(vao);
            glGenBuffers(1, &vbo);
            glBindBuffer(GL_ARRAY_BUFFER, vbo);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                         GL_DYNAMIC_DRAW);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<const void*>(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<const void*>(12));
        };
        vertexArray(strokeVao, strokeVbo, vertices);
        // Two triangles over the frame; the colour's first two components
        // carry the texture coordinate.
        const std::vector<float> quad = {-1, -1, 0, 0, 0, 0, 1, 1, -1, 0, 1, 0, 0, 1, 1, 1, 0, 1, 1, 0, 1,
                                         -1, -1, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 0, 1, -1, 1, 0, 0, 1, 0, 1};
        vertexArray(quadVao, quadVbo, quad);

        strokeProgram.Init();
        strokeProgram.Attach();
        glUniform1f(glGetUniformLocation(strokeProgram.program, "multiplier16bit"), 1.0f);
        glUniform1f(glGetUniformLocation(strokeProgram.program, "TextureCrossFade"), 0.0f);
        glUniform1i(glGetUniformLocation(strokeProgram.program, "MyTextureOriginal"), 1);
        compositeProgram.Init();
        compositeProgram.Attach();
        const GLuint c = compositeProgram.program;
        glUniform1f(glGetUniformLocation(c, "width"), static_cast<float>(kWidth));
        glUniform1f(glGetUniformLocation(c, "height"), static_cast<float>(kHeight));
        glUniform1f(glGetUniformLocation(c, "OverallBloom"), static_cast<float>(p.haloMain / 100.0));
        glUniform1f(glGetUniformLocation(c, "BloomKernelSize"), static_cast<float>(p.haloSize));
        glUniform1f(glGetUniformLocation(c, "LightingBloom"), 0.0f);
        glUniform3f(glGetUniformLocation(c, "LightingColor"), 0.8f, 0.66f, 0.12f);
        glUniform1f(glGetUniformLocation(c, "multiplier16bit"), 1.0f);
        glUniform1i(glGetUniformLocation(c, "MyTexture"), 0);
        glUniform1i(glGetUniformLocation(c, "MyTextureOriginal"), 1);
        glUniform1f(glGetUniformLocation(c, "showOrig"), 0.0f);
        glViewport(0, 0, kWidth, kHeight);
        glFinish();
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

enum FloorPhase { FUpload, FClears, FStrokes, FResolve, FComposite, FReadBack, FCount };
const char* const kFloorPhaseNames[FCount] = {"upload", "clears", "strokes", "resolve", "composite", "readback"};

// One floor frame; with `phases`, each phase ends with glFinish and its time
// goes into `ms`.
void floorFrame(Scene& s, bool phases, double* ms)
{
    Clock::time_point mark = Clock::now();
    auto end = [&](FloorPhase phase) {
        if (!phases)
            return;
        glFinish();
        ms[phase] = msSince(mark);
        mark = Clock::now();
    };
    s.context.SetPluginContext();
    const PF_LayerDef& frame = *s.photo->world();
    glBindTexture(GL_TEXTURE_2D, s.input);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, frame.rowbytes / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    end(FUpload);

    glBindFramebuffer(GL_FRAMEBUFFER, s.outputFramebuffer);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, s.multisample);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    end(FClears);

    s.strokeProgram.Attach();
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.input);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(s.strokeVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.strokeVbo);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(s.vertices.size() * sizeof(float)),
                    s.vertices.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(s.vertices.size() / 7));
    glDisable(GL_BLEND);
    end(FStrokes);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.multisample);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolve);
    glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    end(FResolve);

    glBindFramebuffer(GL_FRAMEBUFFER, s.outputFramebuffer);
    s.compositeProgram.Attach();
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, s.strokeTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, s.input);
    glBindVertexArray(s.quadVao);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    end(FComposite);

    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, s.readBack.data());
    end(FReadBack);
}

// One whole frame through RenderCommon, as the host renders it.
struct Render {
    EngineSession session{scene().host};
    std::unique_ptr<HostWorld> input = std::make_unique<HostWorld>(kWidth, kHeight, PF_PixelFormat_ARGB32);
    HostWorld output{kWidth, kHeight, PF_PixelFormat_ARGB32};
    FrameRequest request;

    Render()
    {
        const PF_LayerDef& photo = *scene().photo->world();
        std::memcpy(input->world()->data, photo.data, static_cast<size_t>(photo.rowbytes) * kHeight);
        request.input = input.get();
        request.output = &output;
    }
    void frame()
    {
        request.params = DefaultParamValues();
        if (session.render(request) != 0)
            throw std::runtime_error("render failed");
    }
};

// Frames of each kind in a row.
constexpr int kBlock = 5;

void BM_RenderVsFloor(benchmark::State& state)
{
    Scene& s = scene();
    Render render;
    render.frame();
    floorFrame(s, false, nullptr);
    std::vector<double> floorMs, renderMs;
    for (auto _ : state) {
        for (int k = 0; k < kBlock; ++k) {
            const Clock::time_point start = Clock::now();
            floorFrame(s, false, nullptr);
            floorMs.push_back(msSince(start));
        }
        for (int k = 0; k < kBlock; ++k) {
            const Clock::time_point start = Clock::now();
            render.frame();
            renderMs.push_back(msSince(start));
        }
    }
    const double f = median(floorMs), r = median(renderMs);
    state.counters["floor_ms"] = f;
    state.counters["render_ms"] = r;
    state.counters["render/floor"] = r / f;
    state.counters["routes"] = static_cast<double>(s.routeCount);
}

void BM_RenderPhases(benchmark::State& state)
{
    Render render;
    render.frame();
    PhaseSplit::Enable(true);
    PhaseSplit::Take();
    std::vector<std::vector<double>> ms(PhaseSplit::Count), cpuMs(PhaseSplit::Count);
    std::vector<double> total;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        render.frame();
        total.push_back(msSince(start));
        const PhaseSplit::Totals t = PhaseSplit::Take();
        for (int p = 0; p < PhaseSplit::Count; ++p) {
            ms[p].push_back(t.ms[p]);
            cpuMs[p].push_back(t.cpuMs[p]);
        }
    }
    PhaseSplit::Enable(false);
    // Each phase's median wall time, and the calling thread's own processor
    // time where it tells the calls' cost apart from the rasteriser's.
    for (int p = 0; p < PhaseSplit::Count; ++p)
        state.counters[PhaseSplit::Name(static_cast<PhaseSplit::Phase>(p))] = median(ms[p]);
    for (PhaseSplit::Phase p : {PhaseSplit::Strokes, PhaseSplit::Release, PhaseSplit::StrokeTarget})
        state.counters[std::string("cpu_") + PhaseSplit::Name(p)] = median(cpuMs[p]);
    state.counters["frame_ms"] = median(total);
}

void BM_FloorPhases(benchmark::State& state)
{
    Scene& s = scene();
    floorFrame(s, false, nullptr);
    std::vector<std::vector<double>> ms(FCount);
    std::vector<double> total;
    for (auto _ : state) {
        double phase[FCount] = {};
        const Clock::time_point start = Clock::now();
        floorFrame(s, true, phase);
        total.push_back(msSince(start));
        for (int p = 0; p < FCount; ++p)
            ms[p].push_back(phase[p]);
    }
    for (int p = 0; p < FCount; ++p)
        state.counters[kFloorPhaseNames[p]] = median(ms[p]);
    state.counters["frame_ms"] = median(total);
}

}  // namespace

BENCHMARK(BM_RenderVsFloor)->Iterations(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderPhases)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FloorPhases)->Iterations(30)->Unit(benchmark::kMillisecond)->UseRealTime();

VORLITH_BENCHMARK_MAIN();
