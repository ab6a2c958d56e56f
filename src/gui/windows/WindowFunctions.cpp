/*
 * Ties a widget pointer to a native window and reads or changes the window's styles and text. The
 * pointer travels in a movable global memory block: SetWidgetWindowProperty allocates it and hands
 * it to the window as a property, and GetWidgetFromWindowProperty locks it just long enough to
 * copy the pointer out. The property holds the block, not the widget, so removing it leaves the
 * widget alone. The two key mappings share no state with the rest.
 */
#include "gui/windows/WindowFunctions.h"

#include "core/CharString.h"
#include "core/text/WideCharConverter.h"
#include "win/Clipboard.h"
#include "win/Input.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <cstring>
#include <vector>

namespace Tovik::GUI {
namespace {

namespace Win = Platform::Win;

// Accepts null, so that the result of a property lookup or removal can be passed on unchecked.
void FreeBlock(Win::HANDLE block) {
    if (block)
        Win::GlobalFree(static_cast<Win::HGLOBAL>(block));
}

// Changes just the given bits and keeps the rest of the word: 0x50000000 with 0x10000 on becomes
// 0x50010000, and off turns it back.
void SetStyleBits(Win::HWND window, int index, Win::DWORD bits, bool on) {
    const auto style = static_cast<Win::DWORD>(Win::GetWindowLongW(window, index));
    const Win::DWORD changed = on ? style | bits : style & ~bits;
    Win::SetWindowLongW(window, index, static_cast<Win::LONG>(changed));
}

} // namespace

bool SetWidgetWindowProperty(Win::HWND window, Win::ATOM atom, void* pointer) {
    const char* name = Win::MakeIntAtom(atom);
    if (!pointer) {
        FreeBlock(Win::RemovePropA(window, name));
        return true;
    }
    const Win::HGLOBAL block =
        Win::GlobalAlloc(Win::GMEM_MOVEABLE | Win::GMEM_ZEROINIT, sizeof(void*));
    // A failed allocation is caught here too, as a null block yields no pointer when locked.
    auto* data = static_cast<void**>(Win::GlobalLock(block));
    if (!data) {
        FreeBlock(block);
        return false;
    }
    *data = pointer;
    Win::GlobalUnlock(block);
    // Replacing the property must not strand the block that held the earlier pointer.
    const Win::HANDLE previous = Win::GetPropA(window, name);
    // On failure the earlier block is left alone, since the property may still name it.
    if (!Win::SetPropA(window, name, block)) {
        FreeBlock(block);
        return false;
    }
    // Freed last, when the property already names the new block; freed sooner, the property would
    // for a while name released memory.
    if (previous != block)
        FreeBlock(previous);
    return true;
}

void* GetWidgetFromWindowProperty(Win::HWND window, Win::ATOM atom) {
    if (!window || !Win::IsWindow(window))
        return nullptr;
    const auto block = static_cast<Win::HGLOBAL>(Win::GetPropA(window, Win::MakeIntAtom(atom)));
    if (!block)
        return nullptr;
    auto* data = static_cast<void**>(Win::GlobalLock(block));
    if (!data)
        return nullptr;
    // Copied before unlocking, because the block may move once it is unlocked.
    void* pointer = *data;
    Win::GlobalUnlock(block);
    return pointer;
}

// The system answers 0 for a window it cannot read, so such a window counts as having none of the
// bits.
bool HasWindowStyle(Win::HWND window, Win::DWORD bits) {
    return (static_cast<Win::DWORD>(Win::GetWindowLongW(window, Win::GWL_STYLE)) & bits) != 0;
}

bool IsChildWindow(Win::HWND window) {
    return HasWindowStyle(window, Win::WS_CHILD);
}

bool HasTabStopStyle(Win::HWND window) {
    return HasWindowStyle(window, Win::WS_TABSTOP);
}

void SetWindowStyleBits(Win::HWND window, Win::DWORD bits, bool on) {
    SetStyleBits(window, Win::GWL_STYLE, bits, on);
}

void SetWindowExStyleBits(Win::HWND window, Win::DWORD bits, bool on) {
    SetStyleBits(window, Win::GWL_EXSTYLE, bits, on);
}

void GetWindowTextUtf8(Win::HWND window, Core::CCharString& text) {
    const int length = Win::GetWindowTextLengthW(window);
    // One extra element holds the terminator: a text of 5 units gets a buffer of 6, and an empty
    // one still gets 1.
    std::vector<char16_t> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1, u'\0');
    Win::GetWindowTextW(window, buffer.data(), static_cast<int>(buffer.size()));
    System::CWideCharConverter converter;
    text = converter.ToUTF8(buffer.data());
}

void SetWindowTextUtf8(Win::HWND window, const char* utf8) {
    if (window)
        Win::SetWindowTextA(window, utf8);
}

int GetModifierVirtualKey(int modifier) {
    switch (modifier) {
    case 0:
        return Win::VK_MENU;
    case 1:
        return Win::VK_SHIFT;
    case 3:
        return Win::VK_CONTROL;
    default:
        return 0;
    }
}

Keys::EVirtualKey VirtualKeyToKey(unsigned virtualKey) {
    constexpr unsigned kF1 = 112, kF20 = 131, kLeftWin = 91, kRightWin = 92;
    // F1 to F20 are consecutive virtual keys, so the distance carries over: 115 (F4) becomes kF1 +
    // 3. This relies on Keys numbering them consecutively too.
    if (virtualKey >= kF1 && virtualKey <= kF20)
        return static_cast<Keys::EVirtualKey>(Keys::kF1 + static_cast<int>(virtualKey - kF1));
    switch (virtualKey) {
    case Win::VK_BACK:
        return Keys::kBackspace;
    case Win::VK_TAB:
        return Keys::kTab;
    case Win::VK_RETURN:
        return Keys::kEnter;
    case Win::VK_SHIFT:
        return Keys::kShift;
    case Win::VK_CONTROL:
        return Keys::kCtrl;
    case Win::VK_MENU:
        return Keys::kAlt;
    case Win::VK_ESCAPE:
        return Keys::kEscape;
    case Win::VK_SPACE:
        return Keys::kSpace;
    case Win::VK_PRIOR:
        return Keys::kPageUp;
    case Win::VK_NEXT:
        return Keys::kPageDown;
    case Win::VK_LEFT:
        return Keys::kArrowLeft;
    case Win::VK_UP:
        return Keys::kArrowUp;
    case Win::VK_RIGHT:
        return Keys::kArrowRight;
    case Win::VK_DOWN:
        return Keys::kArrowDown;
    case Win::VK_INSERT:
        return Keys::kInsert;
    case Win::VK_DELETE:
        return Keys::kDelete;
    case kLeftWin:
    case kRightWin:
        return Keys::kCmd;
    default:
        return Keys::kUnknown;
    }
}

} // namespace Tovik::GUI
