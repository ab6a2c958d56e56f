// How a child-window widget hands the messages of its window to its targets and events handler.

#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/input/Keys.h"
#include "gui/input/Win32Events.h"
#include "gui/widgets/Widget.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowFunctions.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "win/Controls.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// The parent window's framework widget, when the window is a child of one.
CWidgetBase* ParentWidget(Win::HWND window) {
    Win::HWND parent = GetParentIfChild(window);
    return parent != nullptr ? GetWidgetBaseOfWindow(parent) : nullptr;
}

// Whether a control notification was reflected to a framework control, whose answer is then
// the message's result and must survive. Notifications of foreign controls (the parts of a
// standard control) still reach the window's own procedure.
bool IsReflectedToFramework(const INativeEvent& event) {
    // WM_COMMAND carries the control's handle in its lParam. Menu and accelerator commands have
    // zero there, so they count as not reflected and reach the window's own procedure.
    Win::HWND sender = nullptr;
    if (event.GetMessage() == Win::WM_COMMAND) {
        sender = reinterpret_cast<Win::HWND>(event.GetLParam());
    } else if (event.GetMessage() == Win::WM_NOTIFY) {
        if (const auto* header = reinterpret_cast<const Win::NMHDR*>(event.GetLParam()))
            sender = header->hwndFrom;
    }
    return sender != nullptr && GetWidgetBaseOfWindow(sender) != nullptr;
}

} // namespace

// Wraps a message in a typed event and hands it to the events handler, the keyboard target or the
// mouse target; the base class sees only what a case passes on to it. Content graphics decide who
// draws: with them the widget paints, erases and prints itself, without them the base class erases
// and prints.
void CWidget::ProcessNativeEvent(INativeEvent& event) {
    const unsigned message = event.GetMessage();
    Graphics::I2DGraphics* content = GetContentGraphics();
    switch (message) {
    case Win::WM_CREATE:
        if (content != nullptr)
            content->SetScale(GetWindowScaleFactor(m_handle));
        // Zero lets the creation of the window go on, while -1 makes Windows destroy it and the
        // creating call return null.
        if (GetEventsHandler().OnCreate(CWin32OpenEvent(event))) {
            DeletePendingRegion();
            event.SetResult(0);
        } else {
            event.SetResult(-1);
        }
        return;
    case Win::WM_DESTROY:
        GetEventsHandler().OnDestroy(Private::CEvent(event));
        DeletePendingRegion();
        return;
    case Win::WM_MOVE:
        OnMoveOrSize(event, false);
        return;
    case Win::WM_SIZE:
        OnMoveOrSize(event, true);
        return;
    case Win::WM_SETFOCUS:
        GetKeyboardTarget().OnFocusGained(Private::CEvent(event));
        return;
    case Win::WM_KILLFOCUS:
        GetKeyboardTarget().OnFocusLost(Private::CEvent(event));
        return;
    case Win::WM_ENABLE:
        GetEventsHandler().OnEnable(CWin32EnableEvent(event));
        return;
    case Win::WM_PAINT:
        // A transparent child without content graphics goes through Paint as well, because the
        // parent and the lower siblings have to be drawn behind it first.
        if (content != nullptr || (IsTransparent() && IsChildWindow(m_handle)))
            Paint();
        else
            CWidgetBase::ProcessNativeEvent(event);
        return;
    case Win::WM_ERASEBKGND:
        if (content == nullptr)
            CWidgetBase::ProcessNativeEvent(event);
        else
            OnEraseBackground(event);
        return;
    case Win::WM_NCHITTEST:
        OnHitTest(event);
        return;
    case Win::WM_GETDLGCODE:
        if (IsNativeKeyboardTarget())
            CWidgetBase::ProcessNativeEvent(event);
        else
            event.SetResult(Win::DLGC_WANTALLKEYS);
        return;
    case Win::WM_KEYDOWN:
    case Win::WM_CHAR:
    case Win::WM_SYSKEYDOWN:
        OnKeyPress(event);
        return;
    case Win::WM_KEYUP:
    case Win::WM_SYSKEYUP:
        OnKeyRelease(event);
        return;
    case Win::WM_MOUSEMOVE:
        OnMouseMoveMessage(event);
        return;
    // The order matters to the target: it hears of the mouse entering before it hears of the
    // press, even when no move came first, and focus and capture are already requested when
    // OnLeftButtonDown runs.
    case Win::WM_LBUTTONDOWN: {
        const CWin32MouseEvent mouse(event);
        m_buttons.left = true;
        EnterCheck(mouse);
        ButtonPress();
        GetMouseTarget().OnLeftButtonDown(mouse);
        GetDragDropHelper().OnMouseDown(mouse);
        return;
    }
    case Win::WM_LBUTTONUP: {
        const CWin32MouseEvent mouse(event);
        // A release counts as a click only if the press was seen here, so a button pressed
        // elsewhere and let go over this widget gives OnLeftButtonUp alone. The flag is cleared
        // before the capture is released, so that code run by the release already finds the button
        // up.
        const bool was = m_buttons.left;
        m_buttons.left = false;
        ReleaseMouseCapture();
        GetMouseTarget().OnLeftButtonUp(mouse);
        if (was)
            GetMouseTarget().OnLeftClick(mouse);
        GetDragDropHelper().OnMouseUp();
        return;
    }
    case Win::WM_LBUTTONDBLCLK:
        GetMouseTarget().OnLeftDoubleClick(CWin32MouseEvent(event));
        return;
    case Win::WM_RBUTTONDOWN: {
        const CWin32MouseEvent mouse(event);
        m_buttons.right = true;
        EnterCheck(mouse);
        ButtonPress();
        GetMouseTarget().OnRightButtonDown(mouse);
        return;
    }
    case Win::WM_RBUTTONUP: {
        const CWin32MouseEvent mouse(event);
        // Same rule as for the left button: without a press recorded here there is an up
        // notification but no click.
        const bool was = m_buttons.right;
        m_buttons.right = false;
        ReleaseMouseCapture();
        GetMouseTarget().OnRightButtonUp(mouse);
        if (was)
            GetMouseTarget().OnRightClick(mouse);
        return;
    }
    case Win::WM_RBUTTONDBLCLK:
        GetMouseTarget().OnRightDoubleClick(CWin32MouseEvent(event));
        return;
    // The mouse target is not told of the middle button itself. The press still brings the enter
    // notification, focus and capture.
    case Win::WM_MBUTTONDOWN:
        m_buttons.middle = true;
        EnterCheck(CWin32MouseEvent(event));
        ButtonPress();
        return;
    case Win::WM_MBUTTONUP:
        m_buttons.middle = false;
        ReleaseMouseCapture();
        return;
    case Win::WM_MOUSEWHEEL:
        GetMouseTarget().OnMouseWheel(CWin32MouseWheelEvent(event));
        return;
    case Win::WM_CAPTURECHANGED:
        return;
    case Win::WM_MOUSEHOVER:
        GetMouseTarget().OnMouseHover(CWin32MouseEvent(event));
        return;
    case Win::WM_MOUSELEAVE:
        // Cleared before the target is told, so that the next mouse message counts as a new entry
        // in EnterCheck.
        m_mouseOver = false;
        GetMouseTarget().OnMouseLeave(Private::CEvent(event));
        return;
    // In a nested change, at a depth above 1, the message ends here: the content keeps its scale
    // and the base class is not called.
    case Win::WM_DPICHANGED_AFTERPARENT:
        if (GetDpiNestingDepth() > 1)
            return;
        if (content != nullptr)
            content->SetScale(GetWindowScaleFactor(m_handle));
        CWidgetBase::ProcessNativeEvent(event);
        return;
    case Win::WM_HOTKEY:
        GetKeyboardTarget().OnHotKey(CWin32HotKeyEvent(event));
        return;
    case Win::WM_PRINTCLIENT:
        if (content == nullptr) {
            CWidgetBase::ProcessNativeEvent(event);
        } else {
            auto* hdc = reinterpret_cast<Win::HDC>(event.GetWParam());
            Win::RECT box{};
            // An empty clip means that nothing printed could show, so the drawing is spared.
            if (Win::GetClipBox(hdc, &box) != Win::NULLREGION)
                PrintTo(hdc);
        }
        return;
    default:
        // The answer of the control a notification was reflected to stays the result.
        if (m_handle != nullptr && !IsReflectedToFramework(event))
            CWidgetBase::ProcessNativeEvent(event);
        return;
    }
}

// Called after the window has changed, while m_lastRect still holds the rectangle from before. A
// 30 by 20 child moved from (10, 10) to (50, 10) invalidates itself at the new place and has the
// parent redraw the 30 by 20 area at (10, 10). Only then may m_lastRect take the new rectangle;
// stored earlier, the uncovered area would keep its old pixels.
void CWidget::OnMoveOrSize(INativeEvent& event, bool sized) {
    const bool child = IsChildWindow(m_handle);
    const bool visible = HasWindowStyle(m_handle, Win::WS_VISIBLE);
    const Core::C2DRectangle own({0, 0}, GetSize());
    if (sized) {
        if (Graphics::I2DGraphics* content = GetContentGraphics())
            content->SetSize(GetSize());
        // A buffer of another size is replaced at the next paint and starts without the widget's
        // picture, so the whole client area is marked as still to be drawn. The old region handle
        // is deleted first, as the new one overwrites it.
        if (m_bufferingMode != 0) {
            Win::RECT client{};
            Win::GetClientRect(m_handle, &client);
            DeletePendingRegion();
            m_pendingRegion = Win::CreateRectRgn(0, 0, client.right, client.bottom);
        }
        GetEventsHandler().OnSize(CWin32SizeEvent(event));
        if (child)
            Invalidate(own);
    } else {
        GetEventsHandler().OnMove(CWin32PositionEvent(event));
        if (child && visible)
            InvalidateWithChildren(own);
    }
    if (child && visible) {
        // What the widget covered before shows again.
        if (CWidgetBase* parent = ParentWidget(m_handle))
            parent->InvalidateWithChildren(m_lastRect);
    }
    m_lastRect = Core::C2DRectangle(GetPositionInHost(), GetSize());
}

void CWidget::EnterCheck(const IMouseEvent& event) {
    if (m_mouseOver)
        return;
    // Set before the target is called, so that a mouse message arriving during OnMouseEnter does
    // not report a second entry.
    m_mouseOver = true;
    GetMouseTarget().OnMouseEnter(event);
    m_mouseOverChanged.Notify();
}

void CWidget::ButtonPress() {
    if (IsMouseSensitive() && AcceptsFocus())
        SetFocus(true);
    // With the capture, moves and the release keep coming to this window when the pointer leaves
    // it during a press. A native mouse target is left to manage its own capture.
    if (!IsNativeMouseTarget())
        Win::SetCapture(m_handle);
}

void CWidget::OnMouseMoveMessage(INativeEvent& event) {
    const CWin32MouseEvent mouse(event);
    EnterCheck(mouse);
    GetMouseTarget().OnMouseMove(mouse);
    if (!m_buttons.Any())
        return;
    // The target has the first claim on the drag, and the helper is tried only when OnMouseDrag
    // declines. Once a drag has started, the left button is forgotten, so a later WM_LBUTTONUP
    // does not count as a click.
    if (!GetMouseTarget().OnMouseDrag(mouse) && GetDragDropHelper().TryStartDrag(mouse)) {
        m_buttons.left = false;
        if (!HasMouseCapture() && !m_releasingCapture)
            OnDragCaptureLost();
    }
}

// Offers the key to the keyboard target first and to the listeners of m_keyPressed second. A plain
// WM_KEYDOWN that neither takes is posted to the parent, where a framework widget treats it the
// same way, so the key climbs window by window. Characters are not posted on: a message loop that
// translates the posted key makes the character for the parent itself.
void CWidget::OnKeyPress(INativeEvent& event) {
    const unsigned message = event.GetMessage();
    const CWin32KeyEvent key(event);
    bool handled = false;
    if (GetKeyboardTarget().WantsKey(key)) {
        GetKeyboardTarget().OnKeyDown(key);
        handled = true;
    } else {
        handled = m_keyPressed.Accepts(key);
    }
    Win::HWND parent = Win::GetParent(m_handle);
    if (message == Win::WM_SYSKEYDOWN || message == Win::WM_CHAR || handled || parent == nullptr)
        return;
    // A key that types a character the widget takes stays here: the character message follows,
    // and it is taken when the target wants it or a listener accepts it, as above. Enter and
    // Escape type control characters, not text: declined as keys, they go on to the window's
    // default and cancel buttons even from a widget that takes every character.
    const Keys::EVirtualKey virtualKey = key.GetKey();
    if (virtualKey == Keys::kEnter || virtualKey == Keys::kEscape) {
        Win::PostMessageW(parent, message, event.GetWParam(), event.GetLParam());
        return;
    }
    Win::BYTE state[256] = {};
    // The translation depends on the modifiers: the same key gives "a" or "A" according to the
    // Shift and Caps Lock entries of this table.
    Win::GetKeyboardState(state);
    char16_t buffer[4] = {};
    // Bits 16 to 23 of the lParam hold the scan code, above the repeat count in the low word:
    // 0x001E0001 gives 0x1E.
    const auto scanCode = static_cast<Win::UINT>((event.GetLParam() >> 16) & 0xFF);
    const int composed =
        Win::ToUnicode(static_cast<Win::UINT>(event.GetWParam()), scanCode, state, buffer, 4, 0);
    // A positive result is the number of characters written. A key without text, such as F5, gives
    // 0 and a dead key a negative value; both go on to the parent.
    if (composed > 0) {
        // This message is never sent. It only serves to ask whether the coming character would be
        // taken, and the first composed character stands for the whole text.
        CWin32NativeEvent charMessage(m_handle, Win::WM_CHAR, buffer[0], event.GetLParam());
        const CWin32KeyEvent charKey(charMessage);
        if (GetKeyboardTarget().WantsKey(charKey) || m_keyPressed.Accepts(charKey))
            return;
    }
    Win::PostMessageW(parent, message, event.GetWParam(), event.GetLParam());
}

// Follows the route of a key press, but without the question about a character, since a release
// types none.
void CWidget::OnKeyRelease(INativeEvent& event) {
    const CWin32KeyEvent key(event);
    bool handled = false;
    if (GetKeyboardTarget().WantsKey(key)) {
        GetKeyboardTarget().OnKeyUp(key);
        handled = true;
    } else {
        handled = m_keyReleased.Accepts(key);
    }
    Win::HWND parent = Win::GetParent(m_handle);
    if (!handled && event.GetMessage() != Win::WM_SYSKEYUP && parent != nullptr)
        Win::PostMessageW(parent, event.GetMessage(), event.GetWParam(), event.GetLParam());
}

void CWidget::OnEraseBackground(INativeEvent& event) {
    // The flag also guards against re-entry: while the content is being drawn it is false, so an
    // erase message sent meanwhile draws nothing and just answers 1.
    if (m_erasePainting) {
        m_erasePainting = false;
        auto* hdc = reinterpret_cast<Win::HDC>(event.GetWParam());
        Win::HRGN region = Win::CreateRectRgn(0, 0, 0, 0);
        // The clip region comes in device coordinates, but DrawContent expects the widget's own,
        // hence the shift by the viewport origin. A context without a clip region stands for the
        // whole client area.
        if (Win::GetClipRgn(hdc, region) == 1) {
            const Core::C2DPoint origin = Graphics::GetViewportOrigin(hdc);
            Win::OffsetRgn(region, -origin.x, -origin.y);
        } else {
            Win::RECT client{};
            Win::GetClientRect(m_handle, &client);
            Win::DeleteObject(region);
            region = Win::CreateRectRgn(0, 0, client.right, client.bottom);
        }
        DrawContent(hdc, region);
        Win::DeleteObject(region);
        m_erasePainting = true;
    }
    // A nonzero answer tells Windows that the background is done, so BeginPaint does not report it
    // as still to be erased.
    event.SetResult(1);
}

void CWidget::OnHitTest(INativeEvent& event) {
    const Win::LPARAM lParam = event.GetLParam();
    // The casts keep the sign. Screen coordinates are negative on a monitor left of or above the
    // primary one: a low word of 0xFF38 means -200, not 65336.
    Win::POINT point{static_cast<short>(lParam & 0xFFFF),
                     static_cast<short>((lParam >> 16) & 0xFFFF)};
    // The point is in the window's own space; the procedure may run in another caller's.
    const CWindowDpiAwarenessScope own(m_handle);
    Win::ScreenToClient(m_handle, &point);
    // The hit check works in logical units, so the physical client point is converted first.
    // Answering HTTRANSPARENT makes Windows go on to the windows of the same thread that lie
    // beneath.
    if (IsMouseHitAt(PhysicalToLogical(m_handle, Core::C2DPoint{point.x, point.y})))
        CWidgetBase::ProcessNativeEvent(event);
    else
        event.SetResult(Win::HTTRANSPARENT);
}

} // namespace Tovik::GUI
