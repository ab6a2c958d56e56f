#include "appengine/skinui/widget/BorrowingObject.h"
#include "audio/pluginhost/BuiltInPluginPropertyValue.h"
#include "audio/pluginhost/LoadPluginActionTestSupport.h"
#include "audio/pluginhost/TestPlugin.h"
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"
#include "core/MTEventProvider.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"
#include "gui/widgets/WidgetTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "win/Dialogs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace MappingPH = Tovik::Audio::PluginHost;
namespace MappingObjects = Tovik::DataModel::Objects;
namespace MappingWin = Tovik::Platform::Win;
using MappingActionEntries = std::vector<std::vector<std::pair<int, int>>>;

// What "dsp.input_property2" gives as the action's mapping index.
constexpr int kMappedPlugin = 2;

using Tovik::Testing::CLoadPluginEditorRecord;
using Tovik::Testing::CLoadPluginModel;
using Tovik::Testing::CLoadPluginParams;

// A skin with a plug-in property whose id gives mapping index 2, a mapping property, two mapping
// controls with their names and enabled parameters, a message string, "alive" and a host
// widget.
class LoadAudioPluginMappingTest : public WidgetTest::CFixture {
protected:
    LoadAudioPluginMappingTest() {
        top = WidgetTest::CreateTestWindow(MappingWin::WS_OVERLAPPEDWINDOW | MappingWin::WS_VISIBLE,
                                           0, 0, 300, 200);
        hostWindow = WidgetTest::CreateWidgetWindow(
            widget, MappingWin::WS_CHILD | MappingWin::WS_VISIBLE, 0, 0, 40, 30, top);
        property = AddProperty("dsp.input_property2");
        mappingProperty = AddProperty("map");
        model.AddParam("dsp.sample_rate", 44100.0);
        alive = model.AddParam("alive", 1.0, 1.0);
        for (int i = 0; i < 2; ++i) {
            const std::string index = std::to_string(i);
            controls.push_back(model.AddParam(("k" + index).c_str(), 0.0, 1.0));
            enabled.push_back(model.AddParam(("e" + index).c_str(), 0.0, 1.0));
            names.push_back(model.AddString(("n" + index).c_str(), ""));
        }
        message = model.AddString("msg", "");
        model.objects.AddObject("tovikUI.widget",
                                Tovik::AppEngine::NewBorrowingObject<Tovik::GUI::IWidget>(&widget),
                                true);
    }
    ~LoadAudioPluginMappingTest() override {
        if (action)
            action->Unlink();
        action.reset();
        model.threadInvoker.RunAll();
        MappingWin::DestroyWindow(top);
    }

    MappingObjects::CCaptureCustomProperty* AddProperty(const char* id) {
        auto* added = new MappingObjects::CCaptureCustomProperty;
        model.objects.AddObject(id, model.factory.CreateCustomPropertyObject(added, true), true);
        return added;
    }
    void LinkAndLoad() {
        MappingPH::CLoadAudioPluginActionFactory factory(&editor, &editor);
        action.reset(dynamic_cast<MappingPH::CLoadAudioPluginAction*>(factory.CreateAction(
            Tovik::Testing::MakeAttributes({{"plugin_property_id", "dsp.input_property2"},
                                            {"param_mapping_property_id", "map"},
                                            {"mapping_parameters_ids", "k0;k1"},
                                            {"mapping_parameters_names_strings_ids", "n0;n1"},
                                            {"mapping_enabled_param_ids", "e0;e1"},
                                            {"message_string_id", "msg"}}))));
        action->SetMessageLog(&model.log);
        EXPECT_TRUE(action->Link(model)) << model.LogText();
        auto* plugin = new Tovik::Testing::CTestPlugin(2, 2);
        plugin->GetProcessor().SetParams(&hosted);
        MappingPH::CBuiltInPluginPropertyValue value;
        value.InstallPlugin(plugin, "test");
        property->SetValue(value);
    }
    void Store(const MappingActionEntries& entries) {
        MappingPH::CParamsMappingTable table;
        table.Grow(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (const auto& [plugin, param] : entries[i])
                table.GetEntry(i).Add(plugin, param);
        mappingProperty->SetValue(table);
    }
    MappingActionEntries Stored() const {
        const auto* table = static_cast<const MappingPH::CParamsMappingTable*>(
            mappingProperty->GetValue().GetConstInterface(
                MappingPH::CParamsMappingTable::ClassGUID));
        MappingActionEntries entries;
        for (std::size_t i = 0; table && i < table->GetEntryCount(); ++i) {
            entries.emplace_back();
            for (const auto& r : table->GetEntry(i).records)
                entries.back().emplace_back(r.pluginPropIndex, r.paramIndex);
        }
        return entries;
    }
    std::size_t Mapped() const { return action->GetParameterMapping()->GetMappedParameterCount(); }

    // Declared first: the hosted plug-in, which the property's value owns, uses them to the end.
    CLoadPluginParams hosted{4};
    CLoadPluginEditorRecord editor;
    WidgetTest::CTestWidget widget;
    CLoadPluginModel model;
    MappingWin::HWND top = nullptr;
    MappingWin::HWND hostWindow = nullptr;
    MappingObjects::CCaptureCustomProperty* property = nullptr;
    MappingObjects::CCaptureCustomProperty* mappingProperty = nullptr;
    MappingObjects::CCaptureParam* alive = nullptr;
    std::vector<MappingObjects::CCaptureParam*> controls, enabled;
    std::vector<MappingObjects::CCaptureString*> names;
    MappingObjects::CCaptureString* message = nullptr;
    std::unique_ptr<MappingPH::CLoadAudioPluginAction> action;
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
    driver.Agent().QueueMessageBoxAnswer(MappingWin::IDOK);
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

    std::thread([&] { hosted.Gesture(1, 3); }).join();
    action->ToggleLearnMode();
    EXPECT_FALSE(action->IsLearnMode());
    model.threadInvoker.RunAll();
    EXPECT_EQ(Stored(), (MappingActionEntries{{{kMappedPlugin, 1}}}));

    action->ToggleLearnMode();
    std::thread([&] { hosted.Gesture(1, 3); }).join();
    action->Unlink();
    action.reset();
    model.threadInvoker.RunAll();
    EXPECT_EQ(Stored(), (MappingActionEntries{{{kMappedPlugin, 1}}}));
}

// While "alive" is 0 the stored table waits: the enabled parameters of empty entries go to 0 and
// nothing is followed; "alive" 1 rebuilds, a changed table rebuilds at once.
TEST_F(LoadAudioPluginMappingTest, AliveZeroDefersTheRebuild) {
    Store({{{kMappedPlugin, 3}}});
    enabled[1]->SetValue(1.0);
    alive->SetValue(0.0);
    LinkAndLoad();
    EXPECT_EQ(Mapped(), 0u);
    EXPECT_EQ(enabled[1]->GetValue(), 0.0);
    EXPECT_EQ(std::string(names[0]->GetValue()), "");

    alive->SetValue(1.0);
    EXPECT_EQ(Mapped(), 1u);
    EXPECT_EQ(std::string(names[0]->GetValue()), "P3");
    EXPECT_EQ(enabled[0]->GetValue(), 1.0);

    Store({{{kMappedPlugin, 3}}, {{kMappedPlugin, 0}}});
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
    driver.RunFor(MappingPH::CLoadAudioPluginAction::kTimerPeriodMs);
    model.threadInvoker.RunAll();
    EXPECT_DOUBLE_EQ(controls[0]->GetValue(), 0.25);
    EXPECT_FALSE(controls[0]->IsCapturing());
    EXPECT_EQ(Stored(), (MappingActionEntries{{{kMappedPlugin, 1}}}));
}
