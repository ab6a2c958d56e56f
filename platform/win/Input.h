#pragma once

#include "win/Types.h"

// Focus, activation, capture, key state, the US keyboard layout, mouse tracking, cursors and
// icons.
//
// Focus, the active window and the capture belong to a thread; the foreground window, the mouse
// position and the "hardware" key and button state belong to the desktop. Focus, activation and
// capture calls take windows of the calling thread only (another thread's window fails them).
// GetKeyState and GetKeyboardState read the calling thread's state, which changes as input
// messages are removed from its queue; GetAsyncKeyState reads the hardware state, atomically,
// from any thread, and always reports the physical mouse buttons, also when they are swapped.
// Both states keep the left and right modifier keys beside the generic ones.
//
// Cursors and icons are records: nothing is drawn. Standard cursors and icons are shared, so
// destroying one succeeds and leaves it valid. A cursor file is read as a validated header only
// (every offset and size checked against the file); anything inconsistent gives null.
//
// Deviations from Win32: one keyboard layout (US); no non-client mouse messages; the cursor is
// never shown.
namespace Tovik::Platform::Win {

// WM_ACTIVATE
inline constexpr WORD WA_INACTIVE = 0;
inline constexpr WORD WA_ACTIVE = 1;
inline constexpr WORD WA_CLICKACTIVE = 2;

// WM_NCHITTEST beside those of Messages.h
inline constexpr LRESULT HTTRANSPARENT = -1;

// Mouse message flags
inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;
inline constexpr WPARAM MK_SHIFT = 0x0004;
inline constexpr WPARAM MK_CONTROL = 0x0008;
inline constexpr WPARAM MK_MBUTTON = 0x0010;
inline constexpr WPARAM MK_XBUTTON1 = 0x0020;
inline constexpr WPARAM MK_XBUTTON2 = 0x0040;

inline constexpr short WHEEL_DELTA = 120;

// Virtual keys
inline constexpr int VK_LBUTTON = 0x01;
inline constexpr int VK_RBUTTON = 0x02;
inline constexpr int VK_MBUTTON = 0x04;
inline constexpr int VK_XBUTTON1 = 0x05;
inline constexpr int VK_XBUTTON2 = 0x06;
inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;

// TrackMouseEvent
inline constexpr DWORD TME_HOVER = 0x00000001;
inline constexpr DWORD TME_LEAVE = 0x00000002;
inline constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;

// Standard cursors and icons (resource ids passed as names)
inline const char* MakeIntResourceA(WORD id) noexcept {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(id));
}
inline const char* const IDC_ARROW = MakeIntResourceA(32512);
inline const char* const IDC_IBEAM = MakeIntResourceA(32513);
inline const char* const IDC_WAIT = MakeIntResourceA(32514);
inline const char* const IDC_CROSS = MakeIntResourceA(32515);
inline const char* const IDC_UPARROW = MakeIntResourceA(32516);
inline const char* const IDC_SIZENWSE = MakeIntResourceA(32642);
inline const char* const IDC_SIZENESW = MakeIntResourceA(32643);
inline const char* const IDC_SIZEWE = MakeIntResourceA(32644);
inline const char* const IDC_SIZENS = MakeIntResourceA(32645);
inline const char* const IDC_SIZEALL = MakeIntResourceA(32646);
inline const char* const IDC_NO = MakeIntResourceA(32648);
inline const char* const IDC_HAND = MakeIntResourceA(32649);
inline const char* const IDC_APPSTARTING = MakeIntResourceA(32650);
inline const char* const IDI_APPLICATION = MakeIntResourceA(32512);
inline const char* const IDI_ERROR = MakeIntResourceA(32513);
inline const char* const IDI_QUESTION = MakeIntResourceA(32514);
inline const char* const IDI_WARNING = MakeIntResourceA(32515);
inline const char* const IDI_INFORMATION = MakeIntResourceA(32516);

// Focus and activation
HWND SetFocus(HWND hwnd) noexcept;
HWND GetFocus() noexcept;
HWND GetActiveWindow() noexcept;
BOOL SetForegroundWindow(HWND hwnd) noexcept;
HWND GetLastActivePopup(HWND hwnd) noexcept;

// Capture
HWND SetCapture(HWND hwnd) noexcept;
BOOL ReleaseCapture() noexcept;
HWND GetCapture() noexcept;

// Keys
short GetKeyState(int vk) noexcept;
BOOL GetKeyboardState(BYTE* state) noexcept;
short GetAsyncKeyState(int vk) noexcept;
// The characters vk types in the US layout under state (256 key bytes); the number written.
int ToUnicode(UINT vk, UINT scanCode, const BYTE* state, char16_t* buffer, int bufferSize,
              UINT flags) noexcept;

// Mouse
BOOL TrackMouseEvent(TRACKMOUSEEVENT* request) noexcept;
BOOL GetCursorPos(POINT* point) noexcept;

// Cursors and icons
HCURSOR LoadCursorA(HINSTANCE instance, const char* name) noexcept;
HCURSOR LoadCursorFromFileA(const char* path) noexcept;
HCURSOR SetCursor(HCURSOR cursor) noexcept;
HCURSOR GetCursor() noexcept;
BOOL DestroyCursor(HCURSOR cursor) noexcept;
HICON LoadIconA(HINSTANCE instance, const char* name) noexcept;
// One built-in 32 x 32 application icon for any existing file.
UINT PrivateExtractIconsA(const char* file, int index, int width, int height, HICON* icons,
                          UINT* ids, UINT count, UINT flags) noexcept;
BOOL DestroyIcon(HICON icon) noexcept;

} // namespace Tovik::Platform::Win
