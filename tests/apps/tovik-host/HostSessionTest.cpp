#include "tovik-host/HostSession.h"

#include "support/AllocationCounter.h"
#include "tovik-host/HostError.h"
#include "tovik-host/HostTransport.h"
#include "tovik-host/PluginLibrary.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Tovik::Host;

TEST(HostSessionTest, TakesTheComponentOfTheLayoutAndRunsBlocksWithoutAllocating) {
    const CPluginLibrary library(TOVIK_TEST_PLUGIN);
    const auto& effect = *library.Effect().descriptor;
    ASSERT_NE(FindComponent(effect, kMonoStem), nullptr);
    ASSERT_NE(FindComponent(effect, kStereoStem), nullptr);
    EXPECT_NE(FindComponent(effect, kMonoStem), FindComponent(effect, kStereoStem));
    EXPECT_EQ(FindComponent(effect, (2 << 16) | 3), nullptr);

    CHostTransport transport(48000.0, 120.0, 6, 8);
    CHostSession session(effect, 48000.0, 2, &transport.Transport());
    ASSERT_EQ(session.Parameters().SetParameterNormalizedValue("Phase", 1.0), AAX_SUCCESS);
    session.Idle();

    std::vector<float> left(kMaxBlockFrames, 0.25f), right(kMaxBlockFrames, -0.5f);
    std::vector<float> outLeft(kMaxBlockFrames), outRight(kMaxBlockFrames);
    const float* inputs[] = {left.data(), right.data()};
    float* outputs[] = {outLeft.data(), outRight.data()};
    std::size_t allocations = 0;
    for (int block = 0; block < 4; ++block) {
        Tovik::Testing::CAllocationCounter counter;
        transport.MoveToFrame(block * kMaxBlockFrames);
        session.Process(inputs, outputs, kMaxBlockFrames);
        allocations += counter.GetCount();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(outLeft[kMaxBlockFrames - 1], -0.25f);
    EXPECT_EQ(outRight[0], 0.5f);
}

TEST(HostSessionTest, RunsOnlyMonoAndStereo) {
    const CPluginLibrary library(TOVIK_TEST_PLUGIN);
    for (const int channels : {0, 3, 6}) {
        try {
            CHostSession session(*library.Effect().descriptor, 44100.0, channels, nullptr);
            ADD_FAILURE() << channels << " channels accepted";
        } catch (const CHostError& error) {
            EXPECT_EQ(error.Status(), EExitStatus::kInput);
        }
    }
}

} // namespace
