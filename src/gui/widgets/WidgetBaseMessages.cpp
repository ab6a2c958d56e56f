// How a native widget turns the messages of its window into state and framework events.

#include "core/CallFrame.h"
#include "gui/input/Win32Events.h"
#include "gui/widgets/WidgetBase.h"
#include "gui/windows/Cursor.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowFunctions.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "win/Controls.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// Limit for m_dpiDepth, which both the WM_DPICHANGED case and RelayoutForDpi raise while they
// work.
constexpr int kMaxDpiNesting = 2;

Win::HWND HandleOf(Win::LPARAM lParam) {
    return reinterpret_cast<Win::HWND>(lParam);
}

// Every descendant, each parent before its children.
void SendToDescendants(Win::HWND window, Win::UINT message) {
    for (Win::HWND child = Win::GetWindow(window, Win::GW_CHILD); child != nullptr;
         child = Win::GetWindow(child, Win::GW_HWNDNEXT)) {
        Win::SendMessageW(child, message, 0, 0);
        SendToDescendants(child, message);
    }
}

// Whether the client point of a mouse message (signed words) lies in the client area.
bool IsInClientArea(Win::HWND window, Win::LPARAM lParam) {
    // The casts to short keep the sign: a low word of 0xFFFB gives x = -5, left of the client
    // area, where a plain int would read 65531. Such values arrive while the mouse is captured.
    const int x = static_cast<short>(lParam & 0xFFFF);
    const int y = static_cast<short>((lParam >> 16) & 0xFFFF);
    Win::RECT client{};
    Win::GetClientRect(window, &client);
    return x >= client.left && x < client.right && y >= client.top && y < client.bottom;
}

// Serves events known only as IEventProvider; one that does not implement INotify is passed over.
void NotifyEvent(Core::IEventProvider& provider) {
    if (auto* notify = dynamic_cast<Core::INotify*>(&provider))
        notify->Notify();
}

} // namespace

// State is updated first, then the window's procedure runs, then the notifications go out, so
// handlers find the new state and a processed message. The invoker test holds only for a widget
// whose GetThreadInvoker is m_invoker. An adapter returns its own invoker instead, so a message
// with that number in a foreign window passes on to the window's procedure.
void CWidgetBase::HandleNativeEvent(INativeEvent& event) {
    // A job run through the widget's own invoker may delete the widget: its message ends here,
    // and nothing of the widget is touched once the job has run.
    if (event.GetMessage() == kInvokeMessage && &GetThreadInvoker() == &m_invoker &&
        m_invoker.HandleInvokeMessage(event.GetWParam(), event.GetLParam())) {
        event.SetResult(0);
        return;
    }
    // What the message runs may destroy the widget (a timer's command tearing its owner down):
    // then the message ends where that returns.
    const Core::TCallFrame<CWidgetBase> frame(*this);
    Core::CEventProvider* notifyFirst = nullptr;
    // A false result skips only the window's procedure. If the widget still exists, the events
    // below go out all the same.
    if (PreProcessNativeEvent(event, notifyFirst) && !frame.IsGone())
        ProcessNativeEvent(event);
    if (frame.IsGone())
        return;
    if (notifyFirst != nullptr)
        notifyFirst->Notify();
    Dispatch(event);
    // Unhooking waits until here because processing the message still needed the handle and the
    // saved procedure.
    if (event.GetMessage() == Win::WM_NCDESTROY) {
        Unhook();
        m_lastParent = nullptr;
        m_nativeParent = nullptr;
    }
}

// In each case the specific event comes first and m_input follows with the same message. Messages
// without a case raise nothing here.
void CWidgetBase::Dispatch(INativeEvent& event) {
    const unsigned message = event.GetMessage();
    switch (message) {
    case Win::WM_CREATE: {
        m_dragDrop.SetWindow(m_handle);
        m_timers.StartAll();
        m_created.Notify();
        m_input.Notify(Private::CEvent(event));
        return;
    }
    case Win::WM_DESTROY:
        m_dragDrop.SetWindow(nullptr);
        // Cleared before m_destroyed is notified, so its handlers already find no logical parent.
        m_logicalParent = nullptr;
        m_destroyed.Notify();
        m_input.Notify(Private::CEvent(event));
        return;
    case Win::WM_SIZE:
        // By now m_size is current and m_sizeChanged has been notified through notifyFirst; the
        // resized event follows it.
        NotifyEvent(GetResizedEvent());
        m_input.Notify(CWin32SizeEvent(event));
        return;
    case Win::WM_SETFOCUS:
    case Win::WM_KILLFOCUS:
        m_focusChanged.Notify();
        m_input.Notify(Private::CEvent(event));
        return;
    case Win::WM_KEYDOWN:
    case Win::WM_CHAR:
    case Win::WM_KEYUP: {
        // WM_CHAR counts as a press, so a key that yields a character can notify m_keyPressed
        // twice, once for WM_KEYDOWN and once for WM_CHAR.
        const CWin32KeyEvent key(event);
        (message == Win::WM_KEYUP ? m_keyReleased : m_keyPressed).Notify(key);
        m_input.Notify(key);
        return;
    }
    case Win::WM_MOUSEMOVE:
    case Win::WM_MOUSEHOVER: {
        const CWin32MouseEvent mouse(event);
        (message == Win::WM_MOUSEMOVE ? m_mouseMove : m_mouseHover).Notify(mouse.GetPosition());
        m_input.Notify(mouse);
        return;
    }
    case Win::WM_LBUTTONDOWN:
    case Win::WM_LBUTTONUP:
    case Win::WM_RBUTTONDOWN:
    case Win::WM_RBUTTONUP:
    case Win::WM_MBUTTONDOWN:
    case Win::WM_MBUTTONUP:
    case Win::WM_LBUTTONDBLCLK: {
        const CWin32MouseEvent mouse(event);
        (message == Win::WM_LBUTTONDBLCLK ? m_doubleClick : m_mouseButton).Notify(mouse);
        m_input.Notify(mouse);
        return;
    }
    case Win::WM_MOUSEWHEEL: {
        const CWin32MouseWheelEvent wheel(event);
        m_wheel.Notify(wheel);
        m_input.Notify(wheel);
        return;
    }
    case Win::WM_MOUSELEAVE:
        m_mouseOverChanged.Notify();
        m_input.Notify(Private::CEvent(event));
        return;
    default:
        return;
    }
}

// Changes of size and enabled state are handed back through notifyFirst instead of being notified
// here, so that the window's procedure runs before any handler hears of them.
bool CWidgetBase::PreProcessNativeEvent(INativeEvent& event, Core::CEventProvider*& notifyFirst) {
    const unsigned message = event.GetMessage();
    const Win::WPARAM wParam = event.GetWParam();
    const Win::LPARAM lParam = event.GetLParam();
    bool process = true;
    switch (message) {
    case Win::WM_CREATE:
        m_storedDpi =
            IsChildWindow(m_handle) && IsLegacyDpiAwareThread() ? GetWindowDpi(m_handle) : 0;
        break;
    case Win::WM_DESTROY:
        m_invoker.Detach();
        // A flag left true would keep Redraw from queueing an update for the widget's next window.
        m_updatePending = false;
        break;
    case Win::WM_MOVE: {
        const Core::C2DPoint physical{static_cast<short>(lParam & 0xFFFF),
                                      static_cast<short>((lParam >> 16) & 0xFFFF)};
        m_position = PositionRelativeToLogicalParent(PhysicalToLogical(m_handle, physical));
        break;
    }
    case Win::WM_SIZE:
        m_size = GetWindowLogicalExtent(m_handle);
        notifyFirst = &m_sizeChanged;
        break;
    case Win::WM_ENABLE:
        if ((wParam == 1) != m_enabled) {
            m_enabled = wParam == 1;
            notifyFirst = &m_enabledChanged;
        }
        break;
    case Win::WM_SETCURSOR:
        // The result 1 tells the system that the cursor is settled. Passing the message on would
        // let the window's procedure choose a cursor again.
        if (const ICursor* cursor = GetCursor()) {
            SetMouseCursor(cursor->GetNativeCursor());
            event.SetResult(1);
            process = false;
        }
        break;
    case Win::WM_NOTIFY: {
        const auto* header = reinterpret_cast<const Win::NMHDR*>(lParam);
        // WM_NOTIFY is 0x004E, so the control gets 0xBC4E with the same parameters. The original
        // message still goes on to the window's procedure.
        if (header != nullptr && header->hwndFrom != nullptr)
            event.SetResult(Win::SendMessageW(header->hwndFrom, kReflectedMessageBase + message,
                                              wParam, lParam));
        break;
    }
    case Win::WM_COMMAND:
        // Menu and accelerator commands carry a zero lParam and have no control to reflect to.
        if (lParam != 0)
            event.SetResult(Win::SendMessageW(HandleOf(lParam), kReflectedMessageBase + message,
                                              wParam, lParam));
        break;
    case Win::WM_TIMER: {
        const Core::TCallFrame<CWidgetBase> frame(*this);
        m_timers.Execute(wParam);
        // Returns at once, since CheckDpiAndParent below would touch members of a destroyed
        // widget.
        if (frame.IsGone())
            return false;
        break;
    }
    case Win::WM_CTLCOLOREDIT:
    case Win::WM_CTLCOLORSTATIC:
        // Only a different window that has a framework widget is asked. Its answer is the
        // background brush and stands as the result, so the window's procedure is skipped.
        if (HandleOf(lParam) != m_handle && GetWidgetBaseOfWindow(HandleOf(lParam)) != nullptr) {
            event.SetResult(Win::SendMessageW(HandleOf(lParam), kReflectedMessageBase + message,
                                              wParam, lParam));
            process = false;
        }
        break;
    case Win::WM_MOUSEMOVE: {
        TakeFocusOnMouseMove();
        // With the capture held and the mouse outside, the tracking armed before stands: the
        // system defers its leave until the capture goes, where arming anew would leave at once.
        if (!HasMouseCapture() || IsInClientArea(m_handle, lParam)) {
            // The system drops a tracking request once its hover or leave message is out, so moves
            // arm it again.
            Win::TRACKMOUSEEVENT track{sizeof(Win::TRACKMOUSEEVENT),
                                       Win::TME_HOVER | Win::TME_LEAVE, m_handle, m_hoverTime};
            Win::TrackMouseEvent(&track);
        }
        break;
    }
    case Win::WM_DPICHANGED:
        if (m_dpiDepth < kMaxDpiNesting) {
            ++m_dpiDepth;
            if (IsLegacyDpiAwareThread() && m_handle != nullptr)
                SendToDescendants(m_handle, Win::WM_DPICHANGED_AFTERPARENT);
            --m_dpiDepth;
        }
        break;
    case Win::WM_DPICHANGED_AFTERPARENT:
        // A stored 0 stays 0, so an untracked window does not become tracked. The new DPI is
        // stored before the re-layout, whose own messages would otherwise find a difference and
        // ask for another one.
        if (m_storedDpi != 0)
            m_storedDpi = GetWindowDpi(m_handle);
        RelayoutForDpi();
        break;
    default:
        break;
    }
    CheckDpiAndParent(message);
    return process;
}

// A child widget takes the focus only while its top-level window is the active one, so moving the
// mouse over a background window does not pull the focus there.
void CWidgetBase::TakeFocusOnMouseMove() {
    if (!IsAutoFocus() || !AcceptsFocus() || m_handle == nullptr)
        return;
    if (!IsChildWindow(m_handle) || GetTopLevelWindow(m_handle) == Win::GetActiveWindow())
        SetFocus(true);
}

// Applies the stored logical size and position again under the new DPI. Moving the window sends
// messages back into this widget, hence the limit: a re-layout at depth 0 raises it to 1, one
// nested inside raises it to 2, and a third returns at once.
void CWidgetBase::RelayoutForDpi() {
    if (m_dpiDepth >= kMaxDpiNesting)
        return;
    ++m_dpiDepth;
    SetSize(m_size);
    SetPosition(m_position);
    InvalidateAll();
    --m_dpiDepth;
}

void CWidgetBase::CheckDpiAndParent(unsigned message) {
    if (m_handle == nullptr)
        return;
    if (message != Win::WM_DESTROY && message != Win::WM_DPICHANGED_AFTERPARENT &&
        m_storedDpi != 0 && GetWindowDpi(m_handle) != m_storedDpi) {
        // With 96 stored and the window now at 144, 144 is stored before sending, so messages sent
        // during the re-layout compare equal.
        m_storedDpi = GetWindowDpi(m_handle);
        Win::SendMessageW(m_handle, Win::WM_DPICHANGED_AFTERPARENT, 0, 0);
    }
    Win::HWND parent = GetParentHandle();
    // A new parent is noticed by comparing on each message that gets this far. It is stored before
    // anyone is told, so messages sent by the handlers do not report it again.
    if (parent != m_lastParent) {
        m_lastParent = parent;
        CWin32NativeEvent native(m_handle, 0, 0, 0);
        GetEventsHandler().OnParentChanged(native);
        m_parentChanged.Notify();
    }
}

} // namespace Tovik::GUI
