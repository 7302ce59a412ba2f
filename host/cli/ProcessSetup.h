// Process settings the render tool makes before anything touches OpenGL:
// transparent-huge-page backing for large allocations and a writable Mesa
// shader cache (both Linux matters), and the command line and console as
// UTF-8. The plug-in never changes process settings; the host does.
#pragma once

#include <string>
#include <vector>

namespace vorlith {
namespace cli {

// The GLIBC_TUNABLES value with glibc.malloc.hugetlb=1 added, or an empty
// string when `current` already holds that setting (the re-executed process
// sees it and goes on).
std::string tunablesWithHugePages(const std::string& current);

// When GLIBC_TUNABLES does not yet ask for huge pages, re-executes this
// program (/proc/self/exe) with the same arguments and the setting added.
// Returns only when no re-execution is needed or it failed; the tunable is
// read at process start, so it cannot be set for the running process.
void reexecWithHugePages(char** argv);

// The folder Mesa caches compiled shaders in, by its own rule:
// MESA_SHADER_CACHE_DIR, else $XDG_CACHE_HOME/mesa_shader_cache, else
// $HOME/.cache/mesa_shader_cache. Empty when none of them is set.
std::string defaultShaderCacheDir();

// Makes sure Mesa's shader cache can be written: when the default folder
// cannot be created or written, points MESA_SHADER_CACHE_DIR at a folder of
// our own under the temporary folder and returns a one-line note saying so;
// otherwise returns an empty string.
std::string ensureWritableShaderCache();

// The program's arguments as UTF-8, argv[0] first. On Windows they are taken
// from the wide command line, since main's argv is in the ANSI code page.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// An environment variable as UTF-8 (on Windows from the wide environment),
// or empty when it is not set.
std::string environmentText(const char* name);

// This program's file (UTF-8), or empty when it cannot be found.
std::string executablePath();

// On Windows, lets the console show UTF-8 text and the progress line's
// erase sequence, and puts the console back as it was when the program
// exits; nothing elsewhere.
void prepareConsole();

}  // namespace cli
}  // namespace vorlith
