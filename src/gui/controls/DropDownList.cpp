/*
 * Wraps the system's combo box in its drop-down list style. Item and selection calls become
 * control messages whose results are cast to int, and no copy of the items is kept here. In the
 * other direction, the user's actions arrive as kReflectedCommand, and ProcessNativeEvent turns
 * their notification codes into calls on the subclass's handler.
 */
#include "gui/controls/DropDownList.h"

#include "core/text/WideCharConverter.h"
#include "gui/controls/NativeControl.h"
#include "win/Controls.h"
#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Styles.h"

namespace Tovik::GUI::Widgets {

namespace Win = Platform::Win;

namespace {

constexpr unsigned kListStyle =
    Win::WS_CHILD | Win::WS_VSCROLL | Win::WS_TABSTOP | Win::CBS_DROPDOWNLIST;

} // namespace

CDropDownListWidgetBase::CDropDownListWidgetBase() {
    SetSize({75, 23});
}

bool CDropDownListWidgetBase::CreateSystemObject(IWidget& parent) {
    Win::InitCommonControls();
    if (!CreateNativeControl(Win::WS_EX_CLIENTEDGE, Win::WC_COMBOBOXA, "", kListStyle, &parent))
        return false;
    // A list hidden before creation starts with painting off; SetVisible(true) turns it on later.
    if (!IsVisible())
        SendToControl(GetHandle(), Win::WM_SETREDRAW, 0, 0);
    m_font.ApplyToWindow(GetHandle());
    return true;
}

void CDropDownListWidgetBase::SetVisible(bool visible) {
    if (Win::HWND window = GetHandle()) {
        if (visible) {
            // Painting must be back on before the redraw request, or the request would have no
            // effect. The whole control, frame and children included, is invalidated because
            // changes made while it was hidden were not drawn.
            SendToControl(window, Win::WM_SETREDRAW, 1, 0);
            Win::RedrawWindow(window, nullptr, nullptr,
                              Win::RDW_INVALIDATE | Win::RDW_ERASE | Win::RDW_ALLCHILDREN |
                                  Win::RDW_FRAME);
        } else {
            SendToControl(window, Win::WM_SETREDRAW, 0, 0);
        }
    }
    // Called with or without a window, so that CreateSystemObject can find the choice through
    // IsVisible.
    CWidget::SetVisible(visible);
}

int CDropDownListWidgetBase::AddItem(const char* text) {
    // The converter stays alive until the send returns, by which time the control has copied the
    // text. A null text adds an empty item.
    System::CWideCharConverter converter;
    return static_cast<int>(SendToControl(
        GetHandle(), Win::CB_ADDSTRING, 0,
        reinterpret_cast<Win::LPARAM>(converter.ToWide(text != nullptr ? text : ""))));
}

int CDropDownListWidgetBase::GetCount() const {
    return static_cast<int>(SendToControl(GetHandle(), Win::CB_GETCOUNT, 0, 0));
}

int CDropDownListWidgetBase::GetSelection() const {
    return static_cast<int>(SendToControl(GetHandle(), Win::CB_GETCURSEL, 0, 0));
}

void CDropDownListWidgetBase::SetSelection(int index) {
    // An index of -1 becomes a WPARAM with all bits set, which the control takes as "no
    // selection". CB_SETCURSEL sends no CBN_SELCHANGE, so the handler is not called.
    SendToControl(GetHandle(), Win::CB_SETCURSEL, static_cast<Win::WPARAM>(index), 0);
    InvalidateAll();
}

void CDropDownListWidgetBase::Clear() {
    SendToControl(GetHandle(), Win::CB_RESETCONTENT, 0, 0);
    InvalidateAll();
}

void CDropDownListWidgetBase::InitStorage(int itemCount, int stringBytes) {
    // The second value is the total for all strings, not a size per item: 100 items of 20 bytes
    // each need 2000.
    SendToControl(GetHandle(), Win::CB_INITSTORAGE, static_cast<Win::WPARAM>(itemCount),
                  static_cast<Win::LPARAM>(stringBytes));
}

void CDropDownListWidgetBase::SetFont(const Graphics::IFont& font) {
    m_font.SetFont(font, GetHandle());
}

Graphics::IFont* CDropDownListWidgetBase::GetFont() {
    return m_font.GetFont(GetHandle());
}

void CDropDownListWidgetBase::ProcessNativeEvent(INativeEvent& event) {
    if (IsDpiChangeMessage(event.GetMessage())) {
        m_font.ApplyToWindow(GetHandle());
    } else if (event.GetMessage() == kReflectedCommand) {
        // For an accepted choice the control sends CBN_SELENDOK before CBN_SELCHANGE, so
        // OnSelectionAccepted runs ahead of OnSelectionChanged.
        switch (GetNotificationCode(event)) {
        case Win::CBN_SELCHANGE:
            GetDropDownEventsHandler().OnSelectionChanged(GetSelection());
            break;
        case Win::CBN_SELENDOK:
            GetDropDownEventsHandler().OnSelectionAccepted();
            break;
        case Win::CBN_SELENDCANCEL:
            GetDropDownEventsHandler().OnSelectionCancelled();
            break;
        default:
            break;
        }
    }
    // Every event gets here, including those already reported to the handler.
    CWidget::ProcessNativeEvent(event);
}

} // namespace Tovik::GUI::Widgets
