// The OpenGL context layer and the per-thread render contexts, on real EGL
// contexts (Mesa llvmpipe): creation and sharing, the printed block, the
// guard's restore rules, thread indices and the size-bound objects.
#include <gtest/gtest.h>

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include <glbinding/gl/gl.h>

#include "glHelpers.h"
#include "render.h"
#include "support/CallerContext.h"

using namespace gl;
using namespace AESDK_OpenGL;

namespace {

void releaseCurrent()
{
    if (eglGetCurrentContext() != EGL_NO_CONTEXT)
        eglMakeCurrent(eglGetCurrentDisplay(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

// The global context, made and destroyed around each test the way global
// set-up and set-down do.
class GlContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SaveRestoreOGLContext guard;
        global = std::make_shared<OGLContextBase>();
        AESDK_OpenGL_EnsureThreadInitialized(*global, nullptr, "OlvenraVorlith");
    }
    void TearDown() override
    {
        SaveRestoreOGLContext guard;
        {
            std::lock_guard<std::recursive_mutex> lock(t_mutex);
            t_renderContexts.clear();
        }
        global.reset();
    }

    std::shared_ptr<OGLContextBase> global;
};

// Reads one RGBA float texel of a 2D texture through a framebuffer.
std::vector<float> readTexel(GLuint texture, int x, int y)
{
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    std::vector<float> texel(4, -1.0f);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_FLOAT, texel.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    return texel;
}

// The block printed when a context is initialised: an empty line, four
// labelled lines with aligned values, and an empty line after them.
void expectDiagnosticsBlock(const std::string& block)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = block.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(block.substr(start, end - start));
    ASSERT_EQ(start, block.size()) << "the block ends with a line end";
    ASSERT_EQ(lines.size(), 6u) << block;
    EXPECT_EQ(lines[0], "");
    const char* labels[] = {"OpenGL Version:  ", "OpenGL Vendor:   ", "OpenGL Renderer: ", "OpenGL Revision: "};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(lines[k + 1].rfind(labels[k], 0), 0u) << lines[k + 1];
        EXPECT_GT(lines[k + 1].size(), std::string(labels[k]).size()) << lines[k + 1];
    }
    const std::string version = lines[1].substr(17);
    EXPECT_EQ(version.find_first_not_of("0123456789."), std::string::npos) << version;
    EXPECT_NE(version.find('.'), std::string::npos) << version;
    const std::string revision = lines[4].substr(17);
    EXPECT_EQ(revision.substr(revision.find(' ')), " (gl.xml)");
    EXPECT_EQ(lines[5], "");
}

}  // namespace

TEST(ReportError, TextsOfEveryCode)
{
    const std::pair<int, const char*> cases[] = {
        {0, "OK"},
        {1, "OS specific calls failed!"},
        {2, "OS specific unloading error!"},
        {3, "OpenGL resources failed to load!"},
        {4, "OpenGL resources failed to un-load!"},
        {5, "Appropriate OpenGL extensions not found!"},
        {6, "Shader Error!"},
        {7, "Unknown AESDK_OpenGL error!"},
        {8, "Unknown Error Code!"},
        {1000, "Unknown Error Code!"},
        {-1, "Unknown Error Code!"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(ReportError(static_cast<AESDK_OpenGL_Err>(code)), text) << code;
}

TEST(ContextInitialisation, PrintsItsBlockOnceAndKeepsItsContext)
{
    releaseCurrent();
    OGLContextBase context;
    EXPECT_FALSE(context.initialized);

    ::testing::internal::CaptureStdout();
    {
        SaveRestoreOGLContext guard;
        AESDK_OpenGL_EnsureThreadInitialized(context, nullptr, "");
        EXPECT_NE(eglGetCurrentContext(), EGL_NO_CONTEXT) << "the new context stays current";
    }
    const std::string block = ::testing::internal::GetCapturedStdout();
    expectDiagnosticsBlock(block);
    EXPECT_TRUE(context.initialized);
    EXPECT_FALSE(context.extensions.empty());
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT) << "the guard left no context current";

    // A second call makes no context, prints nothing and switches nothing.
    const void* made = context.eglContext;
    CallerContext caller;
    caller.makeCurrent();
    ::testing::internal::CaptureStdout();
    AESDK_OpenGL_EnsureThreadInitialized(context, nullptr, "OlvenraVorlith");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(context.eglContext, made);
    EXPECT_EQ(eglGetCurrentContext(), caller.context);
}

// Whatever the caller had current (nothing, or a context of its own) is
// current again after a guarded operation, also when it throws.
TEST_F(GlContextTest, GuardRestoresTheCallersContext)
{
    CallerContext caller;
    for (bool callerHasContext : {false, true}) {
        for (bool operationThrows : {false, true}) {
            if (callerHasContext)
                caller.makeCurrent();
            else
                releaseCurrent();
            const EGLContext expected = callerHasContext ? caller.context : EGL_NO_CONTEXT;
            try {
                SaveRestoreOGLContext guard;
                global->SetPluginContext();
                EXPECT_EQ(eglGetCurrentContext(), global->eglContext);
                // Leave an incomplete framebuffer bound: the switch back must still happen.
                GLuint fb = 0;
                glGenFramebuffers(1, &fb);
                glBindFramebuffer(GL_FRAMEBUFFER, fb);
                if (operationThrows)
                    throw PF_Err_OUT_OF_MEMORY;
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glDeleteFramebuffers(1, &fb);
            } catch (PF_ErrorCode) {
            }
            EXPECT_EQ(eglGetCurrentContext(), expected)
                << "caller context " << callerHasContext << ", throws " << operationThrows;
        }
    }
    releaseCurrent();
}

// The layer works on the thread's desktop OpenGL binding and gives back the
// client API the thread had bound; an object without a context of its own
// leaves the thread with none current.
TEST_F(GlContextTest, GuardKeepsTheThreadsClientApiAndContextlessObjectsReleaseTheThread)
{
    CallerContext caller;
    std::thread([&] {
        eglBindAPI(EGL_OPENGL_ES_API);
        {
            SaveRestoreOGLContext guard;
            OGLThreadContext context;
            AESDK_OpenGL_EnsureThreadInitialized(context, global.get(), "OlvenraVorlith");
            context.SetPluginContext();
        }
        EXPECT_EQ(eglQueryAPI(), static_cast<EGLenum>(EGL_OPENGL_ES_API));

        eglBindAPI(EGL_OPENGL_API);
        caller.makeCurrent();
        OGLContextBase none;
        none.SetPluginContext();
        EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    }).join();
}

TEST_F(GlContextTest, GuardWhoseContextIsStillCurrentSwitchesNothing)
{
    global->SetPluginContext();
    {
        SaveRestoreOGLContext guard;
        EXPECT_EQ(eglGetCurrentContext(), global->eglContext);
    }
    EXPECT_EQ(eglGetCurrentContext(), global->eglContext);
    releaseCurrent();
}

// A texture made on the global context is read on thread contexts made on
// other threads, which share the global context's objects.
TEST_F(GlContextTest, ThreadContextsShareTheGlobalContextsObjects)
{
    GLuint texture = 0;
    {
        SaveRestoreOGLContext guard;
        global->SetPluginContext();
        const float texel[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, texel);
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
    }

    std::vector<std::vector<float>> seen(3);
    std::vector<std::thread> threads;
    for (int k = 0; k < 3; ++k)
        threads.emplace_back([&, k] {
            SaveRestoreOGLContext guard;
            std::shared_ptr<OGLThreadContext> context = GetOrCreateThreadRenderContext();
            AESDK_OpenGL_EnsureThreadInitialized(*context, global.get(), "OlvenraVorlith");
            context->SetPluginContext();
            seen[k] = readTexel(texture, 0, 0);
        });
    for (std::thread& t : threads)
        t.join();
    for (const std::vector<float>& texel : seen)
        EXPECT_EQ(texel, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));

    SaveRestoreOGLContext guard;
    global->SetPluginContext();
    glDeleteTextures(1, &texture);
}

// Threads rendering for the first time one after another get consecutive
// indices; an index is never handed out twice, also after the registry was
// emptied, and a thread whose context was removed gets a new one.
TEST_F(GlContextTest, ThreadIndicesAreConsecutiveAndNeverReused)
{
    // The index a context is registered under.
    auto indexOf = [](const std::shared_ptr<OGLThreadContext>& context) {
        std::lock_guard<std::recursive_mutex> lock(t_mutex);
        for (const auto& [index, registered] : t_renderContexts)
            if (registered == context)
                return index;
        return -1;
    };
    auto firstRender = [&] {
        std::shared_ptr<OGLThreadContext> context;
        std::thread([&] { context = GetOrCreateThreadRenderContext(); }).join();
        return indexOf(context);
    };
    const int base = t_counter.load();
    EXPECT_EQ(firstRender(), base);
    EXPECT_EQ(firstRender(), base + 1);
    EXPECT_EQ(firstRender(), base + 2);

    std::shared_ptr<OGLThreadContext> mine = GetOrCreateThreadRenderContext();
    EXPECT_EQ(indexOf(mine), base + 3);
    EXPECT_EQ(GetOrCreateThreadRenderContext(), mine) << "the same thread keeps its context";

    {
        std::lock_guard<std::recursive_mutex> lock(t_mutex);
        t_renderContexts.clear();
    }
    EXPECT_EQ(firstRender(), base + 4);
    std::shared_ptr<OGLThreadContext> fresh = GetOrCreateThreadRenderContext();
    ASSERT_TRUE(fresh);
    EXPECT_NE(fresh, mine);
    EXPECT_EQ(indexOf(fresh), base + 3) << "a new context under the thread's own index";
}

// The framebuffer and output texture live as long as the size stays; a new
// size rebuilds them; a fresh context makes them even for a 0 x 0 input.
TEST_F(GlContextTest, SizeBoundObjectsAreRebuiltOnlyOnAChange)
{
    SaveRestoreOGLContext guard;
    std::shared_ptr<OGLThreadContext> context = GetOrCreateThreadRenderContext();
    AESDK_OpenGL_EnsureThreadInitialized(*context, global.get(), "OlvenraVorlith");
    context->SetPluginContext();

    context->ensureResourcesInitialized(0, 0);
    EXPECT_NE(context->framebuffer, 0u);
    EXPECT_NE(context->outputTexture, 0u);

    auto textureWidth = [&] {
        GLint w = -1;
        glBindTexture(GL_TEXTURE_2D, context->outputTexture);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
        return w;
    };

    context->ensureResourcesInitialized(32, 18);
    EXPECT_EQ(textureWidth(), 32);
    // Mark the output; the same size must keep it.
    AESDK_OpenGL_MakeReadyToRender(context->framebuffer, context->outputTexture);
    glClearColor(0.5f, 0.25f, 0.125f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const GLuint framebuffer = context->framebuffer;
    const GLuint texture = context->outputTexture;
    context->ensureResourcesInitialized(32, 18);
    EXPECT_EQ(context->framebuffer, framebuffer);
    EXPECT_EQ(context->outputTexture, texture);
    EXPECT_EQ(readTexel(texture, 3, 3), (std::vector<float>{0.5f, 0.25f, 0.125f, 1.0f}));

    context->ensureResourcesInitialized(64, 18);
    EXPECT_EQ(textureWidth(), 64);
    EXPECT_EQ(context->width, 64);
    EXPECT_EQ(context->height, 18);
}

TEST_F(GlContextTest, CreateQuadFillsTheSameEightyBytesForAnySize)
{
    SaveRestoreOGLContext guard;
    global->SetPluginContext();
    std::vector<std::vector<float>> contents;
    for (auto [w, h] : {std::pair<uint16_t, uint16_t>{0, 0}, {1920, 1080}}) {
        const GLuint buffer = CreateQuad(w, h);
        GLint size = 0;
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        EXPECT_EQ(size, 80);
        std::vector<float> data(20);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, 80, data.data());
        contents.push_back(data);
        glDeleteBuffers(1, &buffer);
    }
    EXPECT_EQ(contents[0], contents[1]);
    EXPECT_EQ(contents[0][15], 0.1f) << "the fourth vertex's x";
}

// Several threads make their contexts and draw into their own objects at
// the same time; each sees only its own result.
TEST_F(GlContextTest, ThreadsInitialiseAndDrawAtTheSameTime)
{
    constexpr int kThreads = 6;
    std::vector<std::vector<float>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            const float shade = static_cast<float>(k + 1) / 8.0f;
            for (int round = 0; round < 5; ++round) {
                SaveRestoreOGLContext guard;
                std::shared_ptr<OGLThreadContext> context = GetOrCreateThreadRenderContext();
                AESDK_OpenGL_EnsureThreadInitialized(*context, global.get(), "OlvenraVorlith");
                context->SetPluginContext();
                context->ensureResourcesInitialized(static_cast<uint16_t>(16 + k + round), 8);
                AESDK_OpenGL_MakeReadyToRender(context->framebuffer, context->outputTexture);
                glClearColor(shade, 0.0f, 1.0f - shade, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                seen[k] = readTexel(context->outputTexture, 2, 2);
            }
        });
    for (std::thread& t : threads)
        t.join();
    for (int k = 0; k < kThreads; ++k) {
        const float shade = static_cast<float>(k + 1) / 8.0f;
        EXPECT_EQ(seen[k], (std::vector<float>{shade, 0.0f, 1.0f - shade, 1.0f})) << "thread " << k;
    }
}
