#pragma once

#include "core/EventProvider.h"
#include "serialization/history/HistoryManager.h"

namespace Tovik::Testing {

// An undo history that counts the states recorded in it and answers "restoring" as the test
// sets it; nothing else happens.
class CRecordingHistory : public Serialization::IHistoryManager {
public:
    bool CanRedo() const override { return false; }
    bool CanUndo() const override { return false; }
    void Redo() override {}
    void Undo() override {}
    void RecordState() override { ++records; }
    void UpdateCurrentState() override {}
    void ClearHistory() override {}
    bool IsRestoringState() const override { return restoring; }
    Core::IEventProvider& GetCanRedoChangedEvent() override { return event; }
    Core::IEventProvider& GetCanUndoChangedEvent() override { return event; }

    int records = 0;
    bool restoring = false;
    Core::CEventProvider event;
};

} // namespace Tovik::Testing
