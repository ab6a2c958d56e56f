#pragma once

#include <string>
#include <vector>

namespace Tovik::Platform {

// Runs "/bin/sh -c command" and waits for it to end. The child reads no input (standard input
// is /dev/null). With an output string, its standard output and standard error share one pipe,
// so their bytes arrive in the order the child wrote them, and are appended to the string;
// without one they go to /dev/null. A null command runs the empty command.
//
// Returns true with the exit status in result (128 + the signal number when a signal ended the
// child, 0 when the status cannot be read); false with the errno value in result when the pipe
// or the process could not be made. Blocks the calling thread until the child ends: never on the
// audio thread. Reentrant; the pipe's descriptors are close-on-exec, so children that other
// threads start at the same time do not hold it open.
bool RunShellCommand(const char* command, std::string* output, int& result);

// Starts a program (a path, or a name looked up in PATH) with the given arguments (arguments[0]
// is the program) and does not wait for it; its standard input is /dev/null, its output goes
// where the process's goes. False with the errno value in error when it could not be started
// (no such program, not executable). Programs started earlier that have ended are reaped at each
// call, so they do not linger as zombies. Thread-safe.
bool LaunchProgram(const std::vector<std::string>& arguments, int& error);

} // namespace Tovik::Platform
