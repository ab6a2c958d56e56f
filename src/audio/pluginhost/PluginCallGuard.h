#pragma once

// The one layer between the host and a hosted plug-in's code: every call into a plug-in goes
// through it, on whichever thread makes it. An exception that leaves the plug-in there is caught
// at the call. While the host makes the plug-in, the exception becomes the reason the plug-in is
// refused (CallPluginGuarded). Once it is made, the plug-in is marked failed: it is called no more
// (silenced) except to be let go, each step of which is guarded on its own, and the user is told
// once, with its name and the call (CHostedPluginGuard). The path that does not throw costs one
// relaxed atomic load.

#include <atomic>
#include <exception>
#include <mutex>
#include <string>

namespace Tovik::Audio::PluginHost {

// Runs call; true when it returned. When an exception left it, false, and reason tells what was
// thrown ("it threw: <what>" for a standard exception, "it threw an exception" otherwise).
template <class Fn>
bool CallPluginGuarded(const Fn& call, std::string& reason) {
    try {
        call();
        return true;
    } catch (const std::exception& thrown) {
        reason = std::string("it threw: ") + thrown.what();
    } catch (...) {
        reason = "it threw an exception";
    }
    return false;
}

// Every kind of call the host makes into a made plug-in, VST2 or VST3 alike. A new call the
// adapters make takes its kind from this list, so that the hostile-hosting walk covers it.
enum class EHostedCall : int {
    kSetup,         // sample rate, block size, busses and arrangements, activation, bypass
    kQuery,         // what it can do, its pins, tail, latency, category, names, program lists
    kProcess,       // processing a block
    kEvents,        // MIDI handed to it for the next block
    kParameterGet,  // reading a parameter's value
    kParameterSet,  // setting a parameter's value
    kParameterText, // a parameter's name, label, display or a text read as a value
    kProgram,       // selecting, naming or reading programs
    kStateGet,      // its state or chunk, saved
    kStateSet,      // its state or chunk, restored
    kEditorOpen,    // opening its editor
    kEditorIdle,    // its editor's idle time, size and resizing
    kEditorClose,   // closing its editor
    kRelease,       // letting it go: closing, terminating, disconnecting
    // The module's own entry points, which the plug-ins of a module share:
    kModuleStart,    // its start entry point, on the module's first load
    kModuleExit,     // its exit entry point, as the module's last reference goes
    kFactory,        // giving its factory
    kClassList,      // the factory's class count and class descriptions
    kFactoryRelease, // letting the factory go
    kCount
};

inline constexpr int kHostedCallCount = static_cast<int>(EHostedCall::kCount);

// The words the user reads for the call ("while processing audio").
const char* HostedCallName(EHostedCall call) noexcept;

// One made plug-in's guard: whether it failed, and the message for the user, taken once.
// Thread-safe: any thread may call through it; the GUI thread takes the message.
class CHostedPluginGuard {
public:
    CHostedPluginGuard() = default;
    CHostedPluginGuard(const CHostedPluginGuard&) = delete;
    CHostedPluginGuard& operator=(const CHostedPluginGuard&) = delete;

    // The name the message gives the plug-in (set once it is known).
    void SetName(std::string name);
    bool HasFailed() const noexcept { return m_failed.load(std::memory_order_relaxed); }

    // Calls into the plug-in unless it has failed; fallback when it has or when the call threw.
    template <class R, class Fn>
    R Call(EHostedCall kind, R fallback, const Fn& call) noexcept {
        if (HasFailed())
            return fallback;
        try {
            return call();
        } catch (...) {
            Fail(kind, std::current_exception());
        }
        return fallback;
    }
    template <class Fn>
    void Call(EHostedCall kind, const Fn& call) noexcept {
        if (HasFailed())
            return;
        try {
            call();
        } catch (...) {
            Fail(kind, std::current_exception());
        }
    }
    // One step of letting the plug-in go: made even when it has failed, since what it still
    // holds is released only this way; an exception ends this step only.
    template <class Fn>
    void Release(EHostedCall kind, const Fn& call) noexcept {
        try {
            call();
        } catch (...) {
            Fail(kind, std::current_exception());
        }
    }

    // Marks the plug-in failed in the call; the first failure makes the message.
    void Fail(EHostedCall kind, std::exception_ptr thrown) noexcept;
    // The message once, after the first failure ("" otherwise).
    std::string TakeMessage();
    // What the first failure threw ("it threw: <what>", or "" before any failure).
    std::string GetThrown() const;

private:
    std::atomic<bool> m_failed{false};
    mutable std::mutex m_mutex; // guards the texts
    std::string m_name;
    std::string m_message;
    std::string m_thrown;
};

// Runs call through the guard when there is one; without one (a plug-in driven bare, as tests
// do) the exception is still caught and fallback given.
template <class R, class Fn>
R CallHosted(CHostedPluginGuard* guard, EHostedCall kind, R fallback, const Fn& call) noexcept {
    if (guard != nullptr)
        return guard->Call(kind, fallback, call);
    try {
        return call();
    } catch (...) {
        return fallback;
    }
}

// Runs call through the guard; true when it ran to its end.
template <class Fn>
bool RunHosted(CHostedPluginGuard* guard, EHostedCall kind, const Fn& call) noexcept {
    return CallHosted(guard, kind, false, [&] {
        call();
        return true;
    });
}

// One step of letting a plug-in go, made even once it failed.
template <class Fn>
void ReleaseHosted(CHostedPluginGuard* guard, EHostedCall kind, const Fn& call) noexcept {
    if (guard != nullptr) {
        guard->Release(kind, call);
        return;
    }
    try {
        call();
    } catch (...) {
        // Without a guard there is nobody to tell: the step ends here.
    }
}

} // namespace Tovik::Audio::PluginHost
