#include "audio/pluginhost/HostedPluginMessages.h"

#include "audio/pluginhost/AudioPluginWrapper.h"

namespace Tovik::Audio::PluginHost {

IHostedPluginMessages* GetHostedPluginMessages(Plugin::IAudioPlugin* plugin) {
    if (auto* wrapper = dynamic_cast<CAudioPluginWrapper*>(plugin))
        plugin = &wrapper->GetInnerPlugin();
    return dynamic_cast<IHostedPluginMessages*>(plugin);
}

} // namespace Tovik::Audio::PluginHost
