#include "system/FileSystem.h"

#include <cerrno>
#include <sys/stat.h>

namespace Tovik::Platform {

bool PathExists(const char* path) noexcept {
    struct stat info;
    return path && stat(path, &info) == 0;
}

bool IsDirectory(const char* path) noexcept {
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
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
