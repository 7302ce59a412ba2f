// This platform's bodies of the context operations, on headless EGL (Mesa,
// surfaceless). Every plug-in context is a 3.2 core-profile context without
// a configuration: it has no default framebuffer, so no alpha, depth or
// stencil buffer of its own, and draws only into framebuffer objects. It
// shares objects with its parent.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <mutex>

#include <glbinding/ContextInfo.h>

#include "glHelpers.h"
#include "glPlatform.h"

namespace AESDK_OpenGL {

namespace {

// The few OpenGL entry points the context switch itself needs, taken
// straight from EGL: a switch may happen on a thread whose OpenGL binding
// points at no plug-in context.
using GetIntegervFn = void (*)(unsigned int, int*);
using CheckFramebufferStatusFn = unsigned int (*)(unsigned int);
using FlushFn = void (*)();

constexpr unsigned int kDrawFramebufferBinding = 0x8CA6;  // GL_DRAW_FRAMEBUFFER_BINDING
constexpr unsigned int kFramebuffer = 0x8D40;             // GL_FRAMEBUFFER
constexpr unsigned int kFramebufferComplete = 0x8CD5;     // GL_FRAMEBUFFER_COMPLETE

struct Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    GetIntegervFn getIntegerv = nullptr;
    CheckFramebufferStatusFn checkFramebufferStatus = nullptr;
    FlushFn flush = nullptr;
};

// The surfaceless display, opened once per process.
const Egl& egl()
{
    static Egl state;
    static std::once_flag once;
    std::call_once(once, [] {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        if (getPlatformDisplay == nullptr)
            return;
        EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE)
            return;
        state.display = display;
        state.getIntegerv = reinterpret_cast<GetIntegervFn>(eglGetProcAddress("glGetIntegerv"));
        state.checkFramebufferStatus =
            reinterpret_cast<CheckFramebufferStatusFn>(eglGetProcAddress("glCheckFramebufferStatus"));
        state.flush = reinterpret_cast<FlushFn>(eglGetProcAddress("glFlush"));
    });
    return state;
}

// Makes `target` current on this thread (no context when it is
// EGL_NO_CONTEXT). When another context is current, it is flushed first,
// unless its bound draw framebuffer is an incomplete framebuffer object;
// when `target` is already current nothing is flushed or switched.
void makeCurrentFlush(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext target)
{
    const EGLContext current = eglGetCurrentContext();
    if (current == target && eglGetCurrentSurface(EGL_DRAW) == draw && eglGetCurrentSurface(EGL_READ) == read)
        return;

    const Egl& e = egl();
    if (current != EGL_NO_CONTEXT && e.getIntegerv != nullptr) {
        int bound = 0;
        e.getIntegerv(kDrawFramebufferBinding, &bound);
        if (bound == 0 || e.checkFramebufferStatus(kFramebuffer) == kFramebufferComplete)
            e.flush();
    }

    // Releasing needs a display too: the one of the context being left.
    if (display == EGL_NO_DISPLAY)
        display = eglGetCurrentDisplay();
    if (display == EGL_NO_DISPLAY)
        display = e.display;
    if (display != EGL_NO_DISPLAY)
        eglMakeCurrent(display, draw, read, target);
}

}  // namespace

OGLContextBase::OGLContextBase() : initialized(false), eglContext(nullptr) {}

OGLContextBase::~OGLContextBase()
{
    // A context still current on this thread is freed once it is released,
    // which the caller's guard does on leaving.
    if (eglContext != nullptr)
        eglDestroyContext(egl().display, static_cast<EGLContext>(eglContext));
}

void OGLContextBase::SetPluginContext()
{
    if (eglContext == nullptr) {
        // No context of its own: the thread is left with none current.
        makeCurrentFlush(EGL_NO_DISPLAY, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        return;
    }
    // A context the thread cannot take (current on another thread, lost)
    // must not leave the render drawing into whatever context is current.
    if (eglMakeCurrent(egl().display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(eglContext)) != EGL_TRUE)
        throw AESDK_OpenGL_Fault(ErrOSCallsFailed);
    UseOpenGLBinding();
}

// The guard works on the thread's desktop OpenGL binding, whatever client
// API the thread had bound, and gives that API back on leaving.
SaveRestoreOGLContext::SaveRestoreOGLContext() : savedApi(eglQueryAPI())
{
    eglBindAPI(EGL_OPENGL_API);
    savedDisplay = eglGetCurrentDisplay();
    savedDrawSurface = eglGetCurrentSurface(EGL_DRAW);
    savedReadSurface = eglGetCurrentSurface(EGL_READ);
    savedContext = eglGetCurrentContext();
}

SaveRestoreOGLContext::~SaveRestoreOGLContext()
{
    eglBindAPI(EGL_OPENGL_API);
    makeCurrentFlush(static_cast<EGLDisplay>(savedDisplay), static_cast<EGLSurface>(savedDrawSurface),
                     static_cast<EGLSurface>(savedReadSurface), static_cast<EGLContext>(savedContext));
    if (savedApi != EGL_OPENGL_API && savedApi != EGL_NONE)
        eglBindAPI(savedApi);
}

void AESDK_OpenGL_EnsureThreadInitialized(OGLContextBase& context, const OGLContextBase* parent,
                                          std::string /*name*/)
{
    if (context.initialized)
        return;

    const Egl& e = egl();
    if (e.display == EGL_NO_DISPLAY || eglBindAPI(EGL_OPENGL_API) != EGL_TRUE)
        throw AESDK_OpenGL_Fault(ErrOSCallsFailed);

    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, 3,
        EGL_CONTEXT_MINOR_VERSION, 2,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
        EGL_NONE,
    };
    const EGLContext share = parent != nullptr ? static_cast<EGLContext>(parent->eglContext) : EGL_NO_CONTEXT;
    const EGLContext created = eglCreateContext(e.display, EGL_NO_CONFIG_KHR, share, attributes);
    if (created == EGL_NO_CONTEXT)
        throw AESDK_OpenGL_Fault(ErrOSCallsFailed);
    if (eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, created) != EGL_TRUE) {
        eglDestroyContext(e.display, created);
        throw AESDK_OpenGL_Fault(ErrOSCallsFailed);
    }

    // Until the object is initialised, a failure takes the new context
    // away again, so that the next attempt starts from nothing.
    context.eglContext = created;
    try {
        InitializeOpenGLBindings();
        context.extensions = glbinding::ContextInfo::extensions();
    } catch (...) {
        eglMakeCurrent(e.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(e.display, created);
        context.eglContext = nullptr;
        throw;
    }
    context.initialized = true;
}

}  // namespace AESDK_OpenGL
