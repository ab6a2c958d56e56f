/*
 * Ties an invisible zone's enabled state to two action controls. Either control's enabled event
 * runs one shared command, which asks the user control whether an action is enabled and passes the
 * answer to the widget. The drop-down variant reuses this by passing its own menu action as the
 * click action and none for the right click.
 */
#include "datamodel/guiwidgets/GUIInvisibleActionButtons.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIInvisibleActionButton::CGUIInvisibleActionButton(Objects::IConstAction* action,
                                                     Objects::IConstAction* rightClickAction)
    : m_actionControl(action)
    , m_rightClickActionControl(rightClickAction)
    , m_userControl(&CLightWidget::GetMouseTargetChain(), &CLightWidget::GetKeyboardTargetChain(),
                    *this, m_actionControl, m_rightClickActionControl, GetWidgetState())
    , m_enabledCommand(this, &CGUIInvisibleActionButton::FollowActionEnabled) {
    m_actionControl.GetEnabledChangedEvent().AddListener(&m_enabledCommand);
    m_rightClickActionControl.GetEnabledChangedEvent().AddListener(&m_enabledCommand);
    // The actions were bound before the listeners were added, so the starting state has to be read
    // here.
    FollowActionEnabled();
}

CGUIInvisibleActionButton::~CGUIInvisibleActionButton() {
    // m_enabledCommand is declared last and so destroyed before the controls; their events must
    // drop it first.
    m_actionControl.GetEnabledChangedEvent().RemoveListener(&m_enabledCommand);
    m_rightClickActionControl.GetEnabledChangedEvent().RemoveListener(&m_enabledCommand);
}

// &m_held can be handed to the button because the holder is the first base and is already
// constructed.
CGUIInvisibleParamDropDownList::CGUIInvisibleParamDropDownList(
    ICaptureParam* param, System::ITimerProvider* timerProvider)
    : CGUIInvisibleActionButton(&m_held, nullptr)
    , m_dropDownControl(&GetUserControl(), &GetUserControl(), m_held.GetParamControl(),
                        timerProvider) {
    m_held.GetParamControl().Connect(param);
    m_held.SetWidget(this);
}

} // namespace Tovik::DataModel::GUIWidgets
