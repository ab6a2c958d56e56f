#include "core/files/FolderPaths.h"

#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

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
    EXPECT_EQ(ResolveInFolders(roots, path, false, -1), 0);
    EXPECT_EQ(std::string(path), one / "sub/P.preset");

    path = "sub/P.preset";
    EXPECT_EQ(ResolveInFolders(roots, path, true, 0), 1);
    EXPECT_EQ(std::string(path), two / "sub/P.preset");

    path = "missing.preset";
    EXPECT_EQ(ResolveInFolders(roots, path, true, 0), -1);
    EXPECT_STREQ(path, "missing.preset");

    path = "/abs/P.preset";
    EXPECT_EQ(ResolveInFolders(roots, path, false, 0), -1);
    EXPECT_STREQ(path, "/abs/P.preset");
}
