// The render driver through our host: whole frames of a real photograph in
// the three pixel formats against stored references, a render at half
// resolution, the gathering of ghost frames as a render sees it, the
// failure paths, global set-up and set-down, and the pseudo-random generator.
//
// Reference images live in tests/references/, one per case, as 8-bit BGRA
// PNGs of the output's blue, green, red and alpha. After a deliberate change
// of the picture, regenerate them with
//     VORLITH_UPDATE_REFERENCES=1 <build>/tests/test_render_driver --gtest_filter='*ReferenceRenders*'
// which writes the references instead of comparing, then look at them
// before committing them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "EngineSession.h"
#include "extraction.h"
#include "render.h"
#include "support/CallerContext.h"
#include "support/DefaultParams.h"
#include "support/ReferenceImages.h"

using vorlith::host::EngineSession;
using vorlith::host::FrameRequest;
using vorlith::host::Host;
using vorlith::host::HostWorld;

namespace fs = std::filesystem;

namespace {

// The coffee photograph scaled down to width x height (BGR, 8-bit).
cv::Mat photo(int width, int height)
{
    static const cv::Mat full = cv::imread(std::string(VORLITH_SAMPLES_DIR) + "/coffee.png", cv::IMREAD_COLOR);
    if (full.empty())
        throw std::runtime_error("cannot read " VORLITH_SAMPLES_DIR "/coffee.png");
    cv::Mat scaled;
    cv::resize(full, scaled, cv::Size(width, height), 0, 0, cv::INTER_AREA);
    return scaled;
}

// A host world holding an opaque BGR picture in the given format.
std::unique_ptr<HostWorld> worldOf(const cv::Mat& bgr, const Format& f)
{
    auto world = std::make_unique<HostWorld>(bgr.cols, bgr.rows, f.format);
    const auto channel = [&](int v) {
        return f.format == PF_PixelFormat_ARGB128 ? v / 255.0 : std::round(v * f.full / 255.0);
    };
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x) {
            const cv::Vec3b p = bgr.at<cv::Vec3b>(y, x);
            world->setPixel(x, y, {f.full, channel(p[2]), channel(p[1]), channel(p[0])});
        }
    return world;
}

// A ghost frame the host delivers: its picture and where it sits in the layer.
struct Ghost {
    cv::Mat picture;
    A_long x = 0, y = 0;
};

struct Rendered {
    int err = -1;
    cv::Mat image;       // the output, 8-bit BGRA
    ParamValues params;  // the record as the render left it
};

// Renders `scene` (current frame at the layer's origin) with up to three
// ghost frames (nullopt: not delivered) on the calling thread.
Rendered render(EngineSession& session, const Format& f, const cv::Mat& scene, const ParamValues& params,
                const std::vector<std::optional<Ghost>>& ghosts = {}, A_long layerWidth = 0, A_long layerHeight = 0)
{
    std::unique_ptr<HostWorld> input = worldOf(scene, f);
    HostWorld output(scene.cols, scene.rows, f.format);
    std::vector<std::unique_ptr<HostWorld>> ghostWorlds;
    FrameRequest request;
    request.input = input.get();
    request.output = &output;
    request.params = params;
    request.layerWidth = layerWidth;
    request.layerHeight = layerHeight;
    for (size_t i = 0; i < ghosts.size(); ++i) {
        if (!ghosts[i])
            continue;
        ghostWorlds.push_back(worldOf(ghosts[i]->picture, f));
        ghostWorlds.back()->setOrigin(ghosts[i]->x, ghosts[i]->y);
        request.ghosts[i] = ghostWorlds.back().get();
    }
    Rendered r;
    r.err = session.render(request);
    r.image = bgraOf(output, f);
    r.params = request.params;
    EXPECT_TRUE(output.paddingIntact());
    return r;
}

// Compares with the stored reference `name`, or with
// VORLITH_UPDATE_REFERENCES=1 writes the image as that reference.
::testing::AssertionResult matchesReference(const cv::Mat& image, const std::string& name)
{
    const fs::path reference = ReferenceDir() / (name + ".png");
    const char* update = std::getenv("VORLITH_UPDATE_REFERENCES");
    if (update != nullptr && std::string(update) == "1") {
        fs::create_directories(ReferenceDir());
        if (!cv::imwrite(reference.string(), image))
            return ::testing::AssertionFailure() << "cannot write " << reference;
        return ::testing::AssertionSuccess() << "wrote " << reference;
    }
    if (!fs::exists(reference))
        return ::testing::AssertionFailure()
               << "no reference " << reference << " (VORLITH_UPDATE_REFERENCES=1 writes it)";
    return matchesStoredReference(image, name, "test_render_driver_output");
}

class RenderDriverTest : public ::testing::Test {
protected:
    Host host;
    EngineSession session{host};
};

// A picture without edges, and a bright disc on it.
cv::Mat blank(int width, int height) { return cv::Mat(height, width, CV_8UC3, cv::Scalar(0, 0, 0)); }
cv::Mat disc(int width, int height, cv::Point centre, int radius)
{
    cv::Mat m = blank(width, height);
    cv::circle(m, centre, radius, cv::Scalar(255, 255, 255), cv::FILLED, cv::LINE_8);
    return m;
}

// The mean position of the pixels with any alpha, weighted by it.
cv::Point2d alphaCentroid(const cv::Mat& bgra)
{
    cv::Mat alpha;
    cv::extractChannel(bgra, alpha, 3);
    const cv::Moments m = cv::moments(alpha, false);
    return {m.m10 / m.m00, m.m01 / m.m00};
}

}  // namespace

// ---- whole frames against references ------------------------------------------

struct ReferenceCase {
    const char* name;
    const Format* format;
    bool moreSettings;  // halo, a sketch pass, a ghost frame elsewhere in the layer
};

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class ReferenceRenders : public RenderDriverTest, public ::testing::WithParamInterface<ReferenceCase> {};

TEST_P(ReferenceRenders, MatchStoredReference)
{
    const ReferenceCase& c = GetParam();
    const cv::Mat scene = photo(160, 106);
    ParamValues params = DefaultParamValues();
    std::vector<std::optional<Ghost>> ghosts;
    if (c.moreSettings) {
        params.haloMain = 50.0;
        params.sketchingSteps = 1;
        params.ghostingStrength = 1;
        params.lightingCoverage = 80;
        // The frame one step away is the same picture placed 6 pixels right
        // and 4 pixels up in the layer: it is copied into the common box and
        // its strokes land 6 pixels right and 4 up of the current frame's.
        ghosts.push_back(Ghost{scene, 6, -4});
    }
    const Rendered r = render(session, *c.format, scene, params, ghosts);
    ASSERT_EQ(r.err, 0);
    EXPECT_EQ(r.params.ghostingStrength, c.moreSettings ? 1 : 0);
    EXPECT_TRUE(matchesReference(r.image, c.name));
    EXPECT_EQ(host.liveHandles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Photo, ReferenceRenders,
                         ::testing::Values(ReferenceCase{"coffee_8bit", &k8Bit, false},
                                           ReferenceCase{"coffee_16bit", &k16Bit, false},
                                           ReferenceCase{"coffee_float", &kFloat, false},
                                           ReferenceCase{"coffee_8bit_halo_sketch_ghost", &k8Bit, true},
                                           ReferenceCase{"coffee_16bit_halo_sketch_ghost", &k16Bit, true},
                                           ReferenceCase{"coffee_float_halo_sketch_ghost", &kFloat, true}),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- half resolution ---------------------------------------------------------------

namespace {

// The routes an extraction run finds in `scene` for a downsample factor,
// drawn as one-pixel lines where the render puts them: a route point (x, y)
// lies at ((x + 1) / 2 * width, (y + 1) / 2 * height) of the frame.
cv::Mat routeLines(const cv::Mat& scene, ParamValues params, float downsampleFactor)
{
    std::unique_ptr<HostWorld> world = worldOf(scene, k8Bit);
    const ExtractionSettings settings = AdaptParameters(params, downsampleFactor);
    std::vector<Router> routes;
    std::vector<RouterOtherInfo> tags;
    ExtractRoutes(*world->world(), params, settings, nullptr, nullptr, PF_PixelFormat_ARGB32, scene.cols, scene.rows,
                  routes, tags);
    cv::Mat lines = cv::Mat::zeros(scene.size(), CV_8U);
    constexpr int kShift = 4;  // sub-pixel bits
    for (const Router& route : routes) {
        std::vector<cv::Point> points;
        for (int i = 0; i < route.count; ++i) {
            const TVector& p = route._Route_pos(i);
            const double x = (p.x + 1.0) / 2.0 * scene.cols - 0.5;  // pixel centres at whole numbers
            const double y = (p.y + 1.0) / 2.0 * scene.rows - 0.5;
            points.emplace_back(cvRound(x * (1 << kShift)), cvRound(y * (1 << kShift)));
        }
        cv::polylines(lines, points, false, cv::Scalar(255), 1, cv::LINE_8, kShift);
    }
    return lines;
}

// How well the drawn strokes (alpha above zero) follow a set of route
// lines: the share of stroke pixels within one pixel of a line, and the
// share of line pixels within one pixel of a stroke.
struct Agreement {
    double strokesOnLines;
    double linesCovered;
};

Agreement agreement(const cv::Mat& bgra, const cv::Mat& lines)
{
    cv::Mat alpha;
    cv::extractChannel(bgra, alpha, 3);
    const cv::Mat strokes = alpha > 0;
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::Mat nearLines, nearStrokes;
    cv::dilate(lines, nearLines, kernel);
    cv::dilate(strokes, nearStrokes, kernel);
    const auto share = [](const cv::Mat& part, const cv::Mat& whole) {
        const int n = cv::countNonZero(whole);
        return n == 0 ? 0.0 : static_cast<double>(cv::countNonZero(part & whole)) / n;
    };
    return {share(nearLines, strokes), share(nearStrokes, lines)};
}

}  // namespace

// A half-size render of a layer (output 80 x 53 of a layer 160 pixels wide)
// traces on the grid that suits half resolution, two frame pixels a cell:
// its strokes follow the routes an extraction run finds with the factor
// 0.5, and not the coarser routes of the full-resolution grid, four pixels
// a cell.
TEST_F(RenderDriverTest, HalfResolutionTracesOnTheFinerGrid)
{
    const cv::Mat scene = photo(80, 53);
    const ParamValues params = DefaultParamValues();
    const Rendered half = render(session, k8Bit, scene, params, {}, 160, 106);
    ASSERT_EQ(half.err, 0);

    const Agreement fine = agreement(half.image, routeLines(scene, params, 0.5f));
    const Agreement coarse = agreement(half.image, routeLines(scene, params, 1.0f));
    EXPECT_GT(fine.strokesOnLines, 0.95);
    EXPECT_GT(fine.linesCovered, 0.95);
    EXPECT_LT(coarse.strokesOnLines, 0.5);
}

// ---- ghost frames ------------------------------------------------------------------

// With a zero time step (in the unit chosen; -0.0 is zero too) the three
// ghost frames are the current frame itself, delivered or not: the render
// keeps a Ghosting Strength of 3 and draws exactly what it draws with three
// delivered copies of the current frame. A step in the unit not chosen, or
// one that is not a number, is no zero step: nothing delivered, no ghosts.
TEST_F(RenderDriverTest, ZeroTimeStepGhostsTheCurrentFrame)
{
    const cv::Mat scene = photo(160, 106);
    ParamValues params = DefaultParamValues();
    params.ghostingStrength = 3;
    const Rendered withCopies = render(session, k8Bit, scene, params, {Ghost{scene}, Ghost{scene}, Ghost{scene}});
    ASSERT_EQ(withCopies.err, 0);
    ASSERT_EQ(withCopies.params.ghostingStrength, 3);
    ParamValues none = DefaultParamValues();
    const Rendered withoutGhosts = render(session, k8Bit, scene, none);
    ASSERT_EQ(withoutGhosts.err, 0);
    ASSERT_GT(differenceOf(withCopies.image, withoutGhosts.image).max, 64) << "ghosts of the frame must show";

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int unit;  // 0 seconds, 1 frames
        double seconds, frames;
        int strength;
    };
    const Case cases[] = {
        {"seconds 0.0", 0, 0.0, -2.0, 3},
        {"seconds -0.0", 0, -0.0, -2.0, 3},
        {"frames 0.0", 1, -0.05, 0.0, 3},
        {"frames -0.0", 1, -0.05, -0.0, 3},
        {"seconds step, frames 0.0 unused", 0, -0.05, 0.0, 0},
        {"frames step, seconds 0.0 unused", 1, 0.0, -2.0, 0},
        {"seconds not a number", 0, nan, 0.0, 0},
    };
    for (const Case& c : cases) {
        params.steppingUnit = c.unit;
        params.timeStepSeconds = c.seconds;
        params.timeStepFrames = c.frames;
        params.ghostingStrength = 3;
        const Rendered r = render(session, k8Bit, scene, params, {std::nullopt, std::nullopt, std::nullopt});
        ASSERT_EQ(r.err, 0) << c.name;
        EXPECT_EQ(r.params.ghostingStrength, c.strength) << c.name;
        const cv::Mat& expected = c.strength == 3 ? withCopies.image : withoutGhosts.image;
        EXPECT_EQ(differenceOf(r.image, expected).max, 0) << c.name;
    }
}

// Ghost frames the host does not deliver lower the Ghosting Strength to the
// number delivered, and the render is the one asked for with just those.
TEST_F(RenderDriverTest, UndeliveredGhostFramesLowerTheStrength)
{
    const cv::Mat scene = photo(160, 106);
    std::vector<cv::Mat> earlier;
    for (int step = 1; step <= 3; ++step) {
        cv::Mat m;
        const cv::Mat move = (cv::Mat_<double>(2, 3) << 1, 0, 5 * step, 0, 1, -3 * step);
        cv::warpAffine(scene, m, move, scene.size(), cv::INTER_NEAREST, cv::BORDER_REPLICATE);
        earlier.push_back(m);
    }
    struct Case {
        const char* name;
        int asked;
        std::array<bool, 3> delivered;
        int strength;
    };
    const Case cases[] = {
        {"2 asked, second missing", 2, {true, false, false}, 1},
        {"2 asked, first missing", 2, {false, true, false}, 1},
        {"3 asked, second missing", 3, {true, false, true}, 2},
        {"2 asked, none delivered", 2, {false, false, false}, 0},
    };
    for (const Case& c : cases) {
        ParamValues params = DefaultParamValues();
        params.ghostingStrength = c.asked;
        std::vector<std::optional<Ghost>> asked, delivered;
        for (int k = 0; k < 3; ++k) {
            asked.push_back(c.delivered[k] ? std::optional<Ghost>(Ghost{earlier[k]}) : std::nullopt);
            if (c.delivered[k])
                delivered.push_back(Ghost{earlier[k]});
        }
        const Rendered r = render(session, k8Bit, scene, params, asked);
        ASSERT_EQ(r.err, 0) << c.name;
        EXPECT_EQ(r.params.ghostingStrength, c.strength) << c.name;

        params.ghostingStrength = c.strength;
        const Rendered expected = render(session, k8Bit, scene, params, delivered);
        EXPECT_EQ(differenceOf(r.image, expected.image).max, 0) << c.name;
    }
}

// A ghost frame placed elsewhere in the layer is lined up with the current
// frame by its position, in every pixel format: a disc on a ghost frame
// delivered 12 pixels right and 8 pixels up leaves its ghost strokes 12
// pixels right and 8 pixels up of where the same frame at the layer's origin
// leaves them (around the disc). The current frame is blank, so every
// stroke is the ghost's, in the ghost colour (92, 24, 164).
TEST_F(RenderDriverTest, GhostFrameElsewhereIsLinedUpByItsPosition)
{
    const int size = 128;
    const cv::Mat current = blank(size, size);
    const cv::Mat ghost = disc(size, size, {48, 64}, 30);
    ParamValues params = DefaultParamValues();
    params.ghostingStrength = 1;
    params.smoothing = 0;

    for (const Format* f : {&k8Bit, &k16Bit, &kFloat}) {
        const Rendered atOrigin = render(session, *f, current, params, {Ghost{ghost, 0, 0}});
        const Rendered moved = render(session, *f, current, params, {Ghost{ghost, 12, -8}});
        ASSERT_EQ(atOrigin.err, 0) << f->name;
        ASSERT_EQ(moved.err, 0) << f->name;
        EXPECT_EQ(moved.params.ghostingStrength, 1) << f->name;

        // The edge grid has 4 pixels a cell, so the strokes' middle is within
        // a cell of the disc's centre.
        const cv::Point2d c0 = alphaCentroid(atOrigin.image);
        const cv::Point2d c1 = alphaCentroid(moved.image);
        EXPECT_NEAR(c0.x, 48.0, 4.0) << f->name;
        EXPECT_NEAR(c0.y, 64.0, 4.0) << f->name;
        EXPECT_NEAR(c1.x - c0.x, 12.0, 0.25) << f->name;
        EXPECT_NEAR(c1.y - c0.y, -8.0, 0.25) << f->name;

        // Pixel by pixel: the moved render is the one at the origin, moved.
        const cv::Rect inBoth(0, 8, size - 12, size - 8);
        EXPECT_TRUE(similar(moved.image(inBoth + cv::Point(12, -8)), atOrigin.image(inBoth), kReferenceTolerance))
            << f->name;

        int dense = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const cv::Vec4b p = moved.image.at<cv::Vec4b>(y, x);
                if (p[3] < 160)
                    continue;
                ++dense;
                EXPECT_NEAR(p[2], 92, 3) << f->name << " at " << x << "," << y;
                EXPECT_NEAR(p[1], 24, 3) << f->name << " at " << x << "," << y;
                EXPECT_NEAR(p[0], 164, 3) << f->name << " at " << x << "," << y;
            }
        EXPECT_GT(dense, 50) << f->name;
    }
}

// ---- failures ---------------------------------------------------------------------

// A render that fails returns the host's error code, makes the host's own
// context current again, leaves the output as it was and keeps no host
// handle or suite; the next render on the same thread succeeds.
TEST_F(RenderDriverTest, FailuresReturnTheHostErrorAndLeaveTheHostAsItWas)
{
    struct Case {
        const char* name;
        int expected;
        PF_PixelFormat format;
        void (*arrange)(Host&);
    };
    const Case cases[] = {
        {"unknown pixel format", PF_Err_OUT_OF_MEMORY, 0x12345678, [](Host&) {}},
        {"no PF Handle Suite", PF_Err_BAD_CALLBACK_PARAM, PF_PixelFormat_ARGB32,
         [](Host& h) { h.refuseSuite(kPFHandleSuite, kPFHandleSuiteVersion1); }},
        {"read-back handle refused", PF_Err_OUT_OF_MEMORY, PF_PixelFormat_ARGB32,
         [](Host& h) { h.failNewHandlesAlways(); }},
    };
    const cv::Mat scene = photo(40, 27);
    const std::unique_ptr<HostWorld> input = worldOf(scene, k8Bit);
    for (const Case& c : cases) {
        const std::unique_ptr<HostWorld> output = worldOf(disc(40, 27, {20, 13}, 9), k8Bit);
        const cv::Mat before = bgraOf(*output, k8Bit);
        ParamValues params = DefaultParamValues();
        CallerContext caller;
        caller.makeCurrent();
        c.arrange(host);
        {
            PF_InData in = *host.inData();
            in.width = output->width();
            in.height = output->height();
            PF_OutData out{};
            AEGP_SuiteHandler suites(in.pica_basicP);
            EXPECT_EQ(RenderCommon(&in, &out, input->world(), output->world(), suites, c.format, &params), c.expected)
                << c.name;
            EXPECT_EQ(eglGetCurrentContext(), caller.context) << c.name;
        }
        EXPECT_EQ(differenceOf(bgraOf(*output, k8Bit), before).max, 0) << c.name;
        EXPECT_TRUE(output->paddingIntact()) << c.name;
        EXPECT_EQ(host.liveHandles(), 0) << c.name;
        EXPECT_EQ(host.suitesHeld(), 0) << c.name;

        host.resetFailures();
        const Rendered again = render(session, k8Bit, scene, DefaultParamValues());
        EXPECT_EQ(again.err, 0) << c.name;
        EXPECT_EQ(eglGetCurrentContext(), caller.context) << c.name;
    }
}

// A frame of no pixels renders (to nothing); a missing world, or one whose
// rows are shorter than its pixels, is refused as a bad parameter (516) and
// nothing is touched.
TEST_F(RenderDriverTest, EmptyFramesRenderAndMissingWorldsAreRefused)
{
    HostWorld emptyInput(0, 0, PF_PixelFormat_ARGB32);
    HostWorld emptyOutput(0, 0, PF_PixelFormat_ARGB32);
    HostWorld output(8, 8, PF_PixelFormat_ARGB32);
    output.setPixel(3, 3, {9, 8, 7, 6});
    HostWorld shortRows(8, 8, PF_PixelFormat_ARGB32);
    shortRows.world()->rowbytes = 16;  // 4 of its 8 pixels a row

    struct Case {
        const char* name;
        PF_LayerDef* input;
        PF_LayerDef* output;
        int expected;
    };
    const Case cases[] = {
        {"0 x 0 frame", emptyInput.world(), emptyOutput.world(), PF_Err_NONE},
        {"no input world", nullptr, output.world(), PF_Err_BAD_CALLBACK_PARAM},
        {"no output world", emptyInput.world(), nullptr, PF_Err_BAD_CALLBACK_PARAM},
        {"rows shorter than their pixels", output.world(), shortRows.world(), PF_Err_BAD_CALLBACK_PARAM},
    };
    for (const Case& c : cases) {
        ParamValues params = DefaultParamValues();
        PF_InData in = *host.inData();
        in.width = 8;
        in.height = 8;
        PF_OutData out{};
        AEGP_SuiteHandler suites(in.pica_basicP);
        EXPECT_EQ(RenderCommon(&in, &out, c.input, c.output, suites, PF_PixelFormat_ARGB32, &params), c.expected)
            << c.name;
        EXPECT_EQ(host.liveHandles(), 0) << c.name;
    }
    EXPECT_EQ(output.pixel(3, 3).alpha, 9);
    EXPECT_TRUE(output.paddingIntact());
}

// ---- global set-up and set-down ------------------------------------------------------

// Global set-up takes the resources folder from the module path the host
// reports, whatever its characters; set-down empties it again.
TEST(GlobalSetUp, ResourcesFolderFollowsTheModulePath)
{
    const char* const paths[] = {
        "/Applications/Adobe After Effects 2024/Plug-ins/Vorlith.plugin",
        "/Users/zoë/Bibliothèque/Effets/Vörlith.plugin",
        "/Users/山田/プラグイン/Vorlith.plugin",
        "/Volumes/🎬 Projects/Vorlith.plugin",  // beyond 16 bits: a surrogate pair on the way
        "",
    };
    for (const char* path : paths) {
        Host host;
        host.setModulePath(path);
        const std::string expected = std::string(path) + "/Contents/Resources/";
        EXPECT_EQ(GetResourcesPath(host.inData()), expected);
        {
            EngineSession session(host);
            EXPECT_EQ(resourcesPath, expected);
        }
        EXPECT_EQ(resourcesPath, "");
    }
}

// Set-down releases every context and disposes of the per-instance data the
// host passes; a second set-up in the same process renders the same frame
// again.
TEST(GlobalSetDown, ReleasesEverythingAndASecondSetUpRendersAgain)
{
    Host host;
    const cv::Mat scene = photo(160, 106);
    Rendered first;
    {
        EngineSession session(host);
        first = render(session, k8Bit, scene, DefaultParamValues());
        ASSERT_EQ(first.err, 0);
        PF_Handle instance = host.inData()->utils->host_new_handle(sizeof(ParamValues));
        ASSERT_NE(instance, nullptr);
        host.inData()->sequence_data = instance;
        host.outData()->sequence_data = instance;
    }
    EXPECT_EQ(host.liveHandles(), 0);
    EXPECT_EQ(host.invalidHandleCalls(), 0);
    EXPECT_EQ(host.outData()->sequence_data, nullptr);
    EXPECT_EQ(globalGLContext, nullptr);
    {
        std::lock_guard<std::recursive_mutex> lock(t_mutex);
        EXPECT_TRUE(t_renderContexts.empty());
    }

    host.inData()->sequence_data = nullptr;  // the host forgets the disposed handle
    {
        EngineSession session(host);
        const Rendered second = render(session, k8Bit, scene, DefaultParamValues());
        ASSERT_EQ(second.err, 0);
        EXPECT_EQ(differenceOf(second.image, first.image).max, 0);
    }
    EXPECT_EQ(host.invalidHandleCalls(), 0);
}

// ---- the pseudo-random generator -------------------------------------------------

// The first values from the seed 42 (xorshift 13, 17, 5), the first one
// taken as a float in 0..1. Nothing else in the process draws from it.
TEST(PseudoRandom, FirstValuesFromTheSeed)
{
    EXPECT_EQ(randFloat(), 11355432.0f / 4294967296.0f);
    EXPECT_EQ(rand32(), 2836018348u);
    EXPECT_EQ(rand32(), 476557059u);
    EXPECT_EQ(randFloat(), 3648046080.0f / 4294967296.0f);  // 3648046016 rounded to a float
}
