#include "strokes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glbinding/gl/gl.h>

#include "phaseSplit.h"
#include "render.h"
#include "shaders.h"

using namespace gl;

namespace {

// 2 pi as the single-precision constant the tapers are computed with.
constexpr double kTwoPi = 6.2831854820251465;

// A colour of the colour table: RGB already multiplied by its alpha.
struct StrokeColour {
    TVector rgb;
    float alpha;
};

StrokeColour colourOf(const PF_PixelFloat& c, double opacityPercent)
{
    const float a = static_cast<float>(opacityPercent / 100.0);
    return {TVector(c.red * a, c.green * a, c.blue * a), a};
}

// The colours of one render: main, sketch, lighting and ghosts 1 to 3.
struct ColourTable {
    StrokeColour main, sketch, lighting;
    StrokeColour ghost[4];  // index 1..3
};

ColourTable colourTable(const ParamValues& p)
{
    ColourTable t{};
    t.main = colourOf(p.mainColor, p.mainOpacity);
    t.sketch = colourOf(p.sketchColor, p.sketchOpacity);
    t.lighting = colourOf(p.lightingColor, p.lightingOpacity);
    const int ghosts = std::clamp(p.ghostingStrength, 0, 3);
    if (ghosts >= 1)
        t.ghost[1] = colourOf(p.ghostingColor, p.ghostingOpacityFirst);
    if (ghosts >= 2)
        t.ghost[ghosts] = colourOf(p.ghostingColor, p.ghostingOpacityLast);
    if (ghosts == 3)
        t.ghost[2] = colourOf(p.ghostingColor, (p.ghostingOpacityFirst + p.ghostingOpacityLast) / 2.0);
    return t;
}

// Per-render stroke widths in clip units: a normal along x (a vertical
// stroke) gets the half-width wx * bx, one along y gets wy * by. In frame
// pixels the half-width of a vertical stroke is Width * D / 8 * bx.
struct WidthFactors {
    float wx, wy, bx, by;
};

WidthFactors widthFactors(const ParamValues& p, int w, int h, int divisor)
{
    const float gridW = static_cast<float>(w) / static_cast<float>(divisor);
    const float gridH = static_cast<float>(h) / static_cast<float>(divisor);
    WidthFactors f{};
    f.wx = static_cast<float>(p.width * 0.25 / static_cast<double>(gridW));
    f.wy = static_cast<float>(p.width * 0.25 / static_cast<double>(gridH));
    const float b = static_cast<float>(p.widthBias);
    f.bx = b < 0.0f ? 1.0f : 1.0f - b;
    f.by = b < 0.0f ? 1.0f + b : 1.0f;
    return f;
}

// The unit normal of the segment from p to q (with the tangent's x scaled by
// xScale first). A zero-length segment has no direction of its own: it keeps
// `previous`, the normal of the last point that had one, so that no NaN
// reaches a vertex and the strip stays continuous.
TVector normalOf(TVector p, TVector q, float xScale, const TVector& previous)
{
    TVector t = q - p;
    t.x *= xScale;
    if (t.mag() == 0.0f || !std::isfinite(t.mag()))
        return previous;
    t.unit();
    TVector n(-t.y, t.x, 0.0f);
    return n.unit();
}

// The first normal a route has, for points that come before it; (0, 0, 0),
// a stroke of no width, when every point of the route is the same.
TVector firstNormal(const Router& route, int points, float xScale)
{
    const int n = route.count;
    for (int l = 0; l < points; ++l) {
        const TVector none(0.0f, 0.0f, 0.0f);
        const TVector found = normalOf(route._Route_pos(l), route._Route_pos((l + 1) % n), xScale, none);
        if (found.x != 0.0f || found.y != 0.0f)
            return found;
    }
    return TVector(0.0f, 0.0f, 0.0f);
}

// Adds vertex pairs to a triangle strip and draws it in batches below the
// builder's 65,535-vertex wrap: each new batch starts with the previous
// batch's last pair, so the strip continues without a gap.
class StripWriter {
public:
    static constexpr int kBatchVertices = 65534;

    explicit StripWriter(GLPrimitive& builder, GLElementRGB& storage) : builder_(builder), storage_(storage)
    {
        builder_.Start(&storage_);
    }

    void addPair(const TVector& a, const TVector& b, const TVector& colour, float alpha)
    {
        if (builder_.count + 2 > kBatchVertices) {
            builder_.Draw(GL_TRIANGLE_STRIP);
            builder_.Start(&storage_);
            builder_.AddVertex(lastA_, lastColour_, lastAlpha_);
            builder_.AddVertex(lastB_, lastColour_, lastAlpha_);
        }
        builder_.AddVertex(a, colour, alpha);
        builder_.AddVertex(b, colour, alpha);
        lastA_ = a;
        lastB_ = b;
        lastColour_ = colour;
        lastAlpha_ = alpha;
    }

    void draw() { builder_.Draw(GL_TRIANGLE_STRIP); }

private:
    GLPrimitive& builder_;
    GLElementRGB& storage_;
    TVector lastA_, lastB_, lastColour_;
    float lastAlpha_ = 0.0f;
};

// Everything phase 6 makes besides the stroke target, released on every
// way out (also when drawing throws).
struct DrawingObjects {
    GLShader strokeProgram{};
    GLShaderFlatTextureMapped compositeProgram{};
    GLElementRGB storage;
    bool strokeProgramLive = false;
    bool compositeProgramLive = false;
    bool storageLive = false;

    ~DrawingObjects()
    {
        if (compositeProgramLive)
            compositeProgram.Destroy();
        if (storageLive)
            storage.Destroy();
        if (strokeProgramLive)
            strokeProgram.Destroy();
    }
};

// What every strip of a render shares.
struct StripContext {
    const ParamValues& params;
    ColourTable colours;
    WidthFactors widths;
    std::vector<float> dashes;  // empty for solid lines
    GLint crossFadeLocation;
    // "TextureCrossFade" as last set: most strips of a render share one
    // value, and a uniform set again to its own value is a wasted call.
    bool crossFadeSet = false;
    float crossFade = 0.0f;

    void setCrossFade(float value)
    {
        if (crossFadeSet && value == crossFade)
            return;
        glUniform1f(crossFadeLocation, value);
        crossFadeSet = true;
        crossFade = value;
    }
};

// A route's main strip: tapered, in its frame's or pass's colour, dashed
// when asked, its colour moved toward the frame's by the source colour mix.
void drawMainStrip(const Router& route, const RouterOtherInfo& tag, StripContext& s, GLPrimitive& builder,
                   GLElementRGB& storage)
{
    const ParamValues& p = s.params;
    // The strip's source colour mix: the sketch one for sketch passes, the
    // main one otherwise (ghost frames included). It is set before the first
    // vertex because a strip too long for one batch is drawn in several.
    const double mix = tag.pass != 0 ? p.sketchSourceColorMix : p.mainSourceColorMix;
    s.setCrossFade(static_cast<float>(mix / 100.0));

    const StrokeColour& colour =
        tag.frame > 0 ? s.colours.ghost[std::clamp(tag.frame, 1, 3)] : (tag.pass == 0 ? s.colours.main : s.colours.sketch);
    const int n = route.count;
    StripWriter strip(builder, storage);
    TVector normal = firstNormal(route, n, 1.0f);
    for (int l = 0; l < n; ++l) {
        const TVector P = route._Route_pos(l);
        normal = normalOf(P, route._Route_pos((l + 1) % n), 1.0f, normal);
        const float taper = Taper(l, n, p.lineEndingWidth, p.lineEndingLength);
        const float S = (normal.y * normal.y * s.widths.wy * s.widths.by + normal.x * normal.x * s.widths.wx * s.widths.bx) * taper;
        float alpha = colour.alpha;
        if (!s.dashes.empty())
            alpha *= s.dashes[static_cast<size_t>(l) % s.dashes.size()];
        strip.addPair(TVector(P.x - normal.x * S, P.y - normal.y * S, 0.0f),
                      TVector(P.x + normal.x * S, P.y + normal.y * S, 0.0f), colour.rgb, alpha);
    }
    strip.draw();
}

// A route's lighting strip over the first half of its points: lit where the
// normal (with the tangent's x stretched) faces the light closely enough.
// Ghost frames and sketch passes draw it with alpha 0; routes of 10 points or
// fewer draw it empty.
void drawLightingStrip(const Router& route, const RouterOtherInfo& tag, StripContext& s, GLPrimitive& builder,
                       GLElementRGB& storage)
{
    const ParamValues& p = s.params;
    s.setCrossFade(0.0f);
    StripWriter strip(builder, storage);

    const float lambda = static_cast<float>(p.lightingAngle) / (360.0f * 65536.0f) * 6.2831855f;
    TVector light(std::sin(lambda), std::cos(lambda), 0.0f);
    light.unit();
    const float threshold = 0.5f + 0.5f * (1.0f - static_cast<float>(p.lightingCoverage) * 0.01f);
    const float widthScale = static_cast<float>(p.lightingWidthScale) * 0.01f;
    const bool hidden = tag.frame != 0 || tag.pass != 0;

    const int n = route.count;
    if (n > 10) {
        const int half = n / 2;
        TVector normal = firstNormal(route, half, 4.0f);
        for (int k = 0; k < half; ++k) {
            TVector P = route._Route_pos(k);
            TVector Q = route._Route_pos((k + 1) % n);
            P.z = 0.0f;
            Q.z = 0.0f;
            normal = normalOf(P, Q, 4.0f, normal);
            const bool lit = normal.dot(light) > threshold;
            const float taper = Taper(k, half, p.lineEndingWidth, p.lineEndingLength);
            const float S = (normal.y * normal.y * s.widths.wy * s.widths.by + normal.x * normal.x * s.widths.wx * s.widths.bx)
                            * widthScale * taper;
            const TVector colour = lit ? s.colours.lighting.rgb : TVector(0.0f, 0.0f, 0.0f);
            const float alpha = hidden || !lit ? 0.0f : static_cast<float>(p.lightingOpacity / 100.0);
            strip.addPair(TVector(P.x - normal.x * S, P.y - normal.y * S, 0.0f),
                          TVector(P.x + normal.x * S, P.y + normal.y * S, 0.0f), colour, alpha);
        }
    }
    strip.draw();
}

// The halo's window: T = Halo Size x the downsample factor frame pixels
// each way. Every pixel takes (2T + 1)^2 samples, so the cost grows with
// the square of T: T is held to what the table allows at full resolution
// or below (0 to 8), whatever size or factor arrives (not a number counts
// as 0).
double haloKernelSize(double haloSize, float downsampleFactor)
{
    constexpr double kLargestHaloSize = 8.0;
    const double size = haloSize >= 0.0 ? std::min(haloSize, kLargestHaloSize) : 0.0;
    return std::min(size * downsampleFactor, kLargestHaloSize);
}

void setUniform1f(GLuint program, const char* name, float value)
{
    glUniform1f(glGetUniformLocation(program, name), value);
}

// The halo and composite pass over the whole frame into the context's
// output texture.
void composite(OGLThreadContext& context, const StrokeTarget& target, GLuint inputTexture, DrawingObjects& objects,
               const StripContext& s, const StrokeSettings& settings, float multiplier)
{
    const ParamValues& p = *settings.params;
    glBindFramebuffer(GL_FRAMEBUFFER, context.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, context.outputTexture, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);

    objects.compositeProgram.Attach();
    const GLuint program = objects.compositeProgram.program;
    setUniform1f(program, "width", static_cast<float>(target.width));
    setUniform1f(program, "height", static_cast<float>(target.height));
    setUniform1f(program, "OverallBloom", static_cast<float>(p.haloMain / 100.0));
    setUniform1f(program, "BloomKernelSize", static_cast<float>(haloKernelSize(p.haloSize, settings.downsampleFactor)));
    setUniform1f(program, "LightingBloom", static_cast<float>(p.haloHighlightBias / 100.0));
    glUniform3f(glGetUniformLocation(program, "LightingColor"), s.colours.lighting.rgb.x, s.colours.lighting.rgb.y,
                s.colours.lighting.rgb.z);
    setUniform1f(program, "multiplier16bit", multiplier);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target.strokeTexture);
    glUniform1i(glGetUniformLocation(program, "MyTexture"), 0);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, inputTexture);
    glUniform1i(glGetUniformLocation(program, "MyTextureOriginal"), 1);
    setUniform1f(program, "showOrig", p.compositeOnOriginal != 0 ? 1.0f : 0.0f);

    objects.storage.Destroy();
    objects.storageLive = false;
    objects.storage.Init(8);
    objects.storageLive = true;
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);

    // Two triangles over the frame; the colour's first two components carry
    // the texture coordinate.
    GLPrimitive quad;
    quad.Start(&objects.storage);
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners)
        quad.AddVertex(TVector(c[0], c[1], 0.0f), TVector((c[0] + 1.0f) * 0.5f, (c[1] + 1.0f) * 0.5f, 0.0f), 1.0f);
    quad.Draw(GL_TRIANGLES);
}

}  // namespace

float Taper(int32_t index, int32_t count, double lineEndingWidth, double lineEndingLength)
{
    const double angle = static_cast<double>(index) * kTwoPi / static_cast<double>(count);
    float tau = static_cast<float>(std::sin(angle));
    tau = tau * tau;
    tau = tau * tau;
    tau = tau * tau;
    tau = static_cast<float>(tau + (1.0 - tau) * (1.0 - lineEndingWidth / 100.0));
    tau = static_cast<float>(lineEndingLength / 100.0) + tau;
    return std::clamp(tau, 0.0f, 1.0f);
}

std::vector<float> DashPattern(int32_t length, int32_t phase)
{
    const int32_t L = std::clamp(length, 1, 64);
    int32_t p = static_cast<int32_t>(static_cast<float>(phase) / 23592960.0f * 64.0f);
    p = p >= 0 ? p % 64 : 63 - ((-p) % 64);
    std::vector<float> pattern(static_cast<size_t>(L), 1.0f);
    for (int32_t k = 0; k < L; ++k)
        pattern[static_cast<size_t>((p + k) % L)] = k < L / 2 ? 0.0f : 1.0f;
    return pattern;
}

StrokeTarget CreateStrokeTarget(int width, int height)
{
    StrokeTarget target;
    target.width = width;
    target.height = height;
    glGenTextures(1, &target.strokeTexture);
    glBindTexture(GL_TEXTURE_2D, target.strokeTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    target.framebuffer.FBOInit(width, height, 4);
    target.live = true;
    target.framebuffer.FBOAttachTexture(0, static_cast<int>(target.strokeTexture));
    target.framebuffer.FBOSetBuffer(1);
    return target;
}

void ReleaseStrokeTarget(StrokeTarget& target)
{
    if (!target.live)
        return;
    target.framebuffer.FBODelete();
    glDeleteTextures(1, &target.strokeTexture);
    target.live = false;
}

void DrawStrokesAndComposite(OGLThreadContext& context, StrokeTarget& target, GLuint inputTexture,
                             const std::vector<Router>& routes, const std::vector<RouterOtherInfo>& tags,
                             const StrokeSettings& settings)
{
    struct TargetRelease {
        StrokeTarget& target;
        ~TargetRelease() { ReleaseStrokeTarget(target); }
    } targetRelease{target};
    if (routes.size() != tags.size())
        throw std::invalid_argument("every route needs its tag");
    DrawingObjects objects;
    const ParamValues& p = *settings.params;

    // 1-2: a clear stroke target, both programs, the stroke program in use.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    VORLITH_PHASE_END(Clears);
    objects.compositeProgram.Init();
    objects.compositeProgramLive = true;
    objects.strokeProgram.Init();
    objects.strokeProgramLive = true;
    objects.strokeProgram.Attach();
    VORLITH_PHASE_END(Programs);

    // 3: colours, dashes, widths, and room for the longest route's strip.
    const float multiplier = settings.pixelFormat == PF_PixelFormat_ARGB64 ? 0.5f : 1.0f;
    StripContext s{p, colourTable(p), widthFactors(p, target.width, target.height, std::max(settings.gridDivisor, 1)),
                   p.lineStyle == 1 ? DashPattern(p.lineStyleLength, p.lineStylePhase) : std::vector<float>(),
                   glGetUniformLocation(objects.strokeProgram.program, "TextureCrossFade")};
    int longest = 0;
    for (const Router& r : routes)
        longest = std::max(longest, r.count);
    objects.storage.Init(std::min(2 * longest, StripWriter::kBatchVertices) + 2);
    objects.storageLive = true;

    // 4: drawing state.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFunc(GL_SRC_ALPHA, p.blending == 1 ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
    glUniform1f(glGetUniformLocation(objects.strokeProgram.program, "multiplier16bit"), multiplier);

    // 6-8: every route from the last to the first, main strip then lighting.
    // The input frame on unit 1 for the stroke program: bound once, before
    // the first strip, as nothing else binds a texture while strips are drawn.
    GLPrimitive builder;
    bool inputBound = false;
    for (size_t k = routes.size(); k-- > 0;) {
        const Router& route = routes[k];
        if (route.count <= 0)
            continue;
        if (!inputBound) {
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, inputTexture);
            glUniform1i(glGetUniformLocation(objects.strokeProgram.program, "MyTextureOriginal"), 1);
            inputBound = true;
        }
        drawMainStrip(route, tags[k], s, builder, objects.storage);
        drawLightingStrip(route, tags[k], s, builder, objects.storage);
    }

    VORLITH_PHASE_END(Strokes);

    // 9-10: drawing state off, resolve into the stroke texture.
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    target.framebuffer.FBOUnbind(target.width, target.height, 1, false);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    VORLITH_PHASE_END(Resolve);

    // 11: halo and composite into the output texture.
    composite(context, target, inputTexture, objects, s, settings, multiplier);
    VORLITH_PHASE_END(Composite);

    // 12: release, in order: composite program, stroke target, storage, stroke program.
    objects.compositeProgram.Destroy();
    objects.compositeProgramLive = false;
    ReleaseStrokeTarget(target);
    objects.storage.Destroy();
    objects.storageLive = false;
    objects.strokeProgram.Destroy();
    objects.strokeProgramLive = false;
    glDisable(GL_BLEND);
    glFlush();
    VORLITH_PHASE_END(Release);
}
