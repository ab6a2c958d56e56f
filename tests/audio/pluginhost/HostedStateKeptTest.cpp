// A hosted plug-in that cannot give or take its state never costs its slot that state: the slot
// writes back the record it last knew (or none, with its path and name) and answers true, a
// reload starts from that record or from the plug-in's own defaults, and a record the plug-in
// refuses or meets failed is kept in its place and written back as it was, until the user changes
// the plug-in. A plug-in that keeps no optional state (a controller without a state of its own,
// no parameters) is sound. VST2 and VST3 values over the test plug-ins, loaded in this process.

#include "audio/dsp/AudioInit.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "audio/pluginhost/HostedPluginMessages.h"
#include "audio/pluginhost/ModuleLoading.h"
#include "audio/pluginhost/PluginLoaderTestSupport.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"
#include "audio/pluginhost/vst3/VST3PluginPropertyValue.h"
#include "core/files/TempFolder.h"
#include "core/log/MessageLog.h"
#include "plugins/vst2/Vst2TestControl.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace Vst2 = Tovik::Testing::Vst2;
namespace Vst3 = Tovik::Testing::Vst3;
namespace PH = Tovik::Audio::PluginHost;
using Tovik::Audio::Plugin::IAudioPlugin;
using Tovik::Audio::VST3Host::CVST3PluginPropertyValue;
using Tovik::Audio::VSTHost::CVSTPluginAdapter;
using Tovik::Audio::VSTHost::CVSTPluginPropertyValue;
using CValue = PH::CAudioPluginPropertyValue;

std::string StateWrite(const CValue& value, bool& ok) {
    Tovik::Serialization::CXmlDataObject document("v", 0);
    ok = value.Serialize(document);
    char* text = nullptr;
    document.ToString(text);
    const std::unique_ptr<char[]> owned(text);
    return text ? text : "";
}

bool StateRead(CValue& value, const std::string& text) {
    Tovik::Serialization::CXmlDataObject document("v", 0);
    EXPECT_TRUE(document.Parse(text.c_str())) << text;
    return value.DeSerialize(document);
}

IAudioPlugin* StateHeld(const CValue& value) {
    return value.GetPlugin() != nullptr ? value.GetPlugin()->Get() : nullptr;
}

AEffect* StateEffect(const CValue& value) {
    auto* adapter = dynamic_cast<CVSTPluginAdapter*>(StateHeld(value));
    return adapter != nullptr ? adapter->GetEffect() : nullptr;
}

double StateParam(const CValue& value, int index) {
    IAudioPlugin* plugin = StateHeld(value);
    return plugin ? plugin->GetAudioProcessor()->GetParams()->GetItem(index)->GetValue() : -1.0;
}

std::vector<std::string> StateMessages(const CValue& value) {
    struct CLog final : Tovik::Core::IMessageLog {
        void LogMessage(int, const char* text, unsigned) override { texts.emplace_back(text); }
        std::vector<std::string> texts;
    } log;
    if (PH::IHostedPluginMessages* source = PH::GetHostedPluginMessages(StateHeld(value)))
        source->TakeHostedPluginMessages(log);
    return log.texts;
}

// The settings of a host that prepares its plug-ins: a value told them prepares its plug-in.
Tovik::Audio::DSP::CAudioSettingsRecord StatePrepared() {
    Tovik::Audio::DSP::CAudioSettingsRecord settings;
    settings.sampleRate = 44100.0;
    settings.maxBlockSize = 64;
    settings.connectedInputsCount = 2;
    settings.connectedOutputsCount = 2;
    return settings;
}

// The control functions of the test libraries, through references of the test's own.
struct CStateLibraries {
    CStateLibraries()
        : gain(PH::LoadModule(TOVIK_TEST_VST2_GAIN, nullptr))
        , synth(PH::LoadModule(TOVIK_TEST_VST2_SYNTH, nullptr))
        , module(dlopen(TOVIK_TEST_VST3_GAIN, RTLD_NOW)) {}
    ~CStateLibraries() {
        Vst3(Vst3::kControlThrowOn, 0, nullptr);
        Vst3(Vst3::kControlFailComponentState, 0, nullptr);
        Vst3(Vst3::kControlControllerState, Steinberg::kResultOk, nullptr);
        Vst3(Vst3::kControlComponentState, Steinberg::kResultOk, nullptr);
        Vst3(Vst3::kControlQuiet, 0, nullptr);
        dlclose(module);
        PH::FreeModule(synth);
        PH::FreeModule(gain);
    }
    CStateLibraries(const CStateLibraries&) = delete;
    CStateLibraries& operator=(const CStateLibraries&) = delete;

    // The control function of the library the effect is of.
    VstIntPtr Vst2(PH::ModuleHandle library, AEffect* effect, VstInt32 command, VstInt32 index,
                   VstIntPtr value) const {
        auto control =
            reinterpret_cast<Vst2::ControlProc>(PH::GetModuleProc(library, Vst2::kControlProcName));
        return control != nullptr ? control(effect, command, index, value, nullptr) : -1;
    }
    std::intptr_t Vst3(Steinberg::int32 command, std::intptr_t value, const char* call) const {
        auto control = reinterpret_cast<Vst3::ControlProc>(dlsym(module, Vst3::kControlProcName));
        return control != nullptr ? control(command, value, const_cast<char*>(call)) : -1;
    }

    PH::ModuleHandle gain;
    PH::ModuleHandle synth;
    void* module;
};

class HostedStateKeptTest : public ::testing::Test {
protected:
    HostedStateKeptTest() { Tovik::Testing::PluginTestProgramsFolder(); }

    Tovik::Tests::CTempFolder folder;
    std::optional<Tovik::Tests::CScopedEnvironment> inProcess{std::in_place, "TOVIK_PLUGIN_SCANNER",
                                                              (folder / "no-scanner").c_str()};
    CStateLibraries libraries;
};

std::unique_ptr<CValue> LoadVst2(const char* path) {
    auto value = std::make_unique<CVSTPluginPropertyValue>();
    EXPECT_TRUE(value->Load(path, 0)) << path;
    return value;
}

std::unique_ptr<CValue> LoadVst3() {
    auto value = std::make_unique<CVST3PluginPropertyValue>();
    EXPECT_TRUE(value->Load(TOVIK_TEST_VST3_GAIN, Steinberg::FUID(Vst3::kGainComponentClassId)));
    return value;
}

// The VST3 gain plug-in, prepared, bypassed and at the given gain, and the record it saves.
struct SSavedVst3 {
    std::unique_ptr<CValue> value;
    std::string text;
};
SSavedVst3 SaveBypassedVst3(double gainDb) {
    SSavedVst3 saved{LoadVst3(), {}};
    saved.value->Init(StatePrepared());
    StateHeld(*saved.value)->GetAudioProcessor()->SetBypass(true);
    StateHeld(*saved.value)->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(gainDb);
    bool ok = false;
    saved.text = StateWrite(*saved.value, ok);
    EXPECT_TRUE(ok);
    EXPECT_NE(saved.text.find("savedState=\"1\""), std::string::npos) << saved.text;
    return saved;
}

// Whatever makes the plug-in's save fail, a slot whose plug-in saved once writes that save
// again, and one whose plug-in never saved writes its path and name without a record; both
// answer true. The record written back restores into a healthy plug-in.
TEST_F(HostedStateKeptTest, ASlotWhosePluginCannotSaveWritesTheRecordItLastKnew) {
    const CStateLibraries& lib = libraries;
    const struct {
        const char* what;
        std::function<std::unique_ptr<CValue>()> load;
        std::function<void(CValue&)> breakSave;
        std::function<void()> mend;
    } cases[] = {
        {"a VST2 effect throwing in its chunk save", [] { return LoadVst2(TOVIK_TEST_VST2_SYNTH); },
         [&](CValue& v) {
             lib.Vst2(lib.synth, StateEffect(v), Vst2::kControlThrowOn, effGetChunk, 1);
         },
         [] {
         }},
        {"a VST2 effect giving a chunk it cannot have",
         [] { return LoadVst2(TOVIK_TEST_VST2_SYNTH); },
         [&](CValue& v) { lib.Vst2(lib.synth, StateEffect(v), Vst2::kControlRefuseChunk, 0, 100); },
         [] {
         }},
        {"a VST2 effect that failed as it was prepared",
         [] { return LoadVst2(TOVIK_TEST_VST2_GAIN); },
         [&](CValue& v) {
             lib.Vst2(lib.gain, StateEffect(v), Vst2::kControlThrowOn, effSetSampleRate, 1);
             v.Init(StatePrepared());
         },
         [] {
         }},
        {"a VST3 component answering an error", [] { return LoadVst3(); },
         [&](CValue&) { lib.Vst3(Vst3::kControlFailComponentState, 1, nullptr); },
         [&] {
             lib.Vst3(Vst3::kControlFailComponentState, 0, nullptr);
         }},
        {"a VST3 component throwing in its save", [] { return LoadVst3(); },
         [&](CValue&) { lib.Vst3(Vst3::kControlThrowOn, 0, "component.getState"); },
         [&] {
             lib.Vst3(Vst3::kControlThrowOn, 0, nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CValue> known = c.load();
        std::unique_ptr<CValue> fresh = c.load();
        ASSERT_TRUE(StateHeld(*known) && StateHeld(*fresh));
        StateHeld(*known)->GetAudioProcessor()->SetBypass(true);
        bool ok = false;
        const std::string good = StateWrite(*known, ok);
        ASSERT_TRUE(ok);

        c.breakSave(*known);
        c.breakSave(*fresh);
        EXPECT_EQ(StateWrite(*known, ok), good);
        EXPECT_TRUE(ok);
        const std::string bare = StateWrite(*fresh, ok);
        EXPECT_TRUE(ok);
        EXPECT_NE(bare.find("savedState=\"0\""), std::string::npos) << bare;
        EXPECT_NE(bare.find("pluginName=\""), std::string::npos) << bare;
        // The user hears of it once, from the failure's own message or the save's.
        EXPECT_EQ(StateMessages(*known).size(), 1u);
        EXPECT_TRUE(StateMessages(*known).empty());
        c.mend();

        std::unique_ptr<CValue> restored = c.load();
        EXPECT_TRUE(StateRead(*restored, good));
        ASSERT_NE(StateHeld(*restored), nullptr);
        EXPECT_TRUE(StateHeld(*restored)->GetAudioProcessor()->IsBypassed());
    }
}

// A plug-in reloaded after it failed (the oversampling choice reloads it) starts from the record
// last known of it, or from its own defaults when none is known: never from an empty record.
TEST_F(HostedStateKeptTest, APluginReloadedAfterAFailureStartsFromTheLastRecordOrItsDefaults) {
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved once" : "never saved");
        std::unique_ptr<CValue> value = LoadVst2(TOVIK_TEST_VST2_GAIN);
        StateHeld(*value)->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(0.75);
        StateHeld(*value)->GetAudioProcessor()->GetParams()->GetItem(1)->SetValue(1.0);
        bool ok = false;
        if (saved)
            StateWrite(*value, ok);
        libraries.Vst2(libraries.gain, StateEffect(*value), Vst2::kControlThrowOn, effSetSampleRate,
                       1);
        value->Init(StatePrepared());
        StateMessages(*value);

        value->SetOversampling(2.0, 1);
        ASSERT_NE(StateHeld(*value), nullptr);
        // The gain's defaults are 0.5 and 0.
        EXPECT_DOUBLE_EQ(StateParam(*value, 0), saved ? 0.75 : 0.5);
        EXPECT_DOUBLE_EQ(StateParam(*value, 1), saved ? 1.0 : 0.0);
    }
}

// The state of a VST2 gain whose gain is 0.75, as another plug-in's record: its identifier is
// not the gain's. Empty when the gain wrote no identifier.
std::string ForeignGainRecord(CValue& gain) {
    StateHeld(gain)->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(0.75);
    bool ok = false;
    std::string text = StateWrite(gain, ok);
    const std::string id = "uniqueID=\"" + std::to_string(Vst2::kGainId) + "\"";
    const std::size_t at = text.find(id);
    if (at == std::string::npos)
        return {};
    return text.replace(at, id.size(), "uniqueID=\"12345\"");
}

// A record the plug-in refuses (another plug-in's) or meets failed (it threw as it was prepared)
// leaves the slot with its plug-in and answers true; the record is written back as it was, and
// the user is told once.
TEST_F(HostedStateKeptTest, ARecordThePluginRefusesIsKeptInItsPlaceAndWrittenBack) {
    bool ok = false;
    {
        SCOPED_TRACE("another plug-in's record");
        std::unique_ptr<CValue> source = LoadVst2(TOVIK_TEST_VST2_GAIN);
        const std::string text = ForeignGainRecord(*source);
        ASSERT_FALSE(text.empty());

        std::unique_ptr<CValue> target = LoadVst2(TOVIK_TEST_VST2_GAIN);
        EXPECT_TRUE(StateRead(*target, text));
        ASSERT_NE(StateHeld(*target), nullptr);
        EXPECT_DOUBLE_EQ(StateParam(*target, 0), 0.5) << "the plug-in keeps its own";
        EXPECT_EQ(StateMessages(*target).size(), 1u);
        EXPECT_EQ(StateWrite(*target, ok), text);
        EXPECT_TRUE(ok);
        // A record it takes replaces the kept one.
        EXPECT_TRUE(StateRead(*target, StateWrite(*source, ok)));
        EXPECT_DOUBLE_EQ(StateParam(*target, 0), 0.75);
        EXPECT_EQ(StateWrite(*target, ok), StateWrite(*source, ok));
    }
    {
        SCOPED_TRACE("a plug-in that throws as it is prepared");
        std::unique_ptr<CValue> source = LoadVst3();
        StateHeld(*source)->GetAudioProcessor()->SetBypass(true);
        const std::string text = StateWrite(*source, ok);
        ASSERT_TRUE(ok);
        auto target = std::make_unique<CVST3PluginPropertyValue>();
        target->Init(StatePrepared());
        libraries.Vst3(Vst3::kControlThrowOn, 0, "component.setupProcessing");
        EXPECT_TRUE(StateRead(*target, text));
        libraries.Vst3(Vst3::kControlThrowOn, 0, nullptr);
        ASSERT_NE(StateHeld(*target), nullptr);
        EXPECT_EQ(StateMessages(*target).size(), 1u);
        EXPECT_EQ(StateWrite(*target, ok), text);
        EXPECT_TRUE(ok);
        // Reloaded, the plug-in gets the record.
        EXPECT_TRUE(target->Reload());
        ASSERT_NE(StateHeld(*target), nullptr);
        EXPECT_TRUE(StateHeld(*target)->GetAudioProcessor()->IsBypassed());
    }
}

// A refused record stands for the plug-in only until the user changes it: from a parameter
// gesture, an edit in its editor or a program change on, the slot saves the plug-in's own state,
// and a reload (the oversampling choice, the editor's scaling) hands that over.
TEST_F(HostedStateKeptTest, ARefusedRecordStandsOnlyUntilTheUserChangesThePlugin) {
    bool ok = false;
    std::unique_ptr<CValue> source = LoadVst2(TOVIK_TEST_VST2_GAIN);
    const std::string foreign = ForeignGainRecord(*source);
    ASSERT_FALSE(foreign.empty());
    const std::string id = "uniqueID=\"" + std::to_string(Vst2::kGainId) + "\"";

    // Each change leaves the gain at 0.25, the "Quiet" program's.
    const struct {
        const char* what;
        std::function<void(CValue&)> change;
    } cases[] = {
        {"a parameter gesture",
         [](CValue& v) {
             auto* param = StateHeld(v)->GetAudioProcessor()->GetParams()->GetItem(0);
             param->BeginCapture();
             param->SetValue(0.25);
             param->EndCapture();
         }},
        {"an edit in its editor",
         [](CValue& v) {
             AEffect* effect = StateEffect(v);
             effect->setParameter(effect, 0, 0.25f);
             CVSTPluginAdapter::HostCallback(effect, audioMasterAutomate, 0, 0, nullptr, 0.25f);
         }},
        {"a program change",
         [](CValue& v) {
             StateHeld(v)->GetPresets()->GetItem(1)->Load();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CValue> target = LoadVst2(TOVIK_TEST_VST2_GAIN);
        EXPECT_TRUE(StateRead(*target, foreign));
        StateMessages(*target);
        EXPECT_EQ(StateWrite(*target, ok), foreign) << "until the user changes the plug-in";

        c.change(*target);
        const std::string own = StateWrite(*target, ok);
        EXPECT_TRUE(ok);
        EXPECT_NE(own.find(id), std::string::npos) << own;
        std::unique_ptr<CValue> restored = LoadVst2(TOVIK_TEST_VST2_GAIN);
        EXPECT_TRUE(StateRead(*restored, own));
        EXPECT_DOUBLE_EQ(StateParam(*restored, 0), 0.25);

        target->SetOversampling(2.0, 1);
        EXPECT_DOUBLE_EQ(StateParam(*target, 0), 0.25);
        dynamic_cast<PH::IPluginEditorScaling&>(*target).SetAutoScaleEditor(true);
        EXPECT_DOUBLE_EQ(StateParam(*target, 0), 0.25);
        EXPECT_TRUE(StateMessages(*target).empty());
    }
}

// A VST3 plug-in whose controller keeps no state of its own (its getState answers
// kNotImplemented, as the interface's base controller does, or kResultFalse) is sound: its record
// is complete without the controller's chunk and restores, "Save Preset As..." writes a file
// that loads, an oversampling reload keeps its running state, and the user is told nothing. A
// controller that keeps a state is the peer.
TEST_F(HostedStateKeptTest, AVST3ControllerWithoutAStateOfItsOwnIsNoFailure) {
    const double kGainDb = -6.0;
    for (const Steinberg::tresult answer :
         {Steinberg::kResultOk, Steinberg::kNotImplemented, Steinberg::kResultFalse}) {
        SCOPED_TRACE(answer);
        libraries.Vst3(Vst3::kControlControllerState, answer, nullptr);
        auto [value, text] = SaveBypassedVst3(kGainDb);
        EXPECT_EQ(text.find("controllerChunk") != std::string::npos, answer == Steinberg::kResultOk)
            << text;

        std::unique_ptr<CValue> restored = LoadVst3();
        EXPECT_TRUE(StateRead(*restored, text));
        EXPECT_TRUE(StateHeld(*restored)->GetAudioProcessor()->IsBypassed());
        EXPECT_DOUBLE_EQ(StateParam(*restored, 0), kGainDb);

        const std::string preset = folder / "gain.vstpreset";
        EXPECT_TRUE(StateHeld(*value)->GetPresetFileSaver()->Save(preset.c_str()));
        EXPECT_TRUE(StateHeld(*restored)->GetPresetFileLoader()->Load(preset.c_str()));
        EXPECT_DOUBLE_EQ(StateParam(*restored, 0), kGainDb);

        value->SetOversampling(2.0, 1);
        ASSERT_NE(StateHeld(*value), nullptr);
        EXPECT_TRUE(StateHeld(*value)->GetAudioProcessor()->IsBypassed());
        EXPECT_DOUBLE_EQ(StateParam(*value, 0), kGainDb);
        EXPECT_TRUE(StateMessages(*value).empty());
    }
}

// A VST3 plug-in whose component keeps no state of its own (its getState answers
// kNotImplemented, as the interface's base component does) and whose controller keeps it all is
// saved whole: its record is the controller's chunk, which restores the values into the
// controller and hands them to the component; "Save Preset As..." writes a file that loads; the
// user is told nothing. Only a plug-in with no state on either side fails to save, and the box
// then says the slot had none to keep.
TEST_F(HostedStateKeptTest, AVST3ComponentWithoutAStateOfItsOwnIsSavedFromItsController) {
    const double kGainDb = -6.0;
    libraries.Vst3(Vst3::kControlComponentState, Steinberg::kNotImplemented, nullptr);
    auto [value, text] = SaveBypassedVst3(kGainDb);
    EXPECT_NE(text.find("controllerChunk"), std::string::npos) << text;
    EXPECT_TRUE(StateMessages(*value).empty());

    bool ok = false;
    std::vector<std::string> log;
    libraries.Vst3(Vst3::kControlTakeLog, 0, reinterpret_cast<const char*>(&log));
    std::unique_ptr<CValue> restored = LoadVst3();
    EXPECT_TRUE(StateRead(*restored, text));
    EXPECT_TRUE(StateHeld(*restored)->GetAudioProcessor()->IsBypassed());
    EXPECT_DOUBLE_EQ(StateParam(*restored, 0), kGainDb);
    // Its next save hands the component the values it took from no chunk of its own.
    EXPECT_EQ(StateWrite(*restored, ok), text);
    log.clear();
    libraries.Vst3(Vst3::kControlTakeLog, 0, reinterpret_cast<const char*>(&log));
    const auto delivered = std::find_if(log.begin(), log.end(), [](const std::string& call) {
        return call.rfind("component.process 0", 0) == 0 &&
               call.find(" p100=") != std::string::npos;
    });
    EXPECT_NE(delivered, log.end()) << "the component never got the restored gain";

    const std::string preset = folder / "gain.vstpreset";
    EXPECT_TRUE(StateHeld(*value)->GetPresetFileSaver()->Save(preset.c_str()));
    std::unique_ptr<CValue> loaded = LoadVst3();
    EXPECT_TRUE(StateHeld(*loaded)->GetPresetFileLoader()->Load(preset.c_str()));
    EXPECT_DOUBLE_EQ(StateParam(*loaded, 0), kGainDb);

    // Neither side keeps a state: nothing can be saved, and nothing was known before.
    libraries.Vst3(Vst3::kControlControllerState, Steinberg::kNotImplemented, nullptr);
    std::unique_ptr<CValue> stateless = LoadVst3();
    EXPECT_NE(StateWrite(*stateless, ok).find("savedState=\"0\""), std::string::npos);
    EXPECT_TRUE(ok);
    const std::string name = StateHeld(*stateless)->GetProductInfo()->GetName();
    EXPECT_EQ(StateMessages(*stateless),
              std::vector<std::string>{PH::HostedSaveFailureMessage(name.c_str(), false)});
    EXPECT_FALSE(StateHeld(*stateless)->GetPresetFileSaver()->Save(preset.c_str()));
}

// An edit made in a restored VST3 plug-in that the host has not prepared yet (its audio engine
// off) is in the next save: the component is set up for the call that hands it the edit.
TEST_F(HostedStateKeptTest, AVST3EditBeforeTheHostPreparesThePluginIsSaved) {
    const double kGainDb = -12.0;
    bool ok = false;
    std::unique_ptr<CValue> source = LoadVst3();
    const std::string text = StateWrite(*source, ok);
    ASSERT_TRUE(ok);
    std::unique_ptr<CValue> value = LoadVst3();
    EXPECT_TRUE(StateRead(*value, text));
    StateHeld(*value)->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(kGainDb);
    const std::string saved = StateWrite(*value, ok);
    EXPECT_TRUE(ok);
    std::unique_ptr<CValue> restored = LoadVst3();
    EXPECT_TRUE(StateRead(*restored, saved));
    EXPECT_DOUBLE_EQ(StateParam(*restored, 0), kGainDb);
    // Prepared later, the plug-in runs as any other.
    value->Init(StatePrepared());
    EXPECT_DOUBLE_EQ(StateParam(*value, 0), kGainDb);
    EXPECT_EQ(StateWrite(*value, ok), saved);
    EXPECT_TRUE(StateMessages(*value).empty());
}

// A refused record stands while only the plug-in speaks: one that reports its values unasked
// (as its editor opens) changes nothing of it, nor does the host bypassing the slot (a save while
// bypassed, then one after the bypass is lifted, still write the record). A setting changed in
// its editor without a call back (a program renamed) moves its state, which its slot then saves.
TEST_F(HostedStateKeptTest, ARefusedRecordStandsUntilThePluginsStateMoves) {
    bool ok = false;
    std::unique_ptr<CValue> source = LoadVst2(TOVIK_TEST_VST2_GAIN);
    const std::string foreign = ForeignGainRecord(*source);
    ASSERT_FALSE(foreign.empty());
    const struct {
        const char* what;
        std::function<void(CValue&)> act;
        bool recordStands;
    } cases[] = {
        {"the plug-in reports its values",
         [](CValue& value) {
             AEffect* effect = StateEffect(value);
             for (VstInt32 i = 0; i < effect->numParams; ++i)
                 CVSTPluginAdapter::HostCallback(effect, audioMasterAutomate, i, 0, nullptr,
                                                 effect->getParameter(effect, i));
         },
         true},
        {"the slot bypassed",
         [](CValue& value) {
             bool saved = false;
             StateHeld(value)->GetAudioProcessor()->SetBypass(true);
             StateWrite(value, saved);
             StateHeld(value)->GetAudioProcessor()->SetBypass(false);
         },
         true},
        {"a program renamed in its editor",
         [](CValue& value) {
             char name[] = "Mine";
             AEffect* effect = StateEffect(value);
             effect->dispatcher(effect, effSetProgramName, 0, 0, name, 0.0f);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<CValue> target = LoadVst2(TOVIK_TEST_VST2_GAIN);
        EXPECT_TRUE(StateRead(*target, foreign));
        StateMessages(*target);
        c.act(*target);
        const std::string written = StateWrite(*target, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(written == foreign, c.recordStands) << written;
        EXPECT_EQ(written.find("Mine") != std::string::npos, !c.recordStands) << written;
    }
}

// A complete record holding no state (neither a chunk nor values, as a failed save once wrote)
// changes nothing in the plug-in: no value falls to 0, the bypass stays. A plug-in with neither
// a chunk nor parameters writes such a record whole, and reads it back.
TEST_F(HostedStateKeptTest, ARecordWithoutStateChangesNothing) {
    for (const char* path : {TOVIK_TEST_VST2_GAIN, TOVIK_TEST_VST2_SYNTH}) {
        SCOPED_TRACE(path);
        std::unique_ptr<CVSTPluginAdapter> adapter(CVSTPluginAdapter::Create(path, 0));
        ASSERT_NE(adapter, nullptr);
        adapter->GetAudioProcessor()->GetParams()->GetItem(0)->SetValue(0.75);
        Tovik::Serialization::CMemDataObject record;
        record.WriteInt("version", CVSTPluginAdapter::kStateVersion);
        record.WriteBool("bypassed", true);
        record.WriteInt("uniqueID", adapter->GetUniqueID());
        EXPECT_FALSE(adapter->DeSerialize(record));
        EXPECT_FALSE(adapter->RefusedLastRecord()) << "its slot keeps what the plug-in holds";
        EXPECT_DOUBLE_EQ(adapter->GetAudioProcessor()->GetParams()->GetItem(0)->GetValue(), 0.75);
        EXPECT_FALSE(adapter->GetAudioProcessor()->IsBypassed());
    }
    std::unique_ptr<CValue> vst3 = LoadVst3();
    Tovik::Serialization::CMemDataObject record;
    record.WriteInt("version", 1);
    record.WriteBool("bypassed", true);
    EXPECT_FALSE(StateHeld(*vst3)->DeSerialize(record));
    EXPECT_FALSE(StateHeld(*vst3)->GetAudioProcessor()->IsBypassed());

    std::unique_ptr<CValue> mainOnly = LoadVst2(TOVIK_TEST_VST2_MAINONLY);
    StateHeld(*mainOnly)->GetAudioProcessor()->SetBypass(true);
    Tovik::Serialization::CMemDataObject own;
    ASSERT_TRUE(StateHeld(*mainOnly)->Serialize(own));
    std::unique_ptr<CValue> other = LoadVst2(TOVIK_TEST_VST2_MAINONLY);
    EXPECT_TRUE(StateHeld(*other)->DeSerialize(own));
    EXPECT_FALSE(PH::GetHostedRecordRefusal(StateHeld(*other))->RefusedLastRecord());
    EXPECT_TRUE(StateHeld(*other)->GetAudioProcessor()->IsBypassed());
    bool ok = false;
    const std::string text = StateWrite(*mainOnly, ok);
    EXPECT_TRUE(ok);
    std::unique_ptr<CValue> restored = LoadVst2(TOVIK_TEST_VST2_MAINONLY);
    EXPECT_TRUE(StateRead(*restored, text));
    EXPECT_TRUE(StateHeld(*restored)->GetAudioProcessor()->IsBypassed());
}

} // namespace
