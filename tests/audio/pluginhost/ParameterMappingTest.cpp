/*
 * Checks how hosted plug-in parameters are assigned to mapping controls and what the table,
 * control values, name strings, enabled parameters and messages show afterwards. The fixture wires
 * real parameter objects to a CParameterMapping with a recording owner, and SetUpMapping has to
 * run before anything else. Store then writes a table into the property, whose change event runs
 * the mapping, and Stored reads back what the mapping left there. Touches of hosted parameters
 * wait in the invoker's queue, so a test calls RunQueue before it looks at their effect.
 */
#include "audio/pluginhost/mapping/ParameterMapping.h"

#include "audio/pluginhost/ListenerTestInvoker.h"
#include "audio/pluginhost/MappingTableEntries.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "serialization/MemDataObject.h"
#include "support/FunctionCommand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using Tovik::Audio::PluginHost::CParameterMapping;
using Tovik::Audio::PluginHost::CParamsMappingTable;
using Tovik::Audio::PluginHost::IParameterMappingOwner;
using Tovik::DataModel::Objects::CCaptureString;
using Tovik::DataModel::Objects::CMTCaptureParam;
using Tovik::DataModel::Objects::CParamInfo;
using ParameterMappingEntries = Tovik::Testing::MappingEntries;

// Records of this index belong to the mapping under test; those of kMappingTestOther belong to
// another plug-in and have to survive its resets. The two values just have to differ.
constexpr int kMappingTestPlugin = 2;
constexpr int kMappingTestOther = 5;

// Records what the mapping asks of its owner: boxes as kind plus "text / caption", change brackets
// as two counters, so that a missing close shows up as unequal numbers.
class CMappingTestOwner : public IParameterMappingOwner {
public:
    bool ShowMappingMessageBox(EBox box, const char* text, const char* caption) override {
        // Without a widget nothing is recorded, and the false result tells the mapping that no box
        // was shown.
        if (!hasWidget)
            return false;
        boxes.emplace_back(box, std::string(text) + " / " + caption);
        return true;
    }
    void OpenChangeBracket() override { ++opened; }
    void CloseChangeBracket() override { ++closed; }

    bool hasWidget = true;
    std::vector<std::pair<EBox, std::string>> boxes;
    int opened = 0;
    int closed = 0;
};

// A load-plugin action's objects: hosted parameters "P0".. over 0..1 (P k at k / 10), controls
// "Knob i" over 0..10 with name strings (default "Control i") and enabled parameters, a message
// string and "alive"; the mapping property's changes run the mapping as the action's link does.
class ParameterMappingTest : public testing::Test {
protected:
    // Run it once per test, before Store: a second call would append to the same vectors and
    // register the listener again.
    void SetUpMapping(int controlCount, int hostedCount = 10) {
        Tovik::Audio::PluginHost::SParameterMappingObjects objects;
        objects.pluginIndex = kMappingTestPlugin;
        objects.mappingProperty = &property;
        objects.messageString = &message;
        objects.alive = &alive;
        for (int i = 0; i < controlCount; ++i) {
            const std::string index = std::to_string(i);
            controls.push_back(std::make_unique<CMTCaptureParam>(
                CParamInfo(2, 0.0, 10.0, 0.0, ("Knob " + index).c_str())));
            enabled.push_back(std::make_unique<CMTCaptureParam>(CParamInfo(2, 0.0, 1.0, 0.0)));
            names.push_back(std::make_unique<CCaptureString>(("Control " + index).c_str()));
            // A freed control's name goes back to this default, and a name that still equals it
            // may be replaced by the parameter's name, so value and default have to start out the
            // same.
            names.back()->m_info.SetDefault(("Control " + index).c_str());
            objects.controls.push_back(controls.back().get());
            objects.enabledParams.push_back(enabled.back().get());
            objects.nameStrings.push_back(names.back().get());
        }
        std::vector<Tovik::DataModel::ICaptureParam*> hostedList;
        for (int k = 0; k < hostedCount; ++k) {
            hosted.push_back(std::make_unique<CMTCaptureParam>(
                CParamInfo(2, 0.0, 1.0, k / 10.0, ("P" + std::to_string(k)).c_str())));
            hostedList.push_back(hosted.back().get());
        }
        // Set before the mapping gets its objects, so that it starts out active instead of holding
        // the restore back.
        alive.SetValue(1.0);
        mapping.SetObjects(objects);
        mapping.SetHostedParameters(true, hostedList);
        // Registered last, so that each later Store reaches the mapping with its objects and
        // hosted parameters in place.
        property.GetValueChangedEvent().AddListener(&onPropertyChanged);
    }
    // Needed because onPropertyChanged, declared last, is destroyed first: still registered, it
    // would leave the property with a dangling pointer. gtest runs this after a failed ASSERT too.
    void TearDown() override { property.GetValueChangedEvent().RemoveListener(&onPropertyChanged); }

    void Store(const ParameterMappingEntries& entries) {
        Tovik::Testing::StoreMappingEntries(property, entries);
    }
    ParameterMappingEntries Stored() const { return Tovik::Testing::ReadMappingEntries(property); }
    std::string Name(int i) const { return names[static_cast<std::size_t>(i)]->GetValue(); }
    double Enabled(int i) const { return enabled[static_cast<std::size_t>(i)]->GetValue(); }

    Tovik::Testing::CListenerTestInvoker invoker;
    CMappingTestOwner owner;
    Tovik::DataModel::Objects::CCaptureCustomProperty property;
    // Held by pointer because the mapping keeps raw addresses of these objects, which must not
    // move when a vector grows.
    std::vector<std::unique_ptr<CMTCaptureParam>> hosted, controls, enabled;
    std::vector<std::unique_ptr<CCaptureString>> names;
    CCaptureString message;
    CMTCaptureParam alive{CParamInfo(2, 0.0, 1.0, 1.0, "alive")};
    // Declared after the owner, the invoker and the objects it points to, so it is destroyed
    // before them. Keep that order when adding members.
    CParameterMapping mapping{owner, &invoker};
    Tovik::Testing::CFunctionCommand onPropertyChanged{[this] {
        mapping.OnMappingPropertyChanged();
    }};
};

// Keeps the table literals short: {{}, {{P, 3}}} is an empty entry for control 0 and parameter 3
// of plug-in 2 for control 1.
constexpr int P = kMappingTestPlugin;

} // namespace

TEST_F(ParameterMappingTest, AssignsIntoTheFirstFreeEntryAndASecondAssignmentFreesIt) {
    SetUpMapping(2);
    Store({{}, {{P, 1}}});
    EXPECT_TRUE(mapping.MapParameter(3));
    EXPECT_EQ(Stored(), (ParameterMappingEntries{{{P, 3}}, {{P, 1}}}));
    // The control takes over the parameter's position at once, scaled to its own range: P3 stands
    // at 0.3 of 0..1, which is 3.0 of 0..10.
    EXPECT_DOUBLE_EQ(controls[0]->GetValue(), 3.0);
    EXPECT_EQ(std::string(message.GetValue()), "P3 mapped to Knob 0");
    EXPECT_EQ(Name(0), "P3");
    EXPECT_EQ(Enabled(0), 1.0);

    // Cleared so that the check below can tell that freeing a control writes no message.
    message.SetValue("");
    // P1 already sits in entry 1, so the same call now works as a toggle: the record goes, the
    // entry stays as an empty one, and the result is still true.
    EXPECT_TRUE(mapping.MapParameter(1));
    EXPECT_EQ(Stored(), (ParameterMappingEntries{{{P, 3}}, {}}));
    EXPECT_EQ(Name(1), "Control 1");
    EXPECT_EQ(Enabled(1), 0.0);
    EXPECT_EQ(std::string(message.GetValue()), "");
}

TEST_F(ParameterMappingTest, NoFreeControlFailsWithTheErrorBoxWhenThereIsAWidget) {
    SetUpMapping(2);
    Store({{{P, 0}}, {{P, 1}}});
    mapping.OnAssignParameterCommand(2);
    ASSERT_EQ(owner.boxes.size(), 1u);
    EXPECT_EQ(owner.boxes[0].first, IParameterMappingOwner::EBox::kError);
    EXPECT_EQ(owner.boxes[0].second, "Could not map parameter: all controls are already assigned. "
                                     "/ Parameter Mapping Failed");
    // With no widget the command still has to fail quietly and leave the table as it was.
    owner.hasWidget = false;
    mapping.OnAssignParameterCommand(2);
    EXPECT_EQ(Stored(), (ParameterMappingEntries{{{P, 0}}, {{P, 1}}}));
}

// Four controls but two stored entries: control 2 is free although the table has no entry for it.
// The table grows to three entries, just as far as needed, not to one per control.
TEST_F(ParameterMappingTest, AControlWithoutAnEntryGrowsTheTable) {
    SetUpMapping(4);
    Store({{{P, 0}}, {{P, 1}}});
    hosted[5]->SetValue(0.7);
    EXPECT_TRUE(mapping.MapParameter(5));
    EXPECT_EQ(Stored(), (ParameterMappingEntries{{{P, 0}}, {{P, 1}}, {{P, 5}}}));
    EXPECT_DOUBLE_EQ(controls[2]->GetValue(), 7.0);
}

// An index of -1 asks for a reset. Entry 2 is shared by both plug-ins and loses just its P record,
// and control 1, which has no P record, keeps its name.
TEST_F(ParameterMappingTest, ResetAllTouchesOnlyThisPlugin) {
    SetUpMapping(3);
    Store({{{P, 0}}, {{kMappingTestOther, 1}}, {{P, 2}, {kMappingTestOther, 3}}});
    names[1]->SetValue("Other's");
    EXPECT_TRUE(mapping.MapParameter(-1));
    EXPECT_EQ(Stored(),
              (ParameterMappingEntries{{}, {{kMappingTestOther, 1}}, {{kMappingTestOther, 3}}}));
    EXPECT_EQ(Name(0), "Control 0");
    EXPECT_EQ(Name(1), "Other's");
    EXPECT_EQ(Enabled(0), 0.0);
}

TEST_F(ParameterMappingTest, MapAllAssignsUntilTheControlsRunOutAndReportsOnce) {
    SetUpMapping(8);
    // P9 starts out on control 0. Mapping all begins afresh, so control 0 ends up with P0 and P9
    // is among the two parameters left over from ten.
    Store({{{P, 9}}});
    mapping.MapAllParameters();
    ParameterMappingEntries expected;
    for (int k = 0; k < 8; ++k)
        expected.push_back({{P, k}});
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(std::string(message.GetValue()), "Not enough controls for all parameters.");
    EXPECT_EQ(mapping.GetMappedParameterCount(), 8u);
    EXPECT_TRUE(owner.boxes.empty());

    // Without a message string a warning box says it.
    auto objects = mapping.GetObjects();
    // The copied objects are handed back with one pointer cleared, which sends the same shortage
    // to the owner's box instead.
    objects.messageString = nullptr;
    mapping.SetObjects(objects);
    mapping.MapAllParameters();
    ASSERT_EQ(owner.boxes.size(), 1u);
    EXPECT_EQ(owner.boxes[0].first, IParameterMappingOwner::EBox::kWarning);
}

TEST_F(ParameterMappingTest, RebuildingKeepsUserNamesAndWaitsForAlive) {
    SetUpMapping(3);
    names[1]->SetValue("My name");
    enabled[2]->SetValue(1.0);
    // The fixture listens to the property alone, so each change of "alive" has to be followed by
    // an explicit OnAliveChanged.
    alive.SetValue(0.0);
    Store({{{P, 4}}, {{P, 6}}, {}});
    mapping.OnAliveChanged();
    // The table is stored, but nothing is connected while "alive" is 0; the restore stays pending.
    // Control 2, enabled by hand above, is switched off all the same.
    EXPECT_EQ(mapping.GetMappedParameterCount(), 0u);
    EXPECT_TRUE(mapping.IsRestorePending());
    EXPECT_EQ(Enabled(2), 0.0);
    EXPECT_EQ(Enabled(0), 0.0);

    alive.SetValue(1.0);
    mapping.OnAliveChanged();
    EXPECT_FALSE(mapping.IsRestorePending());
    EXPECT_EQ(mapping.GetMappedParameterCount(), 2u);
    // Control 0 still had its default name and takes the parameter's; control 1 had a user's name,
    // which a rebuild must not overwrite.
    EXPECT_EQ(Name(0), "P4");
    EXPECT_EQ(Name(1), "My name");
    EXPECT_EQ(Enabled(0), 1.0);
    EXPECT_EQ(Enabled(1), 1.0);
    EXPECT_EQ(Enabled(2), 0.0);

    // The controls follow gestures, and stop while "alive" is 0.
    hosted[4]->BeginCapture();
    hosted[4]->SetValue(0.9);
    hosted[4]->EndCapture();
    invoker.RunQueue();
    EXPECT_DOUBLE_EQ(controls[0]->GetValue(), 9.0);
    alive.SetValue(0.0);
    mapping.OnAliveChanged();
    hosted[4]->BeginCapture();
    hosted[4]->SetValue(0.2);
    hosted[4]->EndCapture();
    invoker.RunQueue();
    // A connected control would have moved to 2.0 here; it stays at the 9.0 of the earlier
    // gesture.
    EXPECT_DOUBLE_EQ(controls[0]->GetValue(), 9.0);
}

TEST_F(ParameterMappingTest, LearningAssignsTheFirstTouchAndNothingAfterItWentOff) {
    SetUpMapping(3);
    Store({{{P, 0}}});
    mapping.ToggleLearnMode();
    // One learner per hosted parameter. P0 is already mapped, so its learner is not armed, as a
    // touch of it must not free or move the assignment.
    ASSERT_EQ(mapping.GetLearnerCount(), 10u);
    EXPECT_FALSE(mapping.GetLearner(0).IsArmed());
    EXPECT_TRUE(mapping.GetLearner(4).IsArmed());

    hosted[4]->BeginCapture();
    hosted[4]->SetValue(0.5);
    hosted[4]->EndCapture();
    invoker.RunQueue();
    EXPECT_EQ(Stored(), (ParameterMappingEntries{{{P, 0}}, {{P, 4}}}));
    EXPECT_FALSE(mapping.GetLearner(4).IsArmed());
    // The learned assignment is one undoable step for the owner: a single bracket, opened and
    // closed.
    EXPECT_EQ(owner.opened, 1);
    EXPECT_EQ(owner.closed, 1);

    // Learn mode off with touches still queued: they assign nothing.
    hosted[7]->SetValue(0.1);
    mapping.ToggleLearnMode();
    invoker.RunQueue();
    EXPECT_EQ(Stored(), (ParameterMappingEntries{{{P, 0}}, {{P, 4}}}));
    EXPECT_EQ(mapping.GetLearnerCount(), 0u);

    // No control left: the learner stays armed and says so.
    mapping.ToggleLearnMode();
    Store({{{P, 0}}, {{P, 1}}, {{P, 2}}});
    hosted[8]->SetValue(0.3);
    invoker.RunQueue();
    EXPECT_TRUE(mapping.GetLearner(8).IsArmed());
    EXPECT_EQ(std::string(message.GetValue()), "Mapping failed: no control available.");
    // Releasing the plug-in while learning has to end learn mode as well as drop the connections.
    mapping.ReleasePlugin();
    EXPECT_FALSE(mapping.IsLearnMode());
    EXPECT_EQ(mapping.GetMappedParameterCount(), 0u);
}

// A skin with more mapping controls than a table's read takes back: mapping stops at the bound
// with the reason, and the stored table reloads as it was saved.
TEST_F(ParameterMappingTest, MappingStopsAtTheTablesBoundAndSaysSo) {
    // One control and one parameter more than the table holds, so that the bound stops the mapping
    // and not a lack of controls.
    const int bound = CParamsMappingTable::kMaxCount;
    SetUpMapping(bound + 1, bound + 1);
    mapping.MapAllParameters();
    EXPECT_EQ(std::string(message.GetValue()),
              "The mapping table is full: not every parameter is mapped.");
    ParameterMappingEntries stored = Stored();
    ASSERT_EQ(stored.size(), static_cast<std::size_t>(bound));
    EXPECT_EQ(stored.back(), (std::vector<std::pair<int, int>>{{P, bound - 1}}));

    // Parameter number bound is the one left over. A control is still free for it, so the error
    // has to name the table and not the controls.
    mapping.OnAssignParameterCommand(bound);
    ASSERT_EQ(owner.boxes.size(), 1u);
    EXPECT_EQ(owner.boxes[0].second, "Could not map parameter: the mapping table holds at most " +
                                         std::to_string(bound) +
                                         " assignments. / Parameter Mapping Failed");
    EXPECT_EQ(Stored(), stored);

    // A touch in learn mode gives the same reason.
    mapping.ToggleLearnMode();
    ASSERT_TRUE(mapping.GetLearner(bound).IsArmed());
    hosted[bound]->SetValue(0.3);
    invoker.RunQueue();
    EXPECT_EQ(std::string(message.GetValue()), "Mapping failed: the mapping table holds at most " +
                                                   std::to_string(bound) + " assignments.");
    EXPECT_EQ(Stored(), stored);
    mapping.ToggleLearnMode();

    // The property hands out its value by class GUID, and null would mean that it holds no mapping
    // table.
    const auto* table = static_cast<const CParamsMappingTable*>(
        property.GetValue().GetConstInterface(CParamsMappingTable::ClassGUID));
    ASSERT_NE(table, nullptr);
    Tovik::Serialization::CMemDataObject saved;
    ASSERT_TRUE(table->Serialize(saved));
    CParamsMappingTable reloaded;
    ASSERT_TRUE(reloaded.DeSerialize(saved));
    EXPECT_TRUE(reloaded.IsEqual(*table));
}
