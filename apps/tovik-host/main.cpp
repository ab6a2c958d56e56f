// tovik-host: loads the plug-in library, describes it, runs audio files through it and shows its
// editor (tovik-host help prints the usage).

#include "tovik-host/CommandLine.h"
#include "tovik-host/Commands.h"
#include "tovik-host/HostError.h"
#include "tovik-host/StandardError.h"

#include <cstdio>
#include <exception>
#include <unistd.h>

int main(int argc, char** argv) {
    using namespace Tovik::Host;
    // Before anything opens a file: no file the run writes may take a standard stream's number.
    if (!OpenClosedStandardStreams())
        return static_cast<int>(EExitStatus::kFailure);
    try {
        const SHostCommand command = ParseCommandLine({argv + 1, argv + argc});
        // The parent closed the stream that "-" names: the run would read nothing, or write its
        // audio nowhere and report success.
        if (command.input == kStandardStream && StandardStreamWasClosed(STDIN_FILENO))
            throw CHostError(EExitStatus::kInput,
                             "input \"-\" names standard input, which is closed; give the input "
                             "a file's name or a pipe");
        if (command.kind == SHostCommand::EKind::kProcess && command.output == kStandardStream &&
            StandardStreamWasClosed(STDOUT_FILENO))
            throw CHostError(EExitStatus::kOutput,
                             "output \"-\" names standard output, which is closed; nothing was "
                             "written: give the output a file's name or a pipe");
        switch (command.kind) {
        case SHostCommand::EKind::kHelp:
            std::fputs(UsageText(command.helpTopic).c_str(), stdout);
            break;
        case SHostCommand::EKind::kVersion:
            std::fputs(VersionText(), stdout);
            break;
        case SHostCommand::EKind::kPresets:
            RunPresets(command, stdout);
            break;
        case SHostCommand::EKind::kDescribe:
            RunDescribe(command, stdout);
            break;
        case SHostCommand::EKind::kProcess:
            RunProcess(command, stdout);
            break;
        case SHostCommand::EKind::kEditor:
            RunEditor(command, stdout);
            break;
        }
        return static_cast<int>(EExitStatus::kSuccess);
    } catch (const CHostError& error) {
        std::fprintf(stderr, "tovik-host: %s\n", error.what());
        return static_cast<int>(error.Status());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tovik-host: unexpected failure: %s\n", error.what());
        return static_cast<int>(EExitStatus::kFailure);
    }
}
