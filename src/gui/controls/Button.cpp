/*
 * Implements a push button and a check box over the system's button window class. Captions, fonts
 * and style flags are kept in members, so CreateSystemObject can apply to a new window what was
 * set before it existed. A mouse click, the Enter key and a sent BM_CLICK share one path: the
 * control reports BN_CLICKED, which arrives as kReflectedCommand in ProcessNativeEvent, and that
 * runs the click handler before notifying the listeners.
 */
#include "gui/controls/Button.h"

#include "gui/controls/NativeControl.h"
#include "gui/windows/WindowFunctions.h"
#include "win/Controls.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"

namespace Tovik::GUI::Widgets {

namespace Win = Platform::Win;

namespace {

constexpr unsigned kPushButtonStyle = Win::WS_CHILD | Win::WS_TABSTOP | Win::BS_PUSHBUTTON;
// With BS_AUTOCHECKBOX the control flips its own check mark on a click, so the click code below
// never sets it and a handler calling IsChecked reads the new state.
constexpr unsigned kCheckBoxStyle = Win::WS_CHILD | Win::WS_TABSTOP | Win::BS_AUTOCHECKBOX;

bool IsEnterKeyDown(const INativeEvent& event) {
    return event.GetMessage() == Win::WM_KEYDOWN && event.GetWParam() == Win::VK_RETURN;
}

} // namespace

// ---- push button

CButton::CButton() {
    SetSize({75, 23});
}

bool CButton::CreateSystemObject(IWidget& parent) {
    // The 8 is the structure's size in bytes, two 32-bit fields, which the system uses to
    // recognise its layout.
    Win::INITCOMMONCONTROLSEX init{8, Win::ICC_WIN95_CLASSES};
    Win::InitCommonControlsEx(&init);
    if (!CreateNativeControl(0, Win::WC_BUTTONA, nullptr, kPushButtonStyle, &parent))
        return false;
    m_font.ApplyToWindow(GetHandle());
    SetWindowTextUtf8(GetHandle(), m_caption);
    // An earlier SetDefault could only store the flag; repeating it now that the handle exists
    // sets the style.
    if (m_default)
        SetDefault(true);
    return GetHandle() != nullptr;
}

void CButton::SetDefault(bool isDefault) {
    if (GetHandle() != nullptr) {
        // BS_PUSHBUTTON is 0 and BS_DEFPUSHBUTTON is 1, so switching this one bit changes between
        // the two looks. The repaint is requested separately.
        SetWindowStyleBits(GetHandle(), Win::BS_DEFPUSHBUTTON, isDefault);
        InvalidateAll();
    }
    m_default = isDefault;
}

void CButton::Click() {
    SendToControl(GetHandle(), Win::BM_CLICK, 0, 0);
}

void CButton::SetText(const char* text) {
    m_caption.Assign(text);
    SetWindowTextUtf8(GetHandle(), m_caption);
}

void CButton::SetFont(const Graphics::IFont& font) {
    m_font.SetFont(font, GetHandle());
}

Graphics::IFont* CButton::GetFont() {
    return m_font.GetFont(GetHandle());
}

void CButton::ProcessNativeEvent(INativeEvent& event) {
    const unsigned message = event.GetMessage();
    // The native button clicks on the space bar but not on Enter, so Enter is turned into a click
    // here. This branch, like the focus and DPI ones, still passes the event on to the base class.
    if (IsEnterKeyDown(event)) {
        Click();
    } else if (message == Win::WM_SETFOCUS) {
        // The default look follows the focus, overwriting whatever SetDefault stored before.
        SetDefault(true);
    } else if (message == Win::WM_KILLFOCUS) {
        SetDefault(false);
    } else if (message == Win::WM_PAINT) {
        PaintWithHostFlag(*this, event);
        return;
    } else if (IsDpiChangeMessage(message)) {
        m_font.ApplyToWindow(GetHandle());
    } else if (message == kReflectedCommand) {
        const int code = GetNotificationCode(event);
        if (code == Win::BN_CLICKED) {
            OnClicked();
            m_clickedEvent.Notify();
            // A handled click ends here and does not reach CWidget, unlike in the check box below.
            return;
        }
        // A double click is a second click the control already reported: nothing more.
        if (code == Win::BN_DOUBLECLICKED)
            return;
    }
    CWidget::ProcessNativeEvent(event);
}

// ---- check box

CCheckBoxBase::CCheckBoxBase() {
    SetSize({13, 13});
}

bool CCheckBoxBase::CreateSystemObject(IWidget& parent) {
    Win::InitCommonControls();
    if (!CreateNativeControl(0, Win::WC_BUTTONA, nullptr, kCheckBoxStyle, &parent))
        return false;
    m_font.ApplyToWindow(GetHandle());
    if (m_caption.GetLength() > 0)
        SetWindowTextUtf8(GetHandle(), m_caption);
    // BS_PUSHLIKE is not part of the creation style, so the stored choice is applied once the
    // window exists.
    SetWindowStyleBits(GetHandle(), Win::BS_PUSHLIKE, m_pushLike);
    InvalidateAll();
    return true;
}

bool CCheckBoxBase::IsChecked() const {
    return SendToControl(GetHandle(), Win::BM_GETCHECK, 0, 0) ==
           static_cast<Win::LRESULT>(Win::BST_CHECKED);
}

void CCheckBoxBase::SetChecked(bool checked) {
    // BM_SETCHECK produces no BN_CLICKED, so a change made by code reaches neither the handler nor
    // the listeners.
    SendToControl(GetHandle(), Win::BM_SETCHECK, checked ? Win::BST_CHECKED : Win::BST_UNCHECKED,
                  0);
}

void CCheckBoxBase::SetPushLike(bool pushLike) {
    m_pushLike = pushLike;
    if (GetHandle() != nullptr)
        SetWindowStyleBits(GetHandle(), Win::BS_PUSHLIKE, pushLike);
}

void CCheckBoxBase::SetText(const char* text) {
    m_caption.Assign(text);
    SetWindowTextUtf8(GetHandle(), m_caption);
}

void CCheckBoxBase::SetFont(const Graphics::IFont& font) {
    m_font.SetFont(font, GetHandle());
}

Graphics::IFont* CCheckBoxBase::GetFont() {
    return m_font.GetFont(GetHandle());
}

void CCheckBoxBase::ProcessNativeEvent(INativeEvent& event) {
    const unsigned message = event.GetMessage();
    if (message == Win::WM_PAINT) {
        PaintWithHostFlag(*this, event);
        return;
    }
    if (IsDpiChangeMessage(message)) {
        m_font.ApplyToWindow(GetHandle());
    } else if (message == kReflectedCommand && GetNotificationCode(event) == Win::BN_CLICKED) {
        // The base class sees the click first, then the subclass's handler, then the listeners.
        // The return keeps the base class from getting the same event twice.
        CWidget::ProcessNativeEvent(event);
        GetButtonEventsHandler().OnClicked();
        m_clickedEvent.Notify();
        return;
    } else if (IsEnterKeyDown(event)) {
        SendToControl(GetHandle(), Win::BM_CLICK, 0, 0);
    }
    CWidget::ProcessNativeEvent(event);
}

} // namespace Tovik::GUI::Widgets
