/*
 * Runs a modal choice between listed items. AddItem only gathers texts; when the window is
 * created, OnCreate makes the controls, fills the list and lays everything out, so items must be
 * added before that. A click on either button runs a command that ends in Close, which stores the
 * answer and destroys the window, and Run then returns what was stored.
 */
#include "graphics/widgets/dialogs/DropDownDialog.h"

#include "graphics/drawing/Align.h"
#include "gui/layout/WidgetLayoutCell.h"
#include "gui/windows/WindowPlacement.h"
#include "layout/GroupLayoutCell.h"
#include "layout/LayoutOptions.h"

#include <cstring>

namespace Tovik::GUI::Dialogs {

namespace {

constexpr int kMarginX = 20;
constexpr int kMarginY = 10;
constexpr int kSpacing = 5;
constexpr int kButtonSpacing = 10;

} // namespace

// The qualified GetEventsHandler call takes the window's own handler; the override in this class
// returns the dialog itself, which would make it its own target.
CDropDownDialog::CDropDownDialog()
    : CWidgetEventsTarget(CWindow::GetEventsHandler())
    , m_message(true, true)
    , m_messageAdapter(&m_message, false) {
    GetDefaultButtonManager().AddButton(&m_okButton);
    GetDefaultButtonManager().AddButton(&m_cancelButton);
    SetCloseOnEscape(true);
}

CDropDownDialog::~CDropDownDialog() {
    // Members are destroyed before the base classes, so the buttons, the layout and the listeners
    // are unhooked here while all of them still exist.
    GetDefaultButtonManager().Clear();
    m_layout.reset();
    if (m_okListener != nullptr)
        m_okButton.GetClickedEvent().RemoveListener(m_okListener.get());
    if (m_cancelListener != nullptr)
        m_cancelButton.GetClickedEvent().RemoveListener(m_cancelListener.get());
}

void CDropDownDialog::SetMessage(const char* text) {
    m_message.GetText().SetValue(text);
}

// Tracks the sizes that InitStorage needs later: after "Red" and "Green" the count is 2 and the
// longest item is 5, without the terminating zero. A null text raises only the count.
void CDropDownDialog::AddItem(const char* text) {
    m_items.emplace_back(text != nullptr ? text : "");
    if (text != nullptr)
        m_longestItem = std::max(m_longestItem, static_cast<int>(std::strlen(text)));
    ++m_itemCount;
}

// The selection is written for a cancelled dialog too, so the result has to be checked before
// using it. It stays -1 when the window goes without passing through Close.
bool CDropDownDialog::Run(int& selection) {
    m_selection = -1;
    // A dialog run again starts unaccepted: closing it otherwise than by OK answers false.
    m_accepted = false;
    RunModal(true);
    selection = m_selection;
    return m_accepted;
}

bool CDropDownDialog::CreateSystemWindow(Platform::Win::HWND owner) {
    return CreateDialogWindow(owner, 0);
}

bool CDropDownDialog::OnCreate(const IWindowCreateEvent& event) {
    const bool result = CWidgetEventsTarget::OnCreate(event);
    if (IWidget* parent = GetContentWidget())
        BuildContent(*parent);
    return result;
}

void CDropDownDialog::BuildContent(IWidget& parent) {
    m_list.CreateSystemObject(parent);
    // Uses the totals kept by AddItem, before the first item goes in.
    m_list.InitStorage(m_itemCount, m_longestItem);
    for (const Core::CCharString& item : m_items)
        m_list.AddItem(item);
    m_list.SetSelection(0);

    m_okButton.CreateSystemObject(parent);
    m_cancelButton.CreateSystemObject(parent);
    m_messageAdapter.CreateSystemObject(parent);
    GetDefaultButtonManager().SetDefaultButton(&m_okButton);
    m_okButton.SetText("Ok");
    m_cancelButton.SetText("Cancel");
    LayOut();

    // The buttons outlive the system window and this method runs for each window created. Without
    // the test, a second run would replace listeners that are still registered.
    if (m_okListener == nullptr) {
        m_okListener =
            std::make_unique<Core::TCommand<CDropDownDialog>>(this, &CDropDownDialog::OnOk);
        m_cancelListener =
            std::make_unique<Core::TCommand<CDropDownDialog>>(this, &CDropDownDialog::OnCancel);
        m_okButton.GetClickedEvent().AppendListener(m_okListener.get());
        m_cancelButton.GetClickedEvent().AppendListener(m_cancelListener.get());
    }
    m_list.SetFocus(true);
}

void CDropDownDialog::LayOut() {
    m_layout.reset();
    // The content's column is laid out in the window's client area, and the window is sized
    // around it.
    m_layout = std::make_unique<Layout::CGroupLayoutCell>(0, 0, kMarginX, kMarginY, kSpacing,
                                                          Layout::kVerticalLayout);
    m_layout->AddCell(new CWidgetLayoutCell(m_messageAdapter, 0, 0, 0, Layout::kVerticalLayout), {},
                      true);
    Layout::CLayoutOptions fullWidth;
    fullWidth.SetWidthRatio(1.0f);
    m_layout->AddCell(new CWidgetLayoutCell(m_list, 0, 0, 0, Layout::kVerticalLayout), fullWidth,
                      true);
    m_layout->AddCell(new Layout::CGroupLayoutCell(0, 0, 0, 0, 0, Layout::kVerticalLayout), {},
                      true);
    auto* buttons =
        new Layout::CGroupLayoutCell(0, 0, 0, 0, kButtonSpacing, Layout::kHorizontalLayout);
    Layout::CLayoutOptions rightAligned;
    rightAligned.SetHAlign(Core::Align::kRight);
    rightAligned.SetVAlign(Core::Align::kVCenter);
    m_layout->AddCell(buttons, rightAligned, true);
    buttons->AddCell(new CWidgetLayoutCell(m_okButton, 0, 0, 0, Layout::kVerticalLayout), {}, true);
    buttons->AddCell(new CWidgetLayoutCell(m_cancelButton, 0, 0, 0, Layout::kVerticalLayout), {},
                     true);
    m_layout->SetAutoWidth(true);
    m_layout->SetAutoHeight(true);
    m_layout->SetLayoutEnabled(true, false);
    m_layout->SetPosition({0.0, 0.0});
    // The frame is known once the window has a size of its own.
    const Core::C2DSize content = m_layout->GetSize();
    // This first size serves only to measure the frame. If the content is 300 by 120 and the
    // client area then comes out as 284 by 81, the frame takes 16 by 39, and the second call asks
    // for 316 by 159.
    SetSize(content);
    const Core::C2DSize outer = GetSize();
    const Core::C2DSize client = GetClientSize();
    SetSize({content.width + outer.width - client.width,
             content.height + outer.height - client.height});
    CenterWindow(*this);
}

void CDropDownDialog::OnDestroy(const IEvent& event) {
    // The content cell borrows the window's own widget, which goes with the window.
    m_layout.reset();
    CWidgetEventsTarget::OnDestroy(event);
}

void CDropDownDialog::Close(bool accepted) {

    m_accepted = accepted;
    // The list must be read before the window is destroyed, since its system control goes with it.
    m_selection = m_list.GetSelection();
    DestroySystemObject();
}

} // namespace Tovik::GUI::Dialogs
