#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Tovik::System {

// Running command lines and opening files, folders and web addresses with the desktop's
// programs. Reentrant; both start processes, so never on the audio thread.

// Runs the command line through the system's command interpreter (/bin/sh -c) and waits for it
// to end. With an output string, it is emptied and receives everything the command writes to
// its standard output and standard error, in the order written; the command gets no input.
// With mayHold, the output grows only as far as mayHold(bytes of its next block) allows: past it
// the command is killed (exit code 128 + SIGKILL) and the output keeps what it had.
// With mayGoOn, the command runs in a process group of its own, and once mayGoOn() answers false
// (it is asked every few milliseconds) the group is killed alike, whatever holds the wait.
// Returns the command's exit code, or the system's error code (an errno value) when it could not
// be started.
unsigned ExecuteCommand(const char* command, std::string* output,
                        const std::function<bool(std::size_t)>& mayHold = {},
                        const std::function<bool()>& mayGoOn = {});

// Opens the target with the program the desktop associates with it (a file, a folder or a web
// address), or, when an application is given, starts that application with the target as its
// argument. Does not wait for the program. True when it was started. The folder-window request
// "explorer.exe" (show the target in its folder) opens the target's folder.
bool ShellOpen(const char* target, const char* application);

// The program and arguments ShellOpen starts; empty when there is nothing to open or when the
// target begins with '-' (a program would read it as an option). A target
// that arrives quoted ("...") loses its quotes: each argument is passed on its own, so quoting
// it again is never needed.
std::vector<std::string> BuildShellOpenCommand(const char* target, const char* application);

} // namespace Tovik::System
