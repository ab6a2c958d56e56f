#include "audio/plugin/MIDIController.h"

#include <gtest/gtest.h>

using namespace Tovik::Audio::Plugin;

// One word holds the message: a reader on another thread takes its fields together.
TEST(MIDICCMessage, StoresPublishTheThreeFieldsTogether) {
    CMIDICCMessage message;
    EXPECT_EQ(message.GetRecord(), (MIDICCRecord{0, 0, 0}));
    message.Set(MIDICCRecord{16, 127, -1}, false);
    EXPECT_EQ(message.GetRecord(), (MIDICCRecord{16, 127, -1}));
    message.SetChannel(3);
    message.SetNumber(1000);
    EXPECT_EQ(message.GetRecord(), (MIDICCRecord{3, 1000, -1}));
    message.SetValue(1 << 20); // beyond 16 bits: the nearest number the word holds
    EXPECT_EQ(message.GetValue(), 32767);
    CMIDICCMessage copy;
    copy.Set(message, false);
    EXPECT_EQ(copy.GetRecord(), message.GetRecord());
}
