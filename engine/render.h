// Per-thread render contexts, the registry that hands each host render
// thread its own, and the render of one frame on them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <glbinding/gl/types.h>

#include "glHelpers.h"
#include "paramValues.h"

// One render thread's OpenGL context with the objects that outlive a
// render on it: the framebuffer the frame is composited into and its float
// output texture, both at the size of the latest input. Object name 0 means
// the object does not exist. Constructing it makes no OpenGL call.
struct OGLThreadContext : public AESDK_OpenGL::OGLContextBase {
    OGLThreadContext();
    // Makes the context current on the destroying thread and deletes its objects.
    ~OGLThreadContext() override;

    // With the context current: (re)builds the framebuffer and the output
    // texture when the size differs from the stored one.
    void ensureResourcesInitialized(uint16_t width, uint16_t height);

    gl::GLuint framebuffer;
    uint16_t width;
    uint16_t height;
    gl::GLuint outputTexture;

    // The render thread the context belongs to; expired once that thread
    // has ended, when nothing will render on the context again.
    std::weak_ptr<const void> renderThread;
};

// The render threads' contexts by thread index, guarded by t_mutex, which
// also guards the handing out of indices. t_thread is -1 on a thread until
// its first render; indices come from t_counter and are never reused.
extern std::map<int, std::shared_ptr<OGLThreadContext>> t_renderContexts;
extern std::recursive_mutex t_mutex;
extern std::atomic<int> t_counter;
extern thread_local int t_thread;

// The calling thread's context, made on its first render. A thread whose
// context was removed (the registry is emptied at global set-down) gets a
// new one under its index.
std::shared_ptr<OGLThreadContext> GetOrCreateThreadRenderContext();

// Removes the contexts of render threads that have ended from the registry
// and destroys them (with their objects) on the calling thread, unless
// something else still holds one; the calling thread's current context is
// current again afterwards. Each render calls it first, so a host that
// replaces its threads keeps only the contexts of the threads it has.
void ReleaseEndedThreadContexts();

// A vertex buffer with a fixed quad of four vertices (x, y, z, u, v); the
// size arguments do not change it. The buffer stays bound.
gl::GLuint CreateQuad(uint16_t width, uint16_t height);
// Draws such a quad as a triangle strip with attributes 0 (position) and 1
// (texture coordinates); the caller binds a vertex array and a program.
void RenderQuad(gl::GLuint vertexBuffer);

// Renders one frame on the calling thread's context (current, viewport
// 0, 0, w, h set): adapts the settings to the downsample factor, makes the
// stroke target, traces the current frame and the ghost frames into routes,
// and draws, resolves and composites them into the context's output
// texture. `ghostData[g - 1]` is ghost frame g's first pixel and
// `ghostStrides[g - 1]` its row stride in bytes, for g = 1 to
// params->ghostingStrength. Rewrites params->resolution and
// params->imageSmoothing. Releases everything it made, also when it throws.
void RenderGL(const std::shared_ptr<OGLThreadContext>& context, gl::GLuint inputTexture, PF_LayerDef* current,
              ParamValues* params, float downsampleFactor, void* ghostData[], int32_t ghostStrides[],
              int pixelFormat);

// ---- the render driver ------------------------------------------------------

// The plug-in's global context (every thread context shares its objects),
// the resources folder, and the lock held around each transfer between host
// buffers and textures.
extern std::shared_ptr<AESDK_OpenGL::OGLContextBase> globalGLContext;
extern std::string resourcesPath;
extern std::recursive_mutex t_mutex_filter;

// Global set-up: makes the global context, restoring the host's context.
void initRender(PF_InData* in_data, PF_OutData* out_data);
// Global set-down: destroys every thread context and the global context and
// disposes of the per-instance data handle the host passes.
void cleanUpRender(PF_InData* in_data, PF_OutData* out_data);
// Renders one frame from `input` into `output` on the calling thread's
// context. Returns 0, or the host error: a thrown int as it is, anything
// else 4. The host's context is current again on return; a failure before
// the read-back leaves the output untouched.
int RenderCommon(PF_InData* in_data, PF_OutData* out_data, PF_LayerDef* input, PF_LayerDef* output,
                 AEGP_SuiteHandler& suites, int pixelFormat, ParamValues* values);

// The plug-in's resources folder, from the module's path the host reports.
std::string GetResourcesPath(PF_InData* in_data);

// A 32-bit xorshift generator from a fixed seed, and its value in 0..1.
uint32_t rand32();
float randFloat();

// Hooks of a render path without OpenGL; they draw nothing.
void renderARGB8(PF_LayerDef* input, PF_LayerDef* output, ParamValues values, float downsampleFactor);
void renderARGB16(PF_LayerDef* input, PF_LayerDef* output, ParamValues values, float downsampleFactor);
void renderARGB32(PF_LayerDef* input, PF_LayerDef* output, ParamValues values, float downsampleFactor);
