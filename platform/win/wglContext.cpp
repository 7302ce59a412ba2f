// This platform's bodies of the context operations, on Win32 and WGL. Every
// plug-in context gets a small hidden window of its own, whose device
// context carries the pixel format the OpenGL context is made for. The
// global context is a plain wglCreateContext context; each render thread's
// context is a 3.3 context made with wglCreateContextAttribsARB that shares
// the global context's objects through wglShareLists.
//
// All contexts are made on one pixel format of one driver, so the entry
// points resolved once for the shared OpenGL binding serve every context.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include <glbinding/ContextInfo.h>

#include "glHelpers.h"
#include "glPlatform.h"

namespace AESDK_OpenGL {

namespace {

using GetExtensionsStringFn = const char*(WINAPI*)(HDC);
using CreateContextAttribsFn = HGLRC(WINAPI*)(HDC, HGLRC, const int*);

constexpr int kContextMajorVersion = 0x2091;  // WGL_CONTEXT_MAJOR_VERSION_ARB
constexpr int kContextMinorVersion = 0x2092;  // WGL_CONTEXT_MINOR_VERSION_ARB

// Appended to the next hidden window's class name; never reset while the
// plug-in is loaded, so no two windows of the process share a class.
std::atomic<int> windowClassCounter{0};

// Looked up while a context without a parent (the global one) is made, at
// global set-up before any render; read by the thread contexts that follow.
std::atomic<GetExtensionsStringFn> extensionsStringEntry{nullptr};
std::atomic<CreateContextAttribsFn> createContextAttribsEntry{nullptr};

// A WGL extension entry point of the current context, or null.
template <typename Fn>
Fn lookUp(const char* name)
{
    // Through the generic function pointer type, as wglGetProcAddress's
    // result is meant to be converted.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(wglGetProcAddress(name)));
}

[[noreturn]] void fail() { throw AESDK_OpenGL_Fault(ErrOSCallsFailed); }

// Registers a new window class named after `baseName` and creates a hidden
// 8 x 8 window of it. The class name is handed back through `className`
// as soon as the class exists, so that a failed window creation can still
// unregister it.
HWND createHiddenWindow(std::string baseName, std::string& className)
{
    const int number = windowClassCounter.fetch_add(1);
    const std::string name = baseName + std::to_string(number);

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(WNDCLASSEXA);
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DefWindowProcA;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hIcon = nullptr;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = name.c_str();
    wc.hIconSm = nullptr;
    if (RegisterClassExA(&wc) == 0)
        fail();
    className = name;

    HWND window = CreateWindowExA(WS_EX_APPWINDOW | WS_EX_WINDOWEDGE, name.c_str(), "OpenGL-using FBOs in AE", 0,
                                  0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    if (window == nullptr)
        fail();
    return window;
}

// Deletes a context that could not be made ready, leaving none current.
[[noreturn]] void failWithContext(HGLRC context)
{
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    fail();
}

// Sets the pixel format on `dc` and makes an OpenGL context for it, current
// on the calling thread: without a parent, a plain context (and the WGL
// entry points every later context needs are looked up); with a parent, a
// 3.3 context sharing the parent's objects.
HGLRC createWGLContext(HDC dc, HGLRC parent)
{
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 8;

    const int format = ChoosePixelFormat(dc, &pfd);
    if (format == 0 || !SetPixelFormat(dc, format, &pfd))
        fail();

    if (parent == nullptr) {
        HGLRC context = wglCreateContext(dc);
        if (context == nullptr)
            fail();
        if (!wglMakeCurrent(dc, context)) {
            GetLastError();
            failWithContext(context);
        }
        const auto getExtensions = lookUp<GetExtensionsStringFn>("wglGetExtensionsStringARB");
        extensionsStringEntry.store(getExtensions);
        if (getExtensions == nullptr)
            failWithContext(context);
        const char* extensions = getExtensions(dc);
        const std::string copy = extensions != nullptr ? extensions : "";
        if (copy.find("WGL_ARB_create_context") != std::string::npos)
            createContextAttribsEntry.store(lookUp<CreateContextAttribsFn>("wglCreateContextAttribsARB"));
        // Without the entry point no render thread could get a context.
        if (createContextAttribsEntry.load() == nullptr)
            failWithContext(context);
        return context;
    }

    // A parent without a global context made first in the process has no
    // entry point to create with: refused like a driver without one.
    const CreateContextAttribsFn createWithAttributes = createContextAttribsEntry.load();
    if (createWithAttributes == nullptr)
        fail();
    const int attributes[] = {kContextMajorVersion, 3, kContextMinorVersion, 3, 0};
    HGLRC context = createWithAttributes(dc, nullptr, attributes);
    if (context == nullptr)
        fail();
    // Shared before it is first made current: a context that has been
    // current may refuse to take the parent's objects (Wine's WGL does).
    if (!wglShareLists(parent, context))
        failWithContext(context);
    if (!wglMakeCurrent(dc, context)) {
        GetLastError();
        failWithContext(context);
    }
    return context;
}

// Releases what the object holds on this platform: its OpenGL context
// (leaving no context current on the calling thread), its device context,
// and its window and class. A window belongs to the thread that made it
// and only that thread can destroy it; another thread leaves it, and its
// class, to go when the owning thread ends.
void releasePlatform(OGLContextBase& c)
{
    if (c.hGLRC != nullptr) {
        if (!wglMakeCurrent(nullptr, nullptr))
            GetLastError();
        if (!wglDeleteContext(c.hGLRC))
            GetLastError();
        c.hGLRC = nullptr;
    }
    if (c.hDC != nullptr) {
        ReleaseDC(c.hWnd, c.hDC);
        c.hDC = nullptr;
    }
    // A window ends with the thread that made it: a render thread's context
    // released after its thread ended has only its class left to unregister
    // (else a later load of the plug-in, numbering from 0 again, would find
    // the name taken). A live window of another thread stays with it.
    if (c.hWnd != nullptr && !IsWindow(c.hWnd)) {
        c.hWnd = nullptr;
    }
    if (c.hWnd != nullptr && GetWindowThreadProcessId(c.hWnd, nullptr) == GetCurrentThreadId()) {
        DestroyWindow(c.hWnd);
        c.hWnd = nullptr;
    }
    if (c.hWnd == nullptr && !c.windowClassName.empty()) {
        UnregisterClassA(c.windowClassName.c_str(), GetModuleHandleA(nullptr));
        c.windowClassName.clear();
    }
}

}  // namespace

OGLContextBase::OGLContextBase() : initialized(false), hWnd(nullptr), hDC(nullptr), hGLRC(nullptr) {}

OGLContextBase::~OGLContextBase() { releasePlatform(*this); }

void OGLContextBase::SetPluginContext()
{
    if (hGLRC == nullptr) {
        // No context of its own: the thread is left with none current.
        wglMakeCurrent(nullptr, nullptr);
        return;
    }
    // A context the thread cannot take (current on another thread) must
    // not leave the render drawing into whatever context is current.
    if (!wglMakeCurrent(hDC, hGLRC))
        throw AESDK_OpenGL_Fault(ErrOSCallsFailed);
    UseOpenGLBinding();
}

SaveRestoreOGLContext::SaveRestoreOGLContext()
{
    savedGLRC = wglGetCurrentContext();
    savedDC = wglGetCurrentDC();
}

SaveRestoreOGLContext::~SaveRestoreOGLContext()
{
    if (wglGetCurrentContext() == savedGLRC && wglGetCurrentDC() == savedDC)
        return;
    // With nothing saved, this leaves no context current.
    if (!wglMakeCurrent(savedDC, savedGLRC))
        GetLastError();
}

void AESDK_OpenGL_EnsureThreadInitialized(OGLContextBase& context, const OGLContextBase* parent, std::string name)
{
    if (context.initialized)
        return;

    // A failed attempt releases what it made, so that the next one starts
    // from nothing (with a new window and class).
    try {
        context.hWnd = createHiddenWindow(name, context.windowClassName);
        context.hDC = GetDC(context.hWnd);
        // A parent that has no context yet has nothing to share.
        if (parent != nullptr && parent->hGLRC == nullptr)
            throw AESDK_OpenGL_Fault(ErrOSCallsFailed);
        context.hGLRC = createWGLContext(context.hDC, parent != nullptr ? parent->hGLRC : nullptr);
        wglMakeCurrent(context.hDC, context.hGLRC);
        InitializeOpenGLBindings();
        context.extensions = glbinding::ContextInfo::extensions();
    } catch (...) {
        releasePlatform(context);
        throw;
    }
    context.initialized = true;
}

}  // namespace AESDK_OpenGL
