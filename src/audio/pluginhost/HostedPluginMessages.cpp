/*
 * Finds the message and refusal interfaces of a hosted plug-in and words the notice of a failed
 * save. Both lookups step through one CAudioPluginWrapper layer, then ask by dynamic_cast, so a
 * null plug-in or one without the interface gives null.
 */
#include "audio/pluginhost/HostedPluginMessages.h"

#include "audio/pluginhost/AudioPluginWrapper.h"

namespace Tovik::Audio::PluginHost {

IHostedPluginMessages* GetHostedPluginMessages(Plugin::IAudioPlugin* plugin) {
    if (auto* wrapper = dynamic_cast<CAudioPluginWrapper*>(plugin))
        plugin = &wrapper->GetInnerPlugin();
    return dynamic_cast<IHostedPluginMessages*>(plugin);
}

std::string HostedSaveFailureMessage(const char* name, bool slotKeepsState) {
    return std::string(name != nullptr && *name != '\0' ? name : "The hosted plug-in") +
           (slotKeepsState ? " could not save its state: its slot keeps the state it last had."
                           : " could not save its state, and its slot has none from before: "
                             "nothing of it is saved, and it starts from its defaults when "
                             "loaded again.");
}

std::string CHostedSaveFailures::TakeMessage(const char* name) {
    // The exchange reads and clears the flag in one step: two failures before a call give one
    // message, and a failure after it sets the flag for the next call.
    return m_due.exchange(false) ? HostedSaveFailureMessage(name, m_stateKnown.load())
                                 : std::string();
}

const IHostedRecordRefusal* GetHostedRecordRefusal(const Plugin::IAudioPlugin* plugin) {
    if (const auto* wrapper = dynamic_cast<const CAudioPluginWrapper*>(plugin))
        plugin = &wrapper->GetInnerPlugin();
    return dynamic_cast<const IHostedRecordRefusal*>(plugin);
}

} // namespace Tovik::Audio::PluginHost
