// Audio at every sample rate and block size the host may choose, on signals meant to break
// filters, with parameters held still and then automated: what comes out is clean (finite, no
// denormals) and costs the audio thread no allocation and no blocking lock after the first block.
// With parameters held still it does not depend on how the host cuts the audio into blocks
// either. Automated, it may: the plug-in core spreads a parameter change over the block it
// arrives with (a linear ramp of the change divided by the block's length, within the
// parameter's slope limits), so a change ramps over 1 frame in blocks of 1 and over 7 in blocks
// of 7.

#include "validation/ValidationHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

namespace {

using namespace Tovik;
using namespace Tovik::Validation;

struct SSweepCount {
    int configurations = 0;
    std::int64_t blocks = 0;
    std::int64_t frames = 0;
};

int SignalFrames(double sampleRate) {
    // Short signals keep the default sweep small; two of the largest blocks and a remainder
    // reach every block size's odd end.
    return FullSweep() ? static_cast<int>(sampleRate / 4) : 2 * Host::kMaxBlockFrames + 123;
}

// Every pattern the host cuts audio by: each block size, then odd sub-blocks.
std::vector<std::vector<int>> BlockPatterns() {
    std::vector<std::vector<int>> patterns;
    for (const int size : kBlockSizes)
        patterns.push_back({size});
    patterns.emplace_back(std::begin(kOddBlocks), std::end(kOddBlocks));
    return patterns;
}

std::string PatternName(const std::vector<int>& pattern) {
    return pattern.size() == 1 ? "blocks of " + std::to_string(pattern[0]) : "odd sub-blocks";
}

// Runs the input through a fresh instance for every block pattern and checks each output
// against the checks of the suite and against the output of the first pattern.
void SweepPatterns(const Host::CPluginLibrary& library, double sampleRate, const SSignal& input,
                   const std::string& condition,
                   const std::function<TAutomation(CInstance&)>& automation, int interval,
                   bool sameForEveryBlocking, SSweepCount& count) {
    SSignal expected(0, 0);
    bool first = true;
    for (const std::vector<int>& pattern : BlockPatterns()) {
        SCOPED_TRACE(condition + ", " + PatternName(pattern));
        CInstance instance(library, sampleRate, input.Channels());
        const SSignal output = instance.Run(
            input, pattern, automation ? automation(instance) : TAutomation{}, interval);
        ++count.configurations;
        count.blocks += instance.Blocks();
        count.frames += input.Frames();
        const std::string bad = FindBadSample(output);
        EXPECT_EQ(bad, "") << "the plug-in gave out a sample it must not";
        EXPECT_EQ(instance.AudioAllocations(), 0u) << "allocations on the audio thread";
        EXPECT_EQ(instance.AudioLocks(), 0u) << "blocking locks on the audio thread";
        if (first) {
            expected = output;
            first = false;
        } else if (sameForEveryBlocking) {
            const std::string difference = FindDifference(expected, output);
            EXPECT_EQ(difference, "") << "the output depends on the blocks the audio came in";
        }
        if (::testing::Test::HasFailure())
            return; // one failing condition tells enough; the rest would repeat it
    }
}

// One automated change: which parameter, to what normalized value.
struct SChange {
    std::size_t parameter = 0;
    double value = 0.0;
};

void PrintCount(const char* what, const SSweepCount& count) {
    std::printf("validation: %s: %d configurations, %lld blocks, %lld frames\n", what,
                count.configurations, static_cast<long long>(count.blocks),
                static_cast<long long>(count.frames));
}

TEST(ValidationAudio, EveryRateBlockSizeAndSignalGivesCleanOutputThatBlockingDoesNotChange) {
    SCOPED_TRACE("seed " + std::to_string(Seed()));
    const Host::CPluginLibrary library(PluginPath());
    SSweepCount count;
    std::uint64_t use = 1000;
    for (const int channels : ChannelLayouts(library)) {
        for (const double sampleRate : kSampleRates) {
            for (const ESignal signal : kSignals) {
                const SSignal input =
                    MakeSignal(signal, channels, SignalFrames(sampleRate), sampleRate, ++use);
                SweepPatterns(library, sampleRate, input,
                              std::to_string(channels) + " channels, " +
                                  std::to_string(static_cast<int>(sampleRate)) + " Hz, " +
                                  SignalName(signal),
                              {}, 0, true, count);
                if (HasFailure())
                    return;
            }
        }
    }
    PrintCount("audio", count);
}

TEST(ValidationAudio, RandomAutomationEvery32FramesGivesCleanOutputAtEveryBlocking) {
    SCOPED_TRACE("seed " + std::to_string(Seed()));
    constexpr int kInterval = 32;
    const Host::CPluginLibrary library(PluginPath());
    SSweepCount count;
    std::int64_t changes = 0;
    std::uint64_t use = 2000;
    for (const int channels : ChannelLayouts(library)) {
        for (const double sampleRate : kSampleRates) {
            for (const ESignal signal : {ESignal::kNoise, ESignal::kHostile}) {
                const SSignal input =
                    MakeSignal(signal, channels, SignalFrames(sampleRate), sampleRate, ++use);
                const std::uint64_t automationUse = ++use << 32;
                // The same change at the same frame for every instance: drawn for the first
                // instance that reaches the frame and kept for the others (seeding a generator
                // for every change costs more than the change).
                std::vector<std::optional<SChange>> schedule;
                const auto automation = [&](CInstance& instance) -> TAutomation {
                    return [&instance, &changes, &schedule, automationUse](std::int64_t frame) {
                        const auto& identifiers = instance.ParameterIDs();
                        if (identifiers.empty())
                            return;
                        const auto slot = static_cast<std::size_t>(frame / kInterval);
                        if (slot >= schedule.size())
                            schedule.resize(slot + 1);
                        if (!schedule[slot]) {
                            std::mt19937 generator =
                                Generator(automationUse + static_cast<std::uint64_t>(frame));
                            const std::size_t parameter = generator() % identifiers.size();
                            schedule[slot] = SChange{parameter, RandomNormalized(generator)};
                        }
                        instance.Set(identifiers[schedule[slot]->parameter], schedule[slot]->value);
                        ++changes;
                    };
                };
                SweepPatterns(library, sampleRate, input,
                              std::to_string(channels) + " channels, " +
                                  std::to_string(static_cast<int>(sampleRate)) + " Hz, " +
                                  SignalName(signal) + ", automated",
                              automation, kInterval, false, count);
                if (HasFailure())
                    return;
            }
        }
    }
    PrintCount("automation", count);
    std::printf("validation: automation: %lld parameter changes\n",
                static_cast<long long>(changes));
}

} // namespace
