// Window classes: application classes keyed by (name, instance), system classes by name alone.
#include "win/impl/Classes.h"

#include "win/Errors.h"
#include "win/Window.h"
#include "win/impl/Text.h"

#include <algorithm>

namespace Tovik::Platform::Win {

namespace Impl {

// Keeps the desktop's list of window classes: adds and removes application classes, finds the
// class for a new window and reads a window's class name. The lookup passes over application
// classes first and system classes second, so an application class hides a system class of the
// same name, and a nonzero atom replaces the name comparison. FindClassLocked relies on its caller
// holding the desktop mutex, while the other functions lock it themselves.
std::shared_ptr<CClassRecord> FindClassLocked(std::string_view name, ATOM atom,
                                              HINSTANCE instance) noexcept {
    auto matches = [&](const CClassRecord& each) {
        return atom ? each.atom == atom : EqualsAsciiNoCase(each.name, name);
    };
    for (bool system : {false, true}) {
        for (auto& each : Desktop().classes) {
            if (each->system == system && matches(*each) && (system || each->instance == instance))
                return each;
        }
    }
    return nullptr;
}

} // namespace Impl

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass) noexcept {
    // A name pointer below 0x10000 is an atom and not an address, so reading it as text must be
    // avoided; registration needs a real string.
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXA) || !windowClass->lpfnWndProc ||
        !windowClass->lpszClassName ||
        reinterpret_cast<std::uintptr_t>(windowClass->lpszClassName) < 0x10000 ||
        windowClass->cbClsExtra < 0 || windowClass->cbWndExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    const std::string_view name = windowClass->lpszClassName;
    // Only an application class of the same instance counts as a duplicate. Another instance may
    // use the same name, and so may an application class that hides a system one.
    for (auto& each : desktop.classes) {
        if (!each->system && each->instance == windowClass->hInstance &&
            Impl::EqualsAsciiNoCase(each->name, name)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    // Done after the duplicate check, so a refused registration adds no atom.
    const ATOM atom = Impl::AddAtomLocked(windowClass->lpszClassName);
    if (!atom) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto record = std::make_shared<Impl::CClassRecord>();
    record->name = name;
    record->atom = atom;
    record->instance = windowClass->hInstance;
    record->style = windowClass->style;
    record->proc = windowClass->lpfnWndProc;
    record->icon = windowClass->hIcon;
    record->smallIcon = windowClass->hIconSm;
    record->cursor = windowClass->hCursor;
    record->background = windowClass->hbrBackground;
    desktop.classes.push_back(std::move(record));
    return atom;
}

BOOL UnregisterClassA(const char* className, HINSTANCE instance) noexcept {
    if (!className) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    const auto atomValue = reinterpret_cast<std::uintptr_t>(className);
    // A value such as 0xC001 is matched as an atom. Null was refused above, so 0 can only mean
    // that className is text.
    const ATOM atom = atomValue < 0x10000 ? static_cast<ATOM>(atomValue) : 0;
    auto& classes = desktop.classes;
    // System classes are skipped, so trying to remove one reports that the class does not exist.
    auto it = std::find_if(classes.begin(), classes.end(), [&](const auto& each) {
        return !each->system && each->instance == instance &&
               (atom ? each->atom == atom : Impl::EqualsAsciiNoCase(each->name, className));
    });
    if (it == classes.end()) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A class stays registered for as long as its window count is above zero.
    if ((*it)->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    classes.erase(it);
    return TRUE;
}

int GetClassNameA(HWND hwnd, char* buffer, int bufferSize) noexcept {
    Impl::CDesktop& desktop = Impl::Desktop();
    std::lock_guard lock(desktop.mutex);
    Impl::CWindowRecord* window = Impl::FindWindowLocked(hwnd);
    if (!window)
        return 0;
    if (!buffer || bufferSize <= 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Copied while the mutex is still held, because the window record and its class are shared
    // state.
    return Impl::CopyToBuffer(window->windowClass->name, buffer, bufferSize);
}

} // namespace Tovik::Platform::Win
