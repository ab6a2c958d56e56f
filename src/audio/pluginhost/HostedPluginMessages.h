#pragma once

#include <atomic>
#include <string>

namespace Tovik::Core {
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::Audio::Plugin {
class IAudioPlugin;
} // namespace Tovik::Audio::Plugin

namespace Tovik::Audio::PluginHost {

// What a hosted plug-in has to tell the user that arose where nobody could be told: on the
// thread that initialised or ran its processor. Each message names the plug-in. The GUI thread
// (the side showing the plug-in) takes them; never the audio thread.
class IHostedPluginMessages {
public:
    // Moves the messages into the log, in their order, and forgets them.
    virtual void TakeHostedPluginMessages(Core::IMessageLog& into) = 0;
    virtual ~IHostedPluginMessages() = default;
};

// The messages of a hosted plug-in, looking through the oversampling wrapper; null for a plug-in
// that keeps none.
IHostedPluginMessages* GetHostedPluginMessages(Plugin::IAudioPlugin* plugin);

// The message for a save of the named plug-in that failed without a throw.
std::string HostedSaveFailureMessage(const char* name);

// Whether a hosted plug-in took the last state record it was given. A record it refused whole
// (another form, another plug-in's) or met after it failed changed nothing in it: the slot then
// keeps that record rather than the plug-in's state, until the user changes the running plug-in.
class IHostedRecordRefusal {
public:
    virtual bool RefusedLastRecord() const = 0;
    virtual ~IHostedRecordRefusal() = default;
};

// A hosted plug-in's refusal answer, shared with the parts through which the user changes the
// running plug-in (its parameters, its editor's edits, its programs and preset files): a refused
// record stands in the plug-in's place only until the user changes the plug-in, whose own state
// is from then on what its slot saves and what a reload hands over. Any thread: lock-free, so an
// edit reported from the plug-in's audio or editor thread may mark it.
class CHostedRecordRefusal {
public:
    void SetRefused(bool refused) noexcept { m_refused.store(refused); }
    bool IsRefused() const noexcept { return m_refused.load(); }
    // The user changed the running plug-in: the refused record no longer stands for it.
    void OnUserChange() noexcept { m_refused.store(false); }

private:
    std::atomic<bool> m_refused{false};
};

// The refusal answer of a hosted plug-in, looking through the oversampling wrapper; null for a
// plug-in that never refuses.
const IHostedRecordRefusal* GetHostedRecordRefusal(const Plugin::IAudioPlugin* plugin);

} // namespace Tovik::Audio::PluginHost
