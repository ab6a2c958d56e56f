#include "audio/dsp/midi/SortEvents.h"

#include "audio/dsp/midi/MIDIEvent.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

using Tovik::Audio::MIDI::CMIDIEvent;
using Tovik::Audio::MIDI::SortEvents;

namespace {

// count events with times drawn from `distinct` values; the extra value records the arrival
// order, so stability shows in the result. Every event fills its four bytes whatever its size:
// moving an event must not change it.
std::uint8_t ByteOf(int arrival, int index) {
    return static_cast<std::uint8_t>(arrival + 61 * index + 1);
}

// Marks an event with its arrival: extra value, size and bytes.
void Stamp(CMIDIEvent& event, int arrival) {
    event.SetExtra(arrival);
    event.SetSize(arrival % (CMIDIEvent::kMaxSize + 1));
    for (int b = 0; b < CMIDIEvent::kMaxSize; ++b)
        event.GetBytes()[b] = ByteOf(arrival, b);
}

std::vector<CMIDIEvent> RandomEvents(int count, int distinct, std::mt19937& random) {
    std::uniform_int_distribution<int> times(0, distinct - 1);
    std::vector<CMIDIEvent> events(count);
    for (int i = 0; i < count; ++i) {
        events[i].SetTime(times(random));
        Stamp(events[i], i);
    }
    return events;
}

// The reference ordering is std::stable_sort by time.
void ExpectSortedLikeReference(std::vector<CMIDIEvent> events, const char* what) {
    std::vector<CMIDIEvent> expected = events;
    std::stable_sort(
        expected.begin(), expected.end(),
        [](const CMIDIEvent& a, const CMIDIEvent& b) { return a.GetTime() < b.GetTime(); });
    SortEvents(events.data(), static_cast<int>(events.size()));
    for (std::size_t i = 0; i < events.size(); ++i) {
        ASSERT_EQ(events[i].GetExtra(), expected[i].GetExtra())
            << what << ", " << events.size() << " events, position " << i;
        ASSERT_EQ(events[i].GetTime(), expected[i].GetTime());
        const int arrival = events[i].GetExtra();
        ASSERT_EQ(events[i].GetSize(), arrival % (CMIDIEvent::kMaxSize + 1));
        for (int b = 0; b < CMIDIEvent::kMaxSize; ++b)
            ASSERT_EQ(events[i].GetBytes()[b], ByteOf(arrival, b)) << "byte " << b;
    }
}

// Sizes around every cache boundary and past the point where runs outgrow the largest cache
// (block merges with internal buffers); few distinct times leave too few values for full
// buffers and force the rotation merges.
TEST(SortEventsTest, MatchesStableSortAcrossSizesAndTies) {
    std::mt19937 random(27);
    const int sizes[] = {2,    3,    4,    5,    7,    8,    9,    15,   16,  31,
                         63,   64,   65,   127,  255,  256,  257,  511,  512, 513,
                         1000, 1024, 1025, 1500, 2049, 4100, 9000, 20000};
    const int distinct[] = {1, 2, 3, 5, 17, 100, 1 << 30};
    for (int size : sizes) {
        for (int values : distinct) {
            ExpectSortedLikeReference(RandomEvents(size, values, random), "random");
        }
    }
}

TEST(SortEventsTest, OrderedReversedAndSawtoothInputs) {
    for (int size : {6, 63, 255, 1000, 5000}) {
        std::vector<CMIDIEvent> events(size);
        for (int i = 0; i < size; ++i) {
            Stamp(events[i], i);
            events[i].SetTime(i);
        }
        ExpectSortedLikeReference(events, "ascending");
        for (int i = 0; i < size; ++i) {
            events[i].SetTime(size - i);
        }
        ExpectSortedLikeReference(events, "descending");
        for (int i = 0; i < size; ++i) {
            events[i].SetTime((i * 7) % 64);
        }
        ExpectSortedLikeReference(events, "sawtooth");
        for (int i = 0; i < size; ++i) {
            events[i].SetTime(size - i / 3);
        }
        ExpectSortedLikeReference(events, "descending triples");
    }
}

TEST(SortEventsTest, NothingToSort) {
    SortEvents(nullptr, 5);
    CMIDIEvent one;
    one.SetTime(4.0);
    SortEvents(&one, 1);
    SortEvents(&one, 0);
    SortEvents(&one, -3);
    EXPECT_EQ(one.GetTime(), 4.0);
}

TEST(SortEventsTest, NaNTimesSortLast) {
    std::vector<CMIDIEvent> events(300);
    for (int i = 0; i < 300; ++i) {
        events[i].SetTime(i % 3 == 0 ? std::numeric_limits<double>::quiet_NaN() : 300 - i);
        events[i].SetExtra(i);
    }
    SortEvents(events.data(), 300);
    for (int i = 0; i + 1 < 200; ++i) {
        ASSERT_LE(events[i].GetTime(), events[i + 1].GetTime());
    }
    for (int i = 200; i < 300; ++i) {
        ASSERT_TRUE(std::isnan(events[i].GetTime()));
        ASSERT_EQ(events[i].GetExtra(), (i - 200) * 3);
    }
}

TEST(SortEventsTest, NeverAllocates) {
    std::mt19937 random(5);
    std::vector<CMIDIEvent> events = RandomEvents(3000, 40, random);
    Tovik::Testing::CAllocationCounter counter;
    SortEvents(events.data(), static_cast<int>(events.size()));
    EXPECT_EQ(counter.GetCount(), 0u);
}

} // namespace
