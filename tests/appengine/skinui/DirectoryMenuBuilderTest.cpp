// The directory menu builder over temporary folder trees: which files become items (extension
// filters, names that are only an extension), the stored paths under root folders, the check
// marks along the chosen path, the selection written through the model objects, a link loop and
// a large folder; and the fake menu that keeps a file menu's own items.

#include "appengine/skinui/menus/DirectoryMenuBuilder.h"
#include "../../gui/GuiTestSupport.h"
#include "MenuTestSupport.h"
#include "core/files/TempFolder.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/info/Action.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::AppEngine::CDirectoryMenuBuilder;
using Tovik::AppEngine::CFakeMenu;
using Tovik::Containers::CNamedAttributes;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCaptureString;
using Tovik::Tests::CTempFolder;

using MenuTest::CCounter;
using MenuTest::Labels;

// Holds the window, the folder tree, the menu and the model objects that a test connects to its
// builder. The tests declare builders as locals, so the builders go before the menu and the
// objects they use.
class CDirectoryMenuTest : public GuiTest::CFixture {
protected:
    CDirectoryMenuTest() {
        owner = GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, 200, 100);
        // The range starts with no room for a file, so a larger maximum seen later must come from
        // the builder. Clipping is off so that a test can write values outside the range and see
        // how the builder takes them.
        index.m_info.SetMin(-1);
        index.m_info.SetMax(-1);
        index.m_clipValue = false;
        index.ForceValue(-1);
        // Leaves room for -1, which stands for no root, as well as for the positions of the roots.
        root.m_info.SetMin(-10);
        root.m_info.SetMax(10);
    }
    ~CDirectoryMenuTest() override { Win::DestroyWindow(owner); }

    void Configure(CDirectoryMenuBuilder& builder, const std::string& directories,
                   const char* types, const std::string& roots = "") {
        CNamedAttributes attributes;
        attributes.SetAttribute("directories", directories.c_str());
        // A null leaves the attribute out altogether, which is a different case from an empty
        // filter; root_path is written even when empty.
        if (types)
            attributes.SetAttribute("file_types", types);
        attributes.SetAttribute("root_path", roots.c_str());
        builder.Configure(attributes);
    }
    // What the user sees of the menu (shown and dismissed), or chooses along the path.
    std::vector<Win::SMenuItemView> Show(std::vector<int> path = {}) {
        if (path.empty())
            driver.Agent().QueueMenuDismiss();
        else
            driver.Agent().QueueMenuPath(std::move(path));
        menu.TrackAt(owner, {10, 10});
        const std::vector<Win::SAgentRequest> requests = driver.Agent().TakeRequests();
        return requests.empty() ? std::vector<Win::SMenuItemView>{} : requests.back().menu.Items();
    }
    // A string cannot be built from a null pointer, so an unset value reads as empty.
    std::string Path() const { return path.GetValue() ? path.GetValue() : ""; }

    Win::HWND owner = nullptr;
    CTempFolder tree;
    Tovik::GUI::CPopupMenu menu;
    CCaptureString path;
    CCaptureString name;
    CCaptureParam index;
    CCaptureParam root;
};

TEST_F(CDirectoryMenuTest, FileTypesChooseTheItemsByExactExtension) {
    // The names cover the edge cases: b.WAV differs from the filter only in case, .wav has nothing
    // before its extension and never becomes an item, d has no extension and appears only
    // unfiltered, and e.tar.wav loses just its last extension. A *.* anywhere in the list lifts
    // the filter, and empty entries after a semicolon are ignored.
    for (const char* file : {"a.wav", "b.WAV", "c.txt", ".wav", "d", "e.tar.wav"})
        tree.MakeFile(file);
    const struct {
        const char* types;
        std::vector<std::string> labels;
    } cases[] = {
        {"*.wav", {"a", "e.tar"}},
        {"*.WAV", {"b"}},
        {"*.txt;*.*;*.wav", {"a", "b", "c", "d", "e.tar"}},
        {nullptr, {"a", "b", "c", "d", "e.tar"}},
        {"*.wav;;", {"a", "e.tar"}},
    };
    for (const auto& c : cases) {
        CDirectoryMenuBuilder builder(&menu);
        Configure(builder, tree.Path(), c.types);
        builder.Rebuild();
        EXPECT_EQ(Labels(Show()), c.labels) << (c.types ? c.types : "(none)");
        // The tree is flat, so the number of files equals the number of labels at the top level.
        EXPECT_EQ(builder.GetEntryCount(), static_cast<int>(c.labels.size()));
    }
}

// Roots are tried in the order given, and the first that holds the file wins, not the deepest. For
// lib/sub/x.wav, the roots lib;lib/sub store sub/x.wav with index 0, while the reverse order
// stores x.wav, also with index 0. A root that does not hold the file still counts, so nowhere;lib
// gives index 1. With no root the full path is stored and the index is -1.
TEST_F(CDirectoryMenuTest, AStoredPathIsRelativeToTheFirstRootThatHoldsIt) {
    tree.MakeFile("lib/sub/x.wav");
    tree.MakeFile("other/y.wav");
    const struct {
        std::string roots;
        std::string chosenPath;
        int chosenRoot;
    } cases[] = {
        {tree / "lib" + ";" + tree / "lib/sub", "sub/x.wav", 0},
        {tree / "lib/sub" + ";" + tree / "lib", "x.wav", 0},
        {tree / "nowhere" + ";" + tree / "lib", "sub/x.wav", 1},
        {"", tree / "lib/sub/x.wav", -1},
    };
    for (const auto& c : cases) {
        CDirectoryMenuBuilder builder(&menu);
        Configure(builder, tree / "lib" + ";" + tree / "other", "*.wav", c.roots);
        builder.SetFilePathString(&path);
        builder.SetFileNameString(&name);
        builder.SetRootIndexParameter(&root);
        builder.Rebuild();
        // sub (a sub-menu), then y from the second folder.
        const std::vector<Win::SMenuItemView> items = Show({0, 0});
        EXPECT_EQ(Labels(items), (std::vector<std::string>{"sub", "y"}));
        EXPECT_EQ(Path(), c.chosenPath) << c.roots;
        EXPECT_STREQ(name.GetValue(), "x");
        EXPECT_EQ(root.GetValue(), c.chosenRoot) << c.roots;
        // Disconnected first, so that clearing the path is not taken as a selection. The clearing
        // keeps one case's result from passing as the next one's.
        builder.Disconnect();
        path.SetValue("");
    }
}

TEST_F(CDirectoryMenuTest, TheChosenFileAndTheSubMenusLeadingToItAreChecked) {
    tree.MakeFile("a/b/deep.wav");
    tree.MakeFile("a/near.wav");
    tree.MakeFile("top.wav");
    CDirectoryMenuBuilder builder(&menu);
    Configure(builder, tree.Path(), nullptr);
    builder.SetSelectedIndexParameter(&index);
    builder.Rebuild();
    // Three files give the indices 0 to 2. They are counted through the sub-menus in menu order:
    // deep is 0, near is 1 and top is 2.
    EXPECT_EQ(index.m_info.GetMax(), 2) << "the maximum follows the number of files";

    std::vector<Win::SMenuItemView> items = Show({0, 0, 0});
    EXPECT_EQ(index.GetValue(), 0);
    // Shown a second time to read the marks as they stand after the choice.
    items = Show();
    ASSERT_EQ(Labels(items), (std::vector<std::string>{"a", "top"}));
    EXPECT_TRUE(items[0].checked);
    EXPECT_TRUE(items[0].subMenu[0].checked);
    EXPECT_TRUE(items[0].subMenu[0].subMenu[0].checked);
    // near shares the checked sub-menu a with the chosen file but is not on the path to it, so it
    // stays unmarked.
    EXPECT_FALSE(items[0].subMenu[1].checked);
    EXPECT_FALSE(items[1].checked);

    // Choosing top has to clear the marks on the whole former path, on both sub-menus as well as
    // on the file.
    Show({1});
    items = Show();
    EXPECT_EQ(index.GetValue(), 2);
    EXPECT_FALSE(items[0].checked);
    EXPECT_FALSE(items[0].subMenu[0].checked);
    EXPECT_FALSE(items[0].subMenu[0].subMenu[0].checked);
    EXPECT_TRUE(items[1].checked);
}

TEST_F(CDirectoryMenuTest, WritingTheIndexSelectsAndReportsTheFile) {
    tree.MakeFile("one.wav");
    tree.MakeFile("two.wav");
    CDirectoryMenuBuilder builder(&menu);
    Configure(builder, tree.Path(), "*.wav");
    builder.SetFilePathString(&path);
    builder.SetSelectedIndexParameter(&index);
    builder.Rebuild();
    CCounter reported;
    Tovik::Core::TCommand<CCounter> listener(&reported, &CCounter::Count);
    menu.GetItemCommandEvent().AppendListener(&listener);

    // Writing the parameter acts like choosing the item: the path is stored, in full since there
    // is no root, the mark moves and the menu's command event fires once.
    index.SetValue(1);
    EXPECT_EQ(Path(), tree / "two.wav");
    EXPECT_EQ(reported.count, 1);
    EXPECT_TRUE(Show()[1].checked);

    // One value below the first index, one just past the last and one far beyond. Each is ignored:
    // path and selection stay, and the event count checked after the loop is still 1.
    for (double outside : {-1.0, 2.0, 7.5}) {
        index.SetValue(outside);
        EXPECT_EQ(Path(), tree / "two.wav") << outside;
        EXPECT_EQ(builder.GetCurrentSelection(), 1) << outside;
    }
    EXPECT_EQ(reported.count, 1);

    // The path string moves the selection back; a path no file has clears the marks.
    path.SetValue((tree / "one.wav").c_str());
    EXPECT_EQ(builder.GetCurrentSelection(), 0);
    EXPECT_EQ(index.GetValue(), 0);
    path.SetValue("elsewhere.wav");
    EXPECT_EQ(builder.GetCurrentSelection(), -1);
    const std::vector<Win::SMenuItemView> items = Show();
    EXPECT_FALSE(items[0].checked);
    EXPECT_FALSE(items[1].checked);

    // A rebuild carries the selection over by path; a file gone leaves it empty, unwritten.
    path.SetValue((tree / "two.wav").c_str());
    // This name sorts before the other two, so two.wav moves from index 1 to 2, and the index
    // parameter has to follow it.
    tree.MakeFile("a first.wav");
    builder.Rebuild();
    EXPECT_EQ(builder.GetCurrentSelection(), 2);
    EXPECT_EQ(index.GetValue(), 2);
    // With its file gone the selection becomes -1, yet the path string keeps the old text, because
    // a rebuild does not write the loss back.
    std::filesystem::remove(tree / "two.wav");
    builder.Rebuild();
    EXPECT_EQ(builder.GetCurrentSelection(), -1);
    EXPECT_EQ(Path(), tree / "two.wav");
    // The menu belongs to the fixture and outlives this local listener, so the listener must be
    // taken off before the test ends.
    menu.GetItemCommandEvent().RemoveListener(&listener);
    builder.Disconnect();
    index.SetValue(0);
    EXPECT_EQ(builder.GetCurrentSelection(), -1) << "a disconnected builder follows nothing";
}

TEST_F(CDirectoryMenuTest, ALinkBackUpTheTreeEndsTheWalk) {
    tree.MakeFile("music/song.wav");
    // The link points to the top of the tree, so following it would reach music again without end.
    // The file is counted once, and loop gets no entry in the menu, not even an empty sub-menu.
    std::filesystem::create_directory_symlink(tree.Path(), tree / "music/loop");
    CDirectoryMenuBuilder builder(&menu);
    Configure(builder, tree.Path(), nullptr);
    builder.Rebuild();
    EXPECT_EQ(builder.GetEntryCount(), 1);
    const std::vector<Win::SMenuItemView> items = Show();
    ASSERT_EQ(Labels(items), std::vector<std::string>{"music"});
    EXPECT_EQ(Labels(items[0].subMenu), std::vector<std::string>{"song"});
}

TEST_F(CDirectoryMenuTest, AFolderOfTenThousandFilesBuildsInOrder) {
    for (int i = 0; i < 10000; ++i) {
        char file[32];
        // Names are made from the last to the first, so order of creation cannot pass for sorting.
        // The zero padding makes alphabetical order the same as numerical order.
        std::snprintf(file, sizeof file, "f%05d.wav", 9999 - i);
        tree.MakeFile(file);
    }
    CDirectoryMenuBuilder builder(&menu);
    Configure(builder, tree.Path(), "*.wav");
    builder.SetSelectedIndexParameter(&index);
    builder.Rebuild();
    ASSERT_EQ(builder.GetEntryCount(), 10000);
    EXPECT_EQ(menu.GetItemCount(), 10000);
    index.SetValue(9999);
    const std::vector<Win::SMenuItemView> items = Show();
    EXPECT_EQ(items.front().label, "f00000");
    EXPECT_EQ(items.back().label, "f09999");
    EXPECT_TRUE(items.back().checked);
    builder.Rebuild();
    EXPECT_EQ(menu.GetItemCount(), 10000) << "a rebuild replaces the items";
}

// Items added to the menu from GetFixedItems are kept there and copied into the real menu by
// Rebuild, on the side of the files that SetFixedItemsFirst chooses.
TEST_F(CDirectoryMenuTest, FixedItemsAreReplayedBeforeOrAfterTheFilesWithTheirMarks) {
    tree.MakeFile("file.wav");
    for (bool first : {true, false}) {
        CDirectoryMenuBuilder builder(&menu);
        Configure(builder, tree.Path(), nullptr);
        builder.SetFixedItemsFirst(first);
        Tovik::GUI::IMenu& fixed = builder.GetFixedItems();
        fixed.AddTextItem("Fixed", nullptr);
        fixed.AddSeparator();
        // Positions here count within the fixed items alone: 0 is "Fixed", even when the file
        // comes first and "Fixed" is shown at position 1.
        fixed.SetItemChecked(0, true);
        builder.Rebuild();
        std::vector<Win::SMenuItemView> items = Show();
        EXPECT_EQ(Labels(items), first ? (std::vector<std::string>{"Fixed", "-", "file"})
                                       : (std::vector<std::string>{"file", "Fixed", "-"}));
        const int at = first ? 0 : 1;
        EXPECT_TRUE(items[at].checked);
        // A mark set later reaches the replayed item; after a rebuild it is still kept.
        fixed.SetItemChecked(0, false);
        EXPECT_FALSE(Show()[at].checked);
        builder.Rebuild();
        EXPECT_FALSE(Show()[at].checked);
        // Only positions 0 and 1 exist, so the call changes nothing and returns 0.
        EXPECT_EQ(fixed.SetItemChecked(5, true), 0);
    }
}

// The key comes from the attributes alone, without a builder. Paths are normalised first, so
// /a/./b/ becomes /a/b and /r/ becomes /r, and different spellings of a folder give the same key.
// File types lose their asterisk.
TEST(DirectoryMenuCacheKey, NamesTheNormalisedSettings) {
    CNamedAttributes attributes;
    attributes.SetAttribute("directories", "/a/./b/;/c");
    attributes.SetAttribute("file_types", "*.wav;*.aif");
    attributes.SetAttribute("root_path", "/r/");
    EXPECT_STREQ(CDirectoryMenuBuilder::MakeCacheKey(attributes),
                 "directories=[/a/b/c]-filetypes=[.wav.aif]-root_path=[/r]");
    // A *.* lifts the whole filter, the *.wav beside it included, so the key shows an empty list
    // of types.
    attributes.SetAttribute("file_types", "*.wav;*.*");
    EXPECT_STREQ(CDirectoryMenuBuilder::MakeCacheKey(attributes),
                 "directories=[/a/b/c]-filetypes=[]-root_path=[/r]");
}

} // namespace
