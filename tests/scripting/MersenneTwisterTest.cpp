/*
 * Compares the engine's twister draw for draw with std::mt19937 given the same seed, which also
 * pins the clock-based seed of a fresh generator and the scaling of a draw onto a range.
 */
#include "scripting/engine/MersenneTwister.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Tovik::AngelScriptEngine::CMersenneTwister;

TEST(MersenneTwister, DrawsTheReferenceSequenceAcrossBlocks) {
    // 4294967294 is the largest seed the clock can give, being the greatest remainder modulo
    // 4294967295.
    for (const std::uint32_t seed : {0u, 5489u, 4294967294u}) {
        CMersenneTwister twister;
        twister.Seed(seed);
        std::mt19937 reference(seed);
        // Past two regenerations: the 625th and the 1249th draws come from fresh blocks.
        for (int i = 0; i < 1300; ++i)
            ASSERT_EQ(twister.NextUInt32(), reference()) << "draw " << i + 1 << " seed " << seed;
    }
}

TEST(MersenneTwister, TwoGeneratorsMadeInOneSecondDrawAlike) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        CMersenneTwister first;
        CMersenneTwister second;
        // The seed is the current second, so a tick in between could seed the two differently;
        // such an attempt is dropped and tried again.
        if (std::time(nullptr) != before)
            continue; // a second boundary fell between them
        std::mt19937 reference(static_cast<std::uint32_t>(before % 4294967295LL));
        for (int i = 0; i < 10; ++i) {
            const std::uint32_t expected = reference();
            ASSERT_EQ(first.NextUInt32(), expected);
            ASSERT_EQ(second.NextUInt32(), expected);
        }
        return;
    }
}

TEST(MersenneTwister, MapsDrawsOntoTheClosedRange) {
    CMersenneTwister twister;
    twister.Seed(1);
    std::mt19937 reference(1);
    for (int i = 0; i < 50; ++i) {
        const double u = static_cast<double>(reference());
        // The comparison is exact, so the order of operations counts: multiplying by the
        // reciprocal can round differently from dividing. With bounds reversed, draw 0 gives 2 and
        // the largest gives 1.
        EXPECT_EQ(twister.NextDouble(2, 1), u * (1.0 / 4294967295.0) * (1.0 - 2.0) + 2.0);
    }
    EXPECT_EQ(twister.NextDouble(5, 5), 5.0);
    // Both ends are reachable: the smallest draw gives min, the largest exactly max.
    EXPECT_EQ(CMersenneTwister::MapToRange(0, 0, 1), 0.0);
    EXPECT_EQ(CMersenneTwister::MapToRange(4294967295u, 0, 1), 1.0);
    EXPECT_EQ(CMersenneTwister::MapToRange(4294967295u, -3, 7.5), 7.5);
    // Reversed bounds have a negative width: 0 * -10 + 10 = 10.
    EXPECT_EQ(CMersenneTwister::MapToRange(0, 10, 0), 10.0);
    EXPECT_EQ(CMersenneTwister::MapToRange(4294967295u, 10, 0), 0.0);
}

} // namespace
