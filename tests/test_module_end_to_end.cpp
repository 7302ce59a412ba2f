// End to end: the module loaded by our host renders a sample clip in both
// host modes and all three depths frame for frame identically to the engine
// driven directly with the same values and frames; and eight frames render
// on four threads at once through EffectMain exactly as they do one by one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "EngineSession.h"
#include "support/DefaultParams.h"
#include "support/ModuleHost.h"

namespace {

using vorlith::host::EffectHost;
using vorlith::host::EffectHostOptions;
using vorlith::host::EngineSession;
using vorlith::host::FrameReport;
using vorlith::host::FrameRequest;
using vorlith::host::HostApp;
using vorlith::host::HostWorld;

constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr int kFrames = 8;

bool HasStrokes(const HostWorld& world)
{
    for (A_long y = 0; y < world.height(); ++y)
        for (A_long x = 0; x < world.width(); ++x)
            if (world.pixel(x, y).alpha != 0)
                return true;
    return false;
}

class EndToEnd : public ModuleTest {
protected:
    std::unique_ptr<vorlith::host::MemoryClip> clip = SampleClip("coffee.png", kFrames, kWidth, kHeight);
};

// The values the module reads at their defaults, except two ghosts a tenth
// of a second apart (3 frames at 30000 / 1001) and a sketch pass.
void ChangeValues(EffectHost& fx)
{
    fx.setValue("Strength", 2);
    fx.setValue("Time Step [seconds]", -0.1);
    fx.setValue("Sketching Steps", 1);
}

ParamValues ChangedValues()
{
    ParamValues p = DefaultParamValues();
    p.ghostingStrength = 2;
    p.timeStepSeconds = -0.1;
    p.sketchingSteps = 1;
    return p;
}

TEST_F(EndToEnd, ModuleRendersLikeTheEngineDrivenDirectly)
{
    const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};
    for (HostApp app : {HostApp::AfterEffects, HostApp::PremierePro}) {
        EffectHostOptions options;
        options.app = app;
        auto fx = Instance(options);
        ChangeValues(*fx);
        EngineSession direct(host);
        for (PF_PixelFormat format : formats) {
            for (A_long frame = 0; frame < kFrames; ++frame) {
                SCOPED_TRACE(std::string(app == HostApp::AfterEffects ? "After Effects" : "Premiere Pro") +
                             ", format " + std::to_string(format) + ", frame " + std::to_string(frame));
                HostWorld fromModule(kWidth, kHeight, format);
                FrameReport report;
                ASSERT_EQ(fx->render(*clip, frame, fromModule, &report), 0);
                EXPECT_EQ(report.checkoutsNotReturned, 0);

                // The same frame and its two ghosts (3 and 6 frames earlier,
                // wrapping past the start) straight into the engine.
                HostWorld input(kWidth, kHeight, format), output(kWidth, kHeight, format);
                HostWorld ghost1(kWidth, kHeight, format), ghost2(kWidth, kHeight, format);
                clip->fillFrame(frame, input);
                clip->fillFrame(frame >= 3 ? frame - 3 : frame - 3 + kFrames - 1, ghost1);
                clip->fillFrame(frame >= 6 ? frame - 6 : frame - 6 + kFrames - 1, ghost2);
                FrameRequest request;
                request.input = &input;
                request.output = &output;
                request.params = ChangedValues();
                request.ghosts = {&ghost1, &ghost2, nullptr};
                ASSERT_EQ(direct.render(request), 0);

                EXPECT_TRUE(HasStrokes(fromModule));
                EXPECT_TRUE(SameImage(fromModule, output));
            }
        }
        EXPECT_EQ(host.liveHandles(), 1);  // the instance's block
    }
}

TEST_F(EndToEnd, EightFramesOnFourThreadsAtOnce)
{
    auto fx = Instance();
    ChangeValues(*fx);
    // Alternate depths so that frames of different formats are in flight together.
    auto formatOf = [](int frame) {
        return frame % 3 == 0 ? PF_PixelFormat_ARGB32 : frame % 3 == 1 ? PF_PixelFormat_ARGB64 : PF_PixelFormat_ARGB128;
    };
    std::vector<std::unique_ptr<HostWorld>> alone, together;
    for (int frame = 0; frame < kFrames; ++frame) {
        alone.push_back(std::make_unique<HostWorld>(kWidth, kHeight, formatOf(frame)));
        together.push_back(std::make_unique<HostWorld>(kWidth, kHeight, formatOf(frame)));
        ASSERT_EQ(fx->render(*clip, frame, *alone.back()), 0);
    }

    std::vector<PF_Err> results(kFrames, -1);
    std::vector<long> notReturned(kFrames, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int frame = t; frame < kFrames; frame += 4) {
                FrameReport report;
                results[frame] = fx->render(*clip, frame, *together[frame], &report);
                notReturned[frame] = report.checkoutsNotReturned;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_EQ(results[frame], 0);
        EXPECT_EQ(notReturned[frame], 0);
        EXPECT_TRUE(SameImage(*alone[frame], *together[frame]));
    }
    EXPECT_EQ(host.liveHandles(), 1);
    EXPECT_EQ(host.lockedHandles(), 0);
    EXPECT_EQ(host.suitesHeld(), 0);
}

}  // namespace
