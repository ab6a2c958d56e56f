#include "core/Sanitizers.h"
#include "support/FreshProcess.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <thread>
#include <unistd.h>

using Tovik::Testing::CFreshProcessTest;
using Tovik::Testing::CheckInFreshProcess;

namespace {

using BlockFunction = void* (*)();

// Starts threads that each take a block of the module's thread-local storage until one block
// starts 16 bytes into a page; that thread stays alive, so that the leak check at exit scans it.
// Each new thread's block is a fresh heap chunk: the page offsets of the chunks of one size
// repeat every few hundred chunks.
bool KeepAThreadWithABlockAtAPagesSixteenthByte(BlockFunction block) {
    std::mutex mutex;
    std::condition_variable decided;
    for (int attempt = 0; attempt < 20000; ++attempt) {
        int placed = -1;
        // Told under the lock: once the starter holds it again, the thread touches nothing shared.
        std::thread thread([&] {
            const bool atSixteen = (reinterpret_cast<std::uintptr_t>(block()) & 0xfff) == 16;
            {
                const std::lock_guard lock(mutex);
                placed = atSixteen ? 1 : 0;
                decided.notify_one();
            }
            while (atSixteen)
                pause();
        });
        std::unique_lock lock(mutex);
        decided.wait(lock, [&] { return placed >= 0; });
        if (placed == 1) {
            thread.detach();
            return true;
        }
        lock.unlock();
        thread.join();
    }
    return false;
}

} // namespace

using SanitizerDefaults = CFreshProcessTest;

// The leak check at exit scans the threads alive then, their dynamic thread-local blocks included:
// a block placed where the runtime mistakes the allocator's chunk header for a size and a start
// must not stop it (an exit status of 1 and "Tracer caught signal 11").
TEST_F(SanitizerDefaults,
       LeakCheckAtExitSurvivesADynamicThreadLocalBlockStartingAPagesSixteenthByte) {
    if (!TOVIK_ADDRESS_SANITIZER)
        GTEST_SKIP() << "the leak check at exit is AddressSanitizer's";
    EXPECT_EXIT(
        {
            void* module = dlopen(TOVIK_TEST_TLS_MODULE, RTLD_NOW);
            CheckInFreshProcess(module != nullptr, "the module loads");
            const auto block =
                reinterpret_cast<BlockFunction>(dlsym(module, "TovikThreadLocalBlock"));
            CheckInFreshProcess(block != nullptr, "the module has its function");
            CheckInFreshProcess(KeepAThreadWithABlockAtAPagesSixteenthByte(block),
                                "a block starts 16 bytes into a page");
            std::fputs("block placed\n", stderr);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "block placed");
}
