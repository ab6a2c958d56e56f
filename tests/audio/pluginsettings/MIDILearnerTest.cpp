#include "audio/pluginsettings/MIDILearner.h"

#include "audio/pluginsettings/MIDICCMessageTimerProxy.h"
#include "core/Collection.h"
#include "datamodel/capture/ProxyTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;

namespace {

class CLearnCounter : public Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

// The setting kind a learner writes, with the learner that writes it.
template <class TSetting, class TLearner>
struct SKind {
    using Setting = TSetting;
    using Learner = TLearner;
};

// The editor's arrangement: the plug-in's message seen through the timer proxy, a learner over
// the proxy and one setting, which starts as a note assignment on channel 2, controller 60.
template <class TKind>
class MIDILearner : public ::testing::Test {
protected:
    using Learner = typename TKind::Learner;

    MIDILearner() {
        setting.SetType(1);
        setting.SetChannel(2);
        setting.SetNumber(60);
    }

    std::unique_ptr<Learner> Make(bool oneShot) {
        auto learner = std::make_unique<Learner>(proxy, setting, oneShot);
        learner->GetEnabledChangedEvent().AppendListener(&enabledChanges);
        return learner;
    }
    // The audio thread's store of one block's last control change, then the GUI thread's tick.
    void Receive(int channel, int number) {
        message.Set(MIDICCRecord{channel, number, 64}, true);
        timers.Tick();
    }
    void ExpectSetting(int type, int channel, int number) {
        EXPECT_EQ(setting.GetType(), type);
        EXPECT_EQ(setting.GetChannel(), channel);
        EXPECT_EQ(setting.GetNumber(), number);
    }

    CMIDICCMessage message;
    Testing::CManualTimers timers;
    CConstMIDICCMessageTimerProxy proxy{&message, &timers};
    typename TKind::Setting setting;
    CLearnCounter enabledChanges;
};

using Kinds = ::testing::Types<SKind<CMIDICCSetting, CMIDILearner>,
                               SKind<CMIDIActionTriggerSetting, CMIDITriggerLearner>>;
TYPED_TEST_SUITE(MIDILearner, Kinds);

} // namespace

TYPED_TEST(MIDILearner, ADisabledLearnerLeavesTheSettingAlone) {
    auto learner = this->Make(false);
    EXPECT_FALSE(learner->IsEnabled());
    this->Receive(3, 7);
    this->ExpectSetting(1, 2, 60);
}

TYPED_TEST(MIDILearner, AOneShotLearnerLearnsTheFirstMessageAndSwitchesOff) {
    auto learner = this->Make(true);
    EXPECT_TRUE(learner->IsOneShot());
    learner->SetEnabled(true);
    learner->SetEnabled(true);
    EXPECT_EQ(this->enabledChanges.count, 1) << "switching to the same state notifies nothing";
    CLearnCounter settingChanges;
    this->setting.GetChangedEvent()->AppendListener(&settingChanges);
    this->Receive(10, 74);
    this->ExpectSetting(0, 10, 74); // "CC", and channel 10 as 10, never "any channel"
    EXPECT_EQ(settingChanges.count, 1) << "type, number and channel change as one record";
    EXPECT_FALSE(learner->IsEnabled());
    EXPECT_EQ(this->enabledChanges.count, 2);
    this->Receive(5, 1);
    this->ExpectSetting(0, 10, 74);
    this->setting.GetChangedEvent()->RemoveListener(&settingChanges);
}

TYPED_TEST(MIDILearner, AContinuousLearnerFollowsEveryMessageAndTheLastOfAPeriodWins) {
    auto learner = this->Make(false);
    learner->SetEnabled(true);
    this->Receive(1, 1);
    this->ExpectSetting(0, 1, 1);
    this->Receive(3, 7);
    this->ExpectSetting(0, 3, 7);
    // Two blocks within one timer period: only the later message is learned.
    this->message.Set(MIDICCRecord{4, 20, 1}, true);
    this->message.Set(MIDICCRecord{16, 21, 1}, true);
    this->timers.Tick();
    this->ExpectSetting(0, 16, 21);
    EXPECT_TRUE(learner->IsEnabled());
    learner->SetEnabled(false);
    this->Receive(9, 9);
    this->ExpectSetting(0, 16, 21);
}

// Learning the same controller again (the plug-in forces a store every block) changes nothing
// but still reaches the learner; a one-shot learner then switches off.
TYPED_TEST(MIDILearner, TheSameMessageAgainIsLearnedAgain) {
    auto continuous = this->Make(false);
    continuous->SetEnabled(true);
    this->Receive(3, 7);
    continuous.reset();
    auto oneShot = this->Make(true);
    oneShot->SetEnabled(true);
    this->Receive(3, 7);
    EXPECT_FALSE(oneShot->IsEnabled());
}

TYPED_TEST(MIDILearner, ADeletedLearnerHearsNothingMore) {
    auto learner = this->Make(false);
    learner->SetEnabled(true);
    this->Receive(3, 7);
    learner.reset();
    this->Receive(11, 99);
    this->ExpectSetting(0, 3, 7);
}

// The caller decides about the MIDI switch, the automation flag, the curve and the range:
// learning leaves them as they were.
TEST(MIDILearnerFields, LearningWritesTypeNumberAndChannelOnly) {
    CMIDICCMessage message;
    Testing::CManualTimers timers;
    CConstMIDICCMessageTimerProxy proxy(&message, &timers);
    CInputMIDICCSetting setting;
    setting.SetCurve(DataModel::Objects::kParamValueCurveExp2);
    setting.SetMin(20.0);
    setting.SetMax(200.0);
    CMIDILearner learner(proxy, setting, true);
    learner.SetEnabled(true);
    message.Set(MIDICCRecord{6, 33, 64}, true);
    timers.Tick();
    EXPECT_EQ(setting.GetNumber(), 33);
    EXPECT_FALSE(setting.IsMIDIEnabled());
    EXPECT_TRUE(setting.IsAutomationEnabled());
    EXPECT_EQ(setting.GetCurve(), DataModel::Objects::kParamValueCurveExp2);
    EXPECT_EQ(setting.GetMin(), 20.0);
    EXPECT_EQ(setting.GetMax(), 200.0);
}

// The audio thread matches messages against the assignment while the window's thread writes it,
// through the learner and through the copies that the settings dialogs and the global settings
// make. Every record written pairs its controller number with its channel (number = 7 x
// channel, type control change); a reader that sees any other pair saw two records mixed.
TEST(MIDILearnerFields, AReaderOnAnotherThreadNeverSeesTwoAssignmentsMixed) {
    CMIDICCMessage message;
    Testing::CManualTimers timers;
    CConstMIDICCMessageTimerProxy proxy(&message, &timers);
    CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting, IMIDICCSettings> live(1);
    CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting, IMIDICCSettings> copies(1);
    IMIDICCSetting& setting = *live.GetItem(0);
    setting.SetChannel(1);
    setting.SetNumber(7);
    CMIDILearner learner(proxy, setting, false);
    learner.SetEnabled(true);

    std::atomic<bool> done{false};
    std::atomic<int> mixed{0}, readings{0};
    std::thread reader([&] {
        while (!done.load()) {
            const SMIDICCRecord r = setting.GetRecord();
            if (r.number != 7 * r.channel || r.type != 0)
                ++mixed;
            ++readings;
        }
    });
    for (int round = 0; round < 4000 || readings.load() < 2000; ++round) {
        const int channel = 1 + round % 16;
        if (round % 2 == 0) {
            message.Set(MIDICCRecord{channel, 7 * channel, 64}, true);
            timers.Tick();
        } else {
            SMIDICCRecord record = copies.GetItem(0)->GetRecord();
            record.channel = channel;
            record.number = 7 * channel;
            copies.GetItem(0)->SetRecord(record);
            CopyMIDICCSettings(copies, live);
        }
    }
    done = true;
    reader.join();
    EXPECT_EQ(mixed.load(), 0) << "of " << readings.load() << " readings";
}
