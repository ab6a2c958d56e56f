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

// The message for a save of the named plug-in that failed without a throw: its slot then keeps
// the state it last had, or (slotKeepsState false) has none of it to keep.
std::string HostedSaveFailureMessage(const char* name, bool slotKeepsState);

// A hosted plug-in's saves that failed without a throw, until the GUI thread tells them (each
// failing save is told), and whether its slot holds a state of it to fall back on: one it was
// given or one it saved before. Any thread may save.
class CHostedSaveFailures {
public:
    // The plug-in took (or refused, which its slot then keeps) a record holding a state, or saved.
    void OnStateKnown() noexcept { m_stateKnown.store(true); }
    void OnSaveFailed() noexcept { m_due.store(true); }
    // A save that ended without a throw, whichever way: ok, told.
    bool OnSaved(bool ok) noexcept {
        if (ok)
            OnStateKnown();
        else
            OnSaveFailed();
        return ok;
    }
    // The message of the failed save not yet told ("" when none), then forgotten.
    std::string TakeMessage(const char* name);

private:
    std::atomic<bool> m_stateKnown{false};
    std::atomic<bool> m_due{false};
};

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
