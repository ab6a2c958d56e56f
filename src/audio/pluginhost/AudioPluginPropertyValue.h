#pragma once

#include "audio/dsp/AudioInit.h"
#include "audio/dsp/ConnectInterfaces.h"
#include "audio/dsp/io/ProcessorIOMap.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/plugin/AudioProcessingOptions.h"
#include "core/CharString.h"
#include "core/RefCountItem.h"
#include "math/functions/DynamicPropertyValue.h"
#include "win/Types.h"

#include <string>

namespace Tovik::Containers {
template <typename T>
class IConstIterator;
} // namespace Tovik::Containers

namespace Tovik::Audio::DSP {
class IAudioInitConfig;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::PluginHost {

using PluginItem = Core::IRefCountItem<Plugin::IAudioPlugin*>;

// The value of a custom property that holds one hosted plug-in, with the settings it runs with.
class IAudioPluginPropertyValue : public virtual DataModel::Objects::IDynamicPropertyValue,
                                  public virtual DSP::IAudioInit,
                                  public virtual Plugin::IPreferencesConnect,
                                  public virtual Plugin::IMetadataConnect {
public:
    static constexpr const char* InterfaceGUID = "{1CB9A905-C305-400d-8779-1D74B17255AB}";

    virtual Core::CCharString GetPluginName() const = 0;
    // Not add-referenced: a caller that keeps the holder adds a reference. Null while none is
    // loaded.
    virtual PluginItem* GetPlugin() const = 0;
    virtual const DSP::CProcessorIOMap& GetIOMap() const = 0;
    virtual void SetIOMap(const DSP::CProcessorIOMap& map) = 0;
    virtual void SetOversampling(double ratio, int quality) = 0;
    virtual double GetOversamplingRatio() const = 0;
    virtual int GetOversamplingQuality() const = 0;
};

// One creatable plug-in of a plug-in file or shell.
class IAudioPluginPropertyValueFactory {
public:
    virtual const char* GetName() const = 0;
    // A new value with the plug-in loaded, owned by the caller; null when loading fails.
    virtual IAudioPluginPropertyValue* CreatePropertyValue() const = 0;
    // Why the last CreatePropertyValue made no value when this process refused the plug-in as
    // it made it ("" when it did not: the scanner's refusals are the scanner's to tell).
    virtual std::string GetLoadFailure() const { return {}; }
    virtual IAudioPluginPropertyValueFactory* Clone() const = 0;
    virtual ~IAudioPluginPropertyValueFactory() = default;
};

// Whether a hosted plug-in's editor follows the host's scaling; changing it reloads the plug-in.
class IPluginEditorScaling {
public:
    static constexpr const char* InterfaceGUID = "{14377BD3-DEBC-4D60-BB7D-88B3D99E4930}";

    virtual void SetAutoScaleEditor(bool autoScale) = 0;
    virtual bool IsAutoScaleEditor() const = 0;
    virtual ~IPluginEditorScaling() = default;
};

// The base of the hosted plug-in values. It owns the plug-in through an atomic reference-counted
// holder that clones share (so a plug-in outlives every value while someone holds a reference),
// keeps the audio settings the host asked for and the ones the plug-in runs with, overrides the
// host's channel counts with its I/O map, wraps the plug-in for oversampling and stores its
// settings. Derived values say how a plug-in is found, loaded, named and stored.
//
// Every IDynamicPropertyValue compares unequal, clones included: the property and the state
// readers drop a value that compares equal to the held one, and two values of one plug-in may
// carry different states.
//
// Threads: the thread that sets the instance up; running the plug-in's processor apart from
// InitPlugin, SetPlugin and Reload is the caller's concern.
class CAudioPluginPropertyValue : public virtual IAudioPluginPropertyValue,
                                  public virtual Plugin::IAudioProcessingOptions {
public:
    static constexpr const char* ClassGUID = "{5E522DDD-C426-466f-ACBD-6CBAA35C2FE6}";
    static constexpr const char* PluginGUID = "{E900AD5C-B0A3-480f-A963-328411029EE6}";
    static constexpr const char* IOMapGUID = "{9CBE95AB-0FFA-4D53-BDC3-E36467C9CCC0}";
    // An oversampling ratio outside this range (stored or set) is taken as 1.0.
    static constexpr double kMaxOversamplingRatio = 16.0;
    // Bounds an endless shell.
    static constexpr int kMaxShellEntries = 4096;

    ~CAudioPluginPropertyValue() override;
    CAudioPluginPropertyValue& operator=(const CAudioPluginPropertyValue&) = delete;

    // Unloads the plug-in and loads it again from the identity the derived value keeps; whether
    // a plug-in is loaded afterwards.
    virtual bool Reload() = 0;

    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;
    bool IsEqual(const DataModel::Objects::IDynamicPropertyValue& other) const override;

    void Init(const DSP::CAudioSettingsRecord& requested) override;
    void ConnectMetadata(Runtime::INamedObjectsFactory& metadata) override;
    void DisconnectMetadata() override;

    PluginItem* GetPlugin() const override { return m_plugin; }
    const DSP::CProcessorIOMap& GetIOMap() const override { return m_ioMap; }
    void SetIOMap(const DSP::CProcessorIOMap& map) override;
    // A ratio that is not finite or lies outside 1 to kMaxOversamplingRatio becomes 1.0.
    void SetOversampling(double ratio, int quality) override;
    double GetOversamplingRatio() const override { return m_oversamplingRatio; }
    int GetOversamplingQuality() const override { return m_oversamplingQuality; }

    void SetInfiniteTail(bool infinite) override { m_infiniteTail = infinite; }
    bool IsInfiniteTail() const override { return m_infiniteTail; }
    void SetLatency(int latency) override { m_latency = latency; }
    int GetLatency() const override { return m_latency; }

    const DSP::CAudioSettingsRecord& GetRequestedSettings() const { return m_requested; }
    const DSP::CAudioSettingsRecord& GetEffectiveSettings() const { return m_effective; }

    // The load-error box of the plug-in file loaders (kind "VST", "VST3"); without an owner it
    // belongs to the last active pop-up of the active window. A reason (the plug-in scanner's
    // refusal) is shown after the text when not empty.
    static void ShowLoadError(Platform::Win::HWND owner, const char* path, const char* kind,
                              const char* reason = nullptr);
    // The plug-in of a shell to insert: the only one without asking, or the user's choice in a
    // dialog; null when the shell is empty or the user cancels. The caller owns the result.
    static IAudioPluginPropertyValueFactory*
    SelectShellPlugin(Platform::Win::HWND owner,
                      Containers::IConstIterator<IAudioPluginPropertyValueFactory>& iterator,
                      const char* kind);

protected:
    CAudioPluginPropertyValue();
    // The ratio itself when it is finite and within 1 to kMaxOversamplingRatio, else 1.0.
    static double UsableOversamplingRatio(double ratio) noexcept;
    // Shares both holders with other.
    CAudioPluginPropertyValue(const CAudioPluginPropertyValue& other);

    // Installs a newly loaded plug-in (not null), releasing the one held; wraps it for
    // oversampling when the ratio is not 1.
    void SetPlugin(Plugin::IAudioPlugin* plugin);
    // Releases the plug-in holder; the plug-in goes when no clone or caller holds it.
    void ReleasePlugin();
    // Initialises the hosted processor from the current settings.
    void InitPlugin(bool reset);
    bool WriteSettings(Serialization::IWriteDataStream& stream) const;
    // Whether the I/O map or the oversampling changed.
    bool ReadSettings(const Serialization::IReadDataStream& stream);

private:
    using ConfigItem = Core::IRefCountItem<DSP::IAudioInitConfig*>;

    // The requested record as the configuration adjusts it for the plug-in; requested itself
    // without a configuration, plug-in or process information.
    DSP::CAudioSettingsRecord Adjust(const DSP::CAudioSettingsRecord& requested) const;
    void ReleaseConfig();

    DSP::CAudioSettingsRecord m_effective;
    DSP::CAudioSettingsRecord m_requested;
    PluginItem* m_plugin = nullptr;
    DSP::CProcessorIOMap m_ioMap;
    double m_oversamplingRatio = 1.0;
    int m_oversamplingQuality = 1;
    bool m_infiniteTail = false;
    int m_latency = -1;
    ConfigItem* m_config = nullptr;
};

} // namespace Tovik::Audio::PluginHost
