#include "core/files/Files.h"

#include "core/files/Path.h"
#include "system/FileSystem.h"

#include <cerrno>

namespace Tovik::System {

Core::CCharString ToNativePath(const char* path) {
    CPath native(path);
    native.ToForwardSlashes();
    return Core::CCharString(native.GetString());
}

bool FileExists(const char* path) {
    return path && Platform::PathExists(ToNativePath(path));
}

bool IsFolder(const char* path) {
    return path && Platform::IsDirectory(ToNativePath(path));
}

bool IsRegularFile(const char* path) {
    return path && Platform::IsRegularFile(ToNativePath(path));
}

int ReadRegularFile(const char* path, std::size_t maxBytes, std::string& content) {
    if (!path)
        return ENOENT;
    return Platform::ReadRegularFile(ToNativePath(path), maxBytes, content);
}

int ReadRegularFileByHeader(
    const char* path, std::size_t maxBytes, std::size_t headerBytes,
    const std::function<std::uint64_t(std::string_view header, std::uint64_t size)>& lengthOf,
    std::string& content) {
    if (!path)
        return ENOENT;
    return Platform::ReadRegularFileByHeader(ToNativePath(path), maxBytes, headerBytes, lengthOf,
                                             content);
}

bool CreateFolder(const char* path) {
    if (!path || !*path)
        return false;
    const Core::CCharString native = ToNativePath(path);
    const int error = Platform::MakeDirectory(native);
    // "Already there" is success only when what is there is a folder.
    return error == 0 || (error == EEXIST && Platform::IsDirectory(native));
}

bool CreateFolderRecursive(const char* path) {
    if (IsFolder(path))
        return true;
    CPath folder(path);
    folder.Normalize();
    folder.AddTrailingSeparator();
    if (*folder.GetString() == '\0')
        return false;
    if (CreateFolder(folder.GetString()))
        return true;
    CPath parent(folder);
    parent.GoUp();
    // A parent reached only through ".." lies above everything the path names: it either exists
    // (and the folder could not be made for another reason) or cannot be made. Stopping here
    // also keeps the recursion from climbing forever.
    char* last = parent.GetFileName();
    const bool climbing = last && last[0] == '.' && last[1] == '.' && last[2] == '\0';
    delete[] last;
    if (climbing || !CreateFolderRecursive(parent.GetString()))
        return false;
    return CreateFolder(folder.GetString());
}

} // namespace Tovik::System
