// Every parameter takes 10,000 random values through the host interface, in range and far out
// of it, infinite and not a number, each followed by audio: the parameter keeps a normalized
// value in [0, 1], shows a text for any value, and the audio stays clean.

#include "validation/ValidationHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

using namespace Tovik;
using namespace Tovik::Validation;

constexpr int kValuesPerParameter = 10000;

double FuzzValue(std::mt19937& generator) {
    using Limits = std::numeric_limits<double>;
    static constexpr double kSpecial[] = {
        0.0,
        1.0,
        0.5,
        -0.0,
        -1e-300,
        1.0 + 1e-15,
        -1.0,
        2.0,
        Limits::max(),
        -Limits::max(),
        Limits::infinity(),
        -Limits::infinity(),
        Limits::quiet_NaN(),
        -Limits::quiet_NaN(),
        Limits::signaling_NaN(),
        Limits::denorm_min(),
    };
    switch (generator() % 8) {
    case 0:
        return kSpecial[generator() % std::size(kSpecial)];
    case 1: {
        // Anywhere from tiny to huge, either sign.
        const double magnitude =
            std::pow(10.0, std::uniform_real_distribution(-30.0, 30.0)(generator));
        return generator() % 2 ? magnitude : -magnitude;
    }
    case 2:
        return std::uniform_real_distribution(-1.0, 2.0)(generator);
    default:
        return std::uniform_real_distribution(0.0, 1.0)(generator);
    }
}

TEST(ValidationParameters, TenThousandRandomValuesPerParameterEachFollowedByAudio) {
    SCOPED_TRACE("seed " + std::to_string(Seed()));
    const Host::CPluginLibrary library(PluginPath());
    const int channels = ChannelLayouts(library).back();
    CInstance instance(library, 48000.0, channels);
    constexpr int kLongestBlock = 16; // tiny blocks keep the fuzz fast
    const SSignal input = MakeSignal(ESignal::kNoise, channels, 2 * kLongestBlock, 48000.0, 3000);
    SSignal output(channels, kLongestBlock);

    std::int64_t values = 0;
    std::uint64_t use = 3000;
    for (const std::string& identifier : instance.ParameterIDs()) {
        SCOPED_TRACE("parameter " + identifier);
        std::mt19937 generator = Generator(++use);
        for (int i = 0; i < kValuesPerParameter; ++i) {
            const double value = FuzzValue(generator);
            instance.Set(identifier, value);
            ++values;
            double normalized = -1.0;
            ASSERT_EQ(
                instance.Parameters().GetParameterNormalizedValue(identifier.c_str(), &normalized),
                AAX_SUCCESS);
            ASSERT_TRUE(normalized >= 0.0 && normalized <= 1.0)
                << "value " << value << " left the normalized value at " << normalized;
            AAX_CString text;
            instance.Parameters().GetParameterValueString(identifier.c_str(), value, i % 3 * 4,
                                                          &text);
            if (i % 64 == 63)
                instance.Session().Idle();
            const int frames = 1 + i % kLongestBlock;
            instance.ProcessBlock(input, output, 0, frames);
            // The frames after the block's hold what earlier blocks left, checked then.
            const std::string bad = FindBadSample(output, frames);
            ASSERT_EQ(bad, "") << "after value " << value;
        }
    }
    EXPECT_EQ(instance.AudioAllocations(), 0u);
    EXPECT_EQ(instance.AudioLocks(), 0u);
    std::printf("validation: parameter fuzz: %zu parameters, %lld values, %lld blocks\n",
                instance.ParameterIDs().size(), static_cast<long long>(values),
                static_cast<long long>(instance.Blocks()));
}

} // namespace
