#pragma once

// The window procedures of the standard controls and what the test driver asks of them. Only
// the window system's own sources include this.

#include "win/impl/Internal.h"

#include <optional>
#include <string>

namespace Tovik::Platform::Win::Impl {

LRESULT ButtonProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT EditProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT ComboBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT StaticProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT TabControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
LRESULT TooltipProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

// Registers "Button", "Edit", "ComboBox" and "Static" on a desktop being constructed.
void AddStandardControlClasses(CDesktop& desktop);

// The user choosing an item of an open drop-down list (the list opens first when closed), or
// dismissing it; false when hwnd is no combo box or the index is out of range.
bool ChooseComboItemByUser(HWND combo, int index);
bool DismissComboByUser(HWND combo);
// The item of a drop-down list whose text is text, or -1.
int FindComboItem(HWND combo, const std::u16string& text);

// The rectangle of a tab in its control's client area; false when there is none.
bool TabItemRect(HWND tab, int index, RECT* rect);
// The tab whose text is text, or -1.
int FindTabItem(HWND tab, const std::u16string& text);

// The size of an image list's images; false for a handle that is no image list.
bool ImageListImageSize(HIMAGELIST list, SIZE* size);

// The text a tooltip shows, or nothing when it is hidden (or hwnd is no tooltip).
std::optional<std::u16string> ShownTooltipText(HWND tooltip);

} // namespace Tovik::Platform::Win::Impl
