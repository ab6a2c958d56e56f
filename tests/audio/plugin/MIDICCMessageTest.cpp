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

namespace {

class CMessageEventCounter : public Tovik::Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

} // namespace

// The received event fires on every store; the changed event when a store is forced or any field
// differs.
TEST(MIDICCMessage, EventsFollowStoresAndChanges) {
    CMIDICCMessage message;
    CMessageEventCounter changed, received;
    message.GetChangedEvent().AppendListener(&changed);
    message.GetReceivedEvent().AppendListener(&received);
    struct Step {
        MIDICCRecord record;
        bool force;
        int changed, received;
    };
    const Step steps[] = {
        {{1, 7, 0}, false, 1, 1}, {{1, 7, 0}, false, 1, 2}, {{1, 7, 0}, true, 2, 3},
        {{1, 7, 1}, false, 3, 4}, {{2, 7, 1}, false, 4, 5},
    };
    for (const Step& step : steps) {
        message.Set(step.record, step.force);
        EXPECT_EQ(changed.count, step.changed);
        EXPECT_EQ(received.count, step.received);
    }
    message.SetNumber(7); // the same number: received, not changed
    EXPECT_EQ(changed.count, 4);
    EXPECT_EQ(received.count, 6);
    message.GetChangedEvent().RemoveListener(&changed);
    message.GetReceivedEvent().RemoveListener(&received);
}
