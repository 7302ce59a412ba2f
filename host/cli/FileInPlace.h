// Putting a file in place whole or not at all. Bytes go to a temporary twin
// of the target in the target's folder; every write, the flush to disk and
// the close are checked, and only a complete file is renamed over the
// target. A failure removes the temporary twin, leaves whatever file had the
// target's name as it was, and throws a std::runtime_error naming the
// target and the system's reason.
#pragma once

#include <cstddef>
#include <string>

namespace vorlith {
namespace cli {

// Writes size bytes as the file target, through temporaryNameFor(target).
void writeFileInPlace(const std::string& target, const void* bytes, std::size_t size);

// Flushes a file another writer has already written and closed (a codec's)
// to disk. Throws naming `name` (the file the user asked for).
void syncFileToDisk(const std::string& file, const std::string& name);

// Renames a complete file over target and flushes the folder's entry. On
// failure the file `from` is removed.
void moveIntoPlace(const std::string& from, const std::string& target);

// Removes a file if it is there; failure to remove is not reported.
void removeFileQuietly(const std::string& path);

// The system's words for an errno value.
std::string systemReason(int error);

}  // namespace cli
}  // namespace vorlith
