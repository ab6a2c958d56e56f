/*
 * Keeps a native button in step with an action through two listeners on its control, and runs the
 * action on a click.
 */
#include "datamodel/guiwidgets/GUISysActionButton.h"

#include "datamodel/info/Action.h"
#include "datamodel/info/ActionInfo.h"

namespace Tovik::DataModel::GUIWidgets {

CGUISysActionButton::CGUISysActionButton(Objects::IConstAction* action)
    : m_control(action)
    , m_enabledCommand(this, &CGUISysActionButton::UpdateEnabled)
    , m_captionCommand(this, &CGUISysActionButton::UpdateCaption) {
    m_control.GetEnabledChangedEvent().AppendListener(&m_enabledCommand);
    m_control.GetActionInfoChangedEvent().AppendListener(&m_captionCommand);
    // The events report later changes only, so the action passed to the constructor is applied by
    // hand.
    UpdateEnabled();
    UpdateCaption();
}

CGUISysActionButton::~CGUISysActionButton() {
    m_control.GetActionInfoChangedEvent().RemoveListener(&m_captionCommand);
    m_control.GetEnabledChangedEvent().RemoveListener(&m_enabledCommand);
}

void CGUISysActionButton::OnClicked() {
    Objects::IConstAction* action = m_control.GetAction();
    // Checked again at the click, so that the action itself decides and not just the button's
    // look.
    if (!m_control.IsEnabled() || action == nullptr)
        return;
    m_control.BeginCapture();
    action->Execute();
    m_control.EndCapture();
}

void CGUISysActionButton::UpdateEnabled() {
    SetEnabled(m_control.IsEnabled());
}

void CGUISysActionButton::UpdateCaption() {
    // Without an action the previous caption stays.
    if (const Objects::IConstAction* action = m_control.GetAction())
        SetText(action->GetInfo().GetName());
}

} // namespace Tovik::DataModel::GUIWidgets
