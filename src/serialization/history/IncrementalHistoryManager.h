#pragma once

#include "core/EventProvider.h"
#include "core/text/NamedAttributes.h"
#include "serialization/Forward.h"
#include "serialization/history/HistoryManager.h"

#include <list>
#include <memory>

namespace Tovik::Serialization {

// The undo history over incremental memory states: each recorded state is a complete copy of
// the managed object's serialized entries that shares every unchanged entry with the state
// recorded before it, so a long history of small edits costs little. Every state is written and
// read with the stream metadata "ApplicativeContext" = "Undo", so that the persistency policy
// keeps what must not be undone (a locked value, for example) out of the history.
//
// The maximum number of states is unlimited by default (any negative maximum); 0 records
// nothing. When a recording exceeds the maximum, the oldest state goes; lowering the maximum
// drops one old state per later recording. With incremental restore, Undo and Redo hand the
// object only the entries that differ between the state left and the state arrived at.
//
// Ownership: owns its states; borrows the managed object (null disables recording and
// restoring), which must outlive the history or be cleared first. Threads: takes no lock; one
// thread at a time (the managed object's). Not for the audio thread (recording allocates).
class CIncrementalHistoryManager : public virtual IHistoryManager {
public:
    explicit CIncrementalHistoryManager(ISerializable* managedObject);
    // Clears the history, with its notifications.
    ~CIncrementalHistoryManager() override;

    CIncrementalHistoryManager(const CIncrementalHistoryManager&) = delete;
    CIncrementalHistoryManager& operator=(const CIncrementalHistoryManager&) = delete;

    // Notified after each recording that added a state.
    virtual Core::IEventProvider& GetStateRecordedEvent();

    void SetMaxStates(int maxStates) { m_maxStates = maxStates; }
    void SetIncrementalRestore(bool incremental) { m_incrementalRestore = incremental; }
    int GetStateCount() const { return m_stateCount; }

    bool CanRedo() const override;
    bool CanUndo() const override;
    void Redo() override;
    void Undo() override;
    void RecordState() override;
    void UpdateCurrentState() override;
    void ClearHistory() override;
    bool IsRestoringState() const override { return m_restoring; }
    Core::IEventProvider& GetCanRedoChangedEvent() override { return m_canRedoChanged; }
    Core::IEventProvider& GetCanUndoChangedEvent() override { return m_canUndoChanged; }

private:
    using States = std::list<std::unique_ptr<CIncrementalMemDataObject>>;

    // Moves current one state back (or forward) and reads it into the managed object.
    void Restore(States::iterator target);
    void DropOldestState();

    States m_states;
    States::iterator m_current;
    ISerializable* m_managedObject;
    Core::CEventProvider m_canUndoChanged;
    Core::CEventProvider m_canRedoChanged;
    Core::CEventProvider m_stateRecorded;
    Containers::CNamedAttributes m_context;
    int m_stateCount = 0;
    int m_maxStates = -1;
    bool m_incrementalRestore = false;
    bool m_restoring = false;
};

} // namespace Tovik::Serialization
