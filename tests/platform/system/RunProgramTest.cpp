#include "support/UnhurriedRuns.h"
#include "system/Process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

namespace {

using Tovik::Platform::EProgramEnd;

// Every way a program run ends, and no case waits past its limit. The two that run into their
// limit have a second to write their first line: a loaded machine may take that long to start a
// shell.
TEST(RunProgram, AnswersHowTheProgramEnded) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::size_t outputLimit;
        long long timeLimitMs;
        EProgramEnd end;
        int code;
        const char* output;
        const char* errors;
    } cases[] = {
        {"exit 0",
         {"/bin/sh", "-c", "echo out; echo err >&2"},
         1024,
         5000,
         EProgramEnd::Exited,
         0,
         "out\n",
         "err\n"},
        {"exit 3", {"/bin/sh", "-c", "exit 3"}, 1024, 5000, EProgramEnd::Exited, 3, "", ""},
        {"signal",
         {"/bin/sh", "-c", "kill -SEGV $$"},
         1024,
         5000,
         EProgramEnd::Killed,
         SIGSEGV,
         "",
         ""},
        {"sleeps past the limit",
         {"/bin/sh", "-c", Tovik::Testing::WithHeldCommands("echo started; exec sleep $HOLD")},
         1024,
         1000,
         EProgramEnd::TimedOut,
         0,
         "started\n",
         ""},
        {"grandchild holds the pipe",
         {"/bin/sh", "-c", Tovik::Testing::WithHeldCommands("sleep $HOLD & echo left")},
         1024,
         1000,
         EProgramEnd::TimedOut,
         0,
         "left\n",
         ""},
        {"output beyond the limit",
         {"/bin/sh", "-c", "while true; do echo 0123456789; done"},
         4096,
         5000,
         EProgramEnd::OutputTooLarge,
         0,
         nullptr,
         ""},
        {"missing program",
         {"/nonexistent/program"},
         1024,
         5000,
         EProgramEnd::NotStarted,
         ENOENT,
         "",
         ""},
        {"no program", {}, 1024, 5000, EProgramEnd::NotStarted, ENOENT, "", ""},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        const auto start = std::chrono::steady_clock::now();
        const Tovik::Platform::SProgramResult result =
            Tovik::Platform::RunProgram(entry.arguments, entry.outputLimit, entry.timeLimitMs);
        // A hang guard well below the held commands' time: a loaded machine may be slow to start
        // and end them.
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs));
        EXPECT_EQ(result.end, entry.end);
        if (entry.end != EProgramEnd::TimedOut && entry.end != EProgramEnd::OutputTooLarge) {
            EXPECT_EQ(result.code, entry.code);
        }
        if (entry.output) {
            EXPECT_EQ(result.output, entry.output);
        }
        EXPECT_EQ(result.errors, entry.errors);
    }
}

} // namespace
