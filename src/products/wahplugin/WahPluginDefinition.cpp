#include "products/wahplugin/WahPluginDefinition.h"

#include "audio/plugin/AudioPluginDescription.h"
#include "audio/plugin/PackageInfo.h"
#include "audio/plugin/PluginEditorMaker.h"

namespace Tovik::Products::Wah {

namespace {

const Audio::Plugin::CPackageInfo& PackageInfo() {
    static const Audio::Plugin::CPackageInfo info("Orvalis Audio", "Orvalis's Fenno Wah", "");
    return info;
}

// Builds the package information while the library loads, before any host call; callers that
// run earlier, from other units' static initialisation, build it on their first call instead.
[[maybe_unused]] const Audio::Plugin::CPackageInfo& g_packageInfo = PackageInfo();

} // namespace

Audio::Plugin::IPluginGUI* CreateGUI() {
    return Audio::Plugin::CreatePluginEditor();
}

const Audio::Plugin::IPackageInfo& GetPackageInfo() {
    return PackageInfo();
}

Audio::Plugin::AudioPluginOptions& GetPluginOptions(Audio::Plugin::AudioPluginOptions& options) {
    options.stateEnabled = true;
    options.undoHistorySize = 128;
    options.editorOption1 = true;
    // Decided when an instance is built: whether a factory preset "Default" exists.
    options.defaultPresetMode = 2;
    options.hasCpuMeter = false;
    options.editorOption2 = true;
    options.editorOption3 = true;
    options.editorOption4 = true;
    options.editorOption5 = false;
    options.editorOption6 = false;
    options.customPropertiesOnMainThread = false;
    options.programRequestsOnMainThread = false;
    options.ioConfigurationSelectable = false;
    options.builtInPlugin = nullptr;
    return options;
}

} // namespace Tovik::Products::Wah
