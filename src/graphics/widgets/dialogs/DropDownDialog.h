#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "graphics/widgets/TextLightWidget.h"
#include "gui/controls/Button.h"
#include "gui/controls/DropDownList.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/windows/Window.h"

#include <memory>
#include <vector>

namespace Tovik::Layout {
class CGroupLayoutCell;
} // namespace Tovik::Layout

namespace Tovik::GUI::Dialogs {

// A small modal dialog that asks the user to choose one item of a list: a message on top, a
// drop-down list below it and "Ok" and "Cancel" buttons. The caller sets the message and the
// items, creates the window (title, style and owner are the caller's) and runs it; Run answers
// whether the user accepted and the chosen item (-1 for none). The items are kept here and put
// into the list each time the window is created. The window's thread only.
class CDropDownDialog : public CWindow, public CWidgetEventsTarget {
public:
    CDropDownDialog();
    ~CDropDownDialog() override;

    void SetMessage(const char* text);
    // A null text is added as an empty item.
    void AddItem(const char* text);
    // Runs the window modally (its owner disabled meanwhile) until it is destroyed.
    bool Run(int& selection);

    // CWindow
    bool CreateSystemWindow(Platform::Win::HWND owner) override;
    IWidgetEventsTarget& GetEventsHandler() override { return *this; }
    // IWidgetEventsTarget: builds the content once the window exists.
    bool OnCreate(const IWindowCreateEvent& event) override;
    void OnDestroy(const IEvent& event) override;

    // What the dialog shows, for its owner's checks and placement.
    LightWidgets::CTextLightWidget& GetMessageWidget() { return m_message; }
    CLightWidgetAdapter& GetMessageAdapter() { return m_messageAdapter; }
    Widgets::CDropDownList& GetList() { return m_list; }
    Widgets::CButton& GetOkButton() { return m_okButton; }
    Widgets::CButton& GetCancelButton() { return m_cancelButton; }

private:
    void BuildContent(IWidget& parent);
    void LayOut();
    void OnOk() { Close(true); }
    void OnCancel() { Close(false); }
    void Close(bool accepted);

    LightWidgets::CTextLightWidget m_message;
    CLightWidgetAdapter m_messageAdapter;
    Widgets::CDropDownList m_list;
    Widgets::CButton m_okButton;
    Widgets::CButton m_cancelButton;
    bool m_accepted = false;
    std::vector<Core::CCharString> m_items;
    int m_itemCount = 0;
    int m_longestItem = 0;
    int m_selection = -1;
    std::unique_ptr<Core::TCommand<CDropDownDialog>> m_okListener;
    std::unique_ptr<Core::TCommand<CDropDownDialog>> m_cancelListener;
    // Borrows the widgets above: declared after them, so it goes first.
    std::unique_ptr<Layout::CGroupLayoutCell> m_layout;
};

} // namespace Tovik::GUI::Dialogs
