/*
 * Prepares the benchmark process before it measures anything. PrepareProcess first makes sure
 * glibc's huge-page tunable is in GLIBC_TUNABLES, re-executing the program once when it has to add
 * it; an environment marker stops the re-executed process from trying again. It then checks that
 * the shader cache folder, resolved as Mesa resolves it, can be written, and otherwise falls back
 * to a per-user folder under the temporary folder.
 */
#include "BenchProcess.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace vorlith {
namespace bench {

namespace {

constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";
constexpr const char* kReexecuted = "VORLITH_BENCH_REEXECUTED";

std::string envOr(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool asksForHugePages(const std::string& tunables)
{
    // Colon-separated name=value pairs.
    size_t start = 0;
    while (start <= tunables.size()) {
        size_t end = tunables.find(':', start);
        if (end == std::string::npos)
            end = tunables.size();
        // Matches whole fields only: "a=1:glibc.malloc.hugetlb=1" matches on its second field. An
        // empty string compares one empty field and returns false.
        if (tunables.compare(start, end - start, kHugePages) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

bool canWriteInto(const fs::path& dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec))
        return false;
    // The process id keeps probes of concurrent runs apart.
    const fs::path probe = dir / (".vorlith-bench-probe-" + std::to_string(::getpid()));
    bool ok = false;
    {
        std::ofstream out(probe);
        // The inner block closes the file before the probe is removed.
        ok = static_cast<bool>(out << 'x');
    }
    fs::remove(probe, ec);
    return ok;
}

// Mesa's own rule for its cache folder.
std::string shaderCacheDir()
{
    if (const std::string dir = envOr("MESA_SHADER_CACHE_DIR"); !dir.empty())
        return dir;
    if (const std::string xdg = envOr("XDG_CACHE_HOME"); !xdg.empty())
        return (fs::path(xdg) / "mesa_shader_cache").string();
    if (const std::string home = envOr("HOME"); !home.empty())
        return (fs::path(home) / ".cache" / "mesa_shader_cache").string();
    return "";
}

void ensureWritableShaderCache()
{
    const std::string current = shaderCacheDir();
    // Mesa's own folder is kept whenever it can be written.
    if (!current.empty() && canWriteInto(current))
        return;
    std::error_code ec;
    fs::path own = fs::temp_directory_path(ec);
    if (ec)
        own = "/tmp";
    own /= "vorlith-mesa-shader-cache-" + std::to_string(::getuid());
    struct stat info {};
    // lstat does not follow symbolic links, so the folder is refused if a link stands in its place
    // or another user owns it.
    if (!canWriteInto(own) || ::lstat(own.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        std::fprintf(stderr, "note: Mesa's shader cache (%s) is not writable, and neither is %s: shaders are compiled in every frame\n",
                     current.empty() ? "no folder set" : current.c_str(), own.c_str());
        return;
    }
    ::setenv("MESA_SHADER_CACHE_DIR", own.c_str(), 1);
    std::fprintf(stderr, "note: Mesa's shader cache (%s) is not writable; using %s\n",
                 current.empty() ? "no folder set" : current.c_str(), own.c_str());
}

}  // namespace

void PrepareProcess(char** argv)
{
    const std::string tunables = envOr("GLIBC_TUNABLES");
    // Skipped when the tunable is already set, or when the marker shows this is the re-executed
    // process.
    if (!asksForHugePages(tunables) && envOr(kReexecuted).empty()) {
        const std::string wanted = tunables.empty() ? kHugePages : tunables + ":" + kHugePages;
        // execv returns only on failure; otherwise the new image starts over with both variables
        // set.
        if (::setenv("GLIBC_TUNABLES", wanted.c_str(), 1) == 0 && ::setenv(kReexecuted, "1", 1) == 0)
            ::execv("/proc/self/exe", argv);
        // Still here: measure without huge pages rather than not at all.
        std::fprintf(stderr, "note: could not re-execute with %s; large allocations use ordinary pages\n", kHugePages);
    }
    ensureWritableShaderCache();
}

}  // namespace bench
}  // namespace vorlith
