/*
 * Checks where the folders for settings, documents, programs and module data are found, and when
 * they are created. Most tests run under a temporary home and change environment variables to
 * steer the choice: an absolute variable wins, and otherwise a default applies. The lookups give 0
 * on success and put their text in a char pointer, which TakeText collects before the next call
 * uses the pointer again. The path builders then add a maker and a module or folder name to these
 * folders.
 */
#include "core/files/SpecialFolders.h"

#include "core/files/Files.h"
#include "core/files/FilesTestSupport.h"
#include "core/files/Module.h"
#include "core/files/Path.h"
#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Tovik::System;
using Tovik::Tests::CScopedEnvironment;
using Tovik::Tests::CTempHome;
using Tovik::Tests::TakeText;

namespace {

// Points HOME and the XDG folders at a temporary home for one test.
class SpecialFolders : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each starts with its own home. Scoped
    // variables declared in a test body end before this member does, and so put back the values it
    // had set.
    CTempHome m_temp;
};

// A null address selects the library and not the test program, so "libtovik.so" gives "libtovik".
std::string LibraryBaseName() {
    return TakeText(CPath(CModule(nullptr).GetPath()).GetFileNameWithoutExtension());
}

} // namespace

TEST_F(SpecialFolders, UserFoldersDefaultUnderHomeAndAreCreated) {
    char* path = nullptr;
    // The temporary home sets HOME to a folder that does not exist yet, so this call has to create
    // "home" as well as ".config".
    EXPECT_EQ(GetAppDataFolder(path), 0);
    EXPECT_EQ(TakeText(path), m_temp / "home/.config");
    EXPECT_TRUE(IsFolder((m_temp / "home/.config").c_str()));

    EXPECT_EQ(GetDocumentsFolder(path), 0);
    EXPECT_EQ(TakeText(path), m_temp / "home/Documents");
    EXPECT_TRUE(IsFolder((m_temp / "home/Documents").c_str()));
}

TEST_F(SpecialFolders, XdgVariablesWinWhenAbsolute) {
    CScopedEnvironment config("XDG_CONFIG_HOME", (m_temp / "cfg").c_str());
    CScopedEnvironment documents("XDG_DOCUMENTS_DIR", (m_temp / "docs").c_str());
    char* path = nullptr;
    EXPECT_EQ(GetAppDataFolder(path), 0);
    EXPECT_EQ(TakeText(path), m_temp / "cfg");
    EXPECT_EQ(GetDocumentsFolder(path), 0);
    EXPECT_EQ(TakeText(path), m_temp / "docs");

    // This second object for the same variable saves "cfg" as the previous value. It ends before
    // the first one, so the values go back in the right order. A relative value is ignored and the
    // default under HOME returns.
    CScopedEnvironment relative("XDG_CONFIG_HOME", "relative/cfg");
    EXPECT_EQ(GetAppDataFolder(path), 0);
    EXPECT_EQ(TakeText(path), m_temp / "home/.config");
}

TEST_F(SpecialFolders, DocumentsFollowTheDesktopsUserDirsFile) {
    struct Case {
        std::string line;
        std::string expected;
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"", m_temp / "home/Dokumente"},
        {"  XDG_DOCUMENTS_DIR=\"$HOME/My\\ \\\"Docs\\\"\"", m_temp / "home/My \"Docs\""},
        {"XDG_DOCUMENTS_DIR=\"" + (m_temp / "abs") + "\"", m_temp / "abs"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"", m_temp / "home"}, // no separate folder
        {"XDG_DOCUMENTS_DIR=\"relative\"", m_temp / "home/Documents"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/unclosed", m_temp / "home/Documents"},
        {"# XDG_DOCUMENTS_DIR=\"$HOME/comment\"", m_temp / "home/Documents"},
    };
    for (const Case& c : cases) {
        // The file is written anew for each case. An entry for another folder comes first, so the
        // reader has to go past it to find the line under test.
        m_temp.MakeFile("home/.config/user-dirs.dirs",
                        "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n" + c.line + "\n");
        char* path = nullptr;
        EXPECT_EQ(GetDocumentsFolder(path), 0) << c.line;
        EXPECT_EQ(TakeText(path), c.expected) << c.line;
    }

    // An explicit variable still wins.
    CScopedEnvironment documents("XDG_DOCUMENTS_DIR", (m_temp / "docs").c_str());
    char* path = nullptr;
    EXPECT_EQ(GetDocumentsFolder(path), 0);
    EXPECT_EQ(TakeText(path), m_temp / "docs");
}

TEST_F(SpecialFolders, FailureGivesAnErrorCodeAndAnEmptyPath) {
    m_temp.MakeFile("blocker");
    // No folder can be created below a regular file, whatever rights the user has, so the failure
    // does not depend on who runs the test.
    CScopedEnvironment home("HOME", (m_temp / "blocker").c_str()); // a file, not a folder
    char* path = nullptr;
    EXPECT_NE(GetAppDataFolder(path), 0);
    EXPECT_EQ(TakeText(path), "");
}

TEST_F(SpecialFolders, ProgramFilesIsOptOrEmpty) {
    char* path = nullptr;
    // Whether /opt is there depends on the machine, so the test ties the text to the result
    // instead of demanding success. The X86 and X64 variants must give the same result.
    const int result = GetProgramFilesFolder(path);
    EXPECT_EQ(TakeText(path), result == 0 ? "/opt" : "");
    EXPECT_EQ(GetProgramFilesX86Folder(path), result);
    TakeText(path);
    EXPECT_EQ(GetProgramFilesX64Folder(path), result);
    TakeText(path);
}

TEST_F(SpecialFolders, ProgramFilesFollowTheVariableWhenAbsolute) {
    CScopedEnvironment programs("TOVIK_PROGRAMS_FOLDER", (m_temp / "programs").c_str());
    char* path = nullptr;
    EXPECT_EQ(GetProgramFilesFolder(path), 0);
    EXPECT_EQ(TakeText(path), m_temp / "programs");
    // Nothing made this folder beforehand, so the lookup itself must have created it.
    EXPECT_TRUE(IsFolder((m_temp / "programs").c_str()));

    CScopedEnvironment relative("TOVIK_PROGRAMS_FOLDER", "relative/programs");
    // A relative value is ignored, which leaves the same two outcomes as without the variable.
    const int result = GetProgramFilesFolder(path);
    EXPECT_EQ(TakeText(path), result == 0 ? "/opt" : "");
}

TEST_F(SpecialFolders, BuildFolderPathJoinsAndCreatesOneLevelEach) {
    char* path = nullptr;
    BuildFolderPath(m_temp.Path().c_str(), "Maker", "Product", path, false);
    EXPECT_EQ(TakeText(path), m_temp / "Maker/Product");
    // Without the create flag the path is only text. Checking the upper level is enough, since
    // "Product" could not exist without "Maker".
    EXPECT_FALSE(FileExists((m_temp / "Maker").c_str()));

    BuildFolderPath(m_temp.Path().c_str(), "Maker", "Product", path, true);
    EXPECT_EQ(TakeText(path), m_temp / "Maker/Product");
    EXPECT_TRUE(IsFolder((m_temp / "Maker/Product").c_str()));

    // An empty middle name is left out together with its separator, so "Solo" sits directly in the
    // base folder.
    BuildFolderPath(m_temp.Path().c_str(), "", "Solo", path, true);
    EXPECT_EQ(TakeText(path), m_temp / "Solo");
    EXPECT_TRUE(IsFolder((m_temp / "Solo").c_str()));
}

TEST_F(SpecialFolders, ModulePathsUseTheLibraryName) {
    const std::string name = LibraryBaseName();
    char* path = nullptr;
    GetAppDataModulePath("Maker", path, true);
    EXPECT_EQ(TakeText(path), m_temp / ("home/.config/Maker/" + name));
    EXPECT_TRUE(IsFolder((m_temp / ("home/.config/Maker/" + name)).c_str()));

    GetDocumentsModulePath("Maker", path, false);
    EXPECT_EQ(TakeText(path), m_temp / ("home/Documents/Maker/" + name));

    // Here the given name takes the place of the library's name as the last level.
    GetDocumentsSubPath("Maker", "Captures", path, true);
    EXPECT_EQ(TakeText(path), m_temp / "home/Documents/Maker/Captures");
    EXPECT_TRUE(IsFolder((m_temp / "home/Documents/Maker/Captures").c_str()));
}

TEST_F(SpecialFolders, ModulePathsStayEmptyWithoutTheUserFolders) {
    m_temp.MakeFile("blocker");
    CScopedEnvironment home("HOME", (m_temp / "blocker").c_str()); // a file, not a folder
    char* path = nullptr;
    // The result must stay empty when the user folder fails. Joining "Maker" to an empty base
    // would give a relative path and create it in the working folder.
    GetAppDataModulePath("Maker", path, true);
    EXPECT_EQ(TakeText(path), "");
    GetDocumentsSubPath("Maker", "Captures", path, true);
    EXPECT_EQ(TakeText(path), "");
    EXPECT_FALSE(FileExists("Maker")); // nothing beside the working folder
}

// No temporary home is needed, since this folder depends on where the library lies and not on the
// user.
TEST(ModuleDataFolder, SitsBesideTheLibraryAndCarriesItsName) {
    CModule library(nullptr);
    // GetFolder keeps the final '/', so the name can be added directly: folder, "libtovik", then "
    // data".
    std::string expected = TakeText(CPath(library.GetPath()).GetFolder());
    expected += TakeText(CPath(library.GetPath()).GetFileNameWithoutExtension()) + " data";
    char* path = nullptr;
    GetModuleDataFolderPath(path);
    EXPECT_EQ(TakeText(path), expected);
    // The expected text is built with the project's own path classes, so this literal pins the
    // name independently of them.
    EXPECT_NE(expected.find("/libtovik data"), std::string::npos);
}
