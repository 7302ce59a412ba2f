// UTF-8 file names and the temporary names files are written under.
#include "Paths.h"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

namespace vorlith {
namespace cli {

std::string temporaryNameFor(const std::string& target)
{
#ifdef _WIN32
    const long pid = long(::_getpid());
#else
    const long pid = long(::getpid());
#endif
    const std::filesystem::path path = pathOf(target);
    const std::string name = "." + textOf(path.stem()) + ".vorlith-" + std::to_string(pid) + textOf(path.extension());
    return textOf(path.parent_path() / pathOf(name));
}

}  // namespace cli
}  // namespace vorlith
