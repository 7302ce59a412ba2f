// Files written whole, through the C runtime's descriptors: POSIX calls on
// Linux, their Microsoft C runtime twins (_wopen, _write, _commit) on
// Windows, where _commit flushes the file's buffers to disk as fsync does.
#include "FileInPlace.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "Paths.h"

namespace fs = std::filesystem;

namespace vorlith {
namespace cli {
namespace {

#ifdef _WIN32
int openForWriting(const std::string& path, bool truncate)
{
    return ::_wopen(pathOf(path).wstring().c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT | (truncate ? _O_CREAT | _O_TRUNC : 0),
                    _S_IREAD | _S_IWRITE);
}
long writeSome(int fd, const unsigned char* bytes, std::size_t size)
{
    return ::_write(fd, bytes, unsigned(std::min<std::size_t>(size, INT_MAX)));
}
int syncDescriptor(int fd) { return ::_commit(fd); }
int closeDescriptor(int fd) { return ::_close(fd); }
#else
int openForWriting(const std::string& path, bool truncate)
{
    // A symbolic link planted under the temporary name is not followed.
    return ::open(pathOf(path).c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_CREAT | O_TRUNC : 0), 0666);
}
long writeSome(int fd, const unsigned char* bytes, std::size_t size)
{
    return long(::write(fd, bytes, std::min<std::size_t>(size, SSIZE_MAX)));
}
int syncDescriptor(int fd)
{
    // A file system that cannot sync (EINVAL) has nothing more to flush.
    const int result = ::fsync(fd);
    return result != 0 && errno == EINVAL ? 0 : result;
}
int closeDescriptor(int fd) { return ::close(fd); }
#endif

// Writes every byte, then flushes to disk and closes; the errno of the
// first step that fails, or 0.
int writeWhole(int fd, const unsigned char* bytes, std::size_t size)
{
    int error = 0;
    while (size > 0 && error == 0) {
        const long written = writeSome(fd, bytes, size);
        if (written < 0) {
            if (errno != EINTR) {
                error = errno;
            }
        } else if (written == 0) {
            error = EIO;  // no progress and no reason: never spin on it
        } else {
            bytes += written;
            size -= std::size_t(written);
        }
    }
    if (error == 0 && syncDescriptor(fd) != 0) {
        error = errno;
    }
    if (closeDescriptor(fd) != 0 && error == 0) {
        error = errno;
    }
    return error;
}

[[noreturn]] void failWriting(const std::string& name, int error)
{
    throw std::runtime_error("cannot write " + name + ": " + systemReason(error));
}

}  // namespace

std::string systemReason(int error)
{
    return std::strerror(error);
}

void removeFileQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(pathOf(path), ec);
}

void writeFileInPlace(const std::string& target, const void* bytes, std::size_t size)
{
    const std::string temporary = temporaryNameFor(target);
    removeFileQuietly(temporary);  // a stale one of an earlier process of this number
    const int fd = openForWriting(temporary, true);
    if (fd < 0) {
        failWriting(target, errno);
    }
    const int error = writeWhole(fd, static_cast<const unsigned char*>(bytes), size);
    if (error != 0) {
        removeFileQuietly(temporary);
        failWriting(target, error);
    }
    moveIntoPlace(temporary, target);
}

void syncFileToDisk(const std::string& file, const std::string& name)
{
    const int fd = openForWriting(file, false);
    if (fd < 0) {
        failWriting(name, errno);
    }
    const int error = writeWhole(fd, nullptr, 0);
    if (error != 0) {
        failWriting(name, error);
    }
}

void moveIntoPlace(const std::string& from, const std::string& target)
{
    std::error_code ec;
    fs::rename(pathOf(from), pathOf(target), ec);
    if (ec) {
        removeFileQuietly(from);
        throw std::runtime_error("cannot move the written file into place as " + target + ": " + ec.message());
    }
#ifndef _WIN32
    // The new name reaches the disk with the folder's entry. The file is in
    // place and whole by now, so a folder that cannot be synced is no
    // failure of the write.
    const fs::path folder = pathOf(target).parent_path();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
#endif
}

}  // namespace cli
}  // namespace vorlith
