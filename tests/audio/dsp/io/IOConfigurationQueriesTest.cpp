/*
 * Checks the queries that count busses and configurations and that pick an alternative
 * configuration for wanted channel counts. The tests describe configurations as SLayout values,
 * Configuration and Info turn these into real objects through SetBusses, and the answers are
 * compared with hand-worked numbers. The search takes wanted inputs and outputs first, then wanted
 * input and output busses, where 0 accepts any number of busses. It answers with an index into the
 * alternatives, or -1 when none of them fits.
 */
#include "audio/dsp/io/IOConfigurationQueries.h"

#include "audio/dsp/io/ProcessInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Tovik::Audio::DSP;

// A configuration of in/out channels whose busses hold these channel counts; null keeps the
// default busses (one per direction over all its channels).
struct SLayout {
    int inputs;
    int outputs;
    // The single entry -1 marks the default busses. An empty list is something else: it asks for
    // channels without any bus.
    std::vector<int> inputBusses = {-1};
    std::vector<int> outputBusses = {-1};
};

void SetBusses(CIOConfiguration::CBusInfos& busses, const std::vector<int>& counts) {
    // Leaves the busses that the constructor made from the channel counts.
    if (counts == std::vector<int>{-1})
        return;
    busses.SetSize(static_cast<int>(counts.size()), false);
    // Busses are laid end to end, so each starts where the one before it stops: counts {2, 1, 1}
    // give first channels 0, 2 and 3.
    int first = 0;
    for (int i = 0; i < static_cast<int>(counts.size()); ++i) {
        busses[i] = CBusInfo(counts[i], "Bus", first);
        first += counts[i];
    }
}

CIOConfiguration Configuration(const SLayout& layout) {
    CIOConfiguration configuration(layout.inputs, layout.outputs);
    SetBusses(configuration.GetInputBusses(), layout.inputBusses);
    SetBusses(configuration.GetOutputBusses(), layout.outputBusses);
    return configuration;
}

// The main layout goes into the process info itself and the others into its list, so an expected
// index is a position in alternatives.
CProcessInfo Info(const SLayout& main, const std::vector<SLayout>& alternatives) {
    CProcessInfo info(main.inputs, main.outputs);
    SetBusses(info.GetInputBusses(), main.inputBusses);
    SetBusses(info.GetOutputBusses(), main.outputBusses);
    info.GetIOConfigurations().SetSize(static_cast<int>(alternatives.size()), false);
    for (int i = 0; i < static_cast<int>(alternatives.size()); ++i)
        info.GetIOConfigurations()[i] = Configuration(alternatives[i]);
    return info;
}

TEST(IOConfigurationQueriesTest, WithoutAlternativesTheMainConfigurationStandsIn) {
    const CProcessInfo info = Info({2, 2}, {});
    EXPECT_EQ(GetIOConfigurationsCount(info), 1);
    // A process info is itself a configuration. Comparing addresses shows that the query hands out
    // this very object and not a copy.
    const IIOConfiguration& main = info;
    EXPECT_EQ(&GetIOConfiguration(info, 0), &main);
    // The main configuration would fit exactly, but the search looks at alternatives alone.
    EXPECT_EQ(FindBestIOConfiguration(info, 2, 2, 0, 0), -1);
}

TEST(IOConfigurationQueriesTest, IndicesOutsideTheAlternativesGiveTheMainConfiguration) {
    const CProcessInfo info = Info({2, 2}, {{1, 1}, {2, 2}});
    const IIOConfiguration& main = info;
    EXPECT_EQ(GetIOConfigurationsCount(info), 2);
    EXPECT_EQ(&GetIOConfiguration(info, 1), info.GetIOConfigurations().GetItem(1));
    EXPECT_EQ(&GetIOConfiguration(info, -1), &main);
    EXPECT_EQ(&GetIOConfiguration(info, 2), &main);
}

TEST(IOConfigurationQueriesTest, CountsTheBussesThatHoldAChannelCount) {
    // Channels are added up bus by bus until the wanted number is reached: over {2, 2}, 3 channels
    // need 2 + 2 and so two busses, while 2 channels fit into the first. Inputs without busses
    // count as one bus once a channel is wanted.
    const struct {
        SLayout layout;
        int channels;
        int inputBusses;
    } cases[] = {
        {{4, 0, {2, 2}}, 3, 2}, {{4, 0, {2, 2}}, 4, 2}, {{4, 0, {2, 2}}, 2, 1},
        {{4, 0, {2, 2}}, 0, 1}, // the first bus already reaches 0
        {{4, 0, {2, 2}}, 5, 1}, // the busses hold too few, but there are inputs
        {{2, 0, {}}, 3, 1},     {{2, 0, {}}, 0, 0},     {{0, 0, {}}, 3, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetInputBussesCountForChannels(Configuration(c.layout), c.channels),
                  c.inputBusses)
            << c.channels << " channels over " << c.layout.inputBusses.size() << " busses";

    // The outputs are counted over the output busses alone.
    const CIOConfiguration outputs = Configuration({0, 6, {}, {2, 2, 2}});
    // Two busses hold 4 channels, short of 5; the third brings 6.
    EXPECT_EQ(GetOutputBussesCountForChannels(outputs, 5), 3);
    EXPECT_EQ(GetInputBussesCountForChannels(outputs, 5), 0);
}

TEST(IOConfigurationQueriesTest, MaxBussesCountsIncludeTheMainConfiguration) {
    const CProcessInfo info =
        Info({6, 6, {2, 2, 2}, {6}}, {{2, 2, {1, 1}, {2}}, {4, 8, {4}, {2, 2, 2, 2}}});
    // Here the main configuration has the most with 3 input busses, against 2 and 1. For the
    // outputs the second alternative leads with 4.
    EXPECT_EQ(GetMaxInputBussesCount(info), 3);
    EXPECT_EQ(GetMaxOutputBussesCount(info), 4);
}

TEST(IOConfigurationQueriesTest, FindsTheFittingAlternativeWithTheFewestExtraChannels) {
    const CProcessInfo info = Info({2, 2}, {{1, 1}, {2, 2}, {4, 4}});
    const struct {
        int inputs, outputs;
        int expected;
    } cases[] = {
        {2, 2, 1},   {1, 2, 1}, // the 1-in/1-out one has too few outputs
        {-1, -1, 1},            // as many as the main configuration
        {8, 8, 1},              // capped to the main configuration's counts
        {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindBestIOConfiguration(info, c.inputs, c.outputs, 0, 0), c.expected)
            << c.inputs << "/" << c.outputs;

    // The second alternative is one output short, so nothing fits.
    EXPECT_EQ(FindBestIOConfiguration(Info({2, 2}, {{1, 1}, {2, 1}}), 2, 2, 0, 0), -1);
    // 4/4 has two spare channels per direction and 3/3 has one. Of the two equal 3/3 entries the
    // earlier index wins.
    EXPECT_EQ(FindBestIOConfiguration(Info({4, 4}, {{4, 4}, {3, 3}, {3, 3}}), 2, 2, 0, 0), 1);
}

TEST(IOConfigurationQueriesTest, AnAlternativeWithManyExtraChannelsIsChosenWhenItAloneFits) {
    // A score started from the main configuration (2 + 2 per direction) would turn these away.
    EXPECT_EQ(FindBestIOConfiguration(Info({2, 2}, {{1, 1}, {8, 8}}), 2, 2, 0, 0), 1);
    // -1 stands for the main 2/2, which 7/7 covers with five spare channels per direction.
    EXPECT_EQ(FindBestIOConfiguration(Info({2, 2}, {{7, 7}}), -1, -1, 0, 0), 0);
    EXPECT_EQ(FindBestIOConfiguration(Info({0, 2}, {{0, 1}, {0, 8}}), 0, 2, 0, 0), 1);
}

TEST(IOConfigurationQueriesTest, BusCountsDecideBetweenEqualChannelCounts) {
    // All three layouts have 4/4 channels, so spare channels tie and only the input busses can
    // decide.
    const SLayout oneBus{4, 4, {4}, {4}};
    const SLayout twoBusses{4, 4, {2, 2}, {4}};
    const SLayout threeBusses{4, 4, {2, 1, 1}, {4}};
    const struct {
        std::vector<SLayout> alternatives;
        int inputBusses;
        int expected;
    } cases[] = {
        {{oneBus, twoBusses}, 2, 1},      // closer in busses
        {{twoBusses, oneBus}, 2, 0},      // fewer busses than wanted never wins a tie
        {{oneBus, threeBusses}, 3, 1},    // from too few to enough
        {{threeBusses, twoBusses}, 2, 1}, // strictly closer
        {{twoBusses, threeBusses}, 0, 0}, // any number of busses: the earliest
        {{threeBusses, oneBus, twoBusses}, 2, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindBestIOConfiguration(Info({4, 4}, c.alternatives), 2, 2, c.inputBusses, 0),
                  c.expected)
            << c.inputBusses << " input busses";
}

TEST(IOConfigurationQueriesTest, TheFirstExactFitEndsTheSearch) {
    // Channels without busses count as one bus.
    const CProcessInfo info = Info({2, 2}, {{2, 2, {1, 1}, {1, 1}}, {2, 2, {}, {}}, {2, 2}});
    // Alternatives 1 and 2 both fit exactly here, and the earlier one is taken.
    EXPECT_EQ(FindBestIOConfiguration(info, 2, 2, 1, 1), 1);
    EXPECT_EQ(FindBestIOConfiguration(info, 2, 2, 2, 2), 0);
    EXPECT_EQ(FindBestIOConfiguration(info, 2, 2, 0, 0), 0);
}

} // namespace
