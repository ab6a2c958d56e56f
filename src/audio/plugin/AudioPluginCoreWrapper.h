#pragma once

#include "audio/plugin/AudioPlugin.h"
#include "core/Command.h"
#include "core/MTEventProvider.h"

namespace Tovik::Audio::DSP {
class IFilter;
} // namespace Tovik::Audio::DSP

namespace Tovik::DataModel::Objects {
class IDynamicPropertyValue;
} // namespace Tovik::DataModel::Objects

namespace Tovik::Audio::Plugin {

// The plug-in hosting layer's maker of the property value that presents a plug-in as a built-in
// one (with the instance's builtInPlugin option). The maker owns the plug-in from the call on:
// the value keeps it, and without a value (null) the maker deletes it. The hosting layer
// registers it when the library loads; null unregisters. Without a maker no instance presents
// itself. Any thread.
using SelfPluginValueMaker = DataModel::Objects::IDynamicPropertyValue* (*)(IAudioPlugin* plugin,
                                                                            void* builtInPlugin);
void SetSelfPluginValueMaker(SelfPluginValueMaker maker);
SelfPluginValueMaker GetSelfPluginValueMaker();

// What the core wrapper presents of a running plug-in instance; every pointer is the instance's
// and outlives the wrapper. Any of them may be null except params.
struct AudioPluginCore {
    DSP::IFilter* filter = nullptr;
    const DSP::IConstFilterProductInfo* productInfo = nullptr;
    // The instance's input parameters, master "Bypass" at index 0.
    IAudioPluginParams* params = nullptr;
    IAudioPluginStrings* strings = nullptr;
    IPresetsManager* presetsManager = nullptr;
    // The instance's own state document.
    Serialization::ISerializable* state = nullptr;
};

// The running plug-in presented through the hosting interface, so that the hosting machinery can
// treat the plug-in's own parameters, presets and state like those of a hosted plug-in. It
// processes no audio (the plug-in processes through its own host adapter): the processing calls
// do nothing, everything else forwards to the instance and its filter.
//
// The bypass follows the master "Bypass" parameter (on above 0.5) from its first change after
// construction; SetBypass sets the parameter. bypassChanged fires once per change of that state.
//
// Ownership: borrows everything in the core; lives as long as the built-in plug-in value that
// holds it. Threads: forwarding runs on the caller's thread under the instance's own rules; the
// bypass listener runs on the thread that changes the parameter; the event is thread-safe.
class CAudioPluginCoreWrapper : public virtual IAudioPlugin {
public:
    explicit CAudioPluginCoreWrapper(const AudioPluginCore& core);
    ~CAudioPluginCoreWrapper() override = default;

    CAudioPluginCoreWrapper(const CAudioPluginCoreWrapper&) = delete;
    CAudioPluginCoreWrapper& operator=(const CAudioPluginCoreWrapper&) = delete;

    const DSP::IConstFilterProductInfo* GetProductInfo() const override;
    IAudioProcessor* GetAudioProcessor() override { return &m_processor; }
    IPluginEditor* GetEditor() override { return nullptr; }
    Containers::IVector<IPreset>* GetPresets() override;
    const IAudioPluginParamsAdapter* GetParamsAdapter() const override { return nullptr; }
    IAudioPluginParamsAdapter* GetParamsAdapter() override { return nullptr; }
    IPresetsManager* GetPresetsManager() override { return m_core.presetsManager; }
    // The plug-in's presets are its own XML files, reached through the presets manager.
    System::IFileLoader* GetPresetFileLoader() override { return nullptr; }
    System::IFileSaver* GetPresetFileSaver() override { return nullptr; }

    // The instance's state document, with the caller's stream; false without a state.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    class CAudioProcessor : public virtual IAudioProcessor {
    public:
        explicit CAudioProcessor(const AudioPluginCore& core);
        ~CAudioProcessor() override;

        CAudioProcessor(const CAudioProcessor&) = delete;
        CAudioProcessor& operator=(const CAudioProcessor&) = delete;

        const DSP::IProcessInfo* GetProcessInfo() const override;
        const DSP::IIOConfiguration* GetCurrentIOConfiguration() const override;
        int GetTailSize() const override;
        int GetLatency() const override;
        void Init(double, const DSP::CAudioInitSettings&) override {}
        void Resume() override {}
        void Process(const DSP::CAudioProcessData&) override {}
        void ReservedHook() override {}
        void Suspend() override {}
        void SetBypass(bool bypass) override;
        bool IsBypassed() const override { return m_bypassed.load(); }
        Core::IEventProvider* GetBypassChangedEvent() override { return &m_bypassChanged; }
        const IAudioPluginParams* GetParams() const override { return m_core.params; }
        IAudioPluginParams* GetParams() override { return m_core.params; }
        const IAudioPluginStrings* GetStrings() const override { return m_core.strings; }
        IAudioPluginStrings* GetStrings() override { return m_core.strings; }
        void SetParamValue(int index, double value) override;

    private:
        DataModel::ICaptureParam* GetBypassParam() const;
        void OnBypassParamChanged();

        AudioPluginCore m_core;
        std::atomic<bool> m_bypassed{false};
        System::CMTEventProvider m_bypassChanged;
        Core::TCommand<CAudioProcessor> m_bypassListener{this,
                                                         &CAudioProcessor::OnBypassParamChanged};
    };

private:
    AudioPluginCore m_core;
    CAudioProcessor m_processor;
};

} // namespace Tovik::Audio::Plugin
