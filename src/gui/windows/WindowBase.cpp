#include "gui/windows/WindowBase.h"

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

// A window call that runs on the window's thread through its invoker.
class CWindowFlagJob : public Core::ICommand {
public:
    enum class EKind { Show, Enable };
    CWindowFlagJob(Win::HWND window, EKind kind, bool on)
        : m_window(window)
        , m_kind(kind)
        , m_on(on) {}
    void Execute() override {
        if (m_kind == EKind::Show)
            ShowWindowFlag(m_window, m_on);
        else
            EnableWindowFlag(m_window, m_on);
    }

private:
    Win::HWND m_window;
    EKind m_kind;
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
    if (m_ownerDisabled)
        SetOwnerDisabled(false);
    Win::HWND window = m_handle;
    Detach();
    DestroyWindowIfAny(window);
    ReleaseContentWidget();
}

void CWindowBase::Attach(Win::HWND window) {
    IWidget* own = GetWidgetOrAdapter(window);
    if (GetContentWidget() == nullptr && own != nullptr)
        SetContentWidget(own, false);
    const auto current =
        reinterpret_cast<Win::WNDPROC>(Win::GetWindowLongPtrW(window, Win::GWLP_WNDPROC));
    if (current != &CWindowBase::WindowProc) {
        m_savedProc = current;
        Win::SetWindowLongPtrW(window, Win::GWLP_WNDPROC,
                               reinterpret_cast<Win::LONG_PTR>(&CWindowBase::WindowProc));
    }
    SetWindowObjectOfWindow(window, static_cast<CWindowBase*>(this));
    m_handle = window;
    m_invoker.SetHandle(window);
    m_sizeDpi = GetWindowDpi(window);
}

void CWindowBase::Detach() {
    StopFollowingContent();
    if (m_handle == nullptr)
        return;
    IWidget* content = GetContentWidget();
    if (content != nullptr && content->GetHandle() == m_handle) {
        m_content.Set(content, false);
        m_content.Set(nullptr, false);
    }
    if (m_savedProc != nullptr)
        Win::SetWindowLongPtrW(m_handle, Win::GWLP_WNDPROC,
                               reinterpret_cast<Win::LONG_PTR>(m_savedProc));
    m_savedProc = nullptr;
    SetWindowObjectOfWindow(m_handle, nullptr);
    m_handle = nullptr;
    m_invoker.SetHandle(nullptr);
    m_invoker.CancelAll();
}

void CWindowBase::StopFollowingContent() {
    if (m_followingContent && GetContentWidget() != nullptr)
        GetContentWidget()->GetSizeChangedEvent().RemoveListener(&m_contentSizeCommand);
    m_followingContent = false;
}

void CWindowBase::CallDefaultWindowProc(INativeEvent& event) {
    if (m_handle == nullptr || event.GetHandle() != m_handle) {
        event.SetResult(0);
        return;
    }
    event.SetResult(
        Win::CallWindowProcW(m_savedProc != nullptr ? m_savedProc : &Win::DefWindowProcW, m_handle,
                             event.GetMessage(), event.GetWParam(), event.GetLParam()));
}

void CWindowBase::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    if (m_handle != nullptr)
        m_invoker.InvokeAsync(new CWindowFlagJob(m_handle, CWindowFlagJob::EKind::Show, visible),
                              true);
    m_visibleChanged.Notify();
}

void CWindowBase::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    if (m_handle != nullptr)
        m_invoker.InvokeAsync(new CWindowFlagJob(m_handle, CWindowFlagJob::EKind::Enable, enabled),
                              true);
    m_enabledChanged.Notify();
}

void CWindowBase::SetContentWidget(IWidget* widget, bool owned) {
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
