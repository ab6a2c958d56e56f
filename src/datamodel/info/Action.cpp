#include "datamodel/info/Action.h"

#include <utility>

namespace Tovik::DataModel::Objects {

CAction::CAction(Core::ICommand* target, bool owned)
    : m_target(target, owned) {}

CAction::~CAction() {
    if (m_deleted != nullptr)
        *m_deleted = true;
}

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
    // The target may delete the action (its owner going inside a modal loop the target runs):
    // then nothing of it is touched afterwards, and an outer execution learns it too.
    bool deleted = false;
    bool* const outer = std::exchange(m_deleted, &deleted);
    const auto returned = [&] {
        if (deleted) {
            if (outer != nullptr)
                *outer = true;
            return false;
        }
        m_deleted = outer;
        return true;
    };
    // A throwing target must not leave the action executing for good: its end is notified before
    // the exception goes on to the caller.
    try {
        m_target->Execute();
    } catch (...) {
        if (returned())
            EndExecution();
        throw;
    }
    if (returned())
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
