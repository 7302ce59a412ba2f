// The OpenGL layer: the plug-in's own contexts, kept apart from the host's,
// and the operations that move host images into and out of textures, check
// the composite framebuffer and build shader programs.
//
// One global context is made at global set-up and one context per render
// thread at that thread's first render; every thread context shares its
// objects with the global one. Each function that touches OpenGL on behalf of
// a host command holds a SaveRestoreOGLContext for its whole body, so the
// host's current context is current again on every way out.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include <glbinding/gl/types.h>
#include <glbinding/gl/extension.h>

#include "Host.h"

namespace AESDK_OpenGL {

enum AESDK_OpenGL_Err : int {
    ErrOK = 0,
    ErrOSCallsFailed = 1,
    ErrOSUnloading = 2,
    ErrResourcesLoad = 3,
    ErrResourcesUnload = 4,
    ErrExtensionsNotFound = 5,
    ErrShader = 6,
    ErrUnknown = 7,
};

// The layer's exception, thrown by value.
class AESDK_OpenGL_Fault {
public:
    explicit AESDK_OpenGL_Fault(AESDK_OpenGL_Err code) : err(code) {}
    AESDK_OpenGL_Err err;
};

// The text of a layer error code.
std::string ReportError(AESDK_OpenGL_Err err);

// One OpenGL context of the plug-in. Constructing it makes no context: the
// first AESDK_OpenGL_EnsureThreadInitialized does. Used by one thread at a time.
struct OGLContextBase {
    OGLContextBase();
    virtual ~OGLContextBase();
    OGLContextBase(const OGLContextBase&) = delete;
    OGLContextBase& operator=(const OGLContextBase&) = delete;

    // Makes this context current on the calling thread and points the
    // OpenGL binding at it; throws AESDK_OpenGL_Fault(ErrOSCallsFailed) when
    // the thread cannot take it. An object without a context leaves the
    // thread with none current.
    void SetPluginContext();

    bool initialized;
    std::set<gl::GLextension> extensions;

#ifdef _WIN32
    // The context's hidden window, the window's device context (which
    // carries the pixel format) and the OpenGL context made for it, and the
    // window's class, unregistered when the context goes.
    struct HWND__* hWnd;
    struct HDC__* hDC;
    struct HGLRC__* hGLRC;
    std::string windowClassName;
#else
    // This platform's context (an EGLContext).
    void* eglContext;
#endif
};

// Records the calling thread's current context on construction and makes it
// current again on destruction, flushing the plug-in's context first unless
// its bound draw framebuffer is incomplete. Never throws.
class SaveRestoreOGLContext {
public:
    SaveRestoreOGLContext();
    ~SaveRestoreOGLContext();
    SaveRestoreOGLContext(const SaveRestoreOGLContext&) = delete;
    SaveRestoreOGLContext& operator=(const SaveRestoreOGLContext&) = delete;

private:
#ifdef _WIN32
    struct HDC__* savedDC;
    struct HGLRC__* savedGLRC;
#else
    unsigned int savedApi;
    void* savedDisplay;
    void* savedDrawSurface;
    void* savedReadSurface;
    void* savedContext;
#endif
};

// Creates the object's context once, sharing objects with the parent's
// context when a parent is given, and leaves it current. The name is the
// effect's match name: on Windows the base of the hidden window's class
// name; on EGL unused. Throws
// AESDK_OpenGL_Fault(ErrOSCallsFailed) when no context can be made, leaving
// `initialized` false so that the next call tries again.
void AESDK_OpenGL_EnsureThreadInitialized(OGLContextBase& context, const OGLContextBase* parent,
                                          std::string name);

// Nothing to do: the global context goes with its last owner.
void AESDK_OpenGL_Shutdown(OGLContextBase& globalContext);

// Host images to and from textures. The upload gives a new GL_RGBA32F
// texture that the caller deletes; channels stay in the host's order (alpha
// in the first component). The download reads the bound framebuffer's
// colour attachment 0 into the output world through a host handle.
gl::GLuint AESDK_OpenGL_UploadInputWorldToTexture(AEGP_SuiteHandler& suites, int pixelFormat,
                                                  PF_LayerDef* input, PF_LayerDef* output,
                                                  PF_InData* in_data);
void AESDK_OpenGL_DownloadTextureToOutputWorld(AEGP_SuiteHandler& suites, PF_LayerDef* input,
                                               PF_LayerDef* output, PF_InData* in_data,
                                               int pixelFormat, uint16_t width, uint16_t height);

// A new w x h GL_RGBA32F texture without data, filtered linearly and clamped
// at its edges; it is left bound to GL_TEXTURE_2D.
gl::GLuint NewFloatTexture(int width, int height);

// Binds the framebuffer with the texture as its colour attachment 0, drawn to.
void AESDK_OpenGL_MakeReadyToRender(gl::GLuint framebuffer, gl::GLuint texture);
// The bound framebuffer's status as text: "OK" when complete.
std::string CheckFramebufferStatus();
// When the bound framebuffer is incomplete, shows its status to the user
// and throws the host's out-of-memory error.
void AESDK_OpenGL_ReportIfErrorFramebuffer(PF_InData* in_data, PF_OutData* out_data);

// Compiles and links a program with attributes 0 "Position" and 1 "UVs";
// throws AESDK_OpenGL_Fault(ErrShader) on a compile or link error.
gl::GLuint AESDK_OpenGL_InitShader(std::string vertexSource, std::string fragmentSource,
                                   std::string programName);
// Binds the texture on unit 0 to the program's sampler uniform of that name.
void AESDK_OpenGL_BindTextureToTarget(gl::GLuint program, int texture, std::string uniformName);
// The whole text of a file; throws AESDK_OpenGL_Fault(ErrShader) when it
// cannot be opened.
std::string ReadShaderFile(std::string path);

// The layer's debug log: printf-style, and it goes nowhere.
void log(const char* format, ...);

}  // namespace AESDK_OpenGL
