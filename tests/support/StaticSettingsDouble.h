#pragma once

#include "audio/plugin/AudioPluginConfig.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "support/DataPathDouble.h"

namespace Tovik::Testing {

// An instance's static settings over the files a test names in paths: the default settings read
// and write the global settings file there.
class CStaticSettingsDouble : public Audio::Plugin::IStaticSettings {
public:
    void InitDefaultSettings(const Audio::Plugin::IConstParamsInfo&,
                             const Audio::Plugin::IConstParamsInfo&) override {}
    Audio::Plugin::IAudioPluginDefaultSettings& GetDefaultSettings() override { return m_settings; }
    Audio::Plugin::IAudioPluginDataPath& GetDataPath() override { return paths; }

    CDataPathDouble paths;

private:
    Audio::Plugin::CAudioPluginDefaultSettings m_settings{&paths};
};

} // namespace Tovik::Testing
