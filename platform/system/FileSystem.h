#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace Tovik::Platform {

// POSIX queries and changes of the file system on native paths ('/'-separated; the framework's
// file layer turns document paths into native ones before it calls these). Symbolic links are
// followed. Reentrant; they do I/O, so never on the audio thread.

// Something of that name can be reached.
bool PathExists(const char* path) noexcept;
// The path names a folder.
bool IsDirectory(const char* path) noexcept;
// The path names a regular file (no folder, pipe, socket or device).
bool IsRegularFile(const char* path) noexcept;
// Reads a whole regular file of at most maxBytes bytes into content, in proportion to the size
// it measures (one allocation of that size). 0 on success, otherwise an errno value: EINVAL for
// anything but a regular file (opened without blocking, so a pipe never stalls the caller),
// EFBIG for a larger file or one that holds more than it measures (such as the files the
// kernel makes as they are read, which measure 0). content is unspecified on failure.
int ReadRegularFile(const char* path, std::size_t maxBytes, std::string& content);
// For files whose format tells their length in their first bytes: given those bytes (fewer when
// the file is shorter) and the file's measured size, the bytes to read in all (the header
// included), or 0 to refuse the file.
using FileLengthOfHeader =
    std::function<std::uint64_t(std::string_view header, std::uint64_t size)>;
// Reads a regular file of at most maxBytes bytes as ReadRegularFile does, but first only its
// first headerBytes, and then as many bytes in all as lengthOf answers (at most the measured
// size): a file whose header is no header of the format is refused (EINVAL) having been read no
// further, and bytes beyond what the format holds are never read.
int ReadRegularFileByHeader(const char* path, std::size_t maxBytes, std::size_t headerBytes,
                            const FileLengthOfHeader& lengthOf, std::string& content);
// Whether the path names a regular file of at most maxBytes bytes, checked on the file opened
// without blocking (a pipe never stalls the caller): 0, else an errno value as ReadRegularFile
// gives. For callers that hand the path to a library that opens it itself.
int CheckRegularFile(const char* path, std::size_t maxBytes);
// Opens a regular file for writing from its start, made (mode 0666 under the umask) when missing
// and emptied otherwise, as a stdio stream the caller closes. Opened without blocking and then
// checked: a pipe, a socket or a device is refused (null, errno set; EINVAL for one that opened)
// and never waits for a reader.
std::FILE* CreateRegularFile(const char* path);
// Makes an empty regular file (mode 0666 under the umask) only when nothing of that name exists,
// in one step of the file system, so that two callers never both make it. 0 when it was made,
// otherwise the errno value (EEXIST when something of that name is already there).
int CreateNewFile(const char* path) noexcept;
// Makes one folder (mode 0777 under the process umask). 0 when it was made, otherwise the errno
// value (EEXIST when something of that name is already there).
int MakeDirectory(const char* path) noexcept;

// Where the symbolic links at path lead, link by link (a dangling one included): target is the
// first path that is no link, not normalised (the system resolves ".." after a linked folder as
// it does itself). 0, otherwise the errno value: ELOOP past as many links as the system follows
// in one path, or why a link could not be read. Writers that replace a file write through its
// links this way, so that a link stays a link.
int FollowLinks(const char* path, std::string& target);

// Tells a folder apart from every other one however it was reached (through links, "..", or
// several mount points of one file system): walks that must not visit a folder twice keep these.
struct CFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    bool operator==(const CFileIdentity& other) const noexcept = default;
    bool operator<(const CFileIdentity& other) const noexcept {
        return device != other.device ? device < other.device : inode < other.inode;
    }
};

// False when the path cannot be reached.
bool GetFileIdentity(const char* path, CFileIdentity& identity) noexcept;

} // namespace Tovik::Platform
