#pragma once

#include "core/Command.h"
#include "core/Disconnect.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/Forward.h"
#include "gui/WidgetInterfaces.h"
#include "gui/menus/Menu.h"

namespace Tovik::AppEngine {

class ISkinUI;

// The invisible widget behind a skin's popup menu: it holds the menu, learns its owner when the
// container it was declared in opens (the open list calls its IChildCreate side), and shows the
// menu at the mouse when its show action runs. While the menu is shown its capture is on, and the
// skin, which follows that capture, counts as in a gesture.
//
// Ownership: owns the menu; the owner and the skin are borrowed. Disconnect lets go of the
// menu's items' listeners, the owner and the skin (a later Show does nothing between the
// capture's begin and end). GUI thread of the skin.
class CPopupMenuWidget : public GUI::IChildCreate, public Core::IDisconnect {
public:
    // The skin receives the capture as one of its sources (null: none).
    explicit CPopupMenuWidget(ISkinUI* skin);
    ~CPopupMenuWidget() override;
    CPopupMenuWidget(const CPopupMenuWidget&) = delete;
    CPopupMenuWidget& operator=(const CPopupMenuWidget&) = delete;

    GUI::CPopupMenu& GetMenu() { return m_menu; }
    Core::ICapture& GetCapture() { return m_capture; }

    // Each stores its owner and forgets the other two.
    bool CreateInWindow(GUI::IWindow& parent) override;
    bool CreateSystemObject(GUI::IWidget& parent) override;
    bool CreateInWidget(GUI::IWidget& parent) override;

    // Shows the menu at the mouse, owned by the owner's window, and runs the chosen item.
    void Show();

    void Disconnect() override;

private:
    GUI::CPopupMenu m_menu;
    Core::CCapture m_capture;
    GUI::IWidgetBase* m_ownerWidget = nullptr;
    GUI::IWidget* m_ownerSystemObject = nullptr;
    GUI::IWindow* m_ownerWindow = nullptr;
    ISkinUI* m_skin;
    bool m_disconnected = false;
};

// Keeps the check mark of one menu item on while a parameter's value is not 0.
// Ownership: the parameter and the menu are borrowed; Disconnect stops listening (and nothing is
// touched afterwards), before either goes. GUI thread of the skin.
class CMenuItemCheckConnect : public Core::IDisconnect {
public:
    // Sets the mark at once and listens.
    CMenuItemCheckConnect(const DataModel::IConstCaptureParam& parameter, GUI::IMenu& menu,
                          int position);
    ~CMenuItemCheckConnect() override;
    CMenuItemCheckConnect(const CMenuItemCheckConnect&) = delete;
    CMenuItemCheckConnect& operator=(const CMenuItemCheckConnect&) = delete;

    void Disconnect() override;

private:
    void Update();

    const DataModel::IConstCaptureParam* m_parameter;
    GUI::IMenu* m_menu;
    int m_position;
    Core::TCommand<CMenuItemCheckConnect> m_listener{this, &CMenuItemCheckConnect::Update};
};

} // namespace Tovik::AppEngine
