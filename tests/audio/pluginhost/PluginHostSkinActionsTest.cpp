/*
 * Exercises the skin actions that tie a hosted plug-in to the objects of a skin: listing its
 * parameter names, turning a parameter position into text and back, loading presets, and
 * registering the action factories. The fixture puts a plug-in into a custom property, links one
 * action by attributes that name model objects, then changes the property, a parameter or a string
 * and reads what the action wrote. Updates that come from the plug-in's own events wait in the
 * model's invoker, so a test decides with RunAll when they take effect. The last fixture does the
 * same through a real editor window and a skin file, where the thread's message queue takes the
 * invoker's place.
 */
#include "audio/pluginhost/actions/PluginHostSkinActions.h"

#include "appengine/actions/ActionTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "audio/plugin/GUIConnections.h"
#include "audio/plugin/PresetsManager.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/pluginhost/BuiltInPluginPropertyValue.h"
#include "audio/pluginhost/TestPlugin.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ParamValueToText.h"
#include "gui/GuiTestSupport.h"
#include "support/FunctionCommand.h"
#include "win/Messages.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace PluginHostSkinActionsTests {

namespace PH = Tovik::Audio::PluginHost;
namespace Plugin = Tovik::Audio::Plugin;
namespace Objects = Tovik::DataModel::Objects;
namespace Win = Tovik::Platform::Win;
using Tovik::Testing::MakeAttributes;

// Three hosted parameters: "Gain" (-12 to 12 dB, one decimal), "A;B" (0 to 10, no unit) and
// "Mix".
class CSkinActionsParams : public Plugin::IAudioPluginParams {
public:
    // The order fixes the indices the tests use: 0 is "Gain", 1 is "A;B", 2 is "Mix". The
    // semicolon in the second name is deliberate, because the listing action joins names with
    // semicolons and has to replace one inside a name.
    CSkinActionsParams() {
        Add("Gain", "dB", -12.0, 12.0);
        Add("A;B", "", 0.0, 10.0);
        Add("Mix", "%", 0.0, 100.0);
    }
    int GetCount() const override { return static_cast<int>(m_params.size()); }
    // There is no range check, so the index has to lie between 0 and GetCount() - 1. An action
    // must reject an index such as 3 before it asks for the item.
    const Tovik::DataModel::ICaptureParam* GetItem(int index) const override {
        return m_params[static_cast<std::size_t>(index)].get();
    }
    Tovik::DataModel::ICaptureParam* GetItem(int index) override {
        return m_params[static_cast<std::size_t>(index)].get();
    }

private:
    // The bounds give each position its number: on "Gain", 0.25 means -12 + 0.25 * 24 = -6, which
    // the one-decimal format shows as "-6.0".
    void Add(const char* name, const char* unit, double min, double max) {
        auto param = std::make_unique<Objects::CCaptureParam>();
        param->m_info.SetName(name);
        param->m_info.SetUnit(unit);
        param->m_info.SetMin(min);
        param->m_info.SetMax(max);
        param->m_info.SetValueToText(new Objects::CParamValueToText("%.1f"), true);
        m_params.push_back(std::move(param));
    }

    // Holding the parameters through pointers keeps their addresses unchanged while the vector
    // grows, so what GetItem returned stays usable.
    std::vector<std::unique_ptr<Objects::CCaptureParam>> m_params;
};

// A presets manager that records the files it is asked to load; the loaded file becomes the
// current one and fires the program-changed event.
class CSkinActionsPresets : public Plugin::IPresetsManager {
public:
    const Plugin::IPresets& GetFactoryPresets() const override { return *m_none; }
    const Plugin::CPresetFolder& GetFactoryPresetsFolder() const override { return m_folder; }
    const Plugin::IPresets& GetUserPresets() const override { return *m_none; }
    const Plugin::CPresetFolder& GetUserPresetsFolder() const override { return m_folder; }
    void ReloadUserPresets() override {}
    char* GetProgramName() const override { return Copy(""); }
    char* GetCurrentPresetFilePath() const override { return Copy(current.c_str()); }
    int GetCurrentPreset() const override { return -1; }
    void SelectPreviousPreset() override {}
    void SelectNextPreset() override {}
    Tovik::Core::IEventProvider& GetProgramChangedEvent() override { return changed; }
    // Null is stored as an empty path. Unlike LoadPresetFile this fires no event, so a listener
    // does not hear of the change.
    void SetCurrentPresetFilePath(const char* path) override { current = path ? path : ""; }
    bool SavePresetFile(const char*, const char*) override { return false; }
    // The path is stored before the event fires, so a listener that asks for the current path gets
    // the new file. The "+context" suffix marks a call with a non-null context, so a bare path in
    // the record also proves that none was passed.
    bool LoadPresetFile(const char* path, const char* context) override {
        loads.push_back(std::string(path) + (context ? "+context" : ""));
        current = path;
        changed.Notify();
        return true;
    }
    bool SaveUserDefaultPreset() override { return false; }
    bool LoadInitPreset() override { return false; }
    void DeleteUserDefaultPreset() override {}
    void ReadPresetLists(Plugin::IPresetListsReader&) const override {}
    bool LoadListedPreset(int, const char*) override { return false; }

    std::string current;
    std::vector<std::string> loads;
    // Public so that a test can fire it without loading anything, to find out whether an action
    // still listens.
    Tovik::Core::CEventProvider changed;

private:
    // Returns a new array that this class keeps no pointer to, so releasing it with delete[] falls
    // to whoever receives it.
    static char* Copy(const char* text) {
        char* copy = new char[std::strlen(text) + 1];
        std::strcpy(copy, text);
        return copy;
    }
    Plugin::IPresets* m_none = nullptr;
    Plugin::CPresetFolder m_folder;
};

// The test plug-in with the parameters above and, when given, a presets manager (a built-in
// plug-in); without one it stands for a hosted VST plug-in.
class CSkinActionsPlugin : public Tovik::Testing::CTestPlugin {
public:
    // Both pointers are borrowed: the plug-in deletes neither, so the parameters and the presets
    // manager must outlive it.
    CSkinActionsPlugin(Plugin::IAudioPluginParams* params, Plugin::IPresetsManager* presets)
        : CTestPlugin(2, 2)
        , m_presets(presets) {
        GetProcessor().SetParams(params);
    }
    Plugin::IPresetsManager* GetPresetsManager() override { return m_presets; }

private:
    // Null is a normal value here and is what makes the plug-in count as one without presets.
    Plugin::IPresetsManager* m_presets;
};

// A skin model with the plug-in property "dsp.input_property2", the index and position
// parameters (position 0 to 1), and the strings the actions write.
class PluginHostSkinActionsTest : public ::testing::Test {
protected:
    // The fixture keeps plain pointers to the objects it adds and never deletes them. The ids
    // given here are the ones that the attributes in the tests refer to.
    PluginHostSkinActionsTest() {
        property = new Objects::CCaptureCustomProperty;
        model.objects.AddObject("dsp.input_property2",
                                model.factory.CreateCustomPropertyObject(property, true), true);
        index = AddParam("index", 0.0, false);
        position = AddParam("position", 0.5, true);
        text = model.AddString("text", "");
        path = model.AddString("path", "");
    }
    // Unlinks while the model and the objects the action refers to still exist, since members are
    // destroyed only after this body. The action is null when a test never linked one or has reset
    // it.
    ~PluginHostSkinActionsTest() override {
        if (linked.action)
            linked.action->Unlink();
    }

    // The range and the clip flag are set before the value, so the value already meets its final
    // limits. The index is added without clipping although its maximum is 1.0, which lets tests
    // store 2.0 and more, or 1e12, in it.
    Objects::CCaptureParam* AddParam(const char* id, double value, bool clip) {
        auto* param = new Objects::CCaptureParam;
        param->m_clipValue = clip;
        param->m_info.SetMax(1.0);
        param->SetValue(value);
        model.objects.AddObject(id, model.factory.CreateParamObject(param, true), true);
        return param;
    }
    // Puts a value holding a new plug-in into the property.
    void Load(Plugin::IPresetsManager* presets = nullptr) {
        // The local value ends with this function, so from then on the plug-in lives through the
        // property. A second call replaces the plug-in of the first, which the preset tests use to
        // switch from one plug-in to another.
        PH::CBuiltInPluginPropertyValue value;
        value.InstallPlugin(new CSkinActionsPlugin(&hosted, presets), "test");
        property->SetValue(value);
    }
    // The property's default value stands for "no plug-in".
    void Unload() { property->SetValue(property->GetInfo().GetDefault()); }

    // Unlinks the previous action before replacing it, so the fixture has at most one linked
    // action, and a test can switch to other attributes by calling this again. The returned
    // reference points into "linked" and ends with the next call or a reset. The factory is gone
    // on return, so an action has to work without the factory that made it.
    template <class TFactory>
    Tovik::AppEngine::ICustomAction& Link(const Tovik::Containers::CNamedAttributes& attributes) {
        TFactory factory;
        if (linked.action)
            linked.action->Unlink();
        linked = Tovik::Testing::CreateAndLink(factory, attributes, model);
        EXPECT_TRUE(linked.linked) << model.LogText();
        return *linked.action;
    }
    // Both converting actions take the same attributes; the factory type passed to Link alone
    // decides whether the position or the text is the source.
    static Tovik::Containers::CNamedAttributes ConverterAttributes(const char* sync) {
        return MakeAttributes({{"plugin_property_id", "dsp.input_property2"},
                               {"param_index_param_id", "index"},
                               {"param_position_param_id", "position"},
                               {"param_value_string_id", "text"},
                               {"sync", sync}});
    }
    std::string Text() const { return text->GetValue(); }

    // Declared first: the hosted plug-ins, which the property's value owns, use them to the end.
    CSkinActionsParams hosted;
    CSkinActionsPresets presets;
    Tovik::Testing::CTestAppModel model;
    Objects::CCaptureCustomProperty* property = nullptr;
    Objects::CCaptureParam* index = nullptr;
    Objects::CCaptureParam* position = nullptr;
    Objects::CCaptureString* text = nullptr;
    Objects::CCaptureString* path = nullptr;
    // Declared last and therefore destroyed first, while the model is still there.
    Tovik::Testing::SLinkedAction linked;
};

// A result of -1 means that no parameter is selected. Halves move away from zero, so 2.5 gives 3
// and -0.5 gives -1, while -0.4 still selects parameter 0. Values such as 3e9, beyond the largest
// 32-bit int 2147483647, infinities and NaN have to be caught before the conversion, because
// casting them to int is undefined.
TEST(PluginHostSkinActionsIndexTest, RoundsHalvesAwayFromZeroAndRefusesWhatNoIntHolds) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int index;
    } cases[] = {{2.5, 3},  {2.4, 2},   {-0.4, 0}, {-0.5, -1}, {0.0, 0},          {1e9, 1000000000},
                 {3e9, -1}, {-3e9, -1}, {inf, -1}, {-inf, -1}, {std::nan(""), -1}};
    for (const auto& c : cases)
        EXPECT_EQ(PH::HostedParamIndexOf(c.value), c.index) << c.value;
}

TEST_F(PluginHostSkinActionsTest, ListsTheNamesAndFollowsThePropertyWithSync) {
    // The old text shows that linking with sync writes the list at once, without waiting for a
    // change of the property.
    Objects::CCaptureString* list = model.AddString("list", "stale");
    Load();
    auto attributes = MakeAttributes({{"plugin_property_id", "dsp.input_property2"},
                                      {"params_list_string_id", "list"},
                                      {"sync", "true"}});
    Link<PH::CListPluginParametersActionFactory>(attributes);
    EXPECT_STREQ(list->GetValue(), "Gain;A B;Mix");
    Unload();
    EXPECT_STREQ(list->GetValue(), "");

    // Without sync only Execute writes.
    attributes.SetAttribute("sync", "0");
    Tovik::AppEngine::ICustomAction& action =
        Link<PH::CListPluginParametersActionFactory>(attributes);
    Load();
    EXPECT_STREQ(list->GetValue(), "");
    action.Execute();
    EXPECT_STREQ(list->GetValue(), "Gain;A B;Mix");
}

TEST_F(PluginHostSkinActionsTest, MissingOrWronglyTypedObjectsFailTheLinkAndAreReported) {
    // Linked directly and not through Link, which expects success. The result also stays out of
    // "linked", so the fixture's destructor leaves it alone.
    PH::CPluginParameterValueToStringActionFactory factory;
    auto attributes = ConverterAttributes("true");
    // One id names no object, the other names a parameter where a string is needed. Both messages
    // are expected, so linking must go on checking after the first failure.
    attributes.SetAttribute("param_index_param_id", "nothing");
    attributes.SetAttribute("param_value_string_id", "position");
    const auto result = Tovik::Testing::CreateAndLink(factory, attributes, model);
    EXPECT_FALSE(result.linked);
    EXPECT_EQ(model.LogText(), "nothing: Unknown identifier (object does not exist).\n"
                               "position: Unknown object identifier (wrong object type).\n");
    // With a plug-in present, the failed link is what keeps Execute from writing, not an empty
    // property.
    Load();
    result.action->Execute(); // nothing to write into, nothing done
    EXPECT_EQ(Text(), "");
    // Unlinking has to be possible even after a link that failed.
    result.action->Unlink();
}

TEST_F(PluginHostSkinActionsTest, PositionToStringShowsTheSelectedParameterWithItsUnit) {
    Load();
    // On "Gain" this is -12 + 0.25 * 24 = -6.
    position->SetValue(0.25);
    Link<PH::CPluginParameterValueToStringActionFactory>(ConverterAttributes("true"));
    EXPECT_EQ(Text(), "-6.0 dB");
    // 0.6 rounds to index 1, and the position 0.25 on the range 0 to 10 gives 2.5.
    index->SetValue(0.6); // "A;B": no unit, no space
    EXPECT_EQ(Text(), "2.5");
    position->SetValue(1.0);
    EXPECT_EQ(Text(), "10.0");
    // 3.0 is one past the last index, -0.5 rounds to -1, and 1e12 does not fit an int.
    for (double invalid : {3.0, -0.5, 1e12}) {
        // Going back to a valid index restores "10.0" before the next value, so an empty text must
        // come from that value and not from the round before.
        index->SetValue(1.0);
        ASSERT_EQ(Text(), "10.0");
        index->SetValue(invalid);
        EXPECT_EQ(Text(), "") << invalid;
    }
    // Without a plug-in the text stays as it was.
    index->SetValue(0.0);
    Unload();
    // Index 0 and position 1.0 gave -12 + 24 = 12 while the plug-in was still loaded.
    EXPECT_EQ(Text(), "12.0 dB");
}

TEST_F(PluginHostSkinActionsTest, StringToPositionWithSyncConvertsEveryEditAsOneGesture) {
    Load();
    Link<PH::CPluginParameterStringToValueActionFactory>(ConverterAttributes("true"));
    // Linking takes the position as the source: 0.5 on "Gain" is 0 dB. The text follows the
    // position first, and later edits of the text then move the position.
    EXPECT_EQ(Text(), "0.0 dB") << "the position's text at link";

    // A capture on the text opens one on the position and ends with it, so the edits between them
    // belong to a single gesture on the parameter.
    text->BeginCapture();
    EXPECT_TRUE(position->IsCapturing());
    // The position becomes (6 + 12) / 24 = 0.75. The action then writes the formatted text back
    // into the very string it follows, and that write must not start another conversion without
    // end.
    text->SetValue("6");
    EXPECT_DOUBLE_EQ(position->GetValue(), 0.75);
    EXPECT_EQ(Text(), "6.0 dB");
    text->EndCapture();
    EXPECT_FALSE(position->IsCapturing());

    // A text that does not parse leaves the position and shows its text again.
    text->SetValue("loud");
    EXPECT_DOUBLE_EQ(position->GetValue(), 0.75);
    EXPECT_EQ(Text(), "6.0 dB");
}

TEST_F(PluginHostSkinActionsTest, StringToPositionWithoutSyncConvertsOnlyOnExecute) {
    Load();
    Tovik::AppEngine::ICustomAction& action =
        Link<PH::CPluginParameterStringToValueActionFactory>(ConverterAttributes("false"));
    // Without sync the capture is not passed on and the edit leaves the position at its initial
    // 0.5.
    text->BeginCapture();
    EXPECT_FALSE(position->IsCapturing());
    text->SetValue("-12");
    text->EndCapture();
    EXPECT_DOUBLE_EQ(position->GetValue(), 0.5);
    // The text "-12" is the lower bound of "Gain", so the position becomes (-12 + 12) / 24 = 0.
    action.Execute();
    EXPECT_DOUBLE_EQ(position->GetValue(), 0.0);
    EXPECT_EQ(Text(), "-12") << "not rewritten";
    // An index out of range converts nothing.
    index->SetValue(7.0);
    // "12" would move the position to 1.0 on "Gain", so the unchanged 0.0 below shows that index 7
    // was refused.
    text->SetValue("12");
    action.Execute();
    EXPECT_DOUBLE_EQ(position->GetValue(), 0.0);
}

TEST_F(PluginHostSkinActionsTest, LoadPresetLoadsANamedFileIntoABuiltInPluginOnly) {
    Load(&presets);
    Tovik::AppEngine::ICustomAction& action =
        Link<PH::CLoadPluginPresetActionFactory>(MakeAttributes(
            {{"plugin_property_id", "dsp.input_property2"}, {"preset_path_string_id", "path"}}));
    action.Execute();
    EXPECT_TRUE(presets.loads.empty()) << "an empty path does nothing";
    path->SetValue("/presets/a.preset");
    action.Execute();
    // The entry has no "+context" suffix, so the action passed a null context.
    EXPECT_EQ(presets.loads, std::vector<std::string>{"/presets/a.preset"});
    // The load above did fire the program-changed event; a count of 0 queued calls shows that
    // nobody was listening.
    EXPECT_EQ(model.invoker.RunAll(), 0) << "without sync nothing follows the plug-in";

    // A plug-in without presets manager (a hosted VST one) takes nothing.
    Load();
    // The path string still names a file, so the missing presets manager is the sole reason that
    // no second load is recorded.
    action.Execute();
    EXPECT_EQ(presets.loads.size(), 1u);
}

TEST_F(PluginHostSkinActionsTest, LoadPresetWithSyncFollowsThePluginsOwnLoadsOnTheSkinsThread) {
    // Set before the plug-in is loaded and the action linked, because linking copies the current
    // path into the string.
    presets.current = "/presets/start.preset";
    Load(&presets);
    Link<PH::CLoadPluginPresetActionFactory>(
        MakeAttributes({{"plugin_property_id", "dsp.input_property2"},
                        {"preset_path_string_id", "path"},
                        {"sync_path", "true"}}));
    EXPECT_STREQ(path->GetValue(), "/presets/start.preset");

    // The plug-in's own menu loads a preset on another thread: the string follows on the skin's.
    std::thread([&] { presets.LoadPresetFile("/presets/b.preset", nullptr); }).join();
    // After the join the event has already fired. The string is still the old one because the
    // action queues its update instead of writing on the loading thread.
    EXPECT_STREQ(path->GetValue(), "/presets/start.preset");
    EXPECT_EQ(model.invoker.RunAll(), 1);
    EXPECT_STREQ(path->GetValue(), "/presets/b.preset");

    // An update still queued at unlinking or destruction does nothing.
    presets.LoadPresetFile("/presets/c.preset", nullptr);
    // Unlinking does not take the waiting call out of the queue: RunAll still counts 1. The call
    // itself has to notice that the action is no longer linked and leave "kept" alone.
    linked.action->Unlink();
    path->SetValue("kept");
    EXPECT_EQ(model.invoker.RunAll(), 1);
    EXPECT_STREQ(path->GetValue(), "kept");
    presets.changed.Notify();
    EXPECT_EQ(model.invoker.RunAll(), 0) << "no longer listening";

    // The same action can be linked again, and that copies the current path, by now
    // "/presets/c.preset", into the string.
    ASSERT_TRUE(linked.action->Link(model));
    presets.LoadPresetFile("/presets/d.preset", nullptr);
    linked.action->Unlink();
    // The action is destroyed with its update for d.preset still queued. The queued call therefore
    // must not depend on the action being alive; it runs, is counted, and leaves the path from the
    // relinking in place.
    linked.action.reset();
    EXPECT_EQ(model.invoker.RunAll(), 1);
    EXPECT_STREQ(path->GetValue(), "/presets/c.preset");

    // Another plug-in: the first one's loads are no longer followed.
    Link<PH::CLoadPluginPresetActionFactory>(
        MakeAttributes({{"plugin_property_id", "dsp.input_property2"},
                        {"preset_path_string_id", "path"},
                        {"sync_path", "1"}}));
    // Replacing the plug-in while linked has to move the listener from the first manager's event
    // to this one's. The two checks below cover both halves: the old event queues nothing, the new
    // one queues one update.
    CSkinActionsPresets other;
    Load(&other);
    presets.changed.Notify();
    EXPECT_EQ(model.invoker.RunAll(), 0);
    other.LoadPresetFile("/other.preset", nullptr);
    EXPECT_EQ(model.invoker.RunAll(), 1);
    EXPECT_STREQ(path->GetValue(), "/other.preset");
    // "other" is a local and ends before the fixture's members. The action stops listening to its
    // event and the plug-in that points to it leaves the property first.
    linked.action->Unlink();
    Unload();
}

// Records the registrations in order and owns the factories it is given.
class CSkinActionsRegistry : public Tovik::AppEngine::ICustomAppModel {
public:
    bool AddCustomActionFactory(const char* name, Tovik::AppEngine::ICustomActionFactory* factory,
                                bool owned) override {
        names.emplace_back(name);
        // The vector below deletes the factories, which is right only if ownership is handed over.
        EXPECT_TRUE(owned);
        factories.emplace_back(factory);
        return true;
    }
    void SetVariable(const char*, const char*) override {}

    std::vector<std::string> names;
    std::vector<std::unique_ptr<Tovik::AppEngine::ICustomActionFactory>> factories;
};

TEST(PluginHostSkinActionsRegistrarTest, RegistersTheHostingTypesInTheEditorsOrder) {
    CSkinActionsRegistry registry;
    // Registration must get by with a command that does nothing and with skin data that holds an
    // invoker and otherwise null pointers.
    Tovik::Testing::CFunctionCommand refresh([] {});
    Tovik::Test::CQueueInvoker invoker;
    Tovik::AppEngine::CGUISkinData skinUI{nullptr, &invoker, nullptr, nullptr};
    PH::RegisterPluginHostActionFactories(registry, skinUI, refresh);
    // The expected names come from the editor's own table, entries 0 to 7. Comparing whole vectors
    // checks the count and the order, so another hosting type means changing the 8 here and in the
    // loop of the editor test.
    const std::vector<std::string> expected(Plugin::CAudioPluginSkinGUI::kPluginHostActionTypes,
                                            Plugin::CAudioPluginSkinGUI::kPluginHostActionTypes +
                                                8);
    EXPECT_EQ(registry.names, expected);
}

// The plug-in editor offers the hosting types to its skins through the hook this library fills:
// a skin's own action lists the parameters of the plug-in that its property hosts.
class PluginHostSkinActionsEditorTest : public GuiTest::CFixture {
protected:
    // The process id in the file name keeps test processes that run at the same time from
    // overwriting each other's skin.
    PluginHostSkinActionsEditorTest() {
        m_skin = std::filesystem::temp_directory_path() /
                 ("host-skin-actions-" + std::to_string(getpid()) + ".timl");
        top = GuiTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
    }
    ~PluginHostSkinActionsEditorTest() override {
        Win::DestroyWindow(top);
        std::filesystem::remove(m_skin);
    }

    std::filesystem::path m_skin;
    Win::HWND top = nullptr;
    // The plug-in placed in the skin's property points to these parameters, so the test empties
    // the property before it ends.
    CSkinActionsParams hosted;
};

TEST_F(PluginHostSkinActionsEditorTest, AnEditorsSkinUsesAHostingActionKind) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // editor reads it. The parameter "touched" starts at -1, a value no parameter index has.
    std::ofstream(m_skin) << "<SKIN width='100' height='50'><MODEL><PROPERTY id='hosted'/>"
                             "<STRING id='names'/>"
                             "<ACTION type='PluginHost::ListPluginParameters' id='list' "
                             "plugin_property_id='hosted' params_list_string_id='names' "
                             "sync='true'/>"
                             "<PARAM id='touched' min='-1' max='10' default='-1'/>"
                             "<ACTION type='PluginHost::TogglePluginParamLearn' id='learn' "
                             "plugin_property_id='hosted' plugin_param_mapping_index='0' "
                             "plugin_index_param_id='touched' "
                             "param_index_param_id='touched'/>"
                             "<REQUIRED_OBJECTS object_ids='hosted;names;list;touched;learn'/>"
                             "</MODEL></SKIN>";
    Plugin::CAudioPluginSkinGUI gui;
    Plugin::CGUIConnections connections;
    gui.SetGUIConnections(&connections);
    gui.ChangeSkinFile(m_skin.string().c_str());
    ASSERT_TRUE(gui.Open(top) && gui.GetSkinWidget().IsAlive());
    auto& objects = gui.GetSkinWidget().GetSkinData().GetModel().GetObjects();
    auto* property = Tovik::Runtime::QueryInterface<Tovik::DataModel::ICaptureCustomProperty>(
        *objects.GetObject("hosted"));
    auto* names = Tovik::Runtime::QueryInterface<Tovik::DataModel::ICaptureString>(
        *objects.GetObject("names"));
    ASSERT_TRUE(property && names);
    PH::CBuiltInPluginPropertyValue value;
    value.InstallPlugin(new CSkinActionsPlugin(&hosted, nullptr), "test");
    property->SetValue(value);
    EXPECT_STREQ(names->GetValue(), "Gain;A B;Mix");

    // The learn action reaches the model's user capture and reports a touch on the skin's
    // thread.
    auto* learn =
        Tovik::Runtime::QueryInterface<Objects::IConstAction>(*objects.GetObject("learn"));
    auto* touched = Tovik::Runtime::QueryInterface<Tovik::DataModel::ICaptureParam>(
        *objects.GetObject("touched"));
    ASSERT_TRUE(learn && touched);
    // Dispatches what is waiting in this thread's queue and returns as soon as it is empty, since
    // PeekMessageW does not block.
    const auto runSkinThread = [] {
        Win::MSG msg{};
        while (Win::PeekMessageW(&msg, nullptr, 0, 0, Win::PM_REMOVE))
            Win::DispatchMessageW(&msg);
    };
    learn->Execute();
    // Item 2 is "Mix". The touch is posted and not written at once, so "touched" keeps -1 until
    // the queue runs and then shows the index 2.
    hosted.GetItem(2)->SetValue(0.5);
    EXPECT_DOUBLE_EQ(touched->GetValue(), -1.0);
    runSkinThread();
    EXPECT_DOUBLE_EQ(touched->GetValue(), 2.0);
    learn->Execute();
    runSkinThread(); // the learners go
    // The plug-in goes after the learners have been removed and while the window still exists.
    property->SetValue(property->GetInfo().GetDefault());
    gui.Close();
    // Every hosting type was offered.
    Tovik::AppEngine::CSkinModelFactory& loader = gui.GetSkinWidget().GetModelFactory();
    // A successful removal is the evidence that the name had been registered with this editor's
    // loader.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(loader.RemoveCustomActionFactory(
            Plugin::CAudioPluginSkinGUI::kPluginHostActionTypes[i]))
            << Plugin::CAudioPluginSkinGUI::kPluginHostActionTypes[i];
    // "connections" was declared after "gui" and is destroyed before it, so the editor has to let
    // go of the pointer here.
    gui.SetGUIConnections(nullptr);
}

} // namespace PluginHostSkinActionsTests
