// What a native call that weighs its work against a run's time left (an image's drawing, a
// document's parse) is told on a loaded machine.

#include "scripting/engine/ASEngine.h"
#include "scripting/engine/ScriptLimits.h"
#include "system/Clock.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <atomic>
#include <chrono>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>

namespace {

using namespace Tovik::AngelScriptEngine;

constexpr long long kBudgetMs = 1000;
constexpr long long kBusyMs = 600;

// Keeps the processor busy on the clock for kBusyMs, then answers the run's time left.
void BusyThenTimeLeft(AngelScript::asIScriptGeneric* call) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyMs);
    while (std::chrono::steady_clock::now() < end) {
    }
    const CASEngine* engine = CASEngine::FromScriptEngine(call->GetEngine());
    call->SetReturnQWord(
        static_cast<AngelScript::asQWORD>(engine ? engine->GetRunTimeLeftMs(true) : -2));
}

bool PinTo(pthread_t thread, int processor) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    return pthread_setaffinity_np(thread, sizeof set, &set) == 0;
}

} // namespace

// The run shares its processor with a busy thread: about half of the time it kept busy on the
// clock it waited for the processor, and that half is left to it.
TEST(RunTimeLeft, TheTimeAMachineKeptTheRunWaitingIsLeftToIt) {
    if (Tovik::System::GetThreadQueuedNanoseconds() < 0)
        GTEST_SKIP() << "the system does not tell a thread's time in the run queue";
    cpu_set_t before;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    const int processor = sched_getcpu();
    ASSERT_GE(processor, 0);
    ASSERT_TRUE(PinTo(pthread_self(), processor));
    std::atomic<bool> done{false};
    std::thread rival([&] {
        PinTo(pthread_self(), processor);
        while (!done.load(std::memory_order_relaxed)) {
        }
    });
    long long left = -3;
    {
        CASEngine engine;
        ASSERT_TRUE(engine.Init(nullptr, true, false));
        ASSERT_GE(engine.GetScriptEngine()->RegisterGlobalFunction("int64 busyThenTimeLeft()",
                                                                   asFUNCTION(BusyThenTimeLeft),
                                                                   AngelScript::asCALL_GENERIC),
                  0);
        SScriptLimits limits;
        limits.timeBudgetMs = kBudgetMs;
        engine.SetScriptLimits(limits);
        char* result = nullptr;
        if (engine.EvaluateString("return \"\" + busyThenTimeLeft();", &result, nullptr) && result)
            left = std::stoll(result);
        delete[] result;
    }
    done.store(true);
    rival.join();
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);
    // Counting the whole busy time as spent would leave under kBudgetMs - kBusyMs.
    EXPECT_GT(left, kBudgetMs - kBusyMs + kBusyMs / 4);
    // The queue's time is read at most a 64th of the budget before the run begins.
    EXPECT_LE(left, kBudgetMs + kBudgetMs / 32);
}
