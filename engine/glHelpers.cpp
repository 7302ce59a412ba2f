#include "glHelpers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <vector>

#include <glbinding/Binding.h>
#include <glbinding/ContextInfo.h>
#include <glbinding/Meta.h>
#include <glbinding/Version.h>
#include <glbinding/gl/gl.h>

#include "glPlatform.h"

using namespace gl;

namespace AESDK_OpenGL {

std::string ReportError(AESDK_OpenGL_Err err)
{
    switch (err) {
    case ErrOK: return "OK";
    case ErrOSCallsFailed: return "OS specific calls failed!";
    case ErrOSUnloading: return "OS specific unloading error!";
    case ErrResourcesLoad: return "OpenGL resources failed to load!";
    case ErrResourcesUnload: return "OpenGL resources failed to un-load!";
    case ErrExtensionsNotFound: return "Appropriate OpenGL extensions not found!";
    case ErrShader: return "Shader Error!";
    case ErrUnknown: return "Unknown AESDK_OpenGL error!";
    }
    return "Unknown Error Code!";
}

void log(const char* /*format*/, ...) {}

// ---- the OpenGL binding ---------------------------------------------------------
//
// The binding keeps one table of entry points per registered context and
// grows every function's table when a context is registered; growing it, or
// resolving an entry point lazily, while another thread calls through the
// binding would change memory under that thread. All plug-in contexts are
// made on one display without a configuration, so they resolve the same
// entry points: one binding state, registered and resolved in full once,
// serves every context on every thread and is only read afterwards. There
// is no limit on the number of contexts.

namespace {

constexpr glbinding::ContextHandle kSharedBinding = 1;

}  // namespace

void UseOpenGLBinding()
{
    static std::once_flag registered;
    std::call_once(registered, [] { glbinding::Binding::initialize(kSharedBinding, true, true); });
    glbinding::Binding::useContext(kSharedBinding);
}

void InitializeOpenGLBindings()
{
    UseOpenGLBinding();

    std::cout << std::endl;
    std::cout << "OpenGL Version:  " << glbinding::ContextInfo::version() << std::endl;
    std::cout << "OpenGL Vendor:   " << glbinding::ContextInfo::vendor() << std::endl;
    std::cout << "OpenGL Renderer: " << glbinding::ContextInfo::renderer() << std::endl;
    std::cout << "OpenGL Revision: " << glbinding::Meta::glRevision() << " (gl.xml)" << std::endl;
    std::cout << std::endl;
}

void AESDK_OpenGL_Shutdown(OGLContextBase& /*globalContext*/) {}

// ---- host images and textures -------------------------------------------------

namespace {

struct PixelLayout {
    GLenum type;
    int bytesPerPixel;
};

// The OpenGL type and pixel size of a host pixel format. An unknown format
// is refused with the host's bad-parameter error, as an error value rather
// than a plain int.
PixelLayout layoutOf(int pixelFormat)
{
    switch (pixelFormat) {
    case PF_PixelFormat_ARGB32: return {GL_UNSIGNED_BYTE, 4};
    case PF_PixelFormat_ARGB64: return {GL_UNSIGNED_SHORT, 8};
    case PF_PixelFormat_ARGB128: return {GL_FLOAT, 16};
    default: throw PF_Err_BAD_CALLBACK_PARAM;
    }
}

// The world's first row: its data, or for 8-bit worlds what the host's
// get_pixel_data8 gives. A world without pixels is refused.
unsigned char* firstRow(PF_LayerDef* world, int pixelFormat, PF_InData* in_data)
{
    void* row = nullptr;
    if (world != nullptr) {
        if (pixelFormat == PF_PixelFormat_ARGB32) {
            PF_Pixel8* pixels = nullptr;
            if (in_data != nullptr && in_data->utils != nullptr && in_data->utils->get_pixel_data8 != nullptr
                && in_data->utils->get_pixel_data8(world, nullptr, &pixels) == PF_Err_NONE)
                row = pixels;
        } else {
            row = world->data;
        }
    }
    if (row == nullptr)
        throw PF_Err_BAD_CALLBACK_PARAM;
    return static_cast<unsigned char*>(row);
}

// The distance between rows in bytes, exactly as the host gives it: a
// padding that is not a whole number of pixels (or a bottom-up world's
// negative rowbytes) still lands on each row's first pixel.
ptrdiff_t rowStride(const PF_LayerDef& world)
{
    return static_cast<ptrdiff_t>(world.rowbytes);
}

// Deletes a texture unless released: the upload's texture when it throws.
class TextureGuard {
public:
    explicit TextureGuard(GLuint texture) : texture_(texture) {}
    ~TextureGuard()
    {
        if (texture_ != 0)
            glDeleteTextures(1, &texture_);
    }
    GLuint release()
    {
        const GLuint t = texture_;
        texture_ = 0;
        return t;
    }

private:
    GLuint texture_;
};

// A locked host handle, unlocked and disposed of on every way out.
class LockedHandle {
public:
    LockedHandle(PF_HandleSuite1* suite, A_HandleSize size) : suite_(suite)
    {
        handle_ = suite_->host_new_handle(size);
        if (handle_ == nullptr)
            throw PF_Err(PF_Err_OUT_OF_MEMORY);
        memory_ = suite_->host_lock_handle(handle_);
        if (memory_ == nullptr) {
            suite_->host_dispose_handle(handle_);
            throw PF_Err(PF_Err_OUT_OF_MEMORY);
        }
    }
    ~LockedHandle()
    {
        suite_->host_unlock_handle(handle_);
        suite_->host_dispose_handle(handle_);
    }
    LockedHandle(const LockedHandle&) = delete;
    LockedHandle& operator=(const LockedHandle&) = delete;
    unsigned char* bytes() const { return static_cast<unsigned char*>(memory_); }

private:
    PF_HandleSuite1* suite_;
    PF_Handle handle_ = nullptr;
    void* memory_ = nullptr;
};

}  // namespace

GLuint NewFloatTexture(int width, int height)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    return texture;
}

GLuint AESDK_OpenGL_UploadInputWorldToTexture(AEGP_SuiteHandler& /*suites*/, int pixelFormat,
                                              PF_LayerDef* input, PF_LayerDef* /*output*/, PF_InData* in_data)
{
    const PixelLayout layout = layoutOf(pixelFormat);
    if (input == nullptr)
        throw PF_Err_BAD_CALLBACK_PARAM;
    const GLsizei width = input->width;
    const GLsizei height = input->height;

    TextureGuard guard(NewFloatTexture(width, height));

    // One call per row skips the padding the host keeps at the end of its
    // rows. An empty world has no row to read.
    if (width > 0 && height > 0) {
        const unsigned char* row = firstRow(input, pixelFormat, in_data);
        const ptrdiff_t stride = rowStride(*input);
        for (GLint y = 0; y < height; ++y, row += stride)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, y, width, 1, GL_RGBA, layout.type, row);
    }

    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    return guard.release();
}

void AESDK_OpenGL_DownloadTextureToOutputWorld(AEGP_SuiteHandler& suites, PF_LayerDef* /*input*/,
                                               PF_LayerDef* output, PF_InData* in_data, int pixelFormat,
                                               uint16_t width, uint16_t height)
{
    const PixelLayout layout = layoutOf(pixelFormat);
    if (output == nullptr)
        throw PF_Err_BAD_CALLBACK_PARAM;
    const size_t rowBytes = static_cast<size_t>(width) * layout.bytesPerPixel;
    LockedHandle buffer(suites.HandleSuite1(), static_cast<A_HandleSize>(rowBytes) * height);

    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, width, height, GL_RGBA, layout.type, buffer.bytes());

    // Rows arrive tightly packed; each goes to the same row of the output,
    // never beyond the output's own width and height.
    const int rows = std::min<int>(height, std::max(output->height, 0));
    const size_t copyBytes = std::min<size_t>(rowBytes, static_cast<size_t>(std::max(output->width, 0)) * layout.bytesPerPixel);
    if (rows == 0 || copyBytes == 0)
        return;
    unsigned char* row = firstRow(output, pixelFormat, in_data);
    const ptrdiff_t stride = rowStride(*output);
    for (int y = 0; y < rows; ++y, row += stride)
        std::memcpy(row, buffer.bytes() + static_cast<size_t>(y) * rowBytes, copyBytes);
}

void AESDK_OpenGL_MakeReadyToRender(GLuint framebuffer, GLuint texture)
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

std::string CheckFramebufferStatus()
{
    switch (glCheckFramebufferStatus(GL_FRAMEBUFFER)) {
    case GL_FRAMEBUFFER_COMPLETE: return "OK";
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "Framebuffer incomplete, incomplete attachment!";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "Framebuffer incomplete, missing attachment!";
    case GL_FRAMEBUFFER_INCOMPLETE_DRAW_BUFFER: return "Framebuffer incomplete, missing draw buffer!";
    case GL_FRAMEBUFFER_INCOMPLETE_READ_BUFFER: return "Framebuffer incomplete, missing read buffer!";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "Unsupported framebuffer format!";
    default: return "Unknown error!";
    }
}

void AESDK_OpenGL_ReportIfErrorFramebuffer(PF_InData* in_data, PF_OutData* out_data)
{
    const std::string status = CheckFramebufferStatus();
    if (status == "OK")
        return;
    out_data->out_flags |= PF_OutFlag_DISPLAY_ERROR_MESSAGE;
    if (in_data != nullptr && in_data->utils != nullptr && in_data->utils->ansi.sprintf != nullptr)
        in_data->utils->ansi.sprintf(out_data->return_msg, "%s", status.c_str());
    else
        std::snprintf(out_data->return_msg, sizeof out_data->return_msg, "%s", status.c_str());
    throw PF_Err_OUT_OF_MEMORY;
}

namespace {

// Compiles one shader; on failure logs the compiler's message, deletes the
// shader and throws.
GLuint compileShader(GLenum kind, const std::string& source, const std::string& programName)
{
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char message[4096] = {};
        glGetShaderInfoLog(shader, sizeof message, nullptr, message);
        log("GLSL compile error in %s:\n%s\n", programName.c_str(), message);
        glDeleteShader(shader);
        throw AESDK_OpenGL_Fault(ErrShader);
    }
    return shader;
}

}  // namespace

GLuint AESDK_OpenGL_InitShader(std::string vertexSource, std::string fragmentSource, std::string programName)
{
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, vertexSource, programName);
    GLuint fragment = 0;
    try {
        fragment = compileShader(GL_FRAGMENT_SHADER, fragmentSource, programName);
    } catch (...) {
        glDeleteShader(vertex);
        throw;
    }

    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "Position");
    glBindAttribLocation(program, 1, "UVs");
    glLinkProgram(program);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);

    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    if (!ok) {
        char message[4096] = {};
        glGetProgramInfoLog(program, sizeof message, nullptr, message);
        log("GLSL link error:\n%s\n", message);
        glDeleteProgram(program);
        throw AESDK_OpenGL_Fault(ErrShader);
    }
    return program;
}

void AESDK_OpenGL_BindTextureToTarget(GLuint program, int texture, std::string uniformName)
{
    if (texture == -1)
        throw AESDK_OpenGL_Fault(ErrShader);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glUniform1i(glGetUniformLocation(program, uniformName.c_str()), 0);
}

std::string ReadShaderFile(std::string path)
{
    FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        log("Could not read shader file %s\n", path.c_str());
        throw AESDK_OpenGL_Fault(ErrShader);
    }
    // Anything that cannot be read as a text of a sensible size (a folder, a
    // device) counts as unreadable too; the file is closed on every way out.
    constexpr long kLargestShader = 16L << 20;
    std::string text;
    bool readable = std::fseek(file, 0, SEEK_END) == 0;
    const long size = readable ? std::ftell(file) : -1;
    readable = readable && size >= 0 && size <= kLargestShader;
    if (readable && size > 0) {
        text.resize(static_cast<size_t>(size));
        std::rewind(file);
        text.resize(std::fread(&text[0], 1, text.size(), file));
        readable = std::ferror(file) == 0;
    }
    std::fclose(file);
    if (!readable) {
        log("Could not read shader file %s\n", path.c_str());
        throw AESDK_OpenGL_Fault(ErrShader);
    }
    return text;
}

}  // namespace AESDK_OpenGL
