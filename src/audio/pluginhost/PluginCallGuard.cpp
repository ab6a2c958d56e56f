/*
 * Turns an exception caught at a plug-in call into a lasting failed flag and one message for the
 * user. The guard's call templates hand the exception to Fail, which sets the flag first and then
 * builds the texts under the mutex. TakeMessage empties the message as it hands it out, while
 * GetThrown leaves its text in place for repeated reading.
 */
#include "audio/pluginhost/PluginCallGuard.h"

#include <utility>

namespace Tovik::Audio::PluginHost {

const char* HostedCallName(EHostedCall call) noexcept {
    switch (call) {
    case EHostedCall::kSetup:
        return "preparing to process";
    case EHostedCall::kQuery:
        return "answering what it is";
    case EHostedCall::kProcess:
        return "processing audio";
    case EHostedCall::kEvents:
        return "receiving MIDI";
    case EHostedCall::kParameterGet:
        return "reading a parameter";
    case EHostedCall::kParameterSet:
        return "setting a parameter";
    case EHostedCall::kParameterText:
        return "giving a parameter's text";
    case EHostedCall::kProgram:
        return "changing programs";
    case EHostedCall::kStateGet:
        return "saving its state";
    case EHostedCall::kStateSet:
        return "restoring its state";
    case EHostedCall::kEditorOpen:
        return "opening its editor";
    case EHostedCall::kEditorIdle:
        return "running its editor";
    case EHostedCall::kEditorClose:
        return "closing its editor";
    case EHostedCall::kRelease:
        return "being closed";
    case EHostedCall::kModuleStart:
        return "starting its module";
    case EHostedCall::kModuleExit:
        return "ending its module";
    case EHostedCall::kFactory:
        return "giving its factory";
    case EHostedCall::kClassList:
        return "listing its classes";
    case EHostedCall::kFactoryRelease:
        return "releasing its factory";
    case EHostedCall::kCount:
        // There is no default label, so kCount and values outside the list both end at the general
        // words below.
        break;
    }
    return "being called";
}

void CHostedPluginGuard::SetName(std::string name) {
    const std::lock_guard lock(m_mutex);
    m_name = std::move(name);
}

void CHostedPluginGuard::Fail(EHostedCall kind, std::exception_ptr thrown) noexcept {
    // The exchange lets exactly one thread past, so later failures, including those while
    // releasing, cannot replace the first message. The flag is up before the text exists: another
    // thread may see HasFailed true and still take an empty message.
    if (m_failed.exchange(true))
        return;
    try {
        std::string what = "it threw an exception";
        try {
            // An exception_ptr shows its content only when rethrown, hence the inner try.
            std::rethrow_exception(thrown);
        } catch (const std::exception& exception) {
            what = std::string("it threw: ") + exception.what();
        } catch (...) {
            // "it threw an exception" says all that is known.
        }
        const std::lock_guard lock(m_mutex);
        m_thrown = what;
        // For a plug-in named "Echo" that throws "bad size" in kProcess, this gives "Echo failed
        // while processing audio (it threw: bad size): it stays silent until it is loaded again."
        m_message = (m_name.empty() ? std::string("The hosted plug-in") : m_name) +
                    " failed while " + HostedCallName(kind) + " (" + what +
                    "): it stays silent until it is loaded again.";
    } catch (...) {
        // Without memory for the text the plug-in is still marked failed.
    }
}

std::string CHostedPluginGuard::GetThrown() const {
    const std::lock_guard lock(m_mutex);
    return m_thrown;
}

std::string CHostedPluginGuard::TakeMessage() {
    const std::lock_guard lock(m_mutex);
    return std::exchange(m_message, std::string());
}

} // namespace Tovik::Audio::PluginHost
