// The clipboard functions over the process clipboard, and clipboard format names.
#include "win/Clipboard.h"

#include "win/Errors.h"
#include "win/Window.h"
#include "win/impl/GlobalMemory.h"
#include "win/impl/Text.h"

#include "system/SystemClipboard.h"

#include <vector>

namespace Tovik::Platform::Win {

namespace {

// The address identifies the calling thread as the clipboard's opener: CloseClipboard names no
// window, so the thread is the owner whatever window it opened with.
thread_local const char t_clipboardOwner = 0;

constexpr std::size_t kMaxFormatNameBytes = 255;

CSystemClipboard& Clipboard() {
    return CSystemClipboard::Instance();
}

BOOL Failed(DWORD error) {
    SetLastError(error);
    return FALSE;
}

UINT Register(const std::string& name) {
    if (name.empty() || name.size() > kMaxFormatNameBytes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Clipboard().RegisterFormat(name);
}

} // namespace

BOOL OpenClipboard(HWND owner) noexcept {
    if (owner && !IsWindow(owner))
        return Failed(ERROR_INVALID_WINDOW_HANDLE);
    return Clipboard().Open(&t_clipboardOwner) ? TRUE : Failed(ERROR_ACCESS_DENIED);
}

BOOL EmptyClipboard() noexcept {
    return Clipboard().Empty(&t_clipboardOwner) ? TRUE : Failed(ERROR_CLIPBOARD_NOT_OPEN);
}

BOOL CloseClipboard() noexcept {
    return Clipboard().Close(&t_clipboardOwner) ? TRUE : Failed(ERROR_CLIPBOARD_NOT_OPEN);
}

HANDLE SetClipboardData(UINT format, HANDLE block) noexcept {
    const auto memory = static_cast<HGLOBAL>(block);
    if (format == 0 || !memory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A stale or made-up handle is refused before anything reaches the clipboard.
    std::vector<std::uint8_t> bytes;
    if (!Impl::CopyGlobalBlock(memory, bytes))
        return nullptr;
    if (!Clipboard().SetData(&t_clipboardOwner, format, bytes.data(), bytes.size())) {
        SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
        return nullptr; // the caller keeps its block
    }
    GlobalFree(memory); // the clipboard owns the block now: its copy is all that stays
    return block;
}

UINT RegisterClipboardFormatW(const char16_t* name) noexcept {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string_view wide = Impl::ViewOf(name);
    const std::string utf8 = Impl::Utf16ToUtf8(wide);
    // An unpaired surrogate would register as U+FFFD and alias another name.
    if (Impl::Utf8ToUtf16(utf8) != wide) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(utf8);
}

UINT RegisterClipboardFormatA(const char* name) noexcept {
    if (!name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::string utf8(name);
    if (Impl::Utf16ToUtf8(Impl::Utf8ToUtf16(utf8)) != utf8) { // malformed UTF-8
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Register(utf8);
}

int GetClipboardFormatNameW(UINT format, char16_t* buffer, int size) noexcept {
    std::string name;
    if (!buffer || size <= 0 || !Clipboard().GetFormatName(format, name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Impl::CopyToBuffer(Impl::Utf8ToUtf16(name), buffer, size);
}

int GetClipboardFormatNameA(UINT format, char* buffer, int size) noexcept {
    std::string name;
    if (!buffer || size <= 0 || !Clipboard().GetFormatName(format, name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return Impl::CopyToBuffer(name, buffer, size);
}

} // namespace Tovik::Platform::Win
