/*
 * Checks the rules of the drag-and-drop model by calling sources and targets directly, with no
 * window and no real drag. The first test pins down how keys and an allowed mask select an
 * operation; the others follow a source from BeginDrag to EndDrag and a target from OnDragEnter
 * through hovering to a leave or drop. CLog turns events into an ordered list of strings, so a
 * test compares both the sequence of notifications and the state visible during each. Counters on
 * the providers, receivers and reset command show who was asked.
 */
#include "DragDropTestSupport.h"

#include "core/Command.h"
#include "gui/dnd/DragDropBase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace DragDropTest;
using namespace Tovik::GUI;

namespace {

// Records every value an event announced, read from the object when notified.
class CLog {
public:
    // AppendListener receives the address of a member of the new watch, so each watch has its own
    // heap allocation: growing m_watches moves the pointers but not the commands. The reader runs
    // inside the notification and sees the object as it is at that moment, not as it is when the
    // test compares.
    void Watch(Tovik::Core::IEventProvider& event, std::function<std::string()> read) {
        m_watches.push_back(std::make_unique<CWatch>(this, std::move(read)));
        event.AppendListener(&m_watches.back()->m_command);
    }
    std::vector<std::string> m_entries;

private:
    struct CWatch {
        CWatch(CLog* log, std::function<std::string()> read)
            : m_log(log)
            , m_read(std::move(read))
            , m_command(this, &CWatch::Run) {}
        void Run() { m_log->m_entries.push_back(m_read()); }
        CLog* m_log;
        std::function<std::string()> m_read;
        // Bound to this CWatch by address, so a watch must stay where it was built.
        Tovik::Core::TCommand<CWatch> m_command;
    };
    std::vector<std::unique_ptr<CWatch>> m_watches;
};

struct CDragCallCounter {
    void Count() { ++m_count; }
    int m_count = 0;
};

} // namespace

// With no key the order of preference is move, copy, link, as the rows with keys 0 show. Control
// asks for copy and Alt for link, but a key whose operation is missing from the mask falls back to
// that order: Move alone with Control still gives Move, and Copy|Move with Alt gives Move. An
// empty mask gives None whatever the keys.
TEST(DragDropModel, OperationChoiceFollowsKeysAndMask) {
    struct Case {
        int mask;
        int keys;
        DragDropOperation expected;
    };
    const Case cases[] = {
        {kDragDropCopy | kDragDropMove, 0, kDragDropMove},
        {kDragDropCopy | kDragDropMove, kControl, kDragDropCopy},
        {kDragDropMove, kControl, kDragDropMove},
        {kDragDropCopy | kDragDropMove | kDragDropLink, kAlt, kDragDropLink},
        {kDragDropCopy | kDragDropMove, kAlt, kDragDropMove},
        {kDragDropCopy | kDragDropLink, kControl | kAlt, kDragDropCopy},
        {kDragDropCopy | kDragDropLink, 0, kDragDropCopy},
        {kDragDropLink, 0, kDragDropLink},
        {0, kControl | kAlt, kDragDropNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseDragDropOperation(c.mask, CMouseEvent(c.keys)), c.expected)
            << "mask " << c.mask << " keys " << c.keys;
    }
}

TEST(DragDropModel, FirstProviderKeepsItsTypes) {
    CDragDropSourceBase source;
    // Types overlap on purpose. "a" stays with the first provider, so the second contributes just
    // "c"; the third then finds both its types owned and is refused. The merged list comes out
    // sorted and without duplicates.
    CProvider first({"b", "a"});
    CProvider second({"a", "c"});
    CProvider taken({"b", "c"});
    EXPECT_TRUE(source.AddProvider(first));
    EXPECT_TRUE(source.AddProvider(second));
    EXPECT_FALSE(source.AddProvider(taken));
    EXPECT_EQ(Walk(source.BuildProvidedTypesIterator()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(source.ProvidesType("c"));
    EXPECT_FALSE(source.ProvidesType("d"));

    CMemoryClipboard clipboard;
    // Both providers offer "a", and the counts prove that the one added first rendered it and the
    // other was not called.
    EXPECT_TRUE(source.ProvideData(clipboard, "a"));
    EXPECT_EQ(first.m_renderings, 1);
    EXPECT_EQ(second.m_renderings, 0);
    // A type nobody provides and a null type both fail instead of reaching a provider.
    EXPECT_FALSE(source.ProvideData(clipboard, "d"));
    EXPECT_FALSE(source.ProvideData(clipboard, nullptr));
}

TEST(DragDropModel, SourceStatesAndResetCommandsOnMove) {
    CDragDropSourceBase source;
    CLog log;
    log.Watch(source.GetDraggingChangedEvent(),
              [&] { return std::string("dragging ") + (source.IsDragging() ? "1" : "0"); });
    log.Watch(source.GetDragOperationChangedEvent(),
              [&] { return "operation " + std::to_string(source.GetDragOperation()); });
    CDragCallCounter resets;
    // Counts how often the source asks for its data to be cleared, which should follow a completed
    // move and nothing else.
    Tovik::Core::TCommand<CDragCallCounter> reset(&resets, &CDragCallCounter::Count);
    source.AddResetCommand(&reset);

    // The result is the mask of allowed operations, copy and move by default, not the current
    // operation. That one starts as copy, which is the "operation 1" in the log.
    EXPECT_EQ(source.BeginDrag({1, 2}, CMouseEvent()), kDragDropCopy | kDragDropMove);
    // Copy is already current, so the call reports no change and adds no log entry.
    EXPECT_FALSE(source.SetDragOperation(kDragDropCopy));
    // The final operation is announced while the drag is still on: "operation 2" comes before
    // "dragging 0", and the reset to "operation 0" comes last. A listener that needs the outcome
    // can read it at the second operation event.
    source.EndDrag(kDragDropMove);
    EXPECT_EQ(resets.m_count, 1);
    EXPECT_EQ(log.m_entries, (std::vector<std::string>{"dragging 1", "operation 1", "operation 2",
                                                       "dragging 0", "operation 0"}));

    // Copy and cancelled drags, and moves the source does not allow, leave the data in place.
    for (int ended : {kDragDropCopy, kDragDropNone}) {
        source.BeginDrag({}, CMouseEvent());
        source.EndDrag(ended);
    }
    // Move is no longer allowed here, so ending with it must not run the reset command, and the
    // count stays at 1 from the first drag.
    source.SetAllowedOperations(kDragDropCopy);
    source.BeginDrag({}, CMouseEvent());
    source.EndDrag(kDragDropMove);
    EXPECT_EQ(resets.m_count, 1);

    source.SetAllowedOperations(0);
    EXPECT_EQ(source.BeginDrag({}, CMouseEvent()), 0);
    source.SetEnabled(false);
    EXPECT_FALSE(source.CanDragAt({0, 0}));
}

// The answer to a hover combines three things: what the source offers, what the keys ask for, and
// the masks of those receivers that can take the data. Here the data is "text", so just the first
// receiver's copy and move count, although the target also supports "files".
TEST(DragDropModel, TargetReportsTheOperationItsReceiversAllow) {
    CDragDropTargetBase target;
    CReceiver text("text");
    CReceiver files("files");
    target.AddReceiver(text, kDragDropCopy | kDragDropMove);
    target.AddReceiver(files, kDragDropLink);
    EXPECT_EQ(Walk(target.BuildSupportedTypesIterator()),
              (std::vector<std::string>{"files", "text"}));

    CMemoryClipboard data;
    data.SetData("hi", 2, "text");
    const int all = kDragDropCopy | kDragDropMove | kDragDropLink;
    EXPECT_EQ(target.OnDragEnter(data, CMouseEvent(), all), kDragDropMove);
    EXPECT_TRUE(target.IsDropping());
    EXPECT_EQ(target.OnDragOver(data, CMouseEvent(kControl), all), kDragDropCopy);
    // Link belongs to the receiver that cannot take this data.
    EXPECT_EQ(target.OnDragOver(data, CMouseEvent(kAlt), all), kDragDropMove);
    // The source offers link and the text receiver allows copy or move, so nothing is left in
    // common.
    EXPECT_EQ(target.OnDragOver(data, CMouseEvent(), kDragDropLink), kDragDropNone);
    EXPECT_TRUE(target.IsDropping()); // only leave and drop end the hover
    target.OnDragLeave();
    EXPECT_FALSE(target.IsDropping());
    EXPECT_EQ(target.GetDropOperation(), kDragDropNone);

    CMemoryClipboard foreign;
    foreign.SetData("x", 1, "other");
    // No receiver accepts this format, so the hover never starts. In the case above it had started
    // and merely had no operation for the moment.
    EXPECT_EQ(target.OnDragEnter(foreign, CMouseEvent(), all), kDragDropNone);
    EXPECT_FALSE(target.IsDropping());
}

TEST(DragDropModel, DropAsksEveryReceiverAndReportsNoneWhenNoneTakesIt) {
    CDragDropTargetBase target;
    // Accepts the format but reports failure from ReceiveData, so it is asked and still doesn't
    // count as having taken the drop.
    CReceiver refusing("text", false);
    CReceiver taking("text");
    CReceiver other("files");
    target.AddReceiver(refusing, kDragDropCopy);
    target.AddReceiver(taking, kDragDropCopy);
    target.AddReceiver(other, kDragDropCopy);
    CLog log;
    log.Watch(target.GetDroppedEvent(),
              [&] { return "dropped " + std::to_string(target.GetDropOperation()); });

    CMemoryClipboard data;
    data.SetData("hello", 5, "text");
    target.OnDragEnter(data, CMouseEvent(), kDragDropCopy);
    // The refusal of the first receiver doesn't stop the drop: the next one still gets the data,
    // and one success is enough to report copy. The "files" receiver is not asked, since the
    // clipboard lacks its format.
    EXPECT_EQ(target.OnDrop(data, CMouseEvent(), kDragDropCopy), kDragDropCopy);
    EXPECT_EQ(refusing.m_receptions, 1);
    EXPECT_EQ(taking.m_received, "hello");
    EXPECT_EQ(other.m_receptions, 0);
    EXPECT_FALSE(target.IsDropping());
    // Already back to none after the call, while the listener still read "dropped 1" during it.
    EXPECT_EQ(target.GetDropOperation(), kDragDropNone);

    CDragDropTargetBase lonely;
    // The same refusing object is reused, so its count goes from 1 to 2.
    lonely.AddReceiver(refusing, kDragDropCopy);
    log.Watch(lonely.GetDroppedEvent(), [] { return std::string("lonely dropped"); });
    // The drop comes without a preceding OnDragEnter. The dropped event is raised even though no
    // receiver took the data, and the result is none.
    EXPECT_EQ(lonely.OnDrop(data, CMouseEvent(), kDragDropCopy | kDragDropMove), kDragDropNone);
    EXPECT_EQ(refusing.m_receptions, 2);
    EXPECT_EQ(log.m_entries, (std::vector<std::string>{"dropped 1", "lonely dropped"}));
    EXPECT_EQ(lonely.GetDropOperation(), kDragDropNone);
}
