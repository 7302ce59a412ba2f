// Huge-page tunable re-execution and the Mesa shader cache folder.
#include "ProcessSetup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace vorlith {
namespace cli {
namespace {

constexpr const char* kHugePages = "glibc.malloc.hugetlb=1";

std::string envOr(const char* name, const std::string& fallback = {})
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : fallback;
}

// True when `dir` exists (or can be made) and a file can be created in it.
bool canWriteInto(const fs::path& dir)
{
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (!fs::is_directory(dir, ec)) {
        return false;
    }
    const fs::path probe = dir / (".vorlith-probe-" + std::to_string(::getpid()));
    bool ok = false;
    {
        std::ofstream out(probe);
        ok = static_cast<bool>(out << 'x');
    }
    fs::remove(probe, ec);
    return ok;
}

// A shared temporary folder is only ours when we own it and it is no link
// that someone else planted.
bool ownedByUs(const fs::path& dir)
{
    struct stat info {};
    return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

}  // namespace

std::string tunablesWithHugePages(const std::string& current)
{
    // Tunables are colon-separated name=value pairs.
    std::size_t start = 0;
    while (start <= current.size()) {
        std::size_t end = current.find(':', start);
        if (end == std::string::npos) {
            end = current.size();
        }
        if (current.compare(start, end - start, kHugePages) == 0) {
            return {};
        }
        start = end + 1;
    }
    return current.empty() ? std::string(kHugePages) : current + ":" + kHugePages;
}

void reexecWithHugePages(char** argv)
{
    const std::string tunables = tunablesWithHugePages(envOr("GLIBC_TUNABLES"));
    if (tunables.empty()) {
        return;
    }
    // The variable itself is the guard: the new process finds the setting
    // and does not re-execute again.
    if (::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) {
        return;
    }
    ::execv("/proc/self/exe", argv);
    // Still here: run on without huge pages rather than not at all.
}

std::string defaultShaderCacheDir()
{
    const std::string explicitDir = envOr("MESA_SHADER_CACHE_DIR");
    if (!explicitDir.empty()) {
        return explicitDir;
    }
    const std::string xdg = envOr("XDG_CACHE_HOME");
    if (!xdg.empty()) {
        return (fs::path(xdg) / "mesa_shader_cache").string();
    }
    const std::string home = envOr("HOME");
    if (!home.empty()) {
        return (fs::path(home) / ".cache" / "mesa_shader_cache").string();
    }
    return {};
}

std::string ensureWritableShaderCache()
{
    const std::string current = defaultShaderCacheDir();
    if (!current.empty() && canWriteInto(current)) {
        return {};
    }
    std::error_code ec;
    fs::path tmp = fs::temp_directory_path(ec);
    if (ec) {
        tmp = "/tmp";
    }
    const fs::path own = tmp / ("vorlith-mesa-shader-cache-" + std::to_string(::getuid()));
    if (!canWriteInto(own) || !ownedByUs(own)) {
        return "note: Mesa's shader cache (" + (current.empty() ? std::string("no folder set") : current) +
               ") is not writable, and neither is " + own.string() + ": shaders are compiled anew in every run";
    }
    ::setenv("MESA_SHADER_CACHE_DIR", own.c_str(), 1);
    return "note: Mesa's shader cache " + (current.empty() ? std::string("has no folder") : current + " is not writable") +
           "; using " + own.string();
}

}  // namespace cli
}  // namespace vorlith
