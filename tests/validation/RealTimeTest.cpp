// The audio thread after its first block: no heap allocation and no lock that could wait for
// another thread, while the main thread changes parameters and saves the state between blocks.

#include "validation/ValidationHost.h"

#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "tovik-host/PluginState.h"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <shared_mutex>

namespace {

using namespace Tovik;
using namespace Tovik::Validation;

// The hooks the suite's verdict rests on see what they must, and only that.
TEST(ValidationRealTime, TheHooksCountAllocationsAndBlockingLocksButNotTries) {
    std::mutex mutex;
    std::shared_mutex shared;
    Testing::CAllocationCounter allocations;
    Testing::CLockCounter locks;
    ASSERT_TRUE(mutex.try_lock());
    mutex.unlock();
    EXPECT_EQ(locks.GetCount(), 0u);
    { std::lock_guard lock(mutex); }
    { std::shared_lock lock(shared); }
    { std::unique_lock lock(shared); }
    EXPECT_EQ(locks.GetCount(), 3u);
    EXPECT_EQ(allocations.GetCount(), 0u);
    auto allocated = std::make_unique<int>(1);
    EXPECT_EQ(allocations.GetCount(), 1u);
}

TEST(ValidationRealTime, NoAllocationOrBlockingLockOnTheAudioThreadAfterTheFirstBlock) {
    SCOPED_TRACE("seed " + std::to_string(Seed()));
    constexpr int kBlocks = 200;
    const Host::CPluginLibrary library(PluginPath());
    std::mt19937 generator = Generator(6000);
    std::int64_t blocks = 0;
    for (const int channels : ChannelLayouts(library)) {
        for (const double sampleRate : {44100.0, 96000.0}) {
            for (const int blockFrames : {1, 512, Host::kMaxBlockFrames}) {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(sampleRate) +
                             " Hz, blocks of " + std::to_string(blockFrames));
                CInstance instance(library, sampleRate, channels);
                const SSignal input =
                    MakeSignal(ESignal::kNoise, channels, blockFrames, sampleRate, generator());
                SSignal output(channels, blockFrames);
                for (int block = 0; block < kBlocks; ++block) {
                    instance.ProcessBlock(input, output, 0, blockFrames);
                    // The main thread's turn: automation, the state, the plug-in's requests.
                    const auto& identifiers = instance.ParameterIDs();
                    if (!identifiers.empty())
                        instance.Set(identifiers[generator() % identifiers.size()],
                                     RandomNormalized(generator));
                    if (block % 10 == 0)
                        Host::SaveState(instance.Session());
                    instance.Session().Idle();
                }
                EXPECT_EQ(instance.AudioAllocations(), 0u);
                EXPECT_EQ(instance.AudioLocks(), 0u);
                blocks += instance.Blocks();
            }
        }
    }
    std::printf("validation: real time: %lld blocks counted\n", static_cast<long long>(blocks));
}

} // namespace
