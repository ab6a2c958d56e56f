/*
 * Checks the helpers that decode and edit raw MIDI bytes, and the event record that stores them.
 * The decoding table runs its events through the type, channel, data, pitch bend and SysEx
 * readers; the writing test applies setters in turn to one event, so an expectation builds on the
 * bytes left by the step before. The record tests then cover the four-byte limit on size and how
 * copies differ between records and other event types.
 */
#include "audio/dsp/midi/MIDIMessages.h"

#include <gtest/gtest.h>

#include <vector>

#include <initializer_list>
#include <memory>

using namespace Tovik::Audio::MIDI;

namespace {

CMIDIEvent Event(std::initializer_list<int> bytes) {
    CMIDIEvent event;
    event.SetSize(static_cast<int>(bytes.size()));
    int i = 0;
    for (int byte : bytes) {
        event.GetBytes()[i++] = static_cast<std::uint8_t>(byte);
    }
    return event;
}

TEST(MIDIMessagesTest, DecodesMessages) {
    struct Case {
        CMIDIEvent event;
        // Types have their own numbering rather than the status nibble: 0x93 is 1 and 0xE0 is 4.
        // An empty event gives 15.
        int type;
        // The low nibble plus one, so 0x93 is channel 4 and 0xAF is 16; 0 where there is none, as
        // for an empty event.
        int channel;
        // Data reads are cut to seven bits, so 0xF7 reads as 0x77, and a byte beyond the event's
        // size reads as -1.
        int data1;
        int data2;
        // Computed from the data bytes whatever the status: data1 + (data2 - 64) * 128, which
        // gives 0 for 0x00 0x40 and 127 + 63 * 128 = 8191 for 0x7F 0x7F. Without a second data
        // byte it is 0.
        int bend;
        bool sysEx;
    };
    const Case cases[] = {
        {Event({0x93, 0x3C, 0x64}), 1, 4, 60, 100, (60 + (100 - 64) * 128), false},
        {Event({0xE0, 0x00, 0x40}), 4, 1, 0, 64, 0, false},
        {Event({0xE0, 0x7F, 0x7F}), 4, 1, 127, 127, 8191, false},
        {Event({0xE0, 0x00, 0x00}), 4, 1, 0, 0, -8192, false},
        {Event({0xC5, 0x0A}), 3, 6, 10, -1, 0, false},
        {Event({0x10, 0x20, 0xF7}), 8, 0, 0x20, 0x77, 0x20 + (0x77 - 64) * 128, true},
        {Event({0xF0, 0x43, 0x12}), 7, 0, 0x43, 0x12, 0x43 + (0x12 - 64) * 128, true},
        {Event({0xF9}), 15, 10, -1, -1, 0, false},
        {Event({0xF8}), 9, 0, -1, -1, 0, false},
        {Event({0xFE}), 15, 0, -1, -1, 0, false},
        {Event({0xF2, 0x01, 0x02}), 11, 3, 1, 2, 1 + (2 - 64) * 128, false},
        {Event({0xAF, 0x01, 0x02}), 5, 16, 1, 2, 1 + (2 - 64) * 128, false},
        {Event({0xD2, 0x01}), 6, 3, 1, -1, 0, false},
        {Event({}), 15, 0, -1, -1, 0, false},
    };
    for (const Case& c : cases) {
        const int status = c.event.GetSize() > 0 ? c.event.GetBytes()[0] : -1;
        EXPECT_EQ(GetMIDIMessageType(c.event), c.type) << std::hex << status;
        EXPECT_EQ(GetMIDIChannel(c.event), c.channel) << std::hex << status;
        EXPECT_EQ(GetMIDIData1(c.event), c.data1) << std::hex << status;
        EXPECT_EQ(GetMIDIData2(c.event), c.data2) << std::hex << status;
        EXPECT_EQ(GetMIDIPitchBend(c.event), c.bend) << std::hex << status;
        EXPECT_EQ(IsMIDISysEx(c.event), c.sysEx) << std::hex << status;
    }
}

TEST(MIDIMessagesTest, WritesStatusAndData) {
    CMIDIEvent event = Event({0x93, 0x3C, 0x64});
    EXPECT_EQ(SetMIDIMessageType(event, kMIDIControlChange), event.GetBytes());
    EXPECT_EQ(event.GetBytes()[0], 0xB3);
    SetMIDIChannel(event, 16);
    EXPECT_EQ(event.GetBytes()[0], 0xBF);
    // Channel 0 and type 42 are out of range and leave the status byte as it was.
    SetMIDIChannel(event, 0);
    EXPECT_EQ(event.GetBytes()[0], 0xBF);
    SetMIDIMessageType(event, 42);
    EXPECT_EQ(event.GetBytes()[0], 0xBF);
    // A stop message has no channel, so the whole byte is replaced, the low nibble included.
    SetMIDIMessageType(event, kMIDIStop);
    EXPECT_EQ(event.GetBytes()[0], 0xFC);

    SetMIDIData1(event, 0x1FF);
    SetMIDIData2(event, 5);
    EXPECT_EQ(event.GetBytes()[1], 0x7F);
    EXPECT_EQ(event.GetBytes()[2], 5);

    CMIDIEvent shortEvent = Event({0xC0, 0x01});
    // The record has a third byte, but the event's size is 2, so the write is dropped.
    SetMIDIData2(shortEvent, 9);
    EXPECT_EQ(shortEvent.GetBytes()[2], 0);
    ClearMIDIBytes(shortEvent);
    EXPECT_EQ(shortEvent.GetBytes()[0], 0);

    CMIDIEvent none = Event({});
    EXPECT_EQ(SetMIDIMessageType(none, kMIDINoteOn), nullptr);
    EXPECT_EQ(SetMIDIChannel(none, 3), nullptr);
}

// A size beyond the 4 stored bytes would let scans and clears run past them (AddressSanitizer
// catches an overrun of a heap event).
TEST(MIDIEventTest, SizeStaysWithinTheStoredBytes) {
    auto event = std::make_unique<CMIDIEvent>();
    event->SetSize(100);
    EXPECT_EQ(event->GetSize(), 4);
    event->SetSize(-2);
    EXPECT_EQ(event->GetSize(), 0);

    // Another implementation may claim more bytes than a record can hold.
    struct CLongEvent : IConstMIDIEvent {
        // The first four bytes are what the record can take, so its byte 3 comes out as 3 and the
        // closing 0xF7 is left behind.
        std::uint8_t bytes[8] = {0xF0, 1, 2, 3, 4, 5, 6, 0xF7};
        int GetSize() const override { return 8; }
        const std::uint8_t* GetBytes() const override { return bytes; }
        double GetTime() const override { return 12.5; }
        int GetExtra() const override { return 7; }
    } longEvent;
    *event = longEvent;
    EXPECT_EQ(event->GetSize(), 4);
    EXPECT_EQ(event->GetBytes()[3], 3);
    EXPECT_EQ(event->GetTime(), 12.5);
    EXPECT_EQ(event->GetExtra(), 7);
    ClearMIDIBytes(*event);
    EXPECT_EQ(event->GetBytes()[3], 0);

    const CMIDIEvent fresh;
    EXPECT_EQ(fresh.GetSize(), 3);
    EXPECT_EQ(fresh.GetExtra(), -1);
}

// A record copied from a record keeps all four bytes, those past its size included; one copied
// from another event type reads only that event's size.
TEST(MIDIEventTest, CopiesOfRecordsKeepAllFourBytes) {
    CMIDIEvent source;
    for (int i = 0; i < CMIDIEvent::kMaxSize; ++i)
        source.GetBytes()[i] = static_cast<std::uint8_t>(0xA0 + i);
    // Shrinking the size after filling leaves three stored bytes outside it, which a copy by size
    // would lose.
    source.SetSize(1);
    source.SetTime(3.0);
    source.SetExtra(9);
    const std::vector<std::uint8_t> all = {0xA0, 0xA1, 0xA2, 0xA3};

    CMIDIEvent constructed(source);
    CMIDIEvent assigned;
    assigned = source;
    for (const CMIDIEvent* copy : {&constructed, &assigned}) {
        EXPECT_EQ(std::vector<std::uint8_t>(copy->GetBytes(), copy->GetBytes() + 4), all);
        EXPECT_EQ(copy->GetSize(), 1);
        EXPECT_EQ(copy->GetTime(), 3.0);
        EXPECT_EQ(copy->GetExtra(), 9);
    }

    struct CForeignEvent : IConstMIDIEvent {
        // Copying four bytes from here would read past the array; the record's last two must come
        // out as 0.
        std::uint8_t bytes[2] = {0xC0, 0x05};
        int GetSize() const override { return 2; }
        const std::uint8_t* GetBytes() const override { return bytes; }
        double GetTime() const override { return 0.0; }
        int GetExtra() const override { return -1; }
    } foreign;
    CMIDIEvent fromForeign(foreign);
    EXPECT_EQ(std::vector<std::uint8_t>(fromForeign.GetBytes(), fromForeign.GetBytes() + 4),
              (std::vector<std::uint8_t>{0xC0, 0x05, 0, 0}));
}

} // namespace
