#include "tovik-host/CommandLine.h"

#include "tovik-host/HostError.h"

#include <gtest/gtest.h>

namespace {

using namespace Tovik::Host;

TEST(CommandLineTest, ReadsEveryOptionOfProcessInAnyOrder) {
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
    ASSERT_EQ(command.settings.size(), 2u);
    EXPECT_EQ(command.settings[0].name, "Lo Freq");
    EXPECT_EQ(command.settings[0].value, "400");
    EXPECT_EQ(command.settings[1].value, "LFO Wah");
    EXPECT_EQ(command.blockFrames, 37);
    EXPECT_EQ(command.tempo, 97.5);
    ASSERT_TRUE(command.meter.has_value());
    EXPECT_EQ(command.meter->numerator, 7);
    EXPECT_EQ(command.meter->denominator, 8);
    EXPECT_EQ(command.preset, "p.xml");
    EXPECT_EQ(command.stateIn, "a.state");
    EXPECT_EQ(command.stateOut, "b.state");
    EXPECT_EQ(command.plugin, "x.so");
}

TEST(CommandLineTest, DefaultsLeaveTheTransportOutUnlessTempoOrMeterIsGiven) {
    SHostCommand command = ParseCommandLine({"process", "a.wav", "b.wav"});
    EXPECT_EQ(command.blockFrames, 512);
    EXPECT_FALSE(command.HasTransport());
    EXPECT_TRUE(command.plugin.empty());
    command = ParseCommandLine({"process", "a.wav", "b.wav", "--meter", "6/8"});
    EXPECT_TRUE(command.HasTransport());
    EXPECT_FALSE(command.tempo.has_value());
    EXPECT_EQ(ParseCommandLine({"describe"}).kind, SHostCommand::EKind::kDescribe);
    EXPECT_EQ(ParseCommandLine({"help"}).kind, SHostCommand::EKind::kHelp);
}

TEST(CommandLineTest, RefusesWhatItCannotRun) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"render", "a.wav", "b.wav"},
        {"process", "a.wav"},
        {"process", "a.wav", "b.wav", "c.wav"},
        {"process", "a.wav", "b.wav", "--block"},
        {"process", "a.wav", "b.wav", "--block", "0"},
        {"process", "a.wav", "b.wav", "--block", "1025"},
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
        {"help", "process"},
    };
    for (const auto& arguments : cases) {
        std::string line;
        for (const auto& argument : arguments)
            line += argument + " ";
        try {
            ParseCommandLine(arguments);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const CHostError& error) {
            EXPECT_EQ(error.Status(), EExitStatus::kUsage) << line;
        }
    }
}

} // namespace
