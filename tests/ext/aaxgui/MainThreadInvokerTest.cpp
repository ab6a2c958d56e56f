#include "aax/CallLog.h"
#include "aax/Chunk.h"
#include "aax/RecordingController.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "core/Command.h"
#include "ext/aax/PluginDefinition.h"
#include "ext/aax/PluginParameters.h"
#include "ext/aaxgui/TestProduct.h"
#include "gui/windows/ThreadInvokers.h"
#include "support/WindowMessages.h"
#include "support/WindowSystemTest.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace TovikExt::AAXPlugin;
namespace Win = Tovik::Platform::Win;

// A product that asks the host to run its main-thread work on the host's main thread.
void Options(Tovik::Audio::Plugin::AudioPluginOptions& options) {
    options.defaultPresetMode = 0;
    options.editorOption6 = true;
}

const SAAXPluginDefinition kDefinition = Tovik::Testing::TestProductDefinition(&Options);

// Records the thread it ran on.
class CThreadProbe final : public Tovik::Core::ICommand {
public:
    void Execute() override {
        thread.store(Win::GetCurrentThreadId());
        ++runs;
    }
    std::atomic<Win::DWORD> thread{0};
    std::atomic<int> runs{0};
};

class MainThreadInvokerTest : public CWindowSystemTest {};

// The library gives plug-in instances the window-based invoker. Bound by the editor's first tick
// here, it moves to the host's thread at the host's first state restore: the job posted for this
// thread runs there at once, and later jobs run there as that thread serves its messages.
TEST_F(MainThreadInvokerTest, TheFirstStateRestoreMovesTheInvokerAndItsPendingJobsToTheHost) {
    Tovik::Platform::AAXHost::CCallLog log;
    log.SetEnabled(false);
    Tovik::Platform::AAXHost::CRecordingController controller{log};
    CAAXPluginParameters parameters(kDefinition);
    ASSERT_EQ(parameters.Initialize(&controller), AAX_SUCCESS);
    Tovik::Audio::Plugin::CAudioPluginInternals& internals = parameters.GetInternals();
    Tovik::System::IThreadInvoker* invoker = internals.GetMainThreadInvoker();
    ASSERT_NE(dynamic_cast<Tovik::GUI::CMainThreadInvoker*>(invoker), nullptr);

    internals.GetEditorTickCommand().Execute();
    ASSERT_TRUE(invoker->IsInvokerThread());
    CThreadProbe pending;
    ASSERT_TRUE(invoker->InvokeAsync(&pending, false));

    CThreadProbe later;
    std::atomic<bool> restored{false};
    Win::DWORD host = 0;
    std::thread hostThread([&] {
        host = Win::GetCurrentThreadId();
        const AAX_CChunkBuffer chunk(8);
        parameters.SetChunk(AAX_FourCC("orvl"), chunk.Record(), chunk.DataCapacity());
        restored.store(true);
        // Bounded, so that a job that never comes here fails the test instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (later.runs.load() == 0 && std::chrono::steady_clock::now() < deadline) {
            Tovik::Tests::DispatchPendingMessages();
            std::this_thread::yield();
        }
        // The host's thread ends the instance, and with it the invoker's window there.
        parameters.Uninitialize();
    });
    while (!restored.load())
        std::this_thread::yield();
    EXPECT_EQ(pending.runs.load(), 1);
    EXPECT_EQ(pending.thread.load(), host);
    EXPECT_FALSE(invoker->IsInvokerThread());
    ASSERT_TRUE(invoker->InvokeAsync(&later, false));
    hostThread.join();
    EXPECT_EQ(later.thread.load(), host);
    // The window the invoker left on this thread closes here.
    Tovik::Tests::DispatchPendingMessages();
    EXPECT_EQ(pending.runs.load(), 1);
}

} // namespace
