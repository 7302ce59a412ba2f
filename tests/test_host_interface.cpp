// The host's custom-interface, parameter and script suites on their own:
// straight-alpha compositing on the canvas, refused references, the host's
// copy of parameters, and tracked memory handles.
#include <gtest/gtest.h>

#include <cstring>

#include "HostDrawbot.h"
#include "HostParamUtils.h"
#include "HostScripts.h"

namespace {

using namespace vorlith::host;

// The three references one drawing session hands out; open fills them in order, and the supplier
// and surface are both asked of the drawing reference obtained first.
struct Drawing {
    DRAWBOT_DrawRef drawing = nullptr;
    DRAWBOT_SupplierRef supplier = nullptr;
    DRAWBOT_SurfaceRef surface = nullptr;
};

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in functions returning
// void; on failure it still returns whatever references were filled.
Drawing open(DrawbotCanvas& canvas)
{
    Drawing d;
    EXPECT_EQ(effectCustomUISuite1()->PF_GetDrawingReference(canvas.context(), &d.drawing), PF_Err_NONE);
    EXPECT_EQ(drawbotSuite1()->GetSupplier(d.drawing, &d.supplier), PF_Err_NONE);
    EXPECT_EQ(drawbotSuite1()->GetSurface(d.drawing, &d.surface), PF_Err_NONE);
    return d;
}

TEST(HostDrawbot, ImagesCompositeWithStraightAlphaOverTheCanvasAtTheirOrigin)
{
    const uint8_t grey[4] = {100, 100, 100, 255};
    DrawbotCanvas canvas(4, 3, grey);
    const Drawing d = open(canvas);
    // Two pixels, B, G, R, A: opaque red, half-transparent blue.
    const uint8_t pixels[2 * 4] = {0, 0, 255, 255, 255, 0, 0, 128};
    DRAWBOT_ImageRef image = nullptr;
    // Row bytes of 8 fit the two 4-byte pixels exactly.
    ASSERT_EQ(drawbotSupplierSuite1()->NewImageFromBuffer(d.supplier, 2, 1, 8, kDRAWBOT_PixelLayout_32BGRA_Straight,
                                                          pixels, &image),
              PF_Err_NONE);
    const DRAWBOT_PointF32 origin{1.0f, 2.0f};
    // At full opacity the image covers x 1 to 2 on row 2.
    ASSERT_EQ(drawbotSurfaceSuite2()->DrawImage(d.surface, image, &origin, 1.0f), PF_Err_NONE);
    const DRAWBOT_PointF32 outside{3.0f, -1.0f};  // cut to the canvas
    // The image would cover row -1, above the 3-row canvas, so no pixel changes, yet the call
    // succeeds and still counts as a draw.
    ASSERT_EQ(drawbotSurfaceSuite2()->DrawImage(d.surface, image, &outside, 0.5f), PF_Err_NONE);
    // Drawing does not consume the image; the canvas counts it as live until it is released.
    EXPECT_EQ(canvas.liveImages(), 1);
    ASSERT_EQ(drawbotSupplierSuite1()->ReleaseObject(image), PF_Err_NONE);
    EXPECT_EQ(canvas.liveImages(), 0);

    const uint8_t* red = canvas.pixel(1, 2);
    EXPECT_EQ(std::vector<int>(red, red + 4), (std::vector<int>{255, 0, 0, 255}));
    const uint8_t* blend = canvas.pixel(2, 2);  // 128/255 of blue over grey
    // The canvas reads R, G, B, A. Red is 100·127/255 ≈ 49.8, which gives 50, and blue is
    // 255·128/255 + 49.8 ≈ 177.8, which gives 178.
    EXPECT_EQ(std::vector<int>(blend, blend + 4), (std::vector<int>{50, 50, 178, 255}));
    const uint8_t* untouched = canvas.pixel(0, 0);
    EXPECT_EQ(std::vector<int>(untouched, untouched + 4), (std::vector<int>{100, 100, 100, 255}));
    // Both calls are recorded, including the one that lands wholly off the canvas.
    EXPECT_EQ(canvas.draws().size(), 2u);
}

TEST(HostDrawbot, ReferencesThatAreNotLiveObjectsOfTheRightKindAreRefused)
{
    DrawbotCanvas canvas(4, 4);
    const Drawing d = open(canvas);
    // The refusal counter spans the process, so the test compares against its value on entry.
    const long before = drawbotInvalidCalls();
    DRAWBOT_SupplierRef supplier = nullptr;
    // A surface handed where a drawing is expected is refused by its kind, though it is a live
    // reference.
    EXPECT_EQ(drawbotSuite1()->GetSupplier(d.surface, &supplier), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(drawbotSupplierSuite1()->ReleaseObject(d.supplier), PF_Err_BAD_CALLBACK_PARAM);
    uint8_t pixel[4] = {};
    DRAWBOT_ImageRef image = nullptr;
    // 99 is no known pixel layout.
    EXPECT_EQ(drawbotSupplierSuite1()->NewImageFromBuffer(d.supplier, 1, 1, 4, 99, pixel, &image),
              PF_Err_BAD_CALLBACK_PARAM);
    // Width 2 needs 8 row bytes but only 4 are given; the width-1 image that follows needs exactly
    // the 4 given.
    EXPECT_EQ(drawbotSupplierSuite1()->NewImageFromBuffer(d.supplier, 2, 1, 4, kDRAWBOT_PixelLayout_32BGRA_Straight,
                                                          pixel, &image),
              PF_Err_BAD_CALLBACK_PARAM);  // rows shorter than the width
    ASSERT_EQ(drawbotSupplierSuite1()->NewImageFromBuffer(d.supplier, 1, 1, 4, kDRAWBOT_PixelLayout_32BGRA_Straight,
                                                          pixel, &image),
              PF_Err_NONE);
    ASSERT_EQ(drawbotSupplierSuite1()->ReleaseObject(image), PF_Err_NONE);
    EXPECT_EQ(drawbotSupplierSuite1()->ReleaseObject(image), PF_Err_BAD_CALLBACK_PARAM);  // twice
    // Five calls were refused above, but the test requires the counter to rise by only three, so
    // not every refusal moves it.
    EXPECT_EQ(drawbotInvalidCalls(), before + 3);
    // This refusal comes after the count check and so is not part of the three.
    EXPECT_EQ(effectCustomUISuite1()->PF_GetDrawingReference(nullptr, &image), PF_Err_BAD_CALLBACK_PARAM);
}

TEST(HostParamUtils, UpdatesReachTheBoundCopyAndBadOnesChangeNothing)
{
    // Index 0 is left value-initialized, and indices 1 and 2 get different types so that a
    // mismatched update can be tried.
    std::vector<PF_ParamDef> params(3);
    params[1].param_type = PF_Param_POPUP;
    params[1].uu.id = 42;
    params[2].param_type = PF_Param_FIX_SLIDER;
    HostParamList list(params);
    int ref = 0;
    // The binding ties the effect ref, here the address of a local int, to list, so suite calls
    // passing that ref land in list.
    ParamUiBinding binding(reinterpret_cast<PF_ProgPtr>(&ref), list);
    const PF_ParamUtilsSuite3* suite = paramUtilsSuite3();

    PF_ParamDef def = params[1];
    // uu is a union, so setting change_flag overwrites the id 42 copied from params[1]; the check
    // below shows the host keeps its own id anyway.
    def.uu.change_flag = PF_ChangeFlag_CHANGED_VALUE;
    def.u.pd.value = 5;
    def.ui_flags = PF_PUI_DISABLED;
    def.flags = PF_ParamFlag_COLLAPSE_TWIRLY;
    EXPECT_EQ(suite->PF_UpdateParamUI(reinterpret_cast<PF_ProgPtr>(&ref), 1, &def), PF_Err_NONE);
    EXPECT_EQ(list.param(1).u.pd.value, 5);
    EXPECT_EQ(list.param(1).ui_flags, PF_PUI_DISABLED);
    EXPECT_EQ(list.param(1).flags, PF_ParamFlag_COLLAPSE_TWIRLY);
    EXPECT_EQ(list.param(1).uu.id, 42);  // the host keeps its id

    // The popup definition is refused at the slider's index, and so are index 0 and index 3, one
    // past the end.
    EXPECT_EQ(suite->PF_UpdateParamUI(reinterpret_cast<PF_ProgPtr>(&ref), 2, &def), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(suite->PF_UpdateParamUI(reinterpret_cast<PF_ProgPtr>(&ref), 0, &def), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(suite->PF_UpdateParamUI(reinterpret_cast<PF_ProgPtr>(&ref), 3, &def), PF_Err_BAD_CALLBACK_PARAM);
    // updated() lists only the indices whose copy changed, while updateCalls() counts every call,
    // refused ones too.
    EXPECT_EQ(list.updated(), (std::vector<PF_ParamIndex>{1}));
    EXPECT_EQ(list.updateCalls(), 4);
}

TEST(HostScripts, ScriptsAreKeptAndEveryHandleIsTracked)
{
    // The record of executed scripts is shared across tests, so it is cleared first.
    clearExecutedScripts();
    const long live = liveMemHandles();
    AEGP_MemHandle result = nullptr;
    // The script's result comes back in a memory handle that the host counts as live until freed.
    EXPECT_EQ(utilitySuite6()->AEGP_ExecuteScript(0, "alert('hi');", false, &result, nullptr), A_Err_NONE);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(executedScripts(), (std::vector<std::string>{"alert('hi');"}));
    EXPECT_EQ(liveMemHandles(), live + 1);
    EXPECT_EQ(memorySuite1()->AEGP_FreeMemHandle(result), A_Err_NONE);
    EXPECT_EQ(liveMemHandles(), live);
    const long invalid = invalidMemHandleFrees();
    // A second free of the same handle is refused with a PF error code and counted as invalid, not
    // as a release.
    EXPECT_EQ(memorySuite1()->AEGP_FreeMemHandle(result), PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(invalidMemHandleFrees(), invalid + 1);
}

}  // namespace
