// The directory scan over temporary trees: filters, names and paths, walk order, link loops,
// and the threaded walk whose superseded or dropped publications never act.

#include "appengine/actions/ScanDirectoryAction.h"

#include "ActionTestSupport.h"
#include "core/files/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace Tovik::Testing {
namespace {

using AppEngine::ModelActions::CScanDirectoryActionFactory;
using Attributes = std::initializer_list<std::pair<const char*, const char*>>;

// The members a scan fills in for a listed entry; the files collection offers all four, the dirs
// collection just relative_path.
const std::vector<std::string> kMembers{"name", "path", "relative_path", "absolute_path"};

struct CScanFixture : ::testing::Test {
    // The names cover the filter cases: an upper-case extension, no extension, a second dot in the
    // name, and files one folder down. The second root has nothing at its top level except a
    // folder.
    CScanFixture() {
        for (const char* file :
             {"a.wav", "b.aif", "c.WAV", "noext", "kick.01.wav", "sub/Drums.wav", "sub/x.txt"})
            one.MakeFile(file);
        two.MakeFile("other/z.wav");
        files = model.AddCollection("files", kMembers);
        dirs = model.AddCollection("dirs", {"relative_path"});
    }

    // Links a scan of the two roots over the given attributes, runs it once and returns it.
    SLinkedAction Scan(Attributes extra) {
        Containers::CNamedAttributes attributes = MakeAttributes(extra);
        // An empty root_path that a test passes still counts as given and is not replaced by the
        // two roots.
        if (!attributes.GetAttribute("root_path"))
            attributes.SetAttribute("root_path", Roots().c_str());
        SLinkedAction scan = CreateAndLink(factory, attributes, model);
        // Runs even if the link reported a failure; the test with just a folders collection relies
        // on that. The caller checks the linked flag where it matters.
        if (scan.action)
            scan.action->Execute();
        return scan;
    }
    // The empty entry between the roots and the slash at the end are deliberate: neither may
    // change the paths that the tests expect.
    std::string Roots() const { return one.Path() + ";;" + two.Path() + "/"; }

    Tests::CTempFolder one;
    Tests::CTempFolder two;
    CTestAppModel model;
    CTestCollection* files;
    CTestCollection* dirs;
    CScanDirectoryActionFactory factory;
};

TEST_F(CScanFixture, FileTypesAcceptWholeExtensionItemsCaseSensitively) {
    struct SCase {
        const char* types;
        const char* names;
    };
    // An item is compared with the whole extension: "*.wav" refuses c.WAV by case, "*.wa" is no
    // prefix match, "*" accepts just a file without extension, and "*.*" or an empty list accepts
    // everything. Files in sub are absent because the scan is not recursive.
    for (const SCase& c : {
             SCase{"*.wav;*.aif", "a.wav|b.aif|kick.01.wav"},
             SCase{"*.*", "a.wav|b.aif|c.WAV|kick.01.wav|noext"},
             SCase{"", "a.wav|b.aif|c.WAV|kick.01.wav|noext"},
             SCase{"*", "noext"},
             SCase{"*.wa", ""},
         }) {
        // The cases share one collection, so each scan must replace the entries of the one before.
        // With file_extensions set, the name keeps its extension.
        Scan({{"root_path", one.Path().c_str()},
              {"file_types", c.types},
              {"file_extensions", "true"},
              {"files_collection_id", "files"}});
        EXPECT_EQ(files->Column("name"), c.names) << c.types;
    }
}

// A tree with more files than a collection holds: the walk stops at the ceiling and says so once.
TEST_F(CScanFixture, AWalkStopsAtTheCollectionCeiling) {
    Tests::CTempFolder many;
    // The <= makes 4097 files, one more than the ceiling.
    for (int i = 0; i <= 4096; ++i)
        many.MakeFile("f" + std::to_string(i));
    SLinkedAction scan =
        Scan({{"root_path", many.Path().c_str()}, {"files_collection_id", "files"}});
    EXPECT_EQ(files->GetCount(), 4096);
    EXPECT_EQ(files->Column("name").substr(0, 6), "f0|f1|");
    // The log is attached after the first run; the two runs that follow must leave one warning
    // between them, which find and rfind prove by meeting at the same place.
    scan.action->SetMessageLog(&model.log);
    scan.action->Execute();
    scan.action->Execute();
    const std::string log = model.LogText();
    const std::string warning = "more entries than a collection holds, the first 4096 are listed";
    ASSERT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << log;
}

TEST_F(CScanFixture, WildcardsMatchTheRelativePathIgnoringLetterCase) {
    auto scan =
        Scan({{"wildcards", "*drum*"}, {"recursive", "1"}, {"files_collection_id", "files"}});
    EXPECT_EQ(files->Column("relative_path"), "sub/Drums.wav");
    EXPECT_EQ(files->Column("name"), "Drums");

    // A linked string replaces the attribute at each run.
    model.AddString("pattern", "SUB\\*.TXT;*.aif");
    scan = Scan({{"wildcards", "*drum*"},
                 {"wildcards_string_id", "pattern"},
                 {"recursive", "1"},
                 {"files_collection_id", "files"}});
    EXPECT_EQ(files->Column("relative_path"), "b.aif|sub/x.txt");
}

TEST_F(CScanFixture, ItemsGetTheirNameAndPathsRelativeToTheRootThatHoldsThem) {
    // One match in each root: kick.01.wav in the first and other/z.wav in the second, both given
    // relative to their own root. Just the last extension is cut, so the name is kick.01.
    Scan({{"wildcards", "*k*;*z*"}, {"recursive", "true"}, {"files_collection_id", "files"}});
    EXPECT_EQ(files->Column("name"), "kick.01|z");
    EXPECT_EQ(files->Column("relative_path"), "kick.01.wav|other/z.wav");
    EXPECT_EQ(files->Column("path"), "kick.01.wav|other/z.wav");
    EXPECT_EQ(files->Column("absolute_path"), one / "kick.01.wav" + "|" + two / "other/z.wav");

    // A directory string names the one folder to walk; a relative one is found below the roots.
    auto* directory = model.AddString("folder", "other");
    auto scan = Scan({{"directory_string_id", "folder"}, {"files_collection_id", "files"}});
    // Here the two paths differ: relative_path starts at the walked folder, path at the root that
    // contains it.
    EXPECT_EQ(files->Column("relative_path"), "z.wav");
    EXPECT_EQ(files->Column("path"), "other/z.wav");
    // Outside every root the path stays absolute.
    Tests::CTempFolder elsewhere;
    elsewhere.MakeFile("q.wav");
    // The string is read at each run, so a new value takes effect without linking again.
    directory->SetValue(elsewhere.Path().c_str());
    scan.action->Execute();
    EXPECT_EQ(files->Column("path"), elsewhere / "q.wav");
}

TEST_F(CScanFixture, FilesAndFoldersComeInWalkOrder) {
    one.MakeFile("sub/deeper/y.aif");
    // One collection for both: mixed, a folder's entries right after it.
    Scan({{"root_path", one.Path().c_str()},
          {"recursive", "1"},
          {"file_types", "*.aif"},
          {"files_collection_id", "files"},
          {"dirs_collection_id", "files"}});
    // The file type restricts files but not folders, so sub is listed although none of its direct
    // files match.
    EXPECT_EQ(files->Column("relative_path"), "b.aif|sub|sub/deeper|sub/deeper/y.aif");

    // Separate collections; a folder wildcard lists only matching folders but walks them all.
    Scan({{"root_path", one.Path().c_str()},
          {"recursive", "1"},
          {"wildcards", "*.aif;*deep*"},
          {"files_collection_id", "files"},
          {"dirs_collection_id", "dirs"}});
    // The file y.aif matches by its extension, and "*deep*" would match it too through its folder;
    // it is still listed once.
    EXPECT_EQ(files->Column("relative_path"), "b.aif|sub/deeper/y.aif");
    // The folder sub matches neither wildcard and is left out, yet it was entered, or sub/deeper
    // would not have been found.
    EXPECT_EQ(dirs->Column("relative_path"), "sub/deeper");
}

TEST_F(CScanFixture, ALinkLoopIsWalkedOnce) {
    one.MakeLink("sub/loop", one.Path());
    Scan({{"root_path", one.Path().c_str()},
          {"recursive", "1"},
          {"wildcards", "sub*"},
          {"files_collection_id", "files"},
          {"dirs_collection_id", "dirs"}});
    EXPECT_EQ(files->Column("relative_path"), "sub/Drums.wav|sub/x.txt");
    // The link itself is listed as a folder but not entered again: paths such as sub/loop/sub
    // would match "sub*" and would show up here.
    EXPECT_EQ(dirs->Column("relative_path"), "sub|sub/loop");
}

TEST_F(CScanFixture, LinkReportsWhatIsMissingAndAsksForTheItemMembers) {
    // Two different failures: files exists but is a collection and no string, while nope does not
    // exist. Both are logged, the directory string first.
    auto scan = Scan({{"files_collection_id", "nope"}, {"directory_string_id", "files"}});
    EXPECT_FALSE(scan.linked);
    EXPECT_EQ(model.LogText(), "files: Unknown string identifier (wrong object type).\n"
                               "nope: Unknown identifier (object does not exist).\n");
    // Compares just the last four requests, so earlier ones do not matter. They are made although
    // the collection is missing.
    const std::vector<std::string> asked(model.asked.end() - 4, model.asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{"nope[].name", "nope[].path", "nope[].relative_path",
                                               "nope[].absolute_path"}));

    // Only a folders collection: linked false, and every entry, files included, lands there.
    scan = Scan({{"root_path", one.Path().c_str()}, {"dirs_collection_id", "dirs"}});
    EXPECT_FALSE(scan.linked);
    EXPECT_EQ(dirs->Column("relative_path"), "a.wav|b.aif|c.WAV|kick.01.wav|noext|sub");
}

TEST_F(CScanFixture, AnEmptyDirectoryWithoutRootsWalksNothing) {
    auto* directory = model.AddString("folder", "");
    auto scan = Scan(
        {{"root_path", ""}, {"directory_string_id", "folder"}, {"files_collection_id", "files"}});
    // The three spellings all come down to an empty path, which without a root names no folder to
    // walk.
    for (const char* empty : {"", ".", "a/.."}) {
        // Leaves two stale items, so the 0 below shows that the run cleared the list and did not
        // merely skip it.
        files->SetCount(2);
        directory->SetValue(empty);
        scan.action->Execute();
        EXPECT_EQ(files->GetCount(), 0) << empty;
    }
}

// Runs the model's queue until the collection was published once, then a little longer.
void PumpUntilPublished(CTestAppModel& model, const CTestCollection& collection) {
    // Bounds the wait, so a publication that never comes ends in a failed check and not in a
    // hanging test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (collection.countSets == 0 && std::chrono::steady_clock::now() < deadline) {
        // The walk runs on its own thread, but its result is queued and reaches the collection
        // when this thread runs the queue.
        model.invoker.RunAll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Runs what was queued meanwhile, so a second publication would raise countSets above the
    // value the callers expect.
    model.invoker.RunAll();
}

TEST_F(CScanFixture, ThreadedScanPublishesOnlyTheNewestWalk) {
    // Forty more folders give the walk some length; their files match neither wildcard and stay
    // out of the result.
    for (int i = 0; i < 40; ++i)
        one.MakeFile("many/" + std::to_string(i) + "/f.wav");
    for (bool firstDone : {true, false}) {
        SCOPED_TRACE(firstDone ? "first walk finished" : "first walk under way");
        // A model of its own for each round, so that countSets starts at 0.
        CTestAppModel threadModel;
        CTestCollection* list = threadModel.AddCollection("files", kMembers);
        auto scan = CreateAndLink(factory,
                                  MakeAttributes({{"root_path", one.Path().c_str()},
                                                  {"recursive", "1"},
                                                  {"threaded", "1"},
                                                  {"wildcards", "*.aif;late.wav"},
                                                  {"files_collection_id", "files"}}),
                                  threadModel);
        ASSERT_TRUE(scan.linked);
        scan.action->Execute();
        EXPECT_EQ(list->countSets, 0); // nothing reaches the model before its thread runs
        if (firstDone) {
            // Waits until the first result is queued but does not run it, so the second Execute
            // has to make an already waiting publication void.
            ASSERT_TRUE(threadModel.invoker.WaitForCount(1));
        }
        // Created between the two runs: when the first walk had finished, its presence in the list
        // proves that the second walk was published.
        one.MakeFile("late.wav");
        scan.action->Execute();
        PumpUntilPublished(threadModel, *list);
        EXPECT_EQ(list->countSets, 1);
        EXPECT_EQ(list->Column("relative_path"), "b.aif|late.wav");
        // Removed so that the first walk of the next round starts without it.
        std::filesystem::remove(one / "late.wav");
    }
}

TEST_F(CScanFixture, UnlinkDropsAQueuedPublication) {
    auto scan = Scan({{"threaded", "true"}, {"files_collection_id", "files"}});
    // Makes sure that a publication is waiting before Unlink; otherwise the test could pass
    // without dropping anything.
    ASSERT_TRUE(model.invoker.WaitForCount(1));
    scan.action->Unlink();
    model.invoker.RunAll();
    EXPECT_EQ(files->countSets, 0);

    // Linked again, it walks again; destroyed while a walk may run, it waits for it.
    scan.action->Link(model);
    scan.action->Execute();
    PumpUntilPublished(model, *files);
    EXPECT_EQ(files->Column("name"), "a|b|c|kick.01|noext");
    // The action is destroyed right after starting a walk. Whatever is still queued then runs
    // without it and must not touch the list, so countSets stays at 1.
    scan.action->Execute();
    scan.action.reset();
    model.invoker.RunAll();
    EXPECT_EQ(files->countSets, 1);

    // Without a model thread to publish on, the walk runs within Execute.
    model.noInvoker = true;
    Scan({{"threaded", "true"}, {"files_collection_id", "files"}});
    EXPECT_EQ(files->countSets, 2);
}

} // namespace
} // namespace Tovik::Testing
