/*
 * Checks the existence and folder tests and the two functions that make folders, each on a
 * temporary tree of its own. The makers report whether the folder is there afterwards, so an
 * existing folder counts as success and a file in its place as failure. Null paths give false
 * throughout, as do empty ones for the makers.
 */
#include "core/files/Files.h"

#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

using namespace Tovik::System;
using Tovik::Tests::CTempFolder;

TEST(Files, ExistenceAndFolderTestsReadDocumentSeparators) {
    CTempFolder temp;
    temp.MakeFile("sub/file.txt");
    const std::string documentPath = temp.Path() + "\\sub\\file.txt";

    EXPECT_TRUE(FileExists((temp / "sub/file.txt").c_str()));
    EXPECT_TRUE(FileExists(documentPath.c_str()));
    // A folder exists for this test too; only IsFolder tells the two apart.
    EXPECT_TRUE(FileExists((temp / "sub").c_str()));
    EXPECT_FALSE(FileExists((temp / "missing").c_str()));
    EXPECT_FALSE(FileExists(nullptr));

    EXPECT_TRUE(IsFolder((temp.Path() + "\\sub").c_str()));
    EXPECT_FALSE(IsFolder(documentPath.c_str()));
    EXPECT_FALSE(IsFolder((temp / "missing").c_str()));
    EXPECT_FALSE(IsFolder(nullptr));
}

TEST(Files, CreateFolderSucceedsOnlyWhenAFolderIsThere) {
    CTempFolder temp;
    temp.MakeFile("file");

    EXPECT_TRUE(CreateFolder((temp / "new").c_str()));
    EXPECT_TRUE(IsFolder((temp / "new").c_str()));
    EXPECT_TRUE(CreateFolder((temp / "new").c_str()));   // already there
    EXPECT_FALSE(CreateFolder((temp / "file").c_str())); // a file is in the way
    // Makes a single level, so a missing parent is a failure here, unlike in the recursive form.
    EXPECT_FALSE(CreateFolder((temp / "missing/child").c_str()));
    EXPECT_FALSE(CreateFolder(""));
    EXPECT_FALSE(CreateFolder(nullptr));
}

TEST(Files, CreateFolderRecursiveMakesEveryMissingLevel) {
    CTempFolder temp;
    temp.MakeFile("file");

    EXPECT_TRUE(CreateFolderRecursive((temp / "a/b/c").c_str()));
    EXPECT_TRUE(IsFolder((temp / "a/b/c").c_str()));
    EXPECT_TRUE(CreateFolderRecursive((temp / "a/b").c_str()));

    // Document separators and dot components resolve before anything is made.
    EXPECT_TRUE(CreateFolderRecursive((temp.Path() + "\\x\\..\\y\\.\\z\\").c_str()));
    EXPECT_TRUE(IsFolder((temp / "y/z").c_str()));
    // The ".." cancels "x"; making the levels one by one as written would leave it behind.
    EXPECT_FALSE(FileExists((temp / "x").c_str()));

    // A file blocks the path both as a parent and as the last level.
    EXPECT_FALSE(CreateFolderRecursive((temp / "file/below").c_str()));
    EXPECT_FALSE(CreateFolderRecursive((temp / "file").c_str()));
    EXPECT_FALSE(CreateFolderRecursive(""));
    EXPECT_FALSE(CreateFolderRecursive(nullptr));
}
