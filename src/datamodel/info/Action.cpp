#include "datamodel/info/Action.h"

namespace Tovik::DataModel::Objects {

CAction::CAction(Core::ICommand* target, bool owned)
    : m_target(target, owned) {}

CAction::~CAction() = default;

void CAction::Execute() {
    if (!m_enabled || !m_target.Get())
        return;
    if (m_executing++ == 0) {
        try {
            m_executingChanged.Notify();
        } catch (...) {
            EndExecution();
            throw;
        }
    }
    // A throwing target must not leave the action executing for good: its end is notified before
    // the exception goes on to the caller.
    try {
        m_target->Execute();
    } catch (...) {
        EndExecution();
        throw;
    }
    EndExecution();
}

void CAction::EndExecution() {
    if (--m_executing == 0)
        m_executingChanged.Notify();
}

void CAction::HoldExecution() {
    if (m_executing > 0)
        ++m_executing;
}

void CAction::ReleaseExecution() {
    if (m_executing > 0)
        EndExecution();
}

void CAction::SetEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    m_enabledChanged.Notify();
}

void CAction::Disconnect() {
    m_target.Set(nullptr, false);
}

void CAction::SetTarget(Core::ICommand* target, bool owned) {
    m_target.Set(target, owned);
}

} // namespace Tovik::DataModel::Objects
