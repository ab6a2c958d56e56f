// The executable's path and temporary files.
#include "win/Files.h"

#include "win/Errors.h"
#include "win/Window.h"
#include "win/impl/Text.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace Tovik::Platform::Win {

namespace {

constexpr DWORD kMaxPath = 260; // the buffer size GetTempFileNameA's callers provide

// Copies text into a caller's buffer of size bytes; on a cut, returns size with
// ERROR_INSUFFICIENT_BUFFER, as Win32 does.
DWORD CopyPath(const std::string& text, char* buffer, DWORD size) {
    const int limit = static_cast<int>(std::min<DWORD>(size, INT_MAX));
    const int copied = Impl::CopyToBuffer(text, buffer, limit);
    if (static_cast<std::size_t>(copied) < text.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(copied);
}

} // namespace

DWORD GetModuleFileNameA(HINSTANCE module, char* buffer, DWORD size) noexcept {
    if (module) { // only the executable is known here
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string path(PATH_MAX, '\0');
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    path.resize(static_cast<std::size_t>(length));
    if (!buffer || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return CopyPath(path, buffer, size);
}

DWORD GetTempPathA(DWORD size, char* buffer) noexcept {
    const char* variable = std::getenv("TMPDIR");
    std::string path = variable && *variable ? variable : "/tmp";
    if (path.back() != '/')
        path += '/';
    if (!buffer || size <= path.size())
        return static_cast<DWORD>(path.size() + 1); // the size needed, as Win32 answers
    return CopyPath(path, buffer, size);
}

UINT GetTempFileNameA(const char* path, const char* prefix, UINT unique,
                      char* tempFileName) noexcept {
    if (!path || !tempFileName || unique != 0) { // only new unique files are made here
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string name = path;
    if (!name.empty() && name.back() != '/')
        name += '/';
    name += std::string(prefix ? prefix : "").substr(0, 3); // Win32 keeps three characters
    name += "XXXXXX";
    if (name.size() >= kMaxPath) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const int file = mkstemp(name.data());
    if (file < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    close(file);
    Impl::CopyToBuffer(name, tempFileName, static_cast<int>(kMaxPath));
    // Win32 returns the unique number used; any nonzero value says the file was made.
    return static_cast<UINT>(static_cast<unsigned char>(name[name.size() - 1])) | 1u;
}

BOOL DeleteFileA(const char* path) noexcept {
    if (!path || unlink(path) != 0) {
        SetLastError(path && errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return TRUE;
}

} // namespace Tovik::Platform::Win
