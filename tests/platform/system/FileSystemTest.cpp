#include "system/FileSystem.h"

#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

using namespace Tovik;

TEST(FileSystemTest, CreateNewFileMakesAFileOnlyWhereNothingIs) {
    Tests::CTempFolder folder;
    const std::string path = folder / "new.bin";
    EXPECT_EQ(Platform::CreateNewFile(path.c_str()), 0);
    EXPECT_TRUE(Platform::IsRegularFile(path.c_str()));

    std::ofstream(path) << "kept";
    EXPECT_EQ(Platform::CreateNewFile(path.c_str()), EEXIST);
    std::ifstream file(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "kept");

    EXPECT_EQ(Platform::CreateNewFile(folder.Path().c_str()), EEXIST) << "a folder is there";
    EXPECT_EQ(Platform::CreateNewFile((folder / "missing/new.bin").c_str()), ENOENT);
    EXPECT_EQ(Platform::CreateNewFile(""), ENOENT);
    EXPECT_EQ(Platform::CreateNewFile(nullptr), ENOENT);
}
