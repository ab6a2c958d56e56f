/*
 * Drives a plug-in through the host's session the way a run does: load the library, take its
 * effect, build a transport and a session on it, set parameters, call Idle, then move the
 * transport and process one block at a time. One test checks component lookup, allocation and
 * output on the test plug-in, one checks which channel counts are refused, and one compares the
 * product's output at two block sizes.
 */
#include "tovik-host/HostSession.h"

#include "support/AllocationCounter.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostTransport.h"
#include "tovik-host/ParameterSettings.h"
#include "tovik-host/PluginLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace {

using namespace Tovik::Host;

TEST(HostSessionTest, TakesTheComponentOfTheLayoutAndRunsBlocksWithoutAllocating) {
    const CPluginLibrary library(TOVIK_TEST_PLUGIN);
    const auto& effect = *library.Effect().descriptor;
    ASSERT_NE(FindComponent(effect, kMonoStem), nullptr);
    ASSERT_NE(FindComponent(effect, kStereoStem), nullptr);
    EXPECT_NE(FindComponent(effect, kMonoStem), FindComponent(effect, kStereoStem));
    // A layout value that is neither of the two stem constants finds nothing, instead of falling
    // back to another component.
    EXPECT_EQ(FindComponent(effect, (2 << 16) | 3), nullptr);

    // Declared before the session, which takes its address, so it is destroyed after it.
    CHostTransport transport(48000.0, 120.0, 6, 8);
    CHostSession session(effect, 48000.0, 2, &transport.Transport());
    ASSERT_EQ(session.Parameters().SetParameterNormalizedValue("Phase", 1.0), AAX_SUCCESS);
    session.Idle();

    std::vector<float> left(kMaxBlockFrames, 0.25f), right(kMaxBlockFrames, -0.5f);
    std::vector<float> outLeft(kMaxBlockFrames), outRight(kMaxBlockFrames);
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    std::size_t allocations = 0;
    // The buffers are allocated before the loop, so each counter covers just the move and the
    // processing of one block. The blocks are contiguous, starting at 0, 1, 2 and 3 times
    // kMaxBlockFrames.
    for (int block = 0; block < 4; ++block) {
        Tovik::Testing::CAllocationCounter counter;
        transport.MoveToFrame(block * kMaxBlockFrames);
        session.Process(inputs, outputs, kMaxBlockFrames);
        allocations += counter.GetCount();
    }
    EXPECT_EQ(allocations, 0u);
    // Each block overwrites the outputs, so these are samples of the fourth block. With Phase at
    // 1.0 the sign flips: 0.25 becomes -0.25 on the left and -0.5 becomes 0.5 on the right, which
    // also shows that the channels are not swapped.
    EXPECT_EQ(outLeft[kMaxBlockFrames - 1], -0.25f);
    EXPECT_EQ(outRight[0], 0.5f);
}

TEST(HostSessionTest, RunsOnlyMonoAndStereo) {
    const CPluginLibrary library(TOVIK_TEST_PLUGIN);
    for (const int channels : {0, 3, 6}) {
        try {
            // The constructor itself must throw; the failure on the next line is reached only when
            // it accepts the count.
            CHostSession session(*library.Effect().descriptor, 44100.0, channels, nullptr);
            ADD_FAILURE() << channels << " channels accepted";
        } catch (const CHostError& error) {
            EXPECT_EQ(error.Status(), EExitStatus::kInput);
        }
    }
}

// The product's tempo-synced wah, held parameters, run in host blocks of 512 and of 4,096
// frames: the adapter renders a long block in slices, and each slice must see its own transport
// position, or the synced sweep re-aims on every slice after the first.
std::vector<float> RunSyncedWah(int blockFrames) {
    const CPluginLibrary library(
        (std::filesystem::path(TOVIK_HOST_PROGRAM).parent_path() / "libtovik.so").string());
    constexpr double kRate = 48000.0;
    CHostTransport transport(kRate, 120.0, 4, 4);
    CHostSession session(*library.Effect().descriptor, kRate, 1, &transport.Transport());
    ApplySettings(session.Parameters(), {{"Auto Mode", "On"},
                                         {"Auto Type", "LFO Wah"},
                                         {"Depth", "100"},
                                         {"Sync", "On"},
                                         {"Sync Rate", "1/16"},
                                         {"Lo Peak", "20"},
                                         {"Hi Peak", "20"}});
    session.Idle();

    // 24,576 frames are 48 blocks of 512 or 6 of 4,096. The block size must divide this length, or
    // the last block would run past both vectors. A sixteenth at 120 BPM is 6,000 frames, so the
    // run spans just over four of them.
    constexpr int kFrames = 4096 * 6;
    std::vector<float> input(kFrames), output(kFrames);
    for (int i = 0; i < kFrames; ++i)
        input[static_cast<std::size_t>(i)] =
            0.1f * static_cast<float>(std::sin(2.0 * M_PI * 500.0 * i / kRate) +
                                      std::sin(2.0 * M_PI * 1100.0 * i / kRate) +
                                      std::sin(2.0 * M_PI * 2300.0 * i / kRate));
    for (int start = 0; start < kFrames; start += blockFrames) {
        transport.MoveToFrame(start);
        const float* in[] = {input.data() + start};
        float* out[] = {output.data() + start};
        session.Process(in, out, blockFrames);
    }
    return output;
}

TEST(HostSessionTest, LongHostBlocksGiveTheSyncedWahTheSameOutputAsShortOnes) {
    const std::vector<float> shortBlocks = RunSyncedWah(512);
    const std::vector<float> longBlocks = RunSyncedWah(4096);
    // Two silent outputs would also be equal, so the wah must first be shown to pass sound.
    ASSERT_GT(*std::max_element(shortBlocks.begin(), shortBlocks.end()), 0.01f);
    double largest = 0.0;
    std::size_t where = 0;
    // Keeps the largest difference and its frame, so a mismatch gives one message and not one for
    // each sample.
    for (std::size_t i = 0; i < shortBlocks.size(); ++i) {
        const double difference = std::fabs(double(shortBlocks[i]) - double(longBlocks[i]));
        if (difference > largest) {
            largest = difference;
            where = i;
        }
    }
    EXPECT_EQ(largest, 0.0) << "the outputs differ most at frame " << where;
}

} // namespace
