// The plug-in module as a host runs it, against the engine driven directly,
// in one run: whole 1920 x 1080 frames with the default values on a real
// photograph, on 1, 2 and 4 render threads at once, reported as frames per
// second of wall time.
//
// BM_Module loads Vorlith.so and renders through EffectMain in After Effects
// mode (smart pre-render, checkouts, smart render, check-ins, the deletion of
// the pre-render block). BM_Direct hands the same frame to RenderCommon with
// the parameter record filled in place. Both make a new input world per frame
// and copy the photograph into it, as the host's checkout does, so the
// difference between them is the glue: commands, parameter reads and
// checkouts on both sides of the entry point.
//
// Only one of the two is set up at a time (each run sets its engine up and
// down), since the module holds an engine of its own.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "BenchProcess.h"
#include "Clip.h"
#include "EffectHost.h"
#include "EngineSession.h"
#include "HostInstance.h"
#include "HostWorld.h"
#include "PluginModule.h"
#include "support/DefaultParams.h"
#include "support/SamplePhoto.h"

using vorlith::host::Clip;
using vorlith::host::EffectHost;
using vorlith::host::EngineSession;
using vorlith::host::FrameRequest;
using vorlith::host::Host;
using vorlith::host::HostWorld;
using vorlith::host::PluginModule;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

void copyWorld(const HostWorld& from, HostWorld& to)
{
    if (from.format() != to.format() || from.width() != to.width() || from.height() != to.height())
        throw std::invalid_argument("worlds differ");
    const size_t bytes = static_cast<size_t>(from.world()->rowbytes) * static_cast<size_t>(from.height());
    std::memcpy(to.world()->data, from.world()->data, bytes);
}

// A one-frame clip of the photograph as an 8-bit world; a checkout copies it.
class PhotoClip : public Clip {
public:
    explicit PhotoClip(const HostWorld& photo) : photo_(photo) {}
    A_long frameCount() const override { return 1; }
    A_long width() const override { return photo_.width(); }
    A_long height() const override { return photo_.height(); }
    void fillFrame(A_long, HostWorld& world) const override { copyWorld(photo_, world); }

private:
    const HostWorld& photo_;
};

struct Scene {
    Host host;
    std::unique_ptr<HostWorld> photo = World8(SamplePhoto("coffee.png", kWidth, kHeight));
    PhotoClip clip{*photo};
    PluginModule module{VORLITH_MODULE_PATH};
    std::optional<EffectHost> effect;
    std::optional<EngineSession> session;
};

Scene& scene()
{
    static Scene s;
    return s;
}

void frameRate(benchmark::State& state)
{
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void SetUpModule(const benchmark::State&)
{
    scene().effect.emplace(scene().module, scene().host);
}

void SetDownModule(const benchmark::State&)
{
    scene().effect.reset();
}

void SetUpDirect(const benchmark::State&)
{
    scene().session.emplace(scene().host);
}

void SetDownDirect(const benchmark::State&)
{
    scene().session.reset();
}

// Whole frames through the loaded module. Each thread renders one frame
// before the timed loop, which makes its context.
void BM_Module(benchmark::State& state)
{
    const EffectHost& effect = *scene().effect;
    HostWorld output(kWidth, kHeight, PF_PixelFormat_ARGB32);
    auto renderOnce = [&] {
        if (effect.render(scene().clip, 0, output) != 0)
            throw std::runtime_error("render through the module failed");
    };
    renderOnce();
    for (auto _ : state)
        renderOnce();
    frameRate(state);
}

// The same frames through RenderCommon, with the copy of the photograph the
// host's checkout makes.
void BM_Direct(benchmark::State& state)
{
    EngineSession& session = *scene().session;
    HostWorld output(kWidth, kHeight, PF_PixelFormat_ARGB32);
    FrameRequest request;
    request.output = &output;
    auto renderOnce = [&] {
        // A new input world each frame, filled from the clip, as the host's
        // checkout makes one.
        HostWorld input(kWidth, kHeight, PF_PixelFormat_ARGB32);
        scene().clip.fillFrame(0, input);
        request.input = &input;
        request.params = DefaultParamValues();
        if (session.render(request) != 0)
            throw std::runtime_error("direct render failed");
    };
    renderOnce();
    for (auto _ : state)
        renderOnce();
    frameRate(state);
}

}  // namespace

BENCHMARK(BM_Direct)
    ->Setup(SetUpDirect)
    ->Teardown(SetDownDirect)
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Module)
    ->Setup(SetUpModule)
    ->Teardown(SetDownModule)
    ->Threads(1)
    ->Threads(2)
    ->Threads(4)
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

VORLITH_BENCHMARK_MAIN();
