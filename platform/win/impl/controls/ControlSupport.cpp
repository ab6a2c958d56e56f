// Helpers shared by the standard controls.
#include "win/impl/controls/ControlSupport.h"

#include "win/Controls.h"
#include "win/Fonts.h"
#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Paint.h"

namespace Tovik::Platform::Win::Impl {

// Gives the control procedures their state, window data, parent notifications, colours and default
// message handling. The state hangs on the window record and is looked up under the desktop mutex,
// but it is handed out as a shared pointer, so it stays usable after the lock is released and even
// after the window is gone. Control procedures answer their own messages first and pass the rest
// to DefControlProc, which calls back into their paint function with a DC and the client
// rectangle.
std::shared_ptr<SControlState> FindControlState(HWND hwnd) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    return window ? window->control : nullptr;
}

void AttachControlState(HWND hwnd, std::shared_ptr<SControlState> state) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    // When the window is already gone the state is simply released, and later lookups give null.
    if (CWindowRecord* window = FindWindowLocked(hwnd))
        window->control = std::move(state);
}

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
}

// GetParent answers the owner for a popup window, so WS_CHILD is tested first; otherwise an owner
// would receive notifications meant for a parent.
HWND ParentOf(HWND hwnd) {
    return (StyleOf(hwnd) & WS_CHILD) ? GetParent(hwnd) : nullptr;
}

// Returns a copy made under the lock, so callers can work on the text while the window's own text
// changes.
std::u16string TextOf(HWND hwnd) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    return window ? window->text : std::u16string();
}

RECT ClientRectOf(HWND hwnd) {
    // Starts as all zeros, so if nothing is filled in the result is an empty rectangle, which by
    // Contains holds no point.
    RECT client{};
    GetClientRect(hwnd, &client);
    return client;
}

// The right and bottom edges are outside: in a rectangle from 0 to 80, x = 79 is in and x = 80 is
// not.
bool Contains(const RECT& rect, POINT point) noexcept {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top &&
           point.y < rect.bottom;
}

POINT PointOf(LPARAM lParam) noexcept {
    return POINT{GetXLParam(lParam), GetYLParam(lParam)};
}

void NotifyCommand(HWND hwnd, int code) {
    if (const HWND parent = ParentOf(hwnd)) {
        // WM_COMMAND packs the id into the low word and the code into the high word, so the id is
        // cut to 16 bits. For BN_CLICKED, which is 0, wParam equals the id.
        const auto id = static_cast<WORD>(GetWindowLongPtrW(hwnd, GWLP_ID));
        Send(parent, WM_COMMAND, MakeWParam(id, static_cast<WORD>(code)),
             reinterpret_cast<LPARAM>(hwnd));
    }
}

LRESULT NotifyParent(HWND hwnd, int code) {
    const HWND parent = ParentOf(hwnd);
    if (!parent)
        return 0;
    // The header lives on this stack frame, so the parent may use the pointer only until it has
    // answered.
    NMHDR header{hwnd, static_cast<UINT_PTR>(GetWindowLongPtrW(hwnd, GWLP_ID)),
                 static_cast<UINT>(code)};
    return Send(parent, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

void SelectControlFont(HDC hdc, const SControlState& state) {
    // The font selected before is not handed back. A caller drawing on a DC that is not its own
    // must save and restore it, as Paint does for WM_PRINTCLIENT.
    SelectObject(hdc, state.font ? static_cast<HGDIOBJ>(state.font) : GetStockObject(SYSTEM_FONT));
}

HBRUSH AskColours(HWND hwnd, HDC hdc, UINT ctlColorMessage, int defaultBackground) {
    if (const HWND parent = ParentOf(hwnd)) {
        const LRESULT answer = Send(parent, ctlColorMessage, reinterpret_cast<WPARAM>(hdc),
                                    reinterpret_cast<LPARAM>(hwnd));
        // A zero answer means the parent has no brush; the defaults then overwrite any colours it
        // set in the DC.
        if (answer)
            return reinterpret_cast<HBRUSH>(answer);
    }
    return DefaultControlColours(hdc, defaultBackground);
}

HBRUSH DefaultControlColours(HDC hdc, int background) {
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(background));
    // A system brush belongs to the system, so callers must not delete it.
    return GetSysColorBrush(background);
}

void DrawFlatFrame(HDC hdc, const RECT& rect, int thickness, int colourIndex) {
    FillRing(hdc, rect, thickness, GetSysColorBrush(colourIndex));
}

namespace {

// Runs paint(hdc, client) for WM_PAINT (between BeginPaint and EndPaint) or WM_PRINTCLIENT (on
// the DC given in wParam, with its state restored afterwards).
void Paint(HWND hwnd, UINT message, WPARAM wParam, const PaintFunction& paint) {
    const RECT client = ClientRectOf(hwnd);
    if (message == WM_PRINTCLIENT) {
        const auto hdc = reinterpret_cast<HDC>(wParam);
        // This DC belongs to the sender, and the paint functions leave a font, colours and
        // background mode selected in it.
        const int saved = SaveDC(hdc);
        paint(hdc, client);
        RestoreDC(hdc, saved);
        return;
    }
    PAINTSTRUCT ps;
    if (HDC hdc = BeginPaint(hwnd, &ps)) {
        paint(hdc, client);
        EndPaint(hwnd, &ps);
    }
}

} // namespace

LRESULT DefControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, SControlState& state,
                       const PaintFunction& paint) {
    switch (message) {
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state.font);
    case WM_SETFONT:
        // Only the handle is kept: the sender still owns the font and must keep it alive while the
        // control uses it.
        state.font = reinterpret_cast<HFONT>(wParam);
        if (LoWord(static_cast<WPARAM>(lParam)))
            InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_SETTEXT: {
        // The new text is stored before the repaint is requested. Edit boxes do not come this way,
        // since EditProc answers WM_SETTEXT itself.
        const LRESULT done = DefWindowProcW(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, TRUE);
        return done;
    }
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painting covers the whole client area
    case WM_PAINT:
    case WM_PRINTCLIENT:
        Paint(hwnd, message, wParam, paint);
        return 0;
    default:
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

SIZE MeasureText(HWND hwnd, const SControlState& state, std::u16string_view text) {
    SIZE size{};
    if (HDC hdc = GetDC(hwnd)) {
        SelectControlFont(hdc, state);
        TEXTMETRICW metrics{};
        GetTextMetricsW(hdc, &metrics);
        GetTextExtentPoint32W(hdc, text.data(), static_cast<int>(text.size()), &size);
        // The height comes from the font, not from the text, so an empty text measures 0 wide but
        // still one line high.
        size.cy = metrics.tmHeight;
        ReleaseDC(hwnd, hdc);
    }
    return size;
}

} // namespace Tovik::Platform::Win::Impl
