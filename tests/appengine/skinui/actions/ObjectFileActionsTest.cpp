// Saving model objects to "Export" documents and loading them back: which documents a target
// accepts, path mode, root folders, bounded reads, write failures and mutated documents.

#include "appengine/skinui/actions/ObjectFileActions.h"

#include "GUIActionsTestSupport.h"
#include "core/files/TempFolder.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace Tovik::Testing {
namespace {

using namespace AppEngine::GUIActions;

// Writes model objects to files in a temporary folder, loads them into other objects and checks
// values, error boxes and the files themselves. Save and Load each create, link and run a new
// action, so no state passes between them except the model and the file. ReadText fetches a saved
// document as raw text, which lets tests alter it and load the altered copy. Load and
// ErrorCaptions drain the agent's requests, so a test that needs the file dialog's request takes
// the requests itself.
std::string ReadText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class CObjectFileActionsTest : public CObjectActionsTest {
protected:
    // Runs a new action of the factory and answers whether it linked.
    bool Run(AppEngine::ICustomActionFactory& factory,
             std::initializer_list<std::pair<const char*, const char*>> attributes) {
        auto action = CreateAndLink(factory, MakeAttributes(attributes), model);
        // The action is executed even when linking failed; only a missing action is skipped.
        // Callers that care check the returned value.
        if (action.action)
            action.action->Execute();
        return action.linked;
    }
    void Save(const char* object, const std::string& path, const char* type = "") {
        CSaveObjectActionFactory factory;
        Run(factory,
            {{"object_id", object}, {"file_path", path.c_str()}, {"applicative_type", type}});
    }
    // True when the load showed no error.
    bool Load(const char* object, const std::string& path, const char* type = "",
              std::initializer_list<std::pair<const char*, const char*>> more = {}) {
        CLoadObjectActionFactory factory;
        auto attributes = MakeAttributes(
            {{"object_id", object}, {"file_path", path.c_str()}, {"applicative_type", type}});
        // Set after the three standard attributes, so a test can add root folders without another
        // helper.
        for (const auto& [name, value] : more)
            attributes.SetAttribute(name, value);
        auto action = CreateAndLink(factory, attributes, model);
        action.action->Execute();
        return ErrorCaptions(driver.Agent()).empty();
    }

    Tests::CTempFolder tree;
};

TEST_F(CObjectFileActionsTest, ADocumentLoadsOnlyIntoATargetOfItsTypeAndApplicativeType) {
    const std::string saved = tree / "saved.xml";
    Save("source", saved, "env");
    const std::string document = ReadText(saved);
    ASSERT_NE(document.find("<Export"), std::string::npos) << document;
    // The same document without its two type entries.
    const std::string untyped = tree / "untyped.xml";
    // The expression removes the applicative_type and data_type attributes together with their
    // leading space and leaves the rest of the document as saved.
    tree.MakeFile(
        "untyped.xml",
        std::regex_replace(document, std::regex(" (applicative|data)_type=\"[^\"]*\""), ""));
    // An "env" document is refused by a target asking for "other" but accepted by one that asks
    // for nothing. With both entries removed there is nothing to compare, so even "other" loads
    // it. The string and the curve are refused because of the data type.
    struct SCase {
        const char* object;
        const std::string* file;
        const char* type;
        bool loads;
    } const cases[] = {
        {"target", &saved, "env", true}, {"target", &saved, "other", false},
        {"target", &saved, "", true},    {"text", &saved, "", false},
        {"curve", &saved, "", false},    {"target", &untyped, "other", true},
    };
    for (const SCase& c : cases) {
        // Both objects are reset for each row, since an earlier row may have loaded 0.25 into the
        // target.
        target->SetValue(0.5);
        text->SetValue("kept");
        EXPECT_EQ(Load(c.object, *c.file, c.type), c.loads) << c.object << " " << c.type;
        EXPECT_EQ(target->GetValue(), c.loads ? 0.25 : 0.5) << c.object << " " << c.type;
        EXPECT_STREQ(text->GetValue(), "kept");
    }
}

TEST_F(CObjectFileActionsTest, FilePathModeStoresThePathAndReadsNothing) {
    // These two bytes are not XML, so a load that tried to parse the file would show an error.
    tree.MakeFile("not-xml.bin", "\x01\x02");
    EXPECT_TRUE(Load("text", tree / "not-xml.bin", "system::filepath"));
    EXPECT_EQ(text->GetValue(), tree / "not-xml.bin");
}

TEST_F(CObjectFileActionsTest, RelativePathsAreFoundInTheRootFoldersPreferredIndexFirst) {
    tree.MakeFolder("a");
    tree.MakeFolder("b");
    // The value tells which folder a document came from: 0.75 for those in b and 0.125 for the one
    // in a.
    source->SetValue(0.75);
    Save("source", tree / "b/only-b.xml");
    Save("source", tree / "b/both.xml");
    source->SetValue(0.125);
    Save("source", tree / "a/both.xml");
    const std::string roots = tree / "a" + ";" + tree / "b";
    // Merely being in the model has no effect. The parameter counts only in the last load, which
    // names it in root_path_index_param_id.
    model.AddParam("index", 1, 3);

    EXPECT_TRUE(Load("target", "only-b.xml", "", {{"root_path", roots.c_str()}}));
    EXPECT_EQ(target->GetValue(), 0.75);
    // Both folders hold this file and no index is given, so the first root, a, wins with 0.125.
    // With index 1 the search below starts in b and gives 0.75.
    EXPECT_TRUE(Load("target", "both.xml", "", {{"root_path", roots.c_str()}}));
    EXPECT_EQ(target->GetValue(), 0.125);
    EXPECT_TRUE(Load("target", "both.xml", "",
                     {{"root_path", roots.c_str()}, {"root_path_index_param_id", "index"}}));
    EXPECT_EQ(target->GetValue(), 0.75);
}

TEST_F(CObjectFileActionsTest, OnlyBoundedRegularFilesAreRead) {
    const std::string fifo = tree / "pipe.xml";
    // Opening a pipe for reading normally blocks until something writes to it, so a load that did
    // not check the file type would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = tree / "huge.xml";
    {
        // The inner scope closes the file, and so flushes it, before it is loaded. The document is
        // well formed, and its note alone is as long as the limit, so the whole exceeds it and is
        // refused for its size.
        std::ofstream file(huge);
        file << "<Export content=\"0.25\" note=\"";
        file << std::string(kMaxObjectDocumentBytes, 'x') << "\"/>";
    }
    for (const std::string& path : {fifo, huge, tree / "missing.xml", tree.Path()}) {
        EXPECT_FALSE(Load("target", path)) << path;
        EXPECT_EQ(target->GetValue(), 0.5);
    }
}

TEST_F(CObjectFileActionsTest, AFailedWriteIsShownAndTheSaveDialogReportsNoFile) {
    // A regular file stands where the save path needs a folder, so the write must fail.
    tree.MakeFile("file.txt");
    Save("source", tree / "file.txt/x.xml");
    EXPECT_EQ(ErrorCaptions(driver.Agent()), std::vector<std::string>{"Save File Error"});

    auto* result = model.AddParam("result", 0.5);
    CLaunchObjectSaveDialogActionFactory factory;
    // The failed write and the cancel both give 0, but only the failure shows a box. The last row
    // writes a file that is loaded after the loop.
    struct SCase {
        std::optional<std::string> chosen;
        double result;
        std::vector<std::string> errors;
    } const cases[] = {
        {tree / "file.txt/x.xml", 0, {"Save File Error"}},
        {std::nullopt, 0, {}},
        {tree / "dialog.xml", 1, {}},
    };
    for (const SCase& c : cases) {
        if (c.chosen)
            driver.Agent().QueueFile(*c.chosen);
        else
            driver.Agent().QueueFileCancel();
        ASSERT_TRUE(Run(factory, {{"object_id", "source"},
                                  {"result_param_id", "result"},
                                  {"file_types", "*.env;*.xml"},
                                  {"default_path", (tree / "new/folder").c_str()}}));
        // Taken directly rather than through ErrorCaptions, which would discard the file dialog's
        // request that is checked next.
        const auto requests = driver.Agent().TakeRequests();
        ASSERT_FALSE(requests.empty());
        // The dialog is shown before anything is written, so its request comes first, ahead of a
        // possible error box.
        EXPECT_EQ(requests[0].file.defaultExtension, "env");
        // The default folder did not exist beforehand; the action creates it, parents included,
        // even when the dialog is cancelled.
        EXPECT_TRUE(std::filesystem::is_directory(tree / "new/folder"));
        std::vector<std::string> errors;
        for (const auto& request : requests)
            if (request.kind == Platform::Win::SAgentRequest::EKind::MessageBox)
                errors.push_back(request.messageBox.caption);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(result->GetValue(), c.result);
        // Back to a value that is neither 0 nor 1, so the next row's write can be seen.
        result->SetValue(0.5);
    }
    EXPECT_TRUE(Load("target", tree / "dialog.xml"));
    EXPECT_EQ(target->GetValue(), 0.25);
}

// The skin lets go of a dialog action while its dialog is up (the editor reconnected or
// closed), and the user confirms a file: the save writes nothing and says so, the load loads
// nothing and calls no file bad (the file is good). An action that stays linked saves and loads.
TEST_F(CObjectFileActionsTest, ADialogsObjectGoneInsideItIsToldForASaveAndNoFileIsCalledBad) {
    const std::string good = tree / "good.xml";
    Save("source", good);
    // Confirms that the good file was written without an error and empties the agent before the
    // first row.
    ASSERT_EQ(ErrorCaptions(driver.Agent()), std::vector<std::string>());
    struct SCase {
        const char* name;
        bool save;
        bool unlinked;
        std::vector<std::string> boxes;
        bool written;  // the save's file
        double loaded; // "target" afterwards
    } const cases[] = {
        {"save, unlinked",
         true,
         true,
         {"Save File Error: The file was not saved: the data to save was closed while the file "
          "was chosen."},
         false,
         0.5},
        {"load, unlinked", false, true, {}, false, 0.5},
        {"save, linked", true, false, {}, true, 0.5},
        {"load, linked", false, false, {}, false, 0.25},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string saved = tree / (std::string(c.name) + ".xml");
        CLaunchObjectSaveDialogActionFactory saveFactory;
        CLaunchObjectLoadDialogActionFactory loadFactory;
        // The cast gives both branches of the conditional the common base type; two unrelated
        // factory types would not compile.
        SLinkedAction action = CreateAndLink(
            c.save ? static_cast<AppEngine::ICustomActionFactory&>(saveFactory) : loadFactory,
            MakeAttributes({{"object_id", c.save ? "source" : "target"}}), model);
        ASSERT_TRUE(action.linked);
        driver.Agent().QueueFile(c.save ? saved : good);
        // The callback runs when the dialog is requested, which is inside Execute, so the object
        // is gone by the time the file is confirmed. Capturing by reference works because the
        // action lives until the end of this round.
        if (c.unlinked)
            driver.OnRequest(0, [&action] { action.action->Unlink(); });
        action.action->Execute();
        std::vector<std::string> boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            if (request.kind == Platform::Win::SAgentRequest::EKind::MessageBox)
                boxes.push_back(request.messageBox.caption + ": " + request.messageBox.text);
        EXPECT_EQ(boxes, c.boxes);
        // The file name comes from the row's own name, so a file left by another row cannot
        // satisfy this check. The load rows never write it.
        EXPECT_EQ(std::filesystem::exists(saved), c.written);
        EXPECT_EQ(target->GetValue(), c.loaded);
        target->SetValue(0.5);
    }
}

TEST(ObjectFileActions, DefaultExtensionIsTheFirstTypeWithoutItsWildcard) {
    // A lone wildcard has no extension to take and is returned as it stands.
    EXPECT_EQ(std::string(GetDefaultExtension("*")), "*");
    EXPECT_EQ(std::string(GetDefaultExtension("*.png;*.jpg")), "png");
    EXPECT_EQ(std::string(GetDefaultExtension("")), "");
}

TEST_F(CObjectFileActionsTest, MutatedDocumentsLoadWhollyOrLeaveTheTargetAsItWas) {
    const std::string saved = tree / "saved.xml";
    Save("source", saved);
    Save("text", tree / "text.xml");
    const std::string documents[] = {ReadText(saved), ReadText(tree / "text.xml")};
    // 200 nested elements that are never closed, for testing how the reader copes with depth.
    std::string deep;
    for (int i = 0; i < 200; ++i)
        deep += "<content>";
    CMutator mutator;
    const std::string path = tree / "mutated.xml";
    int index = 0;
    for (CFuzzBudget budget(400); budget.Next(); ++index) {
        // Even rounds use the parameter's document and odd rounds the string's, matching the
        // choice of object below.
        std::string mutated = mutator.MutateRepeatedly(documents[index % 2], 3);
        if (index % 50 == 0)
            mutated = "<Export>" + deep;
        // Rounds 1, 51, 101 and so on are odd, so this content of 65536 digits is loaded into the
        // string, while the deep document goes to the parameter.
        if (index % 50 == 1)
            mutated = "<Export content=\"" + std::string(1 << 16, '7') + "\"/>";
        tree.MakeFile("mutated.xml", mutated);
        target->SetValue(0.5);
        text->SetValue("kept");
        const char* object = index % 2 ? "text" : "target";
        // After a reported error both objects are checked, so a load that wrote to the wrong one
        // would be found too. A mutation that still loads may give another value, so nothing is
        // expected of it.
        if (!Load(object, path)) {
            EXPECT_EQ(target->GetValue(), 0.5) << mutated;
            EXPECT_STREQ(text->GetValue(), "kept") << mutated;
        }
    }
}

} // namespace
} // namespace Tovik::Testing
