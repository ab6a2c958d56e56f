/*
 * Relays an action's enabled and description changes through the control's own events, moving its
 * two listeners whenever the action is replaced.
 */
#include "datamodel/controls/ActionControl.h"

#include "datamodel/info/Action.h"

namespace Tovik::DataModel::Controls {

CActionControl::CActionControl(Objects::IConstAction* action)
    : m_enabledListener(this, &CActionControl::NotifyEnabledChanged)
    , m_infoListener(this, &CActionControl::NotifyInfoChanged) {
    Connect(action);
}

CActionControl::~CActionControl() {
    // With null, Connect removes the listeners and returns before any event fires.
    Connect(nullptr);
}

void CActionControl::Connect(Objects::IConstAction* action) {
    // Read before the swap, so replacing one enabled action with another raises no enabled change,
    // only the connection and info events.
    const bool wasEnabled = IsEnabled();
    if (m_action) {
        m_action->GetEnabledChangedEvent().RemoveListener(&m_enabledListener);
        m_action->GetInfo().GetInfoChangedEvent().RemoveListener(&m_infoListener);
    }
    m_action = action;
    if (!m_action)
        return;
    m_action->GetEnabledChangedEvent().AddListener(&m_enabledListener);
    m_action->GetInfo().GetInfoChangedEvent().AddListener(&m_infoListener);
    m_connectionEvent.Notify();
    if (IsEnabled() != wasEnabled)
        m_enabledChanged.Notify();
    m_infoChanged.Notify();
}

bool CActionControl::IsEnabled() const {
    return m_action && m_action->IsEnabled();
}

} // namespace Tovik::DataModel::Controls
