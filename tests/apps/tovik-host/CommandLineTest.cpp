/*
 * Checks how the argument list, without the program's name, becomes an `SHostCommand`, by handing
 * `ParseCommandLine` word lists directly and starting no program. Accepted lists are judged by the
 * fields of the command that comes back, refused ones by the `CHostError` that is thrown and its
 * status. The tests share no state and create none of the files they name, so the cases here rest
 * on the words alone. The limits are pinned from both sides: a value at the edge is accepted in
 * one test and the next one past it is refused in the last.
 */
#include "tovik-host/CommandLine.h"

#include "tovik-host/HostError.h"

#include <gtest/gtest.h>

namespace {

using namespace Tovik::Host;

TEST(CommandLineTest, ReadsEveryOptionOfProcessInAnyOrder) {
    // The options stand before, between and after the two paths, so a path is found by its order
    // among the words that are neither options nor their values: "in.wav" comes first and is the
    // input, "out.wav" is the output although six words lie between them.
    const SHostCommand command = ParseCommandLine({"process",
                                                   "--set",
                                                   " Lo Freq = 400 ",
                                                   "in.wav",
                                                   "--block",
                                                   "37",
                                                   "--tempo",
                                                   "97.5",
                                                   "--meter",
                                                   "7/8",
                                                   "out.wav",
                                                   "--set",
                                                   "Auto Type=LFO Wah",
                                                   "--preset",
                                                   "p.xml",
                                                   "--state-in",
                                                   "a.state",
                                                   "--state-out",
                                                   "b.state",
                                                   "--plugin",
                                                   "x.so"});
    EXPECT_EQ(command.kind, SHostCommand::EKind::kProcess);
    EXPECT_EQ(command.input, "in.wav");
    EXPECT_EQ(command.output, "out.wav");
    // Fatal on a mismatch, because the lines below index both entries.
    ASSERT_EQ(command.settings.size(), 2u);
    // Blanks around the name and around the value are dropped, those inside are kept: " Lo Freq =
    // 400 " gives "Lo Freq" and "400".
    EXPECT_EQ(command.settings[0].name, "Lo Freq");
    EXPECT_EQ(command.settings[0].value, "400");
    // Repeated `--set` options add up in the order given, so the second one is entry 1.
    EXPECT_EQ(command.settings[1].value, "LFO Wah");
    EXPECT_EQ(command.blockFrames, 37);
    EXPECT_EQ(command.tempo, 97.5);
    EXPECT_EQ(command.meter.numerator, 7);
    EXPECT_EQ(command.meter.denominator, 8);
    EXPECT_EQ(command.preset, "p.xml");
    EXPECT_EQ(command.stateIn, "a.state");
    EXPECT_EQ(command.stateOut, "b.state");
    EXPECT_EQ(command.plugin, "x.so");
}

TEST(CommandLineTest, TheTransportPlaysAt120In4By4UnlessTold) {
    SHostCommand command = ParseCommandLine({"process", "a.wav", "b.wav"});
    EXPECT_EQ(command.blockFrames, 512);
    EXPECT_EQ(command.tempo, 120.0);
    EXPECT_EQ(command.meter.numerator, 4);
    EXPECT_EQ(command.meter.denominator, 4);
    EXPECT_TRUE(command.plugin.empty());
    // A fresh parse replaces the whole command, so the tempo, not given here either, must be the
    // default again. 8192 is the longest block accepted; 8193 is among the refused cases.
    command = ParseCommandLine({"process", "a.wav", "b.wav", "--meter", "6/8", "--block", "8192"});
    EXPECT_EQ(command.tempo, 120.0);
    EXPECT_EQ(command.meter.denominator, 8);
    EXPECT_EQ(command.blockFrames, 8192);
}

TEST(CommandLineTest, ChoosesTheOutputSamplesAndUpdatesPresetsAndStatesInPlace) {
    const std::pair<const char*, EOutputSamples> bits[] = {{"16", EOutputSamples::kInt16},
                                                           {"24", EOutputSamples::kInt24},
                                                           {"32", EOutputSamples::kInt32},
                                                           {"float", EOutputSamples::kFloat}};
    for (const auto& [text, samples] : bits)
        EXPECT_EQ(ParseCommandLine({"process", "a.wav", "b.wav", "--bits", text}).samples, samples);
    // Without `--bits` the result is a value of its own, distinct from the four that can be asked
    // for.
    EXPECT_EQ(ParseCommandLine({"process", "a.wav", "b.wav"}).samples, EOutputSamples::kAsInput);
    // The run reads them whole before it writes them.
    const SHostCommand command =
        ParseCommandLine({"process", "a.wav", "b.wav", "--preset", "p", "--preset-out", "./p",
                          "--state-in", "s", "--state-out", "s"});
    // The path is kept as typed. "p" and "./p" name one file, which is allowed for a preset and
    // its own output, as for a state and its own; crossing the two kinds is refused in the last
    // test.
    EXPECT_EQ(command.presetOut, "./p");
    EXPECT_EQ(command.stateOut, "s");
}

TEST(CommandLineTest, ReadsTheOtherCommandsAndTheirHelp) {
    struct SCase {
        std::vector<std::string> arguments;
        SHostCommand::EKind kind;
        // Empty for general help and also for commands that are not help, so `kind` has to be read
        // first.
        std::string topic;
        bool raw;
    } cases[] = {
        {{"help"}, SHostCommand::EKind::kHelp, "", false},
        {{"--help"}, SHostCommand::EKind::kHelp, "", false},
        {{"--version"}, SHostCommand::EKind::kVersion, "", false},
        {{"describe"}, SHostCommand::EKind::kDescribe, "", false},
        {{"describe", "--raw"}, SHostCommand::EKind::kDescribe, "", true},
        {{"presets", "--plugin", "x.so"}, SHostCommand::EKind::kPresets, "", false},
        {{"process", "--help"}, SHostCommand::EKind::kHelp, "process", false},
        {{"process", "a.wav", "--block", "0", "-h"}, SHostCommand::EKind::kHelp, "process", false},
        {{"describe", "--help"}, SHostCommand::EKind::kHelp, "describe", false},
        {{"process", "-", "-"}, SHostCommand::EKind::kProcess, "", false},
        {{"help", "process"}, SHostCommand::EKind::kHelp, "process", false},
        {{"editor", "e.png", "--zoom", "1.5"}, SHostCommand::EKind::kEditor, "", false},
    };
    // Help wins over faults elsewhere in the list: "process a.wav --block 0 -h" lacks an output
    // and has a block of 0, yet asks for help on process. "-" may stand for both input and output,
    // though one file name may not.
    for (const SCase& c : cases) {
        const SHostCommand command = ParseCommandLine(c.arguments);
        EXPECT_EQ(command.kind, c.kind) << c.arguments[0];
        EXPECT_EQ(command.helpTopic, c.topic) << c.arguments[0];
        EXPECT_EQ(command.raw, c.raw) << c.arguments[0];
        // Each help topic must also have a text that shows its command. The general text, with an
        // empty topic, is searched for "tovik-host process".
        if (c.kind == SHostCommand::EKind::kHelp) {
            EXPECT_NE(
                UsageText(c.topic).find("tovik-host " + (c.topic.empty() ? "process" : c.topic)),
                std::string::npos);
        }
    }
}

TEST(CommandLineTest, RefusesWhatItCannotRun) {
    // Each list is meant to fail for one reason, so that a case cannot pass through another fault.
    // Options other than `--set` are refused when repeated, and so are options that belong to
    // another command. Paths are compared by the file they name rather than by spelling: "./a.wav"
    // clashes with "a.wav".
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"render", "a.wav", "b.wav"},
        {"process", "a.wav"},
        {"process", "a.wav", "b.wav", "c.wav"},
        {"process", "a.wav", "b.wav", "--block"},
        {"process", "a.wav", "b.wav", "--block", "0"},
        {"process", "a.wav", "b.wav", "--block", "8193"},
        {"process", "a.wav", "b.wav", "--block", "64k"},
        {"process", "a.wav", "b.wav", "--tempo", "0"},
        {"process", "a.wav", "b.wav", "--tempo", "nan"},
        {"process", "a.wav", "b.wav", "--tempo", "120", "--tempo", "90"},
        {"process", "a.wav", "b.wav", "--meter", "6/7"},
        {"process", "a.wav", "b.wav", "--meter", "0/4"},
        {"process", "a.wav", "b.wav", "--meter", "4"},
        {"process", "a.wav", "b.wav", "--set", "=4"},
        {"process", "a.wav", "b.wav", "--set", "Depth"},
        {"process", "a.wav", "b.wav", "--state-out", ""},
        {"process", "a.wav", "b.wav", "--loud"},
        {"describe", "--set", "Depth=1"},
        {"describe", "a.wav"},
        {"help", "process", "process"},
        {"help", "nothing"},
        {"process", "a.wav", "b.wav", "-q"},
        {"--version", "x"},
        {"presets", "--raw"},
        {"describe", "--raw", "--raw"},
        {"process", "a.wav", "b.wav", "--raw"},
        {"process", "a.wav", "b.wav", "--preset-out"},
        // A file the run writes may not be one it reads or another it writes.
        {"process", "a.wav", "a.wav"},
        {"process", "a.wav", "b.wav", "--state-out", "b.wav"},
        {"process", "a.wav", "b.wav", "--state-out", "./a.wav"},
        {"process", "a.wav", "b.wav", "--preset-out", "s", "--state-out", "s"},
        {"process", "a.wav", "b.wav", "--preset", "p", "--state-out", "p"},
        {"process", "a.wav", "b.wav", "--state-in", "s", "--preset-out", "./s"},
        {"process", "a.wav", "b.wav", "--state-out", "-"},
        {"process", "a.wav", "b.wav", "--bits", "8"},
        {"process", "a.wav", "b.wav", "--bits", "16", "--bits", "24"},
    };
    for (const auto& arguments : cases) {
        // The joined words name the case in a failure message; for the empty list they are empty
        // too.
        std::string line;
        for (const auto& argument : arguments)
            line += argument + " ";
        // A list that is accepted records a failure without ending the test, so the remaining
        // cases still run. An exception of another type is not caught here and would end the loop.
        try {
            ParseCommandLine(arguments);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const CHostError& error) {
            EXPECT_EQ(error.Status(), EExitStatus::kUsage) << line;
        }
    }
}

} // namespace
