#include "core/files/AtomicSave.h"

#include "core/files/Files.h"
#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

using Tovik::System::ReplaceFileAtomically;

// An atomic save replaces its file whole or leaves it as it was, with no temporary file behind;
// a target whose name takes every byte a name may have (255) is saved too, the temporary file's
// name being short whatever the target's.
TEST(AtomicSave, ReplacesTheFileWholeOrLeavesItAndNothingBeside) {
    Tovik::Tests::CTempFolder temp;
    temp.MakeFile("kept.txt", "old");
    temp.MakeFile("sub/inside.txt", "x");
    const std::string longest = std::string(255 - 4, 'n') + ".txt";
    const struct {
        const char* name;
        std::string file; // below the folder
        bool writes;
        bool saved;
        std::string content; // afterwards; "-": none
    } cases[] = {
        {"an existing file", "kept.txt", true, true, "new"},
        {"a new file of the longest name", longest, true, true, "new"},
        {"a writer that fails leaves the file", "kept.txt", false, false, "new"},
        {"a writer that fails makes no file", "none.txt", false, false, "-"},
        {"a missing folder", "missing/file.txt", true, false, "-"},
        {"a folder in the way", "sub", true, false, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = temp / c.file;
        EXPECT_EQ(
            ReplaceFileAtomically(
                target, [&c](std::FILE* file) { return std::fputs("new", file) >= 0 && c.writes; }),
            c.saved);
        std::string content;
        const int read = Tovik::System::ReadRegularFile(target.c_str(), 16, content);
        EXPECT_EQ(read == 0 ? content : "-", c.content);
        for (const auto& entry : std::filesystem::directory_iterator(temp.Path()))
            EXPECT_EQ(entry.path().filename().string().find(".saving-"), std::string::npos)
                << entry.path();
    }
    EXPECT_TRUE(Tovik::System::IsFolder((temp / "sub").c_str()));
}

} // namespace
