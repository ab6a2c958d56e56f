/*
 * Builds a button whose enabled state follows two action controls: one command listens to both,
 * and each change asks the user control again.
 */
#include "datamodel/guiwidgets/GUIImageActionButton.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIImageActionButton::CGUIImageActionButton(Objects::IConstAction* action,
                                             Objects::IConstAction* rightClickAction)
    : m_actionControl(action)
    , m_rightClickActionControl(rightClickAction)
    , m_state(*this)
    , m_graphics(m_state)
    , m_userControl(&CLightWidget::GetMouseTargetChain(), &CLightWidget::GetKeyboardTargetChain(),
                    *this, m_actionControl, m_rightClickActionControl, m_state)
    , m_enabledCommand(this, &CGUIImageActionButton::FollowActionEnabled) {
    ConnectGraphics();
    SetAutoFocus(true);
    m_actionControl.GetEnabledChangedEvent().AddListener(&m_enabledCommand);
    m_rightClickActionControl.GetEnabledChangedEvent().AddListener(&m_enabledCommand);
    // The listeners report only later changes, so the state at construction is taken over here.
    FollowActionEnabled();
}

CGUIImageActionButton::~CGUIImageActionButton() {
    // m_enabledCommand is declared last and so destroyed first; without this removal the controls'
    // events would briefly hold a dangling listener.
    m_actionControl.GetEnabledChangedEvent().RemoveListener(&m_enabledCommand);
    m_rightClickActionControl.GetEnabledChangedEvent().RemoveListener(&m_enabledCommand);
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
