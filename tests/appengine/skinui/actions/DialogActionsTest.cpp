// The dialog and shell actions answered by the scripted agent: file dialogs with root folders,
// the folder dialog, message boxes with their buttons and time-out, the colour dialog's first
// colour and what opening a URL starts.

#include "appengine/skinui/actions/DialogActions.h"

#include "GUIActionsTestSupport.h"
#include "core/files/Shell.h"
#include "core/files/TempFolder.h"
#include "support/FunctionCommand.h"
#include "win/Dialogs.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"

#include <gtest/gtest.h>

namespace Tovik::Testing {
namespace {

using namespace AppEngine::GUIActions;
namespace Win = Platform::Win;

// Runs dialog actions to completion with no user, by queuing the agent's answer before the action
// executes and then reading the model and the request the agent recorded. Make creates and links
// an action whose attributes name objects in the model, so those strings and parameters act as its
// outputs. The message box tests queue no answer: one sends a key from an idle callback while
// Execute is still waiting, the other lets the driver's clock run on. The temporary tree supplies
// the root folders, and rows of a case table may build on values left by the row before.
class CDialogActionsTest : public CWindowSystemTest {
protected:
    CDialogActionsTest() {
        tree.MakeFolder("a");
        tree.MakeFolder("b/x");
        path = model.AddString("path", "");
        name = model.AddString("name", "");
        // Both parameters start at 5, a value no test expects, so an action that fails to write
        // them is noticed. The maximum of 10 leaves room for that start value.
        index = model.AddParam("index", 5, 10);
        result = model.AddParam("result", 5, 10);
    }

    std::unique_ptr<AppEngine::ICustomAction>
    Make(AppEngine::ICustomActionFactory& factory,
         std::initializer_list<std::pair<const char*, const char*>> attributes) {
        auto action = CreateAndLink(factory, MakeAttributes(attributes), model);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The model's log is printed to tell why linking failed.
        EXPECT_TRUE(action.linked) << LogText();
        return std::move(action.action);
    }
    std::string LogText() const { return model.LogText(); }
    Win::SAgentRequest OnlyRequest() {
        // Taking the requests also removes them from the agent, so a call in a loop counts just
        // the dialogs shown since the last one. The fallback below avoids indexing an empty vector
        // after the count check has failed.
        auto requests = driver.Agent().TakeRequests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? Win::SAgentRequest{} : requests[0];
    }

    CGUITestModel model;
    Tests::CTempFolder tree;
    DataModel::Objects::CCaptureString* path = nullptr;
    DataModel::Objects::CCaptureString* name = nullptr;
    DataModel::Objects::CCaptureParam* index = nullptr;
    DataModel::Objects::CCaptureParam* result = nullptr;
};

TEST_F(CDialogActionsTest, ChosenFilesAreWrittenRelativeToTheRootFolderHoldingThem) {
    // The slash binds tighter than the plus, so this is the full path of a, a semicolon and the
    // full path of b. Root index 0 is therefore a, and 1 is b.
    const std::string roots = tree / "a" + ";" + tree / "b";
    CLaunchFileSaveDialogActionFactory factory;
    auto action = Make(factory, {{"file_path_string_id", "path"},
                                 {"file_name_string_id", "name"},
                                 {"root_path_index_param_id", "index"},
                                 {"result_param_id", "result"},
                                 {"file_types", "*.png;*.jpg"},
                                 {"root_path", roots.c_str()}});
    // The rows depend on their order. A file under b gives a path relative to b and index 1, and a
    // file outside both roots keeps its full path with index -1. The cancelled row changes the
    // result alone, so it expects the path, index and name left by the second row.
    struct SCase {
        std::optional<std::string> chosen;
        std::string path;
        double index;
        std::string name;
        double result;
    } const cases[] = {
        {tree / "b/x/y.txt", "x/y.txt", 1, "y", 1},
        {"/elsewhere/z.txt", "/elsewhere/z.txt", -1, "z", 1},
        {std::nullopt, "/elsewhere/z.txt", -1, "z", 0},
    };
    for (const SCase& c : cases) {
        if (c.chosen)
            driver.Agent().QueueFile(*c.chosen);
        else
            driver.Agent().QueueFileCancel();
        action->Execute();
        const auto request = OnlyRequest();
        // The two patterns form one filter, not two, and since file_types has no description the
        // pattern text serves as one.
        ASSERT_EQ(request.file.filters.size(), 1u);
        EXPECT_EQ(request.file.filters[0].description, "*.png;*.jpg");
        EXPECT_EQ(request.file.filters[0].pattern, "*.png;*.jpg");
        EXPECT_EQ(request.file.defaultExtension, "png");
        EXPECT_EQ(std::string(path->GetValue()), c.path);
        EXPECT_EQ(index->GetValue(), c.index);
        EXPECT_EQ(std::string(name->GetValue()), c.name);
        EXPECT_EQ(result->GetValue(), c.result);
    }
    // The relative path found under the second root opens the dialog on that file.
    path->SetValue("x/y.txt");
    // Cancelling is enough here, since only the request is examined. The fixture made the folder
    // b/x but no y.txt, and a has no x.
    driver.Agent().QueueFileCancel();
    action->Execute();
    EXPECT_EQ(OnlyRequest().file.initialFile, tree / "b/x/y.txt");
}

TEST_F(CDialogActionsTest, WithoutAPathStringTheDialogGetsNoInitialFolderOrFile) {
    CLaunchFileOpenDialogActionFactory factory;
    auto action =
        Make(factory, {{"default_path", (tree / "a").c_str()}, {"result_param_id", "result"}});
    driver.Agent().QueueFile(tree / "a/f.txt");
    action->Execute();
    const auto request = OnlyRequest();
    // default_path names the folder a, yet without file_path_string_id it does not reach the
    // request. The result is still set to 1 for the chosen file, though no string receives it.
    EXPECT_EQ(request.file.initialFolder, "");
    EXPECT_EQ(request.file.initialFile, "");
    EXPECT_EQ(result->GetValue(), 1);
}

TEST_F(CDialogActionsTest, FolderChoicesAreMadeRelativeToTheRootFolders) {
    CLaunchFolderSelectDialogActionFactory factory;
    auto action =
        Make(factory, {{"file_path_string_id", "path"}, {"root_path", tree.Path().c_str()}});
    // The root is the tree itself, so the full path of b/x shrinks to "b/x". The cancel that
    // follows must leave that string alone.
    driver.Agent().QueueFolder(tree / "b/x");
    action->Execute();
    EXPECT_EQ(std::string(path->GetValue()), "b/x");
    driver.Agent().QueueFolderCancel();
    action->Execute();
    EXPECT_EQ(std::string(path->GetValue()), "b/x");
}

TEST_F(CDialogActionsTest, OnlyConsecutiveButtonLabelsCount) {
    CShowMessageBoxActionFactory factory;
    // There is no button1, so counting stops after button0 and the label of button2 is ignored.
    auto action = Make(factory, {{"message", "Sure?"},
                                 {"button0", "Yes"},
                                 {"button2", "Never"},
                                 {"result_param_id", "result"}});
    // Both flags start at the opposite of what is expected, so the test fails if the idle callback
    // never runs.
    bool second = true;
    bool first = false;
    // Execute does not return while the box is open, so the box is inspected from this callback.
    // The posted Escape closes it, which gives -1 instead of a button index.
    driver.OnIdle([&] {
        Win::HWND box = Win::GetActiveWindow();
        first = Win::GetDlgItem(box, 23) != nullptr;
        second = Win::GetDlgItem(box, 24) != nullptr;
        Win::PostMessageW(Win::GetFocus(), Win::WM_KEYDOWN, Win::VK_ESCAPE, 1);
    });
    action->Execute();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(result->GetValue(), -1);
}

TEST_F(CDialogActionsTest, ATimeOutAnswersTheCloseButtonAndRunsItsAction) {
    int laterRuns = 0;
    CFunctionCommand later([&] { ++laterRuns; });
    // The command is in the model before Make links the box, which refers to it by name through
    // button1_action_id.
    model.AddAction("later", &later);
    CShowMessageBoxActionFactory factory;
    auto action = Make(factory, {{"message", "Waiting"},
                                 {"style", "warning"},
                                 {"button0", "Now"},
                                 {"button1", "Later"},
                                 {"button1_action_id", "later"},
                                 {"timeout", "10"},
                                 {"close_button", "button1"},
                                 {"result_param_id", "result"}});
    // Lets the driver's clock move on by itself, so the time-out passes without a real wait.
    driver.SetAutoAdvance(true);
    const long long start = driver.Now();
    action->Execute();
    // The attribute is in seconds and the clock in milliseconds, so 10 becomes 10000. The result
    // of 1 is the index of button1, the close button.
    EXPECT_EQ(driver.Now() - start, 10000);
    EXPECT_EQ(result->GetValue(), 1);
    EXPECT_EQ(laterRuns, 1);
}

TEST_F(CDialogActionsTest, TheFirstColourIsClampedAndACancelPutsItBack) {
    // The range up to 10 lets the parameters hold values outside 0 to 1, so the clamping is left
    // to the action.
    auto* red = model.AddParam("c.r", -0.5, 10);
    auto* green = model.AddParam("c.g", 2, 10);
    auto* blue = model.AddParam("c.b", 0.5, 10);
    CLaunchColorDialogActionFactory factory;
    auto action = Make(factory, {{"color_id", "c"}});
    // The agent first picks pure red while the dialog is open and then cancels, so the parameters
    // change and must be put back.
    driver.Agent().QueueColor({0x0000FF}, std::nullopt);
    action->Execute();
    // A COLORREF holds blue, green and red from high byte to low. Red -0.5 clamps to 0, green 2
    // clamps to 1 and gives 0xFF, and blue 0.5 * 255 = 127.5 rounds to 128, or 0x80.
    EXPECT_EQ(OnlyRequest().color.initial, Win::COLORREF(0x80FF00));
    EXPECT_EQ(red->GetValue(), 0);
    EXPECT_EQ(green->GetValue(), 1);
    // Not 0.5, because the restored colour has passed through eight bits per channel.
    EXPECT_EQ(blue->GetValue(), 128 / 255.0);
    driver.Agent().QueueColor({}, 0x0000FF);
    action->Execute();
    EXPECT_EQ(red->GetValue(), 1);
    EXPECT_EQ(green->GetValue(), 0);
}

TEST_F(CDialogActionsTest, UrlsWithRootFoldersAreFilePathsAndOpenAsOneArgument) {
    tree.MakeFile("b/doc file.pdf");
    // Without roots the URL stays as it is, including its space and semicolon. With roots a
    // backslash becomes a slash and the folders are searched in turn, so the third row passes over
    // a and finds the file in b.
    struct SCase {
        const char* url;
        std::string roots;
        std::string opened;
    } const cases[] = {
        {"https://example.org/a b?x=1;y", "", "https://example.org/a b?x=1;y"},
        {"b\\doc file.pdf", tree.Path(), tree / "b/doc file.pdf"},
        {"doc file.pdf", tree / "a;" + tree / "b", tree / "b/doc file.pdf"},
    };
    for (const SCase& c : cases) {
        COpenURLActionFactory factory;
        auto action = Make(factory, {{"url", c.url}, {"root_path", c.roots.c_str()}});
        Core::CCharString url;
        Core::CCharString application;
        // GetTarget yields what would be opened without starting anything. The command is compared
        // as a list of arguments, which shows that a path with a space stays one argument.
        dynamic_cast<COpenURLAction&>(*action).GetTarget(url, application);
        EXPECT_EQ(System::BuildShellOpenCommand(url, nullptr),
                  (std::vector<std::string>{"xdg-open", c.opened}))
            << c.url;
    }
}

TEST(GUIActionFactories, AClonedFactoryHasNoLogUntilOneIsSet) {
    CoreUtilities::CMemMessageLog log;
    CShowMessageBoxActionFactory factory;
    factory.SetMessageLog(&log);
    const std::unique_ptr<AppEngine::ICustomActionFactory> clone(factory.Clone());
    ASSERT_NE(dynamic_cast<CShowMessageBoxActionFactory*>(clone.get()), nullptr);
    // SetMessageLog returns the log that was set before, so the first call proves the clone began
    // with none and the second that it kept the one just given.
    EXPECT_EQ(clone->SetMessageLog(&log), nullptr);
    EXPECT_EQ(clone->SetMessageLog(nullptr), &log);
}

} // namespace
} // namespace Tovik::Testing
