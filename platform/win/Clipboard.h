#pragma once

#include "win/Types.h"

// The clipboard functions over the process clipboard (Tovik::Platform::CSystemClipboard, the one
// the framework's clipboard uses, so format numbers agree on both sides), and global, local and
// task memory.
//
// Clipboard: the calling thread opens it (the window given to OpenClipboard must exist; it names
// no other owner), and only that thread may empty it, put data on it and close it. There are no
// reading functions here: readers use CSystemClipboard. Deviation: SetClipboardData copies the
// block onto the clipboard and frees it at once, so the handle is stale as soon as the call
// succeeds (Win32 lets the caller read it until CloseClipboard); on failure the caller still
// owns it. Delayed rendering (a null block) is refused.
//
// Memory: a fixed block's handle is its address; a movable block's handle is a table value that
// is never reused, locked to reach the data. Every function checks the handle against the live
// blocks, so a freed, made-up or already-handed-over handle is refused (ERROR_INVALID_HANDLE)
// and never dereferenced. Local and global memory are one kind of block. Any thread may call
// these; none may be called on the audio thread (they allocate and lock).
namespace Tovik::Platform::Win {

using CLIPFORMAT = WORD;

inline constexpr UINT CF_TEXT = 1; // UTF-8 text on this system, following the "A" convention
inline constexpr UINT CF_UNICODETEXT = 13;
inline constexpr UINT CF_HDROP = 15;

BOOL OpenClipboard(HWND owner) noexcept;
BOOL EmptyClipboard() noexcept;
// Returns the (now stale) handle on success, null on failure (the caller keeps the block).
HANDLE SetClipboardData(UINT format, HANDLE block) noexcept;
BOOL CloseClipboard() noexcept;
// Names are compared byte for byte in UTF-8 and hold 1 to 255 bytes; a malformed UTF-16 name
// is refused. The same name gives the same number on every side of the process.
UINT RegisterClipboardFormatW(const char16_t* name) noexcept;
UINT RegisterClipboardFormatA(const char* name) noexcept;
// The registered name of a format, cut to fit and terminated; 0 for standard and unknown formats.
int GetClipboardFormatNameW(UINT format, char16_t* buffer, int size) noexcept;
int GetClipboardFormatNameA(UINT format, char* buffer, int size) noexcept;

inline constexpr UINT GMEM_FIXED = 0;
inline constexpr UINT GMEM_MOVEABLE = 2;
inline constexpr UINT GMEM_ZEROINIT = 0x40;
inline constexpr UINT LMEM_FIXED = 0;
inline constexpr UINT LMEM_MOVEABLE = 2;
inline constexpr UINT LMEM_ZEROINIT = 0x40;

HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes) noexcept;
// A fixed block gives its address; a movable one counts the lock (null for a zero-byte block).
void* GlobalLock(HGLOBAL block) noexcept;
// Nonzero while a movable block stays locked; FALSE with ERROR_SUCCESS once it is unlocked,
// FALSE with ERROR_NOT_LOCKED when it was not locked; TRUE for a fixed block.
BOOL GlobalUnlock(HGLOBAL block) noexcept;
std::size_t GlobalSize(HGLOBAL block) noexcept;
// Null on success (a locked block is freed too); the handle back when it is not a live block.
HGLOBAL GlobalFree(HGLOBAL block) noexcept;

HLOCAL LocalAlloc(UINT flags, std::size_t bytes) noexcept;
void* LocalLock(HLOCAL block) noexcept;
BOOL LocalUnlock(HLOCAL block) noexcept;
HLOCAL LocalFree(HLOCAL block) noexcept;

// Over the C allocator: a null block grows from nothing, a size of 0 frees and gives null.
void* CoTaskMemRealloc(void* block, std::size_t bytes) noexcept;
void CoTaskMemFree(void* block) noexcept;

} // namespace Tovik::Platform::Win
