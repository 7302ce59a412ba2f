// Stroke drawing, resolve, halo and composite on a real thread context
// (OpenGL on llvmpipe): stroke geometry, colours and blending, the halo and
// composite rules in the three pixel formats, whole frames through RenderGL,
// the OpenGL object wrappers, and the release of everything a render makes.
//
// Routes are given here in window pixels (x from the first column's left
// edge, y from the first row's top edge) and converted to the clip
// coordinates routes use: -1 is the first column or row, nothing is flipped,
// so texture row y, host row y and framebuffer row y are the same row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <glbinding/gl/gl.h>

#include "HostInstance.h"
#include "HostWorld.h"
#include "extraction.h"
#include "glHelpers.h"
#include "glObjects.h"
#include "render.h"
#include "shaders.h"
#include "strokes.h"
#include "support/DefaultParams.h"
#include "support/RenderContextTest.h"

using namespace gl;
using namespace AESDK_OpenGL;
using vorlith::host::Host;
using vorlith::host::HostWorld;
using vorlith::host::PixelChannels;

namespace {

// One pixel in unit range, alpha first as textures and host worlds hold it.
struct Rgba {
    float a, r, g, b;
};
static_assert(sizeof(Rgba) == 4 * sizeof(float), "read back as four floats a pixel");

const Rgba kBlack{1, 0, 0, 0};
const Rgba kRed{1, 1, 0, 0};
const Rgba kGreen{1, 0, 1, 0};
const Rgba kBlue{1, 0, 0, 1};
const Rgba kYellow{1, 1, 1, 0};
const Rgba kTransparent{0, 0, 0, 0};

PF_PixelFloat colourParam(const Rgba& c) { return PF_PixelFloat{1.0f, c.r, c.g, c.b}; }

bool isLive(GLboolean answer) { return static_cast<bool>(answer); }

double fullScale(PF_PixelFormat format)
{
    return format == PF_PixelFormat_ARGB32 ? 255.0 : format == PF_PixelFormat_ARGB64 ? 32768.0 : 1.0;
}

// A picture in unit range; row y is host row y.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    const Rgba& at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // The stroke's extent across a row or a column, in pixels: the sum of alpha.
    double rowCoverage(int y) const
    {
        double sum = 0;
        for (int x = 0; x < width; ++x)
            sum += at(x, y).a;
        return sum;
    }
    double columnCoverage(int x) const
    {
        double sum = 0;
        for (int y = 0; y < height; ++y)
            sum += at(x, y).a;
        return sum;
    }
    bool allFinite() const
    {
        for (const Rgba& p : pixels)
            if (!std::isfinite(p.a) || !std::isfinite(p.r) || !std::isfinite(p.g) || !std::isfinite(p.b))
                return false;
        return true;
    }
};

// Alpha within alphaTolerance; the colour within colourTolerance, looked at
// only where the expected pixel is visible.
void expectPixel(const Picture& picture, int x, int y, const Rgba& want, float alphaTolerance, float colourTolerance,
                 const std::string& what)
{
    const Rgba& got = picture.at(x, y);
    const std::string where = what + " at " + std::to_string(x) + "," + std::to_string(y);
    EXPECT_NEAR(got.a, want.a, alphaTolerance) << where;
    if (want.a > 0.0f) {
        EXPECT_NEAR(got.r, want.r, colourTolerance) << where;
        EXPECT_NEAR(got.g, want.g, colourTolerance) << where;
        EXPECT_NEAR(got.b, want.b, colourTolerance) << where;
    }
}

TVector point(double px, double py, int w, int h)
{
    return TVector(static_cast<float>(2.0 * px / w - 1.0), static_cast<float>(2.0 * py / h - 1.0), 0.0f);
}

// n points evenly spaced from (x0, y0) to (x1, y1), both included, in window pixels.
Router straightRoute(double x0, double y0, double x1, double y1, int n, int w, int h)
{
    Router route;
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
        route.Addroute(point(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, w, h));
    }
    return route;
}

const RouterOtherInfo kMainTag{0, 0, 1};
RouterOtherInfo sketchTag(int pass) { return RouterOtherInfo{0, pass, pass + 1}; }
RouterOtherInfo ghostTag(int frame) { return RouterOtherInfo{frame, 0, 1}; }

// The effect's defaults with plain colours that are easy to tell apart and
// every optional look off: no lighting (coverage 0), no halo, solid lines of
// constant width, Normal blending, strokes alone.
ParamValues strokeParams()
{
    ParamValues p = DefaultParamValues();
    p.width = 2.5;
    p.mainColor = colourParam(kRed);
    p.sketchColor = colourParam(kYellow);
    p.lightingColor = colourParam(kGreen);
    p.ghostingColor = colourParam(kBlue);
    p.ghostingOpacityFirst = 100.0;
    p.ghostingOpacityLast = 100.0;
    p.lightingCoverage = 0;
    p.lineEndingWidth = 0.0;
    p.lineEndingLength = 0.0;
    p.haloMain = 0.0;
    return p;
}

// Every name in use among the first few thousand, by object kind. A program
// that has been deleted while it is still the current one lives on, flagged
// for deletion, until another program is used: it counts as released.
struct LiveNames {
    std::set<GLuint> textures, framebuffers, renderbuffers, buffers, vertexArrays, programs, shaders;
};

// The names that appeared or went away between two snapshots; empty when none did.
std::string changes(const LiveNames& before, const LiveNames& after)
{
    std::string text;
    auto compare = [&](const char* kind, const std::set<GLuint>& a, const std::set<GLuint>& b) {
        for (GLuint name : b)
            if (!a.count(name))
                text += std::string(" new ") + kind + " " + std::to_string(name) + ";";
        for (GLuint name : a)
            if (!b.count(name))
                text += std::string(" gone ") + kind + " " + std::to_string(name) + ";";
    };
    compare("texture", before.textures, after.textures);
    compare("framebuffer", before.framebuffers, after.framebuffers);
    compare("renderbuffer", before.renderbuffers, after.renderbuffers);
    compare("buffer", before.buffers, after.buffers);
    compare("vertex array", before.vertexArrays, after.vertexArrays);
    compare("program", before.programs, after.programs);
    compare("shader", before.shaders, after.shaders);
    return text;
}

LiveNames liveNames()
{
    LiveNames live;
    for (GLuint name = 1; name < 8192; ++name) {
        if (isLive(glIsTexture(name)))
            live.textures.insert(name);
        if (isLive(glIsFramebuffer(name)))
            live.framebuffers.insert(name);
        if (isLive(glIsRenderbuffer(name)))
            live.renderbuffers.insert(name);
        if (isLive(glIsBuffer(name)))
            live.buffers.insert(name);
        if (isLive(glIsVertexArray(name)))
            live.vertexArrays.insert(name);
        if (isLive(glIsProgram(name))) {
            GLint flagged = 0;
            glGetProgramiv(name, GL_DELETE_STATUS, &flagged);
            if (!flagged)
                live.programs.insert(name);
        }
        if (isLive(glIsShader(name)))
            live.shaders.insert(name);
    }
    return live;
}

void clearGlErrors()
{
    while (glGetError() != GL_NO_ERROR) {
    }
}

// The global context and this thread's render context, current for the
// whole test as during a render, and our host for moving frames in and out.
class StrokeTest : public RenderContextTest {
protected:

    // A host world whose pixel (x, y) is paint(x, y), given in unit range and
    // stored in the format's own units.
    static std::unique_ptr<HostWorld> frame(int w, int h, PF_PixelFormat format,
                                            const std::function<Rgba(int, int)>& paint)
    {
        auto world = std::make_unique<HostWorld>(w, h, format);
        const double full = fullScale(format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba c = paint(x, y);
                world->setPixel(x, y, PixelChannels{c.a * full, c.r * full, c.g * full, c.b * full});
            }
        return world;
    }
    static std::unique_ptr<HostWorld> blackFrame(int w, int h)
    {
        return frame(w, h, PF_PixelFormat_ARGB128, [](int, int) { return kBlack; });
    }

    GLuint upload(HostWorld& world)
    {
        AEGP_SuiteHandler suites(host.inData()->pica_basicP);
        return AESDK_OpenGL_UploadInputWorldToTexture(suites, world.format(), world.world(), nullptr, host.inData());
    }

    // As a render does: the output texture bound with a stale picture in it
    // (the composite must replace every pixel), the viewport set, the stroke
    // target made, then the routes drawn and composited over the frame.
    void composite(HostWorld& world, const std::vector<Router>& routes, const std::vector<RouterOtherInfo>& tags,
                   const ParamValues& params, int divisor = 4, float factor = 1.0f)
    {
        const int w = world.width(), h = world.height();
        const GLuint input = prepareFrame(world, 0.3f, 0.6f, 0.9f, 0.2f);
        StrokeTarget target = CreateStrokeTarget(w, h);
        const StrokeSettings settings{&params, divisor, factor, world.format()};
        DrawStrokesAndComposite(*context, target, input, routes, tags, settings);
        glDeleteTextures(1, &input);
    }

    // The bound framebuffer (the context's, with the output texture attached), as floats.
    static Picture readBound(int w, int h)
    {
        Picture picture;
        picture.width = w;
        picture.height = h;
        picture.pixels.resize(static_cast<size_t>(w) * h);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_FLOAT, picture.pixels.data());
        return picture;
    }

    Picture draw(HostWorld& world, const std::vector<Router>& routes, const std::vector<RouterOtherInfo>& tags,
                 const ParamValues& params, int divisor = 4, float factor = 1.0f)
    {
        composite(world, routes, tags, params, divisor, factor);
        return readBound(world.width(), world.height());
    }

    // The bound framebuffer read back into a host world of the frame's format,
    // in unit range of that format's full scale.
    Picture downloadAs(HostWorld& like)
    {
        const int w = like.width(), h = like.height();
        HostWorld output(w, h, like.format());
        AEGP_SuiteHandler suites(host.inData()->pica_basicP);
        AESDK_OpenGL_DownloadTextureToOutputWorld(suites, like.world(), output.world(), host.inData(), like.format(),
                                                  static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        EXPECT_TRUE(output.paddingIntact());
        const double full = fullScale(like.format());
        Picture picture;
        picture.width = w;
        picture.height = h;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const PixelChannels c = output.pixel(x, y);
                picture.pixels.push_back(Rgba{static_cast<float>(c.alpha / full), static_cast<float>(c.red / full),
                                              static_cast<float>(c.green / full), static_cast<float>(c.blue / full)});
            }
        return picture;
    }

    // The steps before a render's drawing: the context's objects at the
    // frame's size, the frame uploaded, the output framebuffer bound and
    // cleared to the given colour, the viewport set. Gives the input texture.
    GLuint prepareFrame(HostWorld& world, float r, float g, float b, float a)
    {
        const int w = world.width(), h = world.height();
        context->ensureResourcesInitialized(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        const GLuint input = upload(world);
        AESDK_OpenGL_MakeReadyToRender(context->framebuffer, context->outputTexture);
        glViewport(0, 0, w, h);
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
        return input;
    }

    // A whole frame through RenderGL, as the render driver calls it.
    Picture renderWhole(HostWorld& current, ParamValues& params, float factor, const std::vector<HostWorld*>& ghosts)
    {
        const int w = current.width(), h = current.height();
        const GLuint input = prepareFrame(current, 0.0f, 0.0f, 0.0f, 0.0f);
        void* ghostData[3] = {};
        int32_t ghostStrides[3] = {};
        for (size_t g = 0; g < ghosts.size(); ++g) {
            ghostData[g] = ghosts[g]->world()->data;
            ghostStrides[g] = ghosts[g]->world()->rowbytes;
        }
        params.ghostingStrength = static_cast<int32_t>(ghosts.size());
        RenderGL(context, input, current.world(), &params, factor, ghostData, ghostStrides, current.format());
        Picture picture = readBound(w, h);
        glDeleteTextures(1, &input);
        return picture;
    }

    Host host;
};

// The stroke geometry fixture: a 64 x 96 frame (not square, so that the x and
// y width factors cannot stand in for each other), a vertical route on the
// column boundary 32 with its points on the row centres 16.5 .. 79.5 (point l
// on row 16 + l), and a horizontal route on the row boundary 48 with its
// points on the column centres 8.5 .. 55.5.
constexpr int kGeoW = 64;
constexpr int kGeoH = 96;
Router verticalRoute(int points = 64, double spacing = 1.0)
{
    return straightRoute(32, 16.5, 32, 16.5 + spacing * (points - 1), points, kGeoW, kGeoH);
}
Router horizontalRoute() { return straightRoute(8.5, 48, 55.5, 48, 48, kGeoW, kGeoH); }

// 4-sample multisampling counts a pixel's coverage in quarters, so each of
// the stroke's two edges may land up to a quarter pixel (one sample column)
// away from the exact edge: a width is good to half a pixel.
constexpr double kWidthTolerance = 0.5;

}  // namespace

// ---- taper and dash pattern -------------------------------------------------

TEST(Taper, LineEndingsShapeTheWidthAlongTheRoute)
{
    struct Case {
        int32_t index, count;
        double endingWidth, endingLength;
        float expected;
    };
    const Case cases[] = {
        {0, 64, 0, 0, 1.0f},         // no ending: constant width
        {37, 64, 0, 0, 1.0f},
        {0, 64, 100, 0, 0.0f},       // full ending: nothing at points 0 and n/2 ...
        {32, 64, 100, 0, 0.0f},
        {16, 64, 100, 0, 1.0f},      // ... full width at n/4 and 3n/4
        {48, 64, 100, 0, 1.0f},
        {8, 64, 100, 0, 0.0625f},    // sin(pi/4)^8 = 1/16
        {8, 64, 50, 0, 0.53125f},    // half the ending: 1/16 + 15/16 * 0.5
        {32, 64, 50, 0, 0.5f},
        {0, 64, 100, 30, 0.3f},      // Line Ending Length keeps at least that much
        {8, 64, 100, 30, 0.3625f},
        {16, 64, 100, 30, 1.0f},     // clamped to 1
        {0, 64, 0, 50, 1.0f},
        {5, 10, 100, 0, 0.0f},       // n/2 of an even count
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Taper(c.index, c.count, c.endingWidth, c.endingLength), c.expected, 1e-5)
            << "point " << c.index << " of " << c.count << ", ending " << c.endingWidth << " % / "
            << c.endingLength << " %";
}

TEST(DashPattern, GapsThenDashesFromThePhaseStep)
{
    constexpr int32_t kStep = 368640;  // 5.625 degrees in 16.16 fixed point: one of 64 steps per turn
    struct Case {
        int32_t length, phase;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {2, 0, {0, 1}},
        {4, 0, {0, 0, 1, 1}},
        {5, 0, {0, 0, 1, 1, 1}},           // floor(5 / 2) gaps
        {3, kStep, {1, 0, 1}},             // step 1
        {4, kStep, {1, 0, 0, 1}},
        {4, kStep - 1, {0, 0, 1, 1}},      // strictly inside (-5.625, 5.625) degrees: step 0
        {4, -(kStep - 1), {0, 0, 1, 1}},
        {4, -kStep, {1, 1, 0, 0}},         // -5.625 degrees: step 62 (63 would give {0, 1, 1, 0})
        {4, -2 * kStep, {1, 0, 0, 1}},     // step 61 (62 would give {1, 1, 0, 0})
    };
    for (const Case& c : cases) {
        const std::vector<float> pattern = DashPattern(c.length, c.phase);
        ASSERT_GE(pattern.size(), static_cast<size_t>(c.length));
        for (int32_t i = 0; i < c.length; ++i)
            EXPECT_EQ(pattern[static_cast<size_t>(i)], c.expected[static_cast<size_t>(i)])
                << "length " << c.length << " phase " << c.phase << " entry " << i;
    }

    // With 64 entries the first gap after a dash is the phase step itself.
    struct Step {
        int32_t phase, step;
    };
    const Step steps[] = {
        {0, 0}, {kStep, 1}, {-kStep, 62}, {64 * kStep / 2, 32}, {64 * kStep, 0}, {-64 * kStep, 63},
        {129 * kStep, 1},
    };
    for (const Step& s : steps) {
        const std::vector<float> pattern = DashPattern(64, s.phase);
        ASSERT_GE(pattern.size(), 64u);
        EXPECT_EQ(pattern[static_cast<size_t>((s.step + 63) % 64)], 1.0f) << "phase " << s.phase;
        EXPECT_EQ(pattern[static_cast<size_t>(s.step)], 0.0f) << "phase " << s.phase;
        EXPECT_EQ(pattern[static_cast<size_t>((s.step + 31) % 64)], 0.0f) << "phase " << s.phase;
        EXPECT_EQ(pattern[static_cast<size_t>((s.step + 32) % 64)], 1.0f) << "phase " << s.phase;
    }
}

// ---- stroke geometry ----------------------------------------------------------

// Width W at grid divisor D is W * D / 4 frame pixels across, times the width
// bias's factor on the biased axis.
TEST_F(StrokeTest, StrokeWidthInFramePixels)
{
    struct Case {
        const char* name;
        double width;
        int divisor;
        double bias;
        bool vertical;
        double expected;
    };
    const Case cases[] = {
        {"2.5 at D 4, vertical", 2.5, 4, 0.0, true, 2.5},
        {"2.5 at D 4, horizontal", 2.5, 4, 0.0, false, 2.5},
        {"5 at D 4", 5.0, 4, 0.0, true, 5.0},
        {"2.5 at D 2", 2.5, 2, 0.0, true, 1.25},
        {"4 at D 8, horizontal", 4.0, 8, 0.0, false, 8.0},
        {"bias 0.5 narrows vertical strokes", 2.5, 4, 0.5, true, 1.25},
        {"bias 0.5 keeps horizontal strokes", 2.5, 4, 0.5, false, 2.5},
        {"bias -0.5 narrows horizontal strokes", 2.5, 4, -0.5, false, 1.25},
        {"bias -0.5 keeps vertical strokes", 2.5, 4, -0.5, true, 2.5},
    };
    auto world = blackFrame(kGeoW, kGeoH);
    for (const Case& c : cases) {
        ParamValues p = strokeParams();
        p.width = c.width;
        p.widthBias = c.bias;
        const Picture picture = draw(*world, {c.vertical ? verticalRoute() : horizontalRoute()}, {kMainTag}, p, c.divisor);
        if (c.vertical) {
            for (int y = 24; y < 72; ++y)
                EXPECT_NEAR(picture.rowCoverage(y), c.expected, kWidthTolerance) << c.name << ", row " << y;
        } else {
            for (int x = 16; x < 48; ++x)
                EXPECT_NEAR(picture.columnCoverage(x), c.expected, kWidthTolerance) << c.name << ", column " << x;
        }
    }
}

// Line endings shape the drawn stroke along the route: measured on the row
// of route point l (row 16 + l) of a 64-point route.
TEST_F(StrokeTest, LineEndingsNarrowTheDrawnStroke)
{
    struct Case {
        double endingWidth, endingLength;
        int point;
        double expected;
    };
    const Case cases[] = {
        {0, 0, 16, 2.5},  {0, 0, 32, 2.5},      // constant width
        {100, 0, 0, 0.0}, {100, 0, 32, 0.0},    // nothing at points 0 and n/2
        {100, 0, 16, 2.5}, {100, 0, 48, 2.5},   // full width at n/4 and 3n/4
        {100, 50, 32, 1.25},                    // Line Ending Length keeps half
        {50, 0, 32, 1.25},
    };
    auto world = blackFrame(kGeoW, kGeoH);
    for (const Case& c : cases) {
        ParamValues p = strokeParams();
        p.lineEndingWidth = c.endingWidth;
        p.lineEndingLength = c.endingLength;
        const Picture picture = draw(*world, {verticalRoute()}, {kMainTag}, p);
        EXPECT_NEAR(picture.rowCoverage(16 + c.point), c.expected, kWidthTolerance)
            << "ending " << c.endingWidth << " % / " << c.endingLength << " %, point " << c.point;
    }
}

// Dashes are counted in route points: with points 2 px apart, the row of
// point l shows that point's own alpha.
TEST_F(StrokeTest, DashedRoutesLeavePointsTransparent)
{
    struct Case {
        const char* name;
        int32_t style, length, phase;
        const char* visible;  // pattern over l mod its length: '1' drawn, '0' transparent
    };
    const Case cases[] = {
        {"solid", 0, 2, 0, "1"},
        {"dashed 2, phase 0", 1, 2, 0, "01"},
        {"dashed 2, phase 5.625 deg", 1, 2, 368640, "10"},
        {"dashed 4, phase 0", 1, 4, 0, "0011"},
    };
    auto world = blackFrame(kGeoW, kGeoH);
    for (const Case& c : cases) {
        ParamValues p = strokeParams();
        p.lineStyle = c.style;
        p.lineStyleLength = c.length;
        p.lineStylePhase = c.phase;
        const Picture picture = draw(*world, {verticalRoute(32, 2.0)}, {kMainTag}, p);
        const std::string visible = c.visible;
        for (int l = 4; l < 28; ++l) {
            const float want = visible[static_cast<size_t>(l) % visible.size()] == '1' ? 1.0f : 0.0f;
            EXPECT_NEAR(picture.at(31, 16 + 2 * l).a, want, 0.05) << c.name << ", point " << l;
        }
    }
}

// ---- lighting -----------------------------------------------------------------

// A vertical route drawn downwards (increasing y) has its normal toward
// decreasing x, which a light at 270 degrees faces. The lighting strip covers
// the route's first half; where lit it replaces the main colour (same width,
// opacity 100 %), elsewhere it leaves the stroke as it is.
TEST_F(StrokeTest, LightingStrip)
{
    struct Case {
        const char* name;
        int points;
        int32_t coverage;
        double angle;  // degrees
        RouterOtherInfo tag;
        double mainMix;
        bool lit;
        Rgba unlit;  // the stroke's colour without lighting
    };
    const Rgba grey{1, 0.5f, 0.5f, 0.5f};
    const Case cases[] = {
        {"facing the light", 40, 100, 270, kMainTag, 0, true, kRed},
        {"facing away", 40, 100, 90, kMainTag, 0, false, kRed},
        {"light along the stroke", 40, 100, 0, kMainTag, 0, false, kRed},
        {"coverage 0 lights nothing", 40, 0, 270, kMainTag, 0, false, kRed},
        {"coverage 60: 45 deg off is lit", 40, 60, 225, kMainTag, 0, true, kRed},
        {"coverage 60: 50 deg off is not", 40, 60, 220, kMainTag, 0, false, kRed},
        {"coverage 100: 50 deg off is lit", 40, 100, 220, kMainTag, 0, true, kRed},
        {"11 points get a strip", 11, 100, 270, kMainTag, 0, true, kRed},
        {"10 points get none", 10, 100, 270, kMainTag, 0, false, kRed},
        {"ghost frames show none", 40, 100, 270, ghostTag(1), 0, false, kBlue},
        {"sketch passes show none", 40, 100, 270, sketchTag(1), 0, false, kYellow},
        {"the source mix leaves lighting alone", 40, 100, 270, kMainTag, 100, true, grey},
    };
    auto world = frame(kGeoW, kGeoH, PF_PixelFormat_ARGB128, [&](int, int) { return grey; });
    for (const Case& c : cases) {
        ParamValues p = strokeParams();
        p.lightingCoverage = c.coverage;
        p.lightingAngle = static_cast<int32_t>(c.angle * 65536.0);
        p.mainSourceColorMix = c.mainMix;
        p.ghostingStrength = c.tag.frame;
        // Points from row 16.5 to row 76.5: the first half ends at row 40 or below.
        const Router route = straightRoute(32, 16.5, 32, 76.5, c.points, kGeoW, kGeoH);
        const Picture picture = draw(*world, {route}, {c.tag}, p);
        expectPixel(picture, 31, 24, c.lit ? kGreen : c.unlit, 0.01f, 0.02f, std::string(c.name) + ", first half");
        expectPixel(picture, 31, 70, c.unlit, 0.01f, 0.02f, std::string(c.name) + ", second half");
    }
}

// The lit strip's own shape: its width scale, its taper over the first half
// of the route (zero at that half's start and middle), and its normal, which
// comes from the tangent with its x counted four times: on a diagonal route
// whose normal is 34 degrees off the light, the stretched normal is 10
// degrees off, within the 0.9 threshold of coverage 20.
TEST_F(StrokeTest, LightingStripShape)
{
    struct Case {
        const char* name;
        bool diagonal;
        int32_t coverage;
        double angle;
        double widthScale, endingWidth;
        int x, y;
        Rgba expected;
    };
    const Case cases[] = {
        {"width 300 % widens the lit strip", false, 100, 270, 300, 0, 29, 24, kGreen},
        {"width 100 % keeps it to the stroke", false, 100, 270, 100, 0, 29, 24, kTransparent},
        {"nothing lit on the second half", false, 100, 270, 300, 0, 29, 70, kTransparent},
        {"tapered over its half: full at its quarter", false, 100, 270, 100, 100, 31, 24, kGreen},
        {"tapered over its half: nothing at its middle", false, 100, 270, 100, 100, 31, 32, kRed},
        {"the tangent's x counts four times", true, 20, 0, 100, 0, 22, 30, kGreen},
        {"a diagonal facing away", true, 20, 180, 100, 0, 22, 30, kRed},
    };
    auto world = blackFrame(kGeoW, kGeoH);
    for (const Case& c : cases) {
        ParamValues p = strokeParams();
        p.lightingCoverage = c.coverage;
        p.lightingAngle = static_cast<int32_t>(c.angle * 65536.0);
        p.lightingWidthScale = c.widthScale;
        p.lineEndingWidth = c.endingWidth;
        // Vertical: rows 16.5 to 76.5; diagonal: (12, 20) to (52, 60), through the probe's centre.
        const Router route = c.diagonal ? straightRoute(12, 20, 52, 60, 40, kGeoW, kGeoH)
                                        : straightRoute(32, 16.5, 32, 76.5, 40, kGeoW, kGeoH);
        const Picture picture = draw(*world, {route}, {kMainTag}, p);
        expectPixel(picture, c.x, c.y, c.expected, 0.01f, 0.02f, c.name);
    }
}

// ---- colours, opacities, source colour mix, blending --------------------------

// A stroke of colour C and opacity a is blended with (source alpha, one minus
// source alpha) on all four channels into a transparent target, so it leaves
// alpha a * a and colour C once the composite divides the alpha out again.
TEST_F(StrokeTest, ColourAndOpacityFollowTheTag)
{
    const Rgba mainColour{1, 0.2f, 0.4f, 0.8f}, sketchColour{1, 0.9f, 0.5f, 0.1f}, ghostColour{1, 0.3f, 0.9f, 0.6f};
    struct Case {
        const char* name;
        RouterOtherInfo tag;
        int32_t ghosts;
        Rgba colour;
        float opacity;
    };
    // Main 50 %, sketch 80 %, ghosts first 90 % and last 30 % (mean 60 %).
    const Case cases[] = {
        {"main", kMainTag, 0, mainColour, 0.5f},
        {"sketch pass 1", sketchTag(1), 0, sketchColour, 0.8f},
        {"sketch pass 3", RouterOtherInfo{0, 3, 4}, 0, sketchColour, 0.8f},
        {"one ghost frame", ghostTag(1), 1, ghostColour, 0.9f},
        {"two ghost frames, first", ghostTag(1), 2, ghostColour, 0.9f},
        {"two ghost frames, second", ghostTag(2), 2, ghostColour, 0.3f},
        {"three ghost frames, first", ghostTag(1), 3, ghostColour, 0.9f},
        {"three ghost frames, second", ghostTag(2), 3, ghostColour, 0.6f},
        {"three ghost frames, third", ghostTag(3), 3, ghostColour, 0.3f},
    };
    auto world = blackFrame(kGeoW, kGeoH);
    for (const Case& c : cases) {
        ParamValues p = strokeParams();
        p.mainColor = colourParam(mainColour);
        p.mainOpacity = 50.0;
        p.sketchColor = colourParam(sketchColour);
        p.sketchOpacity = 80.0;
        p.ghostingColor = colourParam(ghostColour);
        p.ghostingOpacityFirst = 90.0;
        p.ghostingOpacityLast = 30.0;
        p.ghostingStrength = c.ghosts;
        const Picture picture = draw(*world, {verticalRoute()}, {c.tag}, p);
        const float alpha = c.opacity * c.opacity;
        // The stroke image holds 8 bits a channel; dividing by the alpha
        // magnifies its rounding by 1 / alpha.
        expectPixel(picture, 31, 48, Rgba{alpha, c.colour.r, c.colour.g, c.colour.b}, 0.01f, 1.0f / 255.0f / alpha + 0.005f,
                    c.name);
        expectPixel(picture, 20, 48, kTransparent, 1e-6f, 0.0f, std::string(c.name) + ", beside the stroke");
    }
}

// "Source Color Mix" moves each stroke colour toward the frame's colour under
// it: main strips (ghost frames included) by the main mix, sketch passes by
// the sketch mix. Alpha is not touched.
TEST_F(StrokeTest, SourceColorMix)
{
    const Rgba frameColour{1, 0.1f, 0.3f, 0.9f};
    auto mean = [](const Rgba& a, const Rgba& b) { return Rgba{1, (a.r + b.r) / 2, (a.g + b.g) / 2, (a.b + b.b) / 2}; };
    struct Case {
        const char* name;
        RouterOtherInfo tag;
        double mainMix, sketchMix;
        Rgba expected;
    };
    const Case cases[] = {
        {"main at 50 %", kMainTag, 50, 0, mean(kRed, frameColour)},
        {"main at 100 %", kMainTag, 100, 0, frameColour},
        {"main ignores the sketch mix", kMainTag, 0, 50, kRed},
        {"sketch at 50 %", sketchTag(1), 0, 50, mean(kYellow, frameColour)},
        {"sketch ignores the main mix", sketchTag(2), 50, 0, kYellow},
        {"ghost frames take the main mix", ghostTag(1), 50, 0, mean(kBlue, frameColour)},
    };
    auto world = frame(kGeoW, kGeoH, PF_PixelFormat_ARGB128, [&](int, int) { return frameColour; });
    for (const Case& c : cases) {
        ParamValues p = strokeParams();
        p.mainSourceColorMix = c.mainMix;
        p.sketchSourceColorMix = c.sketchMix;
        p.ghostingStrength = c.tag.frame;
        const Picture picture = draw(*world, {verticalRoute()}, {c.tag}, p);
        expectPixel(picture, 31, 48, c.expected, 0.01f, 2.0f / 255.0f, c.name);
    }
}

// A vertical main stroke (red) and a horizontal sketch stroke (green), both
// at the same opacity, cross at one point. Routes are drawn from the last to
// the first, so the main stroke lies on top in Normal blending; Additive adds
// them.
TEST_F(StrokeTest, BlendingOfOverlappingStrokes)
{
    struct Case {
        const char* name;
        int32_t blending;
        double opacity;
        Rgba crossing;
        Rgba alone;  // where each stroke lies alone (main stroke shown)
    };
    const Case cases[] = {
        // The blend factor is the vertex alpha 0.5: the sketch leaves 0.25, the
        // main stroke 0.25 + 0.25 * 0.5 = 0.375 with colour (0.25, 0.125) / 0.375.
        {"Normal 50 %", 0, 50, Rgba{0.375f, 0.25f / 0.375f, 0.125f / 0.375f, 0}, Rgba{0.25f, 1, 0, 0}},
        {"Additive 50 %", 1, 50, Rgba{0.5f, 0.5f, 0.5f, 0}, Rgba{0.25f, 1, 0, 0}},
        {"Normal 100 %", 0, 100, kRed, kRed},
        {"Additive 100 %", 1, 100, kYellow, kRed},
    };
    auto world = blackFrame(kGeoW, kGeoH);
    for (const Case& c : cases) {
        ParamValues p = strokeParams();
        p.blending = c.blending;
        p.mainOpacity = c.opacity;
        p.sketchOpacity = c.opacity;
        p.sketchColor = colourParam(kGreen);
        const Picture picture = draw(*world, {verticalRoute(), horizontalRoute()}, {kMainTag, sketchTag(1)}, p);
        expectPixel(picture, 31, 47, c.crossing, 0.01f, 0.03f, std::string(c.name) + ", crossing");
        expectPixel(picture, 31, 70, c.alone, 0.01f, 0.03f, std::string(c.name) + ", main alone");
    }
}

// ---- halo and composite ---------------------------------------------------------

// A horizontal red stroke 2 px wide (rows 31 and 32, exactly) across a frame
// whose left half is opaque blue and whose right half varies.
TEST_F(StrokeTest, CompositeRules)
{
    struct Case {
        const char* name;
        int32_t compositeOnOriginal;
        Rgba right;  // the frame's right half (colour premultiplied by its alpha)
        Rgba leftStroke, leftOff, rightStroke, rightOff;
    };
    const Rgba halfBlue{0.5f, 0, 0, 0.5f};
    const Rgba halfRed{0.5f, 1, 0, 0};
    const Case cases[] = {
        {"strokes alone take the frame's alpha", 0, halfBlue, kRed, kTransparent, halfRed, kTransparent},
        {"over the frame", 1, kTransparent, kRed, kBlue, kTransparent, kTransparent},
        {"any non-zero value composites", 7, kTransparent, kRed, kBlue, kTransparent, kTransparent},
        {"over an opaque frame", 1, kGreen, kRed, kBlue, kRed, kGreen},
    };
    const int w = 64, h = 64;
    const Router route = straightRoute(-12, 32, 76, 32, 45, w, h);
    for (const Case& c : cases) {
        auto world = frame(w, h, PF_PixelFormat_ARGB128, [&](int x, int) { return x < 32 ? kBlue : c.right; });
        ParamValues p = strokeParams();
        p.width = 2.0;
        p.compositeOnOriginal = c.compositeOnOriginal;
        const Picture picture = draw(*world, {route}, {kMainTag}, p);
        expectPixel(picture, 16, 31, c.leftStroke, 1e-3f, 1e-3f, std::string(c.name) + ", stroke on the left");
        expectPixel(picture, 16, 20, c.leftOff, 1e-3f, 1e-3f, std::string(c.name) + ", frame on the left");
        expectPixel(picture, 48, 32, c.rightStroke, 1e-3f, 1e-3f, std::string(c.name) + ", stroke on the right");
        expectPixel(picture, 48, 44, c.rightOff, 1e-3f, 1e-3f, std::string(c.name) + ", frame on the right");
    }
}

// The halo of a cross of strokes that cover columns 31 and 32 and rows 31
// and 32 exactly, over the whole frame: their alpha image A is 1 there and
// 0 elsewhere. Beside the strokes the output is the halo alone: the
// v-weighted mean of A over a (2T + 1) x (2T + 1) window, T the truncated
// kernel size, times the highlight factor d, times the gain 1 + kernel / 16,
// clamped to 1, times Halo Main. Its colour is the mean colour of the
// window's strokes (red) through the same gain, clamp and Halo Main: red at
// Halo Main / 100. On the strokes, the strokes lie over it.
TEST_F(StrokeTest, HaloWindowAndGain)
{
    struct Case {
        const char* name;
        double haloMain, haloSize;
        float factor;
        double highlightBias;
        Rgba lighting;
        int window;   // T
        double gain;  // 1 + kernel / 16
        double d;     // highlight factor
    };
    const Case cases[] = {
        {"size 8: 17 x 17, gain 1.5", 100, 8, 1.0f, 0, kGreen, 8, 1.5, 1},
        {"Halo Main 50 %", 50, 8, 1.0f, 0, kGreen, 8, 1.5, 1},
        {"size 4 at half resolution: kernel 2", 100, 4, 0.5f, 0, kGreen, 2, 1.125, 1},
        {"size 2.5: window 2, gain from 2.5", 100, 2.5, 1.0f, 0, kGreen, 2, 1.15625, 1},
        {"size 0.5: the centre sample", 100, 0.5, 1.0f, 0, kGreen, 0, 1.03125, 1},
        {"size 0: the centre sample", 100, 0, 1.0f, 0, kGreen, 0, 1, 1},
        {"highlight bias, lighting like the strokes", 100, 8, 1.0f, 100, kRed, 8, 1.5, 1},
        {"highlight bias, lighting 0.75 away", 100, 8, 1.0f, 100, Rgba{1, 1, 0.75f, 0}, 8, 1.5, 0.5},
        {"highlight bias, lighting far away", 100, 8, 1.0f, 100, kGreen, 8, 1.5, 0},
    };
    const int w = 64, h = 64;
    auto world = blackFrame(w, h);
    const std::vector<Router> cross = {straightRoute(32, -10, 32, 74, 40, w, h), straightRoute(-10, 32, 74, 32, 40, w, h)};
    const std::vector<RouterOtherInfo> tags = {kMainTag, kMainTag};
    auto onStroke = [](int x, int y) { return x == 31 || x == 32 || y == 31 || y == 32; };
    ParamValues plain = strokeParams();
    plain.width = 2.0;
    const Picture strokes = draw(*world, cross, tags, plain);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            ASSERT_EQ(strokes.at(x, y).a, onStroke(x, y) ? 1.0f : 0.0f) << "stroke image at " << x << "," << y;

    for (const Case& c : cases) {
        ParamValues p = plain;
        p.haloMain = c.haloMain;
        p.haloSize = c.haloSize;
        p.haloHighlightBias = c.highlightBias;
        p.lightingColor = colourParam(c.lighting);
        const Picture picture = draw(*world, cross, tags, p, 4, c.factor);
        ASSERT_TRUE(picture.allFinite()) << c.name;

        // Samples beyond the frame's edges: the strokes run through the whole
        // frame, so whether the stroke image repeats or clamps, a sample past
        // an edge sees what the edge pixel sees.
        const int T = c.window;
        auto halo = [&](int x, int y) {
            double sum = 0, weights = 0;
            for (int dy = -T; dy <= T; ++dy)
                for (int dx = -T; dx <= T; ++dx) {
                    const double q2 = T == 0 ? 0.0 : (double(dx) * dx + double(dy) * dy) / (double(T) * T);
                    const double v = 1.0 / (1.0 + 0.5 * q2);
                    sum += v * strokes.at(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1)).a;
                    weights += v;
                }
            return std::min(1.0, sum / weights * c.d * c.gain) * c.haloMain / 100.0;
        };
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool stroke = onStroke(x, y);
                const double want = stroke ? 1.0 : halo(x, y);
                const double red = stroke ? 1.0 : c.haloMain / 100.0;
                const Rgba& got = picture.at(x, y);
                ASSERT_NEAR(got.a, want, 2e-3) << c.name << " at " << x << "," << y;
                if (want > 0.01) {
                    ASSERT_NEAR(got.r, red, 0.01) << c.name << " at " << x << "," << y;
                    ASSERT_NEAR(got.g, 0.0, 0.01) << c.name << " at " << x << "," << y;
                }
            }
        // How far the halo reaches: T pixels beyond the strokes and no further,
        // across columns and across rows.
        if (c.d > 0) {
            EXPECT_GT(picture.at(31 - T, 10).a, 0.0f) << c.name;
            EXPECT_GT(picture.at(32 + T, 10).a, 0.0f) << c.name;
            EXPECT_GT(picture.at(10, 31 - T).a, 0.0f) << c.name;
            EXPECT_GT(picture.at(10, 32 + T).a, 0.0f) << c.name;
        }
        EXPECT_EQ(picture.at(30 - T, 10).a, 0.0f) << c.name;
        EXPECT_EQ(picture.at(33 + T, 10).a, 0.0f) << c.name;
        EXPECT_EQ(picture.at(10, 30 - T).a, 0.0f) << c.name;
        EXPECT_EQ(picture.at(10, 33 + T).a, 0.0f) << c.name;
    }
}

// With Composite On Original the halo lies over the frame: on an opaque
// frame pixel the output is the halo's colour (red at Halo Main 80 %: 0.8)
// mixed with the frame's by the halo's alpha h (read from the same halo
// without the frame), alpha 1; on a transparent frame pixel nothing shows.
TEST_F(StrokeTest, HaloLiesOverTheFrame)
{
    const int w = 64, h = 64;
    const Router route = straightRoute(-12, 32, 76, 32, 45, w, h);
    ParamValues p = strokeParams();
    p.width = 2.0;
    p.haloMain = 80.0;
    p.haloSize = 4.0;

    auto opaque = frame(w, h, PF_PixelFormat_ARGB128, [](int, int) { return kBlack; });
    const Picture haloAlone = draw(*opaque, {route}, {kMainTag}, p);

    p.compositeOnOriginal = 1;
    auto world = frame(w, h, PF_PixelFormat_ARGB128, [](int x, int) { return x < 32 ? kBlue : kTransparent; });
    const Picture over = draw(*world, {route}, {kMainTag}, p);
    for (int y : {27, 28, 29, 30, 33, 35}) {
        const float halo = haloAlone.at(16, y).a;
        ASSERT_GT(halo, 0.05f) << "row " << y;
        expectPixel(over, 16, y, Rgba{1, 0.8f * halo, 0, 1 - halo}, 2e-3f, 2e-3f, "halo over blue");
        expectPixel(over, 48, y, kTransparent, 1e-6f, 0.0f, "halo over transparency");
    }
    expectPixel(over, 16, 10, kBlue, 1e-6f, 1e-6f, "frame beyond the halo");
}

// One scene in 8-bit, 16-bit and float: frame colours taken by the strokes,
// the frame composited under strokes and halo, a transparent quarter. The
// 16-bit frame's full scale 32768 reaches the programs as 0.50001 and must
// come out at 32768 again.
TEST_F(StrokeTest, SameSceneInEveryPixelFormat)
{
    const int w = 64, h = 64;
    auto paint = [](int x, int y) {
        if (x >= 40 && y >= 40)
            return kTransparent;
        return x < 32 ? Rgba{1, 0, 1, 1} : Rgba{1, 1, 1, 0};
    };
    ParamValues p = strokeParams();
    p.mainSourceColorMix = 100.0;
    p.sketchColor = colourParam(Rgba{1, 1, 0, 1});
    p.sketchOpacity = 70.0;
    p.haloMain = 60.0;
    p.haloSize = 3.0;
    p.compositeOnOriginal = 1;
    const std::vector<Router> routes = {straightRoute(22.3, 4, 22.3, 60, 30, w, h),
                                        straightRoute(4, 44.6, 60, 44.6, 30, w, h)};
    const std::vector<RouterOtherInfo> tags = {kMainTag, sketchTag(1)};

    auto floatFrame = frame(w, h, PF_PixelFormat_ARGB128, paint);
    composite(*floatFrame, routes, tags, p);
    const Picture reference = downloadAs(*floatFrame);
    // The reference itself: strokes in the frame's colour, the frame beside them.
    expectPixel(reference, 22, 20, Rgba{1, 0, 1, 1}, 1e-3f, 0.01f, "main stroke on cyan");
    expectPixel(reference, 50, 4, Rgba{1, 1, 1, 0}, 1e-3f, 1e-3f, "yellow frame");
    expectPixel(reference, 50, 50, kTransparent, 1e-6f, 0.0f, "transparent quarter");

    // Compared premultiplied: the composite divides colours by the stroke
    // image's 8-bit alpha, which would magnify a one-level difference at a
    // faint edge. Both 8-bit and 16-bit pictures may differ by one level of
    // the 8-bit stroke image where a value sits on a rounding boundary, plus
    // half a level of 8-bit output: 3 / 255 bounds both.
    for (PF_PixelFormat format : {PF_PixelFormat_ARGB32, PF_PixelFormat_ARGB64}) {
        auto world = frame(w, h, format, paint);
        composite(*world, routes, tags, p);
        const Picture picture = downloadAs(*world);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba& a = picture.at(x, y);
                const Rgba& b = reference.at(x, y);
                const std::string where = "format " + std::to_string(format) + " at " + std::to_string(x) + "," +
                                          std::to_string(y);
                ASSERT_NEAR(a.a, b.a, 3.0 / 255.0) << where;
                ASSERT_NEAR(a.r * a.a, b.r * b.a, 3.0 / 255.0) << where;
                ASSERT_NEAR(a.g * a.a, b.g * b.a, 3.0 / 255.0) << where;
                ASSERT_NEAR(a.b * a.a, b.b * b.a, 3.0 / 255.0) << where;
            }
    }
}

// No route: the composite still runs over every pixel, giving transparency,
// or the frame itself over the frame.
TEST_F(StrokeTest, EmptyRouteList)
{
    const int w = 48, h = 40;
    auto paint = [](int x, int y) {
        if (y >= 30)
            return kTransparent;
        return Rgba{1, x / 47.0f, y / 39.0f, 0.25f};
    };
    auto world = frame(w, h, PF_PixelFormat_ARGB128, paint);
    for (int32_t onOriginal : {0, 1}) {
        for (double haloMain : {0.0, 100.0}) {
            ParamValues p = strokeParams();
            p.compositeOnOriginal = onOriginal;
            p.haloMain = haloMain;
            p.haloSize = 4.0;
            const Picture picture = draw(*world, {}, {}, p);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Rgba want = onOriginal ? paint(x, y) : kTransparent;
                    expectPixel(picture, x, y, want, 1e-5f, 1e-5f,
                                "composite " + std::to_string(onOriginal) + ", halo " + std::to_string(haloMain));
                }
        }
    }

    // The context's framebuffer stays bound with the output texture attached.
    GLint bound = 0, attached = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &attached);
    EXPECT_EQ(static_cast<GLuint>(bound), context->framebuffer);
    EXPECT_EQ(static_cast<GLuint>(attached), context->outputTexture);
}

// ---- degenerate and long routes --------------------------------------------------

// Two equal points in a row give a zero tangent: no vertex may become NaN
// (which would drop the triangles around it), so the stroke runs on through
// them, lit part included, and nothing strays from the route.
TEST_F(StrokeTest, RepeatedPointKeepsTheStrokeDrawn)
{
    Router route;
    for (int l = 0; l < 30; ++l) {
        route.Addroute(point(32, 16.5 + 2 * l, kGeoW, kGeoH));
        if (l == 8)
            route.Addroute(point(32, 16.5 + 2 * l, kGeoW, kGeoH));  // point 8 twice
    }
    ParamValues p = strokeParams();
    p.lightingCoverage = 100;
    p.lightingAngle = 270 * 65536;
    auto world = blackFrame(kGeoW, kGeoH);
    const Picture picture = draw(*world, {route}, {kMainTag}, p);
    ASSERT_TRUE(picture.allFinite());
    // Point 8 is on row 32; the segments on either side cover rows 30..34.
    for (int y = 22; y < 70; ++y)
        EXPECT_GE(picture.rowCoverage(y), 1.0) << "row " << y;
    for (int y = 30; y <= 34; ++y)
        expectPixel(picture, 31, y, kGreen, 0.01f, 0.02f, "lit through the repeated point");
    for (int y = 0; y < kGeoH; ++y)
        for (int x = 0; x < kGeoW; ++x) {
            if (x < 29 || x > 34) {
                ASSERT_EQ(picture.at(x, y).a, 0.0f) << "stray stroke at " << x << "," << y;
            }
        }
}

// A route of over 40,000 points (80,000 vertices) is more than the vertex
// builder holds before it wraps. It runs as a serpentine over a 640 x 512
// frame: 128 rows of points 2 px apart, each on the row boundary 4k + 2 and
// drawn 2 px wide (rows 4k + 1 and 4k + 2, exactly), joined at alternate
// ends, then back up the left margin. Every segment has a place of its own:
// a part lost, drawn twice over another, or a batch joined without its
// seam segment leaves a hole in some row, and a stray triangle shows between
// the rows.
TEST_F(StrokeTest, LongRouteIsDrawnWhole)
{
    const int w = 640, h = 512, rows = 128;
    Router route;
    for (int k = 0; k < rows; ++k)
        for (int j = 0; j < 317; ++j)
            route.Addroute(point(k % 2 == 0 ? 4 + 2 * j : 636 - 2 * j, 4 * k + 2, w, h));
    for (int y = 4 * rows - 2; y >= 4; y -= 2)
        route.Addroute(point(1, y, w, h));
    ASSERT_GT(route.count, 40000);

    ParamValues p = strokeParams();
    p.width = 2.0;
    auto world = blackFrame(w, h);
    const Picture picture = draw(*world, {route}, {kMainTag}, p);

    // Away from the row ends, where the turns are.
    long holes = 0, strays = 0;
    std::string firstHole, firstStray;
    for (int k = 0; k < rows; ++k)
        for (int x = 8; x < 632; ++x) {
            for (int y : {4 * k + 1, 4 * k + 2})
                if (picture.at(x, y).a < 0.99f && holes++ == 0)
                    firstHole = std::to_string(x) + "," + std::to_string(y);
            for (int y : {4 * k + 3, 4 * k + 4})
                if (y < h && picture.at(x, y).a != 0.0f && strays++ == 0)
                    firstStray = std::to_string(x) + "," + std::to_string(y);
        }
    EXPECT_EQ(holes, 0) << "first hole at " << firstHole;
    EXPECT_EQ(strays, 0) << "first stray pixel at " << firstStray;
}

// ---- whole frames through RenderGL ------------------------------------------------

// A bright rectangle on a dark frame, and another one in a ghost frame: their
// outlines come back as strokes in the main and the ghost colour, and nothing
// is drawn far from them. Edges are found on the 4-px grid, where Canny marks
// the cells on both sides of the step and the tracer follows the borders of
// that band: a contour may lie two cells (8 px) from the step, and its
// stroke reaches 2 px further. Ghost contours are resampled far more
// coarsely (one point per 21 traced points here), so the ghost's strokes
// only have to stay near its rectangle.
TEST_F(StrokeTest, RenderGLDrawsTheFramesOutlines)
{
    const int w = 128, h = 96;
    struct Box {
        int x0, y0, x1, y1;
        bool inside(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
        // Distance from a pixel centre to the box's outline, in pixels.
        double distance(int x, int y) const
        {
            const double cx = x + 0.5, cy = y + 0.5;
            const double dx = std::max({x0 - cx, 0.0, cx - x1}), dy = std::max({y0 - cy, 0.0, cy - y1});
            if (dx > 0 || dy > 0)
                return std::hypot(dx, dy);
            return std::min({cx - x0, x1 - cx, cy - y0, y1 - cy});
        }
    };
    const Box current{16, 24, 56, 72}, ghost{72, 24, 112, 72};
    auto paintBox = [](const Box& box) {
        return [box](int x, int y) {
            const float v = box.inside(x, y) ? 230 / 255.0f : 20 / 255.0f;
            return Rgba{1, v, v, v};
        };
    };
    auto currentFrame = frame(w, h, PF_PixelFormat_ARGB32, paintBox(current));
    auto ghostFrame = frame(w, h, PF_PixelFormat_ARGB32, paintBox(ghost));

    ParamValues p = strokeParams();
    p.width = 4.0;
    p.smoothing = 1;
    const Picture picture = renderWhole(*currentFrame, p, 1.0f, {ghostFrame.get()});
    ASSERT_TRUE(picture.allFinite());

    int mainPixels = 0, ghostPixels = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba& px = picture.at(x, y);
            if (px.a < 0.5f)
                continue;
            if (px.r > 0.9f && px.b < 0.1f) {
                ++mainPixels;
                EXPECT_LE(current.distance(x, y), 10.0) << "main stroke at " << x << "," << y;
            } else if (px.b > 0.9f && px.r < 0.1f) {
                ++ghostPixels;
                EXPECT_TRUE(ghost.inside(x, y) || ghost.distance(x, y) <= 10.0) << "ghost stroke at " << x << "," << y;
            } else {
                ADD_FAILURE() << "unexpected colour at " << x << "," << y;
            }
        }
    // The current outline is drawn on every side: near each side's middle.
    auto strokeNear = [&](int cx, int cy) {
        for (int y = cy - 6; y <= cy + 6; ++y)
            for (int x = cx - 6; x <= cx + 6; ++x)
                if (picture.at(x, y).a > 0.5f && picture.at(x, y).r > 0.9f)
                    return true;
        return false;
    };
    EXPECT_TRUE(strokeNear(16, 48)) << "left side";
    EXPECT_TRUE(strokeNear(56, 48)) << "right side";
    EXPECT_TRUE(strokeNear(36, 24)) << "top side";
    EXPECT_TRUE(strokeNear(36, 72)) << "bottom side";
    EXPECT_GT(mainPixels, 100);
    EXPECT_GT(ghostPixels, 20);
    EXPECT_EQ(picture.at(36, 48).a, 0.0f) << "the rectangle's middle";
    EXPECT_EQ(picture.at(2, 2).a, 0.0f) << "a corner";
}

// RenderGL draws exactly what its parts give: the adapted settings, the
// extracted routes and their drawing at that grid divisor and downsample factor.
TEST_F(StrokeTest, RenderGLIsExtractionThenDrawing)
{
    const int w = 128, h = 96;
    auto world = frame(w, h, PF_PixelFormat_ARGB128, [](int x, int y) {
        const bool box = x >= 30 && x < 90 && y >= 20 && y < 70;
        const bool disc = std::hypot(x - 100.0, y - 70.0) < 16;
        const float v = box || disc ? 0.9f : 0.1f;
        return Rgba{1, v, v * 0.5f, 0.2f};
    });
    for (float factor : {1.0f, 0.5f}) {
        ParamValues p = strokeParams();
        p.sketchingSteps = 1;
        p.haloMain = 50.0;
        p.lightingCoverage = 60;
        ParamValues whole = p;
        const Picture viaRenderGL = renderWhole(*world, whole, factor, {});

        ParamValues parts = p;
        const ExtractionSettings settings = AdaptParameters(parts, factor);
        EXPECT_EQ(whole.resolution, parts.resolution) << "factor " << factor;
        EXPECT_EQ(whole.imageSmoothing, parts.imageSmoothing) << "factor " << factor;
        std::vector<Router> routes;
        std::vector<RouterOtherInfo> tags;
        ExtractRoutes(*world->world(), parts, settings, nullptr, nullptr, world->format(), w, h, routes, tags);
        ASSERT_FALSE(routes.empty());
        const Picture viaParts = draw(*world, routes, tags, parts, settings.gridDivisor, factor);

        int visible = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba& a = viaRenderGL.at(x, y);
                const Rgba& b = viaParts.at(x, y);
                visible += a.a > 0.5f ? 1 : 0;
                ASSERT_NEAR(a.a, b.a, 1e-6) << "factor " << factor << " at " << x << "," << y;
                ASSERT_NEAR(a.r, b.r, 1e-6) << "factor " << factor << " at " << x << "," << y;
                ASSERT_NEAR(a.g, b.g, 1e-6) << "factor " << factor << " at " << x << "," << y;
                ASSERT_NEAR(a.b, b.b, 1e-6) << "factor " << factor << " at " << x << "," << y;
            }
        EXPECT_GT(visible, 100) << "factor " << factor;
    }
}

// ---- OpenGL object wrappers ----------------------------------------------------------

// The stroke framebuffer's cycle: whatever index or count is passed, the
// texture becomes colour attachment 0 and only that attachment is drawn and
// resolved; the depth buffer is resolved only when asked; deleting removes
// all four objects.
TEST_F(StrokeTest, FramebufferWrapperResolvesColourAttachmentZero)
{
    const int w = 8, h = 6;
    for (bool depth : {false, true}) {
        GLuint colour = 0, depthTexture = 0;
        glGenTextures(1, &colour);
        glBindTexture(GL_TEXTURE_2D, colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenTextures(1, &depthTexture);
        glBindTexture(GL_TEXTURE_2D, depthTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, w, h, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);

        TFBO fbo{};
        fbo.FBOInit(w, h, 4);
        GLint value = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
        EXPECT_EQ(static_cast<GLuint>(value), fbo.resolveFramebuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, fbo.colorRenderbuffer);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &value);
        EXPECT_EQ(value, 4);

        fbo.FBOAttachTexture(2, static_cast<int>(colour));
        fbo.FBOAttachDepthTexture(static_cast<int>(depthTexture));
        glBindFramebuffer(GL_FRAMEBUFFER, fbo.resolveFramebuffer);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &value);
        EXPECT_EQ(static_cast<GLuint>(value), colour);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &value);
        EXPECT_EQ(static_cast<GLenum>(value), GL_NONE);
        glClearDepth(1.0);
        glClear(GL_DEPTH_BUFFER_BIT);

        fbo.FBOSetBuffer(3);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
        EXPECT_EQ(static_cast<GLuint>(value), fbo.multisampleFramebuffer);
        glGetIntegerv(GL_DRAW_BUFFER0, &value);
        EXPECT_EQ(static_cast<GLenum>(value), GL_COLOR_ATTACHMENT0);
        glGetIntegerv(GL_DRAW_BUFFER1, &value);
        EXPECT_EQ(static_cast<GLenum>(value), GL_NONE);
        glClearColor(0.2f, 0.4f, 0.6f, 0.8f);
        glClearDepth(0.25);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        fbo.FBOUnbind(w, h, 3, depth);
        fbo.FBONormalMode();
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &value);
        EXPECT_EQ(value, 0);

        glBindFramebuffer(GL_FRAMEBUFFER, fbo.resolveFramebuffer);
        float texel[4] = {};
        glReadPixels(3, 2, 1, 1, GL_RGBA, GL_FLOAT, texel);
        const float want[4] = {0.2f, 0.4f, 0.6f, 0.8f};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(texel[k], want[k], 1.0 / 255.0) << "depth " << depth << ", component " << k;
        float z = -1.0f;
        glReadPixels(3, 2, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &z);
        EXPECT_NEAR(z, depth ? 0.25f : 1.0f, 1e-4) << "depth " << depth;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        fbo.FBODelete();
        EXPECT_FALSE(isLive(glIsRenderbuffer(fbo.colorRenderbuffer)));
        EXPECT_FALSE(isLive(glIsRenderbuffer(fbo.depthRenderbuffer)));
        EXPECT_FALSE(isLive(glIsFramebuffer(fbo.multisampleFramebuffer)));
        EXPECT_FALSE(isLive(glIsFramebuffer(fbo.resolveFramebuffer)));
        glDeleteTextures(1, &colour);
        glDeleteTextures(1, &depthTexture);
    }
}

TEST_F(StrokeTest, VertexBuilderAndStorage)
{
    GLShader program{};
    program.Init();
    program.Attach();
    GLElementRGB storage;
    storage.Init(65536);
    GLPrimitive builder;

    // The count wraps to 0 after 65,535 vertices and the next one overwrites vertex 0.
    builder.Start(&storage);
    EXPECT_EQ(builder.count, 0);
    for (int i = 0; i < 65535; ++i)
        builder.AddVertex(TVector(static_cast<float>(i), 0, 0), TVector(0.5f, 0.5f, 0.5f), 1.0f);
    EXPECT_EQ(builder.count, 0);
    EXPECT_EQ(storage.data[7 * 65534], 65534.0f);
    builder.AddVertex(TVector(-1, -2, -3), TVector(0.1f, 0.2f, 0.3f), 0.4f);
    EXPECT_EQ(builder.count, 1);
    const float first[7] = {-1, -2, -3, 0.1f, 0.2f, 0.3f, 0.4f};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(storage.data[k], first[k]) << "component " << k;

    // Drawing nothing is no error and leaves the builder empty.
    context->ensureResourcesInitialized(8, 8);
    AESDK_OpenGL_MakeReadyToRender(context->framebuffer, context->outputTexture);
    clearGlErrors();
    builder.Start(&storage);
    builder.Draw(GL_TRIANGLE_STRIP);
    EXPECT_EQ(builder.count, 0);
    EXPECT_EQ(glGetError(), GL_NO_ERROR);

    const GLuint vbo = storage.vbo, vao = storage.vao;
    storage.Destroy();
    EXPECT_EQ(storage.data, nullptr);
    EXPECT_FALSE(isLive(glIsBuffer(vbo)));
    EXPECT_FALSE(isLive(glIsVertexArray(vao)));
    program.Destroy();

    // Storage without client data still gives its names back.
    GLElementRGB bare;
    glGenBuffers(1, &bare.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, bare.vbo);
    glGenVertexArrays(1, &bare.vao);
    glBindVertexArray(bare.vao);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_TRUE(isLive(glIsBuffer(bare.vbo)));
    ASSERT_TRUE(isLive(glIsVertexArray(bare.vao)));
    bare.Destroy();
    EXPECT_FALSE(isLive(glIsBuffer(bare.vbo)));
    EXPECT_FALSE(isLive(glIsVertexArray(bare.vao)));
}

// The buffer holds exactly the vertices of the latest draw, also after a
// larger draw (the store is written, not made again, when it is large
// enough); and
// storage made again after Destroy has its attribute layout on its new
// vertex array (the composite pass re-makes the storage).
TEST_F(StrokeTest, StorageBufferFollowsEveryDraw)
{
    GLShader program{};
    program.Init();
    program.Attach();
    context->ensureResourcesInitialized(8, 8);
    AESDK_OpenGL_MakeReadyToRender(context->framebuffer, context->outputTexture);
    clearGlErrors();

    GLElementRGB storage;
    storage.Init(6);
    GLPrimitive builder;
    float next = 1.0f;
    for (const int count : {3, 6, 2, 6}) {
        SCOPED_TRACE("draw of " + std::to_string(count));
        builder.Start(&storage);
        for (int i = 0; i < count; ++i, next += 1.0f)
            builder.AddVertex(TVector(next, -next, 0), TVector(0.25f, 0.5f, 0.75f), next);
        builder.Draw(GL_TRIANGLES);
        EXPECT_EQ(glGetError(), GL_NO_ERROR);

        std::vector<float> held(static_cast<size_t>(7 * count), -99.0f);
        glBindBuffer(GL_ARRAY_BUFFER, storage.vbo);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(held.size() * sizeof(float)), held.data());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        for (size_t k = 0; k < held.size(); ++k)
            ASSERT_EQ(held[k], storage.data[k]) << "float " << k;
    }
    storage.Destroy();

    storage.Init(8);
    GLint enabled = 0, size = 0, stride = 0;
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    EXPECT_EQ(enabled, 1);
    EXPECT_EQ(size, 4);
    EXPECT_EQ(stride, 28);
    storage.Destroy();
    program.Destroy();
}

// ---- nothing left behind ------------------------------------------------------------

TEST_F(StrokeTest, RenderReleasesEverythingItMade)
{
    const int w = 64, h = 64;
    auto world = frame(w, h, PF_PixelFormat_ARGB32, [](int x, int y) {
        const float v = (x > 16 && x < 48 && y > 20 && y < 44) ? 0.9f : 0.1f;
        return Rgba{1, v, v, v};
    });
    context->ensureResourcesInitialized(w, h);
    const LiveNames before = liveNames();
    ASSERT_TRUE(before.textures.count(context->outputTexture));

    // Strokes of every kind, halo, lighting, dashes.
    ParamValues p = strokeParams();
    p.haloMain = 100.0;
    p.lightingCoverage = 100;
    p.lineStyle = 1;
    p.ghostingStrength = 1;
    draw(*world, {verticalRoute(40, 1.0), horizontalRoute()}, {kMainTag, ghostTag(1)}, p);
    EXPECT_EQ(changes(before, liveNames()), "") << "after drawing";

    ParamValues q = strokeParams();
    const Picture whole = renderWhole(*world, q, 1.0f, {world.get()});
    EXPECT_GT(whole.columnCoverage(32), 0.0);
    EXPECT_EQ(changes(before, liveNames()), "") << "after RenderGL";

    // A route whose count claims points it does not hold makes the point
    // lookup throw in the middle of drawing.
    Router broken;
    broken.count = 12;
    const GLuint input = upload(*world);
    AESDK_OpenGL_MakeReadyToRender(context->framebuffer, context->outputTexture);
    glViewport(0, 0, w, h);
    StrokeTarget target = CreateStrokeTarget(w, h);
    const StrokeSettings settings{&p, 4, 1.0f, world->format()};
    const std::vector<Router> routes = {horizontalRoute(), broken};
    const std::vector<RouterOtherInfo> tags = {kMainTag, kMainTag};
    EXPECT_THROW(DrawStrokesAndComposite(*context, target, input, routes, tags, settings), std::out_of_range);
    glDeleteTextures(1, &input);
    EXPECT_EQ(changes(before, liveNames()), "") << "after a throw";

    // Releasing a released target deletes nothing, not even a name reused since.
    StrokeTarget once = CreateStrokeTarget(w, h);
    ReleaseStrokeTarget(once);
    GLuint reused = 0;
    glGenTextures(1, &reused);
    glBindTexture(GL_TEXTURE_2D, reused);
    glBindTexture(GL_TEXTURE_2D, 0);
    ReleaseStrokeTarget(once);
    EXPECT_TRUE(isLive(glIsTexture(reused)));
    glDeleteTextures(1, &reused);
    EXPECT_EQ(changes(before, liveNames()), "") << "after releasing a target";
}
