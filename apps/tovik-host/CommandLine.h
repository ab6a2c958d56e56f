#pragma once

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

// The sample format of the output (--bits): the input's where the output's container holds it,
// or whole numbers of 16, 24 or 32 bits, or 32-bit floating point (which keeps what exceeds full
// scale).
enum class EOutputSamples { kAsInput, kInt16, kInt24, kInt32, kFloat };

// The longest block a user may ask for; the plug-in's adapter runs longer blocks than its own
// buffers in slices.
inline constexpr int kLargestUserBlock = 8192;

// The file name that stands for standard input (as the input) or standard output (as the output).
inline constexpr const char* kStandardStream = "-";

// One run of the host program as its command line asks for it:
//   tovik-host describe [--raw] [--plugin PATH]
//   tovik-host presets [--plugin PATH]
//   tovik-host process IN OUT [--set "NAME=VALUE"]... [--block N] [--tempo BPM] [--meter N/D]
//                      [--preset FILE] [--preset-out FILE] [--state-in FILE] [--state-out FILE]
//                      [--bits 16|24|32|float] [--plugin PATH]
//   tovik-host editor OUT.png [--zoom 1|1.5|2] [--input FILE] [--set "NAME=VALUE"]...
//                     [--preset FILE] [--state-in FILE] [--tempo BPM] [--meter N/D]
//                     [--plugin PATH]
//   tovik-host help | --help | --version, and COMMAND --help
struct SHostCommand {
    enum class EKind { kHelp, kVersion, kDescribe, kPresets, kProcess, kEditor };
    EKind kind = EKind::kHelp;
    // For kHelp: the command whose usage is asked for (empty: all of them).
    std::string helpTopic;

    std::string plugin;    // empty: the default library
    bool raw = false;      // describe: the plug-in's own view (identifiers, normalized values)
    std::string input;     // editor: empty for silence
    std::string output;    // editor: the picture
    int zoomPercent = 100; // editor
    std::vector<SParameterSetting> settings; // in command-line order
    int blockFrames = 512;
    // The transport always plays, from position 0.
    double tempo = 120.0;
    SMeter meter;
    std::string preset;
    std::string presetOut;
    std::string stateIn;
    std::string stateOut;
    EOutputSamples samples = EOutputSamples::kAsInput;
};

// Reads the arguments after the program's name. A command line the host cannot run throws a
// CHostError with EExitStatus::kUsage whose message says what is wrong.
SHostCommand ParseCommandLine(const std::vector<std::string>& arguments);

// The text that "help" prints: commands, options and exit statuses; with a topic ("describe",
// "presets", "process", "editor"), that command's part.
std::string UsageText(const std::string& topic = {});

// "tovik-host VERSION".
const char* VersionText();

} // namespace Tovik::Host
