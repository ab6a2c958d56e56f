/*
 * Takes each message of a framework window through fixed steps. WindowProc offers accelerator
 * commands to the table, finds the window object and wraps the message in an event;
 * HandleNativeEvent then runs PreProcess, ProcessNativeEvent and PostProcess, unless the message
 * was an invoker job. PreProcess updates the state and may veto the processing, while PostProcess
 * runs either way, so listeners see the new state. The DPI functions rest on m_size being the
 * outer size at 96 DPI, from which the client size for another DPI is derived.
 */
#include "core/RunScope.h"
#include "gui/AcceleratorTable.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowBase.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "win/Dpi.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <cmath>

// How a framework window turns its messages into state and events.
namespace Tovik::GUI {

namespace Win = Platform::Win;

Win::LRESULT CWindowBase::WindowProc(Win::HWND window, Win::UINT message, Win::WPARAM wParam,
                                     Win::LPARAM lParam) {
    // Whatever the message runs may tear down what the window belongs to (a skin's window whose
    // knob or button reaches the host): that waits until the message has returned.
    const Core::CRunScope scope;
    // In WM_COMMAND a high word of 1 with a null lParam marks an accelerator; a menu gives 0, and
    // a control passes its handle.
    if ((message == Win::WM_COMMAND || message == Win::WM_SYSCOMMAND) && Win::HiWord(wParam) == 1 &&
        lParam == 0) {
        CAcceleratorTable* table = GetAcceleratorTable();
        if (table != nullptr && table->Dispatch(Win::LoWord(wParam), wParam, lParam))
            return 0;
    }
    CWindowBase* object = GetWindowBaseOfWindow(window);
    if (object == nullptr || object->GetHandle() != window)
        return Win::CallWindowProcW(&Win::DefWindowProcW, window, message, wParam, lParam);
    CWin32NativeEvent event(window, message, wParam, lParam);
    object->HandleNativeEvent(event);
    return event.GetResult();
}

// When a derived class returns another invoker from GetThreadInvoker, the invoke message is not
// taken here and goes through the normal steps.
void CWindowBase::HandleNativeEvent(INativeEvent& event) {
    // A job run through the window's own invoker may delete the window object (an editor closing
    // itself from a queued command): its message ends here, touching nothing of the object after.
    if (event.GetMessage() == kInvokeMessage && &GetThreadInvoker() == &m_invoker &&
        m_invoker.HandleInvokeMessage(event.GetWParam(), event.GetLParam())) {
        event.SetResult(0);
        return;
    }
    Core::CEventProvider* notifyFirst = nullptr;
    if (PreProcess(event, notifyFirst))
        ProcessNativeEvent(event);
    PostProcess(event, notifyFirst);
}

bool CWindowBase::PreProcess(INativeEvent& event, Core::CEventProvider*& notifyFirst) {
    switch (event.GetMessage()) {
    case Win::WM_DESTROY:
        m_invoker.Detach();
        return true;
    case Win::WM_MOVE:
        GetPosition();
        return true;
    case Win::WM_SIZE: {
        StoreSize();
        IWidget* content = GetContentWidget();
        // The window's own widget shares its handle; sizing it here would resize the window from
        // inside its own WM_SIZE.
        if (content != nullptr && content->GetHandle() != m_handle)
            content->SetSize(GetClientSize());
        return true;
    }
    case Win::WM_ENABLE: {
        const bool enabled = event.GetWParam() == 1;
        // Differs only when the change did not come through SetEnabled, which has stored and
        // notified it already. The event waits for PostProcess, after the default processing.
        if (enabled != m_enabled) {
            m_enabled = enabled;
            notifyFirst = &m_enabledChanged;
        }
        return true;
    }
    case Win::WM_CLOSE:
        if (!m_hideOnClose)
            return true;
        // The window lives on, so the modal loop has to be ended by hand. Returning false keeps
        // the default processing from destroying the window, and the result 1 keeps PostProcess
        // from clearing m_closedByUser.
        EndModal();
        SetOwnerDisabled(false);
        SetVisible(false);
        event.SetResult(1);
        return false;
    case Win::WM_NCDESTROY: {
        SetOwnerDisabled(false);
        // Done while m_handle is still set: ProcessNativeEvent detaches next, and ReleaseOwnWidget
        // compares against that handle.
        StopFollowingContent();
        ReleaseOwnWidget();
        return true;
    }
    case Win::WM_KEYDOWN: {
        const CWin32KeyEvent key(event);
        IButton* defaultButton = m_defaultButtons.GetDefaultButton();
        if (key.GetKey() == Keys::kEnter && defaultButton != nullptr) {
            defaultButton->Click();
            return false;
        }
        if (key.GetKey() == Keys::kEscape && m_closeOnEscape) {
            // Set before the destruction, because WM_DESTROY is sent during it and PostProcess
            // reads the flag there.
            m_closedByUser = true;
            DestroySystemObject();
            return false;
        }
        return true;
    }
    case Win::WM_SYSCOMMAND:
        // The default processing turns SC_CLOSE into WM_CLOSE. A WM_CLOSE sent by code leaves the
        // flag false, so it does not count as the user's.
        m_closedByUser = event.GetWParam() == Win::SC_CLOSE;
        return true;
    case Win::WM_TIMER:
        m_timers.Execute(event.GetWParam());
        return true;
    default:
        return true;
    }
}

void CWindowBase::PostProcess(INativeEvent& event, Core::CEventProvider* notifyFirst) {
    if (notifyFirst != nullptr)
        notifyFirst->Notify();
    switch (event.GetMessage()) {
    case Win::WM_CREATE:
        m_timers.StartAll();
        m_created.Notify();
        break;
    case Win::WM_DESTROY:
        if (m_closedByUser)
            m_closedByUserEvent.Notify();
        m_destroyed.Notify();
        m_closedByUser = false;
        break;
    case Win::WM_MOVE:
        m_moved.Notify();
        break;
    case Win::WM_SIZE:
        m_sizeChanged.Notify();
        break;
    case Win::WM_SETFOCUS:
    case Win::WM_KILLFOCUS:
        m_focusChanged.Notify();
        break;
    case Win::WM_CLOSE:
        // If the close went through, the nested WM_DESTROY has already read the flag; if it was
        // refused, the flag must not mark a later destruction as the user's.
        if (event.GetResult() == 0)
            m_closedByUser = false;
        break;
    default:
        break;
    }
    m_input.Notify(Private::CEvent(event));
}

void CWindowBase::ProcessNativeEvent(INativeEvent& event) {
    const unsigned message = event.GetMessage();
    if (message == Win::WM_NCDESTROY) {
        // Detach clears both values, so they are copied first; CallDefaultWindowProc could no
        // longer pass this last message on.
        const Win::WNDPROC previous = m_savedProc;
        Win::HWND window = m_handle;
        Detach();
        CallPreviousWindowProc(window, previous, event);
        return;
    }
    CallDefaultWindowProc(event);
    // Resizing can carry the window onto a monitor with another DPI and bring a nested
    // WM_DPICHANGED. Depths 0 and 1 are handled; a third level is only passed on.
    if (message == Win::WM_DPICHANGED && m_dpiDepth < 2) {
        ++m_dpiDepth;
        KeepClientSizeForDpi(event.GetLParam());
        --m_dpiDepth;
    } else if (message == Win::WM_GETDPISCALEDSIZE && IsThreadDpiAware()) {
        if (GetDpiScaledSize(static_cast<unsigned>(event.GetWParam()), event.GetLParam()))
            event.SetResult(1);
    }
}

Core::C2DSize CWindowBase::GetFrameAtDpi(unsigned dpi) const {
    Win::RECT rect{0, 0, 0, 0};
    const auto style = static_cast<Win::DWORD>(Win::GetWindowLongPtrW(m_handle, Win::GWL_STYLE));
    const auto exStyle =
        static_cast<Win::DWORD>(Win::GetWindowLongPtrW(m_handle, Win::GWL_EXSTYLE));
    // Adjusting an empty client rectangle leaves just the frame: a result of {-8, -31, 8, 8} gives
    // 16 x 39. A menu bar is not counted.
    Win::AdjustWindowRectExForDpi(&rect, style, Win::FALSE, exStyle, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

Core::C2DSize CWindowBase::GetLogicalClientOfStoredSize() const {
    // With that frame, a stored size of 416 x 339 gives a client area of 400 x 300.
    const Core::C2DSize frame = GetFrameAtDpi(96);
    return {m_size.width - frame.width, m_size.height - frame.height};
}

void CWindowBase::KeepClientSizeForDpi(Win::LPARAM suggested) {
    // The resizing below sends WM_SIZE, and what that runs may change m_size, so the size is
    // copied here and put back before it is used.
    const Core::C2DSize kept = m_size;
    if (!IsLegacyDpiAwareThread() && suggested != 0) {
        const auto* rect = reinterpret_cast<const Win::RECT*>(suggested);
        Win::SetWindowPos(m_handle, nullptr, rect->left, rect->top, rect->right - rect->left,
                          rect->bottom - rect->top, Win::SWP_NOZORDER | Win::SWP_NOACTIVATE);
    }
    m_size = kept;
    const Core::C2DSize client = GetLogicalClientOfStoredSize();
    SetWindowLogicalSize(m_handle, client);
    const Core::C2DSize frame = GetFrameAtDpi(96);
    m_size = {client.width + frame.width, client.height + frame.height};
    // Updated last: until it matches the new DPI, StoreSize ignores the WM_SIZE messages caused
    // above.
    m_sizeDpi = GetWindowDpi(m_handle);
}

void CWindowBase::StoreSize() {
    // Between a monitor's DPI change and its notification the window still has the size it had
    // at the old DPI; read at the new one, it would lose the logical size the notification keeps.
    if (GetWindowDpi(m_handle) == m_sizeDpi)
        GetSize();
}

bool CWindowBase::GetDpiScaledSize(unsigned dpi, Win::LPARAM size) {
    if (size == 0)
        return false;
    const Core::C2DSize client = GetLogicalClientOfStoredSize();
    // Only the client area scales linearly; the frame is added for the target DPI afterwards. At
    // 144 DPI the scale is 1.5, so 400 x 300 becomes 600 x 450 plus the frame at 144.
    const double scale = dpi / 96.0;
    Win::RECT rect{0, 0, static_cast<Win::LONG>(std::lround(client.width * scale)),
                   static_cast<Win::LONG>(std::lround(client.height * scale))};
    const auto style = static_cast<Win::DWORD>(Win::GetWindowLongPtrW(m_handle, Win::GWL_STYLE));
    const auto exStyle =
        static_cast<Win::DWORD>(Win::GetWindowLongPtrW(m_handle, Win::GWL_EXSTYLE));
    Win::AdjustWindowRectExForDpi(&rect, style, Win::FALSE, exStyle, dpi);
    auto* out = reinterpret_cast<Win::SIZE*>(size);
    out->cx = rect.right - rect.left;
    out->cy = rect.bottom - rect.top;
    return true;
}

} // namespace Tovik::GUI
