// What the ThreadSanitizer suppressions of the script threads (tests/support/tsan-scripting.supp)
// hide and what they leave reported. The script library orders the blocks it takes and gives back
// through the project's memory functions out of the sanitizer's sight: a block taken on one thread
// and given back on another is the library's to order. A use after free in the project's own code,
// of a block the library gave back on another thread, is a fault of the project and stays
// reported (the sanitizer marks a block freed only where its free met no report).
//
// Each case runs in a fresh process that stops at its first report; the orderings the library
// hides are stood in for by relaxed atomics, which order nothing for the sanitizer either.

#include "core/Sanitizers.h"
#include "scripting/engine/RunBudget.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

namespace as = Tovik::AngelScriptEngine;

// The project's code that reads a block of the library's.
[[gnu::noinline]] int ReadScriptBlock(const volatile int* block) {
    return block[0];
}

// Takes a block through the library on this thread and has the library give it back on another,
// which the block reaches in the library's own order only.
void GiveBackOnAnotherThread() {
    as::InstallBoundedScriptMemory();
    std::atomic<void*> block{nullptr};
    std::thread giver([&] {
        void* taken = nullptr;
        while (!(taken = block.load(std::memory_order_relaxed)))
            std::this_thread::yield();
        AngelScript::asFreeMem(taken);
    });
    block.store(AngelScript::asAllocMem(64), std::memory_order_relaxed);
    giver.join();
    std::_Exit(0);
}

// Takes a block, has the library give it back on another thread, and reads it here after that
// (in the library's own order only, as a script object released on a script's thread is).
void UseAfterTheLibraryGaveBack() {
    as::InstallBoundedScriptMemory();
    void* taken = AngelScript::asAllocMem(64);
    std::atomic<bool> freed{false};
    std::thread giver([&] {
        AngelScript::asFreeMem(taken);
        freed.store(true, std::memory_order_relaxed);
    });
    while (!freed.load(std::memory_order_relaxed))
        std::this_thread::yield();
    const int read = ReadScriptBlock(static_cast<const volatile int*>(taken));
    giver.join();
    std::_Exit(read == 12345 ? 1 : 0);
}

class ScriptThreadSuppressions : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TOVIK_THREAD_SANITIZER)
            GTEST_SKIP() << "the suppressions are ThreadSanitizer's";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // The fresh process stops at its first report, with the suppressions its entry gives.
        const char* options = std::getenv("TSAN_OPTIONS");
        setenv(
            "TSAN_OPTIONS",
            ((options ? std::string(options) + ":" : std::string()) + "halt_on_error=1:exitcode=66")
                .c_str(),
            1);
    }
};

TEST_F(ScriptThreadSuppressions, ABlockTheLibraryGivesBackOnAnotherThreadIsNotReported) {
    EXPECT_EXIT(GiveBackOnAnotherThread(), ::testing::ExitedWithCode(0), "");
}

TEST_F(ScriptThreadSuppressions, AUseAfterTheLibraryFreedABlockIsReported) {
    EXPECT_EXIT(UseAfterTheLibraryGaveBack(), ::testing::ExitedWithCode(66),
                "ThreadSanitizer: heap-use-after-free.*ReadScriptBlock");
}

} // namespace
