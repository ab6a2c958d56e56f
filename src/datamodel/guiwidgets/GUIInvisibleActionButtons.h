#pragma once

#include "core/Command.h"
#include "core/Holder.h"
#include "datamodel/controls/ActionControl.h"
#include "datamodel/guiwidgets/ActionButtonUserControl.h"
#include "datamodel/guiwidgets/DropDownListButtonAction.h"
#include "datamodel/guiwidgets/GUIInvisibleWidget.h"
#include "datamodel/guiwidgets/SkinParamDropDownUserControl.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's INVISIBLE_ACTION_BUTTON: a zone that draws nothing where a click runs an
// action of the model and a right click an optional second one, with the input of the image
// action button; it is enabled while either of its actions is (disabled without one). Owns its
// controls and user control; borrows the actions, which must outlive the controls' connections.
// GUI thread of its window only, never audio.
class CGUIInvisibleActionButton : public CGUIInvisibleWidget {
public:
    explicit CGUIInvisibleActionButton(Objects::IConstAction* action = nullptr,
                                       Objects::IConstAction* rightClickAction = nullptr);
    ~CGUIInvisibleActionButton() override;

    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_userControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_userControl; }

    Controls::CActionControl& GetActionControl() { return m_actionControl; }
    Controls::CActionControl& GetRightClickActionControl() { return m_rightClickActionControl; }
    CActionButtonUserControl& GetUserControl() { return m_userControl; }

private:
    void FollowActionEnabled() { SetEnabled(m_userControl.HasEnabledAction()); }

    Controls::CActionControl m_actionControl;
    Controls::CActionControl m_rightClickActionControl;
    CActionButtonUserControl m_userControl;
    Core::TCommand<CGUIInvisibleActionButton> m_enabledCommand;
};

// The widget of a skin's INVISIBLE_PARAM_MENU_BUTTON: an invisible action button whose action
// pops up, under this zone, a menu of a parameter's positions and sets the chosen one; the wheel,
// arrows, "+"/"-", "d" and a right click change or reset the parameter directly, as on the image
// param menu button. Input meets the menu control first, then the action button's control, then
// the widget's own targets. Owns its action (held before the button that executes it) and
// controls; borrows the parameter, which must outlive the connection, and the timer provider of
// its window (may be none). GUI thread of its window only, never audio.
class CGUIInvisibleParamDropDownList : public Core::THolder<CDropDownListButtonAction, 0>,
                                       public CGUIInvisibleActionButton {
public:
    explicit CGUIInvisibleParamDropDownList(ICaptureParam* param = nullptr,
                                            System::ITimerProvider* timerProvider = nullptr);

    GUI::CKeyboardTarget& GetKeyboardTargetChain() override { return m_dropDownControl; }
    GUI::CMouseTarget& GetMouseTargetChain() override { return m_dropDownControl; }

    CDropDownListButtonAction& GetMenuAction() { return m_held; }
    Controls::CParamControl& GetParamControl() { return m_held.GetParamControl(); }
    CSkinParamDropDownUserControl& GetDropDownControl() { return m_dropDownControl; }

private:
    CSkinParamDropDownUserControl m_dropDownControl;
};

} // namespace Tovik::DataModel::GUIWidgets
