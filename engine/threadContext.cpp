#include "render.h"

#include <cxxabi.h>

#include <memory>
#include <new>
#include <vector>

#include <glbinding/gl/gl.h>

using namespace gl;

// This module's handle for the runtime's exit lists.
extern "C" void* __dso_handle;

std::map<int, std::shared_ptr<OGLThreadContext>> t_renderContexts;
std::recursive_mutex t_mutex;
std::atomic<int> t_counter{0};
thread_local int t_thread = -1;

OGLThreadContext::OGLThreadContext() : framebuffer(0), width(0), height(0), outputTexture(0) {}

OGLThreadContext::~OGLThreadContext()
{
    if (!initialized)
        return;  // never had a context, so it made no object
    try {
        SetPluginContext();
    } catch (const AESDK_OpenGL::AESDK_OpenGL_Fault&) {
        return;  // its names cannot be reached from here; the context goes with its objects
    }
    if (outputTexture != 0)
        glDeleteTextures(1, &outputTexture);
    if (framebuffer != 0)
        glDeleteFramebuffers(1, &framebuffer);
}

void OGLThreadContext::ensureResourcesInitialized(uint16_t newWidth, uint16_t newHeight)
{
    const bool changed = newWidth != width || newHeight != height;
    width = newWidth;
    height = newHeight;

    if (changed) {
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (framebuffer != 0) {
            glDeleteFramebuffers(1, &framebuffer);
            framebuffer = 0;
        }
        if (outputTexture != 0) {
            glDeleteTextures(1, &outputTexture);
            outputTexture = 0;
        }
    }
    if (framebuffer == 0) {
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    }
    if (outputTexture == 0)
        outputTexture = AESDK_OpenGL::NewFloatTexture(width, height);
}

namespace {

// The calling thread's lifetime token: a context holds it weakly, so that
// the context's thread having ended can be told from any thread. Its end
// touches nothing but its own count, whatever is torn down by then.
//
// The token lives on the heap and is handed to the runtime's thread-exit
// list directly, rather than kept in a thread_local object: MinGW's
// thread_local storage is freed before the thread's destructors run, so a
// thread_local shared_ptr would be destroyed from freed memory on every
// render thread's end in a Windows host. The thread_local here is a plain
// pointer, which needs no destructor.
void endThreadLifetime(void* token)
{
    delete static_cast<std::shared_ptr<const void>*>(token);
}

const std::shared_ptr<const void>& threadLifetime()
{
    thread_local std::shared_ptr<const void>* lifetime = nullptr;
    if (lifetime == nullptr) {
        auto token = std::make_unique<std::shared_ptr<const void>>(std::make_shared<char>(0));
        // The runtime keeps this module loaded until the thread has ended.
        if (__cxxabiv1::__cxa_thread_atexit(endThreadLifetime, token.get(), &__dso_handle) != 0)
            throw std::bad_alloc();
        lifetime = token.release();
    }
    return *lifetime;
}

}  // namespace

std::shared_ptr<OGLThreadContext> GetOrCreateThreadRenderContext()
{
    std::lock_guard<std::recursive_mutex> lock(t_mutex);
    if (t_thread == -1)
        t_thread = t_counter.fetch_add(1);
    const auto found = t_renderContexts.find(t_thread);
    if (found != t_renderContexts.end() && found->second)
        return found->second;
    auto context = std::make_shared<OGLThreadContext>();
    context->renderThread = threadLifetime();
    t_renderContexts[t_thread] = context;
    return context;
}

void ReleaseEndedThreadContexts()
{
    std::vector<std::shared_ptr<OGLThreadContext>> ended;
    {
        std::lock_guard<std::recursive_mutex> lock(t_mutex);
        for (auto entry = t_renderContexts.begin(); entry != t_renderContexts.end();) {
            if (entry->second && entry->second->renderThread.expired()) {
                ended.push_back(std::move(entry->second));
                entry = t_renderContexts.erase(entry);
            } else {
                ++entry;
            }
        }
    }
    if (ended.empty())
        return;
    // Outside the lock, so that other threads take their contexts meanwhile;
    // each destructor makes its context current here to delete its objects.
    AESDK_OpenGL::SaveRestoreOGLContext guard;
    ended.clear();
}

namespace {

// Four vertices of position (x, y, z) and texture coordinates (u, v).
const float kQuad[4][5] = {
    {0.5f, 0.5f, 0.0f, 0.0f, 0.0f},
    {0.8f, 0.5f, 0.0f, 1.0f, 0.0f},
    {0.8f, 0.8f, 0.0f, 0.0f, 1.0f},
    {0.1f, 0.8f, 0.0f, 1.0f, 1.0f},
};

}  // namespace

GLuint CreateQuad(uint16_t /*width*/, uint16_t /*height*/)
{
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kQuad, kQuad, GL_STATIC_DRAW);
    return buffer;
}

void RenderQuad(GLuint vertexBuffer)
{
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(0);
    glDisableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}
