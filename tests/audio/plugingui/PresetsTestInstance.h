#pragma once

#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/PluginTestHost.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"

#include "support/StaticSettingsDouble.h"

#include <memory>
#include <string>

namespace PresetsTestSupport {

namespace Plugin = Tovik::Audio::Plugin;

// The plug-in's folders for tests of the editor's presets: the factory and user presets folders
// and, when given, the global settings file.
class CPresetsTestStatics : public Tovik::Testing::CStaticSettingsDouble {
public:
    CPresetsTestStatics(const std::string& factory, const std::string& user,
                        const std::string& settingsFile = "") {
        paths.factoryPresetsFolder = factory;
        paths.userPresetsFolder = user;
        paths.globalSettingsFile = settingsFile;
        paths.productIdentifier = "Maker_Wah_Test";
    }
};

// A plug-in instance (the run filter: "Gain" is host parameter 1) that owns its editor, under a
// host format's name.
struct SPresetsTestInstance {
    SPresetsTestInstance(Plugin::IStaticSettings& statics, Plugin::CAudioPluginSkinGUI* withEditor,
                         const char* hostName = "AAX", bool stateEnabled = true)
        : editor(withEditor) {
        Plugin::AudioPluginDescription description;
        description.filter = new Tovik::Testing::CRunFilter();
        description.editor = editor;
        description.options.stateEnabled = stateEnabled;
        internals =
            std::make_unique<Plugin::CAudioPluginInternalsBase>(description, hostName, &statics);
        params = std::make_unique<Tovik::Testing::CHostParams>(internals->GetParamsInfo());
        internals->Connect(params.get(), nullptr, nullptr, nullptr);
    }
    ~SPresetsTestInstance() { internals->Shutdown(); }
    double Gain() const { return params->GetItem(1)->GetValue(); }
    void SetGain(double value) { params->GetItem(1)->SetValue(value); }
    Plugin::IPresetsManager& Presets() { return *internals; }

    Plugin::CAudioPluginSkinGUI* editor;
    // The host's parameters outlive the instance.
    std::unique_ptr<Tovik::Testing::CHostParams> params;
    std::unique_ptr<Plugin::CAudioPluginInternalsBase> internals;
};

} // namespace PresetsTestSupport
