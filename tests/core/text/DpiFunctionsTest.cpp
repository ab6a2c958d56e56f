#include "core/text/DpiFunctions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using Tovik::System::CDpiFunctions;
using Tovik::System::GetDpiFunctions;
using Tovik::System::RegisterDpiFunctions;

// This executable links the whole library, whose windowing layer registers its table at load.
// The first call decides for the process, also when several threads make it at once; the answer
// never changes after, and a registration made after it is refused.
TEST(DpiFunctions, AreDecidedOnceByTheFirstCall) {
    std::atomic<bool> go{false};
    std::vector<const CDpiFunctions*> answers(8, nullptr);
    std::vector<std::thread> threads;
    for (auto& answer : answers) {
        threads.emplace_back([&go, &answer] {
            while (!go.load())
                std::this_thread::yield();
            answer = GetDpiFunctions();
        });
    }
    go = true;
    for (auto& thread : threads)
        thread.join();
    const CDpiFunctions* first = answers.front();
    for (const CDpiFunctions* answer : answers)
        EXPECT_EQ(answer, first);

    const char* switchedOff = std::getenv("TOVIK_DPI_FUNCTIONS");
    if (switchedOff && std::strcmp(switchedOff, "none") == 0)
        EXPECT_EQ(first, nullptr);
    else
        EXPECT_NE(first, nullptr);

    static const CDpiFunctions other{};
    EXPECT_FALSE(RegisterDpiFunctions(&other));
    EXPECT_EQ(GetDpiFunctions(), first);
}
