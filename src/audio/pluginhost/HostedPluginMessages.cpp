#include "audio/pluginhost/HostedPluginMessages.h"

#include "audio/pluginhost/AudioPluginWrapper.h"

namespace Tovik::Audio::PluginHost {

IHostedPluginMessages* GetHostedPluginMessages(Plugin::IAudioPlugin* plugin) {
    if (auto* wrapper = dynamic_cast<CAudioPluginWrapper*>(plugin))
        plugin = &wrapper->GetInnerPlugin();
    return dynamic_cast<IHostedPluginMessages*>(plugin);
}

std::string HostedSaveFailureMessage(const char* name) {
    return std::string(name != nullptr && *name != '\0' ? name : "The hosted plug-in") +
           " could not save its state: its slot keeps the state it last had.";
}

const IHostedRecordRefusal* GetHostedRecordRefusal(const Plugin::IAudioPlugin* plugin) {
    if (const auto* wrapper = dynamic_cast<const CAudioPluginWrapper*>(plugin))
        plugin = &wrapper->GetInnerPlugin();
    return dynamic_cast<const IHostedRecordRefusal*>(plugin);
}

} // namespace Tovik::Audio::PluginHost
