// Huge-page tunable re-execution, the Mesa shader cache folder, and the
// command line and console as UTF-8.
#include "ProcessSetup.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Paths.h"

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

#ifndef _WIN32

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
#endif

#ifdef _WIN32
std::string utf8Of(const wchar_t* text)
{
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) {
        return {};
    }
    std::string utf8(std::size_t(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, &utf8[0], bytes, nullptr, nullptr);
    utf8.resize(std::size_t(bytes) - 1);
    return utf8;
}
#endif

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

#ifdef _WIN32
// The tunable is glibc's: Windows' allocator has no such setting, and its
// large pages need a privilege users do not hold. Nothing to do.
void reexecWithHugePages(char**) {}
#else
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
#endif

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

#ifdef _WIN32
// The OpenGL driver is the system's (under Wine, Mesa in the Linux process
// that Wine runs, with its own environment and cache): the Windows program
// has no Mesa folder to see to.
std::string ensureWritableShaderCache()
{
    return {};
}
#else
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
#endif

std::vector<std::string> commandLineArguments(int argc, char** argv)
{
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide != nullptr) {
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i) {
            args.push_back(utf8Of(wide[i]));
        }
        ::LocalFree(wide);
        return args;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

std::string environmentText(const char* name)
{
#ifdef _WIN32
    const std::wstring wideName(name, name + std::strlen(name));
    const wchar_t* value = ::_wgetenv(wideName.c_str());
    return value != nullptr ? utf8Of(value) : std::string();
#else
    return envOr(name);
#endif
}

std::string executablePath()
{
#ifdef _WIN32
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, &path[0], DWORD(path.size()));
        if (length == 0) {
            return {};
        }
        if (length < path.size()) {
            path.resize(length);
            return utf8Of(path.c_str());
        }
        path.resize(path.size() * 2);
    }
#else
    std::error_code ec;
    return textOf(fs::read_symlink("/proc/self/exe", ec));
#endif
}

#ifdef _WIN32
namespace {

// The user's console as it was, put back when the program exits.
UINT savedOutputCodePage = 0;
DWORD savedErrorMode = 0;
bool errorModeSaved = false;

void restoreConsole()
{
    if (savedOutputCodePage != 0) {
        ::SetConsoleOutputCP(savedOutputCodePage);
    }
    if (errorModeSaved) {
        ::SetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), savedErrorMode);
    }
}

}  // namespace
#endif

void prepareConsole()
{
#ifdef _WIN32
    savedOutputCodePage = ::GetConsoleOutputCP();
    ::SetConsoleOutputCP(CP_UTF8);
    const HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    if (err != INVALID_HANDLE_VALUE && ::GetConsoleMode(err, &savedErrorMode)) {
        errorModeSaved = true;
        ::SetConsoleMode(err, savedErrorMode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
    }
    std::atexit(restoreConsole);
#endif
}

}  // namespace cli
}  // namespace vorlith
