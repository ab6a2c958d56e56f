#include "core/files/Shell.h"

#include "core/files/Path.h"
#include "system/Process.h"

#include <cstring>

namespace Tovik::System {
namespace {

// The desktop's generic opener, run without a shell so the target is never interpreted.
constexpr const char* kOpener = "xdg-open";

std::string Unquoted(const char* text) {
    std::string value(text);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

unsigned ExecuteCommand(const char* command, std::string* output,
                        const std::function<bool(std::size_t)>& mayHold,
                        const std::function<bool()>& mayGoOn) {
    int result = 0;
    Platform::RunShellCommand(command, output, result, mayHold, mayGoOn);
    return static_cast<unsigned>(result);
}

std::vector<std::string> BuildShellOpenCommand(const char* target, const char* application) {
    const bool hasTarget = target && *target;
    // A target read as an option would change what the program does; the opener takes no "--"
    // (it refuses every argument that starts with '-'), so such a target is refused.
    if (hasTarget && Unquoted(target).starts_with('-'))
        return {};
    if (application && *application) {
        // Documents written elsewhere ask for the folder window with the file selected; the
        // nearest this desktop offers is the file's folder.
        if (std::strcmp(application, "explorer.exe") == 0) {
            CPath file(hasTarget ? Unquoted(target).c_str() : "");
            char* folder = file.GetFolder();
            std::vector<std::string> command{kOpener, *folder ? folder : "."};
            delete[] folder;
            return command;
        }
        std::vector<std::string> command{application};
        if (hasTarget)
            command.push_back(Unquoted(target));
        return command;
    }
    if (!hasTarget)
        return {};
    return {kOpener, target};
}

bool ShellOpen(const char* target, const char* application) {
    const std::vector<std::string> command = BuildShellOpenCommand(target, application);
    int error = 0;
    return !command.empty() && Platform::LaunchProgram(command, error);
}

} // namespace Tovik::System
