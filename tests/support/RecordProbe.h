// The record probe (fixtures/record_probe.cpp) driven through every command
// it checks in: set-up, a frame at each depth, a draw event, a click and
// About. A command the probe fails carries its finding in return_msg.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Clip.h"
#include "EffectHost.h"
#include "HostInstance.h"
#include "HostScripts.h"
#include "HostWorld.h"
#include "PluginModule.h"

// Drives the record probe through one instance on one host and checks, after each command, that
// the probe reported success and that the host's counters balance. ExpectProbeCommandsSucceed
// creates the instance, which runs set-up, then renders frame 1 of ProbeClip's two 16x8 frames
// (every channel 0.5) at three depths. It then sends a draw event, a click and About, and finally
// destroys the instance to check that suites and handles came back. ProbeOptions only sets the
// host application, and Premiere Pro adds checks on the pixel-format calls.
inline std::unique_ptr<vorlith::host::MemoryClip> ProbeClip()
{
    vorlith::host::ClipFrame frame(16, 8);
    for (float& channel : frame.argb)
        channel = 0.5f;
    return std::make_unique<vorlith::host::MemoryClip>(std::vector<vorlith::host::ClipFrame>{frame, frame});
}

inline vorlith::host::EffectHostOptions ProbeOptions(vorlith::host::HostApp app)
{
    vorlith::host::EffectHostOptions options;
    options.app = app;
    return options;
}

inline void ExpectProbeCommandsSucceed(const vorlith::host::PluginModule& module, vorlith::host::HostApp app)
{
    using namespace vorlith::host;
    Host host;
    std::unique_ptr<EffectHost> fx;
    // A construction failure becomes a test failure, and FAIL returns from the function, so fx is
    // never used while null.
    try {
        fx = std::make_unique<EffectHost>(module, host, ProbeOptions(app));
    } catch (const EffectCommandError& e) {
        FAIL() << e.what();
    }
    if (app == HostApp::PremierePro) {
        EXPECT_EQ(fx->pixelFormatCalls(), (std::vector<PrPixelFormat>{0, PrPixelFormat_ARGB_4444_8u,
                                                                      PrPixelFormat_ARGB_4444_16u,
                                                                      PrPixelFormat_ARGB_4444_32f}));
        EXPECT_EQ(fx->wantsMatchingFormatCalls(), 1);
    }
    EXPECT_EQ(fx->customUi().events, PF_CustomEFlag_EFFECT);

    const auto clip = ProbeClip();
    for (PF_PixelFormat format : {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128}) {
        HostWorld output(clip->width(), clip->height(), format);
        FrameReport report;
        // The message gives bits per channel as bytes per pixel times two: ARGB32 is 4 bytes,
        // which gives 8, and ARGB128 is 16 bytes, which gives 32.
        EXPECT_EQ(fx->render(*clip, 1, output, &report), PF_Err_NONE)
            << HostWorld::bytesPerPixelOf(format) * 2 << " bits: " << report.outData.return_msg;
        EXPECT_EQ(report.checkoutsNotReturned, 0);
    }

    // The host reads the event's out flags where the effect wrote them.
    DrawbotCanvas canvas(40, 20);
    PF_EventOutFlags flags = PF_EO_NONE;
    EXPECT_EQ(fx->draw(canvas, 1, PF_EA_CONTROL, PF_Rect{10, 0, 40, 20}, PF_Rect{0, 0, 10, 20}, &flags),
              PF_Err_NONE)
        << fx->lastOutData().return_msg;
    EXPECT_EQ(flags, PF_EO_HANDLED_EVENT);
    ASSERT_EQ(canvas.draws().size(), 1u);
    EXPECT_EQ(canvas.draws()[0].x, 10.0f);
    EXPECT_EQ(canvas.liveImages(), 0);

    // The count is taken before the click, so the click must push the parameter UI exactly once.
    const long pushes = fx->updateParamUiCalls();
    EXPECT_EQ(fx->click(1), PF_Err_NONE) << fx->lastOutData().return_msg;
    EXPECT_EQ(fx->updateParamUiCalls(), pushes + 1);
    EXPECT_DOUBLE_EQ(fx->value(1), 50.0);

    const long memHandles = liveMemHandles();
    EXPECT_EQ(fx->about(), PF_Err_NONE) << fx->lastOutData().return_msg;
    EXPECT_EQ(liveMemHandles(), memHandles);

    // The instance is destroyed before the host's counters are read, so anything it still held
    // shows up as a leak.
    fx.reset();
    EXPECT_EQ(host.suitesHeld(), 0);
    EXPECT_EQ(host.unmatchedSuiteReleases(), 0);
    EXPECT_EQ(host.liveHandles(), 0);
    EXPECT_EQ(host.invalidHandleCalls(), 0);
}
