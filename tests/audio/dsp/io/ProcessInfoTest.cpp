/*
 * Checks the process info, which is a main configuration that also holds a list of alternatives
 * and an index. WithAlternatives and WithBusses build the input; FitIOConfigurationChannels and
 * SelectIOConfigurationBusses then change the main configuration by what the alternatives contain.
 * Fitting takes the largest channel counts, selecting takes the busses of the richest alternative,
 * and both treat inputs and outputs apart. Channel counts are compared as texts such as 2/2.
 */
#include "audio/dsp/io/ProcessInfo.h"

#include "audio/dsp/io/IOTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Tovik::Audio::DSP::CBusInfo;
using Tovik::Audio::DSP::CInputInfo;
using Tovik::Audio::DSP::CIOConfiguration;
using Tovik::Audio::DSP::CProcessInfo;
using Tovik::Audio::DSP::CreateSymmetricProcessInfo;
using Tovik::Audio::DSP::FitIOConfigurationChannels;
using Tovik::Audio::DSP::IBusInfo;
using Tovik::Audio::DSP::IIOConfiguration;
using Tovik::Audio::DSP::IProcessInfo;
using Tovik::Audio::DSP::SelectIOConfigurationBusses;
using Tovik::Containers::IConstVector;

using Tovik::Audio::DSP::Testing::Busses;
using Tovik::Audio::DSP::Testing::Texts;

// "inputs/outputs" of a configuration.
std::string Channels(const IIOConfiguration& configuration) {
    return std::to_string(configuration.GetInputs().GetCount()) + "/" +
           std::to_string(configuration.GetOutputs().GetCount());
}

// A process info whose alternatives are the given configurations.
CProcessInfo WithAlternatives(const std::vector<CIOConfiguration>& alternatives) {
    // The main configuration starts without channels here. Tests that need one assign it
    // afterwards through the base class.
    CProcessInfo processInfo;
    // The list needs its size before the loop can write to its elements.
    processInfo.GetIOConfigurations().SetSize(static_cast<int>(alternatives.size()), false);
    for (int i = 0; i < static_cast<int>(alternatives.size()); ++i) {
        processInfo.GetIOConfigurations()[i] = alternatives[i];
    }
    return processInfo;
}

// A configuration with the given busses per direction, each over 1 channel.
CIOConfiguration WithBusses(int inputs, int inputBusses, const char* inputBusName, int outputs,
                            int outputBusses, const char* outputBusName) {
    // The bus numbers are not tied to the channel counts. The select cases use this to weigh eight
    // channels in one bus against two channels in two.
    CIOConfiguration configuration(inputs, outputs);
    configuration.GetInputBusses().SetSize(inputBusses, false);
    for (int i = 0; i < inputBusses; ++i) {
        // The index is also the first channel, so the busses lie side by side: two busses "B" read
        // as "B 0+1" and "B 1+1".
        configuration.GetInputBusses()[i] = CBusInfo(1, inputBusName, i);
    }
    configuration.GetOutputBusses().SetSize(outputBusses, false);
    for (int i = 0; i < outputBusses; ++i) {
        configuration.GetOutputBusses()[i] = CBusInfo(1, outputBusName, i);
    }
    return configuration;
}

TEST(ProcessInfoTest, SymmetricProcessInfoOffersEveryChannelCountUpToTheMaximum) {
    const CProcessInfo processInfo = CreateSymmetricProcessInfo(2);
    const IProcessInfo& view = processInfo;
    EXPECT_STREQ(view.GetName(), "Main");
    EXPECT_EQ(Channels(view), "2/2");
    // -1 is no valid position in the list; a new process info starts with it although there are
    // alternatives.
    EXPECT_EQ(view.GetIOConfigurationIndex(), -1);
    const IConstVector<IIOConfiguration>& alternatives = view.GetIOConfigurations();
    ASSERT_EQ(alternatives.GetCount(), 2);
    // The alternative at index i has i + 1 channels per direction, so the last one equals the main
    // configuration in its counts.
    EXPECT_EQ(Channels(*alternatives.GetItem(0)), "1/1");
    EXPECT_EQ(Channels(*alternatives.GetItem(1)), "2/2");
    EXPECT_STREQ(alternatives.GetItem(1)->GetName(), "");
    EXPECT_EQ(Busses(alternatives.GetItem(0)->GetInputBusses()), (Texts{"Input 0+1"}));
    EXPECT_EQ(Busses(alternatives.GetItem(1)->GetOutputBusses()), (Texts{"Output 0+2"}));

    // A negative maximum gives an empty list.
    EXPECT_EQ(CreateSymmetricProcessInfo(-1).GetIOConfigurations().GetCount(), 0);
}

TEST(ProcessInfoTest, DefaultProcessInfoIsUnnamedWithoutChannels) {
    const CProcessInfo empty;
    EXPECT_STREQ(empty.GetName(), "");
    EXPECT_EQ(Channels(empty), "0/0");
    const CProcessInfo main(1, 2);
    // The name comes with the constructor that takes channel counts; the default one leaves it
    // empty.
    EXPECT_STREQ(main.GetName(), "Main");
    EXPECT_EQ(Channels(main), "1/2");
    EXPECT_EQ(main.GetIOConfigurations().GetCount(), 0);
}

TEST(ProcessInfoTest, CopiesTakeAlternativesAndIndex) {
    CProcessInfo source = CreateSymmetricProcessInfo(3);
    // Differs from the initial -1, so the checks below can tell a copied index from a fresh one.
    source.SetIOConfigurationIndex(0);
    const CProcessInfo copy(source);
    // Starts with five alternatives, so the assignment also has to drop two.
    CProcessInfo assigned = CreateSymmetricProcessInfo(5);
    assigned = source;
    // The cast gives both pointers the same type, without which the braced list would not compile.
    for (const CProcessInfo* info : {&copy, static_cast<const CProcessInfo*>(&assigned)}) {
        EXPECT_EQ(info->GetIOConfigurationIndex(), 0);
        EXPECT_EQ(Channels(*info), "3/3");
        ASSERT_EQ(info->GetIOConfigurations().GetCount(), 3);
        EXPECT_EQ(Channels(*info->GetIOConfigurations().GetItem(2)), "3/3");
    }
}

TEST(ProcessInfoTest, FitGivesTheDefaultConfigurationTheLargestCounts) {
    const CInputInfo named[] = {CInputInfo("Guitar")};
    CProcessInfo processInfo =
        WithAlternatives({CIOConfiguration(1, 1), CIOConfiguration(2, 1), CIOConfiguration(1, 2)});
    // The cast assigns the configuration part alone, so the alternatives set above stay. With 1/5
    // the main configuration has to grow its inputs and shrink its outputs.
    static_cast<CIOConfiguration&>(processInfo) = CIOConfiguration(1, 5, "Main", named);
    FitIOConfigurationChannels(processInfo);
    // The 2 inputs come from the second alternative and the 2 outputs from the third, so the
    // result need not match any single one. The main configuration's own 5 outputs do not count.
    EXPECT_EQ(Channels(processInfo), "2/2");
    // Channels that were there keep their names, and the added one gets the default.
    EXPECT_STREQ(processInfo.GetInputs().GetItem(0)->GetName(), "Guitar");
    EXPECT_STREQ(processInfo.GetInputs().GetItem(1)->GetName(), "In");

    CProcessInfo none(2, 2);
    FitIOConfigurationChannels(none);
    // Without alternatives the largest count is 0, so the main configuration loses its channels.
    EXPECT_EQ(Channels(none), "0/0");
}

TEST(ProcessInfoTest, SelectTakesBussesOfTheRichestAlternativePerDirection) {
    struct SCase {
        const char* name;
        std::vector<CIOConfiguration> alternatives;
        Texts inputBusses, outputBusses;
    };
    // More busses win first, then more channels, then the earlier position. An expected "Output
    // 0+2" is the main configuration's own bus, kept because no alternative has outputs. An
    // alternative with channels but no busses does win over an empty one, and then the main
    // configuration ends up without busses in that direction.
    const SCase cases[] = {
        {"more inputs win",
         {WithBusses(2, 1, "A", 0, 0, ""), WithBusses(4, 1, "B", 0, 0, "")},
         {"B 0+1"},
         {"Output 0+2"}},
        {"the first of equals wins",
         {WithBusses(2, 1, "A", 0, 0, ""), WithBusses(2, 1, "B", 0, 0, "")},
         {"A 0+1"},
         {"Output 0+2"}},
        {"more busses beat more channels",
         {WithBusses(8, 1, "A", 0, 0, ""), WithBusses(2, 2, "B", 0, 0, "")},
         {"B 0+1", "B 1+1"},
         {"Output 0+2"}},
        {"directions are chosen apart",
         {WithBusses(2, 2, "A", 1, 1, "a"), WithBusses(1, 1, "B", 2, 2, "b")},
         {"A 0+1", "A 1+1"},
         {"b 0+1", "b 1+1"}},
        {"channels without busses win over nothing",
         {WithBusses(0, 0, "", 0, 0, ""), WithBusses(3, 0, "", 0, 0, "")},
         {},
         {"Output 0+2"}},
        {"no alternative keeps the busses", {}, {"Input 0+2"}, {"Output 0+2"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CProcessInfo processInfo = WithAlternatives(c.alternatives);
        // Gives the main configuration 2/2 with default busses and leaves the alternatives in
        // place.
        static_cast<CIOConfiguration&>(processInfo) = CIOConfiguration(2, 2, "Main");
        SelectIOConfigurationBusses(processInfo);
        EXPECT_EQ(Busses(processInfo.GetInputBusses()), c.inputBusses);
        EXPECT_EQ(Busses(processInfo.GetOutputBusses()), c.outputBusses);
    }
}

} // namespace
