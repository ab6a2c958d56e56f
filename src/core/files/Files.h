#pragma once

#include "core/CharString.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace Tovik::System {

// Tests and creation of files and folders. Every path may use '/' or '\' as its separator
// (document paths written elsewhere work unchanged); a null path names nothing. Reentrant; they
// do I/O, so never on the audio thread.

// The path as the system takes it: every '\' becomes '/'.
Core::CCharString ToNativePath(const char* path);

// A file or folder of that name exists (symbolic links followed).
bool FileExists(const char* path);
// The path names a folder.
bool IsFolder(const char* path);
// The path names a regular file: no folder, pipe, socket or device.
bool IsRegularFile(const char* path);
// Reads a whole regular file of at most maxBytes bytes. 0 on success; otherwise an errno value,
// EINVAL when the path names no regular file (never blocks on a pipe), EFBIG past maxBytes.
// Read in proportion to the file's measured size; a file that holds more than it measures
// (those the kernel makes as they are read measure 0) is refused with EFBIG.
int ReadRegularFile(const char* path, std::size_t maxBytes, std::string& content);
// The same for a file whose format tells its length in its first headerBytes: lengthOf (the
// header as read, the measured size) answers the bytes to read in all, or 0 to refuse the file
// (EINVAL) before anything more is read.
int ReadRegularFileByHeader(
    const char* path, std::size_t maxBytes, std::size_t headerBytes,
    const std::function<std::uint64_t(std::string_view header, std::uint64_t size)>& lengthOf,
    std::string& content);
// Creates one folder. True when it was created or a folder of that name already existed; false
// when anything else is in the way (a file of that name, a missing parent, no permission).
bool CreateFolder(const char* path);
// Creates the folder and every missing folder above it. True when the folder exists afterwards.
bool CreateFolderRecursive(const char* path);

} // namespace Tovik::System
