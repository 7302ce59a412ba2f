// The WGL bodies of the context operations, on real contexts (Wine's WGL on
// llvmpipe under a virtual X server): hidden windows and their classes, the
// guard's restore, destruction, a failed attempt and its retry, and thread
// contexts sharing the global context's objects.
#include <gtest/gtest.h>

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <glbinding/gl/gl.h>

#include "glHelpers.h"
#include "glPlatform.h"
#include "render.h"

using namespace AESDK_OpenGL;

namespace {

const std::string kName = "OlvenraVorlith";

std::string classOf(HWND window)
{
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

// The number a class name of `base` ends with.
int numberOf(const std::string& className, const std::string& base)
{
    return std::stoi(className.substr(base.size()));
}

// Runs first in its own process (see the test list): the global context's
// window gets class 0, the first render thread's class 1, and a second
// global set-up in the process continues the numbering.
TEST(WglContext, ClassNumberingStartsAtZeroAndContinues)
{
    {
        OGLContextBase global;
        AESDK_OpenGL_EnsureThreadInitialized(global, nullptr, kName);
        EXPECT_EQ(classOf(global.hWnd), "OlvenraVorlith0");
        std::string threadClass;
        std::thread([&] {
            OGLContextBase threadContext;
            AESDK_OpenGL_EnsureThreadInitialized(threadContext, &global, kName);
            threadClass = classOf(threadContext.hWnd);
        }).join();
        EXPECT_EQ(threadClass, "OlvenraVorlith1");
    }
    OGLContextBase again;
    AESDK_OpenGL_EnsureThreadInitialized(again, nullptr, kName);
    EXPECT_EQ(classOf(again.hWnd), "OlvenraVorlith2");
}

TEST(WglContext, SecondInitialisationMakesNothing)
{
    OGLContextBase context;
    AESDK_OpenGL_EnsureThreadInitialized(context, nullptr, kName);
    const HWND window = context.hWnd;
    const HDC dc = context.hDC;
    const HGLRC glrc = context.hGLRC;
    const int number = numberOf(classOf(window), kName);

    wglMakeCurrent(nullptr, nullptr);
    AESDK_OpenGL_EnsureThreadInitialized(context, nullptr, kName);
    EXPECT_EQ(context.hWnd, window);
    EXPECT_EQ(context.hDC, dc);
    EXPECT_EQ(context.hGLRC, glrc);
    EXPECT_EQ(wglGetCurrentContext(), nullptr) << "the second call switched contexts";

    // No class number was used up by the second call.
    OGLContextBase next;
    AESDK_OpenGL_EnsureThreadInitialized(next, nullptr, kName);
    EXPECT_EQ(numberOf(classOf(next.hWnd), kName), number + 1);
}

TEST(WglContext, GuardRestoresWhatWasCurrent)
{
    OGLContextBase a;
    OGLContextBase b;
    AESDK_OpenGL_EnsureThreadInitialized(a, nullptr, kName);
    AESDK_OpenGL_EnsureThreadInitialized(b, nullptr, kName);

    // Nothing current: nothing current afterwards.
    wglMakeCurrent(nullptr, nullptr);
    {
        SaveRestoreOGLContext guard;
        b.SetPluginContext();
        EXPECT_EQ(wglGetCurrentContext(), b.hGLRC);
    }
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    EXPECT_EQ(wglGetCurrentDC(), nullptr);

    // The saved context still current, but on another device context of the
    // same pixel format: switched back to the saved pair.
    ASSERT_TRUE(wglMakeCurrent(a.hDC, a.hGLRC));
    {
        SaveRestoreOGLContext guard;
        ASSERT_TRUE(wglMakeCurrent(b.hDC, a.hGLRC));
    }
    EXPECT_EQ(wglGetCurrentContext(), a.hGLRC);
    EXPECT_EQ(wglGetCurrentDC(), a.hDC);
    wglMakeCurrent(nullptr, nullptr);
}

TEST(WglContext, DestroyingLeavesNothingCurrent)
{
    OGLContextBase other;
    AESDK_OpenGL_EnsureThreadInitialized(other, nullptr, kName);
    auto doomed = std::make_unique<OGLContextBase>();
    AESDK_OpenGL_EnsureThreadInitialized(*doomed, nullptr, kName);
    const std::string doomedClass = classOf(doomed->hWnd);

    ASSERT_TRUE(wglMakeCurrent(other.hDC, other.hGLRC));
    doomed.reset();
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // Its window and class went with it, on the thread that made them.
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), doomedClass.c_str(), &wc));
}

TEST(WglContext, ContextOfAnEndedThreadReleasedElsewhereUnregistersItsClass)
{
    OGLContextBase global;
    AESDK_OpenGL_EnsureThreadInitialized(global, nullptr, kName);
    auto threadContext = std::make_unique<OGLContextBase>();
    std::string threadClass;
    std::thread([&] {
        AESDK_OpenGL_EnsureThreadInitialized(*threadContext, &global, kName);
        threadClass = classOf(threadContext->hWnd);
    }).join();
    ASSERT_FALSE(threadClass.empty());

    threadContext.reset();  // on this thread, after the window's thread ended
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), threadClass.c_str(), &wc));
}

// Render threads that take their contexts from the registry and end, as a
// host's do: each thread's end is seen from the thread that releases them,
// and their contexts go with their windows' classes.
TEST(WglContext, RegisteredContextsOfEndedThreadsAreReleased)
{
    OGLContextBase global;
    AESDK_OpenGL_EnsureThreadInitialized(global, nullptr, kName);
    constexpr int kThreads = 8;
    std::vector<std::string> classes(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        std::thread([&, t] {
            const std::shared_ptr<OGLThreadContext> context = GetOrCreateThreadRenderContext();
            AESDK_OpenGL_EnsureThreadInitialized(*context, &global, kName);
            classes[t] = classOf(context->hWnd);
        }).join();
    }
    {
        std::lock_guard<std::recursive_mutex> lock(t_mutex);
        ASSERT_EQ(t_renderContexts.size(), std::size_t(kThreads));
    }

    ReleaseEndedThreadContexts();
    {
        std::lock_guard<std::recursive_mutex> lock(t_mutex);
        EXPECT_TRUE(t_renderContexts.empty()) << t_renderContexts.size() << " contexts of ended threads kept";
    }
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    for (const std::string& name : classes) {
        EXPECT_FALSE(name.empty());
        EXPECT_FALSE(GetClassInfoExA(GetModuleHandleA(nullptr), name.c_str(), &wc)) << name;
    }
}

TEST(WglContext, FailedAttemptReleasesItsPartsAndTheNextOneWorks)
{
    const std::string base = "VorlithProbe";
    OGLContextBase first;
    AESDK_OpenGL_EnsureThreadInitialized(first, nullptr, base);
    const int next = numberOf(classOf(first.hWnd), base) + 1;

    // Take the class name the next attempt will ask for.
    WNDCLASSEXA taken{};
    taken.cbSize = sizeof taken;
    taken.lpfnWndProc = DefWindowProcA;
    taken.hInstance = GetModuleHandleA(nullptr);
    const std::string takenName = base + std::to_string(next);
    taken.lpszClassName = takenName.c_str();
    ASSERT_NE(RegisterClassExA(&taken), 0);

    OGLContextBase context;
    try {
        AESDK_OpenGL_EnsureThreadInitialized(context, nullptr, base);
        FAIL() << "a taken class name was accepted";
    } catch (const AESDK_OpenGL_Fault& fault) {
        EXPECT_EQ(fault.err, ErrOSCallsFailed);
    }
    EXPECT_FALSE(context.initialized);
    EXPECT_EQ(context.hWnd, nullptr);
    EXPECT_EQ(context.hGLRC, nullptr);

    AESDK_OpenGL_EnsureThreadInitialized(context, nullptr, base);
    EXPECT_TRUE(context.initialized);
    EXPECT_EQ(classOf(context.hWnd), base + std::to_string(next + 1));
    UnregisterClassA(takenName.c_str(), GetModuleHandleA(nullptr));
}

TEST(WglContext, ThreadContextIsThreeThreeAndSharesTheGlobalObjects)
{
    OGLContextBase global;
    AESDK_OpenGL_EnsureThreadInitialized(global, nullptr, kName);
    gl::GLuint texture = 0;
    gl::glGenTextures(1, &texture);
    gl::glBindTexture(gl::GL_TEXTURE_2D, texture);
    ASSERT_NE(texture, 0u);

    gl::GLint major = 0, minor = 0;
    bool shared = false;
    std::thread([&] {
        OGLContextBase threadContext;
        AESDK_OpenGL_EnsureThreadInitialized(threadContext, &global, kName);
        threadContext.SetPluginContext();
        gl::glGetIntegerv(gl::GL_MAJOR_VERSION, &major);
        gl::glGetIntegerv(gl::GL_MINOR_VERSION, &minor);
        shared = gl::glIsTexture(texture) == gl::GL_TRUE;
    }).join();
    EXPECT_GE(major * 10 + minor, 33);
    EXPECT_TRUE(shared);

    global.SetPluginContext();
    gl::glDeleteTextures(1, &texture);
}

TEST(WglContext, InitialisationPrintsTheBindingsBlock)
{
    testing::internal::CaptureStdout();
    OGLContextBase context;
    AESDK_OpenGL_EnsureThreadInitialized(context, nullptr, kName);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("\nOpenGL Version:  ", 0), 0u) << out;
    EXPECT_NE(out.find("\nOpenGL Vendor:   "), std::string::npos);
    EXPECT_NE(out.find("\nOpenGL Renderer: "), std::string::npos);
    EXPECT_NE(out.find(" (gl.xml)\n\n"), std::string::npos);
}

}  // namespace
