#pragma once

#include <cstddef>
#include <cstdint>

// The scalar types, handles and structures of the window system, shaped like their Win32
// namesakes so that code written against that interface reads the same here.
//
// Structures have the Windows x64 layout (pointers, handles, WPARAM/LPARAM/UINT_PTR 8 bytes;
// DWORD, UINT, LONG, int, BOOL, COLORREF 4; WORD 2; BYTE 1; natural alignment), so the sizes that
// callers write into size fields hold. Text is UTF-8 in "A" forms and char16_t UTF-16 in "W" forms.
namespace Tovik::Platform::Win {

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using ATOM = std::uint16_t;
using COLORREF = std::uint32_t; // red in the low byte
using HRESULT = std::int32_t;
// Shared by the headers that answer HRESULTs (DPI functions, OLE).
inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using HANDLE = void*;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

// Handles: one opaque pointer type per kind. Every GDI kind converts to HGDIOBJ.
struct HWND__;
struct HMENU__;
struct HDC__;
struct HCURSOR__;
struct HGLOBAL__;
struct HIMAGELIST__;
struct HMONITOR__;
struct HINSTANCE__;
struct HGDIOBJ__ {};
struct HBITMAP__ : HGDIOBJ__ {};
struct HRGN__ : HGDIOBJ__ {};
struct HFONT__ : HGDIOBJ__ {};
struct HBRUSH__ : HGDIOBJ__ {};
struct HPEN__ : HGDIOBJ__ {};
using HWND = HWND__*;
using HMENU = HMENU__*;
using HDC = HDC__*;
using HGDIOBJ = HGDIOBJ__*;
using HBITMAP = HBITMAP__*;
using HRGN = HRGN__*;
using HFONT = HFONT__*;
using HBRUSH = HBRUSH__*;
using HPEN = HPEN__*;
using HCURSOR = HCURSOR__*;
using HICON = HCURSOR; // icons and cursors are one kind, as on Win32
using HGLOBAL = HGLOBAL__*;
using HLOCAL = HGLOBAL;
using HIMAGELIST = HIMAGELIST__*;
using HMONITOR = HMONITOR__*;
// An opaque module key that the window system never interprets (the framework passes the
// module's load address).
using HINSTANCE = HINSTANCE__*;

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

// In-band window handles; no real handle ever takes these values.
inline const HWND HWND_TOP = reinterpret_cast<HWND>(0);
inline const HWND HWND_BOTTOM = reinterpret_cast<HWND>(1);
inline const HWND HWND_TOPMOST = reinterpret_cast<HWND>(-1);
inline const HWND HWND_NOTOPMOST = reinterpret_cast<HWND>(-2);
inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(-3);

constexpr WORD LoWord(std::uintptr_t value) noexcept {
    return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HiWord(std::uintptr_t value) noexcept {
    return static_cast<WORD>((value >> 16) & 0xFFFF);
}
// Signed coordinates packed into an LPARAM (the low and high words, sign-extended).
constexpr int GetXLParam(LPARAM value) noexcept {
    return static_cast<std::int16_t>(LoWord(static_cast<std::uintptr_t>(value)));
}
constexpr int GetYLParam(LPARAM value) noexcept {
    return static_cast<std::int16_t>(HiWord(static_cast<std::uintptr_t>(value)));
}
constexpr LPARAM MakeLParam(WORD low, WORD high) noexcept {
    return static_cast<LPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
constexpr WPARAM MakeWParam(WORD low, WORD high) noexcept {
    return static_cast<WPARAM>(static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16));
}
// An atom passed where a name is expected (a class or property name).
inline const char* MakeIntAtom(ATOM atom) noexcept {
    return reinterpret_cast<const char*>(static_cast<std::uintptr_t>(atom));
}
inline const char16_t* MakeIntAtomW(ATOM atom) noexcept {
    return reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(atom));
}

struct POINT {
    LONG x;
    LONG y;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time; // tick count in milliseconds when the message was generated
    POINT pt;
    DWORD lPrivate;
};

struct CREATESTRUCTW {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    const char16_t* lpszName;
    const char16_t* lpszClass;
    DWORD dwExStyle;
};

struct WNDCLASSEXA {
    UINT cbSize;
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground; // a brush, or a system colour index + 1
    const char* lpszMenuName;
    const char* lpszClassName;
    HICON hIconSm;
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};

struct TTTOOLINFOW {
    UINT cbSize;
    UINT uFlags;
    HWND hwnd;
    UINT_PTR uId;
    RECT rect;
    HINSTANCE hinst;
    char16_t* lpszText;
    LPARAM lParam;
    void* lpReserved;
};

struct MENUINFO {
    DWORD cbSize;
    DWORD fMask;
    DWORD dwStyle;
    UINT cyMax;
    HBRUSH hbrBack;
    DWORD dwContextHelpID;
    std::uintptr_t dwMenuData;
};

template <typename Char>
struct TMenuItemInfo {
    UINT cbSize;
    UINT fMask;
    UINT fType;
    UINT fState;
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    std::uintptr_t dwItemData;
    Char* dwTypeData;
    UINT cch;
    HBITMAP hbmpItem;
};
using MENUITEMINFOA = TMenuItemInfo<char>;
using MENUITEMINFOW = TMenuItemInfo<char16_t>;

using LPCCHOOKPROC = std::uintptr_t (*)(HWND, UINT, WPARAM, LPARAM);

struct CHOOSECOLORA {
    DWORD lStructSize;
    HWND hwndOwner;
    HWND hInstance;
    COLORREF rgbResult;
    COLORREF* lpCustColors;
    DWORD Flags;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    const char* lpTemplateName;
};

struct OPENFILENAMEA {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    const char* lpstrFilter;
    char* lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    char* lpstrFile;
    DWORD nMaxFile;
    char* lpstrFileTitle;
    DWORD nMaxFileTitle;
    const char* lpstrInitialDir;
    const char* lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    const char* lpstrDefExt;
    LPARAM lCustData;
    LPCCHOOKPROC lpfnHook;
    const char* lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};

template <typename Char>
struct TLogFont {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    Char lfFaceName[32];
};
using LOGFONTA = TLogFont<char>;
using LOGFONTW = TLogFont<char16_t>;

template <typename Char>
struct TNonClientMetrics {
    UINT cbSize;
    int iBorderWidth;
    int iScrollWidth;
    int iScrollHeight;
    int iCaptionWidth;
    int iCaptionHeight;
    TLogFont<Char> lfCaptionFont;
    int iSmCaptionWidth;
    int iSmCaptionHeight;
    TLogFont<Char> lfSmCaptionFont;
    int iMenuWidth;
    int iMenuHeight;
    TLogFont<Char> lfMenuFont;
    TLogFont<Char> lfStatusFont;
    TLogFont<Char> lfMessageFont;
    int iPaddedBorderWidth;
};
using NONCLIENTMETRICSA = TNonClientMetrics<char>;
using NONCLIENTMETRICSW = TNonClientMetrics<char16_t>;

struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    char szCSDVersion[128];
};

struct TRACKMOUSEEVENT {
    DWORD cbSize;
    DWORD dwFlags;
    HWND hwndTrack;
    DWORD dwHoverTime;
};

struct SCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
};

struct ITEMIDLIST;
using BFFCALLBACK = int (*)(HWND, UINT, LPARAM, LPARAM);

struct BROWSEINFOA {
    HWND hwndOwner;
    const ITEMIDLIST* pidlRoot;
    char* pszDisplayName;
    const char* lpszTitle;
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};

struct SHDRAGIMAGE {
    SIZE sizeDragImage;
    POINT ptOffset;
    HBITMAP hbmpDragImage;
    COLORREF crColorKey;
};

} // namespace Tovik::Platform::Win
