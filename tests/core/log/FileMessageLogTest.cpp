/*
 * Checks a message log that writes one line per message to a file, and also keeps the last message
 * and flags for the types seen. The second test shows that the memory works without a file.
 */
#include "core/log/FileMessageLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using Tovik::CoreUtilities::CFileMessageLog;

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The process id keeps test programs that run at the same time from sharing a file.
std::filesystem::path TempPath(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("tovik_") + std::to_string(::getpid()) + "_" + name);
}

} // namespace

TEST(FileMessageLog, WritesOneLinePerMessageAndRemembersTheLast) {
    const auto path = TempPath("report.txt");
    {
        // Old contents show that opening replaces the file. The block ends the log before the file
        // is read back.
        std::ofstream(path) << "old contents that must go\n";
        CFileMessageLog log(path.c_str());
        ASSERT_TRUE(log.IsFileOpen());
        EXPECT_FALSE(log.WasMessageLogged());
        log.LogMessage(1, "first", 0);
        // The 9 leaves no trace in the written line.
        log.LogMessage(2, "second", 9);
        EXPECT_EQ(log.GetLastMessage(), "second");
        EXPECT_TRUE(log.WasMessageWritten());
        EXPECT_FALSE(log.HasErrors());
        EXPECT_TRUE(log.HasWarnings());
        EXPECT_TRUE(log.HasInfos());
    }
    EXPECT_EQ(ReadFile(path), "first\nsecond\n");
    std::filesystem::remove(path);
}

TEST(FileMessageLog, WithoutAFileStillRemembersMessages) {
    // This folder is never made, so opening fails, and the log must not create it.
    const auto missingFolder = TempPath("no_such_folder") / "report.txt";
    for (const char* path : {static_cast<const char*>(nullptr), missingFolder.c_str()}) {
        CFileMessageLog log(path);
        EXPECT_FALSE(log.IsFileOpen());
        log.LogMessage(0, "error", 0);
        log.LogMessage(5, "custom", 0); // no flag for an unknown type
        EXPECT_TRUE(log.WasMessageLogged());
        EXPECT_FALSE(log.WasMessageWritten());
        EXPECT_EQ(log.GetLastMessage(), "custom");
        EXPECT_TRUE(log.HasErrors());
        EXPECT_FALSE(log.HasWarnings());
        EXPECT_FALSE(log.HasInfos());
    }
    EXPECT_FALSE(std::filesystem::exists(missingFolder));
}
