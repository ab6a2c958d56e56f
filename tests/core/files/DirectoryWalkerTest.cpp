/*
 * Checks two folder walkers, one in the order of the file system and one sorted, and the recursive
 * file search. A walk begins with First and goes on with Next until IsEnd; the helpers drain a
 * walker this way into a map or a list. The order in which a file system lists entries is not
 * fixed, so tests that depend on it read it at run time through SystemOrder. Find wraps the
 * search, takes over the path it allocates and reports a null one as "<null>".
 */
#include "core/files/DirectoryWalker.h"

#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

using namespace Tovik::System;
using Tovik::Tests::CTempFolder;

namespace {

// name -> folder flag of every entry of one walk.
std::map<std::string, bool> Walk(CDirectoryWalker& walker) {
    // A map makes the comparison independent of the listing order, but an entry listed twice would
    // merge into one.
    std::map<std::string, bool> entries;
    for (walker.First(); !walker.IsEnd(); walker.Next())
        entries[walker.GetValue()] = walker.IsFolder();
    return entries;
}

// Takes the iterator interface, so it serves both walkers. It calls First itself, and any earlier
// position of the walker is lost.
std::vector<std::string> Names(Tovik::Containers::IConstValueIterator<const char*>& walker) {
    std::vector<std::string> names;
    for (walker.First(); !walker.IsEnd(); walker.Next())
        names.push_back(walker.GetValue());
    return names;
}

// The names among the given ones, in the order they appear in names.
std::vector<std::string> Only(const std::vector<std::string>& names,
                              const std::vector<std::string>& among) {
    std::vector<std::string> kept;
    for (const std::string& name : names) {
        for (const std::string& wanted : among) {
            if (name == wanted)
                kept.push_back(name);
        }
    }
    return kept;
}

// The given names in the order the file system lists them.
std::vector<std::string> SystemOrder(const std::string& folder,
                                     const std::vector<std::string>& among) {
    // Relies on separate walks of an unchanged folder giving the same order.
    CDirectoryWalker walker(folder.c_str());
    return Only(Names(walker), among);
}

struct CFound {
    bool found = false;
    // Keeps a null result apart from an empty path when a test compares.
    std::string path = "<null>";
};

// Runs a search and takes its result over.
CFound Find(const std::string& folder, const char* name, IFindFileCheck* check = nullptr) {
    // Only the address matters: no search result can equal it, so finding it afterwards means that
    // the output was never set. It is not heap memory, hence the return before ownership is taken.
    static char untouched = 0;
    char* out = &untouched; // the search must reset it
    CFound result;
    result.found = FindFileRecursive(folder.c_str(), name, out, check);
    if (out == &untouched) {
        ADD_FAILURE() << "found was left as it was";
        return result;
    }
    // The path comes from new[], so it needs the array form of delete; a null result is harmless
    // here.
    std::unique_ptr<char[]> owned(out);
    if (out)
        result.path = out;
    return result;
}

// Accepts a file by its extension, in any letter case, and remembers the folder it was last asked
// about. The last dot counts: "a.b.dll" would pass, a name without a dot would not.
class CExtensionCheck : public IFindFileCheck {
public:
    bool Check(const char* folder, const char* fileName) override {
        // Copied into a string, so the test can read it after the search has returned.
        lastFolder = folder;
        const char* dot = std::strrchr(fileName, '.');
        return dot && strcasecmp(dot, ".dll") == 0;
    }
    std::string lastFolder;
};

} // namespace

TEST(DirectoryWalker, AnEmptyFolderHoldsDotAndDotDot) {
    CTempFolder temp;
    CDirectoryWalker walker(temp.Path().c_str());
    EXPECT_EQ(Walk(walker), (std::map<std::string, bool>{{".", true}, {"..", true}}));
}

TEST(DirectoryWalker, AMissingFolderEndsAtOnce) {
    CTempFolder temp;
    temp.MakeFile("file");
    // A plain file given as the folder behaves like a missing one: the walk ends at First, without
    // even the dot entries, and reading at the end gives empty text and no folder flag.
    for (const std::string& folder : {temp / "missing", temp / "file"}) {
        CDirectoryWalker walker(folder.c_str());
        walker.First();
        EXPECT_TRUE(walker.IsEnd()) << folder;
        EXPECT_STREQ(walker.GetValue(), "");
        EXPECT_FALSE(walker.IsFolder());
    }
}

TEST(DirectoryWalker, ListsFilesFoldersAndLinkedFolders) {
    CTempFolder temp;
    temp.MakeFile("a.txt");
    temp.MakeFolder("sub");
    temp.MakeLink("linked", temp / "sub");
    // A link to a folder carries the folder flag just like the folder itself.
    const std::map<std::string, bool> expected{
        {".", true}, {"..", true}, {"a.txt", false}, {"sub", true}, {"linked", true}};

    // A folder written with document separators and a trailing one lists the same.
    CDirectoryWalker walker((temp.Path() + "\\").c_str());
    EXPECT_EQ(Walk(walker), expected);
    EXPECT_EQ(Walk(walker), expected) << "First restarts the walk";

    walker.Next(); // past the end: nothing changes
    EXPECT_TRUE(walker.IsEnd());
    EXPECT_STREQ(walker.GetValue(), "");

    walker.First();
    walker.GoToEnd();
    EXPECT_TRUE(walker.IsEnd());
}

TEST(SortedDirectoryWalker, BaseNameOrderComparesTheNamesBeforeTheirExtensions) {
    CTempFolder temp;
    for (const char* name : {"b", "ab.txt", "q-r.c", "a.txt", "a", "c.d.e", "q.z", "c.d"})
        temp.MakeFile(name);
    temp.MakeFolder("dir");

    // "a" (no extension: the whole name counts) before "a.txt" before "ab.txt"; "q" is a prefix
    // of "q-r", so "q.z" comes first although '-' sorts before '.'; folders and files mixed.
    CSortedDirectoryWalker byBase(temp.Path().c_str(), CSortedDirectoryWalker::kBaseNameOrder);
    EXPECT_EQ(Names(byBase), (std::vector<std::string>{".", "..", "a", "a.txt", "ab.txt", "b",
                                                       "c.d", "c.d.e", "dir", "q.z", "q-r.c"}));

    // By bytes '-' (0x2D) sorts before '.' (0x2E), so "q-r.c" now precedes "q.z". This is the one
    // pair that changes places between the two orders.
    CSortedDirectoryWalker byBytes(temp.Path().c_str(), 0);
    EXPECT_EQ(Names(byBytes), (std::vector<std::string>{".", "..", "a", "a.txt", "ab.txt", "b",
                                                        "c.d", "c.d.e", "dir", "q-r.c", "q.z"}));
}

TEST(SortedDirectoryWalker, EqualBaseNamesKeepTheSystemOrderWhileByteOrderSortsThem) {
    CTempFolder temp;
    const std::vector<std::string> same{"x.wav", "x.txt", "x.aif", "x.mp3", "x.ogg", "x.flac"};
    for (const std::string& name : same)
        temp.MakeFile(name);

    // All six names share the base "x", so the comparison finds them equal and the sort has to be
    // stable to keep the listed order.
    CSortedDirectoryWalker byBase(temp.Path().c_str(), CSortedDirectoryWalker::kBaseNameOrder);
    EXPECT_EQ(Only(Names(byBase), same), SystemOrder(temp.Path(), same));

    CSortedDirectoryWalker byBytes(temp.Path().c_str(), 0);
    EXPECT_EQ(Names(byBytes), (std::vector<std::string>{".", "..", "x.aif", "x.flac", "x.mp3",
                                                        "x.ogg", "x.txt", "x.wav"}));
}

TEST(SortedDirectoryWalker, KeepsFolderFlagsAndRereadsOnFirst) {
    CTempFolder temp;
    temp.MakeFolder("dir");
    temp.MakeFile("file");

    CSortedDirectoryWalker walker(temp.Path().c_str(), 0);
    walker.First();
    // Pairs check that each flag moves along with its name when the entries are sorted.
    std::vector<std::pair<std::string, bool>> entries;
    for (; !walker.IsEnd(); walker.Next())
        entries.emplace_back(walker.GetValue(), walker.IsFolder());
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{
                           {".", true}, {"..", true}, {"dir", true}, {"file", false}}));
    walker.Next(); // past the end: nothing changes
    EXPECT_TRUE(walker.IsEnd());
    EXPECT_STREQ(walker.GetValue(), "");
    EXPECT_FALSE(walker.IsFolder());

    temp.MakeFile("later");
    // Names calls First, which reads the folder again, so the file added after the earlier walk
    // appears.
    EXPECT_EQ(Names(walker), (std::vector<std::string>{".", "..", "dir", "file", "later"}));

    CSortedDirectoryWalker missing((temp / "missing").c_str(), 1);
    missing.First();
    EXPECT_TRUE(missing.IsEnd());
}

TEST(FindFileRecursive, MatchesTheExactNameDepthFirstInListingOrder) {
    CTempFolder temp;
    temp.MakeFile("one/deep/er/target.dll");
    temp.MakeFile("two/target.dll");
    temp.MakeFile("Plugin.DLL");

    // The expected hit depends on which folder is listed first. If that is "one", its deeper file
    // must win over the shallower one in "two"; a search level by level would find
    // "two/target.dll" either way.
    const std::string first = SystemOrder(temp.Path(), {"one", "two"}).front();
    const CFound found = Find(temp.Path(), "target.dll");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.path,
              first == "one" ? temp / "one/deep/er/target.dll" : temp / "two/target.dll");

    // Letter case matters when names are compared: "Plugin.DLL" is there but does not match.
    const CFound caseDiffers = Find(temp.Path(), "plugin.dll");
    EXPECT_FALSE(caseDiffers.found);
    EXPECT_EQ(caseDiffers.path, "<null>");

    // A folder given with document separators is searched all the same.
    EXPECT_EQ(Find(temp.Path() + "\\two", "target.dll").path, temp.Path() + "\\two/target.dll");
    EXPECT_FALSE(Find(temp / "missing", "target.dll").found);
}

TEST(FindFileRecursive, AsksTheCheckWhenGiven) {
    CTempFolder temp;
    temp.MakeFile("sub/readme.txt");
    temp.MakeFile("sub/Effect.DLL");
    CExtensionCheck check;
    // With a check given the name plays no part, as no file here is called "ignored".
    const CFound found = Find(temp.Path(), "ignored", &check);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.path, temp / "sub/Effect.DLL");
    // The search stops at the file the check accepts, so the last folder asked about is the one
    // holding it.
    EXPECT_EQ(check.lastFolder, temp / "sub");
}

TEST(FindFileRecursive, EndsInAFolderLoopAndFindsThroughLinks) {
    CTempFolder temp;
    temp.MakeFile("tree/a/b/file.txt");
    temp.MakeLink("tree/a/b/up", temp / "tree");     // back to an ancestor
    temp.MakeLink("tree/a/self", ".");               // to itself
    temp.MakeLink("tree/elsewhere", temp / "outer"); // into a tree outside
    // The link to this folder was made above, before the folder itself; a link's target need only
    // exist when it is followed.
    temp.MakeFile("outer/found.txt");
    temp.MakeLink("outer/back", temp / "tree");

    // A search without a hit has to go through everything it can reach, so returning at all shows
    // that the loops end.
    EXPECT_FALSE(Find(temp / "tree", "nowhere.txt").found);
    EXPECT_TRUE(Find(temp / "tree", "found.txt").found);
    const CFound file = Find(temp / "tree", "file.txt");
    EXPECT_TRUE(file.found);
    // The file can be reached by several paths through the links, so only its existence is
    // checked, not one spelling.
    EXPECT_TRUE(std::filesystem::exists(file.path)) << file.path;
}

TEST(FindFileRecursive, StopsAtTheDepthBound) {
    CTempFolder temp;
    std::string deepest;
    // Runs kMaxFindDepth + 1 times, which puts "below.txt" one folder past the bound. Were the
    // bound 3, this would give "d/d/d/d/".
    for (int level = 0; level <= kMaxFindDepth; ++level)
        deepest += "d/";
    temp.MakeFile(deepest + "below.txt");
    // Dropping two characters removes one "d/", so this file sits exactly at the bound, in the
    // same chain of folders.
    temp.MakeFile(deepest.substr(2) + "at.txt");

    EXPECT_TRUE(Find(temp.Path(), "at.txt").found); // kMaxFindDepth folders down
    EXPECT_FALSE(Find(temp.Path(), "below.txt").found);
}
