// The open-directory action: which folder it hands to the desktop for a file, a folder, a
// missing entry and an empty path, and what it starts.

#include "appengine/actions/OpenDirectoryAction.h"

#include "ActionTestSupport.h"
#include "core/files/Shell.h"
#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace Tovik::Testing {
namespace {

using AppEngine::GUIActions::COpenDirectoryAction;
using AppEngine::GUIActions::COpenDirectoryActionFactory;
using Command = std::vector<std::string>;

// The program and arguments that running the action would start.
Command Opened(AppEngine::ICustomAction& action) {
    return System::BuildShellOpenCommand(
        dynamic_cast<COpenDirectoryAction&>(action).GetFolderToOpen(), nullptr);
}

Command Open(const std::string& folder) {
    return {"xdg-open", folder};
}

TEST(OpenDirectoryActionTest, OpensOnlyAnExistingFolderOrTheFolderThatHoldsThePath) {
    Tests::CTempFolder tree;
    tree.MakeFile("docs/a.txt");
    tree.MakeFile("tool.exe");
    struct SCase {
        std::string url;
        Command command;
    };
    for (const SCase& c : {
             SCase{tree / "docs/a.txt", Open(tree / "docs")},
             SCase{tree / "docs/", Open(tree / "docs")},
             SCase{tree / "docs/missing.txt", Open(tree / "docs")},
             SCase{"\\" + (tree / "docs\\a.txt").substr(1), Open(tree / "docs")},
             SCase{tree / "gone/missing.txt", Command{}},
             SCase{tree / "tool.exe/x", Command{}},
             SCase{"", Command{}},
         }) {
        CTestAppModel model;
        COpenDirectoryActionFactory factory;
        auto action = CreateAndLink(factory, MakeAttributes({{"url", c.url.c_str()}}), model);
        ASSERT_TRUE(action.linked);
        EXPECT_EQ(Opened(*action.action), c.command) << c.url;
    }
}

TEST(OpenDirectoryActionTest, RelativePathsAreFoundBelowTheRootFoldersAndAStringReplacesTheUrl) {
    Tests::CTempFolder one, two;
    two.MakeFile("kits/k.wav");
    const std::string roots = one.Path() + ";" + two.Path();
    CTestAppModel model;
    COpenDirectoryActionFactory factory;

    auto kit = CreateAndLink(
        factory, MakeAttributes({{"url", "kits/k.wav"}, {"root_path", roots.c_str()}}), model);
    EXPECT_EQ(Opened(*kit.action), Open(two / "kits"));
    // Found nowhere: taken below the first folder.
    auto missing = CreateAndLink(
        factory, MakeAttributes({{"url", "new.wav"}, {"root_path", roots.c_str()}}), model);
    EXPECT_EQ(Opened(*missing.action), Open(one.Path()));

    // An unknown string is reported and the url kept; a linked one replaces it at each run.
    auto unknown = CreateAndLink(
        factory, MakeAttributes({{"url", one.Path().c_str()}, {"url_string_id", "where"}}), model);
    EXPECT_TRUE(unknown.linked);
    EXPECT_EQ(model.LogText(), "where: Unknown identifier (object does not exist).\n");
    EXPECT_EQ(Opened(*unknown.action), Open(one.Path()));
    auto* where = model.AddString("where", (two / "kits/k.wav").c_str());
    unknown.action->Link(model);
    EXPECT_EQ(Opened(*unknown.action), Open(two / "kits"));
    where->SetValue("");
    EXPECT_EQ(Opened(*unknown.action), Command{});
    unknown.action->Unlink();
    EXPECT_EQ(Opened(*unknown.action), Command{}); // the last value stays the path
}

TEST(OpenDirectoryActionTest, ExecuteStartsTheDesktopOpenerOnTheFolder) {
    // An opener of the test's own on the search path records its arguments.
    Tests::CTempFolder tree;
    tree.MakeFile("docs/a.txt");
    const std::string record = tree / "opened.txt";
    tree.MakeFile("bin/xdg-open", "#!/bin/sh\nPATH=/usr/bin:/bin\necho \"$@\" > '" + record +
                                      ".part' && mv '" + record + ".part' '" + record + "'\n");
    std::filesystem::permissions(tree / "bin/xdg-open", std::filesystem::perms::owner_all);
    Tests::CScopedEnvironment path("PATH", (tree / "bin").c_str());

    COpenDirectoryAction action((tree / "docs/a.txt").c_str());
    action.Execute();
    std::string opened;
    for (int i = 0; i < 2000 && opened.empty(); ++i) {
        std::ifstream(record) >> opened;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(opened, tree / "docs");
}

} // namespace
} // namespace Tovik::Testing
