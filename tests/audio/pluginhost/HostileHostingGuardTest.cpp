// Hosted plug-ins that throw: every kind of call the guarded layer lists is walked with a test
// plug-in throwing there, through a whole session of the host with it (setup, queries, blocks
// with MIDI, parameters, programs, state, editor, deletion). The process lives on, the plug-in is
// silenced from its first throw, the user is told once by name and call, and deletion returns.

#include "HostedTestBlock.h"

#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/pluginhost/ModuleLoading.h"
#include "audio/pluginhost/PluginCallGuard.h"
#include "audio/pluginhost/vst/VSTCalls.h"
#include "audio/pluginhost/vst/VSTPluginAdapter.h"
#include "audio/pluginhost/vst3/VST3PluginAdapter.h"
#include "core/log/MessageLog.h"
#include "gui/GuiTestSupport.h"
#include "plugins/vst2/Vst2TestControl.h"
#include "plugins/vst3/Vst3TestControl.h"
#include "serialization/MemDataObject.h"

#include <gtest/gtest.h>

#include <array>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <vector>

// The record of the test modules' entry points, defined by this executable.
extern "C" __attribute__((visibility("default")))
Tovik::Testing::Vst3::SModuleCalls TovikVst3TestModuleCalls;

namespace {

namespace Vst2 = Tovik::Testing::Vst2;
namespace Win = Tovik::Platform::Win;
namespace Plugin = Tovik::Audio::Plugin;
using Tovik::Audio::PluginHost::EHostedCall;
using Tovik::Audio::PluginHost::HostedCallName;
using Tovik::Audio::PluginHost::kHostedCallCount;
using Tovik::Testing::CVstTestBlock;

struct CGuardMessages final : Tovik::Core::IMessageLog {
    void LogMessage(int, const char* text, unsigned) override { texts.emplace_back(text); }
    std::vector<std::string> texts;
};

// What a session of the host does with a plug-in, each step whatever the one before it met.
void HostedSession(Plugin::IAudioPlugin& plugin, Win::HWND parent) {
    Plugin::IAudioProcessor& processor = *plugin.GetAudioProcessor();
    Tovik::Audio::DSP::CAudioInitSettings settings;
    settings.maxBlockSize = 64;
    settings.inputChannels = 2;
    settings.outputChannels = 2;
    processor.Init(44100.0, settings);
    processor.GetTailSize();
    CVstTestBlock block(2, 2, 16);
    block.AddMIDI({0x90, 60, 100});
    processor.Process(block.data);
    Plugin::IAudioPluginParams& params = *processor.GetParams();
    if (params.GetCount() > 0) {
        params.GetItem(0)->GetValue();
        params.GetItem(0)->SetValue(0.3);
        delete[] params.GetItem(0)->GetValueAsText();
    }
    Tovik::Containers::IVector<Plugin::IPreset>& presets = *plugin.GetPresets();
    if (presets.GetCount() > 1) {
        presets.GetItem(1)->Load();
        presets.GetItem(1)->GetName();
    }
    Tovik::Serialization::CMemDataObject record;
    plugin.Serialize(record);
    plugin.DeSerialize(record);
    if (Plugin::IPluginEditor* editor = plugin.GetEditor()) {
        editor->Open(parent, nullptr, nullptr);
        editor->Idle();
        editor->Close();
    }
}

// After its failure the plug-in is not called: its block is silent.
void ExpectSilenced(Plugin::IAudioPlugin& plugin) {
    CVstTestBlock block(2, 2, 16);
    plugin.GetAudioProcessor()->Process(block.data);
    EXPECT_EQ(block.Out(0, 5), 0.0f);
    EXPECT_EQ(block.Out(1, 5), 0.0f);
}

// A session with the plug-in throwing in the calls of the kind (thrown counts the throws since
// it was last asked). True when the session reached one of them: the plug-in is then silenced
// from that throw on and its failure is told once, naming it and the kind of call. Deletion
// returns in any case (a throw while it is let go leaves nothing to tell).
template <class Thrown>
bool WalkHostedSession(std::unique_ptr<Plugin::IAudioPlugin> plugin, EHostedCall kind,
                       Win::HWND parent, const Thrown& thrown) {
    const std::string name = plugin->GetProductInfo()->GetName();
    auto* messageSource =
        dynamic_cast<Tovik::Audio::PluginHost::IHostedPluginMessages*>(plugin.get());
    EXPECT_NE(messageSource, nullptr);
    if (messageSource == nullptr)
        return false;
    HostedSession(*plugin, parent);
    const auto count = thrown();
    CGuardMessages messages;
    messageSource->TakeHostedPluginMessages(messages);
    if (count > 0) {
        // Silenced from the first throw: the session's later calls of the kind are not made.
        EXPECT_EQ(count, 1);
        EXPECT_EQ(messages.texts.size(), 1u);
        if (!messages.texts.empty()) {
            EXPECT_NE(messages.texts[0].find(name), std::string::npos) << messages.texts[0];
            EXPECT_NE(messages.texts[0].find(HostedCallName(kind)), std::string::npos)
                << messages.texts[0];
        }
        ExpectSilenced(*plugin);
        HostedSession(*plugin, parent);
        EXPECT_EQ(thrown(), 0);
        messages.texts.clear();
        messageSource->TakeHostedPluginMessages(messages);
        EXPECT_TRUE(messages.texts.empty());
    } else {
        EXPECT_TRUE(messages.texts.empty());
    }
    plugin.reset();
    return count > 0 || thrown() > 0;
}

class HostileHostingGuard : public GuiTest::CFixture {
protected:
    HostileHostingGuard() { parent = GuiTest::CreateTestWindow(Win::WS_VISIBLE, 0, 0, 800, 600); }
    ~HostileHostingGuard() override { Win::DestroyWindow(parent); }

    Win::HWND parent = nullptr;
};

// The dispatcher opcodes and other calls of a VST2 effect that are the kind.
std::vector<VstInt32> Vst2CallsOfKind(EHostedCall kind) {
    std::vector<VstInt32> calls;
    for (VstInt32 opcode = 0; opcode <= Vst2::kLastOpcode; ++opcode)
        if (Tovik::Audio::VSTHost::VstCallKind(opcode) == kind)
            calls.push_back(opcode);
    if (kind == EHostedCall::kProcess)
        calls.push_back(Vst2::kCallProcessReplacing);
    if (kind == EHostedCall::kParameterGet)
        calls.push_back(Vst2::kCallGetParameter);
    if (kind == EHostedCall::kParameterSet)
        calls.push_back(Vst2::kCallSetParameter);
    return calls;
}

TEST_F(HostileHostingGuard, AVST2EffectThrowingInAnyCallIsSilencedToldOnceAndLetGo) {
    using Tovik::Audio::VSTHost::CVSTPluginAdapter;
    // The gain has an editor and keeps values; the synth keeps a chunk: between them every kind.
    const char* libraries[] = {TOVIK_TEST_VST2_GAIN, TOVIK_TEST_VST2_SYNTH};
    std::array<bool, kHostedCallCount> reached{};
    for (const char* path : libraries) {
        Tovik::Audio::PluginHost::ModuleHandle module =
            Tovik::Audio::PluginHost::LoadModule(path, nullptr);
        auto control = reinterpret_cast<Vst2::ControlProc>(
            Tovik::Audio::PluginHost::GetModuleProc(module, Vst2::kControlProcName));
        ASSERT_NE(control, nullptr);
        for (int k = 0; k < kHostedCallCount; ++k) {
            const auto kind = static_cast<EHostedCall>(k);
            SCOPED_TRACE(testing::Message() << path << ": " << HostedCallName(kind));
            std::unique_ptr<CVSTPluginAdapter> adapter(CVSTPluginAdapter::Create(path, 0));
            ASSERT_NE(adapter, nullptr);
            for (const VstInt32 call : Vst2CallsOfKind(kind))
                control(adapter->GetEffect(), Vst2::kControlThrowOn, call, 1, nullptr);
            control(nullptr, Vst2::kControlThrownCount, 0, 0, nullptr);

            if (WalkHostedSession(std::move(adapter), kind, parent, [&] {
                    return control(nullptr, Vst2::kControlThrownCount, 0, 0, nullptr);
                }))
                reached[static_cast<std::size_t>(k)] = true;
        }
        Tovik::Audio::PluginHost::FreeModule(module);
    }
    // A VST2 library's only entry point is refused when it throws (HostileHostingTest): the
    // module kinds are a VST3 module's.
    for (int k = 0; k < static_cast<int>(EHostedCall::kModuleStart); ++k)
        EXPECT_TRUE(reached[static_cast<std::size_t>(k)])
            << "no session call is " << HostedCallName(static_cast<EHostedCall>(k));
}

// The calls of the VST3 test module that are the kind, as its log writes them. A kind added to
// the layer's list is a case this switch lacks (the compiler says so).
std::vector<const char*> Vst3CallsOfKind(EHostedCall kind) {
    switch (kind) {
    case EHostedCall::kSetup:
        return {"component.setupProcessing"};
    case EHostedCall::kQuery:
        return {"component.getTailSamples"};
    case EHostedCall::kProcess:
        return {"component.process"};
    case EHostedCall::kEvents:
        return {}; // a VST3 plug-in receives its events inside process
    case EHostedCall::kParameterGet:
        return {"controller.getParamNormalized"};
    case EHostedCall::kParameterSet:
        return {"controller.setParamNormalized 100"};
    case EHostedCall::kParameterText:
        return {"controller.getParamStringByValue"};
    case EHostedCall::kProgram:
        return {"controller.setParamNormalized 103"};
    case EHostedCall::kStateGet:
        return {"component.getState"};
    case EHostedCall::kStateSet:
        return {"component.setState"};
    case EHostedCall::kEditorOpen:
        return {"view.attached"};
    case EHostedCall::kEditorIdle:
        return {"view.getSize"};
    case EHostedCall::kEditorClose:
        return {"view.removed"};
    case EHostedCall::kRelease:
        return {"component.terminate", "controller.terminate"};
    case EHostedCall::kModuleStart:
    case EHostedCall::kModuleExit:
    case EHostedCall::kFactory:
    case EHostedCall::kClassList:
    case EHostedCall::kFactoryRelease:
        return {}; // the module's own entry points: walked below
    case EHostedCall::kCount:
        break;
    }
    return {};
}

// The test module's entry points that are the kind; 0 for a call of a made plug-in.
int Vst3EntriesOfKind(EHostedCall kind) {
    namespace Vst3 = Tovik::Testing::Vst3;
    switch (kind) {
    case EHostedCall::kModuleStart:
        return Vst3::kEntryInit;
    case EHostedCall::kModuleExit:
        return Vst3::kEntryExit;
    case EHostedCall::kFactory:
        return Vst3::kEntryFactory;
    case EHostedCall::kClassList:
        return Vst3::kEntryClassList;
    case EHostedCall::kFactoryRelease:
        return Vst3::kEntryFactoryRelease;
    default:
        return 0;
    }
}

TEST_F(HostileHostingGuard, AVST3PluginThrowingInAnyCallIsSilencedToldOnceAndLetGo) {
    using Tovik::Audio::VST3Host::CVST3PluginAdapter;
    namespace Vst3 = Tovik::Testing::Vst3;
    for (int k = 0; k < kHostedCallCount; ++k) {
        const auto kind = static_cast<EHostedCall>(k);
        SCOPED_TRACE(HostedCallName(kind));
        const std::vector<const char*> calls = Vst3CallsOfKind(kind);
        std::unique_ptr<Plugin::IAudioPlugin> plugin(CVST3PluginAdapter::Create(
            TOVIK_TEST_VST3_GAIN, Steinberg::FUID(Vst3::kGainComponentClassId)));
        ASSERT_NE(plugin, nullptr);
        void* module = dlopen(TOVIK_TEST_VST3_GAIN, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(module, nullptr);
        auto control = reinterpret_cast<Vst3::ControlProc>(dlsym(module, Vst3::kControlProcName));
        ASSERT_NE(control, nullptr);
        for (const char* call : calls)
            control(Vst3::kControlThrowOn, 0, const_cast<char*>(call));
        control(Vst3::kControlThrownCount, 0, nullptr);
        // The module stays loaded (this handle) until the count after deletion is read.
        const bool reached = WalkHostedSession(std::move(plugin), kind, parent, [&] {
            return control(Vst3::kControlThrownCount, 0, nullptr);
        });
        control(Vst3::kControlThrowOn, 0, nullptr);
        dlclose(module);
        EXPECT_EQ(reached, !calls.empty());
    }
}

// A VST3 module throwing in its own entry points (start, exit, factory, class list, the
// factory's release), through what the host does with a module: the class list the "Load
// VST3..." entry shows, closed; the check that a module has a class; a plug-in made and deleted.
// Each returns: a throw while the plug-in is made refuses it with the reason, one while it is let
// go ends that step only. The module is loaded anew each time (the test holds no reference).
TEST_F(HostileHostingGuard, AVST3ModuleThrowingInItsOwnEntryPointsIsRefusedOrLetGo) {
    using Tovik::Audio::VST3Host::CVST3PluginAdapter;
    namespace Vst3 = Tovik::Testing::Vst3;
    const Steinberg::FUID gain(Vst3::kGainComponentClassId);
    for (int k = 0; k < kHostedCallCount; ++k) {
        const auto kind = static_cast<EHostedCall>(k);
        const int entries = Vst3EntriesOfKind(kind);
        if (entries == 0)
            continue;
        SCOPED_TRACE(HostedCallName(kind));
        TovikVst3TestModuleCalls.entryThrown = 0;
        TovikVst3TestModuleCalls.throwingEntries = entries;
        {
            CVST3PluginAdapter::CVST3ShellIterator classes(TOVIK_TEST_VST3_GAIN);
            for (classes.Reset(); !classes.IsDone(); classes.Next()) {
            }
            classes.Close();
            classes.Reset();
        }
        CVST3PluginAdapter::HasClass(TOVIK_TEST_VST3_GAIN, gain);
        std::string failure;
        std::unique_ptr<Plugin::IAudioPlugin> plugin(
            CVST3PluginAdapter::Create(TOVIK_TEST_VST3_GAIN, gain, &failure));
        if (plugin == nullptr) {
            EXPECT_NE(failure.find("threw"), std::string::npos) << failure;
        }
        plugin.reset();
        TovikVst3TestModuleCalls.throwingEntries = 0;
        EXPECT_GT(TovikVst3TestModuleCalls.entryThrown.load(), 0) << "the walk never called it";
    }
    // The module works again once its entry points do.
    std::unique_ptr<Plugin::IAudioPlugin> plugin(
        CVST3PluginAdapter::Create(TOVIK_TEST_VST3_GAIN, gain));
    EXPECT_NE(plugin, nullptr);
}

} // namespace
