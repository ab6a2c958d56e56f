#include "core/files/Shell.h"
#include "core/Sanitizers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Tovik::System;

TEST(ExecuteCommand, ReturnsTheExitCode) {
    EXPECT_EQ(ExecuteCommand("exit 3", nullptr), 3u);
    EXPECT_EQ(ExecuteCommand("true", nullptr), 0u);
    EXPECT_EQ(ExecuteCommand(nullptr, nullptr), 0u); // the empty command
    EXPECT_EQ(ExecuteCommand("kill -KILL $$", nullptr), 128u + 9u);
    EXPECT_EQ(ExecuteCommand("no-such-command-anywhere 2>/dev/null", nullptr), 127u);
}

TEST(ExecuteCommand, CapturesOutputAndErrorInTheOrderWritten) {
    std::string output = "stale";
    EXPECT_EQ(ExecuteCommand("echo one; echo two >&2; echo three; exit 4", &output), 4u);
    EXPECT_EQ(output, "one\ntwo\nthree\n");
}

TEST(ExecuteCommand, GivesNoInputAndReadsLongOutputWhole) {
    std::string output;
    // cat would wait forever if the child had any input open.
    EXPECT_EQ(ExecuteCommand("cat; echo done", &output), 0u);
    EXPECT_EQ(output, "done\n");

    // More than a pipe holds: the reader must drain it while the child writes.
    EXPECT_EQ(ExecuteCommand("head -c 200000 /dev/zero | tr '\\000' x", &output), 0u);
    EXPECT_EQ(output, std::string(200000, 'x'));
}

// Once the caller may not go on, the command's whole group is ended, whatever holds the wait: the
// command itself, a command that closed its output. A command that ends in time answers as
// without the caller, and what it left in the background goes when it returns.
TEST(ExecuteCommand, EndsTheCommandsGroupOnceTheCallerMayNotGoOn) {
#if TOVIK_THREAD_SANITIZER
    // The command's keeper is forked from this process, whose other threads ThreadSanitizer's
    // runtime cannot follow into a child: its checks end the keeper there.
    GTEST_SKIP() << "a keeper forked from a process of several threads, under ThreadSanitizer";
#endif
    const struct {
        const char* command;
        bool output;
        unsigned result;
        const char* kept;
    } cases[] = {
        {"sleep 30", false, 128u + 9u, ""},
        {"sleep 30", true, 128u + 9u, ""},
        // The shell returns at once: what it left in the background goes with its group.
        {"sleep 30 & echo began", true, 0u, "began\n"},
        {"echo closing; exec >&- 2>&-; sleep 30", true, 128u + 9u, "closing\n"},
        {"echo done; exit 3", true, 3u, "done\n"},
        {"exit 3", false, 3u, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.output ? " (output)" : ""));
        const auto start = std::chrono::steady_clock::now();
        int asked = 0;
        // The commands that are to be ended may go on for a moment; those that end on their own
        // have the room a loaded or instrumented machine needs (their keeper is a process of its
        // own), short of the 30 s that a wait held by the sleeps would take.
        const bool ended = c.result == 128u + 9u;
        const auto room = ended ? std::chrono::seconds(2) : std::chrono::seconds(20);
        const auto mayGoOn = [&] {
            ++asked;
            return std::chrono::steady_clock::now() - start < room;
        };
        std::string output;
        EXPECT_EQ(ExecuteCommand(c.command, c.output ? &output : nullptr, {}, mayGoOn), c.result);
        EXPECT_EQ(output, c.kept);
        // A hang guard: the commands would hold the wait for 30 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
        if (c.result == 128u + 9u) {
            EXPECT_GT(asked, 0);
        }
    }
}

// Whether the process runs (a zombie that no one reaps has ended).
bool IsRunning(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    const auto end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'Z';
}

// Whether the process still runs some seconds on: a killed process takes a moment to end on a
// loaded machine.
bool KeepsRunning(long pid) {
    const auto start = std::chrono::steady_clock::now();
    while (IsRunning(pid)) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(10))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A command that turns on the keeper which ends it (stops it, kills it) neither holds the caller
// past its deadline nor leaves what it started running.
TEST(ExecuteCommand, ACommandThatStopsOrKillsItsKeeperIsEndedAllTheSame) {
#if TOVIK_THREAD_SANITIZER
    GTEST_SKIP() << "a keeper forked from a process of several threads, under ThreadSanitizer";
#endif
    const std::string pids = testing::TempDir() + "shell-keeper-" + std::to_string(getpid());
    const struct {
        std::string command;
        bool output;
    } cases[] = {
        {"kill -STOP $PPID", false},
        {"kill -STOP $PPID; echo stopped", true},
        {"sleep 600 & echo $! > '" + pids + "'; kill -9 $PPID", false},
        {"sleep 600 & echo $! > '" + pids + "'; kill -9 $PPID", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command + (c.output ? " (output)" : ""));
        std::filesystem::remove(pids);
        const auto start = std::chrono::steady_clock::now();
        const auto mayGoOn = [&] {
            return std::chrono::steady_clock::now() - start < std::chrono::seconds(2);
        };
        std::string output;
        ExecuteCommand(c.command.c_str(), c.output ? &output : nullptr, {}, mayGoOn);
        // A hang guard: a stopped keeper would hold the wait for ever.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
        long pid = 0;
        if (std::ifstream(pids) >> pid) {
            EXPECT_FALSE(KeepsRunning(pid)) << "what the command started outlived it";
            if (IsRunning(pid))
                kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
    std::filesystem::remove(pids);
}

TEST(ShellOpen, BuildsTheProgramAndItsArguments) {
    using Command = std::vector<std::string>;
    EXPECT_EQ(BuildShellOpenCommand("/a/b.txt", nullptr), (Command{"xdg-open", "/a/b.txt"}));
    EXPECT_EQ(BuildShellOpenCommand("https://example.org/x", ""),
              (Command{"xdg-open", "https://example.org/x"}));
    EXPECT_EQ(BuildShellOpenCommand("/a/b c.txt", "editor"), (Command{"editor", "/a/b c.txt"}));
    EXPECT_EQ(BuildShellOpenCommand("\"/a/b c.txt\"", "editor"), (Command{"editor", "/a/b c.txt"}));
    EXPECT_EQ(BuildShellOpenCommand(nullptr, "editor"), (Command{"editor"}));
    // The folder-window request shows the file's folder; any other spelling is just a program.
    EXPECT_EQ(BuildShellOpenCommand("/a/b.txt", "explorer.exe"), (Command{"xdg-open", "/a/"}));
    EXPECT_EQ(BuildShellOpenCommand("/a/b.txt", "Explorer.exe"),
              (Command{"Explorer.exe", "/a/b.txt"}));
    EXPECT_TRUE(BuildShellOpenCommand(nullptr, nullptr).empty());
    EXPECT_TRUE(BuildShellOpenCommand("", "").empty());
    // A target that a program would read as an option is never passed, quoted or not.
    for (const char* application : {static_cast<const char*>(nullptr), "editor", "explorer.exe"}) {
        EXPECT_TRUE(BuildShellOpenCommand("--help", application).empty());
        EXPECT_TRUE(BuildShellOpenCommand("\"-x/b.txt\"", application).empty());
    }
    EXPECT_EQ(BuildShellOpenCommand("./-x", nullptr), (Command{"xdg-open", "./-x"}));
}

TEST(ShellOpen, ReportsWhetherTheProgramStarted) {
    EXPECT_TRUE(ShellOpen("ignored", "true"));
    EXPECT_FALSE(ShellOpen("ignored", "no-such-program-anywhere"));
    EXPECT_FALSE(ShellOpen(nullptr, nullptr));
}
