#pragma once

#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/AudioPluginFilePaths.h"

#include <atomic>

namespace Tovik::Audio::Plugin {

class IPackageInfo;

// The settings every plug-in instance of the process shares: the global preferences and the
// data paths. The plug-in internals reach them through this interface.
class IStaticSettings {
public:
    // The first call fixes the parameter descriptions of the preferences and reads the settings
    // file; later calls do nothing. Host's main thread.
    virtual void InitDefaultSettings(const IConstParamsInfo& inputInfos,
                                     const IConstParamsInfo& outputInfos) = 0;
    virtual IAudioPluginDefaultSettings& GetDefaultSettings() = 0;
    virtual IAudioPluginDataPath& GetDataPath() = 0;
    virtual ~IStaticSettings() = default;
};

// The process-wide plug-in configuration over a data-paths class (built from the package
// information): the paths first, then the preferences over them; destroyed in the reverse
// order. GetInstance builds it on its first call (thread-safe) with that caller's package
// information; later callers get the same object whatever they pass.
template <class TPaths>
class TAudioPluginConfig : public virtual IStaticSettings {
public:
    static TAudioPluginConfig& GetInstance(const IPackageInfo* packageInfo) {
        static TAudioPluginConfig instance(packageInfo);
        return instance;
    }

    explicit TAudioPluginConfig(const IPackageInfo* packageInfo)
        : m_paths(packageInfo)
        , m_settings(&m_paths) {}
    ~TAudioPluginConfig() override = default;

    TAudioPluginConfig(const TAudioPluginConfig&) = delete;
    TAudioPluginConfig& operator=(const TAudioPluginConfig&) = delete;

    void InitDefaultSettings(const IConstParamsInfo& inputInfos,
                             const IConstParamsInfo& outputInfos) override {
        if (m_initialized.load())
            return;
        m_settings.SetParamsInfo(inputInfos, outputInfos);
        m_settings.Load();
        m_initialized = true;
    }
    CAudioPluginDefaultSettings& GetDefaultSettings() override { return m_settings; }
    IAudioPluginDataPath& GetDataPath() override { return m_paths; }

private:
    std::atomic<bool> m_initialized{false};
    TPaths m_paths;
    CAudioPluginDefaultSettings m_settings;
};

extern template class TAudioPluginConfig<CAudioPluginDllFilePaths>;

} // namespace Tovik::Audio::Plugin
