#pragma once

#include "core/Command.h"
#include "datamodel/controls/ActionControl.h"
#include "gui/controls/Button.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's SYSTEM_ACTION_BUTTON: a native push button that runs an action in one
// gesture of its control, captioned with the action's name and enabled with it. Owns its
// control; borrows the action, which must outlive the connection. The window's thread only,
// never audio.
class CGUISysActionButton : public GUI::Widgets::CButton {
public:
    explicit CGUISysActionButton(Objects::IConstAction* action = nullptr);
    ~CGUISysActionButton() override;

    // Runs the action when it is connected and enabled.
    void OnClicked() override;

    // The button's enabled state from the action's.
    void UpdateEnabled();
    // The caption from the action's name; nothing without an action.
    void UpdateCaption();

    Controls::CActionControl& GetActionControl() { return m_control; }

private:
    Controls::CActionControl m_control;
    Core::TCommand<CGUISysActionButton> m_enabledCommand;
    Core::TCommand<CGUISysActionButton> m_captionCommand;
};

} // namespace Tovik::DataModel::GUIWidgets
