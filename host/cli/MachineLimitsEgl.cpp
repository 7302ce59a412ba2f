// This machine's limits on Linux: OpenGL's through a headless EGL context
// made as the effect makes its own (surfaceless Mesa display, 3.2 core
// profile, no configuration), memory from /proc and the process's limits.
#include "MachineLimits.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace vorlith {
namespace cli {
namespace {

constexpr unsigned int kMaxTextureSize = 0x0D33;       // GL_MAX_TEXTURE_SIZE
constexpr unsigned int kMaxViewportDims = 0x0D3A;      // GL_MAX_VIEWPORT_DIMS
constexpr unsigned int kMaxRenderbufferSize = 0x84E8;  // GL_MAX_RENDERBUFFER_SIZE
constexpr unsigned int kRenderer = 0x1F01;             // GL_RENDERER

using GetIntegervFn = void (*)(unsigned int, int*);
using GetStringFn = const unsigned char* (*)(unsigned int);

// A field of a "Name:   value kB" file (/proc/meminfo, /proc/self/status)
// in bytes, or 0.
std::uint64_t kilobyteField(const char* file, const std::string& name)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, name.size() + 1, name + ":") == 0) {
            std::istringstream value(line.substr(name.size() + 1));
            std::uint64_t kilobytes = 0;
            value >> kilobytes;
            return kilobytes * 1024;
        }
    }
    return 0;
}

// A number from a control group file ("max" and anything else unreadable
// give nothing).
std::optional<std::uint64_t> cgroupValue(const std::string& path)
{
    std::ifstream in(path);
    std::uint64_t value = 0;
    if (in >> value) {
        return value;
    }
    return std::nullopt;
}

}  // namespace

std::optional<GraphicsLimit> queryGraphicsLimit()
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) {
        return std::nullopt;
    }
    // The effect opens this same display later; it stays initialised for it.
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || eglInitialize(display, &major, &minor) != EGL_TRUE ||
        eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
        return std::nullopt;
    }
    const EGLint attributes[] = {
        EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 2,
        EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE,
    };
    const EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        return std::nullopt;
    }
    std::optional<GraphicsLimit> limit;
    const auto getIntegerv = reinterpret_cast<GetIntegervFn>(eglGetProcAddress("glGetIntegerv"));
    const auto getString = reinterpret_cast<GetStringFn>(eglGetProcAddress("glGetString"));
    if (getIntegerv != nullptr && getString != nullptr &&
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE) {
        int texture = 0, renderbuffer = 0, viewport[2] = {0, 0};
        getIntegerv(kMaxTextureSize, &texture);
        getIntegerv(kMaxRenderbufferSize, &renderbuffer);
        getIntegerv(kMaxViewportDims, viewport);
        const int side = std::min({texture, renderbuffer, viewport[0], viewport[1]});
        if (side > 0) {
            const unsigned char* renderer = getString(kRenderer);
            limit = GraphicsLimit{side, renderer != nullptr ? reinterpret_cast<const char*>(renderer) : "OpenGL"};
        }
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, context);
    return limit;
}

std::optional<MemoryLimit> queryMemoryLimit()
{
    std::optional<MemoryLimit> limit;
    const auto holdTo = [&](std::uint64_t bytes, const char* what) {
        if (!limit || bytes < limit->bytes) {
            limit = MemoryLimit{bytes, what};
        }
    };
    if (const std::uint64_t available = kilobyteField("/proc/meminfo", "MemAvailable")) {
        holdTo(available, "the memory available on this machine");
    }
    // ulimit -v: what is left of the address space limit.
    rlimit space{};
    if (::getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t used = kilobyteField("/proc/self/status", "VmSize");
        holdTo(space.rlim_cur > used ? space.rlim_cur - used : 0, "what is left of the address space limit");
    }
    // A control group's memory limit: version 2 ("0::/path", memory.max)
    // or version 1 ("N:memory:/path", memory.limit_in_bytes, a huge number
    // when there is none). A group's folder is at its path under the mount,
    // or at the mount itself inside a container.
    const auto holdToGroup = [&](const std::string& mount, const std::string& path, const char* maxFile,
                                 const char* usedFile) {
        for (const std::string& folder : {mount + path, mount}) {
            const auto max = cgroupValue(folder + "/" + maxFile);
            const auto used = cgroupValue(folder + "/" + usedFile);
            if (max && used) {
                holdTo(*max > *used ? *max - *used : 0, "what is left of the control group's memory limit");
                return;
            }
        }
    };
    std::ifstream groups("/proc/self/cgroup");
    std::string line;
    while (std::getline(groups, line)) {
        if (line.compare(0, 3, "0::") == 0) {
            holdToGroup("/sys/fs/cgroup", line.substr(3), "memory.max", "memory.current");
        } else if (const std::size_t at = line.find(":memory:"); at != std::string::npos) {
            holdToGroup("/sys/fs/cgroup/memory", line.substr(at + 8), "memory.limit_in_bytes", "memory.usage_in_bytes");
        }
    }
    return limit;
}

}  // namespace cli
}  // namespace vorlith
