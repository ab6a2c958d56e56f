/*
 * Exercises a buffer that takes MIDI events in any order and hands them out sorted by time, block
 * by block. Tests send events, call LimitTo to sort them and choose how far the read view reaches,
 * read that view, then call Advance to drop the consumed block and shift the rest back. Until
 * LimitTo runs, events read back in arrival order. Growth, refusal when full, allocation and
 * locking are checked through the same calls.
 */
#include "audio/dsp/midi/BufferMIDITarget.h"

#include "core/Lock.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace Tovik::Audio::MIDI;

namespace {

// Numbers its events through the extra value, so events with equal times can still be told apart
// after sorting.
class CEventList : public IConstMIDIEvents {
public:
    explicit CEventList(std::vector<double> times) {
        for (std::size_t i = 0; i < times.size(); ++i) {
            CMIDIEvent event;
            event.SetTime(times[i]);
            event.SetExtra(static_cast<int>(i));
            m_events.push_back(event);
        }
    }
    int GetCount() const override { return static_cast<int>(m_events.size()); }
    const IConstMIDIEvent* GetItem(int index) const override { return &m_events[index]; }

private:
    std::vector<CMIDIEvent> m_events;
};

std::vector<double> Times(const CBufferMIDITarget& target) {
    std::vector<double> times;
    const IConstMIDIEvents& events = target.GetEvents();
    for (int i = 0; i < events.GetCount(); ++i) {
        times.push_back(events.GetItem(i)->GetTime());
    }
    return times;
}

CMIDIEvent At(double time, int extra = -1) {
    CMIDIEvent event;
    event.SetTime(time);
    event.SetExtra(extra);
    return event;
}

TEST(BufferMIDITargetTest, ReadsBackInTimeAndArrivalOrder) {
    CBufferMIDITarget target(8);
    EXPECT_TRUE(target.SendEvent(At(5, 0)));
    EXPECT_TRUE(target.SendEvent(At(2, 1)));
    EXPECT_TRUE(target.SendEvent(At(2, 2)));
    // A limit of -1 shows the whole buffer and answers 0. The two events at time 2 keep their
    // sending order, extra 1 before extra 2.
    EXPECT_EQ(target.LimitTo(-1), 0.0);
    EXPECT_EQ(Times(target), (std::vector<double>{2, 2, 5}));
    EXPECT_EQ(target.GetEvents().GetItem(0)->GetExtra(), 1);
    EXPECT_EQ(target.GetEvents().GetItem(1)->GetExtra(), 2);

    EXPECT_TRUE(target.SendEvents(CEventList({})));
    EXPECT_EQ(target.GetEvents().GetCount(), 3);
    target.Clear();
    EXPECT_EQ(target.GetEvents().GetCount(), 0);
}

TEST(BufferMIDITargetTest, BlockByBlockConsumption) {
    CBufferMIDITarget target(8);
    EXPECT_TRUE(target.SendEvents(CEventList({700, 10, 300})));
    // The answer is the latest buffered time, 700, although the view stops before 512; further
    // down, a limit of 100 covers both events and still answers 20.
    EXPECT_EQ(target.LimitTo(512), 700.0);
    EXPECT_EQ(Times(target), (std::vector<double>{10, 300}));
    target.LimitTo(-1);
    // Drops 10 and 300, which lie before 512, and moves 700 to 700 - 512 = 188.
    target.Advance(512);
    EXPECT_EQ(Times(target), (std::vector<double>{188}));

    target.Clear();
    target.SendEvents(CEventList({10, 20}));
    EXPECT_EQ(target.LimitTo(100), 20.0);
    EXPECT_EQ(Times(target), (std::vector<double>{10, 20}));
    EXPECT_EQ(target.LimitTo(std::numeric_limits<double>::quiet_NaN()), 0.0);

    // A limit left in place never shows more than the buffer holds.
    target.LimitTo(15);
    // One event, at 10, was visible under the limit of 15; dropping both events must bring that
    // count down to 0 as well.
    target.Advance(100);
    EXPECT_EQ(target.GetEvents().GetCount(), 0);
    EXPECT_EQ(target.LimitTo(5), 0.0);
}

// The writable view reaches the buffered events themselves, whatever limit the read view has.
TEST(BufferMIDITargetTest, TheMutableViewEditsTheBufferedEvents) {
    CBufferMIDITarget target(4);
    target.SendEvents(CEventList({30, 10}));
    target.LimitTo(20);
    ASSERT_EQ(target.GetEvents().GetCount(), 1);
    Tovik::Containers::IVector<IMIDIEvent>& events = target.GetMutableEvents();
    ASSERT_EQ(events.GetCount(), 2);
    events.GetItem(1)->GetBytes()[1] = 0x40;
    // Index 1 is the event at 30, hidden from the read view by the limit of 20. At 25 it still
    // follows 10 and keeps its index.
    events.GetItem(1)->SetTime(25);
    EXPECT_EQ(target.GetEvents().GetItem(0)->GetTime(), 10.0);
    target.LimitTo(-1);
    EXPECT_EQ(target.GetEvents().GetItem(1)->GetBytes()[1], 0x40);
    // An event exactly at the advance distance is kept: 10 becomes 0 and 25 becomes 15.
    target.Advance(10);
    EXPECT_EQ(Times(target), (std::vector<double>{0, 15}));
    target.Clear();
    EXPECT_EQ(events.GetCount(), 0);
}

// A full buffer must not reallocate for every event it takes.
TEST(BufferMIDITargetTest, AFullBufferGrowsGeometrically) {
    CBufferMIDITarget target(2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(target.SendEvent(At(i)));
    }
    EXPECT_GE(target.GetCapacity(), 3);

    CBufferMIDITarget growing(0);
    int reallocations = 0;
    for (int i = 0; i < 1000; ++i) {
        const int capacity = growing.GetCapacity();
        growing.SendEvent(At(1000 - i));
        reallocations += growing.GetCapacity() != capacity;
    }
    // Doubling from 1 to 1024 takes about 11 reallocations, while growing by one slot per event
    // would take 1000.
    EXPECT_LE(reallocations, 20);
    EXPECT_EQ(growing.LimitTo(-1), 0.0);
    EXPECT_EQ(growing.GetEvents().GetCount(), 1000);
    EXPECT_EQ(growing.GetEvents().GetItem(0)->GetTime(), 1.0);
}

TEST(BufferMIDITargetTest, AFixedBufferRefusesWhatDoesNotFit) {
    CBufferMIDITarget target(3);
    target.SetGrowWhenFull(false);
    EXPECT_TRUE(target.SendEvent(At(1)));
    // A list is taken as far as it fits: 4 and 3 fill the two free slots, 2 is refused, and the
    // false answer does not undo the part already stored.
    EXPECT_FALSE(target.SendEvents(CEventList({4, 3, 2})));
    EXPECT_EQ(Times(target), (std::vector<double>{1, 4, 3}));
    EXPECT_FALSE(target.SendEvent(At(0)));
    EXPECT_EQ(target.GetCapacity(), 3);
    target.LimitTo(-1);
    EXPECT_EQ(Times(target), (std::vector<double>{1, 3, 4}));
}

TEST(BufferMIDITargetTest, ReserveGrowsAFixedBufferKeepingItsEventsAndNeverShrinks) {
    CBufferMIDITarget target(0);
    target.SetGrowWhenFull(false);
    EXPECT_FALSE(target.SendEvent(At(7)));
    target.Reserve(4);
    EXPECT_EQ(target.GetCapacity(), 4);
    EXPECT_TRUE(target.SendEvents(CEventList({2, 1})));
    target.Reserve(8);
    target.Reserve(2);
    EXPECT_EQ(target.GetCapacity(), 8);
    target.LimitTo(-1);
    EXPECT_EQ(Times(target), (std::vector<double>{1, 2}));
    // The events are built before the counter starts, since the list's vectors allocate. Six
    // events beside the two held fill the capacity of 8 exactly, so the ninth is refused, without
    // allocating.
    const CEventList six({3, 4, 5, 6, 7, 8});
    const CMIDIEvent ninth = At(9);
    Tovik::Testing::CAllocationCounter allocations;
    EXPECT_TRUE(target.SendEvents(six));
    EXPECT_FALSE(target.SendEvent(ninth));
    EXPECT_EQ(allocations.GetCount(), 0u);
}

TEST(BufferMIDITargetTest, SendingWithinCapacityAndReadingNeverAllocate) {
    CBufferMIDITarget target(4096);
    const CEventList block({30, 20, 10, 20});
    Tovik::Testing::CAllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        target.SendEvent(At(1000 - i));
    }
    target.SendEvents(block);
    target.LimitTo(512);
    target.LimitTo(-1);
    target.Advance(512);
    EXPECT_EQ(counter.GetCount(), 0u);
    // Times 1 to 511 and the four block events, none later than 30, are dropped; 512 to 1000
    // remain, which is 489.
    EXPECT_EQ(target.GetEvents().GetCount(), 489);
}

TEST(BufferMIDITargetTest, SendsHoldTheAttachedLock) {
    struct CCountingLock : Tovik::Core::ILock {
        int locks = 0;
        int unlocks = 0;
        void Lock() override { ++locks; }
        void Unlock() override { ++unlocks; }
    } lock;
    CBufferMIDITarget target(1);
    target.SetLock(&lock);
    target.SetGrowWhenFull(false);
    target.SendEvent(At(1));
    target.SendEvent(At(2));
    target.SendEvents(CEventList({1, 2}));
    target.LimitTo(-1);
    // Three send calls make three lock pairs: the refused sends lock too, a list of two locks
    // once, and LimitTo takes no lock.
    EXPECT_EQ(lock.locks, 3);
    EXPECT_EQ(lock.unlocks, 3);
}

} // namespace
