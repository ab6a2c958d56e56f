// The processing options of the load-plugin action: the audio settings record of its linked
// parameters, and the option changes, each one new value written inside one capture bracket.

#include "appengine/actions/ActionTestSupport.h"
#include "appengine/skinui/widget/BorrowingObject.h"
#include "audio/dsp/AudioInit.h"
#include "audio/pluginhost/BuiltInPluginPropertyValue.h"
#include "audio/pluginhost/MappingTableEntries.h"
#include "audio/pluginhost/PropertyCaptureLog.h"
#include "audio/pluginhost/RegisteredTestPlugin.h"
#include "audio/pluginhost/TestPlugin.h"
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"
#include "audio/pluginhost/mapping/ParamsMappingTable.h"
#include "core/clipboard/Clipboard.h"
#include "core/clipboard/ConstBuffer.h"
#include "datamodel/capture/CaptureCustomProperty.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CustomPropertyDelayLoadHandler.h"
#include "gui/widgets/WidgetTestSupport.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/clipboard/ObjectClipboard.h"
#include "support/Mutation.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace LoadPluginOptionsTest {

namespace PH = Tovik::Audio::PluginHost;
namespace Win = Tovik::Platform::Win;
namespace Objects = Tovik::DataModel::Objects;
using Tovik::Audio::DSP::CAudioSettingsRecord;
using Tovik::Containers::CNamedAttributes;
using Tovik::Testing::MakeAttributes;

using COptionsPropertyLog = PluginHostTest::CPropertyCaptureLog;

// A skin model with a plug-in property, the sample rate, the alive switch and a custom name;
// the connected channel counts and the others only when a test adds them.
class LoadAudioPluginActionOptions : public WidgetTest::CFixture {
protected:
    LoadAudioPluginActionOptions() {
        top = WidgetTest::CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300,
                                           200);
        hostWindow = WidgetTest::CreateWidgetWindow(widget, Win::WS_CHILD | Win::WS_VISIBLE, 0, 0,
                                                    40, 30, top);
        property = new Objects::CCaptureCustomProperty;
        model.objects.AddObject("dsp.input_property3",
                                model.factory.CreateCustomPropertyObject(property, true), true);
        AddParam("dsp.sample_rate", 44100.0);
        AddParam("alive", 1.0);
        customName = model.AddString("custom", "");
        model.objects.AddObject("tovikUI.widget",
                                Tovik::AppEngine::NewBorrowingObject<Tovik::GUI::IWidget>(&widget),
                                true);
    }
    ~LoadAudioPluginActionOptions() override {
        if (action)
            action->Unlink();
        action.reset();
        Win::DestroyWindow(top);
    }

    Objects::CCaptureParam* AddParam(const char* id, double value) {
        auto* param = new Objects::CCaptureParam;
        param->m_clipValue = false;
        param->SetValue(value);
        model.objects.AddObject(id, model.factory.CreateParamObject(param, true), true);
        return param;
    }
    PH::CLoadAudioPluginAction& Link() {
        PH::CLoadAudioPluginActionFactory factory(nullptr, nullptr);
        const CNamedAttributes attributes =
            MakeAttributes({{"plugin_property_id", "dsp.input_property3"},
                            {"plugin_custom_name_string_id", "custom"}});
        action.reset(dynamic_cast<PH::CLoadAudioPluginAction*>(factory.CreateAction(attributes)));
        action->SetMessageLog(&model.log);
        EXPECT_TRUE(action->Link(model)) << model.LogText();
        return *action;
    }
    // A value holding a test plug-in of 2 inputs and 6 outputs, with these options.
    void Load(double ratio, int quality, bool infiniteTail) {
        PH::CBuiltInPluginPropertyValue value;
        value.InstallPlugin(new Tovik::Testing::CTestPlugin(2, 6), "test");
        value.SetOversampling(ratio, quality);
        value.SetInfiniteTail(infiniteTail);
        property->SetValue(value);
    }
    const PH::IAudioPluginPropertyValue* Value() const {
        return static_cast<const PH::IAudioPluginPropertyValue*>(
            property->GetValue().GetConstInterface(PH::IAudioPluginPropertyValue::InterfaceGUID));
    }
    const Tovik::Audio::Plugin::IAudioProcessingOptions* Options() const {
        return Tovik::Runtime::QueryConstInterface<Tovik::Audio::Plugin::IAudioProcessingOptions>(
            property->GetValue());
    }

    // The message boxes asked since the last call, as "caption|text".
    std::vector<std::string> TakeBoxes() {
        std::vector<std::string> boxes;
        for (const Win::SAgentRequest& request : driver.Agent().TakeRequests())
            if (request.kind == Win::SAgentRequest::EKind::MessageBox)
                boxes.push_back(request.messageBox.caption + "|" + request.messageBox.text);
        return boxes;
    }

    WidgetTest::CTestWidget widget;
    Tovik::Testing::CTestAppModel model;
    Win::HWND top = nullptr;
    Win::HWND hostWindow = nullptr;
    Objects::CCaptureCustomProperty* property = nullptr;
    Objects::CCaptureString* customName = nullptr;
    std::unique_ptr<PH::CLoadAudioPluginAction> action;
};

// Without block-size and channel parameters: block size 0, channel counts -1, bus counts 0;
// with them, the integer parts of their values.
TEST_F(LoadAudioPluginActionOptions, TheSettingsRecordReadsTheLinkedParameters) {
    CAudioSettingsRecord record;
    record.inputBussesCount = 5;
    EXPECT_EQ(Link().GetAudioInitRecord(record), (CAudioSettingsRecord{44100.0, 0, -1, -1, 0, 0}));

    AddParam("dsp.max_block_size", 512.9);
    AddParam("dsp.connected_inputs_count", 2.0);
    AddParam("dsp.connected_outputs_count", 6.0);
    AddParam("dsp.input_busses_count", 1.0);
    AddParam("dsp.output_busses_count", 3.0);
    action->Unlink();
    EXPECT_EQ(Link().GetAudioInitRecord(record), (CAudioSettingsRecord{44100.0, 512, 2, 6, 1, 3}));
}

// Each choice writes one new value inside one bracket: the quality keeps the ratio and the ratio
// keeps the quality; suspend-on-silence turns the infinite tail over.
TEST_F(LoadAudioPluginActionOptions, OptionChangesWriteOneNewValueEach) {
    Link();
    Load(4.0, 1, false);
    COptionsPropertyLog log(*property);
    const auto* before = &property->GetValue();

    action->SelectOversamplingQuality(2);
    EXPECT_EQ(log.calls, "[V]");
    EXPECT_NE(&property->GetValue(), before);
    EXPECT_EQ(Value()->GetOversamplingRatio(), 4.0);
    EXPECT_EQ(Value()->GetOversamplingQuality(), 2);

    action->SelectOversamplingRatio(8.0);
    EXPECT_EQ(Value()->GetOversamplingRatio(), 8.0);
    EXPECT_EQ(Value()->GetOversamplingQuality(), 2);

    log.calls.clear();
    action->ToggleSuspendOnSilence();
    EXPECT_EQ(log.calls, "[V]");
    EXPECT_TRUE(Options()->IsInfiniteTail());
    action->ToggleSuspendOnSilence();
    EXPECT_FALSE(Options()->IsInfiniteTail());
}

// Without a value that answers the options, the changes write nothing; suspend-on-silence still
// opens and closes its bracket. A built-in plug-in's value has no editor scaling to toggle.
TEST_F(LoadAudioPluginActionOptions, MissingInterfacesChangeNothing) {
    Link();
    COptionsPropertyLog log(*property);
    action->SelectOversamplingRatio(2.0);
    action->SelectOversamplingQuality(0);
    action->ToggleAutoScaleEditor();
    action->ShowAudioIOWindow();
    EXPECT_EQ(log.calls, "");
    action->ToggleSuspendOnSilence();
    EXPECT_EQ(log.calls, "[]");

    Load(1.0, 1, false);
    log.calls.clear();
    action->ToggleAutoScaleEditor();
    EXPECT_EQ(log.calls, "");
}

// With 2 connected inputs and 6 outputs the window offers 6 host channels and is titled after
// the custom name. Closed without a change (by Ok or by the close box) it writes nothing; a
// changed map confirmed by Ok replaces the value, once.
TEST_F(LoadAudioPluginActionOptions, TheIOWindowWritesOnlyAConfirmedChange) {
    AddParam("dsp.connected_inputs_count", 2.0);
    AddParam("dsp.connected_outputs_count", 6.0);
    customName->SetValue("Wah");
    Link();
    Load(1.0, 1, false);
    COptionsPropertyLog log(*property);
    const struct {
        const char* how;
        bool ok;
        bool change;
        const char* written;
    } cases[] = {{"Ok", true, false, ""},
                 {"close box", false, false, ""},
                 {"changed, Ok", true, true, "[V]"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        driver.OnIdle([this, ok = c.ok, change = c.change] {
            Win::HWND dialog = driver.FindWindowByTitle("Wah Audio I/O");
            ASSERT_NE(dialog, nullptr);
            // By their item counts: the input count list (Automatic, 0 to 2 inputs), the output
            // count list (9) and the 8 channel lists ("None" and the host's 6 channels).
            std::map<int, std::vector<Win::HWND>> combos;
            Win::HWND okButton = nullptr;
            for (Win::HWND child = Win::GetWindow(dialog, Win::GW_CHILD); child != nullptr;
                 child = Win::GetWindow(child, Win::GW_HWNDNEXT)) {
                char16_t text[8] = {};
                Win::GetWindowTextW(child, text, 8);
                if (std::u16string(text) == u"Ok")
                    okButton = child;
                else if (const auto count = Win::SendMessageW(child, Win::CB_GETCOUNT, 0, 0);
                         count > 0)
                    combos[static_cast<int>(count)].push_back(child);
            }
            EXPECT_EQ(combos[7].size(), 8u);
            ASSERT_EQ(combos[4].size(), 1u);
            ASSERT_TRUE(!ok || okButton != nullptr);
            if (change) {
                EXPECT_TRUE(driver.ChooseComboItem(combos[4][0], "1 Input"));
            }
            if (ok)
                driver.Click(okButton, {5, 5});
            else
                driver.CloseByUser(dialog);
            Win::PostMessageW(top, Win::WM_NULL, 0, 0);
        });
        action->ShowAudioIOWindow();
        EXPECT_EQ(log.calls, c.written);
    }
    EXPECT_EQ(Value()->GetIOMap().GetInputsCount(), 1);
}

// A built-in plug-in value that finishes loading later: the listener it was given waits here
// for the test to report the finished form, and goes when the registration is deleted. The
// registry makes it as a hosted plug-in value, so that it can be pasted.
class CDelayedPluginValue : public PH::CBuiltInPluginPropertyValue,
                            public Objects::IDynamicPropertyValueDelayLoader {
public:
    static constexpr const char* ClassGUID = "{8B4F2C61-3D7A-4E05-A9B2-6C1D0E8F5A73}";
    using Listener = Tovik::Core::TIArgCommand<Objects::IDynamicPropertyValue*>;

    static void Register() {
        class CFactory : public Tovik::Runtime::IObjectFactory {
        public:
            void* CreateObject(const char* classGUID, const char* interfaceGUID) override {
                if (std::strcmp(classGUID, ClassGUID) != 0 ||
                    std::strcmp(interfaceGUID, PH::IAudioPluginPropertyValue::InterfaceGUID) != 0)
                    return nullptr;
                return static_cast<PH::IAudioPluginPropertyValue*>(new CDelayedPluginValue);
            }
        };
        static CFactory factory;
        static const bool registered = Tovik::Runtime::RegisterObjectFactory(
            ClassGUID, PH::IAudioPluginPropertyValue::InterfaceGUID, &factory);
        (void)registered;
    }

    void* GetInterface(const char* interfaceGUID) override {
        if (interfaceGUID != nullptr &&
            std::strcmp(interfaceGUID, IDynamicPropertyValueDelayLoader::InterfaceGUID) == 0)
            return static_cast<IDynamicPropertyValueDelayLoader*>(this);
        return CBuiltInPluginPropertyValue::GetInterface(interfaceGUID);
    }
    Objects::IDynamicPropertyValue* Clone() const override {
        return new CDelayedPluginValue(*this);
    }
    const char* GetClassGUID() const override { return ClassGUID; }
    Tovik::Core::IDestroy* Listen(Listener* listener) override {
        s_listener = listener;
        struct SRegistration : Tovik::Core::IDestroy {
            ~SRegistration() override { s_listener = nullptr; }
        };
        return new SRegistration;
    }

    static inline Listener* s_listener = nullptr;
};

// The delay-load handler follows the value a paste or an option change writes (a plain write
// binds nothing): while that value still loads, a paste reports no load error, and its finished
// form goes into the property.
TEST_F(LoadAudioPluginActionOptions, TheDelayLoadHandlerFollowsPastedAndChangedValues) {
    CDelayedPluginValue::Register();
    Link();
    property->SetValue(CDelayedPluginValue());
    EXPECT_EQ(CDelayedPluginValue::s_listener, nullptr);
    action->CopyPlugin();
    action->PastePlugin();
    ASSERT_NE(CDelayedPluginValue::s_listener, nullptr);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});

    auto* finished = new PH::CBuiltInPluginPropertyValue;
    finished->SetOversampling(4.0, 0);
    CDelayedPluginValue::s_listener->Execute(finished);
    EXPECT_EQ(CDelayedPluginValue::s_listener, nullptr);
    ASSERT_NE(Value(), nullptr);
    EXPECT_EQ(Value()->GetOversamplingRatio(), 4.0);

    property->SetValue(CDelayedPluginValue());
    action->SelectOversamplingQuality(2);
    EXPECT_NE(CDelayedPluginValue::s_listener, nullptr);
    action->Unlink();
    EXPECT_EQ(CDelayedPluginValue::s_listener, nullptr);
}

// The "PluginName" text ends at its first zero byte or at the buffer's end, whoever wrote it.
TEST(LoadAudioPluginClipboardNameTest, TheNameIsBoundedByTheBuffer) {
    class CNameBuffer : public Tovik::Core::IConstBuffer {
    public:
        explicit CNameBuffer(std::string bytes)
            : m_bytes(std::move(bytes)) {}
        const void* GetData() const override { return m_bytes.data(); }
        int GetSize() const override { return static_cast<int>(m_bytes.size()); }

    private:
        std::string m_bytes;
    };
    const struct {
        std::string bytes;
        const char* text;
    } cases[] = {{std::string("Wah\0", 4), "Wah"},
                 {"Wah", "Wah"},
                 {std::string("W\0ah\0", 6), "W"},
                 {std::string("\0", 1), ""},
                 {"", ""}};
    for (const auto& c : cases) {
        const CNameBuffer buffer(c.bytes);
        EXPECT_EQ(PH::ReadPluginNameClipboardText(&buffer), c.text) << c.bytes.size();
    }
    EXPECT_EQ(PH::ReadPluginNameClipboardText(nullptr), "");
}

// Copy and paste bring back the plug-in's value with its options and the custom name; a
// clipboard without the name data pastes an empty name, and one without a plug-in nothing.
TEST_F(LoadAudioPluginActionOptions, CopyAndPasteBringBackTheValueAndTheName) {
    Link();
    Load(2.0, 2, true);
    customName->SetValue("Wah");
    action->CopyPlugin();
    customName->SetValue("Other");
    property->SetValue(property->GetInfo().GetDefault());
    ASSERT_EQ(Value(), nullptr);

    action->PastePlugin();
    ASSERT_NE(Value(), nullptr);
    // The test plug-in is not one the registry makes: the pasted value reports its load error.
    const std::vector<std::string> boxes = TakeBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Error Loading ", 0), 0u) << boxes[0];
    EXPECT_EQ(Value()->GetOversamplingRatio(), 2.0);
    EXPECT_EQ(Value()->GetOversamplingQuality(), 2);
    EXPECT_STREQ(customName->GetValue(), "Wah");

    // The value alone on the clipboard.
    Tovik::System::IClipboard* system = Tovik::System::GetClipboard();
    Tovik::Serialization::CObjectClipboard clipboard(system);
    ASSERT_TRUE(clipboard.Clear());
    ASSERT_TRUE(clipboard.CopyTypedObject(property->GetValue(),
                                          PH::IAudioPluginPropertyValue::InterfaceGUID, nullptr));
    action->PastePlugin();
    EXPECT_STREQ(customName->GetValue(), "");

    ASSERT_TRUE(system->Clear());
    COptionsPropertyLog log(*property);
    customName->SetValue("Kept");
    action->PastePlugin();
    EXPECT_EQ(log.calls, "");
    EXPECT_STREQ(customName->GetValue(), "Kept");
}

// "Cut" leaves the clipboard filled and the property holding the empty value, set in one
// bracket, with the custom name emptied; pasting brings the plug-in back.
TEST_F(LoadAudioPluginActionOptions, CutLeavesTheClipboardFilledAndThePropertyEmpty) {
    Link();
    Load(1.0, 1, false);
    customName->SetValue("Wah");
    {
        COptionsPropertyLog log(*property);
        action->CutPlugin();
        EXPECT_EQ(log.calls, "[V]");
    }
    EXPECT_EQ(Value(), nullptr);
    EXPECT_STREQ(customName->GetValue(), "");
    action->PastePlugin();
    EXPECT_NE(Value(), nullptr);
    EXPECT_STREQ(customName->GetValue(), "Wah");
}

// The plug-in's mapped parameters go to the clipboard entry by entry, record by record ("item"
// list of "PluginParamsMap"); other plug-ins' records stay out, and without any none is written.
TEST_F(LoadAudioPluginActionOptions, CopyPutsThisPluginsMappedParametersInOrder) {
    auto* mapping = new Objects::CCaptureCustomProperty;
    model.objects.AddObject("map", model.factory.CreateCustomPropertyObject(mapping, true), true);
    PH::CParamsMappingTable table;
    table.Grow(3);
    // The action's mapping index is the number its property id ends with: 3.
    table.GetEntry(0).Add(3, 4);
    table.GetEntry(1).Add(5, 9);
    table.GetEntry(2).Add(3, 7);
    table.GetEntry(2).Add(3, 2);
    mapping->SetValue(table);
    PH::CLoadAudioPluginActionFactory factory(nullptr, nullptr);
    action.reset(dynamic_cast<PH::CLoadAudioPluginAction*>(factory.CreateAction(MakeAttributes(
        {{"plugin_property_id", "dsp.input_property3"}, {"param_mapping_property_id", "map"}}))));
    ASSERT_TRUE(action->Link(model)) << model.LogText();
    Load(1.0, 1, false);

    action->CopyPlugin();
    Tovik::Serialization::CObjectClipboard clipboard(Tovik::System::GetClipboard());
    std::vector<int> items;
    Tovik::Serialization::TStdContainerDeSerializer<int, std::vector<int>> reader(items, "item");
    ASSERT_TRUE(clipboard.PasteObject(reader, nullptr, "PluginParamsMap"));
    EXPECT_EQ(items, (std::vector<int>{4, 7, 2}));

    PH::CParamsMappingTable others;
    others.Grow(1);
    others.GetEntry(0).Add(5, 1);
    mapping->SetValue(others);
    action->CopyPlugin();
    EXPECT_FALSE(clipboard.HasObject(nullptr, "PluginParamsMap"));
}

// An action with three mapping controls over a plug-in that the registry makes again from its
// state (this plug-in's mapping index is 3, another plug-in's 5).
class LoadAudioPluginActionPasteMap : public LoadAudioPluginActionOptions {
protected:
    using Entries = Tovik::Testing::MappingEntries;

    LoadAudioPluginActionPasteMap() {
        Tovik::Testing::CRegisteredTestPluginFactory::Register();
        mapping = new Objects::CCaptureCustomProperty;
        model.objects.AddObject("map", model.factory.CreateCustomPropertyObject(mapping, true),
                                true);
        for (const char* id : {"k0", "k1", "k2"})
            AddParam(id, 0.0);
    }
    void LinkMapped() {
        PH::CLoadAudioPluginActionFactory factory(nullptr, nullptr);
        action.reset(dynamic_cast<PH::CLoadAudioPluginAction*>(
            factory.CreateAction(MakeAttributes({{"plugin_property_id", "dsp.input_property3"},
                                                 {"plugin_custom_name_string_id", "custom"},
                                                 {"param_mapping_property_id", "map"},
                                                 {"mapping_parameters_ids", "k0;k1;k2"}}))));
        action->SetMessageLog(&model.log);
        ASSERT_TRUE(action->Link(model)) << model.LogText();
        PH::CBuiltInPluginPropertyValue value;
        ASSERT_TRUE(value.Load(Tovik::Testing::CRegisteredTestPlugin::ClassGUID));
        property->SetValue(value);
    }
    void StoreMap(const Entries& entries) {
        Tovik::Testing::StoreMappingEntries(*mapping, entries);
    }
    Entries StoredMap() const { return Tovik::Testing::ReadMappingEntries(*mapping); }

    Objects::CCaptureCustomProperty* mapping = nullptr;
};

// A pasted plug-in starts without assignments, also when it is the plug-in just copied; the other
// plug-in's stay. It loads, so no load-error box shows and its editor is shown.
TEST_F(LoadAudioPluginActionPasteMap, PastingClearsThisPluginsAssignmentsEvenForTheSamePlugin) {
    LinkMapped();
    StoreMap({{{3, 4}, {5, 1}}, {{3, 7}}});
    action->CopyPlugin();
    action->PastePlugin();
    EXPECT_EQ(StoredMap(), (Entries{{{5, 1}}, {}}));
    EXPECT_TRUE(action->IsPluginLoaded());
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
    EXPECT_NE(action->GetEditorWindow(), nullptr);

    // Removing the plug-in frees them as well.
    StoreMap({{{3, 4}, {5, 1}}, {{3, 7}}});
    action->RemovePlugin();
    EXPECT_EQ(StoredMap(), (Entries{{{5, 1}}, {}}));
}

// "Paste with Map" gives the copied parameters (4, 7, 2) in order to the controls left free, as
// one change of the table after the paste's own; the first that finds none stops the rest and
// is reported. Without a map on the clipboard it only pastes.
TEST_F(LoadAudioPluginActionPasteMap, PasteWithMapAssignsTheCopiedParametersToFreeControls) {
    const char* const incomplete = "Incomplete Parameter Mapping|Could not map all parameters: "
                                   "all controls are already assigned.";
    const struct {
        const char* what;
        Entries before;
        Entries after;
        std::vector<std::string> boxes;
    } cases[] = {
        {"two free controls for three",
         {{{5, 1}}, {{3, 4}}, {{3, 7}, {3, 2}}},
         {{{5, 1}}, {{3, 4}}, {{3, 7}}},
         {incomplete}},
        {"three free controls",
         {{{3, 4}}, {}, {{3, 7}, {3, 2}}},
         {{{3, 4}}, {{3, 7}}, {{3, 2}}},
         {}},
        {"a parameter two controls held takes two again",
         {{{3, 4}}, {{3, 4}}, {{5, 1}}},
         {{{3, 4}}, {{3, 4}}, {{5, 1}}},
         {}},
    };
    LinkMapped();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StoreMap(c.before);
        action->CopyPlugin();
        COptionsPropertyLog log(*mapping);
        action->PastePluginWithMap();
        EXPECT_EQ(log.calls, "[V][V]");
        EXPECT_EQ(StoredMap(), c.after);
        const auto requests = driver.Agent().TakeRequests();
        ASSERT_EQ(requests.size(), c.boxes.size());
        if (!c.boxes.empty()) {
            EXPECT_EQ(requests[0].messageBox.caption + "|" + requests[0].messageBox.text,
                      c.boxes[0]);
            EXPECT_EQ(requests[0].messageBox.owner, hostWindow);
        }
    }

    // The value alone on the clipboard: pasted, and this plug-in's assignment freed.
    StoreMap({{{3, 4}}, {{5, 1}}});
    {
        Tovik::Serialization::CObjectClipboard clipboard(Tovik::System::GetClipboard());
        ASSERT_TRUE(clipboard.Clear());
        ASSERT_TRUE(clipboard.CopyTypedObject(
            property->GetValue(), PH::IAudioPluginPropertyValue::InterfaceGUID, nullptr));
    }
    action->PastePluginWithMap();
    EXPECT_EQ(StoredMap(), (Entries{{}, {{5, 1}}}));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
}

// Mutated clipboard contents (the value's data, the name without its terminator, the parameter
// map's counts and kinds) paste, with and without the map, without a crash or a sanitizer
// report.
TEST_F(LoadAudioPluginActionPasteMap, MutatedClipboardContentsPasteSafely) {
    LinkMapped();
    StoreMap({{{3, 4}}, {{5, 1}}, {{3, 2}}});
    customName->SetValue("Wah");
    action->CopyPlugin();
    Tovik::System::IClipboard* system = Tovik::System::GetClipboard();
    std::vector<std::pair<std::string, std::string>> stored;
    {
        const std::unique_ptr<Tovik::Containers::IConstValueIterator<const char*>> formats(
            system->CreateFormatsIterator());
        ASSERT_NE(formats, nullptr);
        for (formats->First(); !formats->IsEnd(); formats->Next())
            stored.emplace_back(formats->GetValue(), "");
    }
    for (auto& [format, data] : stored) {
        const std::unique_ptr<Tovik::Core::IConstBuffer> buffer(system->GetData(format.c_str()));
        ASSERT_NE(buffer, nullptr) << format;
        data.assign(static_cast<const char*>(buffer->GetData()),
                    static_cast<std::size_t>(buffer->GetSize()));
    }
    ASSERT_GE(stored.size(), 3u);

    Tovik::Testing::CMutator mutator;
    for (Tovik::Testing::CFuzzBudget budget(400); budget.Next();) {
        const std::size_t mutated = static_cast<std::size_t>(budget.GetCount()) % stored.size();
        ASSERT_TRUE(system->Clear());
        for (std::size_t i = 0; i < stored.size(); ++i) {
            const std::string data =
                i == mutated ? mutator.Mutate(stored[i].second) : stored[i].second;
            if (!data.empty())
                system->SetData(data.data(), static_cast<int>(data.size()),
                                stored[i].first.c_str());
        }
        if (budget.GetCount() % 2 == 0)
            action->PastePluginWithMap();
        else
            action->PastePlugin();
        driver.Agent().TakeRequests();
    }
}

} // namespace LoadPluginOptionsTest
