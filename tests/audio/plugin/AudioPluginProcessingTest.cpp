/*
 * Drives the plug-in's internals the way a host would and checks what reaches the filter block by
 * block. A typical test sets parameters or queues MIDI on a CPluginTestHost, calls Init and then
 * RunBlock, which returns the variations given to the filter, or null when the block handed it
 * none. The parameter at index n of the host's list arrives as filter input n - 1. A watchdog or a
 * lock holder may work on another thread, so the tests concerned poll or hand over with promises
 * rather than count on exact timing.
 */
#include "PluginTestHost.h"
#include "support/AllocationCounter.h"
#include "support/UnhurriedRuns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

using namespace Tovik;
using Testing::CPluginTestHost;

namespace {

constexpr double kRate = 48000.0;

} // namespace

TEST(AudioPluginProcessing, InitHandsTheFilterEveryInputValue) {
    CPluginTestHost host;
    // Set before Init, so the value can only arrive through Init's single parameter call. Index 2
    // here is filter input 1, which is why lastParams[1] is the entry that reads 3.
    host.params->operator[](2).SetValue(3.0);
    host.Init();
    EXPECT_EQ(host.filter->paramsCalls, 1);
    EXPECT_EQ(host.filter->lastParams[0], 1.0);
    EXPECT_EQ(host.filter->lastParams[1], 3.0);
    EXPECT_EQ(host.filter->lastParams[2], 1.0);
    EXPECT_TRUE(host.internals->IsRunning());
    // The first block after it carries nothing new.
    EXPECT_EQ(host.RunBlock(64), nullptr);
}

TEST(AudioPluginProcessing, TheBlockSequenceAllocatesNothingAfterTheFirstBlock) {
    CPluginTestHost host;
    auto& setting = *host.internals->GetMIDIController().GetInputCCSettings().GetItem(1);
    setting.SetMIDIEnabled(true);
    setting.SetNumber(7);
    setting.SetMax(10.0);
    host.internals->GetMIDIController().SetMIDIOutForInputParamsEnabled(true);
    host.Init();
    // The first block uses the largest size and runs before the counter exists, so whatever is
    // allocated on first use stays out of the count.
    host.RunBlock(CPluginTestHost::kMaxBlock);

    Testing::CAllocationCounter counter;
    // Block sizes switch between 97 samples and the maximum while parameter 3 flips between 4 and
    // 2, so the blocks keep having changes to deliver. The controller values climb by 2 per block
    // and end at 98, within MIDI's 7 bits.
    for (int block = 0; block < 50; ++block) {
        host.params->operator[](3).SetValue(block % 2 ? 2.0 : 4.0);
        host.Queue(0xB0, 7, static_cast<std::uint8_t>(block * 2), block % 64);
        host.sent.Clear();
        host.RunBlock(block % 3 ? CPluginTestHost::kMaxBlock : 97);
    }
    EXPECT_EQ(counter.GetCount(), 0u);
    EXPECT_GT(host.outputRefreshes, 10);
    // The last block is 49, so its message carries 98. Over a range of 0 to 10 that gives 98 * 10
    // / 127, about 7.72, in the parameter with the same index as the setting.
    EXPECT_DOUBLE_EQ(host.params->operator[](1).GetValue(), 98 * 10.0 / 127);
}

TEST(AudioPluginProcessing, SlopeLimitsCapBothDirectionsByMagnitude) {
    // "min_slope" is a fall written as a negative number; written positive it still limits a fall.
    for (double minSlope : {-250.0, 250.0}) {
        CPluginTestHost host({}, new Testing::CRunFilter(minSlope));
        host.Init(kRate);
        // Limits are given per second and stored per sample: 1000 / 48000 is about 0.0208, so a
        // 64-sample block can move the input by no more than about 1.33.
        EXPECT_DOUBLE_EQ(host.internals->GetMaxSlopes().GetValue(1), 1000.0 / kRate);
        EXPECT_DOUBLE_EQ(host.internals->GetMinSlopes().GetValue(2), 250.0 / kRate);
        host.RunBlock(64);

        host.params->operator[](2).SetValue(10.0);
        host.params->operator[](3).SetValue(10.0);
        ASSERT_NE(host.RunBlock(64), nullptr);
        EXPECT_DOUBLE_EQ(host.lastVariation, 1000.0 / kRate);
        EXPECT_DOUBLE_EQ(host.lastFall, 1000.0 / kRate);

        host.params->operator[](2).SetValue(0.0);
        host.params->operator[](3).SetValue(0.0);
        ASSERT_NE(host.RunBlock(64), nullptr);
        // The first input falls at the same 1000 per second as it rose. The second has its own
        // fall limit of 250, a quarter of that, and its step is negative whichever sign the limit
        // was written with.
        EXPECT_DOUBLE_EQ(host.lastVariation, -1000.0 / kRate);
        EXPECT_DOUBLE_EQ(host.lastFall, -250.0 / kRate) << minSlope;
    }
}

TEST(AudioPluginProcessing, ABusyInputsLockDefersTheChangesToTheNextBlock) {
    CPluginTestHost host;
    host.Init();
    host.RunBlock(64);
    host.params->operator[](1).SetValue(2.0);

    std::promise<void> locked;
    std::promise<void> release;
    std::thread holder([&] {
        host.internals->GetInputsLock().Lock();
        locked.set_value();
        release.get_future().wait();
        host.internals->GetInputsLock().Unlock();
    });
    locked.get_future().wait();
    // RunBlock must return at once instead of waiting for the lock: the holder lets go only after
    // the promise below is set, so a waiting block would hang the test.
    EXPECT_EQ(host.RunBlock(64), nullptr);
    release.set_value();
    holder.join();
    // The change made before the lock was taken is still pending and arrives now, as the end value
    // of filter input 0.
    const auto* variations = host.RunBlock(64);
    ASSERT_NE(variations, nullptr);
    EXPECT_DOUBLE_EQ(variations->GetEndProperties()->GetParamValues().GetValue(0), 2.0);
}

TEST(AudioPluginProcessing, AnUpdateTriggerDeliversOneUpdateWithoutAChange) {
    CPluginTestHost host;
    host.Init();
    host.RunBlock(64);
    // The trigger is a flag, not a count: two calls before a block give one update, and the block
    // after that delivers nothing.
    host.internals->SetUpdateTriggered();
    host.internals->SetUpdateTriggered();
    EXPECT_NE(host.RunBlock(64), nullptr);
    EXPECT_EQ(host.RunBlock(64), nullptr);
}

TEST(AudioPluginProcessing, TheWatchdogTakesOverWhenTheHostStopsProcessing) {
    // Declared before the host, like the command that uses it, so both outlive it. The count is
    // atomic because the watchdog refreshes outputs from a thread other than the test's.
    std::atomic<int> refreshes{0};
    struct CCount : Core::ICommand {
        explicit CCount(std::atomic<int>& count)
            : count(count) {}
        void Execute() override { ++count; }
        std::atomic<int>& count;
    } outputsChanged(refreshes);
    CPluginTestHost host({}, new Testing::CRunFilter(), &outputsChanged);
    host.Init();
    host.RunBlock(64);
    EXPECT_TRUE(host.internals->IsRunning());
    // 1.5 s without a block: the 50 ms watchdog declares the host stopped and keeps the outputs
    // alive itself.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs);
    // Both conditions must hold before the wait ends, since the refreshes come after the stop is
    // noticed. The deadline only bounds a failing run.
    while ((host.internals->IsRunning() || refreshes.load() < 2) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(host.internals->IsRunning());
    EXPECT_GE(refreshes.load(), 2);
    // The audio thread only tries the lock: a block that meets the watchdog's own tick is
    // skipped, and the host's next block resumes processing.
    const auto resumeDeadline = std::chrono::steady_clock::now() +
                                std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs);
    do
        host.RunBlock(64);
    while (!host.internals->IsRunning() && std::chrono::steady_clock::now() < resumeDeadline);
    EXPECT_TRUE(host.internals->IsRunning());
    host.internals->Shutdown();
}

TEST(AudioPluginProcessing, DisplayNameChangesAreReportedOnce) {
    CPluginTestHost host;
    EXPECT_FALSE(host.internals->TestAndClearDisplayNamesChanged());
    host.internals->SetDisplayNamesChanged();
    host.internals->SetDisplayNamesChanged();
    EXPECT_TRUE(host.internals->TestAndClearDisplayNamesChanged());
    EXPECT_FALSE(host.internals->TestAndClearDisplayNamesChanged());
}

TEST(AudioPluginProcessing, TheCpuMeterMeasuresOnlyWithTheOptionAndAnEditor) {
    Audio::Plugin::AudioPluginOptions options;
    options.hasCpuMeter = true;
    CPluginTestHost metered(options);
    CPluginTestHost plain;
    EXPECT_EQ(plain.internals->GetGUIConnections().GetTable().cpuLoad, nullptr);
    EXPECT_NE(metered.internals->GetGUIConnections().GetTable().cpuLoad, nullptr);
    metered.Init();
    metered.RunBlock(64);
    // The meter exists through the option, yet it stays at zero until an editor is connected.
    EXPECT_EQ(metered.internals->GetMaxCPULoad(), 0.0);
    metered.internals->SetConnected(true);
    // A block that meets the watchdog's tick is skipped, so allow a few more than one.
    for (int i = 0; i < 64 && metered.internals->GetMaxCPULoad() == 0.0; ++i)
        metered.RunBlock(64);
    EXPECT_GT(metered.internals->GetMaxCPULoad(), 0.0);
}
