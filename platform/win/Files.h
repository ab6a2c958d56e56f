#pragma once

#include "win/Types.h"

// Temporary files, as the framework writes a cursor file before loading it. Paths are UTF-8.
// GetTempPathA gives $TMPDIR (else /tmp) with a trailing '/'; GetTempFileNameA makes a new,
// empty file there whose name starts with the prefix and returns nonzero.
namespace Tovik::Platform::Win {

DWORD GetTempPathA(DWORD size, char* buffer) noexcept;
UINT GetTempFileNameA(const char* path, const char* prefix, UINT unique,
                      char* tempFileName) noexcept;
BOOL DeleteFileA(const char* path) noexcept;

} // namespace Tovik::Platform::Win
