/*
 * Runs a native tab control whose pages are widgets, with the control's tab index serving as the
 * index into m_pages. A selection made by the user arrives as two notifications: the first hides
 * the page being left, the second creates the new page if needed and shows it. GetCurrentIndex
 * copies the control's selection into m_currentIndex, so once a window exists the control decides.
 * Focus moves between strip and pages through FocusLastTabStop, which walks the window tree and so
 * also reaches windows that have no widget.
 */
#include "gui/controls/TabWidget.h"

#include "core/text/WideCharConverter.h"
#include "graphics/drawing/Image.h"
#include "gui/controls/NativeControl.h"
#include "gui/input/Events.h"
#include "gui/widgets/WidgetBase.h"
#include "win/Controls.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

namespace Tovik::GUI::Widgets {

namespace Win = Platform::Win;

namespace {

constexpr unsigned kReflectedNotify = 0xBC00 + 0x004E;

bool IsShownWindow(Win::HWND window, CWidgetBase* widget) {
    // For a window without a widget Windows decides, and its answer also requires each parent
    // window to be visible.
    return widget != nullptr ? widget->IsShown() : Win::IsWindowVisible(window) != 0;
}

// Gives the focus to the window when it is a shown, enabled tab stop, else to the last such
// window among its descendants (last child first, depth first); whether one took it.
bool FocusLastTabStop(Win::HWND window) {
    if (window == nullptr)
        return false;
    CWidgetBase* widget = GetWidgetBaseOfWindow(window);
    const auto style = static_cast<Win::DWORD>(Win::GetWindowLongW(window, Win::GWL_STYLE));
    if ((style & Win::WS_TABSTOP) != 0 && IsShownWindow(window, widget) &&
        Win::IsWindowEnabled(window)) {
        if (widget != nullptr)
            widget->SetFocus(true);
        else
            Win::SetFocus(window);
        return true;
    }
    bool found = false;
    // A window that does not qualify itself is still searched. GW_CHILD gives the first child,
    // from which GW_HWNDLAST jumps to the last: with children A, B and C, where C is disabled and
    // childless, B is tried next.
    Win::HWND child = Win::GetWindow(window, Win::GW_CHILD);
    for (child = child != nullptr ? Win::GetWindow(child, Win::GW_HWNDLAST) : nullptr;
         child != nullptr && !found; child = Win::GetWindow(child, Win::GW_HWNDPREV))
        found = FocusLastTabStop(child);
    return found;
}

} // namespace

CTabWidget::CTabWidget() {
    SetSize({200, 200});
}

CTabWidget::~CTabWidget() {
    RemoveAllTabs();
}

bool CTabWidget::CreateSystemObject(IWidget& parent) {
    Win::InitCommonControls();
    if (!CreateNativeControl(0, Win::WC_TABCONTROLA, "", Win::WS_CHILD | Win::WS_TABSTOP, &parent))
        return false;
    m_font.ApplyToWindow(GetHandle());
    // Passes a selection stored before the window existed on to the control, and creates and shows
    // its page if there is one.
    SetCurrentIndex(m_currentIndex);
    return true;
}

void CTabWidget::AddTab(ICreatableWidget* page, const char* title, bool owned,
                        Graphics::IImage* image) {
    // -1 means no image. ImageList_Add returns the same value on failure, so an image that cannot
    // be added leaves a tab with text only.
    int imageIndex = -1;
    if (image != nullptr) {
        if (m_imageList == nullptr)
            m_imageList = Win::ImageList_Create(16, 16, Win::ILC_COLORDDB, 5, 4);
        if (m_imageList != nullptr)
            imageIndex = Win::ImageList_Add(m_imageList, image->GetSystemHandle(), nullptr);
    }
    System::CWideCharConverter converter;
    Win::TCITEMW item{};
    item.mask = Win::TCIF_TEXT | Win::TCIF_IMAGE;
    // The structure also serves messages that write the text, hence its non-const pointer;
    // inserting only reads it.
    item.pszText = const_cast<char16_t*>(converter.ToWide(title != nullptr ? title : ""));
    item.iImage = imageIndex;
    const int position = m_tabCount;
    SendToControl(GetHandle(), Win::TCM_INSERTITEMW, static_cast<Win::WPARAM>(position),
                  reinterpret_cast<Win::LPARAM>(&item));
    // Stored before the selection is examined, because ShowCurrentPage looks the page up in
    // m_pages.
    m_pages.push_back({page, owned});
    if (GetHandle() != nullptr)
        m_currentIndex = static_cast<int>(SendToControl(GetHandle(), Win::TCM_GETCURSEL, 0, 0));
    // Windows selects the first tab inserted into an empty control without sending TCN_SELCHANGE,
    // so its page has to be shown here. A second tab gets position 1 while the selection stays 0,
    // and its page is hidden.
    if (m_currentIndex == position)
        ShowCurrentPage();
    else if (page != nullptr)
        page->SetVisible(false);
    ++m_tabCount;
}

int CTabWidget::GetCurrentIndex() {
    if (GetHandle() != nullptr)
        m_currentIndex = static_cast<int>(SendToControl(GetHandle(), Win::TCM_GETCURSEL, 0, 0));
    return m_currentIndex;
}

void CTabWidget::SetCurrentIndex(int index) {
    m_currentIndex = index;
    if (GetHandle() != nullptr) {
        // TCM_SETCURSEL sends no selection notifications, so the hiding and showing are done by
        // hand. It returns the earlier selection, or -1 for none; choosing the current tab again
        // hides its page and then shows it.
        const int previous = static_cast<int>(
            SendToControl(GetHandle(), Win::TCM_SETCURSEL, static_cast<Win::WPARAM>(index), 0));
        if (previous != -1)
            HidePage(previous);
    }
    ShowCurrentPage();
}

void CTabWidget::RemoveAllTabs() {
    SendToControl(GetHandle(), Win::TCM_DELETEALLITEMS, 0, 0);
    m_tabCount = 0;
    if (m_imageList != nullptr) {
        Win::ImageList_Destroy(m_imageList);
        m_imageList = nullptr;
    }
    std::vector<SPage> pages;
    // The member list is emptied before the first delete, so a message handled while a page is
    // being destroyed cannot reach a deleted page through it.
    pages.swap(m_pages);
    for (const SPage& entry : pages) {
        if (entry.owned)
            delete entry.page;
    }
}

void CTabWidget::SetFont(const Graphics::IFont& font) {
    m_font.SetFont(font, GetHandle());
}

Graphics::IFont* CTabWidget::GetFont() {
    return m_font.GetFont(GetHandle());
}

void CTabWidget::HidePage(int index) {
    // Accepts -1 and other indexes out of range, as well as tabs without a page, so callers need
    // not check.
    if (index >= 0 && index < static_cast<int>(m_pages.size()) && m_pages[index].page != nullptr)
        m_pages[index].page->SetVisible(false);
}

void CTabWidget::ShowCurrentPage() {
    const int index = GetCurrentIndex();
    if (index < 0 || index >= static_cast<int>(m_pages.size()))
        return;
    ICreatableWidget* page = m_pages[index].page;
    if (page == nullptr)
        return;
    // A page needs the tab control's window as its parent. Without one it is only made visible,
    // and CreateSystemObject comes back here through SetCurrentIndex.
    if (!page->IsCreated() && GetHandle() != nullptr)
        page->CreateSystemObject(*this);
    page->SetVisible(true);
}

void CTabWidget::ProcessNativeEvent(INativeEvent& event) {
    const unsigned message = event.GetMessage();
    if (message == Win::WM_KEYDOWN && event.GetWParam() == Win::VK_TAB) {
        if (HasFocus()) {
            const int index = GetCurrentIndex();
            if (index >= 0 && index < static_cast<int>(m_pages.size()) &&
                m_pages[index].page != nullptr)
                FocusLastTabStop(m_pages[index].page->GetHandle());
            return;
        }
        // Shift+Tab from inside the page: the previous tab stop before the focus, else the strip.
        for (Win::HWND sibling = Win::GetWindow(Win::GetFocus(), Win::GW_HWNDPREV);
             sibling != nullptr; sibling = Win::GetWindow(sibling, Win::GW_HWNDPREV)) {
            if (FocusLastTabStop(sibling))
                return;
        }
        SetFocus(true);
    } else if (message == kReflectedNotify) {
        const auto* header = reinterpret_cast<const Win::NMHDR*>(event.GetLParam());
        // Common control codes are negative numbers kept in an unsigned field, hence the cast. The
        // 0 used without a header matches neither code below.
        const int code = header != nullptr ? static_cast<int>(header->code) : 0;
        if (code == Win::TCN_SELCHANGING) {
            // The control has not switched yet and m_currentIndex still names the page being left;
            // ShowCurrentPage refreshes it on TCN_SELCHANGE. The result 0 permits the change,
            // where a nonzero one would refuse it.
            HidePage(m_currentIndex);
            event.SetResult(0);
            return;
        }
        if (code == Win::TCN_SELCHANGE) {
            ShowCurrentPage();
            event.SetResult(0);
            return;
        }
    } else if (IsDpiChangeMessage(message)) {
        m_font.ApplyToWindow(GetHandle());
    }
    CWidget::ProcessNativeEvent(event);
}

} // namespace Tovik::GUI::Widgets
