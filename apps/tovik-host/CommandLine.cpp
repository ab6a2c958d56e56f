#include "tovik-host/CommandLine.h"

#include "tovik-host/HostError.h"
#include "tovik-host/HostSession.h"

#include <charconv>
#include <cmath>

namespace Tovik::Host {

namespace {

[[noreturn]] void Refuse(const std::string& message) {
    throw CHostError(EExitStatus::kUsage, message + " (tovik-host help shows the usage)");
}

std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The whole text as a number, or nothing.
template <class T>
std::optional<T> ParseNumber(const std::string& text) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

int ParseBlockFrames(const std::string& text) {
    const std::optional<int> frames = ParseNumber<int>(text);
    if (!frames || *frames < 1 || *frames > kMaxBlockFrames)
        Refuse("--block takes a whole number of frames from 1 to " +
               std::to_string(kMaxBlockFrames) + ", not \"" + text + "\"");
    return *frames;
}

double ParseTempo(const std::string& text) {
    const std::optional<double> tempo = ParseNumber<double>(text);
    if (!tempo || !std::isfinite(*tempo) || *tempo <= 0.0 || *tempo > 999.0)
        Refuse("--tempo takes quarter notes per minute above 0 and at most 999, not \"" + text +
               "\"");
    return *tempo;
}

SMeter ParseMeter(const std::string& text) {
    const auto slash = text.find('/');
    std::optional<int> numerator, denominator;
    if (slash != std::string::npos) {
        numerator = ParseNumber<int>(text.substr(0, slash));
        denominator = ParseNumber<int>(text.substr(slash + 1));
    }
    const bool powerOfTwo = denominator && *denominator >= 1 && *denominator <= 64 &&
                            (*denominator & (*denominator - 1)) == 0;
    if (!numerator || *numerator < 1 || *numerator > 64 || !powerOfTwo)
        Refuse("--meter takes N/D with N from 1 to 64 and D a power of two up to 64, not \"" +
               text + "\"");
    return {*numerator, *denominator};
}

SParameterSetting ParseSetting(const std::string& text) {
    const auto equals = text.find('=');
    SParameterSetting setting;
    if (equals != std::string::npos) {
        setting.name = Trimmed(text.substr(0, equals));
        setting.value = Trimmed(text.substr(equals + 1));
    }
    if (setting.name.empty())
        Refuse("--set takes \"NAME=VALUE\", not \"" + text + "\"");
    return setting;
}

// Fills target once: a second occurrence of the option is refused rather than silently winning.
void TakeOnce(std::string& target, bool& seen, const std::string& option,
              const std::string& value) {
    if (seen)
        Refuse(option + " is given twice");
    if (value.empty())
        Refuse(option + " needs a value");
    seen = true;
    target = value;
}

} // namespace

SHostCommand ParseCommandLine(const std::vector<std::string>& arguments) {
    SHostCommand command;
    if (arguments.empty())
        Refuse("no command given");
    const std::string& name = arguments[0];
    if (name == "help" || name == "--help" || name == "-h") {
        if (arguments.size() > 1)
            Refuse("help takes no arguments");
        return command;
    }
    if (name == "describe")
        command.kind = SHostCommand::EKind::kDescribe;
    else if (name == "process")
        command.kind = SHostCommand::EKind::kProcess;
    else
        Refuse("unknown command \"" + name + "\"");
    const bool process = command.kind == SHostCommand::EKind::kProcess;

    std::vector<std::string> files;
    bool seenPlugin = false, seenBlock = false, seenTempo = false, seenMeter = false;
    bool seenPreset = false, seenStateIn = false, seenStateOut = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument.size() < 2 || argument.compare(0, 2, "--") != 0) {
            files.push_back(argument);
            continue;
        }
        const bool known =
            argument == "--plugin" ||
            (process && (argument == "--set" || argument == "--block" || argument == "--tempo" ||
                         argument == "--meter" || argument == "--preset" ||
                         argument == "--state-in" || argument == "--state-out"));
        if (!known)
            Refuse("unknown option " + argument + " for " + name);
        if (i + 1 >= arguments.size())
            Refuse(argument + " needs a value");
        const std::string& value = arguments[++i];
        std::string text;
        if (argument == "--plugin") {
            TakeOnce(command.plugin, seenPlugin, argument, value);
        } else if (argument == "--set") {
            command.settings.push_back(ParseSetting(value));
        } else if (argument == "--block") {
            TakeOnce(text, seenBlock, argument, value);
            command.blockFrames = ParseBlockFrames(value);
        } else if (argument == "--tempo") {
            TakeOnce(text, seenTempo, argument, value);
            command.tempo = ParseTempo(value);
        } else if (argument == "--meter") {
            TakeOnce(text, seenMeter, argument, value);
            command.meter = ParseMeter(value);
        } else if (argument == "--preset") {
            TakeOnce(command.preset, seenPreset, argument, value);
        } else if (argument == "--state-in") {
            TakeOnce(command.stateIn, seenStateIn, argument, value);
        } else {
            TakeOnce(command.stateOut, seenStateOut, argument, value);
        }
    }

    if (!process) {
        if (!files.empty())
            Refuse("describe takes no file, but \"" + files[0] + "\" was given");
        return command;
    }
    if (files.size() != 2)
        Refuse("process takes an input and an output file, " + std::to_string(files.size()) +
               " given");
    command.input = files[0];
    command.output = files[1];
    return command;
}

const char* UsageText() {
    return R"(Usage:
  tovik-host describe [--plugin PATH]
      Prints the effect's names, its components and every parameter.
  tovik-host process IN.wav OUT.wav [options]
      Runs IN.wav through the effect and writes OUT.wav (same rate, channels and sample format).
      --set "NAME=VALUE"  sets a parameter before the first block (repeatable); VALUE is the text
                          the parameter shows ("On", "1/8") or a number in its units ("400")
      --block N           frames per block, 1 to 1024 (default 512)
      --tempo BPM         gives the effect a playing transport at that tempo (default 120)
      --meter N/D         and that meter (default 4/4)
      --preset FILE       loads a preset file before --set
      --state-in FILE     restores a state saved by --state-out before --set
      --state-out FILE    saves the effect's state after the last block
      --plugin PATH       the plug-in library (default: libtovik.so beside this program)
  tovik-host help

Exit status: 0 success, 1 unexpected failure, 2 command line, 3 input audio, 4 output file,
5 plug-in library, 6 parameter name or value, 7 preset or state file.
)";
}

} // namespace Tovik::Host
