/*
 * Checks the file helpers against real files in a temporary folder and against a kernel file. The
 * helpers return 0 or an errno value, and those that give a result write it to their last
 * parameter, which the tests compare only on success.
 */
#include "system/FileSystem.h"

#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace Tovik;

TEST(FileSystemTest, CreateNewFileMakesAFileOnlyWhereNothingIs) {
    Tests::CTempFolder folder;
    const std::string path = folder / "new.bin";
    EXPECT_EQ(Platform::CreateNewFile(path.c_str()), 0);
    EXPECT_TRUE(Platform::IsRegularFile(path.c_str()));

    // Gives the file content that a second creation would lose if it truncated. The temporary
    // stream closes at the end of the statement, so the text is written by then.
    std::ofstream(path) << "kept";
    EXPECT_EQ(Platform::CreateNewFile(path.c_str()), EEXIST);
    std::ifstream file(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "kept");

    EXPECT_EQ(Platform::CreateNewFile(folder.Path().c_str()), EEXIST) << "a folder is there";
    // A missing parent folder is reported, not made.
    EXPECT_EQ(Platform::CreateNewFile((folder / "missing/new.bin").c_str()), ENOENT);
    EXPECT_EQ(Platform::CreateNewFile(""), ENOENT);
    EXPECT_EQ(Platform::CreateNewFile(nullptr), ENOENT);
}

// Links are followed one by one to the first path that is no link (a relative link from its own
// folder, a dangling one to where it points); a loop ends with ELOOP.
TEST(FileSystemTest, FollowLinksLeadsToWhatTheLinksNameInTheEnd) {
    Tests::CTempFolder folder;
    folder.MakeFolder("sub");
    std::ofstream(folder / "sub/file") << "x";
    const struct {
        std::string link;
        std::string to;
    } links[] = {
        {folder / "direct", folder / "sub/file"},
        {folder / "relative", "sub/file"},
        {folder / "chain", "relative"},
        {folder / "dangling", folder / "sub/missing"},
        {folder / "loopA", "loopB"},
        {folder / "loopB", "loopA"},
    };
    // A symlink only stores its text, so links can be made before their targets exist, as loopA is
    // before loopB.
    for (const auto& link : links)
        std::filesystem::create_symlink(link.to, link.link);
    // "chain" leads to "relative" and that to "sub/file", yet the answer expected is the full path
    // in the folder. The empty target of the loop is not compared.
    const struct {
        std::string path;
        int error;
        std::string target;
    } cases[] = {
        {folder / "sub/file", 0, folder / "sub/file"},
        {folder / "direct", 0, folder / "sub/file"},
        {folder / "chain", 0, folder / "sub/file"},
        {folder / "dangling", 0, folder / "sub/missing"},
        {folder / "loopA", ELOOP, ""},
    };
    for (const auto& test : cases) {
        std::string target;
        EXPECT_EQ(Platform::FollowLinks(test.path.c_str(), target), test.error) << test.path;
        if (test.error == 0) {
            EXPECT_EQ(target, test.target) << test.path;
        }
    }
}

// A file is read in proportion to the size it measures: whole when it holds what it measures,
// refused when it holds more (the kernel's files measure 0 and may read without end).
TEST(FileSystemTest, ReadRegularFileReadsWhatTheFileMeasures) {
    Tests::CTempFolder folder;
    const std::string empty = folder / "empty";
    const std::string text = folder / "text";
    std::ofstream(empty).flush();
    std::ofstream(text) << "some text";
    const struct {
        std::string path;
        int error;
        std::string content;
    } cases[] = {{empty, 0, ""}, {text, 0, "some text"}, {"/proc/self/pagemap", EFBIG, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Text that must be gone afterwards, even when the file read is empty.
        std::string content = "before";
        EXPECT_EQ(Platform::ReadRegularFile(c.path.c_str(), 1 << 20, content), c.error);
        if (c.error == 0) {
            EXPECT_EQ(content, c.content);
        }
    }
}

// The header alone decides whether, and how much more, of a file is read.
TEST(FileSystemTest, ReadRegularFileByHeaderReadsWhatTheHeaderStates) {
    Tests::CTempFolder folder;
    const std::string path = folder / "data";
    std::ofstream(path) << "HD05abcdeTRAILING";
    std::string seen;
    // Notes what it is given, then returns the whole length to read, header included, or 0 to
    // refuse the file.
    const Platform::FileLengthOfHeader lengthOf = [&](std::string_view header,
                                                      std::uint64_t size) -> std::uint64_t {
        seen = std::string(header) + "/" + std::to_string(size);
        if (header.substr(0, 2) != "HD")
            return 0;
        // "HD05" gives 4 + 5 = 9, so the 8 bytes of "TRAILING" stay unread, although the size
        // passed in is 17.
        return 4 + std::stoull(std::string(header.substr(2, 2)));
    };
    std::string content;
    EXPECT_EQ(Platform::ReadRegularFileByHeader(path.c_str(), 1 << 20, 4, lengthOf, content), 0);
    EXPECT_EQ(content, "HD05abcde");
    EXPECT_EQ(seen, "HD05/17");

    // Opening the stream empties the file first, so it now measures 9.
    std::ofstream(path) << "XX05abcde";
    EXPECT_EQ(Platform::ReadRegularFileByHeader(path.c_str(), 1 << 20, 4, lengthOf, content),
              EINVAL);
    EXPECT_EQ(seen, "XX05/9");
    EXPECT_EQ(
        Platform::ReadRegularFileByHeader("/proc/self/pagemap", 1 << 20, 4, lengthOf, content),
        EINVAL);
    // A file that measures 0 still reaches the callback, with an empty header, and is refused
    // there for lacking "HD".
    EXPECT_EQ(seen, "/0");
}
