// Host images into and out of textures through our host, the composite
// framebuffer's checks, and the shader utilities, on a real thread context.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include <glbinding/gl/gl.h>

#include "HostInstance.h"
#include "HostWorld.h"
#include "glHelpers.h"
#include "render.h"
#include "support/RenderContextTest.h"

using namespace gl;
using namespace AESDK_OpenGL;
using vorlith::host::Host;
using vorlith::host::HostWorld;
using vorlith::host::PixelChannels;

namespace {

// Render contexts current for the whole test, and our host.
class GlTransferTest : public RenderContextTest {
protected:
    // The texture's texels, bottom row first as OpenGL numbers them (host
    // row y is texture row y).
    std::vector<float> texels(GLuint texture, int width, int height)
    {
        AESDK_OpenGL_MakeReadyToRender(context->framebuffer, texture);
        std::vector<float> out(static_cast<size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, out.data());
        return out;
    }

    Host host;
};

// Every texture name in use among the first few thousand.
std::set<GLuint> liveTextures()
{
    std::set<GLuint> names;
    for (GLuint name = 1; name < 4096; ++name)
        if (glIsTexture(name))
            names.insert(name);
    return names;
}

struct FormatCase {
    const char* name;
    int format;
    double scale;  // texture value = channel / scale
    double full;   // the format's full channel value
};

const FormatCase kFormats[] = {
    {"8-bit", PF_PixelFormat_ARGB32, 255.0, 255.0},
    {"16-bit", PF_PixelFormat_ARGB64, 65535.0, 32768.0},
    {"float", PF_PixelFormat_ARGB128, 1.0, 1.0},
};

// A distinct value for each pixel and channel, within the format's range.
PixelChannels pattern(const FormatCase& f, int x, int y)
{
    auto v = [&](int k) {
        const double unit = static_cast<double>((x * 7 + y * 13 + k * 29) % 32) / 31.0;
        return f.format == PF_PixelFormat_ARGB128 ? unit : std::round(unit * f.full);
    };
    return {v(0), v(1), v(2), v(3)};
}

}  // namespace

// Upload then download gives back the input in every format, rows padded
// beyond width x pixel size, the output's padding untouched, and the host's
// read-back handle returned.
TEST_F(GlTransferTest, RoundTripInEveryFormat)
{
    AEGP_SuiteHandler suites(host.inData()->pica_basicP);
    for (const FormatCase& f : kFormats) {
        const int w = 7, h = 5;
        context->ensureResourcesInitialized(w, h);
        HostWorld input(w, h, f.format, 3);
        HostWorld output(w, h, f.format, 5);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                input.setPixel(x, y, pattern(f, x, y));

        const GLuint texture = AESDK_OpenGL_UploadInputWorldToTexture(suites, f.format, input.world(),
                                                                      output.world(), host.inData());
        const std::vector<float> values = texels(texture, w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const PixelChannels p = pattern(f, x, y);
                const double channels[4] = {p.alpha, p.red, p.green, p.blue};
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(values[(static_cast<size_t>(y) * w + x) * 4 + k], channels[k] / f.scale, 1e-6)
                        << f.name << " texel " << x << "," << y << " component " << k;
            }

        AESDK_OpenGL_DownloadTextureToOutputWorld(suites, input.world(), output.world(), host.inData(), f.format,
                                                  static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const PixelChannels a = input.pixel(x, y), b = output.pixel(x, y);
                EXPECT_NEAR(b.alpha, a.alpha, 1e-6) << f.name;
                EXPECT_NEAR(b.red, a.red, 1e-6) << f.name;
                EXPECT_NEAR(b.green, a.green, 1e-6) << f.name;
                EXPECT_NEAR(b.blue, a.blue, 1e-6) << f.name;
            }
        EXPECT_TRUE(output.paddingIntact()) << f.name;
        EXPECT_TRUE(input.paddingIntact()) << f.name;
        EXPECT_EQ(host.liveHandles(), 0) << f.name;
        glDeleteTextures(1, &texture);
    }
}

TEST_F(GlTransferTest, SixteenBitFullScaleArrivesAsHalfRange)
{
    AEGP_SuiteHandler suites(host.inData()->pica_basicP);
    HostWorld input(2, 2, PF_PixelFormat_ARGB64);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            input.setPixel(x, y, {32768, 32768, 32768, 32768});
    context->ensureResourcesInitialized(2, 2);
    const GLuint texture =
        AESDK_OpenGL_UploadInputWorldToTexture(suites, PF_PixelFormat_ARGB64, input.world(), nullptr, host.inData());
    for (float v : texels(texture, 2, 2))
        EXPECT_FLOAT_EQ(v, 32768.0f / 65535.0f);
    glDeleteTextures(1, &texture);
}

// Values outside 0..1 stay in float output and are clamped in 8- and
// 16-bit output.
TEST_F(GlTransferTest, OutOfRangeValuesKeptInFloatAndClampedOtherwise)
{
    AEGP_SuiteHandler suites(host.inData()->pica_basicP);
    HostWorld source(1, 1, PF_PixelFormat_ARGB128);
    source.setPixel(0, 0, {1.5, -0.25, 0.5, 2.0});
    context->ensureResourcesInitialized(1, 1);
    const GLuint texture =
        AESDK_OpenGL_UploadInputWorldToTexture(suites, PF_PixelFormat_ARGB128, source.world(), nullptr, host.inData());
    AESDK_OpenGL_MakeReadyToRender(context->framebuffer, texture);

    struct Case {
        int format;
        PixelChannels expected;
    };
    const Case cases[] = {
        {PF_PixelFormat_ARGB128, {1.5, -0.25, 0.5, 2.0}},
        {PF_PixelFormat_ARGB32, {255, 0, 128, 255}},
        {PF_PixelFormat_ARGB64, {65535, 0, 32768, 65535}},
    };
    for (const Case& c : cases) {
        HostWorld output(1, 1, c.format);
        AESDK_OpenGL_DownloadTextureToOutputWorld(suites, nullptr, output.world(), host.inData(), c.format, 1, 1);
        const PixelChannels p = output.pixel(0, 0);
        EXPECT_NEAR(p.alpha, c.expected.alpha, 1.0) << c.format;
        EXPECT_NEAR(p.red, c.expected.red, 1e-6) << c.format;
        EXPECT_NEAR(p.green, c.expected.green, 1.0) << c.format;
        EXPECT_NEAR(p.blue, c.expected.blue, 1.0) << c.format;
        EXPECT_TRUE(output.paddingIntact());
    }
    glDeleteTextures(1, &texture);
}

// Failures: an unknown format is refused as the host's error value (not a
// plain int) before anything is made; the handle suite's absence and a
// refused handle come back as plain ints; the output is left untouched.
TEST_F(GlTransferTest, TransferFailures)
{
    AEGP_SuiteHandler suites(host.inData()->pica_basicP);
    HostWorld input(4, 4, PF_PixelFormat_ARGB32);
    HostWorld output(4, 4, PF_PixelFormat_ARGB32);
    output.setPixel(1, 1, {9, 8, 7, 6});
    context->ensureResourcesInitialized(4, 4);
    const std::set<GLuint> before = liveTextures();

    host.failNewHandlesAlways();  // an allocation before the format test would throw an int
    try {
        AESDK_OpenGL_UploadInputWorldToTexture(suites, 0x12345678, input.world(), output.world(), host.inData());
        ADD_FAILURE() << "upload accepted an unknown format";
    } catch (PF_ErrorCode e) {
        EXPECT_EQ(e, PF_Err_BAD_CALLBACK_PARAM);
    }
    try {
        AESDK_OpenGL_DownloadTextureToOutputWorld(suites, input.world(), output.world(), host.inData(), 0x12345678, 4, 4);
        ADD_FAILURE() << "download accepted an unknown format";
    } catch (PF_ErrorCode e) {
        EXPECT_EQ(e, PF_Err_BAD_CALLBACK_PARAM);
    }
    EXPECT_EQ(liveTextures(), before);

    // An 8-bit world whose pixels the host cannot give: the new texture goes.
    HostWorld empty(4, 4, PF_PixelFormat_ARGB32);
    empty.world()->data = nullptr;
    EXPECT_THROW(AESDK_OpenGL_UploadInputWorldToTexture(suites, PF_PixelFormat_ARGB32, empty.world(), nullptr,
                                                        host.inData()),
                 PF_ErrorCode);
    EXPECT_EQ(liveTextures(), before);

    // A refused read-back handle: the int 4.
    try {
        AESDK_OpenGL_DownloadTextureToOutputWorld(suites, input.world(), output.world(), host.inData(),
                                                  PF_PixelFormat_ARGB32, 4, 4);
        ADD_FAILURE() << "download without a handle";
    } catch (int e) {
        EXPECT_EQ(e, PF_Err_OUT_OF_MEMORY);
    }
    host.resetFailures();

    // No "PF Handle Suite": the int 516 from the suite handler.
    host.refuseSuite(kPFHandleSuite, kPFHandleSuiteVersion1);
    AEGP_SuiteHandler without(host.inData()->pica_basicP);
    try {
        AESDK_OpenGL_DownloadTextureToOutputWorld(without, input.world(), output.world(), host.inData(),
                                                  PF_PixelFormat_ARGB32, 4, 4);
        ADD_FAILURE() << "download without the handle suite";
    } catch (int e) {
        EXPECT_EQ(e, PF_Err_BAD_CALLBACK_PARAM);
    }

    const PixelChannels kept = output.pixel(1, 1);
    EXPECT_EQ(kept.alpha, 9);
    EXPECT_EQ(kept.blue, 6);
    EXPECT_EQ(host.liveHandles(), 0);
}

// The composite framebuffer's status texts, and the report of an incomplete
// one: the display-error flag, the text as the message, and the host's
// out-of-memory error thrown as an error value.
TEST_F(GlTransferTest, FramebufferStatusIsReportedToTheHost)
{
    context->ensureResourcesInitialized(8, 8);
    AESDK_OpenGL_MakeReadyToRender(context->framebuffer, context->outputTexture);
    EXPECT_EQ(CheckFramebufferStatus(), "OK");
    EXPECT_NO_THROW(AESDK_OpenGL_ReportIfErrorFramebuffer(host.inData(), host.outData()));
    EXPECT_EQ(host.outData()->out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);

    GLuint bare = 0;
    glGenFramebuffers(1, &bare);
    glBindFramebuffer(GL_FRAMEBUFFER, bare);
    EXPECT_EQ(CheckFramebufferStatus(), "Framebuffer incomplete, missing attachment!");
    bool thrownAsInt = false;
    try {
        AESDK_OpenGL_ReportIfErrorFramebuffer(host.inData(), host.outData());
        ADD_FAILURE() << "no error for an incomplete framebuffer";
    } catch (int) {
        thrownAsInt = true;
    } catch (PF_ErrorCode e) {
        EXPECT_EQ(e, PF_Err_OUT_OF_MEMORY);
    }
    EXPECT_FALSE(thrownAsInt);
    EXPECT_NE(host.outData()->out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE, 0);
    EXPECT_STREQ(host.outData()->return_msg, "Framebuffer incomplete, missing attachment!");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &bare);
}

TEST_F(GlTransferTest, ShaderUtilities)
{
    const char* vertex = "#version 330\nin vec4 Position;\nin vec2 UVs;\nout vec2 uv;\n"
                         "void main() { uv = UVs; gl_Position = Position; }\n";
    const char* fragment = "#version 330\nin vec2 uv;\nuniform sampler2D tex;\nout vec4 color;\n"
                           "void main() { color = texture(tex, uv); }\n";
    const GLuint program = AESDK_OpenGL_InitShader(vertex, fragment, "pass-through");
    ASSERT_NE(program, 0u);
    EXPECT_EQ(glGetAttribLocation(program, "Position"), 0);
    EXPECT_EQ(glGetAttribLocation(program, "UVs"), 1);
    glUseProgram(program);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    AESDK_OpenGL_BindTextureToTarget(program, static_cast<int>(texture), "tex");
    GLint unit = -1;
    glGetUniformiv(program, glGetUniformLocation(program, "tex"), &unit);
    EXPECT_EQ(unit, 0);
    glUseProgram(0);
    glDeleteTextures(1, &texture);
    glDeleteProgram(program);

    const char* broken = "#version 330\nvoid main() { this is not glsl }\n";
    for (auto [v, f] : {std::pair<const char*, const char*>{broken, fragment}, {vertex, broken}}) {
        try {
            AESDK_OpenGL_InitShader(v, f, "broken");
            ADD_FAILURE() << "a broken shader compiled";
        } catch (const AESDK_OpenGL_Fault& fault) {
            EXPECT_EQ(fault.err, ErrShader);
        }
    }
    try {
        AESDK_OpenGL_BindTextureToTarget(0, -1, "tex");
        ADD_FAILURE() << "texture -1 accepted";
    } catch (const AESDK_OpenGL_Fault& fault) {
        EXPECT_EQ(fault.err, ErrShader);
    }

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "vorlith_shader_text.glsl";
    std::ofstream(file) << fragment;
    EXPECT_EQ(ReadShaderFile(file.string()), fragment);
    std::filesystem::remove(file);
    EXPECT_THROW(ReadShaderFile(file.string()), AESDK_OpenGL_Fault);
    // A folder opens but holds no text.
    EXPECT_THROW(ReadShaderFile(std::filesystem::temp_directory_path().string()), AESDK_OpenGL_Fault);
}
