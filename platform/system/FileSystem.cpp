#include "system/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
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
// to close, or -1 when nothing was opened; size is the file's measured size.
int OpenRegularFile(const char* path, std::size_t maxBytes, int& file, std::uint64_t& size) {
    file = -1;
    size = 0;
    if (!path)
        return ENOENT;
    file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0)
        return errno;
    struct stat info;
    int error = fstat(file, &info) != 0 ? errno : S_ISREG(info.st_mode) ? 0 : EINVAL;
    if (error == 0)
        size = static_cast<std::uint64_t>(info.st_size);
    if (error == 0 && size > maxBytes)
        error = EFBIG;
    return error;
}

// Appends up to length bytes read from the file's position; fewer when the file ends first.
int AppendFromFile(int file, std::size_t length, std::string& content) {
    const std::size_t start = content.size();
    content.resize(start + length);
    std::size_t done = 0;
    int error = 0;
    while (done < length) {
        const ssize_t count = read(file, content.data() + start + done, length - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            error = errno;
        if (count <= 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    content.resize(start + done);
    return error;
}

// 0 when the file ends at its position, EFBIG when it holds more, or the read's error. A few
// bytes are asked for: some of the kernel's files read only in whole records.
int CheckFileEnds(int file) {
    char bytes[64];
    ssize_t count = 0;
    do
        count = read(file, bytes, sizeof bytes);
    while (count < 0 && errno == EINTR);
    return count < 0 ? errno : count > 0 ? EFBIG : 0;
}

} // namespace

int CheckRegularFile(const char* path, std::size_t maxBytes) {
    int file = -1;
    std::uint64_t size = 0;
    const int error = OpenRegularFile(path, maxBytes, file, size);
    if (file >= 0)
        close(file);
    return error;
}

namespace {

// Opens the file as OpenRegularFile does and, when it may be read, has read (descriptor,
// measured size) read it into content, emptied first.
template <class Read>
int ReadOpenedRegularFile(const char* path, std::size_t maxBytes, std::string& content,
                          const Read& read) {
    int file = -1;
    std::uint64_t size = 0;
    int error = OpenRegularFile(path, maxBytes, file, size);
    if (file < 0)
        return error;
    content.clear();
    if (error == 0)
        error = read(file, size);
    close(file);
    return error;
}

} // namespace

int ReadRegularFile(const char* path, std::size_t maxBytes, std::string& content) {
    // Read in proportion to the size measured, in one piece; a file that holds more than it
    // measures (those the kernel makes as they are read measure 0 and may be endless) or has
    // grown since is refused rather than followed.
    return ReadOpenedRegularFile(path, maxBytes, content, [&](int file, std::uint64_t size) {
        const int error = AppendFromFile(file, static_cast<std::size_t>(size), content);
        return error == 0 ? CheckFileEnds(file) : error;
    });
}

int ReadRegularFileByHeader(const char* path, std::size_t maxBytes, std::size_t headerBytes,
                            const FileLengthOfHeader& lengthOf, std::string& content) {
    return ReadOpenedRegularFile(path, maxBytes, content, [&](int file, std::uint64_t size) {
        const int error = AppendFromFile(
            file, static_cast<std::size_t>(std::min<std::uint64_t>(headerBytes, size)), content);
        if (error != 0)
            return error;
        const std::uint64_t length =
            std::min<std::uint64_t>(lengthOf(std::string_view(content), size), size);
        if (length == 0 || length < content.size())
            return EINVAL;
        return AppendFromFile(file, static_cast<std::size_t>(length - content.size()), content);
    });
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

int FollowLinks(const char* path, std::string& target) {
    std::string at = path ? path : "";
    // As many links as the system follows in one path.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat link {};
        if (lstat(at.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
            target = at;
            return 0;
        }
        std::string read(PATH_MAX, '\0');
        const ssize_t length = readlink(at.c_str(), read.data(), read.size());
        if (length < 0)
            return errno;
        read.resize(static_cast<std::size_t>(length));
        if (read.empty() || read.front() == '/') {
            at = read;
        } else {
            const std::size_t slash = at.rfind('/');
            at = (slash == std::string::npos ? std::string() : at.substr(0, slash + 1)) + read;
        }
    }
    return ELOOP;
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
