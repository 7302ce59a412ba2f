// Renders at 64 x 64 with parameter values far outside the table's ranges,
// against the same frame with the table's most demanding values: the values
// that drive repeated work (smoothing kernel, sketch passes, additional
// smoothing, halo window, downsample factor) are bounded, so no such render
// should take more than a few times the demanding in-range one. Compare the
// times as ratios within one run.
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>

#include "BenchProcess.h"
#include "EngineSession.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "render.h"
#include "support/DefaultParams.h"
#include "support/SamplePhoto.h"

using vorlith::host::EngineSession;
using vorlith::host::FrameRequest;
using vorlith::host::Host;
using vorlith::host::HostWorld;

namespace {

constexpr int kSize = 64;
constexpr int kMax = std::numeric_limits<int32_t>::max();

struct Scene {
    Host host;
    EngineSession session{host};
    std::unique_ptr<HostWorld> input = World8(SamplePhoto("coffee.png", kSize, kSize));
    std::unique_ptr<HostWorld> ghost = World8(SamplePhoto("coffee.png", kSize + 8, kSize + 8));
};

Scene& scene()
{
    static Scene s;
    return s;
}

// The table's values that cost the most: every work-driving value at its
// maximum (the sketch passes at the finest step), thresholds that keep many
// edges, three ghost frames.
ParamValues demandingInRange()
{
    ParamValues p = DefaultParamValues();
    p.imageSmoothing = 20;
    p.lowLimit = 0;
    p.highLimit = 100;
    p.width = 100.0;
    p.smoothing = 0;
    p.additionalSmoothing = 16;
    p.sketchingSteps = 4;
    p.sketchSmoothing = 1;
    p.haloMain = 100.0;
    p.haloSize = 8.0;
    p.lineStyle = 1;
    p.lineStyleLength = 64;
    p.lightingWidthScale = 300.0;
    p.ghostingStrength = 3;
    return p;
}

void render(benchmark::State& state, void (*hostile)(ParamValues&, A_long&))
{
    Scene& s = scene();
    HostWorld output(kSize, kSize, PF_PixelFormat_ARGB32);
    for (auto _ : state) {
        FrameRequest request;
        request.input = s.input.get();
        request.output = &output;
        request.params = demandingInRange();
        request.ghosts = {s.ghost.get(), s.ghost.get(), s.ghost.get()};
        hostile(request.params, request.layerWidth);
        if (s.session.render(request) != 0)
            state.SkipWithError("render failed");
    }
}

void BM_TableMaximum(benchmark::State& state)
{
    render(state, [](ParamValues&, A_long&) {});
}
void BM_ImageSmoothingAtIntMax(benchmark::State& state)
{
    render(state, [](ParamValues& p, A_long&) { p.imageSmoothing = kMax; });
}
void BM_LayerOnePixelWide(benchmark::State& state)
{
    // A 64-wide output of a layer the host reports as 1 pixel wide: a
    // downsample factor of 64, which scales the smoothing and the halo.
    render(state, [](ParamValues&, A_long& layerWidth) { layerWidth = 1; });
}
void BM_SketchingStepsAtIntMax(benchmark::State& state)
{
    render(state, [](ParamValues& p, A_long&) {
        p.sketchingSteps = kMax;
        p.sketchSmoothing = -kMax;
    });
}
void BM_AdditionalSmoothingAtIntMax(benchmark::State& state)
{
    render(state, [](ParamValues& p, A_long&) { p.additionalSmoothing = kMax; });
}
void BM_HaloSizeOfAMillion(benchmark::State& state)
{
    render(state, [](ParamValues& p, A_long&) { p.haloSize = 1e6; });
}
void BM_EverythingAtOnce(benchmark::State& state)
{
    render(state, [](ParamValues& p, A_long& layerWidth) {
        p.imageSmoothing = kMax;
        p.sketchingSteps = kMax;
        p.sketchSmoothing = -kMax;
        p.smoothing = kMax;
        p.additionalSmoothing = kMax;
        p.haloSize = 1e6;
        p.width = 1e6;
        p.lightingWidthScale = 1e6;
        layerWidth = 1;
    });
}

}  // namespace

BENCHMARK(BM_TableMaximum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageSmoothingAtIntMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayerOnePixelWide)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SketchingStepsAtIntMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AdditionalSmoothingAtIntMax)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HaloSizeOfAMillion)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EverythingAtOnce)->Unit(benchmark::kMillisecond);

VORLITH_BENCHMARK_MAIN();
