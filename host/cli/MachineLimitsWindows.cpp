// This machine's limits on Windows: OpenGL's through a WGL context on a
// small hidden window (as the effect makes its global context), memory
// from the system's memory status.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <GL/gl.h>

#include <algorithm>

#include "MachineLimits.h"

namespace vorlith {
namespace cli {
namespace {

// Only this enum is spelled out here; the texture and viewport limits use the names gl.h already
// declares.
constexpr GLenum kMaxRenderbufferSize = 0x84E8;  // GL_MAX_RENDERBUFFER_SIZE (OpenGL 3.0)

}  // namespace

// Builds a legacy WGL context on an 8x8 window that is never shown (style 0), reads the same three
// limits as the EGL query, then tears down in reverse order: context released and deleted, DC
// released, window destroyed, class unregistered. Empty when the class cannot be registered, no
// window, DC, format or context comes, or the least side is not positive.
std::optional<GraphicsLimit> queryGraphicsLimit()
{
    const wchar_t* className = L"VorlithRenderLimits";
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    if (RegisterClassExW(&wc) == 0) {
        return std::nullopt;
    }
    std::optional<GraphicsLimit> limit;
    HWND window = CreateWindowExW(0, className, L"", 0, 0, 0, 8, 8, nullptr, nullptr, wc.hInstance, nullptr);
    HDC dc = window != nullptr ? GetDC(window) : nullptr;
    if (dc != nullptr) {
        PIXELFORMATDESCRIPTOR pfd{};
        pfd.nSize = sizeof pfd;
        pfd.nVersion = 1;
        pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
        pfd.iPixelType = PFD_TYPE_RGBA;
        pfd.cColorBits = 32;
        const int format = ChoosePixelFormat(dc, &pfd);
        // SetPixelFormat has to succeed before wglCreateContext, and a window takes a pixel format
        // only once, so each call makes its own window.
        HGLRC context = format != 0 && SetPixelFormat(dc, format, &pfd) ? wglCreateContext(dc) : nullptr;
        if (context != nullptr) {
            if (wglMakeCurrent(dc, context)) {
                GLint texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
                glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
                glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
                glGetIntegerv(kMaxRenderbufferSize, &renderbuffer);
                // A driver before OpenGL 3.0 has no renderbuffers to limit.
                if (glGetError() != GL_NO_ERROR || renderbuffer <= 0) {
                    // Example: a 2.1 driver answers the renderbuffer query with GL_INVALID_ENUM
                    // and leaves 0; falling back to the texture size keeps that 0 from becoming
                    // the minimum below.
                    renderbuffer = texture;
                }
                // Example: texture 16384, renderbuffer 16384, viewport 16384 x 16384 gives a side
                // of 16384; one smaller viewport dimension would win instead.
                const int side = std::min({texture, renderbuffer, viewport[0], viewport[1]});
                if (side > 0) {
                    const GLubyte* renderer = glGetString(GL_RENDERER);
                    limit = GraphicsLimit{side, renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "OpenGL"};
                }
                wglMakeCurrent(nullptr, nullptr);
            }
            wglDeleteContext(context);
        }
        ReleaseDC(window, dc);
    }
    if (window != nullptr) {
        DestroyWindow(window);
    }
    // Unregistering lets a later call register the same class name again instead of failing at
    // RegisterClassExW.
    UnregisterClassW(className, wc.hInstance);
    return limit;
}

std::optional<MemoryLimit> queryMemoryLimit()
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status)) {
        return std::nullopt;
    }
    MemoryLimit limit{status.ullAvailPhys, "the memory available on this machine"};
    // Example: 8 GB of free physical memory but 1.9 GB of free address space in the process gives
    // 1.9 GB, named as the address space.
    if (status.ullAvailVirtual < limit.bytes) {
        limit = MemoryLimit{status.ullAvailVirtual, "the address space left to this process"};
    }
    return limit;
}

}  // namespace cli
}  // namespace vorlith
