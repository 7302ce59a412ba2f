// Custom controls and curve graphs: the curve mathematics as tables, the
// four painters against small stored references, and a control added with
// AddUICustomParam and drawn through the event handler in both hosts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "banner.h"
#include "curveGraphs.h"
#include "curves.h"
#include "support/InterfaceHost.h"

namespace {

// ---------------------------------------------------------------------------
// Curve mathematics
// ---------------------------------------------------------------------------
TEST(Curves, BasicShapes)
{
    struct Case {
        int shape, i, n;
        float amplitude, offset;
        int flags;
        float expected;
    };
    const Case cases[] = {
        {0, 5, 11, 2, 1, 0, 2.0f},         // ramp up at t = 0.5, plus the offset
        {1, 5, 11, 2, 0, 0, 1.0f},         // ramp down
        {2, 5, 11, 3, 0, 0, 3.0f},         // triangle at t = 0.5 is the amplitude...
        {2, 0, 11, 3, 0, 0, 0.0f},         // ...and 0 at both ends
        {2, 10, 11, 3, 0, 0, 0.0f},
        {4, 5, 11, 16, 0, 0, 1.0f},        // quartic rise: 0.5^4 * 16
        {5, 5, 11, 16, 0, 0, 15.0f},
        {9, 5, 11, 7, 0.25f, 0, 0.75f},    // an unknown shape gives t plus the offset
        {0, 3, 1, 2, 0, 0, 0.0f},          // one sample sits at the start
        {3, 3, 0, 2, 0, 0, 1.0f},          // no samples: the sine at 0
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(getBasicCurveVal(c.shape, c.i, c.n, c.amplitude, c.offset, c.flags), c.expected)
            << "shape " << c.shape << " i " << c.i << " n " << c.n;
}

TEST(Curves, TheSineClosesOnItselfOnlyWhenAsked)
{
    // With flag bit 1 clear the period spans n samples, so the last sample
    // is not back at the start; with it set, n - 1.
    EXPECT_NEAR(getBasicCurveVal(3, 7, 8, 2.0f, 0.0f, 1), 1.0f + std::sin(2 * M_PI * 7 / 8), 1e-6);
    EXPECT_FLOAT_EQ(getBasicCurveVal(3, 7, 8, 2.0f, 0.0f, 3), 1.0f);
    EXPECT_NEAR(getBasicCurveVal(3, 2, 8, 2.0, 0.0, 1), 2.0, 1e-12);  // double: always i / n
    // Rounding to 7 decimals, unless bit 0 is set.
    const double raw = getBasicCurveVal(0, 1, 4, 1.0, 0.0, 1);
    EXPECT_EQ(raw, 1.0 / 3.0);
    EXPECT_EQ(getBasicCurveVal(0, 1, 4, 1.0, 0.0, 0), 0.3333333);
}

TEST(Curves, SmoothingAveragesAWrappingWindow)
{
    const auto v = [](int i) { return getBasicCurveVal(0, (i + 10) % 10, 10, 9.0, 0.0, 0); };
    struct Case {
        int i;
        float width;
        double expected;
    };
    const Case cases[] = {
        {4, 0.0f, v(4)},
        {4, -3.0f, v(4)},
        {4, 0.5f, 0.5 * v(4) + 0.5 * (v(3) + v(4) + v(5)) / 3},
        {4, 2.0f, (v(3) + v(4) + v(5)) / 3},  // an integer width averages radius w - 1
        {0, 1.0f, v(0)},
        // Radius 1 and radius 2 blended half and half, wrapping to sample n - 1...
        {0, 1.5f, 0.5 * (v(9) + v(0) + v(1)) / 3 + 0.5 * (v(8) + v(9) + v(0) + v(1) + v(2)) / 5},
        // ...and to sample 0.
        {9, 1.5f, 0.5 * (v(8) + v(9) + v(0)) / 3 + 0.5 * (v(7) + v(8) + v(9) + v(0) + v(1)) / 5},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(getCurveVal(0, c.i, 10, 9.0, 0.0, c.width, 0), c.expected, 1e-9) << c.i << " " << c.width;
    EXPECT_NEAR(getCurveVal(0, 4, 10, 9.0, 0.0, 1.999f, 0), (v(2) + v(3) + v(4) + v(5) + v(6)) / 5, 0.01);
    EXPECT_NEAR(getCurveVal(0, 4, 10, 9.0f, 0.0f, 2.0f, 0), (v(3) + v(4) + v(5)) / 3, 1e-5);
    // A window wider than the period, or no samples at all, stays finite.
    EXPECT_TRUE(std::isfinite(getCurveVal(2, 4, 10, 9.0, 0.0, 1e9f, 0)));
    EXPECT_TRUE(std::isfinite(getCurveVal(3, 0, 0, 2.0f, 0.0f, 1e30f, 0)));
    EXPECT_TRUE(std::isfinite(getCurveVal(0, 0, 1, 2.0, 0.0, 3.5f, 0)));
}

TEST(Curves, AnglesPointAtSamples)
{
    struct Case {
        int angle, n, index;
    };
    const Case cases[] = {
        {90 * 65536, 96, 24}, {360 * 65536, 96, 0}, {-1 * 65536, 360, 358}, {-90 * 65536, 96, 71},
        {0, 96, 0},           {45 * 65536, 0, 0},   {INT32_MIN, 96, 0},     {INT32_MAX, 7, 6},
    };
    for (const Case& c : cases) {
        const int index = getAngleVal(c.angle, c.n);
        if (c.angle == INT32_MIN || c.angle == INT32_MAX) {
            EXPECT_TRUE(index >= 0 && index < c.n) << c.angle;
        } else {
            EXPECT_EQ(index, c.index) << c.angle << " / " << c.n;
        }
    }
}

TEST(Curves, BlendRamps)
{
    struct Case {
        float x, start, length;
        int shape;
        float weight;
    };
    const Case cases[] = {
        {0.1f, 0.2f, 0.5f, 0, 0.0f}, {0.1f, 0.2f, 0.5f, 1, 0.0f}, {0.1f, 0.2f, 0.5f, 2, 0.0f},
        {0.1f, 0.2f, 0.5f, 3, 0.0f}, {0.1f, 0.2f, 0.5f, 4, 0.0f},  // below the start: 0
        {0.9f, 0.2f, 0.5f, 0, 1.0f}, {0.9f, 0.2f, 0.5f, 1, 1.0f}, {0.9f, 0.2f, 0.5f, 2, 1.0f},
        {0.9f, 0.2f, 0.5f, 3, 0.0f}, {0.9f, 0.2f, 0.5f, 4, 0.0f},  // beyond: the weight at d = 1
        {0.45f, 0.2f, 0.5f, 0, 0.5f}, {0.45f, 0.2f, 0.5f, 1, 0.5f}, {0.45f, 0.2f, 0.5f, 3, 1.0f},
        {0.45f, 0.2f, 0.5f, 4, 1.0f},
        {0.3f, 0.2f, 0.0f, 3, 1.0f}, {0.2f, 0.2f, 0.0f, 0, 1.0f},  // zero length: 1 from the start on
        {NAN, 0.2f, 0.5f, 0, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(getBlendCurveVal(c.x, c.start, c.length, c.shape, 0), c.weight, 1e-6)
            << c.x << " " << c.start << " " << c.length << " shape " << c.shape;
    EXPECT_NEAR(getBlendCurveVal(0.325f, 0.2f, 0.5f, 2, 0), std::sin(M_PI / 8), 1e-6);  // d = 0.25
}

// ---------------------------------------------------------------------------
// Painters
// ---------------------------------------------------------------------------

// A parameter array of the values the painters read, under ids 100 and up.
class Painters : public ::testing::Test {
protected:
    Painters()
    {
        clearParams();
        defs.resize(10);
        for (int k = 0; k < 9; ++k)
            addParam(100 + k);
        in.num_params = 10;
        in.time_scale = 30000;
        in.time_step = 1001;
    }
    ~Painters() override { clearParams(); }

    PF_ParamDef& def(int k) { return defs[static_cast<std::size_t>(k + 1)]; }
    void popup(int k, int item) { def(k).u.pd.value = item; }
    void angle(int k, double degrees) { def(k).u.ad.value = static_cast<PF_Fixed>(degrees * 65536); }
    void fixed(int k, double v) { def(k).u.fd.value = static_cast<PF_Fixed>(v * 65536); }
    void number(int k, double v) { def(k).u.fs_d.value = v; }

    drawControlData control(ControlDrawFunction draw, int width, int height)
    {
        drawControlData c{1, width, height, draw, nullptr, {100, 101, 102, 103, 104, 105, 106, 107, 108}};
        return c;
    }

    // Paints into a buffer filled with 0xEE; the picture as grey levels.
    cv::Mat paint(drawControlData& c, int* result = nullptr)
    {
        buffer.assign(std::size_t(c.width) * c.height * 4, 0xEE);
        std::vector<PF_ParamDef*> array;
        for (PF_ParamDef& d : defs)
            array.push_back(&d);
        const int r = c.drawFunction(buffer.data(), &in, array.data(), &c);
        if (result)
            *result = r;
        cv::Mat grey(c.height, c.width, CV_8UC1);
        for (int i = 0; i < c.width * c.height; ++i) {
            const unsigned char* p = &buffer[std::size_t(i) * 4];
            EXPECT_TRUE(p[0] == p[1] && p[1] == p[2] && p[2] == p[3]) << "pixel " << i;
            grey.data[i] = p[0];
        }
        return grey;
    }

    // Compared exactly with tests/references/graphs/<name>.png (written
    // there instead when VORLITH_WRITE_REFERENCES is set).
    ::testing::AssertionResult matchesReference(const cv::Mat& picture, const std::string& name)
    {
        const std::string path = std::string(VORLITH_REFERENCES_DIR) + "/graphs/" + name + ".png";
        if (std::getenv("VORLITH_WRITE_REFERENCES") != nullptr)
            cv::imwrite(path, picture);
        const cv::Mat reference = cv::imread(path, cv::IMREAD_GRAYSCALE);
        if (reference.empty())
            return ::testing::AssertionFailure() << "no reference " << path;
        if (reference.size() != picture.size())
            return ::testing::AssertionFailure() << "size differs from " << path;
        const int differing = cv::countNonZero(reference != picture);
        if (differing != 0)
            return ::testing::AssertionFailure() << differing << " pixels differ from " << path;
        return ::testing::AssertionSuccess();
    }

    // The layout's rows each end in two zero pixels, and rows below are zero.
    static void expectPadding(const cv::Mat& picture, const GraphLayout& layout)
    {
        for (int y = 0; y < picture.rows; ++y)
            for (int x = 0; x < picture.cols; ++x) {
                const long at = long(y) * picture.cols + x;
                const bool written = at / layout.pitch < layout.rows && at % layout.pitch < layout.pixelsPerRow;
                if (!written) {
                    ASSERT_EQ(picture.data[at], 0) << x << "," << y;
                } else {
                    ASSERT_GE(picture.data[at], 64) << x << "," << y;
                }
            }
    }

    PF_InData in{};
    std::vector<PF_ParamDef> defs;
    std::vector<unsigned char> buffer;
};

int threeMarkerPasses(PF_InData*, PF_ParamDef**, int which)
{
    return which == 4 ? 0b101 : 0;
}

TEST_F(Painters, CurveGraph)
{
    popup(0, 4);      // sine
    angle(1, 90);     // phase
    number(2, 0.25);  // mix
    number(3, 2.5);   // smoothing
    angle(4, 30);     // marker
    drawControlData c = control(CurveGraphDraw, 50, 52);
    int result = 0;
    const cv::Mat plain = paint(c, &result);
    EXPECT_EQ(result, 1);
    expectPadding(plain, kCurveGraphLayout);
    EXPECT_TRUE(matchesReference(plain, "curve"));

    c.markerFunction = threeMarkerPasses;
    const cv::Mat markers = paint(c);
    EXPECT_TRUE(matchesReference(markers, "curve_markers"));
    // No mix at all when its id is -1.
    number(2, 0.0);
    const cv::Mat unmixed = paint(c);
    c.paramIds[2] = -1;
    number(2, 1.0);
    EXPECT_EQ(cv::countNonZero(paint(c) != unmixed), 0);
    EXPECT_GT(cv::countNonZero(unmixed != markers), 0);
}

TEST_F(Painters, TimelineGraph)
{
    popup(0, 1);       // seconds
    fixed(1, 4);       // echoes
    number(2, -0.5);   // seconds step
    number(3, -2);     // frames step
    number(4, 0.25);   // offset
    drawControlData c = control(TimelineGraphDraw, 200, 30);
    const cv::Mat seconds = paint(c);
    expectPadding(seconds, kTimelineGraphLayout);
    EXPECT_TRUE(matchesReference(seconds, "timeline_seconds"));
    popup(0, 2);       // frames: a finer scale, every frame ticked
    EXPECT_TRUE(matchesReference(paint(c), "timeline_frames"));
}

TEST_F(Painters, ATimelineOfNoSpanShowsOnlyTheCurrentTimeAndOneEcho)
{
    popup(0, 1);
    fixed(1, 1);
    number(2, 0.5);
    drawControlData c = control(TimelineGraphDraw, 200, 28);
    const cv::Mat picture = paint(c);
    // Canvas column 199 and its left neighbour reduce to output column 98 or
    // 99; every other column is empty (grey 64).
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 198; ++x)
            if (x < 97 || x > 99) {
                EXPECT_EQ(picture.at<unsigned char>(y, x), 64) << x << "," << y;
            }
    EXPECT_GT(picture.at<unsigned char>(10, 98), 64);  // the echo mark and the dotted line
    EXPECT_TRUE(matchesReference(picture, "timeline_no_span"));
}

TEST_F(Painters, BlendCurveGraph)
{
    popup(0, 1);       // add
    popup(1, 2);       // mirror
    popup(2, 3);       // A: ease out
    number(3, 60);
    number(4, 20);
    popup(5, 5);       // B: full wave
    number(6, 50);
    number(7, 100);
    def(8).u.bd.value = 0;
    drawControlData c = control(BlendCurveGraphDraw, 100, 70);
    const cv::Mat picture = paint(c);
    expectPadding(picture, kBlendCurveGraphLayout);
    EXPECT_TRUE(matchesReference(picture, "blend"));
    popup(0, 4);       // divide, wrapped, A inverted
    popup(1, 3);
    def(8).u.bd.value = 1;
    EXPECT_TRUE(matchesReference(paint(c), "blend_divide_wrap"));
}

TEST_F(Painters, SplitGraph)
{
    fixed(0, 7);
    angle(1, 20);
    fixed(2, 3);
    number(3, 60);
    drawControlData c = control(SplitGraphDraw, 50, 50);
    const cv::Mat picture = paint(c);
    expectPadding(picture, kSplitGraphLayout);
    EXPECT_TRUE(matchesReference(picture, "split"));
}

TEST_F(Painters, OutOfBoundInputsDrawSafely)
{
    // More than 16 dots draw 16; a group size of 0 is 1 (no dot moves).
    fixed(0, 40);
    fixed(2, 0);
    number(3, 100);
    drawControlData split = control(SplitGraphDraw, 50, 50);
    const cv::Mat many = paint(split);
    fixed(0, 16);
    fixed(2, 1);
    EXPECT_EQ(cv::countNonZero(many != paint(split)), 0);

    // A zero frame duration, a huge echo count and wild values.
    in.time_step = 0;
    popup(0, 2);
    fixed(1, 30000);
    number(3, 1e30);
    number(4, NAN);
    drawControlData timeline = control(TimelineGraphDraw, 200, 28);
    int result = 0;
    paint(timeline, &result);
    EXPECT_EQ(result, 1);
    in.time_scale = 0;
    popup(0, 1);
    number(2, -1e-3);
    paint(timeline, &result);
    EXPECT_EQ(result, 1);

    // Modes outside their lists and a zero-length ramp.
    for (int k : {0, 1, 2, 5})
        popup(k, 99);
    number(3, 0);
    drawControlData blend = control(BlendCurveGraphDraw, 100, 68);
    paint(blend, &result);
    EXPECT_EQ(result, 1);

    // A curve that leaves the graph.
    popup(0, 1);
    number(2, 1e9);
    drawControlData curve = control(CurveGraphDraw, 50, 48);
    paint(curve, &result);
    EXPECT_EQ(result, 1);
}

TEST_F(Painters, AControlTooSmallForThePictureIsNotPainted)
{
    for (const auto& entry : {std::make_pair(CurveGraphDraw, kCurveGraphLayout),
                              std::make_pair(TimelineGraphDraw, kTimelineGraphLayout),
                              std::make_pair(BlendCurveGraphDraw, kBlendCurveGraphLayout),
                              std::make_pair(SplitGraphDraw, kSplitGraphLayout)}) {
        drawControlData c = control(entry.first, entry.second.pitch, entry.second.rows - 1);
        int result = -1;
        const cv::Mat picture = paint(c, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(cv::countNonZero(picture != 0xEE), 0);  // untouched
    }
}

// ---------------------------------------------------------------------------
// A custom control in the host
// ---------------------------------------------------------------------------
int paintChequer(unsigned char* pixels, PF_InData*, PF_ParamDef**, drawControlData* control)
{
    for (int y = 0; y < control->height; ++y)
        for (int x = 0; x < control->width; ++x) {
            unsigned char* p = pixels + (std::size_t(y) * control->width + x) * 4;
            const unsigned char v = ((x / 4 + y / 4) % 2) ? 200 : 40;
            p[0] = v, p[1] = 100, p[2] = 255 - v, p[3] = 255;  // B, G, R, A
        }
    return 1;
}

int paintNothing(unsigned char*, PF_InData*, PF_ParamDef**, drawControlData*)
{
    return 0;
}

class Controls : public InterfaceHost {};

TEST_F(Controls, AddedAndDrawnThroughTheEventHandlerInBothHosts)
{
    for (A_long appl : {kAfterEffects, kPremiere}) {
        SCOPED_TRACE(appl == kPremiere ? "Premiere Pro" : "After Effects");
        in.appl_id = appl;
        declared.clear();
        uiRegistrations.clear();
        char name[] = "Shape Preview With A Name Longer Than Its Field";
        ASSERT_EQ(AddUICustomParam(&in, &out, nullptr, 77, name, 24, 12, PF_ParamFlag_SUPERVISE), PF_Err_NONE);
        ASSERT_EQ(declared.size(), 1u);
        const PF_ParamDef& def = declared[0];
        EXPECT_EQ(def.param_type, appl == kPremiere ? PF_Param_ARBITRARY_DATA : PF_Param_NO_DATA);
        EXPECT_EQ(def.uu.id, 77);
        EXPECT_EQ(def.ui_flags, PF_PUI_CONTROL);
        EXPECT_EQ(def.ui_width, 24);
        EXPECT_EQ(def.ui_height, 12);
        EXPECT_EQ(def.flags, PF_ParamFlag_SUPERVISE);
        EXPECT_EQ(std::string(def.name), std::string(name).substr(0, 31));
        if (appl == kPremiere) {
            EXPECT_EQ(def.u.arb_d.id, 77);
        }
        ASSERT_EQ(uiRegistrations.size(), 1u);
        EXPECT_EQ(uiRegistrations[0].events, 12);
        EXPECT_EQ(uiRegistrations[0].preview_ui_width, 24);
        EXPECT_EQ(uiRegistrations[0].layer_ui_height, 12);
        EXPECT_EQ(uiRegistrations[0].comp_ui_alignment, PF_UIAlignment_TOP);

        drawControlData controlA{3, 24, 12, paintNothing, nullptr, {}};
        drawControlData controlB{5, 24, 12, paintChequer, nullptr, {}};
        drawControlData* controls[] = {&controlA, &controlB};
        vorlith::host::DrawbotCanvas canvas(64, 32);
        PF_EventExtra extra = vorlith::host::drawEvent(canvas, 5, PF_EA_CONTROL, {30, 10, 54, 22}, {0, 0, 0, 0});
        EXPECT_EQ(HandleCustomUIEvent(&in, &out, nullptr, nullptr, &extra, -1, nullptr, nullptr, 2, controls),
                  PF_Err_NONE);
        EXPECT_EQ(extra.evt_out_flags, PF_EO_HANDLED_EVENT);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                const uint8_t* p = canvas.pixel(x, y);
                if (x >= 30 && x < 54 && y >= 10 && y < 22) {
                    const unsigned char v = (((x - 30) / 4 + (y - 10) / 4) % 2) ? 200 : 40;
                    ASSERT_EQ(p[0], 255 - v);
                    ASSERT_EQ(p[1], 100);
                    ASSERT_EQ(p[2], v);
                    ASSERT_EQ(p[3], 255);
                } else {
                    ASSERT_EQ(p[3], 0) << x << "," << y;
                }
            }
        // A control that paints nothing still has its event handled.
        extra = vorlith::host::drawEvent(canvas, 3, PF_EA_CONTROL, {0, 0, 24, 12}, {0, 0, 0, 0});
        EXPECT_EQ(HandleCustomUIEvent(&in, &out, nullptr, nullptr, &extra, -1, nullptr, nullptr, 2, controls),
                  PF_Err_NONE);
        EXPECT_EQ(extra.evt_out_flags, PF_EO_HANDLED_EVENT);
        EXPECT_EQ(canvas.draws().size(), 1u);
        EXPECT_EQ(canvas.liveImages(), 0);
        EXPECT_EQ(host.suitesHeld(), 0);
    }
}

TEST_F(Controls, AFailingDrawLeavesTheEventUnhandledAndReleasesEverything)
{
    drawControlData control{5, 24, 12, paintChequer, nullptr, {}};
    drawControlData* controls[] = {&control};
    vorlith::host::DrawbotCanvas canvas(64, 32);
    canvas.failCall(vorlith::host::DrawbotCall::DrawImage, 31);
    PF_EventExtra extra = vorlith::host::drawEvent(canvas, 5, PF_EA_CONTROL, {0, 0, 24, 12}, {0, 0, 0, 0});
    extra.evt_out_flags = 0x40;
    EXPECT_EQ(HandleCustomUIEvent(&in, &out, nullptr, nullptr, &extra, -1, nullptr, nullptr, 1, controls), 31);
    EXPECT_EQ(extra.evt_out_flags, 0x40);
    EXPECT_EQ(canvas.liveImages(), 0);
    EXPECT_EQ(host.suitesHeld(), 0);
    host.refuseSuite(kDRAWBOT_SurfaceSuite, kDRAWBOT_SurfaceSuite_Version2);
    EXPECT_EQ(HandleCustomUIEvent(&in, &out, nullptr, nullptr, &extra, -1, nullptr, nullptr, 1, controls),
              PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_EQ(host.suitesHeld(), 0);
    // A control of no size draws nothing; the host's calls decide the result.
    host.resetFailures();
    control.width = 0;
    canvas.failCall(vorlith::host::DrawbotCall::DrawImage, 0);
    EXPECT_EQ(HandleCustomUIEvent(&in, &out, nullptr, nullptr, &extra, -1, nullptr, nullptr, 1, controls), 0);
    EXPECT_EQ(extra.evt_out_flags, PF_EO_HANDLED_EVENT);
}

}  // namespace
