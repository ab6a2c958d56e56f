/*
 * Checks an undo history that records the states of one object and restores them by having the
 * object read them back. The managed object is a set of three named ints that notes what it is
 * asked to read, so tests can tell full restores from incremental ones. Counting listeners on the
 * three events check that a notification comes when a condition changes and not with every call.
 * States are recorded explicitly: a value changed without RecordState or UpdateCurrentState is
 * unknown to the history.
 */
#include "serialization/history/IncrementalHistoryManager.h"

#include "core/Command.h"
#include "core/text/NamedAttributes.h"
#include "serialization/DataStream.h"
#include "serialization/Serialize.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tovik::Serialization {
namespace {

// A managed object: named ints. Reading takes the entries present (a complete stream must hold
// every name) and remembers which were read and in which context.
class CCounters : public virtual ISerializable {
public:
    bool Serialize(IWriteDataStream& stream) const override {
        // Counted although Serialize is const, hence the mutable members; a test uses the count to
        // show that the object was not even asked to write.
        ++writes;
        context =
            stream.GetMetadata() ? stream.GetMetadata()->GetAttribute("ApplicativeContext") : "";
        for (const auto& [name, value] : values)
            stream.WriteInt(name.c_str(), value);
        return true;
    }
    bool DeSerialize(const IReadDataStream& stream) override {
        read.clear();
        bool ok = true;
        for (auto& [name, value] : values) {
            // ReadInt stores straight into the map's value, and a name that is absent keeps its
            // old number.
            if (stream.ReadInt(name.c_str(), value))
                read.push_back(name);
            else
                ok = stream.IsIncremental() && ok;
        }
        // Runs inside the restore, which lets a test look at the history's state at that moment.
        if (onRead)
            onRead();
        return ok;
    }

    std::map<std::string, int> values{{"a", 0}, {"b", 0}, {"c", 0}};
    std::vector<std::string> read;
    std::function<void()> onRead;
    mutable int writes = 0;
    mutable std::string context;
};

// Counts the notifications of one event.
class CCounter : public Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

class IncrementalHistoryManager : public testing::Test {
protected:
    IncrementalHistoryManager() {
        history.GetCanUndoChangedEvent().AddListener(&canUndoChanged);
        history.GetCanRedoChangedEvent().AddListener(&canRedoChanged);
        history.GetStateRecordedEvent().AddListener(&recorded);
    }
    ~IncrementalHistoryManager() override {
        // The counters are declared after the history and so are destroyed before it; without
        // removal it would hold pointers to dead listeners.
        history.GetCanUndoChangedEvent().RemoveListener(&canUndoChanged);
        history.GetCanRedoChangedEvent().RemoveListener(&canRedoChanged);
        history.GetStateRecordedEvent().RemoveListener(&recorded);
    }

    // Records a state with "a" set to the value.
    void RecordA(int value) {
        object.values["a"] = value;
        history.RecordState();
    }
    void ResetCounts() { canUndoChanged.count = canRedoChanged.count = recorded.count = 0; }

    // Declared before the history, which keeps a pointer to it, so that the object is built first
    // and destroyed last.
    CCounters object;
    CIncrementalHistoryManager history{&object};
    CCounter canUndoChanged;
    CCounter canRedoChanged;
    CCounter recorded;
};

TEST_F(IncrementalHistoryManager, AnUnchangedObjectAddsNoState) {
    history.RecordState();
    history.RecordState();
    EXPECT_EQ(history.GetStateCount(), 1);
    // Undo needs a state before the current one, so a single recorded state offers none.
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(recorded.count, 1);
    // The history passes this context through the stream's metadata, so an object can tell a
    // history write from other writes.
    EXPECT_EQ(object.context, "Undo");
}

TEST_F(IncrementalHistoryManager, UndoAndRedoRestoreTheRecordedStates) {
    RecordA(1);
    RecordA(2);
    RecordA(3);
    // Three recordings, one event: the second state makes undo possible and the third changes
    // nothing about that.
    EXPECT_EQ(canUndoChanged.count, 1);
    ResetCounts();

    history.Undo();
    EXPECT_EQ(object.values["a"], 2);
    EXPECT_TRUE(history.CanUndo());
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(canRedoChanged.count, 1);
    EXPECT_EQ(canUndoChanged.count, 0);

    history.Undo();
    EXPECT_EQ(object.values["a"], 1);
    // The initial 0 was never recorded, so a = 1 is the oldest state and the way back ends here.
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(canUndoChanged.count, 1);
    history.Undo(); // nothing left to undo
    EXPECT_EQ(object.values["a"], 1);

    history.Redo();
    history.Redo();
    EXPECT_EQ(object.values["a"], 3);
    EXPECT_FALSE(history.CanRedo());
    // Since the reset, redo became possible with the first undo and impossible with the last redo;
    // undo became impossible with the second undo and possible again with the first redo. That
    // makes two events each.
    EXPECT_EQ(canRedoChanged.count, 2);
    EXPECT_EQ(canUndoChanged.count, 2);
    EXPECT_EQ(history.GetStateCount(), 3);
}

TEST_F(IncrementalHistoryManager, RecordingAfterUndoDropsTheRedoStates) {
    RecordA(1);
    RecordA(2);
    RecordA(3);
    history.Undo();
    ResetCounts();

    // The states are 1, 2, 3 with 2 current. Recording 4 discards 3 and appends, giving 1, 2, 4:
    // the count stays at three.
    RecordA(4);
    EXPECT_EQ(history.GetStateCount(), 3);
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(canRedoChanged.count, 1);
    EXPECT_EQ(recorded.count, 1);
    history.Undo();
    EXPECT_EQ(object.values["a"], 2);
    history.Redo();
    EXPECT_EQ(object.values["a"], 4);
}

TEST_F(IncrementalHistoryManager, KeepsAtMostTheMaximumNumberOfStates) {
    history.SetMaxStates(2);
    RecordA(1);
    RecordA(2);
    // The third recording pushes out a = 1 and leaves 2 and 3.
    RecordA(3);
    EXPECT_EQ(history.GetStateCount(), 2);
    EXPECT_TRUE(history.CanUndo());
    history.Undo();
    EXPECT_EQ(object.values["a"], 2);
    EXPECT_FALSE(history.CanUndo()); // the first state went
    history.Redo();
    EXPECT_EQ(object.values["a"], 3);

    // The new oldest state lost its base and is complete by itself.
    history.SetIncrementalRestore(true);
    history.Undo();
    EXPECT_EQ(object.values["a"], 2);
    // Even a state that is complete by itself is restored as a difference from the current one, so
    // "a" is the one entry read.
    EXPECT_EQ(object.read, std::vector<std::string>{"a"});
}

TEST_F(IncrementalHistoryManager, ALowerMaximumDropsOneStatePerRecording) {
    for (int value = 1; value <= 4; ++value)
        RecordA(value);
    history.SetMaxStates(2);
    // Four states exceed the limit of 2, but a recording adds one and drops one: 4 + 1 - 1 = 4.
    // Lowering the limit does not trim the history at once.
    RecordA(5);
    EXPECT_EQ(history.GetStateCount(), 4);
    RecordA(6);
    EXPECT_EQ(history.GetStateCount(), 4);
}

TEST_F(IncrementalHistoryManager, MaximumZeroOrNoObjectRecordsNothing) {
    history.SetMaxStates(0);
    RecordA(1);
    EXPECT_EQ(history.GetStateCount(), 0);
    // The limit is checked before the object is serialized, so no work is spent on a state that
    // could not be kept.
    EXPECT_EQ(object.writes, 0);

    // A history without an object accepts the calls and does nothing.
    CIncrementalHistoryManager detached(nullptr);
    detached.RecordState();
    detached.UpdateCurrentState();
    detached.Undo();
    EXPECT_EQ(detached.GetStateCount(), 0);
}

TEST_F(IncrementalHistoryManager, NegativeMaximumsAreUnlimited) {
    history.SetMaxStates(-5);
    RecordA(1);
    RecordA(2);
    EXPECT_EQ(history.GetStateCount(), 2);
    history.Undo();
    EXPECT_EQ(object.values["a"], 1);
}

TEST_F(IncrementalHistoryManager, IncrementalRestoreReadsOnlyTheDifferingEntries) {
    history.SetIncrementalRestore(true);
    object.values = {{"a", 1}, {"b", 1}, {"c", 1}};
    history.RecordState();
    object.values["b"] = 2;
    // The two states differ in "b" alone, 1 against 2, so that is the one entry an incremental
    // undo or redo hands to the object.
    history.RecordState();

    object.values["a"] = 7; // not recorded: an entry the difference leaves out stays as it is
    history.Undo();
    EXPECT_EQ(object.read, std::vector<std::string>{"b"});
    EXPECT_EQ(object.values["b"], 1);
    EXPECT_EQ(object.values["a"], 7);
    history.Redo();
    EXPECT_EQ(object.read, std::vector<std::string>{"b"});
    EXPECT_EQ(object.values["b"], 2);

    // A full restore reads all three names and thereby also overwrites the unrecorded 7 in "a"
    // with the recorded 1.
    history.SetIncrementalRestore(false);
    history.Undo();
    EXPECT_EQ(object.read, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(object.values["a"], 1);
}

// Records the history's restoring flag each time an event fires.
class CRestoringProbe : public Core::ICommand {
public:
    explicit CRestoringProbe(const CIncrementalHistoryManager& history)
        : m_history(history) {}
    void Execute() override { seen.push_back(m_history.IsRestoringState()); }
    std::vector<bool> seen;

private:
    const CIncrementalHistoryManager& m_history;
};

TEST_F(IncrementalHistoryManager, ReportsRestoringToTheObjectAndTheEventsWhileUndoing) {
    RecordA(1);
    RecordA(2);
    std::vector<bool> seen;
    object.onRead = [&] {
        seen.push_back(history.IsRestoringState());
    };
    CRestoringProbe undoProbe(history);
    CRestoringProbe redoProbe(history);
    history.GetCanUndoChangedEvent().AddListener(&undoProbe);
    history.GetCanRedoChangedEvent().AddListener(&redoProbe);
    // Each step makes the object read once and fires both events once, so every list below gets
    // two entries. The flag has to stay set until the events have been sent.
    history.Undo(); // can undo no more, can redo now
    history.Redo(); // the other way round
    // The probes are locals and are gone before the fixture's history, so they must be taken off
    // its events here.
    history.GetCanUndoChangedEvent().RemoveListener(&undoProbe);
    history.GetCanRedoChangedEvent().RemoveListener(&redoProbe);
    EXPECT_EQ(seen, (std::vector<bool>{true, true}));
    EXPECT_EQ(undoProbe.seen, (std::vector<bool>{true, true}));
    EXPECT_EQ(redoProbe.seen, (std::vector<bool>{true, true}));
    EXPECT_FALSE(history.IsRestoringState());
}

TEST_F(IncrementalHistoryManager, UpdateCurrentStateRewritesWithoutAddingOrNotifying) {
    history.UpdateCurrentState(); // an empty history records
    EXPECT_EQ(history.GetStateCount(), 1);
    RecordA(1);
    ResetCounts();

    object.values["a"] = 5;
    history.UpdateCurrentState();
    EXPECT_EQ(history.GetStateCount(), 2);
    EXPECT_EQ(recorded.count + canUndoChanged.count + canRedoChanged.count, 0);
    // An unrecorded 9 makes sure that the 5 checked below comes from the rewritten state and not
    // from the object's own memory.
    object.values["a"] = 9;
    history.Undo();
    history.Redo();
    EXPECT_EQ(object.values["a"], 5);
}

// A current state rewritten with other values (a host's load) ends the states that could have
// been redone, which were recorded from what it held; rewritten unchanged, it keeps them.
TEST_F(IncrementalHistoryManager, UpdateCurrentStateEndsTheRedoBranchOnlyWhenTheStateChanged) {
    RecordA(1);
    RecordA(2);
    RecordA(3);
    history.Undo();
    history.Undo();
    ASSERT_TRUE(history.CanRedo());
    ResetCounts();
    // The object still holds the restored a = 1, so the rewritten state equals the old one and 2
    // and 3 stay available.
    history.UpdateCurrentState();
    EXPECT_TRUE(history.CanRedo());
    EXPECT_EQ(canRedoChanged.count, 0);

    object.values["a"] = 7;
    history.UpdateCurrentState();
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(canRedoChanged.count, 1);
    // The current state now holds 7, and both later states are gone: 3 - 2 = 1.
    EXPECT_EQ(history.GetStateCount(), 1);
    // With nothing to redo the call leaves the object alone.
    history.Redo();
    EXPECT_EQ(object.values["a"], 7);
    RecordA(4);
    // Steps from 4 back to the rewritten state, which shows that it serves as a proper base for
    // new recordings.
    history.Undo();
    EXPECT_EQ(object.values["a"], 7);
}

TEST_F(IncrementalHistoryManager, ClearHistoryNotifiesWhatChanged) {
    RecordA(1);
    RecordA(2);
    ResetCounts();
    history.ClearHistory();
    EXPECT_EQ(history.GetStateCount(), 0);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(canUndoChanged.count, 1);
    // The newest state was current, so redo was impossible before the clearing as well as after
    // it, and no event is due.
    EXPECT_EQ(canRedoChanged.count, 0);

    RecordA(3);
    RecordA(4);
    // Now the older of two states is current: undo is already impossible and redo possible, so
    // clearing changes just the latter.
    history.Undo();
    ResetCounts();
    history.ClearHistory();
    EXPECT_EQ(canUndoChanged.count, 0);
    EXPECT_EQ(canRedoChanged.count, 1);
}

} // namespace
} // namespace Tovik::Serialization
