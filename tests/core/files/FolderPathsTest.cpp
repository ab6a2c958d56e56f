/*
 * Checks the search through a list of root folders in both directions: a path under a root becomes
 * relative to it, and a relative path or a bare file name becomes absolute under one of the roots.
 * The calls edit the CCharString in place and return the index of the folder used, or -1 when none
 * fits, so the tests compare the index and the text together. Files that decide a search are made
 * in temporary folders before the list is built from their paths.
 */
#include "core/files/FolderPaths.h"

#include "core/files/DirectoryWalker.h"
#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

using Tovik::Core::CCharString;
using Tovik::System::FolderList;
using Tovik::System::MakeRelativeToFolders;
using Tovik::System::ResolveInFolders;

TEST(FolderPathsTest, MakeRelativeTakesTheFirstFolderThatHoldsThePath) {
    const FolderList roots{"/data/Presets/", "/home/u/Presets"};
    struct SCase {
        const char* path;
        int root;
        const char* result;
    };
    // In the second case "x/.." cancels before the root is cut off, which leaves "B.preset".
    // "/home/u/PresetsX" begins with the text of root 1 but is another folder, so it gives -1. The
    // last case shows that a path without a root still gets forward slashes.
    for (const SCase& c : {SCase{"/data/Presets/Factory/A.preset", 0, "Factory/A.preset"},
                           SCase{"/home/u/Presets/x/../B.preset", 1, "B.preset"},
                           SCase{"/home/u/PresetsX/B.preset", -1, "/home/u/PresetsX/B.preset"},
                           SCase{"\\other\\C.preset", -1, "/other/C.preset"}}) {
        CCharString path(c.path);
        EXPECT_EQ(MakeRelativeToFolders(roots, path), c.root) << c.path;
        EXPECT_STREQ(path, c.result) << c.path;
    }
}

TEST(FolderPathsTest, ResolveTriesThePreferredFolderFirstAndCanRequireAFile) {
    Tovik::Tests::CTempFolder one;
    Tovik::Tests::CTempFolder two;
    two.MakeFile("sub/P.preset");
    const FolderList roots{one.Path().c_str(), two.Path().c_str()};

    CCharString path("sub/P.preset");
    EXPECT_EQ(ResolveInFolders(roots, path, false, 1), 1);
    EXPECT_EQ(std::string(path), two / "sub/P.preset");

    path = "sub/P.preset";
    // With no preferred folder and no file required, the first folder is the answer even though
    // the file lies in the second.
    EXPECT_EQ(ResolveInFolders(roots, path, false, -1), 0);
    EXPECT_EQ(std::string(path), one / "sub/P.preset");

    path = "sub/P.preset";
    // Requiring the file makes the search pass over the preferred folder 0, which lacks it, and go
    // on to 1.
    EXPECT_EQ(ResolveInFolders(roots, path, true, 0), 1);
    EXPECT_EQ(std::string(path), two / "sub/P.preset");

    path = "missing.preset";
    EXPECT_EQ(ResolveInFolders(roots, path, true, 0), -1);
    EXPECT_STREQ(path, "missing.preset");

    // An absolute path is not joined to a root; it comes back unchanged with -1.
    path = "/abs/P.preset";
    EXPECT_EQ(ResolveInFolders(roots, path, false, 0), -1);
    EXPECT_STREQ(path, "/abs/P.preset");
}

TEST(FolderPathsTest, FolderListTextSkipsEmptyItemsAndNormalisesEachFolder) {
    FolderList folders;
    EXPECT_TRUE(Tovik::System::IsEmpty(folders));
    // An empty list has no first folder to fall back on, so the answer is null.
    EXPECT_EQ(Tovik::System::GetFolderFromList(folders, 0), nullptr);

    // The leading and doubled ';' give empty items, and "." normalises to nothing, so both kinds
    // are dropped. "/home/u/./x/.." shrinks to "/home/u", which leaves two folders.
    Tovik::System::AddFoldersFromList(folders, ";\\data\\Skins\\;;/home/u/./x/..;.;", ';');
    Tovik::System::AddFoldersFromList(folders, nullptr, ';');
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_FALSE(Tovik::System::IsEmpty(folders));
    EXPECT_STREQ(folders[0], "/data/Skins");
    EXPECT_STREQ(folders[1], "/home/u");

    // An index outside the list selects the first folder.
    EXPECT_STREQ(Tovik::System::GetFolderFromList(folders, 1), "/home/u");
    EXPECT_STREQ(Tovik::System::GetFolderFromList(folders, -1), "/data/Skins");
    EXPECT_STREQ(Tovik::System::GetFolderFromList(folders, 2), "/data/Skins");
}

TEST(FolderPathsTest, ResolveWithMustExistFindsTheOnlyFolderThatHoldsTheFile) {
    Tovik::Tests::CTempFolder one, two, three;
    three.MakeFile("kits/K.wav");
    const FolderList roots{one.Path().c_str(), two.Path().c_str(), three.Path().c_str()};
    // The values -1 and 7 lie outside the list of three; a bad preference must not stop the search
    // from reaching folder 2.
    for (int preferred : {-1, 0, 1, 2, 7}) {
        CCharString path("kits/x/../K.wav");
        EXPECT_EQ(ResolveInFolders(roots, path, true, preferred), 2) << preferred;
        EXPECT_EQ(std::string(path), three / "kits/K.wav") << preferred;
    }
    // The absolute result then goes back to the first folder that holds it.
    CCharString path((three / "kits/K.wav").c_str());
    EXPECT_EQ(ResolveInFolders(roots, path, true, 0), -1);
    EXPECT_EQ(MakeRelativeToFolders(roots, path), 2);
    EXPECT_STREQ(path, "kits/K.wav");
}

namespace {

// Accepts any file whose name starts with the prefix.
class CPrefixCheck : public Tovik::System::IFindFileCheck {
public:
    explicit CPrefixCheck(std::string prefix)
        : m_prefix(std::move(prefix)) {}
    bool Check(const char*, const char* fileName) override {
        // Starting rfind at 0 allows a match at the first character alone, so a prefix further
        // along the name does not count.
        return std::string(fileName).rfind(m_prefix, 0) == 0;
    }

private:
    std::string m_prefix;
};

} // namespace

TEST(FolderPathsTest, FindFileSearchesThePreferredFolderFirstAndDescendsIntoSubFolders) {
    using Tovik::System::FindFileInFolders;
    Tovik::Tests::CTempFolder one, two;
    one.MakeFile("a/b/Moved.preset");
    two.MakeFile("Moved.preset");
    two.MakeFile("c/Other.preset");
    // A link back up the tree must not make the search loop.
    one.MakeLink("a/b/up", one.Path());
    const FolderList roots{one.Path().c_str(), two.Path().c_str()};

    // The old folder is ignored and just the name "Moved.preset" is looked for. Both roots hold
    // one, so the copy two levels down in the first root wins over the one at the top of the
    // second.
    CCharString path("/old/place/Moved.preset");
    EXPECT_EQ(FindFileInFolders(roots, path, -1, nullptr), 0);
    EXPECT_EQ(std::string(path), one / "a/b/Moved.preset");

    path = "Moved.preset";
    EXPECT_EQ(FindFileInFolders(roots, path, 1, nullptr), 1);
    EXPECT_EQ(std::string(path), two / "Moved.preset");

    // With a check object the name in the path no longer matters: no "whatever.preset" exists, yet
    // "Other.preset" is accepted.
    CPrefixCheck check("Oth");
    path = "whatever.preset";
    EXPECT_EQ(FindFileInFolders(roots, path, 0, &check), 1);
    EXPECT_EQ(std::string(path), two / "c/Other.preset");

    // "" and "/" contain no file name to search for, and must fail like a missing file, with the
    // path left as it was.
    for (const char* missing : {"Gone.preset", "", "/"}) {
        path = missing;
        EXPECT_EQ(FindFileInFolders(roots, path, 0, nullptr), -1) << missing;
        EXPECT_STREQ(path, missing);
    }
}
