/*
 * Drives a plug-in host block by block with queued MIDI messages and checks what they do to
 * parameters, to the preset selector and to the MIDI sent back out. A test adjusts the controller
 * settings, queues raw status and data bytes, runs blocks, then reads the gain parameter, the sent
 * events or the selector's records. Program and step requests take a second stage: a block
 * collects them, and they reach the selector when the test calls ProcessMIDIRequests. Status bytes
 * count channels from 0, while settings and the last message count from 1, so 0xB2 is channel 3.
 */
#include "PluginTestHost.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Tovik;
using Testing::CPluginTestHost;

namespace {

// Records what MIDI asked of the presets.
struct CSelector : Audio::Plugin::IMIDIProgramSelector {
    bool SelectBankProgram(int bank, int program) override {
        programs.push_back({bank, program});
        return true;
    }
    bool StepPresets(int steps) override {
        presetSteps.push_back(steps);
        return true;
    }
    bool StepBanks(int steps) override {
        bankSteps.push_back(steps);
        return true;
    }
    std::vector<std::pair<int, int>> programs;
    // One entry per call, so a test can tell a single step of 2 from two steps of 1.
    std::vector<int> presetSteps;
    std::vector<int> bankSteps;
};

// Program requests go to the main thread, which no editor has bound here: only the test applies
// them, never the shared message-loop thread.
Audio::Plugin::AudioPluginOptions ManualRequests() {
    Audio::Plugin::AudioPluginOptions options;
    options.programRequestsOnMainThread = true;
    return options;
}

struct MIDIHost : CPluginTestHost {
    MIDIHost()
        : CPluginTestHost(ManualRequests()) {
        // Input setting 1 drives parameter 1, the gain. With the maximum at 10.0, controller 7
        // gives 10.0 for data 127 and 0.0 for data 0.
        auto& setting = *internals->GetMIDIController().GetInputCCSettings().GetItem(1);
        setting.SetMIDIEnabled(true);
        setting.SetNumber(7);
        setting.SetMax(10.0);
        internals->GetMIDI().SetProgramSelector(&selector);
        Init();
        // One full block lets out whatever the plug-in sends at the start; clearing afterwards
        // keeps that out of the tests' counts.
        RunBlock(kMaxBlock);
        sent.Clear();
    }
    // The sent events as (status, data1, data2).
    std::vector<std::vector<int>> Sent() {
        // Reading also clears, so a call returns what was sent since the previous one. A two-byte
        // message, such as a program change, gets -1 as its third number, which no data byte can
        // equal.
        std::vector<std::vector<int>> result;
        const auto& events = sent.GetEvents();
        for (int i = 0; i < events.GetCount(); ++i) {
            const auto* bytes = events.GetItem(i)->GetBytes();
            result.push_back(
                {bytes[0], bytes[1], events.GetItem(i)->GetSize() > 2 ? bytes[2] : -1});
        }
        sent.Clear();
        return result;
    }
    CSelector selector;
};

} // namespace

TEST(AudioPluginMIDI, AControlChangeMovesItsParameterInsideOneHeldGesture) {
    MIDIHost host;
    auto& gain = host.params->operator[](1);
    host.Queue(0xB0, 7, 127);
    host.RunBlock(512);
    EXPECT_DOUBLE_EQ(gain.GetValue(), 10.0);
    EXPECT_TRUE(gain.IsCapturing());
    // Another change within the hold time keeps the same gesture; the hold (512 + 24000 samples)
    // is counted down twice per block.
    host.Queue(0xB0, 7, 0);
    host.RunBlock(512);
    EXPECT_DOUBLE_EQ(gain.GetValue(), 0.0);
    // The block that took the second change already counted 1024 samples. After 23 blocks 23552 of
    // the 24512 are used up and the gesture is still held; the 24th block brings the count to
    // 24576 and ends it.
    for (int block = 1; block < 23; ++block) {
        host.RunBlock(512);
        EXPECT_TRUE(gain.IsCapturing()) << block;
    }
    host.RunBlock(512);
    EXPECT_FALSE(gain.IsCapturing());
}

TEST(AudioPluginMIDI, AnotherChannelMovesNothingButIsTheLastMessage) {
    MIDIHost host;
    auto& setting = *host.internals->GetMIDIController().GetInputCCSettings().GetItem(1);
    setting.SetChannel(1);
    // 0xB1 is channel 2, while the setting listens to channel 1, so the gain keeps its 1.0.
    host.Queue(0xB1, 7, 64);
    host.RunBlock(64);
    EXPECT_DOUBLE_EQ(host.params->operator[](1).GetValue(), 1.0);
    auto& last = host.internals->GetMIDIController().GetLastMessage();
    EXPECT_EQ(last.GetChannel(), 2);
    EXPECT_EQ(last.GetNumber(), 7);
    EXPECT_EQ(last.GetValue(), 64);
}

// Numbers outside 0 to 127 assign nothing: no controller moves the parameter (200 is not read as
// its low seven bits, 72), and neither its value nor an output value is sent.
TEST(AudioPluginMIDI, ControlNumbersOutsideTheMIDIRangeMoveAndSendNothing) {
    for (const int number : {-1, 200}) {
        // A fresh host for each number keeps the first round's gain and sent events out of the
        // second.
        MIDIHost host;
        auto& controller = host.internals->GetMIDIController();
        controller.GetInputCCSettings().GetItem(1)->SetNumber(number);
        controller.SetMIDIOutForInputParamsEnabled(true);
        auto& output = *controller.GetOutputCCSettings().GetItem(0);
        output.SetMIDIEnabled(true);
        output.SetNumber(number);
        output.SetMax(10.0);
        host.filter->gain = 5.0;
        // Sending all 128 controllers at full value would push the gain to 10.0 if the bad number
        // were masked to any valid one.
        for (int control = 0; control < 128; ++control)
            host.Queue(0xB0, control, 127);
        for (int block = 0; block < 4; ++block)
            host.RunBlock(512);
        EXPECT_DOUBLE_EQ(host.params->operator[](1).GetValue(), 1.0) << number;
        EXPECT_TRUE(host.Sent().empty()) << number;
    }
}

TEST(AudioPluginMIDI, AReceivedValueIsNotEchoedOnItsChannel) {
    MIDIHost host;
    host.internals->GetMIDIController().SetMIDIOutForInputParamsEnabled(true);
    host.RunBlock(64);
    host.Sent(); // the current value goes out once on every channel
    host.Queue(0xB2, 7, 127);
    host.RunBlock(64);
    const auto sent = host.Sent();
    // The value goes out on 16 channels less the one it arrived on, which leaves 15.
    ASSERT_EQ(sent.size(), 15u);
    for (const auto& event : sent) {
        EXPECT_NE(event[0], 0xB2);
        EXPECT_EQ(event[1], 7);
        EXPECT_EQ(event[2], 127);
    }
}

TEST(AudioPluginMIDI, BankSelectAndProgramChangeSelectAPresetOffTheAudioThread) {
    MIDIHost host;
    host.internals->GetMIDIProgramChangeChannel().SetValue(1);
    // Controllers 0 and 32 carry the high and low seven bits of the bank: 1 * 128 + 3 = 131.
    host.Queue(0xB0, 0, 1);
    host.Queue(0xB0, 32, 3);
    host.Queue(0xC0, 5, 0);
    host.RunBlock(64);
    // The block has only noted the request; the selector hears of it in the call below, which
    // returns true because something was waiting.
    EXPECT_TRUE(host.selector.programs.empty());
    EXPECT_TRUE(host.internals->ProcessMIDIRequests());
    // No new bank select comes first, so the bank of the earlier messages still holds and the
    // result is {131, 6}.
    host.Queue(0xC0, 6, 0);
    host.RunBlock(64);
    host.internals->ProcessMIDIRequests();
    EXPECT_EQ(host.selector.programs, (std::vector<std::pair<int, int>>{{131, 5}, {131, 6}}));
    // Another channel, or a program channel no message can carry, selects nothing.
    host.Queue(0xC3, 7, 0);
    host.RunBlock(64);
    host.internals->GetMIDIProgramChangeChannel().SetValue(40);
    host.Queue(0xC0, 8, 0);
    host.RunBlock(64);
    EXPECT_FALSE(host.internals->ProcessMIDIRequests());
    EXPECT_EQ(host.selector.programs.size(), 2u);
}

TEST(AudioPluginMIDI, StepTriggersAddUpUntilTheRequestsAreApplied) {
    MIDIHost host;
    auto& controller = host.internals->GetMIDIController();
    controller.GetNextPresetSetting().SetMIDIEnabled(true);
    controller.GetNextPresetSetting().SetNumber(20);
    controller.GetPrevBankSetting().SetMIDIEnabled(true);
    controller.GetPrevBankSetting().SetNumber(21);
    // The triggers fire on channels 5 and 10 alike and even with data 0. The two next steps add up
    // to one call with 2, and the previous-bank trigger counts as -1.
    host.Queue(0xB4, 20, 1);
    host.Queue(0xB9, 20, 0);
    host.Queue(0xB0, 21, 0);
    host.RunBlock(64);
    EXPECT_TRUE(host.internals->ProcessMIDIRequests());
    EXPECT_EQ(host.selector.presetSteps, std::vector<int>{2});
    EXPECT_EQ(host.selector.bankSteps, std::vector<int>{-1});
    // Applying the requests used them up, so a second call finds nothing.
    EXPECT_FALSE(host.internals->ProcessMIDIRequests());
}

// Without input parameters a control change still is the last message, and the preset and bank
// triggers still fire.
TEST(AudioPluginMIDI, WithoutInputParametersAControlChangeIsStoredAndTriggers) {
    MIDIHost host;
    auto& controller = host.internals->GetMIDIController();
    controller.GetNextPresetSetting().SetMIDIEnabled(true);
    controller.GetNextPresetSetting().SetNumber(20);
    controller.GetNextBankSetting().SetMIDIEnabled(true);
    controller.GetNextBankSetting().SetNumber(22);
    host.internals->GetMIDI().SetInputParams(nullptr);
    host.Queue(0xB2, 20, 5);
    host.Queue(0xB2, 22, 9);
    host.RunBlock(64);
    // Both messages arrive in one block, and the later one, controller 22, is what remains as the
    // last message.
    auto& last = controller.GetLastMessage();
    EXPECT_EQ(last.GetChannel(), 3);
    EXPECT_EQ(last.GetNumber(), 22);
    EXPECT_EQ(last.GetValue(), 9);
    EXPECT_TRUE(host.internals->ProcessMIDIRequests());
    EXPECT_EQ(host.selector.presetSteps, std::vector<int>{1});
    EXPECT_EQ(host.selector.bankSteps, std::vector<int>{1});
}

TEST(AudioPluginMIDI, OmniProgramOutputSendsOncePerChannelInOrder) {
    MIDIHost host;
    // Channel 0 stands for all channels here, where 1 to 16 would name a single one.
    host.internals->GetMIDIProgramChangeChannel().SetValue(0);
    host.internals->GetMIDIController().SetMIDIOutForProgramChangeEnabled(true);
    host.internals->GetMIDI().PublishCurrentProgram(0, 5);
    host.RunBlock(64);
    const auto sent = host.Sent();
    // Stops the test on a wrong count, since the loop below indexes 16 entries.
    ASSERT_EQ(sent.size(), 16u);
    for (int channel = 0; channel < 16; ++channel)
        EXPECT_EQ(sent[channel], (std::vector<int>{0xC0 | channel, 5, -1}));
    // The program has not changed since, so a further block sends nothing.
    host.RunBlock(64);
    EXPECT_TRUE(host.Sent().empty());
    // No current program: nothing that a program change could name goes out.
    host.internals->GetMIDI().PublishCurrentProgram(0, -1);
    host.RunBlock(64);
    EXPECT_TRUE(host.Sent().empty());
}

TEST(AudioPluginMIDI, OutputValuesGoOutWhenTheyChange) {
    MIDIHost host;
    auto& setting = *host.internals->GetMIDIController().GetOutputCCSettings().GetItem(0);
    setting.SetMIDIEnabled(true);
    setting.SetChannel(3);
    setting.SetNumber(9);
    setting.SetMax(10.0);
    host.filter->gain = 5.0; // what the filter publishes
    // Several blocks give the new gain time to come through as an output value. Earlier values may
    // be sent on the way, which is why the check looks at the last event.
    for (int block = 0; block < 4; ++block)
        host.RunBlock(512);
    const auto sent = host.Sent();
    // Calling back() on an empty vector is undefined, so an empty result must end the test here.
    // The expected data byte is 5.0 / 10.0 * 127 = 63.5, rounded up to 64.
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), (std::vector<int>{0xB2, 9, 64}));
    // An unchanged value is not sent again.
    for (int block = 0; block < 4; ++block)
        host.RunBlock(512);
    EXPECT_TRUE(host.Sent().empty());
}
