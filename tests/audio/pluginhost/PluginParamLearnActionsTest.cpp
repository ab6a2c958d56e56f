/*
 * Moves hosted parameters while a learning action is linked to a test model, and checks what
 * reaches the skin parameters and the mapping table. An edit on a hosted parameter only queues
 * work; its result appears when the test calls model.invoker.RunAll(). Tests therefore load a
 * plug-in, link an action through its factory, execute it to switch learning on, touch parameters
 * and run the queue, and a second Execute switches learning off. The fixture writes capture and
 * mapping events into one string, so their nesting and order are compared as text.
 */
#include "audio/pluginhost/actions/PluginParamLearnActions.h"

#include "appengine/actions/ActionTestSupport.h"
#include "audio/pluginhost/BuiltInPluginPropertyValue.h"
#include "audio/pluginhost/TestPlugin.h"
#include "audio/pluginhost/mapping/ParamsMappingTable.h"
#include "core/MTEventProvider.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/MetadataTestSupport.h"
#include "serialization/MemDataObject.h"
#include "support/FunctionCommand.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace PluginParamLearnActionsTests {

namespace PH = Tovik::Audio::PluginHost;
namespace Plugin = Tovik::Audio::Plugin;
namespace Objects = Tovik::DataModel::Objects;
using Tovik::Testing::MakeAttributes;
using Table = PH::CParamsMappingTable;

// Three hosted parameters; "is_macro" metadata can be given to each.
class CLearnTestParams : public Plugin::IAudioPluginParams {
public:
    // The order fixes the indexes the tests use: 0 is Gain, 1 is Macro, 2 is Mix.
    CLearnTestParams() {
        for (const char* name : {"Gain", "Macro", "Mix"})
            AddParam(name);
    }
    // count parameters "P0", "P1", ...
    explicit CLearnTestParams(int count) {
        for (int i = 0; i < count; ++i)
            AddParam(("P" + std::to_string(i)).c_str());
    }
    int GetCount() const override { return static_cast<int>(m_params.size()); }
    // No range check: the index must lie in 0 to GetCount() - 1. A negative one would turn into a
    // huge unsigned position.
    const Tovik::DataModel::ICaptureParam* GetItem(int index) const override {
        return m_params[static_cast<std::size_t>(index)].get();
    }
    Tovik::DataModel::ICaptureParam* GetItem(int index) override {
        return m_params[static_cast<std::size_t>(index)].get();
    }
    // Gives the concrete type, so that tests can start gestures, set values and reach m_info
    // directly.
    Objects::CCaptureParam& operator[](int index) {
        return *m_params[static_cast<std::size_t>(index)];
    }

private:
    void AddParam(const char* name) {
        auto param = std::make_unique<Objects::CCaptureParam>();
        param->m_info.SetName(name);
        param->m_info.SetMax(1.0);
        m_params.push_back(std::move(param));
    }

    // Held by pointer so that a parameter keeps its address while the vector grows.
    std::vector<std::unique_ptr<Objects::CCaptureParam>> m_params;
};

class CLearnTestPlugin : public Tovik::Testing::CTestPlugin {
public:
    // The parameters stay the caller's: the fixture passes the address of one of its own members,
    // which has to outlive the plug-in.
    explicit CLearnTestPlugin(Plugin::IAudioPluginParams* params)
        : CTestPlugin(2, 2) {
        GetProcessor().SetParams(params);
    }
};

// A model with the hosted plug-in property "dsp.input_property2", the mapping property, the
// skin parameters the actions write, and the model's capture actions; what happens to the
// captures and the mapping property is written into a trace: "B"/"E" the model's user capture,
// "["/"]" the mapping property's gesture, "v" a new table stored.
class PluginParamLearnActionsTest : public ::testing::Test {
protected:
    // The ids given here are the ones LinkLearn and LinkAssign name in their attributes, so both
    // places change together. The status parameter's maximum is 0.5 and not 1, which shows that
    // switching learning on writes the parameter's maximum and not a fixed 1.
    PluginParamLearnActionsTest() {
        property = AddProperty("dsp.input_property2");
        unnumbered = AddProperty("hosted");
        mapping = AddProperty("mapping");
        pluginIndex = AddParam("plugin_index", 10.0);
        paramIndex = AddParam("param_index", 10.0);
        status = AddParam("status", 0.5);
        learnOnce = AddParam("once", 1.0);
        model.AddAction("gui.BeginCapture", &beginCapture);
        model.AddAction("gui.EndCapture", &endCapture);
        mapping->GetBeginCaptureEvent().AddListener(&mappingBegin);
        mapping->GetEndCaptureEvent().AddListener(&mappingEnd);
        mapping->GetValueChangedEvent().AddListener(&mappingSet);
    }
    // The order matters: unlinking stops learning first, then the queue is emptied while the model
    // and the hosted parameters still exist. The action may already be gone, since one test resets
    // it.
    ~PluginParamLearnActionsTest() override {
        if (linked.action)
            linked.action->Unlink();
        model.invoker.RunAll();
    }

    Objects::CCaptureCustomProperty* AddProperty(const char* id) {
        auto* added = new Objects::CCaptureCustomProperty;
        model.objects.AddObject(id, model.factory.CreateCustomPropertyObject(added, true), true);
        return added;
    }
    // The minimum of -1 is what the status tests read as "learning is off"; it also differs from
    // 0, the index of the first parameter.
    Objects::CCaptureParam* AddParam(const char* id, double max) {
        auto* param = new Objects::CCaptureParam;
        param->m_info.SetMin(-1.0);
        param->m_info.SetMax(max);
        model.objects.AddObject(id, model.factory.CreateParamObject(param, true), true);
        return param;
    }
    void Load() { Load(*property); }
    // Null params means the shared three parameters. Each call makes a new plug-in over the same
    // parameter objects, so tests can go on touching them after the property has dropped its
    // plug-in.
    void Load(Objects::CCaptureCustomProperty& into, CLearnTestParams* params = nullptr) {
        PH::CBuiltInPluginPropertyValue value;
        value.InstallPlugin(new CLearnTestPlugin(params != nullptr ? params : &hosted), "test");
        into.SetValue(value);
    }
    // Unlinks the earlier action before replacing it, so that two actions never answer the same
    // touch. The reference returned points into linked and is dead after the next Link or a reset.
    // The cast throws if the factory made some other kind of action.
    template <class TFactory>
    PH::CPluginParamLearningAction& Link(const Tovik::Containers::CNamedAttributes& attributes) {
        TFactory factory;
        if (linked.action)
            linked.action->Unlink();
        linked = Tovik::Testing::CreateAndLink(factory, attributes, model);
        EXPECT_TRUE(linked.linked) << model.LogText();
        return dynamic_cast<PH::CPluginParamLearningAction&>(*linked.action);
    }
    // No mapping index is given as an attribute, so the action has to take it from the property
    // id: "dsp.input_property2" gives 2, "hosted" gives none.
    PH::CPluginParamLearningAction& LinkLearn(const char* propertyId = "dsp.input_property2") {
        return Link<PH::CLearnPluginParameterActionFactory>(
            MakeAttributes({{"plugin_property_id", propertyId},
                            {"plugin_index_param_id", "plugin_index"},
                            {"param_index_param_id", "param_index"},
                            {"learning_status_param_id", "status"}}));
    }
    // mapped is the table entry that receives the assignments, as text: "5" fills entry 5, so the
    // table needs at least six entries.
    PH::CPluginParamLearningAction& LinkAssign(const char* mapped, bool once) {
        return Link<PH::CAssignPluginParametersActionFactory>(
            MakeAttributes({{"plugin_property_id", "dsp.input_property2"},
                            {"param_mapping_property_id", "mapping"},
                            {"learning_status_param_id", "status"},
                            {"learn_once_param_id", once ? "once" : ""},
                            {"mapped_parameter_index", mapped}}));
    }
    // A touch of hosted parameter i by the user: one edit gesture.
    void Touch(int i) {
        hosted[i].BeginCapture();
        // The new value lies on the other side of 0.5 from the old one, so each touch is a real
        // change: 0 goes to 0.75, then 0.25, then 0.75 again.
        hosted[i].SetValue(hosted[i].GetValue() > 0.5 ? 0.25 : 0.75);
        hosted[i].EndCapture();
    }
    // Null when the property's value is not a table. The pointer looks into the current value, so
    // tests call this again after each store instead of keeping it.
    const Table* Stored() const {
        return static_cast<const Table*>(mapping->GetValue().GetConstInterface(Table::ClassGUID));
    }
    // One number per slot, 1 for a learner and 0 for an empty slot. A skipped parameter leaves its
    // slot empty instead of shortening the list, so slot and parameter indexes agree.
    std::vector<int> LearnerSlots(const PH::CPluginParamLearningAction& action) const {
        std::vector<int> slots;
        for (std::size_t i = 0; i < action.GetLearnerCount(); ++i)
            slots.push_back(action.GetLearner(i) ? 1 : 0);
        return slots;
    }

    // Declared first: the hosted plug-ins, which the property's value owns, use them to the end.
    CLearnTestParams hosted;
    // Filled only by the test of the table's bound. It stands before the model for the same reason
    // as hosted: members are destroyed in reverse order.
    std::optional<CLearnTestParams> wide;
    // Declared before the commands that append to it, so it is still there for events raised
    // during teardown.
    std::string trace;
    // The model and the mapping property hold the addresses of these commands, which is why they
    // are declared before the model and destroyed after it.
    Tovik::Testing::CFunctionCommand beginCapture{[this] {
        trace += "B";
    }};
    Tovik::Testing::CFunctionCommand endCapture{[this] {
        trace += "E";
    }};
    Tovik::Testing::CFunctionCommand mappingBegin{[this] {
        trace += "[";
    }};
    Tovik::Testing::CFunctionCommand mappingEnd{[this] {
        trace += "]";
    }};
    Tovik::Testing::CFunctionCommand mappingSet{[this] {
        trace += "v";
    }};
    Tovik::Testing::CTestAppModel model;
    Objects::CCaptureCustomProperty* property = nullptr;
    Objects::CCaptureCustomProperty* unnumbered = nullptr;
    Objects::CCaptureCustomProperty* mapping = nullptr;
    Objects::CCaptureParam* pluginIndex = nullptr;
    Objects::CCaptureParam* paramIndex = nullptr;
    Objects::CCaptureParam* status = nullptr;
    Objects::CCaptureParam* learnOnce = nullptr;
    // Last member, so the action is destroyed before the model it was linked to.
    Tovik::Testing::SLinkedAction linked;
};

// Accepted numbers run from 0 to 4095. The refused ones cover a negative, a fraction, a word, the
// first number past the end and one too large for a 32-bit int; the text "true" is accepted.
TEST_F(PluginParamLearnActionsTest, AssignFactoryRefusesAnIndexNoControlCanHave) {
    const char* const message = "cannot create action: mapped_parameter_index attribute should "
                                "be a valid positive integer value\n";
    const struct {
        const char* value; // null: the attribute is absent
        bool created;
    } cases[] = {{nullptr, false}, {"-1", false},         {"2.5", false},         {"two", false},
                 {"4096", false},  {"1000000000", false}, {"99999999999", false}, {"0", true},
                 {"4095", true},   {"true", true}};
    for (const auto& c : cases) {
        auto attributes = MakeAttributes({{"plugin_property_id", "dsp.input_property2"},
                                          {"param_mapping_property_id", "mapping"}});
        if (c.value)
            attributes.SetAttribute("mapped_parameter_index", c.value);
        // Cleared for each case because the whole log is compared below: exactly one message for a
        // refusal, nothing for a success.
        model.log.Clear();
        PH::CAssignPluginParametersActionFactory factory;
        factory.SetMessageLog(&model.log);
        std::unique_ptr<Tovik::AppEngine::ICustomAction> action(factory.CreateAction(attributes));
        EXPECT_EQ(action != nullptr, c.created) << (c.value ? c.value : "absent");
        EXPECT_EQ(model.LogText(), c.created ? "" : message) << (c.value ? c.value : "absent");
    }
    // Without a log the refusal is silent.
    PH::CAssignPluginParametersActionFactory silent;
    EXPECT_EQ(silent.CreateAction(MakeAttributes({{"mapped_parameter_index", "-3"}})), nullptr);
}

TEST_F(PluginParamLearnActionsTest, LearnReportsEveryTouchOnTheSkinsThreadInsideTheUserCapture) {
    Load();
    PH::CPluginParamLearningAction& action = LinkLearn();
    EXPECT_EQ(action.GetPluginMappingIndex(), 2) << "read from the property id";
    EXPECT_EQ(action.GetLearnerCount(), 0u);

    action.Execute();
    EXPECT_TRUE(action.IsLearning());
    EXPECT_DOUBLE_EQ(status->GetValue(), 0.5) << "the status parameter's maximum";
    EXPECT_EQ(LearnerSlots(action), (std::vector<int>{1, 1, 1}));

    // Begin, value and end all come from this one call, and RunAll below turns them into a single
    // report.
    Touch(1);
    EXPECT_DOUBLE_EQ(paramIndex->GetValue(), 0.0) << "nothing before the skin's thread runs";
    model.invoker.RunAll();
    EXPECT_DOUBLE_EQ(pluginIndex->GetValue(), 2.0);
    EXPECT_DOUBLE_EQ(paramIndex->GetValue(), 1.0);
    EXPECT_EQ(trace, "BE") << "one bracket for the gesture's events, merged while queued";

    // Automation replayed on a thread that must not wait is no touch.
    {
        // The scope lasts to the end of the block. A touch inside it must queue nothing at all,
        // which is why RunAll is expected to return 0 below.
        Tovik::System::CMTEventProvider::CNeverWaitScope audioThread;
        Touch(2);
    }
    EXPECT_EQ(model.invoker.RunAll(), 0);
    EXPECT_DOUBLE_EQ(paramIndex->GetValue(), 1.0);

    // Learning stays on; a touch queued when it goes off reports nothing.
    Touch(2);
    // Execute is a toggle. The touch of parameter 2 is already queued here; if the queued work did
    // not look at the learning state again, the index would change from 1 to 2.
    action.Execute();
    EXPECT_FALSE(action.IsLearning());
    EXPECT_DOUBLE_EQ(status->GetValue(), -1.0);
    EXPECT_EQ(action.GetLearnerCount(), 0u);
    // The count is not checked here because the learners' own deletions are queued as well.
    model.invoker.RunAll();
    EXPECT_DOUBLE_EQ(paramIndex->GetValue(), 1.0);
    Touch(0);
    EXPECT_EQ(model.invoker.RunAll(), 0);
}

TEST_F(PluginParamLearnActionsTest, LearnersFollowThePluginAndNeedAMappingIndex) {
    PH::CPluginParamLearningAction& action = LinkLearn();
    // Learning is switched on before there is a plug-in: the flag stays set, and the learners
    // arrive with Load() without another Execute.
    action.Execute();
    EXPECT_EQ(action.GetLearnerCount(), 0u) << "no plug-in yet";
    Load();
    EXPECT_EQ(action.GetLearnerCount(), 3u);
    // The default value holds no plug-in, so the learners go at once from the action's list, while
    // their deletion waits in the queue.
    property->SetValue(property->GetInfo().GetDefault());
    EXPECT_EQ(action.GetLearnerCount(), 0u);
    EXPECT_EQ(model.invoker.RunAll(), 3) << "the learners' deletions";
    Touch(0);
    EXPECT_EQ(model.invoker.RunAll(), 0);
    // Learning off without a plug-in still shows the status's minimum.
    action.Execute();
    EXPECT_DOUBLE_EQ(status->GetValue(), -1.0);

    // No number in the property id and no attribute: the flag toggles, learners never come.
    Load(*unnumbered);
    // This unlinks and replaces the first action, so the reference named action must not be used
    // from here on.
    PH::CPluginParamLearningAction& indexless = LinkLearn("hosted");
    EXPECT_EQ(indexless.GetPluginMappingIndex(), -1);
    indexless.Execute();
    EXPECT_TRUE(indexless.IsLearning());
    EXPECT_DOUBLE_EQ(status->GetValue(), 0.5);
    EXPECT_EQ(indexless.GetLearnerCount(), 0u);
}

TEST_F(PluginParamLearnActionsTest, AHostingPluginsOwnMacrosGetNoLearner) {
    Tovik::Testing::CTestMetadata self{{"self_plugin", 1.0}};
    property->m_info.SetObjectsFactory(&self);
    Tovik::Testing::CTestMetadata macro{{"is_macro", 1.0}};
    // Only parameter 1 is marked as a macro. It is skipped because the property also says that the
    // plug-in is the hosting one; both marks are needed.
    hosted[1].m_info.SetObjectsFactory(&macro);
    Load();
    PH::CPluginParamLearningAction& action = LinkLearn();
    action.Execute();
    EXPECT_EQ(LearnerSlots(action), (std::vector<int>{1, 0, 1}));

    // Another plug-in's macros are its own parameters.
    action.Execute();
    // Learning was switched off just above and comes on again after the change, so the learners
    // are made anew under the new metadata. Parameter 1 still carries is_macro and now gets a
    // learner.
    Tovik::Testing::CTestMetadata other{{"self_plugin", 0.0}};
    property->m_info.SetObjectsFactory(&other);
    action.Execute();
    EXPECT_EQ(LearnerSlots(action), (std::vector<int>{1, 1, 1}));
}

TEST_F(PluginParamLearnActionsTest, AssignAddsTheTouchedParameterToItsControlOnce) {
    // Starts with two entries, the second already in use, to show that growing the table for
    // control 5 keeps what was assigned before.
    Table start;
    start.Grow(2);
    start.GetEntry(1).Add(0, 0);
    mapping->SetValue(start);
    Load();
    PH::CPluginParamLearningAction& action = LinkAssign("5", false);
    action.Execute();
    trace.clear();
    // A value change without a surrounding gesture counts as a touch too.
    hosted[2].SetValue(0.3);
    model.invoker.RunAll();
    // The user capture opens first and closes last, the mapping property's gesture lies inside it,
    // and the table is stored once within both.
    EXPECT_EQ(trace, "B[v]E");
    ASSERT_TRUE(Stored());
    // Control 5 needs entries 0 to 5, so the table grows from two entries to six, and the new ones
    // in between stay empty.
    ASSERT_EQ(Stored()->GetEntryCount(), 6u);
    for (std::size_t i : {2u, 3u, 4u})
        EXPECT_TRUE(Stored()->GetEntry(i).IsEmpty()) << i;
    EXPECT_EQ(Stored()->GetEntry(1).records, start.GetEntry(1).records);
    // The record starts with 2, the number from the property id, then 2, the index of the touched
    // parameter.
    EXPECT_EQ(Stored()->GetEntry(5).records,
              (std::vector<Table::PluginParamIndex>{{2, 2, 0.0, 1.0}}));

    // Already in the control's list: no new table, the captures still bracket the attempt.
    trace.clear();
    hosted[2].SetValue(0.4);
    model.invoker.RunAll();
    EXPECT_EQ(trace, "B[]E");
    EXPECT_TRUE(action.IsLearning());

    // A value that is not a table starts from an empty one.
    mapping->SetValue(mapping->GetInfo().GetDefault());
    hosted[0].SetValue(0.4);
    model.invoker.RunAll();
    ASSERT_TRUE(Stored());
    EXPECT_EQ(Stored()->GetEntryCount(), 6u);
    EXPECT_EQ(Stored()->GetEntry(5).records.size(), 1u);
}

TEST_F(PluginParamLearnActionsTest, AssignWithLearnOnceTakesTheFirstTouchOnly) {
    learnOnce->SetValue(1.0); // its maximum
    Load();
    PH::CPluginParamLearningAction& action = LinkAssign("0", true);
    action.Execute();
    // Both changes are queued before the queue runs. Handling the first switches learning off, so
    // the second finds nothing to do. Parameter 1 goes before 0 to show that the order of touches
    // decides, not the lower index.
    hosted[1].SetValue(0.3);
    hosted[0].SetValue(0.3);
    model.invoker.RunAll();
    EXPECT_FALSE(action.IsLearning());
    EXPECT_DOUBLE_EQ(status->GetValue(), -1.0);
    EXPECT_EQ(action.GetLearnerCount(), 0u);
    ASSERT_TRUE(Stored());
    EXPECT_EQ(Stored()->GetEntry(0).records,
              (std::vector<Table::PluginParamIndex>{{2, 1, 0.0, 1.0}}));
}

TEST_F(PluginParamLearnActionsTest, UnlinkAndDestructionStopLearningWithoutWritingTheStatus) {
    Load();
    PH::CPluginParamLearningAction& action = LinkLearn();
    action.Execute();
    Touch(0);
    linked.action->Unlink();
    EXPECT_FALSE(action.IsLearning());
    EXPECT_DOUBLE_EQ(status->GetValue(), 0.5);
    EXPECT_EQ(action.GetLearnerCount(), 0u);
    // The same action is linked a second time. Unlinking had reset its flag, so this Execute
    // switches learning on; with the flag left set it would have switched it off.
    ASSERT_TRUE(linked.action->Link(model));
    action.Execute();
    Touch(1);
    // Destroyed while learning is on and a touch is waiting. From here the reference named action
    // is dead, and the queued touch of parameter 1 must not write its 1.
    linked.action.reset();
    model.invoker.RunAll(); // the queued touches find their learners disabled
    EXPECT_DOUBLE_EQ(paramIndex->GetValue(), 0.0);
}

// "Assign" learning on a plug-in with more parameters than a table's read takes back: the control
// takes them up to the bound, the next one is refused with a box and learning stops, and the
// stored table reloads as it was saved. The first and the last ones before the bound are learned;
// the ones between are stored as learned ones are (each learned one stores the whole table again,
// so learning them all one by one would take the time of the square of the bound).
TEST_F(PluginParamLearnActionsTest, AssignStopsAtTheTablesBoundAndSaysSo) {
    const int bound = Table::kMaxCount;
    // One parameter more than the table holds, so index bound is the first that cannot be
    // assigned.
    wide.emplace(bound + 1);
    Load(*property, &*wide);
    Tovik::Platform::Win::CScriptedAgent agent;
    // Takes the message box, so that its text can be read. The agent is a local, hence the reset
    // to null before the test ends.
    Tovik::Platform::Win::SetUserAgent(&agent);
    PH::CPluginParamLearningAction& action = LinkAssign("0", false);
    action.Execute();
    // Runs the queue after each change, so that every assignment is stored before the next one
    // builds on it.
    const auto learn = [&](int first, int last) {
        for (int i = first; i <= last; ++i) {
            (*wide)[i].SetValue(0.5);
            model.invoker.RunAll();
        }
    };
    learn(0, 1);
    ASSERT_TRUE(Stored());
    ASSERT_EQ(Stored()->GetEntry(0).records.size(), 2u);
    // A copy to work on, since the stored table is replaced with each assignment.
    Table filled = *Stored();
    const int plugin = filled.GetEntry(0).records[0].pluginPropIndex;
    // Leaves room for exactly two. With a bound of 10 this adds 2 to 7, making eight records;
    // learning 8 and 9 then fills the table, and 10 is refused.
    for (int i = 2; i < bound - 2; ++i)
        ASSERT_TRUE(filled.GetEntry(0).Add(plugin, i)) << i;
    mapping->SetValue(filled);
    learn(bound - 2, bound);
    Tovik::Platform::Win::SetUserAgent(nullptr);
    EXPECT_FALSE(action.IsLearning());
    EXPECT_EQ(status->GetValue(), status->GetInfo().GetMin());
    const auto requests = agent.TakeRequests();
    ASSERT_EQ(requests.size(), 1u);
    // The box counts parameters from 1, so index bound appears as bound + 1.
    EXPECT_EQ(requests[0].messageBox.text,
              "Parameter " + std::to_string(bound + 1) +
                  " is not assigned: the mapping table holds at most " + std::to_string(bound) +
                  " assignments. Learning has stopped.");
    ASSERT_TRUE(Stored());
    ASSERT_EQ(Stored()->GetEntryCount(), 1u);
    EXPECT_EQ(Stored()->GetEntry(0).records.size(), static_cast<std::size_t>(bound));

    Tovik::Serialization::CMemDataObject saved;
    ASSERT_TRUE(Stored()->Serialize(saved));
    // Reading must accept a table filled right up to the bound; otherwise an assignment that was
    // allowed would be lost on reload.
    Table reloaded;
    ASSERT_TRUE(reloaded.DeSerialize(saved));
    EXPECT_TRUE(reloaded.IsEqual(*Stored()));
}

} // namespace PluginParamLearnActionsTests
