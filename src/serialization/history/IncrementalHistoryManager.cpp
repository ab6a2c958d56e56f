#include "serialization/history/IncrementalHistoryManager.h"

#include "serialization/IncrementalMemDataObject.h"

#include <iterator>

namespace Tovik::Serialization {

CIncrementalHistoryManager::CIncrementalHistoryManager(ISerializable* managedObject)
    : m_current(m_states.end())
    , m_managedObject(managedObject) {
    m_context.SetAttribute("ApplicativeContext", "Undo");
}

CIncrementalHistoryManager::~CIncrementalHistoryManager() {
    ClearHistory();
}

Core::IEventProvider& CIncrementalHistoryManager::GetStateRecordedEvent() {
    return m_stateRecorded;
}

bool CIncrementalHistoryManager::CanUndo() const {
    return m_current != m_states.end() && m_current != m_states.begin();
}

bool CIncrementalHistoryManager::CanRedo() const {
    return m_current != m_states.end() && std::next(m_current) != m_states.end();
}

void CIncrementalHistoryManager::RecordState() {
    const bool couldRedo = CanRedo();
    const bool couldUndo = CanUndo();
    if (!m_managedObject || m_maxStates == 0)
        return;

    const CIncrementalMemDataObject* base =
        m_current == m_states.end() ? nullptr : m_current->get();
    auto state = std::make_unique<CIncrementalMemDataObject>(base, false, &m_context);
    m_managedObject->Serialize(*state);
    if (state->IsUnchanged())
        return;

    // Later states reference earlier ones: drop them newest first.
    while (m_current != m_states.end() && std::next(m_current) != m_states.end()) {
        m_states.pop_back();
        --m_stateCount;
    }
    m_states.push_back(std::move(state));
    m_current = std::prev(m_states.end());
    ++m_stateCount;
    // Any negative maximum is unlimited, so that no value can make a recording drop the state
    // it just made.
    if (m_maxStates > 0 && m_stateCount > m_maxStates)
        DropOldestState();

    m_stateRecorded.Notify();
    if (!couldUndo && CanUndo())
        m_canUndoChanged.Notify();
    if (couldRedo)
        m_canRedoChanged.Notify();
}

void CIncrementalHistoryManager::DropOldestState() {
    const bool wasCurrent = m_current == m_states.begin();
    m_states.pop_front();
    --m_stateCount;
    if (!m_states.empty())
        m_states.front()->SetReference(nullptr); // complete by itself from now on
    if (wasCurrent)
        m_current = m_states.begin();
}

void CIncrementalHistoryManager::Undo() {
    if (!CanUndo() || !m_managedObject)
        return;
    const bool couldRedo = CanRedo();
    // Still restoring while the events fire: listeners can tell an undo from a new change.
    m_restoring = true;
    Restore(std::prev(m_current));
    if (!CanUndo())
        m_canUndoChanged.Notify();
    if (!couldRedo)
        m_canRedoChanged.Notify();
    m_restoring = false;
}

void CIncrementalHistoryManager::Redo() {
    if (!CanRedo() || !m_managedObject)
        return;
    const bool couldUndo = CanUndo();
    m_restoring = true;
    Restore(std::next(m_current));
    if (!CanRedo())
        m_canRedoChanged.Notify();
    if (!couldUndo)
        m_canUndoChanged.Notify();
    m_restoring = false;
}

void CIncrementalHistoryManager::Restore(States::iterator target) {
    const CIncrementalMemDataObject& left = **m_current;
    m_current = target;
    const CIncrementalMemDataObject& arrived = **m_current;
    if (m_incrementalRestore) {
        // Only what differs; flagged incremental when something was left out, so that the
        // object keeps the entries that the difference does not hold.
        CIncrementalMemDataObject difference(&m_context);
        if (left.ComputeDifference(arrived, difference))
            m_managedObject->DeSerialize(difference);
        else
            m_managedObject->DeSerialize(arrived);
    } else {
        m_managedObject->DeSerialize(arrived);
    }
}

void CIncrementalHistoryManager::UpdateCurrentState() {
    if (!m_managedObject)
        return;
    if (m_current == m_states.end()) {
        RecordState();
        return;
    }
    // The states after the current one were recorded from what it holds: one that changed (a
    // host's load) ends them, as a new step does, and a Redo never replaces it. An unchanged one
    // keeps them (an editor that opens again).
    CIncrementalMemDataObject probe(m_current->get(), false, &m_context);
    m_managedObject->Serialize(probe);
    if (probe.IsUnchanged())
        return;
    const bool couldRedo = CanRedo();
    while (std::next(m_current) != m_states.end()) {
        m_states.pop_back();
        --m_stateCount;
    }
    CIncrementalMemDataObject& state = **m_current;
    state.Clear();
    state.ResetUnchangedFlag();
    m_managedObject->Serialize(state);
    if (couldRedo)
        m_canRedoChanged.Notify();
}

void CIncrementalHistoryManager::ClearHistory() {
    const bool couldRedo = CanRedo();
    const bool couldUndo = CanUndo();
    while (!m_states.empty()) {
        m_states.pop_back();
        --m_stateCount;
    }
    m_current = m_states.end();
    if (couldRedo)
        m_canRedoChanged.Notify();
    if (couldUndo)
        m_canUndoChanged.Notify();
}

} // namespace Tovik::Serialization
