#include "audio/pluginhost/LoadAudioPluginTestSupport.h"
#include "audio/pluginhost/MappingTableEntries.h"
#include "win/Dialogs.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using MappingActionEntries = Tovik::Testing::MappingEntries;

// What "dsp.input_property3" gives as the action's mapping index.
constexpr int kMappedPlugin = 3;

// The action's skin with a mapping property, two mapping controls over 0..1 with their names
// and enabled parameters, and a message string; the hosted parameters are named "P0".."P2".
class LoadAudioPluginMappingTest : public LoadAudioPluginActionTest {
protected:
    LoadAudioPluginMappingTest() {
        mappingProperty = new Objects::CCaptureCustomProperty;
        model.objects.AddObject(
            "map", model.factory.CreateCustomPropertyObject(mappingProperty, true), true);
        for (int i = 0; i < 2; ++i) {
            const std::string index = std::to_string(i);
            controls.push_back(AddParam(("k" + index).c_str(), 0.0));
            controls.back()->m_info.SetMax(1.0);
            enabled.push_back(AddParam(("e" + index).c_str(), 0.0));
            names.push_back(model.AddString(("n" + index).c_str(), ""));
        }
        message = model.AddString("msg", "");
        for (int i = 0; i < hosted.GetCount(); ++i)
            hosted.At(i).m_info.SetName(("P" + std::to_string(i)).c_str());
    }
    ~LoadAudioPluginMappingTest() override {
        if (action)
            action->Unlink();
        action.reset();
        model.threadInvoker.RunAll();
    }

    void LinkAndLoad() {
        CNamedAttributes attributes = LinkedAttributes();
        for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
                 {"param_mapping_property_id", "map"},
                 {"mapping_parameters_ids", "k0;k1"},
                 {"mapping_parameters_names_strings_ids", "n0;n1"},
                 {"mapping_enabled_param_ids", "e0;e1"},
                 {"message_string_id", "msg"}})
            attributes.SetAttribute(key, value);
        Linked(attributes);
        Load();
    }
    void Store(const MappingActionEntries& entries) {
        Tovik::Testing::StoreMappingEntries(*mappingProperty, entries);
    }
    MappingActionEntries Stored() const {
        return Tovik::Testing::ReadMappingEntries(*mappingProperty);
    }
    std::size_t Mapped() const { return action->GetParameterMapping()->GetMappedParameterCount(); }

    Objects::CCaptureCustomProperty* mappingProperty = nullptr;
    std::vector<Objects::CCaptureParam*> controls, enabled;
    std::vector<Objects::CCaptureString*> names;
    Objects::CCaptureString* message = nullptr;
};

} // namespace

// Assignment through the action: the control follows its hosted parameter's gestures, a full
// table reports through the host widget's error box, and letting the plug-in go drops what
// followed it while the table stays.
TEST_F(LoadAudioPluginMappingTest, AssignedControlsFollowTheHostedPluginUntilItGoes) {
    LinkAndLoad();
    EXPECT_TRUE(action->MapParameter(2));
    EXPECT_EQ(Stored(), (MappingActionEntries{{{kMappedPlugin, 2}}}));
    EXPECT_EQ(std::string(names[0]->GetValue()), "P2");
    EXPECT_EQ(enabled[0]->GetValue(), 1.0);
    ASSERT_EQ(Mapped(), 1u);

    hosted.Gesture(2, 2);
    model.threadInvoker.RunAll();
    EXPECT_DOUBLE_EQ(controls[0]->GetValue(), 0.75);

    EXPECT_TRUE(action->MapParameter(0));
    driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
    action->OnAssignParameterCommand(1);
    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].messageBox.owner, hostWindow);
    EXPECT_EQ(requests[0].messageBox.caption, "Parameter Mapping Failed");

    // Without a plug-in nothing follows the old one; the assignments stay.
    property->SetValue(property->GetInfo().GetDefault());
    EXPECT_EQ(Mapped(), 0u);
    hosted.Gesture(1, 2);
    model.threadInvoker.RunAll();
    EXPECT_DOUBLE_EQ(controls[0]->GetValue(), 0.75);
    EXPECT_EQ(Stored(), (MappingActionEntries{{{kMappedPlugin, 2}}, {{kMappedPlugin, 0}}}));

    // MapParameter (-1), as loading another file runs it, frees only this plug-in's records.
    Store({{{kMappedPlugin, 2}, {5, 1}}, {{kMappedPlugin, 0}}});
    EXPECT_TRUE(action->MapParameter(-1));
    EXPECT_EQ(Stored(), (MappingActionEntries{{{5, 1}}, {}}));
}

// Learning: a touch of an unassigned parameter assigns it inside the editor's change bracket;
// touches still queued when learn mode goes off, or when the action is unlinked and deleted,
// assign nothing.
TEST_F(LoadAudioPluginMappingTest, LearningAssignsTheTouchedParameterOnlyWhileOn) {
    LinkAndLoad();
    action->ToggleLearnMode();
    ASSERT_TRUE(action->IsLearnMode());
    editor.calls.clear();
    std::thread([&] { hosted.Gesture(1, 1); }).join();
    model.threadInvoker.RunAll();
    EXPECT_EQ(Stored(), (MappingActionEntries{{{kMappedPlugin, 1}}}));
    EXPECT_NE(editor.calls.find("[]"), std::string::npos) << editor.calls;

    std::thread([&] { hosted.Gesture(1, 2); }).join();
    action->ToggleLearnMode();
    EXPECT_FALSE(action->IsLearnMode());
    model.threadInvoker.RunAll();
    EXPECT_EQ(Stored(), (MappingActionEntries{{{kMappedPlugin, 1}}}));

    action->ToggleLearnMode();
    std::thread([&] { hosted.Gesture(1, 2); }).join();
    action->Unlink();
    action.reset();
    model.threadInvoker.RunAll();
    EXPECT_EQ(Stored(), (MappingActionEntries{{{kMappedPlugin, 1}}}));
}

// While "alive" is 0 the stored table waits: the enabled parameters of empty entries go to 0 and
// nothing is followed; "alive" 1 rebuilds, a changed table rebuilds at once.
TEST_F(LoadAudioPluginMappingTest, AliveZeroDefersTheRebuild) {
    Store({{{kMappedPlugin, 2}}});
    enabled[1]->SetValue(1.0);
    alive->SetValue(0.0);
    LinkAndLoad();
    EXPECT_EQ(Mapped(), 0u);
    EXPECT_EQ(enabled[1]->GetValue(), 0.0);
    EXPECT_EQ(std::string(names[0]->GetValue()), "");

    alive->SetValue(1.0);
    EXPECT_EQ(Mapped(), 1u);
    EXPECT_EQ(std::string(names[0]->GetValue()), "P2");
    EXPECT_EQ(enabled[0]->GetValue(), 1.0);

    Store({{{kMappedPlugin, 2}}, {{kMappedPlugin, 0}}});
    EXPECT_EQ(Mapped(), 2u);
    EXPECT_EQ(std::string(names[1]->GetValue()), "P0");
}

// On the audio thread nothing is posted, locked or allocated: the control follows a whole
// gesture at the action's next tick, and a learner takes it for automation, not a touch.
TEST_F(LoadAudioPluginMappingTest, AudioThreadGesturesReachTheControlAtTheNextTick) {
    LinkAndLoad();
    ASSERT_TRUE(action->MapParameter(1));
    action->ToggleLearnMode();
    model.threadInvoker.RunAll();
    std::size_t locks = 1;
    std::size_t allocations = 1;
    std::thread([&] {
        Tovik::System::CMTEventProvider::CNeverWaitScope audioThread;
        Tovik::Testing::CLockCounter lockCounter;
        Tovik::Testing::CAllocationCounter allocationCounter;
        hosted.Gesture(1, 1);
        hosted.Gesture(1, 2);
        locks = lockCounter.GetCount();
        allocations = allocationCounter.GetCount();
    }).join();
    EXPECT_EQ(locks, 0u);
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(model.threadInvoker.RunAll(), 0);
    EXPECT_DOUBLE_EQ(controls[0]->GetValue(), 0.0);
    driver.RunFor(PH::CLoadAudioPluginAction::kTimerPeriodMs);
    model.threadInvoker.RunAll();
    EXPECT_DOUBLE_EQ(controls[0]->GetValue(), 0.25);
    EXPECT_FALSE(controls[0]->IsCapturing());
    EXPECT_EQ(Stored(), (MappingActionEntries{{{kMappedPlugin, 1}}}));
}
