// Render orchestration against a recording host: the pre-render block's
// life, what is requested and checked out for a frame, and that every path
// gives back what it took. Frames that reach the engine render for real.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "paramReading.h"
#include "paramTable.h"
#include "renderOrchestration.h"
#include "render.h"
#include "support/RecordingHost.h"

namespace {

using vorlith::host::HostWorld;
using vorlith::host::PixelChannels;

// Application id the PremiereRender fixture puts in in.appl_id; DoesNothingInAfterEffects shows
// that with appl_id 0 PremiereRenderCustom checks nothing out and draws nothing.
constexpr A_long kPremiere = PF_FOURCC('P', 'r', 'M', 'r');

// A grey frame with a white square: edges for the engine to trace.
void drawSquare(HostWorld& world)
{
    // The square covers x 16 to 47 and y 12 to 35, 32 by 24 pixels, with a level-40 margin on
    // every side of it in the 64 by 48 frame, so all four of its sides are edges.
    for (A_long y = 0; y < world.height(); ++y)
        for (A_long x = 0; x < world.width(); ++x) {
            const bool inside = x >= 16 && x < 48 && y >= 12 && y < 36;
            const double v = inside ? 255.0 : 40.0;
            world.setPixel(x, y, PixelChannels{255.0, v, v, v});
        }
}

// Tests that expect no render rely on a fresh HostWorld reading as all zeros here.
bool untouched(const HostWorld& world)
{
    for (A_long y = 0; y < world.height(); ++y)
        for (A_long x = 0; x < world.width(); ++x) {
            const PixelChannels p = world.pixel(x, y);
            // Any nonzero channel, alpha included, counts as written by the effect.
            if (p.alpha != 0 || p.red != 0 || p.green != 0 || p.blue != 0)
                return false;
        }
    return true;
}

// RecordingHost supplies in, out, the recorded requests, checkouts and failure switches; each test
// below reads those counters to see what the effect took and gave back.
class RenderOrchestration : public RecordingHost {
protected:
    void SetUp() override
    {
        ASSERT_EQ(declareParams(), PF_Err_NONE);
        // The input's rects as the host reports them; max_result_rect reaches 10 pixels past the
        // frame on every side, and pre-render must pass that through.
        inputResult.result_rect = {0, 0, 64, 48};
        inputResult.max_result_rect = {-10, -10, 74, 58};
    }

    // Pre-render, then the block as smart render receives it.
    PF_Err preRender()
    {
        // SmartRenderCustom only sees the block through smartInput, so every smart render test
        // runs this first unless it clears pre_render_data on purpose.
        const PF_Err err = SmartPreRender(&in, &out, &preRenderExtra);
        smartInput.pre_render_data = preRenderOutput.pre_render_data;
        return err;
    }

    // What the host does after the frame: deletes the block it was given.
    void deleteBlock()
    {
        // After a failed pre-render the effect leaves no delete function, so the host has nothing
        // to call.
        if (preRenderOutput.delete_pre_render_data_func != nullptr)
            preRenderOutput.delete_pre_render_data_func(preRenderOutput.pre_render_data);
    }

    // Checked after success and after every failure path: params, pixels, handle locks, bad handle
    // calls and suites must all be back to zero.
    void expectEverythingReturned()
    {
        EXPECT_EQ(outstandingParams(), 0);
        EXPECT_EQ(outstandingPixels(), 0);
        EXPECT_EQ(pixelCheckinsWithoutCheckout, 0);
        EXPECT_EQ(host.lockedHandles(), 0);
        EXPECT_EQ(host.invalidHandleCalls(), 0);
        EXPECT_EQ(suitesHeld(), 0);
    }

    // Same 64 by 48 size as the input result_rect declared in SetUp.
    HostWorld input{64, 48, PF_PixelFormat_ARGB32};
    HostWorld output{64, 48, PF_PixelFormat_ARGB32};
};

TEST_F(RenderOrchestration, PreRenderHandsOverOneUnlockedRecordAndRequestsGhostsThenTheInput)
{
    setFixed(kParamGhostingStrength, 3);
    preRenderOutput.result_rect = {60, 40, 80, 50};
    ASSERT_EQ(preRender(), PF_Err_NONE);

    // The block is a host handle sized to hold exactly one ParamValues, read straight through the
    // handle.
    auto block = static_cast<PF_Handle>(preRenderOutput.pre_render_data);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(in.utils->host_get_handle_size(block), sizeof(ParamValues));
    EXPECT_EQ(static_cast<const ParamValues*>(*block)->ghostingStrength, 3);
    // Strength 3 gives four requests: the ghosts first with checkout ids 1024, 1025 and 1026, then
    // the input with id 0, layer index 0, at the current time.
    ASSERT_EQ(layerRequests.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(layerRequests[i].checkoutId, 1024 + i);
    EXPECT_EQ(layerRequests[3].checkoutId, 0);
    EXPECT_EQ(layerRequests[3].index, 0);
    EXPECT_EQ(layerRequests[3].time, in.current_time);
    // The result rect is the union of the preset {60,40,80,50} and the input's {0,0,64,48}: left
    // min(60,0)=0, right max(80,64)=80, bottom max(50,48)=50.
    EXPECT_EQ(preRenderOutput.result_rect.left, 0);
    EXPECT_EQ(preRenderOutput.result_rect.right, 80);
    EXPECT_EQ(preRenderOutput.result_rect.bottom, 50);
    EXPECT_EQ(preRenderOutput.max_result_rect.left, -10);
    EXPECT_EQ(preRenderOutput.max_result_rect.bottom, 58);
    expectEverythingReturned();

    // The host deletes the block once; a second call finds nothing to free.
    deleteBlock();
    // No live handle after one deletion means the block was the only handle left; the second call
    // must not be reported as an invalid handle.
    EXPECT_EQ(host.liveHandles(), 0);
    deleteBlock();
    EXPECT_EQ(host.invalidHandleCalls(), 0);
    EXPECT_EQ(suitesHeld(), 0);
}

TEST_F(RenderOrchestration, PreRenderAsksForTheInputAtTheHeldTime)
{
    // With 1001-unit frames, skip 1.0 holds time 5005 on the two-frame grid at 4004; no ghost
    // strength is set, so the input is the only request.
    setFloat(kParamSkipFrames, 1.0);
    in.current_time = 5 * 1001;
    ASSERT_EQ(preRender(), PF_Err_NONE);
    ASSERT_EQ(layerRequests.size(), 1u);
    EXPECT_EQ(layerRequests[0].time, 4 * 1001);
    deleteBlock();
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST_F(RenderOrchestration, PreRenderFailuresLeaveNoBlockBehind)
{
    // A failed value checkout: the block, not handed over, is disposed.
    failParamCheckoutAt = 5;
    // The recording host throws an int on the chosen value checkout, so the failure leaves by
    // exception; the block must still be freed and nothing handed over.
    EXPECT_THROW(preRender(), int);
    EXPECT_EQ(preRenderOutput.pre_render_data, nullptr);
    EXPECT_EQ(host.liveHandles(), 0);
    expectEverythingReturned();

    // A failed input request: the effect takes the block back.
    failParamCheckoutAt = -1;
    // Id 0 is the input request; its error comes back as the return value, and both the block and
    // its delete function are cleared.
    failRequestId = 0;
    EXPECT_EQ(preRender(), requestErr);
    EXPECT_EQ(preRenderOutput.pre_render_data, nullptr);
    EXPECT_EQ(preRenderOutput.delete_pre_render_data_func, nullptr);
    EXPECT_EQ(host.liveHandles(), 0);
    expectEverythingReturned();

    // A failed ghost request.
    failRequestId = 1025;
    // Strength 2 gives ghost ids 1024 and 1025, so this fails the second ghost request, which
    // throws.
    setFixed(kParamGhostingStrength, 2);
    EXPECT_THROW(preRender(), int);
    EXPECT_EQ(host.liveHandles(), 0);

    // No memory for the block.
    failRequestId = -1;
    // The allocation of the block itself fails, which pre-render reports as PF_Err_OUT_OF_MEMORY.
    host.failNextNewHandles(1);
    EXPECT_EQ(preRender(), PF_Err_OUT_OF_MEMORY);
    EXPECT_EQ(host.liveHandles(), 0);
    expectEverythingReturned();
}

TEST_F(RenderOrchestration, SmartRenderWithoutABlockChecksNothingOut)
{
    smartInput.pre_render_data = nullptr;
    // Without a block the render stops before any pixel checkout.
    EXPECT_EQ(SmartRenderCustom(&in, &out, nullptr, &smartExtra), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(pixelsOut.empty());
    expectEverythingReturned();
}

TEST_F(RenderOrchestration, SmartRenderWithoutInputPixelsRendersNothing)
{
    ASSERT_EQ(preRender(), PF_Err_NONE);
    // pixels has no entry for id 0, so the host hands back no input; the render still succeeds and
    // leaves the output zero.
    outputWorld = output.world();
    EXPECT_EQ(SmartRenderCustom(&in, &out, nullptr, &smartExtra), PF_Err_NONE);
    EXPECT_TRUE(untouched(output));
    expectEverythingReturned();
    deleteBlock();
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST_F(RenderOrchestration, SmartRenderFailuresCheckEverythingBackIn)
{
    setFixed(kParamGhostingStrength, 3);
    ASSERT_EQ(preRender(), PF_Err_NONE);
    // pixels is keyed by checkout id: 0 is the input.
    pixels[0] = input.world();
    outputWorld = output.world();

    failPixelsId = 1025;  // the second ghost frame
    try {
        // The pixel failure is thrown as pixelsErr, so reaching the next line means it was lost.
        SmartRenderCustom(&in, &out, nullptr, &smartExtra);
        FAIL() << "no error";
    } catch (int err) {
        EXPECT_EQ(err, pixelsErr);
    }
    expectEverythingReturned();

    failPixelsId = -1;
    // With the world suite refused the render fails with a message, draws nothing and releases
    // whatever suites it did acquire.
    refusedSuites = {kPFWorldSuite};
    EXPECT_EQ(SmartRenderCustom(&in, &out, nullptr, &smartExtra), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_STREQ(out.return_msg, "Couldn't load suite.");
    EXPECT_TRUE(untouched(output));
    expectEverythingReturned();

    deleteBlock();
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST_F(RenderOrchestration, AfterEffectsFrameRendersAndReturnsAllItTook)
{
    // Two ghost frames, one of which the host has no pixels for: the engine
    // uses one, both are checked back in.
    setFixed(kParamGhostingStrength, 2);
    drawSquare(input);
    // Frames that reach the engine are bracketed by initRender here and cleanUpRender at the end.
    initRender(&in, &out);
    ASSERT_EQ(preRender(), PF_Err_NONE);
    pixels[0] = input.world();
    // Id 1024 gets pixels and 1025 gets none, so one ghost is missing.
    pixels[1024] = input.world();
    outputWorld = output.world();

    EXPECT_EQ(SmartRenderCustom(&in, &out, nullptr, &smartExtra), PF_Err_NONE);
    EXPECT_FALSE(untouched(output));
    // The engine must write only within each row's pixels, not the padding after them.
    EXPECT_TRUE(output.paddingIntact());
    expectEverythingReturned();

    // A host that asks to stop hears its own code.
    abortErr = PF_Interrupt_CANCEL;
    EXPECT_EQ(SmartRenderCustom(&in, &out, nullptr, &smartExtra), PF_Interrupt_CANCEL);
    expectEverythingReturned();
    deleteBlock();
    cleanUpRender(&in, &out);
    EXPECT_EQ(host.liveHandles(), 0);
}

TEST(PremierePixelFormats, MapOntoTheEnginesWorldCodes)
{
    // The three Premiere 8u, 16u and 32f layouts map to ARGB32, ARGB64 and ARGB128; an After
    // Effects code and 0 are refused, and the output code is only checked when known.
    const struct {
        PrPixelFormat format;
        bool known;
        PF_PixelFormat worldCode;
    } cases[] = {
        {PrPixelFormat_ARGB_4444_8u, true, PF_PixelFormat_ARGB32},
        {PrPixelFormat_ARGB_4444_16u, true, PF_PixelFormat_ARGB64},
        {PrPixelFormat_ARGB_4444_32f, true, PF_PixelFormat_ARGB128},
        {PF_PixelFormat_ARGB64, false, 0},
        {0, false, 0},
    };
    for (const auto& c : cases) {
        PF_PixelFormat code = 0;
        EXPECT_EQ(MapPremierePixelFormat(c.format, &code), c.known) << std::hex << c.format;
        if (c.known) {
            EXPECT_EQ(code, c.worldCode);
        }
    }
}

class PremiereRender : public RenderOrchestration {
protected:
    void SetUp() override
    {
        // Set before the base SetUp declares the params.
        in.appl_id = kPremiere;
        in.version = {13, 27};
        RenderOrchestration::SetUp();
        drawSquare(input);
        // layerWorld is what the host returns for layer checkouts; the first declared param
        // carries the input's layer def.
        layerWorld = input.world();
        declared[0].u.ld = *input.world();
    }
};

TEST_F(PremiereRender, RendersTheFrameAndChecksItsGhostsBackIn)
{
    setFixed(kParamGhostingStrength, 2);
    initRender(&in, &out);
    // Strength 2 means two layer-parameter checkouts for the ghosts, both returned.
    EXPECT_EQ(PremiereRenderCustom(&in, &out, paramArray(), output.world()), PF_Err_NONE);
    EXPECT_FALSE(untouched(output));
    EXPECT_EQ(paramCheckouts, 2);
    expectEverythingReturned();
    cleanUpRender(&in, &out);
}

TEST_F(PremiereRender, AnUnknownFormatIsRefusedBeforeTheEngine)
{
    setFixed(kParamGhostingStrength, 1);
    // A format outside the three mapped ones is refused before anything is drawn.
    premiereFormat = 0x12345678;
    EXPECT_EQ(PremiereRenderCustom(&in, &out, paramArray(), output.world()), PF_Err_UNRECOGNIZED_PARAM_TYPE);
    EXPECT_TRUE(untouched(output));
    expectEverythingReturned();
}

TEST_F(PremiereRender, TheHeldInputIsCheckedBackInWhenTheEngineFails)
{
    setFloat(kParamSkipFrames, 1.0);
    in.current_time = 5 * 1001;
    // Two by two pixels with 4-byte rows, one 8-bit ARGB pixel per row; the held input was checked
    // out at 4004 and must still come back.
    HostWorld narrow(2, 2, PF_PixelFormat_ARGB32);  // smaller than the input: the engine refuses
    narrow.world()->rowbytes = 4;                     // rows shorter than the input's
    const PF_Err err = PremiereRenderCustom(&in, &out, paramArray(), narrow.world());
    EXPECT_NE(err, PF_Err_NONE);
    ASSERT_EQ(layerCheckoutTimes.size(), 1u);
    EXPECT_EQ(layerCheckoutTimes[0], 4 * 1001);
    expectEverythingReturned();
}

TEST_F(PremiereRender, DoesNothingInAfterEffects)
{
    // With appl_id 0 the call returns at once: no param checkouts, no suites, no pixels written.
    in.appl_id = 0;
    EXPECT_EQ(PremiereRenderCustom(&in, &out, paramArray(), output.world()), PF_Err_NONE);
    EXPECT_TRUE(paramCheckoutOrder.empty());
    EXPECT_EQ(suitesHeld(), 0);
    EXPECT_TRUE(untouched(output));
}

}  // namespace
