/*
 * Ties a window object to a native window, unties it again and runs modal loops on it. Attach
 * swaps in the framework's window procedure and records the handle, and Detach undoes both, so a
 * null m_handle means that there is no native window and setters change stored state at most. The
 * content widget's size is listened to only while a window is attached. Flag changes are stored
 * and notified at once but reach the window later, as a job.
 */
#include "gui/windows/WindowBase.h"

#include "core/threads/InvokeOwned.h"
#include "gui/widgets/WidgetAdapter.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowState.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// Shows, hides, enables or disables a window on the window's thread, through its invoker.
class CWindowFlagJob : public Core::ICommand {
public:
    CWindowFlagJob(Win::HWND window, bool visibility, bool on)
        : m_window(window)
        , m_visibility(visibility)
        , m_on(on) {}
    void Execute() override {
        if (m_visibility)
            ShowWindowFlag(m_window, m_on);
        else
            EnableWindowFlag(m_window, m_on);
    }

private:
    Win::HWND m_window;
    bool m_visibility;
    bool m_on;
};

} // namespace

CWindowBase* GetWindowBaseOfWindow(Win::HWND window) {
    return static_cast<CWindowBase*>(GetWindowObjectOfWindow(window));
}

CWindowBase::CWindowBase()
    : m_timers(*this) {}

CWindowBase::~CWindowBase() {
    m_modalRunning = false;
    // The owner is enabled before the window goes, because Windows can pass the activation back
    // only to an enabled window.
    if (m_ownerDisabled)
        SetOwnerDisabled(false);
    // Detach clears m_handle, hence the copy. With Detach first, the messages of the destruction
    // no longer reach this object.
    Win::HWND window = m_handle;
    Detach();
    DestroyWindowIfAny(window);
    // The manager lets go of its buttons while they exist: an owned content widget holds them.
    m_defaultButtons.Clear();
    ReleaseContentWidget();
}

void CWindowBase::Attach(Win::HWND window) {
    IWidget* own = GetWidgetOrAdapter(window);
    // m_handle is still null here, so SetContentWidget just stores the widget, without parenting
    // it or listening to its size.
    if (GetContentWidget() == nullptr && own != nullptr)
        SetContentWidget(own, false);
    if (Win::WNDPROC previous = SubclassWindowProc(window, &CWindowBase::WindowProc))
        m_savedProc = previous;
    // Stored as exactly the type that GetWindowBaseOfWindow casts back to; with several bases,
    // another base's address may differ.
    SetWindowObjectOfWindow(window, static_cast<CWindowBase*>(this));
    m_handle = window;
    m_invoker.SetHandle(window);
    m_sizeDpi = GetWindowDpi(window);
}

void CWindowBase::Detach() {
    StopFollowingContent();
    // The destructor calls Detach even when WM_NCDESTROY has already done so; that second call
    // ends here.
    if (m_handle == nullptr)
        return;
    ReleaseOwnWidget();
    RestoreWindowProc(m_handle, m_savedProc);
    m_savedProc = nullptr;
    SetWindowObjectOfWindow(m_handle, nullptr);
    m_handle = nullptr;
    m_invoker.SetHandle(nullptr);
    m_invoker.CancelAll();
}

void CWindowBase::ReleaseOwnWidget() {
    // The window's own widget lives and dies with the native window, never with this object.
    IWidget* content = GetContentWidget();
    if (content != nullptr && content->GetHandle() == m_handle) {
        // Setting the same widget as not owned comes first, so that replacing it by null deletes
        // nothing.
        m_content.Set(content, false);
        m_content.Set(nullptr, false);
    }
}

void CWindowBase::StopFollowingContent() {
    if (m_followingContent && GetContentWidget() != nullptr)
        GetContentWidget()->GetSizeChangedEvent().RemoveListener(&m_contentSizeCommand);
    m_followingContent = false;
}

void CWindowBase::CallDefaultWindowProc(INativeEvent& event) {
    CallPreviousWindowProc(m_handle, m_savedProc, event);
}

void CWindowBase::SetVisible(bool visible) {
    ChangeFlag(m_visible, visible, true, m_visibleChanged);
}

void CWindowBase::SetEnabled(bool enabled) {
    ChangeFlag(m_enabled, enabled, false, m_enabledChanged);
}

void CWindowBase::ChangeFlag(bool& stored, bool value, bool visibility,
                             Core::CEventProvider& changed) {
    if (value == stored)
        return;
    // Without a window the stored flag waits for the next creation. With one, the WM_ENABLE that a
    // posted enable job causes finds m_enabled already equal and so raises no second notification.
    stored = value;
    if (m_handle != nullptr)
        System::InvokeAsyncOwned(m_invoker,
                                 std::make_unique<CWindowFlagJob>(m_handle, visibility, value));
    changed.Notify();
}

void CWindowBase::SetContentWidget(IWidget* widget, bool owned) {
    // Comes before m_content changes, because the listener is removed from whichever widget is
    // current.
    StopFollowingContent();
    m_content.Set(widget, owned);
    if (widget == nullptr || m_handle == nullptr)
        return;
    if (widget->GetHandle() != m_handle) {
        if (IWidget* own = GetWidgetOrAdapter(m_handle))
            widget->SetParent(*own);
    }
    FollowContentSize();
    if (widget->GetHandle() == m_handle)
        return;
    widget->GetSizeChangedEvent().AddListener(&m_contentSizeCommand);
    m_followingContent = true;
}

void CWindowBase::SetOwnerHandle(Win::HWND owner) {
    if (m_handle != nullptr)
        Win::SetWindowLongPtrW(m_handle, Win::GWLP_HWNDPARENT,
                               reinterpret_cast<Win::LONG_PTR>(owner));
}

void CWindowBase::SetOwnerDisabled(bool disabled) {
    // WM_CLOSE, WM_NCDESTROY and the destructor may each ask for the release; after the first, the
    // rest end here.
    if (disabled == m_ownerDisabled)
        return;
    m_ownerDisabled = disabled;
    Win::HWND owner = GetParentHandle();
    if (owner != nullptr)
        Win::EnableWindow(owner, disabled ? Win::FALSE : Win::TRUE);
}

void CWindowBase::RunModal(bool disableOwner) {
    Win::HWND owner = GetParentHandle();
    const bool disablesOwner = owner != nullptr && disableOwner;
    bool ownerWasEnabled = false;
    if (disablesOwner) {
        // The former state is put back at the end: an owner already disabled, say by an outer
        // modal loop, stays disabled when this loop ends.
        ownerWasEnabled = Win::IsWindowEnabled(owner) != Win::FALSE;
        Win::EnableWindow(owner, Win::FALSE);
    }
    m_modalRunning = true;
    while (m_handle != nullptr && m_modalRunning) {
        Win::MSG message{};
        while (m_handle != nullptr && m_modalRunning &&
               Win::PeekMessageW(&message, nullptr, 0, 0, Win::PM_REMOVE)) {
            if (message.message == Win::WM_QUIT) {
                // The application's quit request is for the loop outside: leave and give it
                // back, so it is not lost.
                Win::PostQuitMessage(static_cast<int>(message.wParam));
                m_modalRunning = false;
                break;
            }
            Win::TranslateMessage(&message);
            Win::DispatchMessageW(&message);
        }
        // Tested again because a dispatched message may have ended the loop or destroyed the
        // window; waiting then would block until some unrelated message came.
        if (m_handle != nullptr && m_modalRunning)
            Win::WaitMessage();
    }
    m_modalRunning = false;
    if (disablesOwner) {
        Win::EnableWindow(owner, ownerWasEnabled ? Win::TRUE : Win::FALSE);
        Win::SetFocus(owner);
    }
}

} // namespace Tovik::GUI
