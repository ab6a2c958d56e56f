#pragma once

#include "core/ContainerInterfaces.h"
#include "datamodel/capture/Forward.h"
#include "serialization/Serialize.h"

namespace Tovik::Core {
class IEventProvider;
} // namespace Tovik::Core

namespace Tovik::System {
class IFileLoader;
class IFileSaver;
} // namespace Tovik::System

namespace Tovik::DataModel {
template <class T, class TInfo>
class TICaptureObjectFactory;
} // namespace Tovik::DataModel

namespace Tovik::Audio::DSP {
class IConstFilterProductInfo;
class IIOConfiguration;
class IProcessInfo;
struct CAudioInitSettings;
struct CAudioProcessData;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::Plugin {

class IPresetsManager;
class IPreset;
class IPluginEditor;
class IAudioPluginParamsAdapter;

using IAudioPluginParams = Containers::IVector<DataModel::ICaptureParam>;
using IAudioPluginStrings = Containers::IVector<
    DataModel::TICaptureObjectFactory<const char*, DataModel::Objects::IConstStringInfo>>;

// The audio side of a plug-in as the hosting machinery sees it: layouts, tail and latency, the
// processing calls, the bypass and the input parameters (master "Bypass" at index 0) and strings.
// Threads: the processing calls on the audio thread, the rest on the host's main thread, as the
// implementation states.
class IAudioProcessor {
public:
    virtual const DSP::IProcessInfo* GetProcessInfo() const = 0;
    virtual const DSP::IIOConfiguration* GetCurrentIOConfiguration() const = 0;
    // Samples; negative is endless.
    virtual int GetTailSize() const = 0;
    virtual int GetLatency() const = 0;
    virtual void Init(double sampleRate, const DSP::CAudioInitSettings& settings) = 0;
    virtual void Resume() = 0;
    virtual void Process(const DSP::CAudioProcessData& data) = 0;
    // Keeps its place for later use.
    virtual void ReservedHook() = 0;
    virtual void Suspend() = 0;
    virtual void SetBypass(bool bypass) = 0;
    virtual bool IsBypassed() const = 0;
    // Null for a processor that has no such event; it may fire on any thread.
    virtual Core::IEventProvider* GetBypassChangedEvent() = 0;
    virtual const IAudioPluginParams* GetParams() const = 0;
    virtual IAudioPluginParams* GetParams() = 0;
    virtual const IAudioPluginStrings* GetStrings() const = 0;
    virtual IAudioPluginStrings* GetStrings() = 0;
    // An index at or above the parameter count is ignored.
    virtual void SetParamValue(int index, double value) = 0;
    virtual ~IAudioProcessor() = default;
};

// A plug-in as the hosting machinery sees it (a hosted VST plug-in, or this plug-in itself): its
// product, its audio side, its editor, presets and parameter adapter, and its state (the
// ISerializable bases). Absent parts answer null.
class IAudioPlugin : public virtual Serialization::ISerializable {
public:
    virtual const DSP::IConstFilterProductInfo* GetProductInfo() const = 0;
    virtual IAudioProcessor* GetAudioProcessor() = 0;
    virtual IPluginEditor* GetEditor() = 0;
    // Writable: applying a preset (IPreset::Load) changes the plug-in.
    virtual Containers::IVector<IPreset>* GetPresets() = 0;
    virtual const IAudioPluginParamsAdapter* GetParamsAdapter() const = 0;
    virtual IAudioPluginParamsAdapter* GetParamsAdapter() = 0;
    virtual IPresetsManager* GetPresetsManager() = 0;
    // Bank or preset files of the plug-in's own format; null when it offers none.
    virtual System::IFileLoader* GetPresetFileLoader() = 0;
    virtual System::IFileSaver* GetPresetFileSaver() = 0;
};

} // namespace Tovik::Audio::Plugin
