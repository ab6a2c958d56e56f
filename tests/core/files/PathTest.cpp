/*
 * Checks the path class as an editor of text: normalising, splitting, joining to a base, cutting a
 * base off and going up, mostly through tables of input and expected text. The edits change the
 * CPath in place and are read back with GetString, while the split parts are collected through
 * TakeText, whose "<null>" tells a missing part from an empty one. The paths are examples that no
 * test creates on disk.
 */
#include "core/files/Path.h"

#include "core/files/FilesTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Tovik::System::CPath;
using Tovik::Tests::TakeText;

namespace {

// One row of a table: the text a path starts with and the text it must hold after the edit under
// test.
struct CCase {
    const char* path;
    const char* expected;
};

} // namespace

TEST(Path, NormalizeKeepsTheRootAndCancelsOnlyRealComponents) {
    // In "a/b/../../.." the first two ".." cancel b and a, and the third has nothing left to
    // cancel, so ".." remains. "a/.." cancels to empty text rather than "."; the base checks
    // further down depend on that.
    const CCase cases[] = {
        {"/x/y/", "/x/y"},
        {"\\x\\y\\", "/x/y"}, // document separators
        {"/a/./b/../c", "/a/c"},
        {"/a/../../b", "/b"}, // ".." never climbs above the root
        {"/..", "/"},
        {"/../..", "/"},
        {"/", "/"},
        {"//a//b", "/a/b"},
        {"/./", "/"},
        {"/a/b/..", "/a"},
        {"a/../../b", "../b"}, // a relative path keeps what it cannot cancel
        {"../a", "../a"},
        {"a/b/../../..", ".."},
        {"a/..", ""},
        {"a\\.\\b", "a/b"},
        {"skins\\x.xml", "skins/x.xml"},
        {"/data", "/data"},
        {"./a", "a"},
        {"", ""},
        // Dots inside names are no components.
        {"images/.hidden/knob..png", "images/.hidden/knob..png"},
        {"/a../..b/c.png/.", "/a../..b/c.png"},
        {"a/b.png/..", "a"},
    };
    for (const CCase& c : cases) {
        CPath path(c.path);
        path.Normalize();
        EXPECT_STREQ(path.GetString(), c.expected) << c.path;
    }
}

TEST(Path, IsAbsoluteWhenStartingWithASeparator) {
    EXPECT_TRUE(CPath("/a").IsAbsolute());
    EXPECT_TRUE(CPath("/").IsAbsolute());
    EXPECT_TRUE(CPath("\\a").IsAbsolute());
    EXPECT_FALSE(CPath("a/b").IsAbsolute());
    EXPECT_FALSE(CPath("./a").IsAbsolute());
    EXPECT_FALSE(CPath("").IsAbsolute());
    // A null pointer counts as the empty path, which is relative.
    EXPECT_FALSE(CPath(static_cast<const char*>(nullptr)).IsAbsolute());
}

TEST(Path, SplitsIntoFolderNameAndExtension) {
    EXPECT_EQ(TakeText(CPath("/a/x.tar.gz").GetExtension()), ".gz");
    EXPECT_EQ(TakeText(CPath("/a.b/file").GetExtension()), ".b/file"); // the last '.' of the text
    EXPECT_EQ(TakeText(CPath("/a/name").GetExtension()), "");

    // A separator at the end is passed over, so the name is the last component and not empty text.
    EXPECT_EQ(TakeText(CPath("/a/b/").GetFileName()), "b");
    EXPECT_EQ(TakeText(CPath("a\\b.txt").GetFileName()), "b.txt");
    EXPECT_EQ(TakeText(CPath("b").GetFileName()), "b");
    // A path without any name gives null here, while GetFileNameWithoutExtension gives empty text
    // for "/"; a caller has to handle both.
    EXPECT_EQ(TakeText(CPath("/").GetFileName()), "<null>");
    EXPECT_EQ(TakeText(CPath("").GetFileName()), "<null>");

    EXPECT_EQ(TakeText(CPath("/a/b.txt").GetFileNameWithoutExtension()), "b");
    // Unlike GetExtension, this looks for the dot inside the file name, so the one in "a.d" cuts
    // nothing.
    EXPECT_EQ(TakeText(CPath("/a.d/b").GetFileNameWithoutExtension()), "b");
    EXPECT_EQ(TakeText(CPath("/").GetFileNameWithoutExtension()), "");

    // The folder keeps its final separator in the form it was written, so folder plus file name
    // gives the path back.
    EXPECT_EQ(TakeText(CPath("/a/b.txt").GetFolder()), "/a/");
    EXPECT_EQ(TakeText(CPath("a\\b").GetFolder()), "a\\");
    EXPECT_EQ(TakeText(CPath("b.txt").GetFolder()), "");
}

TEST(Path, EditsTheText) {
    CPath preset("preset.xml");
    preset.InsertBeforeExtension("_old");
    EXPECT_STREQ(preset.GetString(), "preset_old.xml");
    CPath bare("preset");
    // Without an extension there is no place to insert, and the text stays as it is instead of
    // growing at the end.
    bare.InsertBeforeExtension("_old");
    EXPECT_STREQ(bare.GetString(), "preset");

    // A separator is added when the text is not empty and does not already end in one. A backslash
    // counts as one and is not converted, so "x\" becomes "x\a".
    const CCase appends[] = {{"", "a"}, {"/x", "/x/a"}, {"/x/", "/x/a"}, {"x\\", "x\\a"}};
    for (const CCase& c : appends) {
        CPath path(c.path);
        path.Append("a");
        EXPECT_STREQ(path.GetString(), c.expected) << c.path;
    }

    // Both kinds of separator go, but a path made of nothing else keeps one, so "///" becomes "/"
    // and still names the root.
    const CCase trims[] = {{"/a//", "/a"}, {"a\\/", "a"}, {"/", "/"}, {"///", "/"}, {"", ""}};
    for (const CCase& c : trims) {
        CPath path(c.path);
        path.RemoveTrailingSeparators();
        EXPECT_STREQ(path.GetString(), c.expected) << c.path;
    }

    CPath document("a\\b\\c");
    // The result is the number of separators replaced, two here.
    EXPECT_EQ(document.ToForwardSlashes(), 2);
    EXPECT_STREQ(document.GetString(), "a/b/c");

    CPath owner;
    // Detach hands the text over and leaves its path empty, and Attach gives it to the new owner,
    // so the text has one owner at a time.
    owner.Attach(document.Detach());
    EXPECT_STREQ(document.GetString(), "");
    EXPECT_STREQ(owner.GetString(), "a/b/c");
}

TEST(Path, MakeAbsoluteJoinsOnlyRelativePaths) {
    CPath relative("x/../y");
    // The joined text "/base/./dir/x/../y" is normalised as a whole, which drops "." and "x/..".
    EXPECT_TRUE(relative.MakeAbsolute("/base/./dir/"));
    EXPECT_STREQ(relative.GetString(), "/base/dir/y");

    CPath fromDocument("skins\\a.xml");
    EXPECT_TRUE(fromDocument.MakeAbsolute("/"));
    EXPECT_STREQ(fromDocument.GetString(), "/skins/a.xml");

    CPath absolute("/abs/./x");
    // False means that nothing was joined, not that nothing changed: the path is still normalised.
    EXPECT_FALSE(absolute.MakeAbsolute("/base"));
    EXPECT_STREQ(absolute.GetString(), "/abs/x");

    // A base that normalises to nothing joins nothing: the path stays relative, and says so.
    for (const char* base : {static_cast<const char*>(nullptr), "", ".", "a/..", "./"}) {
        CPath path("x/../y");
        EXPECT_FALSE(path.MakeAbsolute(base)) << (base ? base : "null");
        EXPECT_STREQ(path.GetString(), "y");
    }
}

TEST(Path, MakeRelativeMatchesWholeComponentsWithCase) {
    // The base is normalised first, so "/data/" works like "/data". "/dat" is a textual prefix of
    // "/data/skins/x.xml" but ends inside a component, so it does not match. The root already ends
    // in its separator, so "/x" in "/" leaves "x".
    struct {
        const char* path;
        const char* base;
        bool relative;
        const char* expected;
    } cases[] = {
        {"/data/skins/x.xml", "/data", true, "skins/x.xml"},
        {"\\data\\skins\\x.xml", "/data/", true, "skins/x.xml"},
        {"/x", "/", true, "x"},
        {"/data/skins/x.xml", "/dat", false, "/data/skins/x.xml"},
        {"/Data/skins", "/data", false, "/Data/skins"}, // names are case-sensitive here
        {"/data/x", "", false, "/data/x"},
        {"/data/x", nullptr, false, "/data/x"},
        {"a/b", ".", false, "a/b"}, // a base that normalises to nothing contains nothing
        {"a/b", "a/..", false, "a/b"},
    };
    for (const auto& c : cases) {
        CPath path(c.path);
        EXPECT_EQ(path.MakeRelative(c.base), c.relative) << c.path << " in " << c.base;
        EXPECT_STREQ(path.GetString(), c.expected) << c.path;
    }
}

TEST(Path, GoUpStopsAtTheRootAndClimbsRelativePaths) {
    // A trailing separator is dropped before the step up, so "a/b/" gives "a". A single relative
    // name gets ".." added and is not cancelled to empty text, and "../.." grows by one more "..".
    const CCase cases[] = {
        {"/a/b", "/a"}, {"/a", "/"},           {"/", "/"},       {"a/b/", "a"}, {"a", "a/.."},
        {"", ".."},     {"../..", "../../.."}, {"\\a\\b", "/a"},
    };
    for (const CCase& c : cases) {
        CPath path(c.path);
        path.GoUp();
        EXPECT_STREQ(path.GetString(), c.expected) << c.path;
    }
}
