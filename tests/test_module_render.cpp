// Render orchestration through the loaded module: what a frame asks of the
// host in After Effects and Premiere Pro, and every way a frame can fail,
// with nothing left checked out, locked or allocated afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/ModuleHost.h"

namespace {

using vorlith::host::EffectHost;
using vorlith::host::EffectHostOptions;
using vorlith::host::FrameReport;
using vorlith::host::HostCall;
using vorlith::host::HostCallKind;
using vorlith::host::HostFaults;
using vorlith::host::HostWorld;

// True only when every pixel is zero in all four channels and the padding check passes. A fresh
// HostWorld counts as untouched in the tests below, so any nonzero pixel means the frame drew.
bool Untouched(const HostWorld& world)
{
    for (A_long y = 0; y < world.height(); ++y)
        for (A_long x = 0; x < world.width(); ++x) {
            const auto p = world.pixel(x, y);
            if (p.alpha != 0 || p.red != 0 || p.green != 0 || p.blue != 0)
                return false;
        }
    return world.paddingIntact();
}

// Iterates over a's size, so it is meant for two worlds of the same size and format.
bool SamePixels(const HostWorld& a, const HostWorld& b)
{
    for (A_long y = 0; y < a.height(); ++y)
        for (A_long x = 0; x < a.width(); ++x) {
            const auto p = a.pixel(x, y);
            const auto q = b.pixel(x, y);
            if (p.alpha != q.alpha || p.red != q.red || p.green != q.green || p.blue != q.blue)
                return false;
        }
    return true;
}

// Keeps only the calls of one kind, in log order.
std::vector<HostCall> CallsOf(const FrameReport& report, HostCallKind kind)
{
    std::vector<HostCall> out;
    for (const HostCall& c : report.calls)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

class Orchestration : public ModuleTest {
protected:
    // One instance at a time, as a host process is either application.
    void SetUp() override { ae = Instance(); }
    // Drops the After Effects instance before creating the Premiere one, so only one instance is
    // alive at a time.
    void UsePremiere()
    {
        ae.reset();
        pr = Instance(Premiere());
    }
    // Both instances are released before counting, which frees the instance block that baseline
    // allowed for during the test. So after teardown every live-handle count must be zero.
    void TearDown() override
    {
        ae.reset();
        pr.reset();
        baseline = 0;
        // No handle outlives its frame, nothing stays locked or held.
        EXPECT_EQ(host.liveHandles(), baseline);
        EXPECT_EQ(host.lockedHandles(), 0);
        EXPECT_EQ(host.invalidHandleCalls(), 0);
        EXPECT_EQ(host.suitesHeld(), 0);
        EXPECT_EQ(host.unmatchedSuiteReleases(), 0);
    }

    PF_Err Render(const EffectHost& fx, HostWorld& output, FrameReport& report, A_long frame = 5)
    {
        return fx.render(*clip, frame, output, &report);
    }

    // Eight frames at 40×30, matching every output world below.
    std::unique_ptr<vorlith::host::MemoryClip> clip = SampleClip("chelsea.png", 8, 40, 30);
    std::unique_ptr<EffectHost> ae;
    std::unique_ptr<EffectHost> pr;
    long baseline = 1;  // the instance's block
};

TEST_F(Orchestration, AFrameInAfterEffects)
{
    // Strength 3 makes three ghost requests, ids 1024 to 1026.
    ae->setValue("Strength", 3);
    HostWorld output(40, 30, PF_PixelFormat_ARGB32);
    FrameReport report;
    ASSERT_EQ(Render(*ae, output, report), 0);
    EXPECT_FALSE(Untouched(output));
    EXPECT_EQ(report.deletionCalls, 1);  // the pre-render block, released once
    EXPECT_EQ(report.checkoutsNotReturned, 0);
    // Pixels are fetched for every request, the output once, then abort is
    // asked, then the input is checked in last.
    std::vector<A_long> fetched;
    for (const HostCall& c : CallsOf(report, HostCallKind::CheckoutLayerPixels))
        fetched.push_back(c.which);
    // The input's pixels (0) come first, then the ghosts in id order.
    EXPECT_EQ(fetched, (std::vector<A_long>{0, 1024, 1025, 1026}));
    EXPECT_EQ(CallsOf(report, HostCallKind::CheckoutOutput).size(), 1u);
    EXPECT_EQ(CallsOf(report, HostCallKind::Abort).size(), 1u);
    ASSERT_FALSE(report.calls.empty());
    EXPECT_EQ(report.calls.back().kind, HostCallKind::CheckinLayerPixels);
    EXPECT_EQ(report.calls.back().which, 0);
}

TEST_F(Orchestration, PreRenderUnitesOnlyTheInputsRectangles)
{
    HostFaults faults;
    // The host's request is forced to left 4, top 6, right 20, bottom 18. The result must equal it
    // even though two ghosts are requested, while the maximum stays the whole 40×30 frame.
    faults.requestRect = PF_LRect{4, 6, 20, 18};
    ae->setFaults(faults);
    ae->setValue("Strength", 2);
    HostWorld output(40, 30, PF_PixelFormat_ARGB32);
    FrameReport report;
    ASSERT_EQ(Render(*ae, output, report), 0);
    const PF_LRect& r = report.preRenderOutput.result_rect;
    const PF_LRect& m = report.preRenderOutput.max_result_rect;
    EXPECT_EQ((std::vector<A_long>{r.left, r.top, r.right, r.bottom}), (std::vector<A_long>{4, 6, 20, 18}));
    EXPECT_EQ((std::vector<A_long>{m.left, m.top, m.right, m.bottom}), (std::vector<A_long>{0, 0, 40, 30}));
}

// A frame that ends early: its result, and whether the output was drawn.
struct FailureCase {
    const char* what;
    std::function<void(HostFaults&, vorlith::host::Host&)> misbehave;
    PF_Err expected;
    bool drawn;
    const char* message;  // return_msg with the display flag, or null
};

TEST_F(Orchestration, AfterEffectsFailuresReturnTheRightCodeAndReturnEverything)
{
    // Only two cases draw. A ghost without pixels is rendered without it, and the host's stop
    // request comes after drawing, since the abort check follows the output checkout. Missing
    // input or output pixels end the frame with no error and nothing drawn. Missing suites also
    // set return_msg.
    const FailureCase cases[] = {
        {"no pre-render data at render", [](HostFaults& f, auto&) { f.nullPreRenderData = true; },
         PF_Err_INTERNAL_STRUCT_DAMAGED, false, nullptr},
        {"no input pixels", [](HostFaults& f, auto&) { f.noPixelsFor = {0}; }, 0, false, nullptr},
        {"no output pixels", [](HostFaults& f, auto&) { f.noOutputPixels = true; }, 0, false, nullptr},
        {"no pixels for a ghost", [](HostFaults& f, auto&) { f.noPixelsFor = {1025}; }, 0, true, nullptr},
        {"input pixels refused",
         [](HostFaults& f, auto&) { f.failCalls = {{HostCallKind::CheckoutLayerPixels, 0, PF_Err_OUT_OF_MEMORY}}; },
         PF_Err_OUT_OF_MEMORY, false, nullptr},
        {"ghost pixels refused",
         [](HostFaults& f, auto&) { f.failCalls = {{HostCallKind::CheckoutLayerPixels, 1024, 7}}; }, 7, false,
         nullptr},
        {"output refused",
         [](HostFaults& f, auto&) { f.failCalls = {{HostCallKind::CheckoutOutput, -1, PF_Err_OUT_OF_MEMORY}}; },
         PF_Err_OUT_OF_MEMORY, false, nullptr},
        {"the host asks to stop", [](HostFaults& f, auto&) { f.abortWith = PF_Interrupt_CANCEL; },
         PF_Interrupt_CANCEL, true, nullptr},
        {"input format unreadable", [](HostFaults& f, auto&) { f.worldPixelFormatWith = PF_Err_INVALID_CALLBACK; },
         PF_Err_INVALID_CALLBACK, false, nullptr},
        {"no world suite", [](HostFaults&, auto& h) { h.refuseSuite("PF World Suite", 2); },
         PF_Err_BAD_CALLBACK_PARAM, false, "Couldn't load suite."},
        {"a value checkout fails at pre-render",
         [this](HostFaults& f, auto&) {
             // Captures this so the index comes from the live instance; Main Color's index depends
             // on whether the banner is present.
             f.failCalls = {{HostCallKind::CheckoutParam, ae->param("Main Color").index, 9}};
         },
         9, false, nullptr},
        {"a ghost request fails",
         [](HostFaults& f, auto&) { f.failCalls = {{HostCallKind::CheckoutLayer, 1025, 11}}; }, 11, false, nullptr},
        {"the input request fails",
         [](HostFaults& f, auto&) { f.failCalls = {{HostCallKind::CheckoutLayer, 0, 12}}; }, 12, false, nullptr},
        {"no memory for the pre-render block", [](HostFaults&, auto& h) { h.failNextNewHandles(1); },
         PF_Err_OUT_OF_MEMORY, false, nullptr},
        {"no handle suite", [](HostFaults&, auto& h) { h.refuseSuite("PF Handle Suite", 2); }, A_Err_MISSING_SUITE,
         false, "Not able to acquire AEFX Suite."},
    };
    // Strength 2 gives ghost requests 1024 and 1025, which the ghost cases target.
    ae->setValue("Strength", 2);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        HostFaults faults;
        // The callback gets both the per-frame faults and the host, because suite refusals and
        // handle failures are set on the host. Those must be undone with resetFailures after each
        // case.
        c.misbehave(faults, host);
        ae->setFaults(faults);
        HostWorld output(40, 30, PF_PixelFormat_ARGB32);
        FrameReport report;
        EXPECT_EQ(Render(*ae, output, report), c.expected);
        EXPECT_EQ(!Untouched(output), c.drawn);
        EXPECT_EQ(report.checkoutsNotReturned, 0);
        // The pre-render block is released at most once, and not at all when its allocation
        // failed.
        EXPECT_LE(report.deletionCalls, 1);
        if (c.message != nullptr) {
            EXPECT_STREQ(report.outData.return_msg, c.message);
            EXPECT_TRUE(report.outData.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE);
        }
        // Host failures are reset before counting, so they do not carry into the next case. Only
        // the instance's block may still be live.
        host.resetFailures();
        EXPECT_EQ(host.liveHandles(), baseline);
        EXPECT_EQ(host.suitesHeld(), 0);
    }
    ae->setFaults({});
}

TEST_F(Orchestration, NullPreRenderDataChecksNothingOut)
{
    HostFaults faults;
    // Even with no pre-render data reaching render, the block made at pre-render is still released
    // once.
    faults.nullPreRenderData = true;
    ae->setFaults(faults);
    HostWorld output(40, 30, PF_PixelFormat_ARGB32);
    FrameReport report;
    EXPECT_EQ(Render(*ae, output, report), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(CallsOf(report, HostCallKind::CheckoutLayerPixels).empty());
    EXPECT_TRUE(CallsOf(report, HostCallKind::CheckoutOutput).empty());
    EXPECT_EQ(report.deletionCalls, 1);
}

TEST_F(Orchestration, PremiereSixteenBitRendersAsAfterEffectsDoes)
{
    // The same After Effects instance renders the frame at 8, 16 and 32 bits per channel. Premiere
    // must then produce identical pixels for each format. One report is reused because only the
    // pixels are compared.
    const PF_PixelFormat formats[] = {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64, PF_PixelFormat_ARGB128};
    std::vector<std::unique_ptr<HostWorld>> fromAe;
    FrameReport report;
    for (PF_PixelFormat format : formats) {
        fromAe.push_back(std::make_unique<HostWorld>(40, 30, format));
        ASSERT_EQ(Render(*ae, *fromAe.back(), report), 0);
    }
    UsePremiere();
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(formats[i]);
        HostWorld fromPr(40, 30, formats[i]);
        ASSERT_EQ(Render(*pr, fromPr, report), 0);
        EXPECT_FALSE(Untouched(fromPr));
        EXPECT_TRUE(SamePixels(*fromAe[i], fromPr));
        EXPECT_TRUE(fromPr.paddingIntact());
    }
}

TEST_F(Orchestration, PremiereFailuresCheckEverythingInAgain)
{
    const FailureCase cases[] = {
        {"unknown output format", [](HostFaults& f, auto&) { f.premiereOutputFormat = PF_FOURCC('a', 'b', 'c', 'd'); },
         PF_Err_UNRECOGNIZED_PARAM_TYPE, false, nullptr},
        {"the engine fails", [](HostFaults&, auto& h) { h.failNewHandlesAlways(); }, PF_Err_OUT_OF_MEMORY, false,
         nullptr},
        {"a ghost checkout fails",
         [](HostFaults& f, auto&) { f.failCalls = {{HostCallKind::CheckoutParam, 0, 21}}; }, 21, false, nullptr},
        {"no pixel format suite", [](HostFaults&, auto& h) { h.refuseSuite("PF Pixel Format Suite", 1); },
         A_Err_MISSING_SUITE, false, "Not able to acquire AEFX Suite."},
    };
    UsePremiere();
    // Two ghosts and a held input, so Premiere has three layer checkouts. Every failure must leave
    // the output untouched and each checkout checked in.
    pr->setValue("Strength", 2);
    pr->setValue("Skip Frame(s)", 1);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        HostFaults faults;
        c.misbehave(faults, host);
        pr->setFaults(faults);
        HostWorld output(40, 30, PF_PixelFormat_ARGB64);
        FrameReport report;
        EXPECT_EQ(Render(*pr, output, report), c.expected);
        EXPECT_TRUE(Untouched(output));
        EXPECT_EQ(report.checkoutsNotReturned, 0);
        if (c.message != nullptr) {
            EXPECT_STREQ(report.outData.return_msg, c.message);
        }
        host.resetFailures();
    }
    pr->setFaults({});
}

TEST_F(Orchestration, PremiereHeldInputIsCheckedInAfterAnEngineFailure)
{
    UsePremiere();
    // With every handle allocation failing, only the held input was checked out (index 0 at 4004).
    // Its checkin must still happen and succeed.
    pr->setValue("Skip Frame(s)", 1);
    host.failNewHandlesAlways();
    HostWorld output(40, 30, PF_PixelFormat_ARGB32);
    FrameReport report;
    EXPECT_EQ(Render(*pr, output, report), PF_Err_OUT_OF_MEMORY);
    host.resetFailures();
    const auto out = CallsOf(report, HostCallKind::CheckoutParam);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].which, 0);
    EXPECT_EQ(out[0].time, 4004);
    const auto in = CallsOf(report, HostCallKind::CheckinParam);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].result, 0);
}

TEST_F(Orchestration, TheRenderCommandOutsidePremiereDoesNothing)
{
    HostWorld output(40, 30, PF_PixelFormat_ARGB32);
    // Sending the render command straight to the After Effects instance returns no error and
    // leaves the output untouched.
    EXPECT_EQ(ae->sendCommand(PF_Cmd_RENDER, nullptr, output.world()), 0);
    EXPECT_TRUE(Untouched(output));
}

}  // namespace
