// The engine's side of the host glue's three calls: global set-up, one
// frame, global set-down.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include <glbinding/gl/gl.h>

#include "phaseSplit.h"
#include "render.h"
#include "timeFrames.h"

using namespace gl;

std::shared_ptr<AESDK_OpenGL::OGLContextBase> globalGLContext;
std::string resourcesPath;
std::recursive_mutex t_mutex_filter;

namespace {

const char* const kMatchName = "OlvenraVorlith";

uint32_t rand32state = 42;

// Appends one code point to a UTF-8 string.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 code units up to the first 0 (or the end) as UTF-8; an unpaired
// surrogate becomes U+FFFD.
std::string utf8FromUtf16(const A_UTF16Char* units, size_t capacity)
{
    std::string out;
    for (size_t i = 0; i < capacity && units[i] != 0; ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < capacity && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

// The uploaded input texture, deleted when the render leaves (the thread's
// context is current for all of the render after its first steps).
struct InputTexture {
    GLuint name = 0;
    ~InputTexture()
    {
        if (name != 0)
            glDeleteTextures(1, &name);
    }
};

// The ghost-frame record, whose copies are freed when the render leaves.
struct GatheredFrames {
    TimeFrames record;
    bool prepared = false;
    ~GatheredFrames()
    {
        if (prepared)
            CleanUpTimeFrames(&record);
    }
};

int gatherFrames(GatheredFrames& frames, PF_LayerDef* input, ParamValues* values, int pixelFormat, bool zeroStep)
{
    const int requested = std::clamp(values->ghostingStrength, 0, 3);  // ParamValues holds three
    frames.prepared = true;
    switch (pixelFormat) {
    case PF_PixelFormat_ARGB128:
        return PrepareTimeFrames(&frames.record, requested, input, values->ghostLayers, zeroStep, 32.0f);
    case PF_PixelFormat_ARGB64:
        return PrepareTimeFrames(&frames.record, requested, input, values->ghostLayers, zeroStep,
                                 static_cast<unsigned short>(16));
    default:
        return PrepareTimeFrames(&frames.record, requested, input, values->ghostLayers, zeroStep,
                                 static_cast<unsigned char>(8));
    }
}

// Layer width over output width. A host that reports no layer width
// renders at full resolution rather than with a non-finite factor.
float downsampleFactorOf(const PF_LayerDef& output, const PF_InData& in_data)
{
    const float factor = static_cast<float>(output.width) / static_cast<float>(in_data.width);
    return std::isfinite(factor) && factor > 0.0f ? factor : 1.0f;
}

// Whether each row of the world holds its width of pixels (rows may run
// bottom-up, with a negative stride). Unknown formats are left to the upload
// to refuse.
bool rowsHoldTheirPixels(const PF_LayerDef& world, int pixelFormat)
{
    const int64_t pixelBytes = pixelFormat == PF_PixelFormat_ARGB32   ? 4
                               : pixelFormat == PF_PixelFormat_ARGB64 ? 8
                               : pixelFormat == PF_PixelFormat_ARGB128 ? 16
                                                                       : 0;
    const int64_t stride = world.rowbytes < 0 ? -int64_t(world.rowbytes) : int64_t(world.rowbytes);
    return world.width >= 0 && world.height >= 0 && (world.height <= 1 || stride >= world.width * pixelBytes);
}

}  // namespace

std::string GetResourcesPath(PF_InData* in_data)
{
    A_UTF16Char path[260] = {};
    if (in_data->utils != nullptr && in_data->utils->get_platform_data != nullptr)
        in_data->utils->get_platform_data(in_data->effect_ref, PF_PlatData_EXE_FILE_PATH_W, path);
    return utf8FromUtf16(path, 260) + "/Contents/Resources/";
}

void initRender(PF_InData* in_data, PF_OutData* /*out_data*/)
{
    AESDK_OpenGL::SaveRestoreOGLContext guard;
    // Renders see the global context only once it is made; until then (and
    // when making it fails) they see none. An earlier one goes first.
    auto context = std::make_shared<AESDK_OpenGL::OGLContextBase>();
    std::atomic_store(&globalGLContext, std::shared_ptr<AESDK_OpenGL::OGLContextBase>());
    AESDK_OpenGL::AESDK_OpenGL_EnsureThreadInitialized(*context, nullptr, kMatchName);
    std::atomic_store(&globalGLContext, std::move(context));
#ifdef _WIN32
    (void)in_data;
    resourcesPath = "c:\\Program Files\\Adobe\\Common\\Plug-ins\\7.0\\MediaCore\\Quorvandel\\";
#else
    resourcesPath = GetResourcesPath(in_data);
#endif
}

void cleanUpRender(PF_InData* in_data, PF_OutData* out_data)
{
    AESDK_OpenGL::SaveRestoreOGLContext guard;
    {
        std::lock_guard<std::recursive_mutex> lock(t_mutex);
        t_renderContexts.clear();
    }
    // A render that is still running (outside the host's contract) keeps
    // the context it has already taken; later ones find none.
    std::shared_ptr<AESDK_OpenGL::OGLContextBase> global =
        std::atomic_exchange(&globalGLContext, std::shared_ptr<AESDK_OpenGL::OGLContextBase>());
    if (global)
        AESDK_OpenGL::AESDK_OpenGL_Shutdown(*global);
    global.reset();
    resourcesPath.clear();
    if (in_data->sequence_data != nullptr) {
        in_data->utils->host_dispose_handle(in_data->sequence_data);
        out_data->sequence_data = nullptr;
    }
}

int RenderCommon(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* input, PF_LayerDef* output,
                 AEGP_SuiteHandler& suites, int pixelFormat, ParamValues* values)
{
    AESDK_OpenGL::SaveRestoreOGLContext guard;
    try {
        // A render needs both worlds, rows at least as long as their pixels,
        // and a frame the context's 16-bit size holds; the host hears 516.
        if (input == nullptr || output == nullptr || values == nullptr)
            throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
        const int w = input->width;
        const int h = input->height;
        if (w < 0 || h < 0 || w > 65535 || h > 65535 || !rowsHoldTheirPixels(*input, pixelFormat)
            || !rowsHoldTheirPixels(*output, pixelFormat))
            throw PF_Err(PF_Err_BAD_CALLBACK_PARAM);
        if (w == 0 || h == 0)
            return PF_Err_NONE;  // no pixel to draw (its framebuffer could not even be complete)
        VORLITH_PHASE_BEGIN();

        // Without a global context (not set up, or set down meanwhile) there
        // is nothing to share with: the render fails as out of memory.
        const std::shared_ptr<AESDK_OpenGL::OGLContextBase> global = std::atomic_load(&globalGLContext);
        if (!global)
            throw PF_Err(PF_Err_OUT_OF_MEMORY);

        ReleaseEndedThreadContexts();
        std::shared_ptr<OGLThreadContext> context = GetOrCreateThreadRenderContext();
        AESDK_OpenGL::AESDK_OpenGL_EnsureThreadInitialized(*context, global.get(), kMatchName);
        context->SetPluginContext();

        context->ensureResourcesInitialized(static_cast<uint16_t>(w), static_cast<uint16_t>(h));
        VORLITH_PHASE_END(Context);

        InputTexture inputTexture;
        {
            std::lock_guard<std::recursive_mutex> lock(t_mutex_filter);
            inputTexture.name =
                AESDK_OpenGL::AESDK_OpenGL_UploadInputWorldToTexture(suites, pixelFormat, input, output, in_data);
            VORLITH_PHASE_END(Upload);
        }
        AESDK_OpenGL::AESDK_OpenGL_MakeReadyToRender(context->framebuffer, context->outputTexture);
        AESDK_OpenGL::AESDK_OpenGL_ReportIfErrorFramebuffer(in_data, out_data);
        glViewport(0, 0, w, h);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        VORLITH_PHASE_END(Clears);

        const float downsampleFactor = downsampleFactorOf(*output, *in_data);
        const double step = values->steppingUnit != 0 ? values->timeStepFrames : values->timeStepSeconds;
        const bool zeroStep = step == 0.0;  // -0.0 too; a NaN is not zero

        GatheredFrames frames;
        values->ghostingStrength = gatherFrames(frames, input, values, pixelFormat, zeroStep);
        VORLITH_PHASE_END(Ghosts);
        RenderGL(context, inputTexture.name, input, values, downsampleFactor, frames.record.data,
                 frames.record.strides, pixelFormat);
        frames.prepared = false;
        CleanUpTimeFrames(&frames.record);

        {
            std::lock_guard<std::recursive_mutex> lock(t_mutex_filter);
            AESDK_OpenGL::AESDK_OpenGL_DownloadTextureToOutputWorld(suites, input, output, in_data, pixelFormat,
                                                                    context->width, context->height);
            VORLITH_PHASE_END(ReadBack);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        return 0;
    } catch (int err) {
        return err;
    } catch (...) {
        return PF_Err_OUT_OF_MEMORY;
    }
}

uint32_t rand32()
{
    uint32_t x = rand32state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rand32state = x;
    return x;
}

float randFloat()
{
    return static_cast<float>(rand32()) / 4294967296.0f;
}

void renderARGB8(PF_LayerDef*, PF_LayerDef*, ParamValues, float) {}
void renderARGB16(PF_LayerDef*, PF_LayerDef*, ParamValues, float) {}
void renderARGB32(PF_LayerDef*, PF_LayerDef*, ParamValues, float) {}
