#include "system/FileSystem.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tovik::Platform {

bool PathExists(const char* path) noexcept {
    struct stat info;
    return path && stat(path, &info) == 0;
}

bool IsDirectory(const char* path) noexcept {
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const char* path) noexcept {
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

namespace {

// Opens for reading without blocking (a FIFO or a device never holds the caller) and checks what
// was opened: 0 for a regular file of at most maxBytes, or the error. `file` is the descriptor
// to close, or -1 when nothing was opened.
int OpenRegularFile(const char* path, std::size_t maxBytes, int& file) {
    file = -1;
    if (!path)
        return ENOENT;
    file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return errno;
    struct stat info;
    int error = fstat(file, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (error == 0 && static_cast<std::uint64_t>(info.st_size) > maxBytes)
        error = EFBIG;
    return error;
}

} // namespace

int CheckRegularFile(const char* path, std::size_t maxBytes) {
    int file = -1;
    const int error = OpenRegularFile(path, maxBytes, file);
    if (file >= 0)
        close(file);
    return error;
}

int ReadRegularFile(const char* path, std::size_t maxBytes, std::string& content) {
    int file = -1;
    int error = OpenRegularFile(path, maxBytes, file);
    if (file < 0)
        return error;
    content.clear();
    char buffer[65536];
    while (error == 0) {
        const ssize_t count = read(file, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            error = errno;
        else if (count == 0)
            break;
        // The file may have grown since it was measured.
        else if (content.size() + static_cast<std::size_t>(count) > maxBytes)
            error = EFBIG;
        else
            content.append(buffer, static_cast<std::size_t>(count));
    }
    close(file);
    return error;
}

std::FILE* CreateRegularFile(const char* path) {
    if (!path) {
        errno = ENOENT;
        return nullptr;
    }
    const int file = open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (file < 0)
        return nullptr;
    struct stat info;
    int error = fstat(file, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    // Emptied only once it is known to be a regular file.
    if (error == 0 && ftruncate(file, 0) != 0)
        error = errno;
    std::FILE* stream = error == 0 ? fdopen(file, "wb") : nullptr;
    if (!stream) {
        if (error == 0)
            error = errno;
        close(file);
        errno = error;
    }
    return stream;
}

int CreateNewFile(const char* path) noexcept {
    if (!path || !*path)
        return ENOENT;
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    close(fd);
    return 0;
}

int MakeDirectory(const char* path) noexcept {
    if (!path || !*path)
        return ENOENT;
    return mkdir(path, 0777) == 0 ? 0 : errno;
}

bool GetFileIdentity(const char* path, CFileIdentity& identity) noexcept {
    struct stat info;
    if (!path || stat(path, &info) != 0)
        return false;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

} // namespace Tovik::Platform
