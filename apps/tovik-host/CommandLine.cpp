/*
 * Turns the words after the program's name into one SHostCommand, or throws at the first thing it
 * cannot accept. ParseCommandLine takes the command from the first word, lets a help request
 * override the rest, then walks the remaining words: options go through the command's table and,
 * where their value needs it, a parser, while other words are collected as files and counted at
 * the end. The check for overlapping paths comes last because it needs every path filled in. No
 * file is opened here; only SameFile consults the file system. The usage texts at the end are
 * plain literals, to be changed together with the parsers.
 */
#include "tovik-host/CommandLine.h"

#include "tovik-host/HostError.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace Tovik::Host {

namespace {

// Being noreturn, this can end a function that returns a value, as in ParseBits and ParseZoom, and
// lets callers dereference an optional after the check that refuses an empty one.
[[noreturn]] void Refuse(const std::string& message) {
    throw CHostError(EExitStatus::kUsage, message + " (tovik-host help shows the usage)");
}

// Strips spaces and tabs only; a line break stays. Text that is all blanks becomes empty, which
// ParseSetting relies on to refuse " =5". For " Lo Freq " first is 1 and last is 7, so 7
// characters from index 1 remain.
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
    // from_chars ignores the locale, so the decimal sign is a point on every system, and it skips
    // no leading blanks and takes no leading plus sign: " 5" and "+5" give nothing.
    T value{};
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    // from_chars stops without an error at the first character that does not fit, so "120bpm"
    // yields 120 with at short of end; comparing the two refuses it. A number too large for T
    // arrives as an error code.
    if (text.empty() || error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

int ParseBlockFrames(const std::string& text) {
    const std::optional<int> frames = ParseNumber<int>(text);
    // The empty case must be tested first, since the other two tests dereference the optional.
    if (!frames || *frames < 1 || *frames > kLargestUserBlock)
        Refuse("--block takes a whole number of frames from 1 to " +
               std::to_string(kLargestUserBlock) + ", not \"" + text + "\"");
    return *frames;
}

double ParseTempo(const std::string& text) {
    const std::optional<double> tempo = ParseNumber<double>(text);
    // from_chars also reads "nan" and "inf" as doubles. A NaN compares false with both limits and
    // would pass them, so isfinite has to catch it.
    if (!tempo || !std::isfinite(*tempo) || *tempo <= 0.0 || *tempo > 999.0)
        Refuse("--tempo takes quarter notes per minute above 0 and at most 999, not \"" + text +
               "\"");
    return *tempo;
}

// Splits at the first slash, so "6/8/2" leaves "8/2" as the denominator, which is no whole number
// and is refused. Without a slash both numbers stay empty and the same check refuses the text.
SMeter ParseMeter(const std::string& text) {
    const auto slash = text.find('/');
    std::optional<int> numerator, denominator;
    if (slash != std::string::npos) {
        numerator = ParseNumber<int>(text.substr(0, slash));
        denominator = ParseNumber<int>(text.substr(slash + 1));
    }
    // A power of two has a single bit set, which subtracting one clears: 8 & 7 is 0, while 6 & 5
    // is 4. The lower limit must hold as well, because 0 & -1 is also 0.
    const bool powerOfTwo = denominator && *denominator >= 1 && *denominator <= 64 &&
                            (*denominator & (*denominator - 1)) == 0;
    if (!numerator || *numerator < 1 || *numerator > 64 || !powerOfTwo)
        Refuse("--meter takes N/D with N from 1 to 64 and D a power of two up to 64, not \"" +
               text + "\"");
    // Both optionals hold a value here: the numerator was tested directly, and powerOfTwo is true
    // only with a denominator.
    return {*numerator, *denominator};
}

// Compares a lower-case copy and quotes the text as given in the refusal. kAsInput is never
// returned: it is the default of SHostCommand and means that --bits was not used.
EOutputSamples ParseBits(const std::string& given) {
    // Choices are read in any case, as everywhere else ("Float").
    std::string text = given;
    // tolower is undefined for negative values other than EOF, and a plain char above 127 can be
    // negative, hence the cast to unsigned char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (text == "16")
        return EOutputSamples::kInt16;
    if (text == "24")
        return EOutputSamples::kInt24;
    if (text == "32")
        return EOutputSamples::kInt32;
    if (text == "float")
        return EOutputSamples::kFloat;
    Refuse("--bits takes 16, 24, 32 or float, not \"" + given + "\"");
}

// Matches the text and not a number, so "1.0" and "150" are refused. The result is in percent,
// which keeps 1.5 a whole number.
int ParseZoom(const std::string& text) {
    if (text == "1")
        return 100;
    if (text == "1.5")
        return 150;
    if (text == "2")
        return 200;
    Refuse("--zoom takes 1, 1.5 or 2, not \"" + text + "\"");
}

// Cuts at the first '=', so a value may contain further ones. " Sync Rate = 1/8 " gives the name
// "Sync Rate" and the value "1/8". Whether the parameter exists and takes the value is not decided
// here.
SParameterSetting ParseSetting(const std::string& text) {
    const auto equals = text.find('=');
    SParameterSetting setting;
    if (equals != std::string::npos) {
        setting.name = Trimmed(text.substr(0, equals));
        setting.value = Trimmed(text.substr(equals + 1));
    }
    // Covers both a text without '=', where the name was never filled, and one with only blanks
    // before it. An empty value is let through.
    if (setting.name.empty())
        Refuse("--set takes \"NAME=VALUE\", not \"" + text + "\"");
    return setting;
}

// Fills target once: a second occurrence of the option is refused rather than silently winning.
void TakeOnce(std::string& target, bool& seen, const std::string& option,
              const std::string& value) {
    // A separate flag is needed because some callers pass a scratch string as target, which is
    // empty again for each option and could not show an earlier use.
    if (seen)
        Refuse(option + " is given twice");
    // An empty string in SHostCommand stands for an option that was not given, so --preset ""
    // would be dropped without a word if it were accepted.
    if (value.empty())
        Refuse(option + " needs a value");
    seen = true;
    target = value;
}

// Whether two paths name one file (also through links, and before either exists).
bool SameFile(const std::string& a, const std::string& b) {
    // An empty path is an option left out and "-" is a stream, so neither names a file. This is
    // why "process - -" gets past the overlap check.
    if (a.empty() || b.empty() || a == kStandardStream || b == kStandardStream)
        return false;
    std::error_code error;
    const auto canonical = [&error](const std::string& path) {
        // weakly_canonical resolves links in the part of the path that exists and tidies the rest
        // as text, so "x/../out.wav" and "out.wav" meet. The path is made absolute first because a
        // relative name of which nothing exists yet could otherwise stay relative and differ from
        // its full form.
        return std::filesystem::weakly_canonical(std::filesystem::absolute(path, error), error);
    };
    const auto first = canonical(a);
    const auto second = canonical(b);
    return !error && first == second;
}

// A file the run writes may not be one it reads or another it writes: the run would destroy
// what it reads, or one result would replace the other. A preset or a state may be updated in
// place: the run reads it whole before anything is written, and replaces it atomically.
void RefuseOverlaps(const SHostCommand& command) {
    // Compares the addresses of the command's members, not their texts: only the preset pair and
    // the state pair may share a file, in either order. A --state-out that names the --preset file
    // is still refused.
    const auto inPlace = [&command](const std::string* a, const std::string* b) {
        const auto pair = [&](const std::string& x, const std::string& y) {
            return (a == &x && b == &y) || (a == &y && b == &x);
        };
        return pair(command.presetOut, command.preset) || pair(command.stateOut, command.stateIn);
    };
    using SNamedPath = std::pair<const char*, const std::string*>;
    // Whatever the run writes goes in this table, and whatever it reads or writes goes in the next
    // one. A new path option has to be added here too, or its overlaps go unnoticed.
    const SNamedPath written[] = {
        {"the output", &command.output},
        {"--state-out", &command.stateOut},
        {"--preset-out", &command.presetOut},
    };
    const SNamedPath files[] = {
        {"the input", &command.input},      {"--preset", &command.preset},
        {"--state-in", &command.stateIn},   {"the output", &command.output},
        {"--state-out", &command.stateOut}, {"--preset-out", &command.presetOut},
    };
    for (const auto& [writer, path] : written) {
        for (const auto& [other, otherPath] : files) {
            // The output paths stand in both tables, so the first test keeps a member from being
            // compared with itself. SameFile comes last because it asks the file system. Options
            // left out are empty and never match, so the editor command can use the same loop.
            if (path != otherPath && !inPlace(path, otherPath) && SameFile(*path, *otherPath))
                Refuse(std::string(writer) + " and " + other + " name the same file, " + *path);
        }
    }
}

struct SOptionSpec {
    const char* name;
    bool takesValue;
};

// The options of each command.
const std::vector<SOptionSpec>& OptionsOf(SHostCommand::EKind kind) {
    // These tables decide what each command accepts. An option that takes a value also needs a
    // branch in ParseCommandLine, whose last branch treats whatever is left as --state-out. Being
    // static, the lists outlive the call and can be returned by reference.
    static const std::vector<SOptionSpec> describe = {{"--plugin", true}, {"--raw", false}};
    static const std::vector<SOptionSpec> presets = {{"--plugin", true}};
    static const std::vector<SOptionSpec> editor = {
        {"--plugin", true},   {"--set", true},   {"--preset", true}, {"--zoom", true},
        {"--state-in", true}, {"--input", true}, {"--tempo", true},  {"--meter", true}};
    static const std::vector<SOptionSpec> process = {
        {"--plugin", true},    {"--set", true},    {"--block", true},      {"--tempo", true},
        {"--meter", true},     {"--preset", true}, {"--preset-out", true}, {"--state-in", true},
        {"--state-out", true}, {"--bits", true}};
    if (kind == SHostCommand::EKind::kDescribe)
        return describe;
    if (kind == SHostCommand::EKind::kEditor)
        return editor;
    // Help and version requests never get this far, so whatever is not describe, editor or presets
    // is process.
    return kind == SHostCommand::EKind::kPresets ? presets : process;
}

// Turns a kind back into the word that chose it. The words must equal the topics that UsageText
// compares, or COMMAND --help would print the whole usage.
const char* CommandName(SHostCommand::EKind kind) {
    if (kind == SHostCommand::EKind::kDescribe)
        return "describe";
    if (kind == SHostCommand::EKind::kEditor)
        return "editor";
    return kind == SHostCommand::EKind::kPresets ? "presets" : "process";
}

} // namespace

// For "process in.wav out.wav --block 256" the first word sets the kind, the next two become
// files, and --block consumes 256 by advancing the index; then the two files become input and
// output and the overlap check runs.
SHostCommand ParseCommandLine(const std::vector<std::string>& arguments) {
    SHostCommand command;
    if (arguments.empty())
        Refuse("no command given");
    const std::string& name = arguments[0];
    if (name == "help" || name == "--help" || name == "-h" || name == "--version") {
        // "help COMMAND" answers as "COMMAND --help" does.
        const bool topic = name == "help" && arguments.size() == 2;
        // Only the bare word help takes a command's name: "help process" passes, while "--help
        // process" and "help process editor" are refused.
        if (arguments.size() > 1 && !topic)
            Refuse(name +
                   (name == "help" ? " takes at most a command's name" : " takes no arguments"));
        // The other spellings need no assignment, since kHelp is the kind that a new SHostCommand
        // starts with.
        if (name == "--version")
            command.kind = SHostCommand::EKind::kVersion;
        if (topic) {
            const std::string& of = arguments[1];
            // UsageText answers a topic it does not know with the full text, so a mistyped name
            // has to be caught here. The list must follow the command names compared below.
            if (of != "describe" && of != "presets" && of != "process" && of != "editor")
                Refuse("help knows no command \"" + of + "\"");
            command.helpTopic = of;
        }
        return command;
    }
    if (name == "describe")
        command.kind = SHostCommand::EKind::kDescribe;
    else if (name == "presets")
        command.kind = SHostCommand::EKind::kPresets;
    else if (name == "process")
        command.kind = SHostCommand::EKind::kProcess;
    else if (name == "editor")
        command.kind = SHostCommand::EKind::kEditor;
    else
        Refuse("unknown command \"" + name + "\"");
    const bool process = command.kind == SHostCommand::EKind::kProcess;

    // COMMAND --help answers with that command's usage, whatever else is given.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        // This pass runs before any option is read, so "process --block --help" shows the usage
        // instead of taking --help as the block size, and an unknown option does not get in the
        // way. In return, no option can have "--help" or "-h" as its value.
        if (arguments[i] == "--help" || arguments[i] == "-h") {
            // The name must be taken before the next line overwrites the kind it is derived from.
            command.helpTopic = CommandName(command.kind);
            command.kind = SHostCommand::EKind::kHelp;
            return command;
        }
    }

    std::vector<std::string> files;
    // One flag for each option that TakeOnce guards. --set has none because it may be repeated.
    bool seenPlugin = false, seenBlock = false, seenTempo = false, seenMeter = false;
    bool seenPreset = false, seenPresetOut = false, seenStateIn = false, seenStateOut = false;
    bool seenBits = false, seenZoom = false, seenInput = false;
    const std::vector<SOptionSpec>& options = OptionsOf(command.kind);
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A file whose name starts with '-' is given as "./-name"; "-" alone is a stream.
        if (argument.size() < 2 || argument[0] != '-') {
            // Files are kept in the order given and may stand before, between or after the
            // options.
            files.push_back(argument);
            continue;
        }
        const SOptionSpec* spec = nullptr;
        for (const SOptionSpec& option : options) {
            // Only the exact name matches: there are no abbreviations, and "--block=256" is an
            // unknown option.
            if (argument == option.name)
                spec = &option;
        }
        if (!spec)
            Refuse("unknown option " + argument + " for " + name);
        if (!spec->takesValue) {
            // The field itself serves as the flag for a second use, since only --raw takes no
            // value.
            if (command.raw)
                Refuse(argument + " is given twice");
            command.raw = true;
            continue;
        }
        // Only the end of the line counts as a missing value. In "--tempo --meter 3/4" the word
        // "--meter" is taken as the tempo and refused by ParseTempo.
        if (i + 1 >= arguments.size())
            Refuse(argument + " needs a value");
        // Advancing the index here keeps the value from being read as a file in the next round.
        // argument stays bound to the option's own word.
        const std::string& value = arguments[++i];
        // Takes the raw text for options whose parsed value is what the command stores; TakeOnce
        // is then used only for its checks.
        std::string text;
        if (argument == "--plugin") {
            TakeOnce(command.plugin, seenPlugin, argument, value);
        } else if (argument == "--set") {
            command.settings.push_back(ParseSetting(value));
        } else if (argument == "--block") {
            // TakeOnce runs before the parser, so a repeated option is reported as such even when
            // its second value is also malformed.
            TakeOnce(text, seenBlock, argument, value);
            command.blockFrames = ParseBlockFrames(value);
        } else if (argument == "--tempo") {
            TakeOnce(text, seenTempo, argument, value);
            command.tempo = ParseTempo(value);
        } else if (argument == "--meter") {
            TakeOnce(text, seenMeter, argument, value);
            command.meter = ParseMeter(value);
        } else if (argument == "--bits") {
            TakeOnce(text, seenBits, argument, value);
            command.samples = ParseBits(value);
        } else if (argument == "--preset") {
            TakeOnce(command.preset, seenPreset, argument, value);
        } else if (argument == "--preset-out") {
            TakeOnce(command.presetOut, seenPresetOut, argument, value);
        } else if (argument == "--state-in") {
            TakeOnce(command.stateIn, seenStateIn, argument, value);
        } else if (argument == "--zoom") {
            TakeOnce(text, seenZoom, argument, value);
            command.zoomPercent = ParseZoom(value);
        } else if (argument == "--input") {
            TakeOnce(command.input, seenInput, argument, value);
        } else {
            // Only --state-out is left at this point, because the table lookup above has already
            // refused unknown names.
            TakeOnce(command.stateOut, seenStateOut, argument, value);
        }
    }

    if (command.kind == SHostCommand::EKind::kEditor) {
        if (files.size() != 1)
            Refuse("editor takes the picture's file, " + std::to_string(files.size()) + " given");
        command.output = files[0];
        // The input is left out because it may be a stream. --preset-out and --state-out are not
        // in the editor's table, so they are still empty.
        for (const std::string* file : {&command.output, &command.preset, &command.stateIn})
            if (*file == kStandardStream)
                Refuse("only --input can be \"-\" for editor");
        RefuseOverlaps(command);
        return command;
    }
    if (!process) {
        // Describe and presets end here; they have no paths to compare apart from the library's.
        if (!files.empty())
            Refuse(name + " takes no file, but \"" + files[0] + "\" was given");
        return command;
    }
    if (files.size() != 2)
        Refuse("process takes an input and an output file, " + std::to_string(files.size()) +
               " given");
    command.input = files[0];
    command.output = files[1];
    // The input and the output are missing from this list on purpose: they are the two that may be
    // "-".
    for (const std::string* file :
         {&command.preset, &command.presetOut, &command.stateIn, &command.stateOut}) {
        if (*file == kStandardStream)
            Refuse("only the input and the output can be \"-\"");
    }
    RefuseOverlaps(command);
    return command;
}

// An empty topic, or one that matches none of the four names, gives the complete text.
std::string UsageText(const std::string& topic) {
    // Line breaks and leading blanks inside these raw strings are printed as they stand, so
    // re-indenting them changes the output.
    static const char* const describe = R"(  tovik-host describe [--raw] [--plugin PATH]
      Lists the effect and every parameter as --set takes it: its range in its unit, its
      default, and for a choice every entry with its number. --raw shows the plug-in's own view
      (identifiers, component formats, normalized values).
)";
    static const char* const presets = R"(  tovik-host presets [--plugin PATH]
      Lists the factory presets installed with the plug-in and the user presets in the
      plug-in's user presets folder, by name and path, for --preset.
)";
    // The limits and defaults in this text are typed by hand and repeat kLargestUserBlock, the
    // defaults of SHostCommand and the choices in ParseBits; nothing keeps them equal but the
    // person who edits them.
    static const char* const process = R"(  tovik-host process IN OUT [options]
      Runs IN through the effect into OUT. OUT's extension chooses the file type (.wav, .flac,
      .ogg, .aiff); "-" reads standard input, or writes WAV to standard output. A WAV output
      holds any length (RF64 once it passes 4 GB); an AIFF output is refused before 4 GB.
      Ends with a summary: frames, time, peak level and the number of clipped samples, with
      the headroom missing and the Out Gain that would not clip. Notes on standard error say,
      one line each, what the run did not apply or chose (locked preset values, the default
      preset, settings that the modes leave idle, samples that are not finite numbers).
      --set "NAME=VALUE"  sets a parameter before the first block (repeatable). VALUE is a
                          number in the parameter's unit within its range, the unit with or
                          without a space and in any case ("Lo Freq=400", "Lo Freq=400Hz",
                          "Lo Freq=2.2 kHz"), or for a choice one of its entries, in any case,
                          or the entry's number ("Sync Rate=1/8", "Auto Type=lfo wah")
      --bits 16|24|32|float
                          the output's samples: whole numbers of 16, 24 or 32 bits, rounded to
                          the nearest step and clipped at full scale, or floating point, which
                          keeps what exceeds full scale (default: the input's, where OUT's type
                          holds it in a form its common readers take, else whole numbers as
                          wide as the input's samples: 24 bits for MP3)
      --block N           frames per block, 1 to 8192 (default 512)
      --tempo BPM         the tempo of the transport, which always plays from the start
                          (default 120 quarter notes per minute)
      --meter N/D         the meter of the transport (default 4/4). A synced rate counts in
                          the meter's beats: under 6/8 or 7/8 the wah's "Sync Rate=1/4" counts
                          eighth notes, one cycle a second at 120
      --preset PRESET     loads a preset file, or a factory or user preset by the name that
                          tovik-host presets lists ("Manual Wah"), as the plug-in does (locked
                          parameters, such as In Gain and Out Gain, keep their values), before
                          --set; every value is checked as --set checks it
      --preset-out FILE   saves the settings the run ended with as a preset file (it may be the
                          --preset file: that is read first and replaced whole)
      --state-in FILE     restores a state saved by --state-out (everything, locked
                          parameters too), before --set
      --state-out FILE    saves the effect's whole state after the last block (it may be the
                          --state-in file)
      --plugin PATH       the plug-in library (default: libtovik.so beside this program, else
                          the one installed with it)
)";
    static const char* const editor = R"(  tovik-host editor OUT.png [options]
      Opens the plug-in's editor as a host opens it (headless, with its factory skin or the
      skin its settings choose) and writes what it shows as a PNG picture: the settings
      applied, the meters and the graph as the plug-in computes them after a short run of
      silence, or of --input.
      --zoom 1|1.5|2      the editor's zoom (default 1)
      --input FILE        runs FILE ("-": standard input) through the effect first
      --set, --preset, --state-in, --tempo, --meter, --plugin
                          as process takes them
)";
    // Added to the process topic and to the full text. It begins with a line break, which leaves
    // an empty line after the options.
    static const char* const wah = R"(
The wah's defaults leave the sound as it is: both peaks ("Lo Peak", "Hi Peak") are 0 dB. Raise
them to hear it, and move it with "Position", or with "Auto Mode=On" (an envelope follower, or
with "Auto Type=LFO Wah" a sweep synced to the tempo). Raised peaks lift what meets them by up
to their height; "Out Gain" takes it back (a run that clips names the Out Gain that would not).
With both peaks at 18 dB, "Out Gain=-15" keeps material that peaks at -6 dBFS below full scale:
  tovik-host process in.wav out.wav --set "Auto Mode=On" --set "Auto Type=LFO Wah" \
      --set "Sync=On" --set "Depth=100" --set "Lo Peak=18" --set "Hi Peak=18" \
      --set "Out Gain=-15"
The describe command tells which parameters act in which mode.
)";
    if (topic == "describe")
        return std::string("Usage:\n") + describe;
    if (topic == "presets")
        return std::string("Usage:\n") + presets;
    if (topic == "process")
        return std::string("Usage:\n") + process + wah;
    if (topic == "editor")
        return std::string("Usage:\n") + editor;
    // The first literal must be made a std::string, as two character pointers cannot be added. The
    // exit statuses are plain text and do not follow EExitStatus by themselves.
    return std::string("Usage:\n") + describe + presets + process + editor +
           "  tovik-host help [COMMAND] | --help | --version, and COMMAND --help\n" + wah + R"(
Exit status: 0 success, 1 unexpected failure, 2 command line, 3 input audio, 4 output file,
5 plug-in library, 6 parameter name or value, 7 preset or state file, 8 editor.
)";
}

const char* VersionText() {
    // The literals are joined at compile time, so TOVIK_VERSION must be defined as a quoted
    // string. The result lives as long as the program.
    return "tovik-host " TOVIK_VERSION "\n";
}

} // namespace Tovik::Host
