/*
 * Tests the preset lists on real temporary folders. Factory and user presets share one index
 * range, factory first, and bank 0 is the factory bank with the user banks after it. With the
 * fixture's files, 0 to 2 are factory presets and 3 to 6 are a1, a2, b1 and own, which the
 * expected numbers rely on. Loads go to a recording loader, which reports the row back to the
 * lists as the current preset.
 */
#include "audio/plugin/PresetLists.h"

#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tovik::Audio::Plugin;
using Tovik::Tests::CTempFolder;

namespace {

// Records the loads and makes the loaded preset current, as the instance does.
class CRecordingLoader : public IPresetFileLoader {
public:
    bool LoadPresetFile(const char* path, const char* context, int row) override {
        loads.push_back({path, context ? context : "", row});
        // Without this call back into the lists, a load would be recorded but the tests could not
        // see the current preset move.
        if (lists)
            lists->SetCurrentPreset(row);
        return true;
    }

    struct SLoad {
        std::string path;
        std::string context;
        int row;
    };
    std::vector<SLoad> loads;
    CPresetLists* lists = nullptr;
};

// 3 factory presets; user folder with "A" (2 presets), "B" (1) and one preset of its own.
class PresetListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        factory.MakeFile("Factory/F1.preset");
        factory.MakeFile("Factory/F2.preset");
        factory.MakeFile("Zero.preset");
        // Must not appear in the lists, as it is no preset file.
        factory.MakeFile("readme.txt");
        user.MakeFile("A/a1.preset");
        user.MakeFile("A/a2.preset");
        // The upper-case extension is not matched, so A counts two presets, not three.
        user.MakeFile("A/a3.PRESET");
        user.MakeFile("B/b1.preset");
        user.MakeFile("own.preset");
        loader.lists = &lists;
        lists.ScanFactoryPresets(factory.Path().c_str());
        lists.ReloadUserPresets(user.Path().c_str());
    }

    int Current() const { return lists.GetCurrentProgram(); }

    CTempFolder factory;
    CTempFolder user;
    Tovik::System::CCriticalSection lock;
    CRecordingLoader loader;
    // Declared last because it is built from loader and lock; it is also destroyed first, while
    // both still exist.
    CPresetLists lists{loader, lock};
};

std::vector<std::string> Names(const IPresets& presets) {
    std::vector<std::string> names;
    for (int i = 0; i < presets.GetCount(); ++i)
        names.push_back(presets.GetItem(i)->GetName());
    return names;
}

} // namespace

TEST_F(PresetListsTest, ScansSubfoldersFirstIntoBanksAndFolderTrees) {
    EXPECT_EQ(Names(lists.GetFactoryPresets()), (std::vector<std::string>{"F1", "F2", "Zero"}));
    EXPECT_EQ(Names(lists.GetUserPresets()), (std::vector<std::string>{"a1", "a2", "b1", "own"}));
    // A starts at 3, B at 5 after its two presets, and the folder's own presets at 6.
    EXPECT_EQ(lists.GetUserBankStarts(), (std::vector<int>{3, 5, 6}));
    // The first entry belongs to index -1, hence the + 1 below. Indices -1 and 7 lie outside the
    // seven presets and have no bank.
    const std::vector<int> expectedBanks{-1, 0, 0, 0, 1, 1, 2, 3, -1};
    for (int index = -1; index <= 7; ++index)
        EXPECT_EQ(lists.BankOf(index), expectedBanks[index + 1]) << index;

    const CPresetFolder& root = lists.GetUserFolder();
    EXPECT_STREQ(root.GetName(), "User Presets");
    ASSERT_EQ(root.GetFolderCount(), 2);
    EXPECT_STREQ(root.GetFolder(0).GetName(), "A");
    EXPECT_EQ(root.GetFolder(0).GetItemCount(), 2);
    ASSERT_EQ(root.GetItemCount(), 1);
    // Folder items count within the user presets: own is 3 here but 6 in the whole list.
    EXPECT_EQ(root.GetItem(0), 3);
    EXPECT_STREQ(lists.GetFactoryFolder().GetName(), "Factory Presets");
}

TEST_F(PresetListsTest, LoadingGoesThroughTheOwnerAndWrapsAtBothEnds) {
    // With seven presets, 7 wraps to 0 and -1 wraps to 6.
    lists.LoadPreset(7);
    lists.LoadPreset(-1);
    ASSERT_EQ(loader.loads.size(), 2u);
    EXPECT_EQ(loader.loads[0].row, 0);
    EXPECT_EQ(loader.loads[0].context, "Preset");
    EXPECT_EQ(loader.loads[0].path, factory / "Factory/F1.preset");
    EXPECT_EQ(loader.loads[1].row, 6);
    EXPECT_EQ(Current(), 6);
    EXPECT_EQ(lists.GetCurrentBank(), 3);
    EXPECT_STREQ(lists.GetProgramName(), "own");
}

TEST_F(PresetListsTest, NextAndPreviousPresetCycleInsideTheBankWhenAsked) {
    // The first argument is the starting point, so the calls do not depend on the preset left
    // current by the one before.
    lists.SelectNextPrevPreset(4, +1, true); // last of bank 1 -> first of bank 1
    EXPECT_EQ(Current(), 3);
    lists.SelectNextPrevPreset(3, -1, true);
    EXPECT_EQ(Current(), 4);
    lists.SelectNextPrevPreset(2, +1, true); // factory bank wraps in itself
    EXPECT_EQ(Current(), 0);
    // Without the bank restriction the step crosses from the last factory preset to the first user
    // one.
    lists.SelectNextPrevPreset(2, +1, false);
    EXPECT_EQ(Current(), 3);
    lists.SelectNextPrevPreset(6, +1, false); // whole list wraps
    EXPECT_EQ(Current(), 0);
}

TEST_F(PresetListsTest, BankSteppingLoadsTheFirstPresetOfTheTargetBank) {
    struct SCase {
        int from;
        int step;
        int expected;
    };
    // Stepping back from 4 gives 0, the start of the previous bank, not 3, the start of its own.
    // From 6 the step wraps to bank 0, and from 0 back to the last bank, at 6.
    for (const SCase& c :
         {SCase{1, +1, 3}, SCase{6, +1, 0}, SCase{3, +1, 5}, SCase{0, -1, 6}, SCase{4, -1, 0}}) {
        lists.SelectNextPrevBank(c.from, c.step);
        EXPECT_EQ(Current(), c.expected) << c.from << " " << c.step;
    }
}

TEST_F(PresetListsTest, EmptyFoldersGiveEmptyBanksAndBankSteppingStopsAtTheClamp) {
    CTempFolder empties;
    empties.MakeFolder("A");
    empties.MakeFolder("B");
    empties.MakeFolder("C");
    empties.MakeFile("C/c1.preset");
    lists.ReloadUserPresets(empties.Path().c_str());
    EXPECT_EQ(lists.GetUserBankStarts(), (std::vector<int>{3, 3, 3}));
    // Banks 1 to 3 all start at 3; the last of them holds c1, so the index belongs to that one.
    EXPECT_EQ(lists.BankOf(3), 3);
    // Every user bank starts at preset 3: stepping from it must end, not spin.
    lists.SelectNextPrevBank(3, -1);
    EXPECT_EQ(Current(), 3);
    lists.SelectNextPrevBank(0, +1);
    EXPECT_EQ(Current(), 3);
}

TEST_F(PresetListsTest, ScanDoesNotFollowFolderLinksAndStopsAtTheDepthBound) {
    CTempFolder tree;
    tree.MakeFile("real/r.preset");
    tree.MakeLink("loop", tree.Path());
    tree.MakeLink("alias", tree / "real");
    std::string deep;
    // Makes kMaxScanDepth + 2 nested folders, which puts deep.preset past the bound.
    for (int depth = 0; depth <= CPresetLists::kMaxScanDepth + 1; ++depth)
        deep += "d/";
    tree.MakeFile(deep + "deep.preset");
    tree.MakeFile("d/shallow.preset");
    lists.ReloadUserPresets(tree.Path().c_str());
    // Following alias would list r twice, and following loop would re-enter the tree. Only d and
    // real count as folders.
    EXPECT_EQ(Names(lists.GetUserPresets()), (std::vector<std::string>{"shallow", "r"}));
    EXPECT_EQ(lists.GetUserFolder().GetFolderCount(), 2);
}

TEST_F(PresetListsTest, DefaultPresetIsAUserTopLevelDefaultElseTheLastFactoryOne) {
    // The fixture has no preset named Default, so there is nothing to return.
    EXPECT_EQ(lists.GetDefaultPreset(), nullptr);
    EXPECT_EQ(lists.FindFactoryDefaultMode(), 0);

    factory.MakeFile("Default.preset");
    factory.MakeFile("Factory/Default.preset");
    lists.ScanFactoryPresets(factory.Path().c_str());
    user.MakeFile("A/Default.preset");
    lists.ReloadUserPresets(user.Path().c_str());
    ASSERT_NE(lists.GetDefaultPreset(), nullptr);
    // Subfolders are scanned first, so the top-level Default comes last and wins. The user's
    // A/Default is passed over because it lies in a subfolder.
    EXPECT_EQ(std::string(lists.GetDefaultPreset()->GetPath()), factory / "Default.preset");
    EXPECT_EQ(lists.FindFactoryDefaultMode(), 0); // the later "Default" is outside "Factory"

    user.MakeFile("Default.preset");
    lists.ReloadUserPresets(user.Path().c_str());
    EXPECT_EQ(std::string(lists.GetDefaultPreset()->GetPath()), user / "Default.preset");
}

TEST_F(PresetListsTest, CurrentPresetFollowsThePathAndNamesTheProgram) {
    struct CCounter : Tovik::Core::ICommand {
        void Execute() override { ++count; }
        int count = 0;
    } counter;
    lists.GetProgramChangedEvent().AppendListener(&counter);

    // Setting the path does not go through the loader; UpdateCurrentPreset then finds its row,
    // here 3 factory presets plus position 2, so 5.
    lists.SetCurrentPresetFilePath((user / "B/b1.preset").c_str());
    lists.UpdateCurrentPreset();
    EXPECT_EQ(Current(), 5);
    EXPECT_EQ(lists.GetCurrentBank(), 2);
    EXPECT_STREQ(lists.GetProgramName(), "b1");

    lists.SetCurrentPresetFilePath("/elsewhere/My Sound.preset");
    lists.UpdateCurrentPreset();
    // A path outside both lists has no row, yet the program is still named after the file, without
    // its extension.
    EXPECT_EQ(Current(), -1);
    EXPECT_STREQ(lists.GetProgramName(), "My Sound");
    EXPECT_EQ(counter.count, 2);
    // The counter is local while lists belongs to the fixture, so it must be detached before it
    // goes out of scope.
    lists.GetProgramChangedEvent().RemoveListener(&counter);
}

TEST(PresetListsEmptyTest, MissingFoldersGiveEmptyListsAndLoadsOnlyMoveTheCurrentPreset) {
    Tovik::System::CCriticalSection lock;
    CRecordingLoader loader;
    CPresetLists lists(loader, lock);
    lists.ScanFactoryPresets("/nonexistent/factory");
    lists.ReloadUserPresets("/nonexistent/user");
    EXPECT_EQ(lists.GetFactoryPresets().GetCount(), 0);
    // With no presets there is nothing to step to, so the loader is not called. Its lists pointer
    // is null here, so the 0 below comes from the lists themselves.
    lists.SelectNextPrevPreset(-1, +1, true);
    lists.SelectNextPrevBank(-1, +1);
    EXPECT_TRUE(loader.loads.empty());
    EXPECT_EQ(lists.GetCurrentProgram(), 0);
    EXPECT_STREQ(lists.GetProgramName(), "Default Settings");
}
