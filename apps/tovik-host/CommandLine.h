#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Tovik::Host {

// "NAME=VALUE" of a --set option, split at the first '=' and trimmed.
struct SParameterSetting {
    std::string name;
    std::string value;
};

struct SMeter {
    int numerator = 4;
    int denominator = 4;
};

// One run of the host program as its command line asks for it:
//   tovik-host describe [--plugin PATH]
//   tovik-host process IN OUT [--set "NAME=VALUE"]... [--block N] [--tempo BPM] [--meter N/D]
//                      [--preset FILE] [--state-in FILE] [--state-out FILE] [--plugin PATH]
//   tovik-host help
struct SHostCommand {
    enum class EKind { kHelp, kDescribe, kProcess };
    EKind kind = EKind::kHelp;

    std::string plugin; // empty: the default library
    std::string input;
    std::string output;
    std::vector<SParameterSetting> settings; // in command-line order
    int blockFrames = 512;
    // Either one gives the plug-in a transport; the other then takes its default (120, 4/4).
    std::optional<double> tempo;
    std::optional<SMeter> meter;
    std::string preset;
    std::string stateIn;
    std::string stateOut;

    bool HasTransport() const { return tempo.has_value() || meter.has_value(); }
};

// Reads the arguments after the program's name. A command line the host cannot run throws a
// CHostError with EExitStatus::kUsage whose message says what is wrong.
SHostCommand ParseCommandLine(const std::vector<std::string>& arguments);

// The text that "help" prints: commands, options and exit statuses.
const char* UsageText();

} // namespace Tovik::Host
