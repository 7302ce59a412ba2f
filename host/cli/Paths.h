// File names as the tool keeps them: UTF-8 text, turned into filesystem
// paths and back without the system's narrow code page. On Windows a plain
// std::string would be read in the ANSI code page, so names outside it
// (accents, other scripts) would be lost; on Linux both are byte copies.
#pragma once

#include <filesystem>
#include <string>

namespace vorlith {
namespace cli {

inline std::filesystem::path pathOf(const std::string& utf8)
{
    return std::filesystem::u8path(utf8);
}

inline std::string textOf(const std::filesystem::path& path)
{
    return path.u8string();
}

// A name in target's folder for writing it before it is renamed into place:
// starting with a dot (hidden from listings on Linux), unique to this
// process, with target's extension.
std::string temporaryNameFor(const std::string& target);

}  // namespace cli
}  // namespace vorlith
