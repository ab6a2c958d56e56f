#pragma once

// Menu records, kept in the desktop's handle table and guarded by the desktop mutex.

#include "win/UserAgent.h"
#include "win/impl/Internal.h"

#include <string>
#include <vector>

namespace Tovik::Platform::Win::Impl {

struct SMenuItem {
    UINT type = 0;
    UINT state = 0;
    UINT id = 0;
    HMENU subMenu = nullptr;
    HBITMAP checkedBitmap = nullptr;
    HBITMAP uncheckedBitmap = nullptr;
    HBITMAP bitmap = nullptr;
    std::uintptr_t data = 0; // the caller's, never interpreted
    std::u16string text;
};

struct SMenuRecord {
    HMENU handle = nullptr;
    bool popup = false;
    std::vector<SMenuItem> items;
    DWORD style = 0;
    UINT maxHeight = 0;
    HBRUSH background = nullptr;
    DWORD helpId = 0;
    std::uintptr_t data = 0; // the caller's, never interpreted
};

// With the desktop mutex held: the record of a live menu, else null with the last error set.
SMenuRecord* FindMenuLocked(HMENU menu) noexcept;
// With the desktop mutex held: removes a menu and its sub-menus (each once).
void DestroyMenuLocked(SMenuRecord& menu);
std::string DescribeMenuLocked(const SMenuRecord& menu);

// The popup menu this thread shows while the steps of its request run (the innermost when one
// opens inside another); null when none is open.
struct SOpenMenu {
    const CMenuView* view = nullptr;
    HWND owner = nullptr;
    POINT screen{};
};
const SOpenMenu* OpenMenuOfThisThread() noexcept;

} // namespace Tovik::Platform::Win::Impl
