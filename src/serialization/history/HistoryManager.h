#pragma once

namespace Tovik::Core {
class IEventProvider;
} // namespace Tovik::Core

namespace Tovik::Serialization {

// The undo and redo history of one serializable object, as the plug-in's "Undo" and "Redo"
// actions see it. States are recorded after changes; Undo and Redo read an earlier or later
// state back into the object. The two changed events fire when CanUndo or CanRedo may have
// changed, so that actions can refresh their enabled state; listeners run synchronously inside
// the operation that notifies them. Threads: the implementation's (see it).
class IHistoryManager {
public:
    virtual bool CanRedo() const = 0;
    virtual bool CanUndo() const = 0;
    virtual void Redo() = 0;
    virtual void Undo() = 0;
    // Records the object's current state after the current one (dropping the states that could
    // have been redone); an unchanged object records nothing.
    virtual void RecordState() = 0;
    // Writes the object's current state over the current one, without adding a state; a state
    // that changed ends the states that could have been redone, as a recording does.
    virtual void UpdateCurrentState() = 0;
    virtual void ClearHistory() = 0;
    // True while Undo or Redo reads a state into the object, so that the object's own listeners
    // can tell a restored change from a user's.
    virtual bool IsRestoringState() const = 0;
    virtual Core::IEventProvider& GetCanRedoChangedEvent() = 0;
    virtual Core::IEventProvider& GetCanUndoChangedEvent() = 0;
    virtual ~IHistoryManager() = default;
};

} // namespace Tovik::Serialization
