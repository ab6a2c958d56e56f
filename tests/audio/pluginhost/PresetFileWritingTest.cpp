// The atomic preset save across processes: two programs saving one preset file at the same
// moment never share a temporary file, so the file ends whole, as one of them wrote it.

#include "core/files/TempFolder.h"

#include "audio/pluginhost/PresetFileWriting.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Tovik::Audio::PluginHost::WritePresetFileAtomically;

constexpr int kPresetSaves = 24;

// A child process that waits for the start (the end of file on the pipe, once every writing
// end is closed), saves the bytes kPresetSaves times and ends with the number of saves that
// failed.
pid_t StartPresetSaver(const int (&startPipe)[2], const std::string& bytes,
                       const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        close(startPipe[1]);
        char start = 0;
        while (read(startPipe[0], &start, 1) > 0) {
        }
        int failed = 0;
        for (int save = 0; save < kPresetSaves; ++save)
            failed += WritePresetFileAtomically(bytes.data(), bytes.size(), path.c_str()) ? 0 : 1;
        // Straight out: the sanitizers' exit checks would count the threads this copy of the
        // process never had (those of the tests before) as leaked.
        syscall(SYS_exit_group, failed);
        _exit(failed);
    }
    return child;
}

std::string ReadPresetBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    std::string bytes(file ? static_cast<std::size_t>(file.tellg()) : 0, '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Two processes save one file over and over at the same time while this one reads it: every
// save succeeds, every read and the file at the end are whole, as one of them wrote it, and no
// temporary is left.
// Both inherit this process's random names (it saved before forking), so they draw the same
// temporary names: only the exclusive creation keeps them apart. The contents differ in length,
// so that one written over the other would show.
TEST(PresetFileWriting, TwoProcessesSavingOneFileLeaveItWholeAndNoTemporary) {
    Tovik::Tests::CTempFolder folder;
    const std::string path = folder / "shared.fxp";
    ASSERT_TRUE(WritePresetFileAtomically("old", 3, path.c_str()));
    const std::vector<std::string> contents = {std::string(std::size_t{1} << 20, 'a'),
                                               std::string(std::size_t{3} << 18, 'b')};
    auto isWhole = [&](const std::string& bytes) {
        return bytes == "old" || bytes == contents[0] || bytes == contents[1];
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        int start[2];
        ASSERT_EQ(pipe(start), 0);
        std::vector<pid_t> savers;
        for (const std::string& bytes : contents)
            savers.push_back(StartPresetSaver(start, bytes, path));
        close(start[0]);
        close(start[1]);
        for (const pid_t saver : savers)
            ASSERT_GT(saver, 0);
        int partialReads = 0;
        std::size_t running = savers.size();
        std::vector<int> failures;
        while (running > 0) {
            partialReads += isWhole(ReadPresetBytes(path)) ? 0 : 1;
            for (pid_t& saver : savers) {
                int status = 0;
                if (saver <= 0 || waitpid(saver, &status, WNOHANG) != saver)
                    continue;
                saver = 0;
                --running;
                ASSERT_TRUE(WIFEXITED(status)) << status;
                failures.push_back(WEXITSTATUS(status));
            }
        }
        EXPECT_EQ(partialReads, 0);
        ASSERT_EQ(failures.size(), savers.size());
        // Each save writes a temporary file of its own: none has a reason to fail.
        EXPECT_EQ(failures, std::vector<int>(savers.size(), 0));
        const std::string saved = ReadPresetBytes(path);
        EXPECT_TRUE(saved == contents[0] || saved == contents[1])
            << saved.size() << " bytes, " << std::count(saved.begin(), saved.end(), 'a')
            << " of them 'a'";
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"shared.fxp"});
    }
}

} // namespace
