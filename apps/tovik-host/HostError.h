#pragma once

#include <stdexcept>
#include <string>

namespace Tovik::Host {

// The exit status of the host program, one per kind of problem, so that scripts can tell them
// apart. The usage text lists them.
enum class EExitStatus : int {
    kSuccess = 0,
    kFailure = 1,   // anything unexpected
    kUsage = 2,     // the command line: unknown command or option, a malformed or missing value
    kInput = 3,     // the input audio: missing, unreadable, or a channel count the host cannot run
    kOutput = 4,    // the output audio or state file cannot be written
    kPlugin = 5,    // the plug-in library cannot be loaded, describes nothing usable or fails
    kParameter = 6, // an unknown parameter name, or a value its converter cannot read
    kState = 7,     // a preset or state file that is unreadable, malformed or refused
    kEditor = 8,    // the plug-in has no editor, or its editor does not open or show
};

// A problem that ends the command: its message names the problem, its status says which kind it
// is. Thrown only by the host's own code, never through a call of the plug-in; one thrown on a
// file thread of a process run reaches the main thread, which ends the command with it.
class CHostError : public std::runtime_error {
public:
    CHostError(EExitStatus status, const std::string& message)
        : std::runtime_error(message)
        , m_status(status) {}

    EExitStatus Status() const { return m_status; }

private:
    EExitStatus m_status;
};

} // namespace Tovik::Host
