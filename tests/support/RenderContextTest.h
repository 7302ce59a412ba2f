// A fixture with the global context and this thread's render context made
// and current for the whole test, as during a render, and both destroyed
// after it the way global set-down does.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

#include "glHelpers.h"
#include "render.h"

class RenderContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        global = std::make_shared<AESDK_OpenGL::OGLContextBase>();
        AESDK_OpenGL::AESDK_OpenGL_EnsureThreadInitialized(*global, nullptr, "OlvenraVorlith");
        context = GetOrCreateThreadRenderContext();
        AESDK_OpenGL::AESDK_OpenGL_EnsureThreadInitialized(*context, global.get(), "OlvenraVorlith");
        context->SetPluginContext();
    }
    void TearDown() override
    {
        AESDK_OpenGL::SaveRestoreOGLContext guard;
        {
            std::lock_guard<std::recursive_mutex> lock(t_mutex);
            t_renderContexts.clear();
        }
        context.reset();
        global.reset();
    }

    std::shared_ptr<AESDK_OpenGL::OGLContextBase> global;
    std::shared_ptr<OGLThreadContext> context;
};
