// Window data: procedures and window longs, properties, and text.
#include "win/Errors.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Internal.h"
#include "win/impl/Text.h"
#include "win/impl/Tree.h"

#include <algorithm>
#include <vector>

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

// Stores and reads what a program attaches to a window: its procedure, styles, id, owner,
// properties and text. The long functions share a pair of locked helpers that map an index to a
// record field, and the 32-bit forms go through the pointer-sized ones. Properties are pairs of
// atom and handle kept in the record. Text is not read from the record here but asked of the
// window procedure through messages, which are sent without the desktop mutex.
bool ReadLongLocked(const CWindowRecord& window, int index, LONG_PTR& value) {
    switch (index) {
    case GWLP_WNDPROC:
        value = reinterpret_cast<LONG_PTR>(window.proc);
        return true;
    case GWLP_HWNDPARENT:
        // Win32 answers the parent of a child window and the owner of a top-level one.
        value = reinterpret_cast<LONG_PTR>(window.IsTopLevel() || !window.parent->handle
                                               ? (window.owner ? window.owner->handle : nullptr)
                                               : window.parent->handle);
        return true;
    case GWLP_ID:
        value = window.id;
        return true;
    case GWL_STYLE:
        value = static_cast<LONG>(window.style);
        return true;
    case GWL_EXSTYLE:
        value = static_cast<LONG>(window.exStyle);
        return true;
    case GWLP_USERDATA:
        value = window.userData;
        return true;
    default:
        return false;
    }
}

// Only stores the value: a new style neither repaints nor notifies the window. SetWindowPos with
// SWP_FRAMECHANGED does that afterwards. False means that the value or the index was refused and
// the record is unchanged.
bool WriteLongLocked(CWindowRecord& window, int index, LONG_PTR value) {
    switch (index) {
    case GWLP_WNDPROC:
        if (!value)
            return false;
        window.proc = reinterpret_cast<WNDPROC>(value);
        return true;
    case GWLP_HWNDPARENT: {
        if (!window.IsTopLevel())
            return false;
        // Resolved before anything is touched, so a bad handle leaves the old owner and its count
        // in place. Zero is valid and clears the owner.
        CWindowRecord* owner = value ? FindWindowLocked(reinterpret_cast<HWND>(value)) : nullptr;
        if (value && !owner)
            return false;
        // ownedCount must match the number of owner pointers to that record, so the old owner is
        // released before the new one is counted; setting the same owner again leaves its count
        // unchanged.
        if (window.owner)
            --window.owner->ownedCount;
        // An owner is stored as a top-level window: given a button's handle, the dialog around it
        // becomes the owner.
        window.owner = owner ? TopLevelOf(*owner) : nullptr;
        if (window.owner)
            ++window.owner->ownedCount;
        return true;
    }
    case GWLP_ID:
        window.id = value;
        return true;
    case GWL_STYLE:
        window.style = static_cast<DWORD>(value);
        return true;
    case GWL_EXSTYLE:
        window.exStyle = static_cast<DWORD>(value);
        if (!(window.exStyle & WS_EX_LAYERED))
            window.layeredAlpha.reset(); // as on Win32, removing the style forgets the alpha
        return true;
    case GWLP_USERDATA:
        window.userData = value;
        return true;
    default:
        return false;
    }
}

} // namespace

LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    // Zero is both a possible value and the failure result, so callers need the last error to tell
    // them apart.
    LONG_PTR value = 0;
    if (window && !ReadLongLocked(*window, index, value))
        SetLastError(ERROR_INVALID_INDEX);
    return value;
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    LONG_PTR previous = 0;
    if (!window)
        return 0;
    // Reading first gives the value to return and also rejects an unknown index, so a failure in
    // the write below concerns the value.
    if (!ReadLongLocked(*window, index, previous)) {
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    if (!WriteLongLocked(*window, index, value)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return previous;
}

LONG GetWindowLongW(HWND hwnd, int index) noexcept {
    // Keeps the low 32 bits; a pointer-sized value needs the Ptr form.
    return static_cast<LONG>(GetWindowLongPtrW(hwnd, index));
}

LONG SetWindowLongW(HWND hwnd, int index, LONG value) noexcept {
    // Styles are 32-bit: keep their bit pattern rather than sign-extending it.
    const bool style = index == GWL_STYLE || index == GWL_EXSTYLE;
    // WS_POPUP is 0x80000000, negative as a LONG; going through DWORD stores it with clear upper
    // bits. Other indexes keep their sign, so an id of -1 stays -1.
    return static_cast<LONG>(SetWindowLongPtrW(
        hwnd, index, style ? static_cast<LONG_PTR>(static_cast<DWORD>(value)) : value));
}

LRESULT CallWindowProcW(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam,
                        LPARAM lParam) noexcept {
    // A direct call on the current thread, as subclassing code needs to reach the earlier
    // procedure; a null one answers 0.
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

BOOL SetPropA(HWND hwnd, const char* name, HANDLE data) noexcept {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    if (!window)
        return FALSE;
    // The window is checked first, so a bad handle adds no atom.
    const ATOM atom = name ? AddAtomLocked(name) : 0;
    if (!atom) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& properties = window->properties;
    // One entry per name: setting a name again replaces its data in place.
    auto it = std::find_if(properties.begin(), properties.end(),
                           [&](const auto& each) { return each.first == atom; });
    if (it != properties.end())
        it->second = data;
    else
        properties.emplace_back(atom, data);
    return TRUE;
}

namespace {
// Looks the atom up without creating it, so asking for an unknown name leaves no trace. Null means
// a missing entry or a stored null alike. Removing drops only the entry; the data behind the
// handle stays the caller's concern.
HANDLE TakeProp(HWND hwnd, const char* name, bool remove) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    const ATOM atom = window && name ? FindAtomLocked(name) : 0;
    if (!atom)
        return nullptr;
    auto& properties = window->properties;
    auto it = std::find_if(properties.begin(), properties.end(),
                           [&](const auto& each) { return each.first == atom; });
    if (it == properties.end())
        return nullptr;
    const HANDLE data = it->second;
    if (remove)
        properties.erase(it);
    return data;
}
} // namespace

HANDLE GetPropA(HWND hwnd, const char* name) noexcept {
    return TakeProp(hwnd, name, false);
}

HANDLE RemovePropA(HWND hwnd, const char* name) noexcept {
    return TakeProp(hwnd, name, true);
}

BOOL SetWindowTextW(HWND hwnd, const char16_t* text) noexcept {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The procedure decides what the text becomes, and its answer is the result. The pointer has
    // to stay valid for the length of the send.
    return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

BOOL SetWindowTextA(HWND hwnd, const char* text) noexcept {
    // The local string holds the converted text until the send is over. A null text is passed on
    // as null and not as an empty string.
    const std::u16string wide = Utf8ToUtf16(text);
    return SetWindowTextW(hwnd, text ? wide.c_str() : nullptr);
}

int GetWindowTextLengthW(HWND hwnd) noexcept {
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH));
}

int GetWindowTextW(HWND hwnd, char16_t* buffer, int bufferSize) noexcept {
    if (!buffer || bufferSize <= 0)
        return 0;
    // Set before the handle check, so a failed call leaves an empty string in the buffer.
    buffer[0] = u'\0';
    if (!IsWindow(hwnd)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // The procedure may answer anything: never trust its count beyond the buffer.
    const LRESULT copied =
        Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferSize), reinterpret_cast<LPARAM>(buffer));
    // Ends the text whatever the procedure wrote. With a buffer of 8, a reported 20 becomes 7 and
    // a reported -1 becomes 0.
    buffer[bufferSize - 1] = u'\0';
    return static_cast<int>(std::clamp<LRESULT>(copied, 0, bufferSize - 1));
}

int GetWindowTextA(HWND hwnd, char* buffer, int bufferSize) noexcept {
    if (!buffer || bufferSize <= 0)
        return 0;
    buffer[0] = '\0';
    const int length = GetWindowTextLengthW(hwnd);
    // One unit more than the reported length, for the terminator: 5 units of text need 6. A
    // negative answer counts as 0, and text that grows before the next call is cut to this size.
    std::vector<char16_t> wide(static_cast<std::size_t>(std::max(length, 0)) + 1);
    const int copied = GetWindowTextW(hwnd, wide.data(), static_cast<int>(wide.size()));
    // The whole text is converted before it is fitted to the buffer, because bufferSize counts
    // UTF-8 bytes: one UTF-16 unit can take up to three of them.
    return CopyToBuffer(
        Utf16ToUtf8(std::u16string_view(wide.data(), static_cast<std::size_t>(copied))), buffer,
        bufferSize);
}

} // namespace Tovik::Platform::Win
