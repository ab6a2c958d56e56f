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
#include "core/log/MessageLog.h"
#include "gui/GuiTestSupport.h"
#include "plugins/vst2/Vst2TestControl.h"
#include "serialization/MemDataObject.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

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
            const std::string name = adapter->GetProductInfo()->GetName();
            for (const VstInt32 call : Vst2CallsOfKind(kind))
                control(adapter->GetEffect(), Vst2::kControlThrowOn, call, 1, nullptr);
            control(nullptr, Vst2::kControlThrownCount, 0, 0, nullptr);

            HostedSession(*adapter, parent);
            const VstIntPtr thrown = control(nullptr, Vst2::kControlThrownCount, 0, 0, nullptr);
            CGuardMessages messages;
            adapter->TakeHostedPluginMessages(messages);
            if (thrown > 0) {
                reached[static_cast<std::size_t>(k)] = true;
                // Silenced from the first throw: the session's later calls of the kind are not
                // made.
                EXPECT_EQ(thrown, 1);
                ASSERT_EQ(messages.texts.size(), 1u);
                EXPECT_NE(messages.texts[0].find(name), std::string::npos) << messages.texts[0];
                EXPECT_NE(messages.texts[0].find(HostedCallName(kind)), std::string::npos)
                    << messages.texts[0];
                ExpectSilenced(*adapter);
                HostedSession(*adapter, parent);
                EXPECT_EQ(control(nullptr, Vst2::kControlThrownCount, 0, 0, nullptr), 0);
                messages.texts.clear();
                adapter->TakeHostedPluginMessages(messages);
                EXPECT_TRUE(messages.texts.empty());
            } else {
                EXPECT_TRUE(messages.texts.empty());
            }
            adapter.reset();
            if (control(nullptr, Vst2::kControlThrownCount, 0, 0, nullptr) > 0)
                reached[static_cast<std::size_t>(k)] = true;
        }
        Tovik::Audio::PluginHost::FreeModule(module);
    }
    for (int k = 0; k < kHostedCallCount; ++k)
        EXPECT_TRUE(reached[static_cast<std::size_t>(k)])
            << "no session call is " << HostedCallName(static_cast<EHostedCall>(k));
}

} // namespace
