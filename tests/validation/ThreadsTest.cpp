// The plug-in between threads as a host runs it: two threads set parameters and a third saves
// the state while the audio thread processes. The host gives the plug-in one main thread at a
// time (the session's main-thread lock) and never holds up the audio thread. Under
// ThreadSanitizer this shows any data race between the plug-in's two sides.

#include "validation/ValidationHost.h"

#include "tovik-host/PluginState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace Tovik;
using namespace Tovik::Validation;

constexpr int kChangesPerThread = 1500;

// What the test below relies on of the host: a packet posted while another thread holds the
// main-thread lock reaches the algorithm at the first block after the lock is free, and the audio
// thread never waits for it. (Shown with the test gain plug-in, whose phase it knows.)
TEST(ValidationThreads, PacketsPostedUnderTheMainThreadLockArriveAtTheNextFreeBlock) {
    const Host::CPluginLibrary library(TOVIK_VALIDATE_PLUGIN);
    Host::CHostSession session(*library.Effect().descriptor, 48000.0, 1, nullptr);
    const float input = 0.5f;
    float output = 0.0f;
    const float* inputs[] = {&input};
    float* outputs[] = {&output};

    std::mutex handshake;
    std::condition_variable changed;
    bool posted = false, release = false;
    std::thread main([&] {
        std::lock_guard mainThread(session.MainThread());
        session.Parameters().SetParameterNormalizedValue("Phase", 1.0);
        std::unique_lock lock(handshake);
        posted = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock lock(handshake);
        changed.wait(lock, [&] { return posted; });
    }
    session.Process(inputs, outputs, 1);
    EXPECT_EQ(output, 0.5f) << "the packet arrived while the main thread held its lock";
    {
        std::lock_guard lock(handshake);
        release = true;
    }
    changed.notify_all();
    main.join();
    session.Process(inputs, outputs, 1);
    EXPECT_EQ(output, -0.5f);
}
constexpr int kBlockFrames = 64;

TEST(ValidationThreads, ParametersSetFromTwoThreadsAndStateSavedWhileTheAudioThreadProcesses) {
    SCOPED_TRACE("seed " + std::to_string(Seed()));
    const Host::CPluginLibrary library(PluginPath());
    const int channels = ChannelLayouts(library).back();
    CInstance instance(library, 48000.0, channels);
    const SSignal input = MakeSignal(ESignal::kNoise, channels, 2 * kBlockFrames, 48000.0, 5000);

    std::atomic<int> settersRunning{2};
    std::atomic<bool> audioStarted{false};
    std::atomic<int> saves{0};
    std::string bad;

    std::thread audio([&] {
        SSignal output(channels, kBlockFrames);
        while (settersRunning > 0 || saves == 0) {
            instance.ProcessBlock(input, output, 0, kBlockFrames);
            audioStarted = true;
            if (bad.empty())
                bad = FindBadSample(output);
        }
    });
    const auto setter = [&](std::uint64_t use) {
        std::mt19937 generator = Generator(use);
        const auto& identifiers = instance.ParameterIDs();
        while (!audioStarted)
            std::this_thread::yield();
        for (int i = 0; i < kChangesPerThread && !identifiers.empty(); ++i) {
            const std::string& identifier = identifiers[generator() % identifiers.size()];
            const double value = RandomNormalized(generator);
            std::lock_guard lock(instance.Session().MainThread());
            instance.Set(identifier, value);
            if (i % 16 == 0)
                instance.Session().Idle();
        }
        --settersRunning;
    };
    std::thread first(setter, 5001);
    std::thread second(setter, 5002);
    std::thread saver([&] {
        while (!audioStarted)
            std::this_thread::yield();
        do {
            std::lock_guard lock(instance.Session().MainThread());
            Host::SaveState(instance.Session());
            ++saves;
        } while (settersRunning > 0);
    });
    first.join();
    second.join();
    saver.join();
    audio.join();

    EXPECT_EQ(bad, "");
    EXPECT_EQ(instance.AudioAllocations(), 0u);
    EXPECT_EQ(instance.AudioLocks(), 0u);
    std::printf("validation: threads: %d parameter changes, %d state saves, %lld audio blocks\n",
                2 * kChangesPerThread, saves.load(), static_cast<long long>(instance.Blocks()));
}

} // namespace
