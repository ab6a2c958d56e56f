// The hosted plug-in menu of the load-plugin action, as the user agent sees it (captions, enabled
// states and check marks), and what its entries do.

#include "audio/pluginhost/LoadAudioPluginTestSupport.h"
#include "audio/pluginhost/PropertyCaptureLog.h"

#include "appengine/skinui/menus/DirectoryMenuBuilder.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "audio/plugin/PresetsManager.h"
#include "audio/pluginhost/actions/PluginHostSkinActions.h"
#include "audio/pluginhost/mapping/ParamsMappingTable.h"
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"
#include "audio/pluginhost/windows/PluginEditorWindow.h"
#include "core/clipboard/Clipboard.h"
#include "core/files/FileLoader.h"
#include "core/files/TempFolder.h"
#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"
#include "serialization/clipboard/ObjectClipboard.h"
#include "support/FunctionCommand.h"
#include "win/Dialogs.h"
#include "win/Dpi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LoadPluginMenuTests {

using MenuLines = std::vector<std::string>;
using Tovik::Platform::Win::SAgentRequest;

// One line per item: indented by depth, "-" for a separator, " (off)" when disabled, " [x]" when
// checked; a sub-menu's items follow it (down to maxDepth).
void FlattenLoadPluginMenu(const std::vector<Win::SMenuItemView>& items, const std::string& indent,
                           int maxDepth, MenuLines& lines) {
    for (const Win::SMenuItemView& item : items) {
        std::string line = indent + (item.separator ? "-" : item.label);
        if (!item.enabled)
            line += " (off)";
        if (item.checked)
            line += " [x]";
        lines.push_back(line);
        if (maxDepth > 0)
            FlattenLoadPluginMenu(item.subMenu, indent + "  ", maxDepth - 1, lines);
    }
}

// The items of the sub-menu at that label (depth first), flattened.
MenuLines LoadPluginSubMenu(const Win::CMenuView& menu, const std::string& label) {
    const std::vector<int> path = menu.PathOf(label);
    const std::vector<Win::SMenuItemView>* items = &menu.Items();
    for (int position : path) {
        const Win::SMenuItemView& item = (*items)[static_cast<std::size_t>(position)];
        items = &item.subMenu;
    }
    MenuLines lines;
    if (!path.empty())
        FlattenLoadPluginMenu(*items, "", 9, lines);
    return lines;
}

class CMenuTestPreset : public Tovik::Audio::Plugin::IPreset {
public:
    explicit CMenuTestPreset(std::string name)
        : m_name(std::move(name)) {}
    const char* GetName() const override { return m_name.c_str(); }
    bool Load() override {
        ++loads;
        return false;
    }
    int loads = 0;

private:
    std::string m_name;
};

// Presets named "Preset 1", "Preset 2", ...
class CMenuTestPresets : public Tovik::Containers::IVector<Tovik::Audio::Plugin::IPreset> {
public:
    explicit CMenuTestPresets(int count) {
        for (int i = 1; i <= count; ++i)
            m_presets.push_back(std::make_unique<CMenuTestPreset>("Preset " + std::to_string(i)));
    }
    int GetCount() const override { return static_cast<int>(m_presets.size()); }
    const Tovik::Audio::Plugin::IPreset* GetItem(int index) const override {
        return m_presets[static_cast<std::size_t>(index)].get();
    }
    CMenuTestPreset* GetItem(int index) override {
        return m_presets[static_cast<std::size_t>(index)].get();
    }

private:
    std::vector<std::unique_ptr<CMenuTestPreset>> m_presets;
};

class CMenuTestPresetFiles : public Tovik::System::IFileLoader {
public:
    const char* GetFileFilter() override { return "*.fxp"; }
    const char* GetDefaultFolder() override { return "/"; }
    bool Load(const char*) override { return false; }
};

// A hosted plug-in value that scales its editor, as the values of plug-in files do.
class CMenuTestScalingValue : public PH::CBuiltInPluginPropertyValue,
                              public PH::IPluginEditorScaling {
public:
    void* GetInterface(const char* guid) override {
        if (guid && std::string_view(guid) == PH::IPluginEditorScaling::InterfaceGUID)
            return static_cast<PH::IPluginEditorScaling*>(this);
        return CBuiltInPluginPropertyValue::GetInterface(guid);
    }
    Objects::IDynamicPropertyValue* Clone() const override {
        return new CMenuTestScalingValue(*this);
    }
    void SetAutoScaleEditor(bool autoScale) override { m_autoScale = autoScale; }
    bool IsAutoScaleEditor() const override { return m_autoScale; }

private:
    bool m_autoScale = true;
};

// A parameter whose value is not a number until something is set (the plain capture parameter
// never stores one).
class CMenuTestNaNParam : public Objects::CCaptureParam {
public:
    double GetStoredValue() const override {
        return m_nan ? std::numeric_limits<double>::quiet_NaN() : CCaptureParam::GetStoredValue();
    }

protected:
    void StoreValue(double value) override {
        m_nan = false;
        CCaptureParam::StoreValue(value);
    }

private:
    bool m_nan = true;
};

using MenuTestParamLog = PluginHostTest::TCaptureEventLog<Objects::CCaptureParam>;

constexpr Win::COLORREF MenuTestRGB(int r, int g, int b) {
    return static_cast<Win::COLORREF>(r | (g << 8) | (b << 16));
}

// The action's skin with a read-only view "ro" of the plug-in property, a mapping property, a
// MIDI routing property, three mapping controls, colour parameters (all three of "col", two of
// "part"), a show-editor parameter and two extra actions "X" and "Y"; the hosted parameters are
// named "P0".."P2".
class LoadAudioPluginMenuTest : public LoadAudioPluginActionTest {
protected:
    LoadAudioPluginMenuTest() {
        Tovik::System::GetClipboard()->Clear();
        model.objects.AddObject(
            "ro", model.factory.CreateConstCustomPropertyObject(property, false), true);
        mappingProperty = new Objects::CCaptureCustomProperty;
        model.objects.AddObject(
            "map", model.factory.CreateCustomPropertyObject(mappingProperty, true), true);
        model.objects.AddObject(
            "midi",
            model.factory.CreateCustomPropertyObject(new Objects::CCaptureCustomProperty, true),
            true);
        for (const char* control : {"Cutoff", "Res", "Drive"})
            AddParam(control, 0.0)->m_info.SetName(control);
        for (const char* color : {"col.r", "col.g", "col.b", "part.r", "part.b"}) {
            params[color] = AddParam(color, 0.5);
            params[color]->m_info.SetDefault(0.25);
        }
        params["show"] = AddParam("show", 0.0);
        params["odd.r"] = AddParam("odd.r", 0.2);
        params["odd.b"] = AddParam("odd.b", 2.0);
        params["odd.g"] = new CMenuTestNaNParam;
        params["odd.g"]->m_clipValue = false;
        model.objects.AddObject("odd.g", model.factory.CreateParamObject(params["odd.g"], true),
                                true);
        chosen = model.AddString("chosen", "");
        for (int i = 0; i < hosted.GetCount(); ++i)
            hosted.At(i).m_info.SetName(("P" + std::to_string(i)).c_str());
        model.AddAction("ax", &extraX)->GetActionInfo().SetName("X");
        model.AddAction("ay", &extraY)->GetActionInfo().SetName("Y");
    }
    ~LoadAudioPluginMenuTest() override {
        if (action)
            action->Unlink();
        action.reset();
        model.threadInvoker.RunAll();
    }

    static CNamedAttributes With(CNamedAttributes attributes,
                                 std::initializer_list<std::pair<const char*, const char*>> more) {
        for (const auto& [key, value] : more)
            attributes.SetAttribute(key, value);
        return attributes;
    }
    // Every object linked; the presets folder is the test's temporary folder.
    CNamedAttributes FullAttributes() const {
        return With(LinkedAttributes(), {{"plugin_show_editor_param_id", "show"},
                                         {"plugin_color_id", "col"},
                                         {"param_mapping_property_id", "map"},
                                         {"mapping_parameters_ids", "Cutoff;Res;Drive"},
                                         {"midi_routing_property_id", "midi"},
                                         {"midi_input_ports", "In A"},
                                         {"midi_output_ports", "Out X"},
                                         {"extra_menu_actions_ids", "ax;;ay"},
                                         {"extra_menu_checked_params_ids", "a"},
                                         {"load_save_object_id", "chosen"},
                                         {"load_save_applicative_type", "system::filepath"},
                                         {"load_save_directories", folder.Path().c_str()},
                                         {"load_save_file_types", "*.preset"}});
    }
    Objects::CCaptureParam* Param(const char* id) {
        return dynamic_cast<Objects::CCaptureParam*>(
            Tovik::Runtime::QueryInterface<Tovik::DataModel::ICaptureParam>(
                *model.objects.GetObject(id)));
    }
    // A plug-in with these presets, preset file loader and editor (each may be null).
    void LoadWith(Tovik::Containers::IVector<Tovik::Audio::Plugin::IPreset>* presets,
                  Tovik::System::IFileLoader* loader = nullptr,
                  Tovik::Audio::Plugin::IPluginEditor* pluginEditor = nullptr,
                  Tovik::Audio::Plugin::IAudioPluginParams* with = nullptr) {
        auto* plugin = new CLoadPluginEditorTestPlugin(pluginEditor);
        plugin->GetProcessor().SetParams(with ? with : &hosted);
        plugin->SetPresets(presets);
        plugin->SetPresetFileLoader(loader);
        PH::CBuiltInPluginPropertyValue value;
        value.InstallPlugin(plugin, "test");
        property->SetValue(value);
    }
    void StoreMapping(const std::vector<std::vector<std::pair<int, int>>>& entries) {
        PH::CParamsMappingTable table;
        table.Grow(entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            for (const auto& [plugin, param] : entries[i])
                table.GetEntry(i).Add(plugin, param);
        mappingProperty->SetValue(table);
    }

    // Shows the menu, choosing the first item of that label (none: dismissed); the menu the user
    // saw, flattened to maxDepth.
    MenuLines ShowMenu(const std::string& choose = "", int maxDepth = 9) {
        driver.Agent().TakeRequests();
        if (!choose.empty())
            driver.Agent().QueueMenuLabel(choose);
        action->Execute();
        MenuLines lines;
        menus = 0;
        for (const SAgentRequest& request : driver.Agent().TakeRequests()) {
            if (request.kind != SAgentRequest::EKind::Menu)
                continue;
            if (menus++ == 0) {
                shown = request.menu;
                FlattenLoadPluginMenu(request.menu.Items(), "", maxDepth, lines);
            }
        }
        return lines;
    }

    Tovik::Tests::CTempFolder folder;
    // Used by the plug-ins the property holds until the fixture ends.
    std::vector<std::string> editorLog;
    CLoadPluginEditorTestEditor pluginEditor{editorLog, "editor"};
    CLoadPluginParams many{25};
    CLoadPluginParams none{0};
    Objects::CCaptureCustomProperty* mappingProperty = nullptr;
    Objects::CCaptureString* chosen = nullptr;
    Tovik::Testing::CFunctionCommand extraX{[this] {
        ++extraRuns;
    }};
    Tovik::Testing::CFunctionCommand extraY{[] {
    }};
    int extraRuns = 0;
    Win::CMenuView shown;
    int menus = 0;
};

// The menu for the situations a skin meets, as the user sees it.
TEST_F(LoadAudioPluginMenuTest, TheMenuFollowsTheLinkedObjectsAndThePlugin) {
    struct SSituation {
        const char* name;
        std::function<void()> setUp;
        int maxDepth;
        MenuLines expected;
    };
    const std::vector<SSituation> situations = {
        {"an empty writable property",
         [this] {
             Linked();
             SetEmpty();
         },
         9,
         {"Load VST...", "Load VST3...", "Paste (off)", "-", "Track Undo [x]"}},
        {"a hosted plug-in on the clipboard",
         [this] {
             Linked();
             PH::CBuiltInPluginPropertyValue copied;
             Tovik::Serialization::CObjectClipboard(Tovik::System::GetClipboard())
                 .CopyTypedObject(copied, PH::IAudioPluginPropertyValue::InterfaceGUID, nullptr);
             SetEmpty();
         },
         9,
         {"Load VST...", "Load VST3...", "Paste", "-", "Track Undo [x]"}},
        {"a VST value whose plug-in failed to load",
         [this] {
             Linked();
             property->SetValue(Tovik::Audio::VSTHost::CVSTPluginPropertyValue());
         },
         9,
         {"More Info", "Relocate...", "Bypass (off)", "-", "Load VST...", "Load VST3...",
          "Paste (off)", "Remove Plug-in", "-", "Track Undo [x]"}},
        {"a loaded plug-in behind a read-only property",
         [this] {
             Linked(With(LinkedAttributes(), {{"plugin_property_id", "ro"},
                                              {"plugin_param_mapping_index", "3"},
                                              {"param_mapping_property_id", "map"}}));
             Load();
         },
         9,
         {"Presets (off)", "Copy", "-", "Params Map", "  Map All Params", "  Learn Mode (Off)",
          "  Reset All Assignments", "  -", "  P0", "  P1", "  P2", "-", "Rename...",
          "Track Undo [x]"}},
        {"copy and paste off",
         [this] {
             Linked(With(LinkedAttributes(), {{"enable_copy_paste", "false"}}));
             Load();
         },
         9,
         {"Show Editor",
          "Bypass",
          "Presets (off)",
          "Cut",
          "-",
          "Load VST...",
          "Load VST3...",
          "Remove Plug-in",
          "-",
          "Audio I/O...",
          "Oversampling",
          "  None (1 Hz) [x]",
          "  2x (2 Hz)",
          "  4x (4 Hz)",
          "  8x (8 Hz)",
          "  16x (16 Hz)",
          "  -",
          "  Fast Oversampling",
          "  Normal Quality [x]",
          "  Best Quality",
          "Suspend On Silence [x]",
          "-",
          "Rename...",
          "Track Undo [x]"}},
        {"every object linked, an empty presets folder",
         [this] {
             Linked(FullAttributes());
             params["a"]->SetValue(1.0);
             Load();
         },
         0,
         {"Show Editor",
          "Bypass",
          "Presets (off)",
          "Cut",
          "Copy",
          "Save As...",
          "Center Editor",
          "-",
          "Select (off)",
          "Load VST...",
          "Load VST3...",
          "Paste (off)",
          "Paste with Map (off)",
          "Remove Plug-in",
          "-",
          "Params Map",
          "MIDI Input",
          "MIDI Output",
          "Audio I/O...",
          "Oversampling",
          "Suspend On Silence [x]",
          "-",
          "Rename...",
          "Select Color...",
          "Track Undo [x]",
          "X [x]",
          "-",
          "Y"}},
    };
    for (const SSituation& situation : situations) {
        SCOPED_TRACE(situation.name);
        situation.setUp();
        EXPECT_EQ(ShowMenu("", situation.maxDepth), situation.expected);
        Tovik::System::GetClipboard()->Clear();
    }
    // The skin's extra action runs from its entry; its checked parameter at its minimum leaves
    // it unchecked.
    params["a"]->SetValue(0.0);
    const MenuLines lines = ShowMenu("X", 0);
    EXPECT_EQ(lines.at(lines.size() - 3), "X");
    EXPECT_EQ(extraRuns, 1);
    // Each showing inside one editor change bracket.
    EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), '['), 7) << editor.calls;
    EXPECT_EQ(std::count(editor.calls.begin(), editor.calls.end(), ']'), 7) << editor.calls;
}

// Presets are listed directly up to 20 and in groups of 20 above, each group captioned after its
// first preset; choosing one loads it.
TEST_F(LoadAudioPluginMenuTest, LongPresetListsComeInGroupsOfTwenty) {
    Linked();
    CMenuTestPresets twenty(20);
    LoadWith(&twenty);
    ShowMenu();
    MenuLines presets = LoadPluginSubMenu(shown, "Presets");
    ASSERT_EQ(presets.size(), 20u);
    EXPECT_EQ(presets.front(), "Preset 1");
    EXPECT_EQ(presets.back(), "Preset 20");

    CMenuTestPresets more(21);
    CMenuTestPresetFiles files;
    LoadWith(&more, &files);
    ShowMenu("Preset 21");
    presets = LoadPluginSubMenu(shown, "Presets");
    ASSERT_EQ(presets.size(), 2u + 1u + 20u + 1u + 1u);
    EXPECT_EQ(MenuLines(presets.begin(), presets.begin() + 4),
              (MenuLines{"Load Preset...", "-", "Preset 1 ...", "  Preset 1"}));
    EXPECT_EQ(MenuLines(presets.end() - 3, presets.end()),
              (MenuLines{"  Preset 20", "Preset 21 ...", "  Preset 21"}));
    EXPECT_EQ(more.GetItem(20)->loads, 1);
    EXPECT_EQ(more.GetItem(0)->loads, 0);
}

// The assignments of the mapping table: the first control naming a parameter wins, a control
// beyond the linked ones is shown by its number, and an assigned parameter checks its group.
TEST_F(LoadAudioPluginMenuTest, ParamsMapShowsTheAssignmentsAndTheLearnMode) {
    for (int i = 0; i < many.GetCount(); ++i)
        many.At(i).m_info.SetName(("Q" + std::to_string(i)).c_str());
    Linked(FullAttributes());
    LoadWith(nullptr, nullptr, nullptr, &many);
    StoreMapping({{{3, 1}}, {{3, 1}, {3, 2}}, {{7, 0}}, {}, {}, {{3, 22}, {3, 99}}});
    ShowMenu();
    const MenuLines map = LoadPluginSubMenu(shown, "Params Map");
    ASSERT_EQ(map.size(), 4u + 2u + 25u);
    EXPECT_EQ(MenuLines(map.begin(), map.begin() + 8),
              (MenuLines{"Map All Params", "Learn Mode (Off)", "Reset All Assignments", "-",
                         "Q0 ... [x]", "  Q0", "  Q1 (Cutoff) [x]", "  Q2 (Res) [x]"}));
    EXPECT_EQ(map[4 + 21], "Q20 ... [x]");
    EXPECT_EQ(map[4 + 21 + 3], "  Q22 (Assign # 5) [x]");
    EXPECT_EQ(map.back(), "  Q24");
    EXPECT_EQ(LoadPluginSubMenu(shown, "Q20 ...").size(), 5u);
    const Win::SMenuItemView& item =
        shown.Items()[static_cast<std::size_t>(shown.PathOf("Params Map").front())];
    EXPECT_TRUE(item.checked);

    // Learning, chosen from the menu, is shown on and stops when chosen again.
    ShowMenu("Learn Mode (Off)");
    EXPECT_TRUE(action->IsLearnMode());
    ShowMenu("Learn Mode (On)");
    EXPECT_EQ(LoadPluginSubMenu(shown, "Params Map")[1], "Learn Mode (On) [x]");
    EXPECT_FALSE(action->IsLearnMode());

    // Without assignments nothing is checked; without parameters the sub-menu is off.
    StoreMapping({});
    ShowMenu();
    EXPECT_EQ(LoadPluginSubMenu(shown, "Params Map")[4], "Q0 ...");
    LoadWith(nullptr, nullptr, nullptr, &none);
    const MenuLines top = ShowMenu("", 0);
    EXPECT_NE(std::find(top.begin(), top.end(), "Params Map (off)"), top.end());
}

// The captions are printf's, to no decimals; the checks follow the value's options, and each
// choice keeps the other option.
TEST_F(LoadAudioPluginMenuTest, OversamplingCaptionsAndChoices) {
    struct SRate {
        double rate;
        MenuLines ratios;
    };
    Linked();
    Load();
    for (const SRate& c : {SRate{44100.0,
                                 {"None (44100 Hz) [x]", "2x (88200 Hz)", "4x (176400 Hz)",
                                  "8x (352800 Hz)", "16x (705600 Hz)"}},
                           SRate{44100.6,
                                 {"None (44101 Hz) [x]", "2x (88201 Hz)", "4x (176402 Hz)",
                                  "8x (352805 Hz)", "16x (705610 Hz)"}}}) {
        Param("dsp.sample_rate")->SetValue(c.rate);
        ShowMenu();
        const MenuLines lines = LoadPluginSubMenu(shown, "Oversampling");
        EXPECT_EQ(MenuLines(lines.begin(), lines.begin() + 5), c.ratios);
    }
    const auto value = [this] {
        return static_cast<const PH::IAudioPluginPropertyValue*>(
            property->GetValue().GetConstInterface(PH::IAudioPluginPropertyValue::InterfaceGUID));
    };
    ShowMenu("Best Quality");
    EXPECT_EQ(value()->GetOversamplingQuality(), 2);
    EXPECT_EQ(value()->GetOversamplingRatio(), 1.0);
    ShowMenu("4x (176402 Hz)");
    EXPECT_EQ(value()->GetOversamplingRatio(), 4.0);
    EXPECT_EQ(value()->GetOversamplingQuality(), 2);
    const MenuLines top = ShowMenu("", 0);
    EXPECT_NE(std::find(top.begin(), top.end(), "Oversampling [x]"), top.end());
    EXPECT_EQ(LoadPluginSubMenu(shown, "Oversampling"),
              (MenuLines{"None (44101 Hz)", "2x (88201 Hz)", "4x (176402 Hz) [x]", "8x (352805 Hz)",
                         "16x (705610 Hz)", "-", "Fast Oversampling", "Normal Quality",
                         "Best Quality [x]"}));

    // Suspending on silence turns the infinite tail on; the entry then shows unchecked.
    ShowMenu("Suspend On Silence");
    const MenuLines after = ShowMenu("", 0);
    EXPECT_NE(std::find(after.begin(), after.end(), "Suspend On Silence"), after.end());
}

// "Auto Scale Plugin Window" is offered only on a DPI-aware thread, for a value that scales.
TEST_F(LoadAudioPluginMenuTest, AutoScaleIsOfferedOnlyOnADpiAwareThread) {
    if (!HasDpiTable())
        GTEST_SKIP() << "no per-monitor DPI functions";
    Linked();
    CMenuTestScalingValue value;
    value.InstallPlugin(new Tovik::Testing::CTestPlugin(2, 2), "test");
    property->SetValue(value);
    const MenuLines unaware = ShowMenu("", 0);
    EXPECT_EQ(std::find(unaware.begin(), unaware.end(), "Auto Scale Plugin Window [x]"),
              unaware.end());
    for (auto context : {Win::DPI_AWARENESS_CONTEXT_SYSTEM_AWARE,
                         Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2}) {
        Win::SetThreadDpiAwarenessContext(context);
        const MenuLines aware = ShowMenu("", 0);
        EXPECT_EQ(MenuLines(aware.end() - 2, aware.end()),
                  (MenuLines{"-", "Auto Scale Plugin Window [x]"}));
    }
    // A value that does not scale offers nothing.
    Load();
    const MenuLines plain = ShowMenu("", 0);
    EXPECT_EQ(plain.back(), "Track Undo [x]");
}

// A cancelled colour dialog restores the initial colour, every pick inside one capture bracket
// per parameter; a value that is not finite starts as 0.
TEST_F(LoadAudioPluginMenuTest, SelectColorEditsInsideOneBracketPerParameter) {
    Linked(With(FullAttributes(), {{"plugin_color_id", "odd"}}));
    Load();
    MenuTestParamLog red(*params["odd.r"]);
    MenuTestParamLog green(*params["odd.g"]);
    driver.Agent().QueueColor({MenuTestRGB(10, 20, 30), MenuTestRGB(40, 50, 60)}, std::nullopt);
    driver.Agent().QueueMenuLabel("Select Color...");
    action->Execute();
    const auto requests = driver.Agent().TakeRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].color.initial, MenuTestRGB(51, 0, 255));
    EXPECT_EQ(requests[1].color.owner, hostWindow);
    EXPECT_FLOAT_EQ(params["odd.r"]->GetValue(), 51 * 0.003921569f);
    EXPECT_EQ(params["odd.g"]->GetValue(), 0.0);
    EXPECT_FLOAT_EQ(params["odd.b"]->GetValue(), 1.0f);
    EXPECT_EQ(red.calls.front(), '[');
    EXPECT_EQ(red.calls.back(), ']');
    EXPECT_EQ(red.calls.find_first_not_of("V", 1), red.calls.size() - 1) << red.calls;
    EXPECT_NE(red.calls.find("VV"), std::string::npos) << "each pick was written";
    EXPECT_EQ(green.calls.find_first_not_of("V", 1), green.calls.size() - 1) << green.calls;

    // A confirmed colour stays.
    driver.Agent().QueueColor({}, MenuTestRGB(255, 0, 51));
    action->SelectPluginColor();
    EXPECT_FLOAT_EQ(params["odd.r"]->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(params["odd.b"]->GetValue(), 51 * 0.003921569f);
}

// "Remove Plug-in" empties the property and the custom name and resets the linked colour
// parameters, however many are linked.
TEST_F(LoadAudioPluginMenuTest, RemovePluginResetsOnlyTheLinkedColours) {
    Linked(With(LinkedAttributes(), {{"plugin_color_id", "part"}}));
    Load();
    customName->SetValue("Lead");
    params["part.r"]->SetValue(0.9);
    params["part.b"]->SetValue(0.8);
    MenuTestParamLog blue(*params["part.b"]);
    const MenuLines lines = ShowMenu("Remove Plug-in", 0);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "Select Color..."), lines.end());
    EXPECT_EQ(params["part.r"]->GetValue(), 0.25);
    EXPECT_EQ(params["part.b"]->GetValue(), 0.25);
    EXPECT_EQ(blue.calls, "[V]");
    EXPECT_STREQ(customName->GetValue(), "");
    EXPECT_FALSE(action->HasPluginPropertyValue());
    EXPECT_FALSE(action->IsPluginLoaded());
}

// The fixed entries run their operations: bypass both ways with its check mark, undo tracking
// with its parameter, the load error behind "More Info", and the editor centred.
TEST_F(LoadAudioPluginMenuTest, TheFixedEntriesRunTheirOperations) {
    Linked(FullAttributes());
    LoadWith(nullptr, nullptr, &pluginEditor);
    Tovik::Testing::CTestPlugin* plugin = nullptr;
    {
        const auto* value = static_cast<const PH::IAudioPluginPropertyValue*>(
            property->GetValue().GetConstInterface(PH::IAudioPluginPropertyValue::InterfaceGUID));
        plugin = dynamic_cast<Tovik::Testing::CTestPlugin*>(value->GetPlugin()->Get());
    }
    ASSERT_NE(plugin, nullptr);

    ShowMenu("Bypass");
    EXPECT_TRUE(plugin->GetProcessor().IsBypassed());
    EXPECT_EQ(params["bypass"]->GetValue(), 1.0);
    EXPECT_EQ(ShowMenu("Bypass", 0)[1], "Bypass [x]");
    EXPECT_FALSE(plugin->GetProcessor().IsBypassed());
    EXPECT_EQ(params["bypass"]->GetValue(), 0.0);

    params["track"]->SetValue(1.0);
    MenuTestParamLog track(*params["track"]);
    ShowMenu("Track Undo");
    EXPECT_FALSE(action->IsUndoTracking());
    EXPECT_EQ(track.calls, "[V]");
    EXPECT_EQ(params["track"]->GetValue(), 0.0);
    const MenuLines untracked = ShowMenu("", 0);
    EXPECT_NE(std::find(untracked.begin(), untracked.end(), "Track Undo"), untracked.end());

    // "Center Editor" opens the editor when it is not shown, centred over its owner.
    ShowMenu("Center Editor");
    PH::CPluginEditorWindow* window = action->GetEditorWindow();
    ASSERT_TRUE(window && window->IsCreated() && window->IsVisible());
    EXPECT_EQ(params["show"]->GetValue(), 1.0);
    Win::RECT owner{}, centred{};
    Win::GetWindowRect(top, &owner);
    Win::GetWindowRect(window->GetHandle(), &centred);
    EXPECT_NEAR((centred.left + centred.right) / 2, (owner.left + owner.right) / 2, 1);
    EXPECT_EQ(ShowMenu("Hide Editor", 0).front(), "Hide Editor");
    EXPECT_EQ(params["show"]->GetValue(), 0.0);

    // "More Info" shows why the value holds no plug-in.
    property->SetValue(Tovik::Audio::VSTHost::CVSTPluginPropertyValue());
    driver.Agent().QueueMessageBoxAnswer(Win::IDOK);
    ShowMenu("More Info");
    EXPECT_EQ(driver.Agent().UnusedAnswers(), 0u);
}

// "Paste with Map" needs a copied plug-in with its parameter map on the clipboard.
TEST_F(LoadAudioPluginMenuTest, PasteWithMapNeedsTheCopiedMap) {
    Linked(FullAttributes());
    Load();
    const auto pasteEntries = [this] {
        const MenuLines lines = ShowMenu("", 0);
        const auto paste = std::find(lines.begin(), lines.end(), "Paste");
        return paste == lines.end() ? MenuLines{} : MenuLines(paste, paste + 2);
    };
    action->CopyPlugin();
    EXPECT_FALSE(PH::CLoadAudioPluginAction::HasClipboardParamsMap());
    EXPECT_EQ(pasteEntries(), (MenuLines{"Paste", "Paste with Map (off)"}));

    StoreMapping({{{3, 1}}});
    action->CopyPlugin();
    EXPECT_TRUE(PH::CLoadAudioPluginAction::HasClipboardParamsMap());
    EXPECT_EQ(pasteEntries(), (MenuLines{"Paste", "Paste with Map"}));
    PluginHostTest::CPropertyCaptureLog written(*property);
    ShowMenu("Paste with Map");
    EXPECT_NE(written.calls.find('V'), std::string::npos) << written.calls;
}

// The rename dialog edits the custom name at the menu's position and stays with the action.
TEST_F(LoadAudioPluginMenuTest, RenameEditsTheCustomNameWhereTheMenuWasShown) {
    Linked();
    Load();
    driver.MoveToScreen({120, 90});
    ShowMenu();
    EXPECT_EQ(action->GetMenuPosition(), (Tovik::Core::C2DPoint{120, 90}));
    driver.OnIdle([this] {
        Win::HWND dialog =
            action->GetRenameDialog() ? action->GetRenameDialog()->GetHandle() : nullptr;
        ASSERT_NE(dialog, nullptr);
        Win::RECT rect{};
        Win::GetWindowRect(dialog, &rect);
        EXPECT_EQ(rect.left, 120);
        EXPECT_EQ(rect.top, 90);
        driver.TypeText("Lead");
        driver.PressKey(Win::VK_RETURN);
        // The keys were pumped here: a message wakes the dialog's loop, as input would.
        Win::PostMessageW(top, Win::WM_NULL, 0, 0);
    });
    action->RenamePlugin();
    EXPECT_STREQ(customName->GetValue(), "Lead");
    ASSERT_NE(action->GetRenameDialog(), nullptr);
    EXPECT_EQ(action->GetRenameDialog()->GetHandle(), nullptr);
}

// A file chosen in the presets folder's sub-menu is loaded into the load-save object, frees the
// plug-in's assignments, resets the bypass and shows the editor.
TEST_F(LoadAudioPluginMenuTest, AChosenPresetFileIsLoadedAndShown) {
    std::ofstream(folder.Path() + "/Warm.preset") << "x";
    std::ofstream(folder.Path() + "/Cold.preset") << "x";
    Linked(FullAttributes());
    LoadWith(nullptr, nullptr, &pluginEditor);
    StoreMapping({{{3, 1}, {5, 0}}, {{3, 2}}});
    params["bypass"]->SetValue(1.0);

    const MenuLines lines = ShowMenu("Warm");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Select"), lines.end());
    EXPECT_EQ(LoadPluginSubMenu(shown, "Select"), (MenuLines{"Cold", "Warm"}));
    EXPECT_EQ(std::filesystem::path(chosen->GetValue()),
              std::filesystem::path(folder.Path()) / "Warm.preset");
    const auto* table = static_cast<const PH::CParamsMappingTable*>(
        mappingProperty->GetValue().GetConstInterface(PH::CParamsMappingTable::ClassGUID));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetEntry(0).records.size(), 1u);
    EXPECT_TRUE(table->GetEntry(1).records.empty());
    EXPECT_EQ(params["bypass"]->GetValue(), 0.0);
    EXPECT_EQ(params["show"]->GetValue(), 1.0);
    ASSERT_NE(action->GetEditorWindow(), nullptr);
    EXPECT_TRUE(action->GetEditorWindow()->IsCreated());

    // Outside the menu the builder no longer writes the action's current file.
    action->GetPresetsMenuBuilder()->SelectEntry(0);
    EXPECT_EQ(std::filesystem::path(action->GetCurrentFileString().GetValue()).filename(),
              "Warm.preset");
}

// An entry or posted work that executes the action again while its menu is tracked shows no
// second menu; the editor's change bracket is open while the menu is.
TEST_F(LoadAudioPluginMenuTest, ASecondExecuteWhileTheMenuIsTrackedDoesNothing) {
    Linked();
    Load();
    std::string whileTracked;
    driver.OnIdle([this, &whileTracked] {
        whileTracked = editor.calls;
        action->Execute();
    });
    editor.calls.clear();
    ShowMenu();
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(whileTracked, "[");
    EXPECT_EQ(editor.calls, "[]");
    // Afterwards the action shows its menu again.
    ShowMenu();
    EXPECT_EQ(menus, 1);
}

// Without the host widget nothing is shown; without the property nothing is built.
TEST_F(LoadAudioPluginMenuTest, WithoutHostWidgetOrPropertyNothingIsShown) {
    model.objects.RemoveObject("tovikUI.widget");
    Create(LinkedAttributes());
    action->Link(model);
    Load();
    ShowMenu();
    EXPECT_EQ(menus, 0);
    EXPECT_EQ(editor.calls, "");
    action->Unlink();
    ShowMenu();
    EXPECT_EQ(menus, 0);
}

// Keeps the factories that the editor's hook registers, by kind.
class CMenuTestRegistry : public Tovik::AppEngine::ICustomAppModel {
public:
    bool AddCustomActionFactory(const char* name, Tovik::AppEngine::ICustomActionFactory* factory,
                                bool owned) override {
        EXPECT_TRUE(owned);
        factories[name].reset(factory);
        return true;
    }
    void SetVariable(const char*, const char*) override {}

    std::map<std::string, std::unique_ptr<Tovik::AppEngine::ICustomActionFactory>> factories;
};

// The skin kinds that the editor's hook registers, "load_plugin_action" and
// "PluginHost::ShowPluginMenu", make actions that show the menu when the skin executes them,
// inside the skin's change bracket.
TEST_F(LoadAudioPluginMenuTest, TheEditorsSkinKindsShowTheMenu) {
    CMenuTestRegistry registry;
    Tovik::Testing::CFunctionCommand refresh([] {});
    Tovik::AppEngine::CGUISkinData skinUI{nullptr, &model.threadInvoker, nullptr, nullptr};
    PH::RegisterPluginHostActionFactories(registry, skinUI, refresh);
    int gestures = 0;
    Tovik::Testing::CFunctionCommand countGesture([&gestures] { ++gestures; });
    skinUI.GetBeginCaptureEvent().AddListener(&countGesture);
    for (const char* kind : {"load_plugin_action", "PluginHost::ShowPluginMenu"}) {
        SCOPED_TRACE(kind);
        ASSERT_EQ(registry.factories.count(kind), 1u);
        std::unique_ptr<Tovik::AppEngine::ICustomAction> skinAction(
            registry.factories[kind]->CreateAction(LinkedAttributes()));
        skinAction->SetMessageLog(&model.log);
        skinAction->Link(model);
        driver.Agent().TakeRequests();
        skinAction->Execute();
        const auto requests = driver.Agent().TakeRequests();
        ASSERT_EQ(requests.size(), 1u);
        MenuLines lines;
        FlattenLoadPluginMenu(requests[0].menu.Items(), "", 0, lines);
        EXPECT_EQ(lines,
                  (MenuLines{"Load VST...", "Load VST3...", "Paste (off)", "-", "Track Undo [x]"}));
        skinAction->Unlink();
    }
    EXPECT_EQ(gestures, 2);
    skinUI.GetBeginCaptureEvent().RemoveListener(&countGesture);
}

} // namespace LoadPluginMenuTests
