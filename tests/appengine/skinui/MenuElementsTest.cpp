// The menu elements loaded from skins into a skin widget: popup menus with text, action and
// sub-menu items and separators, check marks that follow parameters, what is refused, file menus
// inside a popup and alone, and what the menus let go of when the skin unloads. Menus are shown
// through their published actions and answered by the scripted user agent.

#include "../../gui/GuiTestSupport.h"
#include "MenuTestSupport.h"
#include "SkinUITestSupport.h"
#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "appengine/skinui/widget/GUISkinData.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "core/files/TempFolder.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/info/Action.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/ScriptedAgent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace Win = Tovik::Platform::Win;
using Tovik::AppEngine::CGUISkinData;
using Tovik::AppEngine::CSkinParser;
using Tovik::AppEngine::CSkinUIFactory;
using Tovik::DataModel::Objects::CAction;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::IConstAction;

using MenuTest::CCounter;
using MenuTest::Labels;

// Each test loads a skin text into `data` through `factory`, usually opens it in a window with
// `Open`, then runs published actions with `Show` and checks what the scripted agent was handed.
// `save` and `on` belong to the fixture rather than the skin, so a test can change them while a
// menu element refers to them and still use them after the skin unloads.
class CMenuElementsTest : public GuiTest::CFixture {
protected:
    // All members exist by the time the body runs, so `host` can be pointed at `data` here,
    // although `data` is declared after it, and before the factory receives `host`.
    CMenuElementsTest() {
        host.data = &data;
        save.GetActionInfo().SetName("Save & Close");
        factory = std::make_unique<CSkinUIFactory>(&log, &parser, &host, nullptr, nullptr);
    }
    // The factory goes first, then the skin unloads while the action, parameter, log and host it
    // was given are still alive. One test has already unloaded by then, so `Unload` has to accept
    // a second call.
    ~CMenuElementsTest() override {
        factory.reset();
        data.Unload();
        // `top` stays null in tests that never call `Open`.
        if (top)
            Win::DestroyWindow(top);
    }

    // The test's own objects join the skin's model before each load.
    bool Load(const std::string& widgets, const char* required = "") {
        // Skins refer to these two objects by the ids "save" and "on", as in action_id="save" or
        // checked_param_id="on".
        data.GetModel().AddAction("save", &save, nullptr, false);
        data.GetModel().AddParam("on", &on, nullptr, false);
        // `required` is a list of ids separated by semicolons, such as "m.Popup;m.item_selected".
        // `widgets` follows the closed MODEL element, so a test that needs objects of its own
        // brings a second MODEL in that text.
        const std::string text = std::string("<SKIN><MODEL><REQUIRED_OBJECTS object_ids=\"") +
                                 required + "\"/></MODEL>" + widgets + "</SKIN>";
        const bool result = factory->LoadFromString(text.c_str(), nullptr);
        // The result is already kept, so the factory is reset after a failed load as well as after
        // a good one.
        factory->ResetState();
        return result;
    }
    // The skin opens in a window: its popup menus learn their owner.
    void Open() {
        // The ASSERT macros return from the function they stand in, so this helper has to return
        // void. A failure here is recorded but does not end the test that called it.
        top = GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, 200, 120);
        adapter = std::make_unique<Tovik::GUI::CLightWidgetAdapter>(&host.content, false);
        ASSERT_TRUE(adapter->CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top)));
        data.GetOpenList().SetEnabled(true);
        ASSERT_TRUE(data.GetOpenList().Execute());
    }
    // Gives null when the model has no such object, which several tests rely on to show that an
    // action was never published or is gone after unloading.
    template <class T>
    T* Find(const char* name) {
        return data.GetModel().GetObjects().GetTypedObject<T>(name, false);
    }
    // Runs the show action; what the user saw (empty when nothing was shown).
    std::vector<Win::SMenuItemView> Show(const char* action, std::vector<int> path = {}) {
        // The answer has to be queued before the action runs, because the menu is shown and
        // answered inside `Execute`. A path holds one zero-based position per level and separators
        // count: {3, 0} takes the fourth entry, then the first one of its sub-menu.
        if (path.empty())
            driver.Agent().QueueMenuDismiss();
        else
            driver.Agent().QueueMenuPath(std::move(path));
        IConstAction* show = Find<IConstAction>(action);
        // A fatal ASSERT cannot be used in a function that returns a value, so a missing action is
        // reported here and then skipped by the test for null.
        EXPECT_NE(show, nullptr) << action;
        if (show)
            show->Execute();
        // Only the last request is looked at. An empty result therefore means either that no menu
        // was requested or that the menu had no items.
        const std::vector<Win::SAgentRequest> requests = driver.Agent().TakeRequests();
        return requests.empty() ? std::vector<Win::SMenuItemView>{} : requests.back().menu.Items();
    }
    // Counts messages whose whole text equals `text`; a message that merely contains it adds
    // nothing.
    int Count(const std::string& text) const {
        int count = 0;
        for (const auto& message : log.GetMessages())
            count += text == static_cast<const char*>(message.text);
        return count;
    }

    CCounter saved;
    // Declared after `saved`, whose address the command holds, so the counter outlives the action
    // that increments it.
    CAction save{new Tovik::Core::TCommand<CCounter>(&saved, &CCounter::Count), true};
    CCaptureParam on;
    Tovik::Test::CQueueInvoker modelInvoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    // Declared before `data` and so destroyed after it. The pointer set in the constructor is
    // valid only once the fixture is built.
    SkinUITest::CTestSkinWidget host;
    CGUISkinData data{nullptr, &modelInvoker, nullptr, &log};
    CSkinParser parser{&log};
    std::unique_ptr<CSkinUIFactory> factory;
    Win::HWND top = nullptr;
    // Declared last, so it is the first member destroyed, while the `host.content` it wraps still
    // exists. By then the destructor body has already destroyed the window.
    std::unique_ptr<Tovik::GUI::CLightWidgetAdapter> adapter;
};

TEST_F(CMenuElementsTest, APopupMenuShowsItsItemsAndRunsTheChosenAction) {
    // The maximum is set first so that the value 1 lies within the range.
    on.m_info.SetMax(1);
    on.SetValue(1);
    // The load reports failure because of "missing", yet the menu stays usable and shows that
    // entry as "Action Not Found". The plain action item takes the action's own name over
    // "Ignored", while the item with sub-items keeps its name "More" although it has an action
    // too.
    EXPECT_FALSE(Load("<POPUP_MENU id=\"m\" name=\"Options\">"
                      "<MENU_ITEM name=\"R&amp;D\"/>"
                      "<MENU_ITEM action_id=\"save\" name=\"Ignored\"/>"
                      "<MENU_SEPARATOR/>"
                      "<MENU_ITEM name=\"More\" action_id=\"save\">"
                      "<MENU_ITEM action_id=\"save\"/>"
                      "<MENU_ITEM name=\"Inner\" checked_param_id=\"on\"/>"
                      "</MENU_ITEM>"
                      "<MENU_ITEM action_id=\"missing\"/>"
                      "</POPUP_MENU>",
                      "m.Popup;m.item_selected"))
        << "an unknown action fails the link";
    Open();
    IConstAction* show = Find<IConstAction>("m.Popup");
    ASSERT_NE(show, nullptr);
    EXPECT_STREQ(show->GetInfo().GetName(), "Options");
    // The counter and its listener are locals, but the event belongs to skin data that lives until
    // the fixture is destroyed. The listener therefore has to be removed before the test ends.
    CCounter selected;
    Tovik::Core::TCommand<CCounter> listener(&selected, &CCounter::Count);
    auto* event = Find<Tovik::Core::IEventProvider>("m.item_selected");
    ASSERT_NE(event, nullptr);
    event->AppendListener(&listener);

    // Position 3 is "More", since the separator takes position 2, and 0 is "Save & Close" inside
    // it. That one choice runs the action once and raises the selection event once.
    std::vector<Win::SMenuItemView> items = Show("m.Popup", {3, 0});
    EXPECT_EQ(Labels(items),
              (std::vector<std::string>{"R&D", "Save & Close", "-", "More", "Action Not Found"}));
    ASSERT_EQ(items[3].subMenu.size(), 2u);
    EXPECT_EQ(Labels(items[3].subMenu), (std::vector<std::string>{"Save & Close", "Inner"}));
    EXPECT_TRUE(items[3].subMenu[1].checked);
    EXPECT_EQ(saved.count, 1);
    EXPECT_EQ(selected.count, 1);

    // Both changes happen after the first showing, so the second one proves that check marks and
    // enabled states are current each time. It is dismissed, which leaves the selection count at
    // 1.
    on.SetValue(0);
    save.SetEnabled(false);
    items = Show("m.Popup");
    EXPECT_FALSE(items[3].subMenu[1].checked);
    EXPECT_FALSE(items[1].enabled);
    EXPECT_EQ(selected.count, 1);
    event->RemoveListener(&listener);
}

TEST_F(CMenuElementsTest, RefusedMenusAndItemsLeaveTheOuterMenuWorking) {
    // "two" comes after the refused inner popup, which checks that the outer menu goes on
    // collecting items once the refusal is over.
    EXPECT_FALSE(Load("<POPUP_MENU id=\"outer\"><MENU_ITEM name=\"one\"/>"
                      "<POPUP_MENU id=\"inner\"><MENU_ITEM name=\"lost\"/></POPUP_MENU>"
                      "<MENU_ITEM name=\"two\"/></POPUP_MENU>"
                      "<MENU_ITEM name=\"outside\"/><MENU_SEPARATOR/>"
                      "<POPUP_MENU><MENU_ITEM name=\"unseen\"/></POPUP_MENU>",
                      "outer.Popup;inner.Popup"));
    EXPECT_EQ(Count("Cannot instantiate a popup menu within another"), 1);
    // The three are "lost", whose own popup was refused, "outside" and the separator. "lost" does
    // not fall through to the outer menu either.
    EXPECT_EQ(Count("Cannot instantiate a menu item outside of a menu"), 3);
    EXPECT_EQ(Find<IConstAction>("inner.Popup"), nullptr);
    Open();
    EXPECT_EQ(Labels(Show("outer.Popup")), (std::vector<std::string>{"one", "two"}));
}

TEST_F(CMenuElementsTest, APopupWhoseContainerNeverOpenedShowsNothing) {
    // `Open` is deliberately not called, so the popup has no owner window.
    ASSERT_TRUE(Load("<POPUP_MENU id=\"m\"><MENU_ITEM name=\"a\"/></POPUP_MENU>", "m.Popup"));
    CCounter begins;
    CCounter ends;
    Tovik::Core::TCommand<CCounter> onBegin(&begins, &CCounter::Count);
    Tovik::Core::TCommand<CCounter> onEnd(&ends, &CCounter::Count);
    data.GetBeginCaptureEvent().AppendListener(&onBegin);
    data.GetEndCaptureEvent().AppendListener(&onEnd);
    // Run directly because `Show` would queue an answer that no menu would take up. The begin and
    // end events must still come as a pair, or the skin would be left capturing.
    Find<IConstAction>("m.Popup")->Execute();
    EXPECT_TRUE(driver.Agent().TakeRequests().empty());
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(data.IsCapturing());
    data.GetBeginCaptureEvent().RemoveListener(&onBegin);
    data.GetEndCaptureEvent().RemoveListener(&onEnd);
}

TEST_F(CMenuElementsTest, FileMenusInsideAPopupAndAlone) {
    Tovik::Tests::CTempFolder tree;
    tree.MakeFile("a.wav");
    tree.MakeFile("b.wav");
    tree.MakeFile("sub/c.wav");
    tree.MakeFile("notes.txt");
    // The file paths are expected relative to root_path, so the results do not depend on where the
    // temporary folder lies. The first menu keeps only *.wav files; the second has no filter and
    // puts its own item before the files.
    const std::string skin =
        "<MODEL><STRING id=\"path\"/><PARAM id=\"root\" min=\"-1\" max=\"5\"/></MODEL>"
        "<POPUP_MENU id=\"m\"><MENU_ITEM name=\"Top\"/>"
        "<FILE_SELECT_MENU id=\"f\" name=\"Files\" directories=\"" +
        tree.Path() + "\" file_types=\"*.wav\" root_path=\"" + tree.Path() +
        "\" file_path_string_id=\"path\" root_path_index_param_id=\"root\">"
        "<MENU_ITEM name=\"Fixed\"/></FILE_SELECT_MENU></POPUP_MENU>"
        "<FILE_SELECT_MENU id=\"g\" name=\"Other\" directories=\"" +
        tree.Path() +
        "\" scan_on_load=\"0\" show_subitems_before=\"true\">"
        "<MENU_ITEM name=\"First\"/></FILE_SELECT_MENU>";
    ASSERT_TRUE(Load(skin, "m.Popup;f.selected_file_index;f.item_selected;f.Refresh;g.Popup;"
                           "g.Refresh"));
    Open();
    auto* path = Find<Tovik::DataModel::ICaptureString>("path");
    auto* root = Find<Tovik::DataModel::ICaptureParam>("root");
    auto* index = Find<Tovik::DataModel::ICaptureParam>("f.selected_file_index");
    ASSERT_NE(path, nullptr);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(index, nullptr);
    EXPECT_STREQ(index->GetInfo().GetName(), "Selection");
    // The three matching files are numbered in menu order, sub-folder first: sub/c.wav is 0, a.wav
    // is 1 and b.wav is 2. The value -1 means nothing is selected yet.
    EXPECT_EQ(index->GetInfo().GetMax(), 2);
    EXPECT_EQ(index->GetValue(), -1);
    EXPECT_EQ(Find<IConstAction>("f.Popup"), nullptr) << "a file menu inside a popup has none";
    CCounter selected;
    Tovik::Core::TCommand<CCounter> listener(&selected, &CCounter::Count);
    auto* event = Find<Tovik::Core::IEventProvider>("f.item_selected");
    ASSERT_NE(event, nullptr);
    event->AppendListener(&listener);

    // The element's own item comes after the files, the sub-folder first.
    std::vector<Win::SMenuItemView> items = Show("m.Popup", {1, 1});
    ASSERT_EQ(Labels(items), (std::vector<std::string>{"Top", "Files"}));
    EXPECT_EQ(Labels(items[1].subMenu), (std::vector<std::string>{"sub", "a", "b", "Fixed"}));
    // The path {1, 1} went through "Files" to "a", so the string, the root index and the file
    // index all change with one choice and one event.
    EXPECT_STREQ(path->GetValue(), "a.wav");
    EXPECT_EQ(root->GetValue(), 0);
    EXPECT_EQ(index->GetValue(), 1);
    EXPECT_EQ(selected.count, 1);
    items = Show("m.Popup");
    EXPECT_FALSE(items[1].checked) << "the entry of the file menu is the popup's, not a folder";
    EXPECT_TRUE(items[1].subMenu[1].checked);

    // Setting the index from outside works like choosing the file: the path follows and the event
    // is raised again.
    index->SetValue(0);
    EXPECT_STREQ(path->GetValue(), "sub/c.wav");
    EXPECT_EQ(selected.count, 2);
    // Valid indexes run from 0 to 2, so these values lie just beyond each end. Neither changes the
    // path, and the check marks below stay on the last valid file.
    for (double outside : {-1.0, 3.0}) {
        index->SetValue(outside);
        EXPECT_STREQ(path->GetValue(), "sub/c.wav") << outside;
    }
    items = Show("m.Popup");
    // A sub-folder is checked along with the selected file inside it.
    EXPECT_TRUE(items[1].subMenu[0].checked);
    EXPECT_TRUE(items[1].subMenu[0].subMenu[0].checked);
    EXPECT_FALSE(items[1].subMenu[1].checked);

    // Not scanned at load: empty until its refresh runs.
    EXPECT_EQ(Labels(Show("g.Popup")), std::vector<std::string>{});
    // "notes" appears here because this menu has no file_types, and "First" leads because of
    // show_subitems_before.
    Find<IConstAction>("g.Refresh")->Execute();
    EXPECT_EQ(Labels(Show("g.Popup")),
              (std::vector<std::string>{"First", "sub", "a", "b", "notes"}));
    event->RemoveListener(&listener);
}

TEST_F(CMenuElementsTest, AnUnloadedSkinsCheckMarksNoLongerFollowTheValue) {
    ASSERT_TRUE(Load("<POPUP_MENU id=\"m\"><MENU_ITEM name=\"x\" checked_param_id=\"on\"/>"
                     "<FILE_SELECT_MENU name=\"f\" checked_param_id=\"on\"/></POPUP_MENU>",
                     "m.Popup"));
    Open();
    // The value changes only after loading and opening, so the marks must come from following the
    // parameter, not from its state at load.
    on.m_info.SetMax(1);
    on.SetValue(1);
    std::vector<Win::SMenuItemView> items = Show("m.Popup");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_TRUE(items[0].checked);
    EXPECT_TRUE(items[1].checked);
    data.Unload();
    // The menus and their check listeners are gone; the parameter lives on.
    on.SetValue(0);
    // The value was 1 before unloading, so both calls are real changes and would reach any
    // listener left behind.
    on.SetValue(1);
    EXPECT_EQ(Find<IConstAction>("m.Popup"), nullptr);
}

TEST_F(CMenuElementsTest, CheckMarksLetGoOfAParameterThatLeavesTheModel) {
    ASSERT_TRUE(Load("<POPUP_MENU id=\"m\"><MENU_ITEM name=\"x\" checked_param_id=\"on\"/>"
                     "</POPUP_MENU>",
                     "m.Popup"));
    Open();
    on.m_info.SetMax(1);
    on.SetValue(1);
    ASSERT_TRUE(Show("m.Popup").at(0).checked);
    // The parameter leaves the model (a collection item that goes): the mark stops following it.
    data.GetModel().RemoveObject("on");
    on.SetValue(0);
    // The mark keeps the last value it saw, 1, although the parameter is now 0. The menu itself
    // still works because only the parameter was removed.
    EXPECT_TRUE(Show("m.Popup").at(0).checked);
}

} // namespace

namespace {

// Needs nothing beyond the base fixture, because the skin widget brings its own skin data, model
// and loader.
class CSkinWidgetMenus : public GuiTest::CFixture {};

TEST_F(CSkinWidgetMenus, AMenuOfALoadedSkinRescansItsFilesFromAnItem) {
    Tovik::Tests::CTempFolder tree;
    tree.MakeFile("first.wav");
    const Win::HWND top =
        GuiTest::CreateTestWindow(Win::WS_POPUP | Win::WS_VISIBLE, 0, 0, 300, 200);
    {
        // The inner scope destroys the widget before its parent window is destroyed.
        Tovik::AppEngine::CGUISkinWidget widget;
        // The item refers to "f.Refresh" before the element that publishes it appears in the text,
        // so the reference has to resolve regardless of order.
        const std::string skin =
            "<SKIN><MODEL><REQUIRED_OBJECTS object_ids=\"m.Popup\"/>"
            "<PARAM id=\"on\" max=\"1\" default=\"1\"/></MODEL>"
            "<POPUP_MENU id=\"m\"><MENU_ITEM name=\"Flag\" checked_param_id=\"on\"/>"
            "<MENU_ITEM action_id=\"f.Refresh\"/>"
            "<FILE_SELECT_MENU id=\"f\" name=\"Files\" directories=\"" +
            tree.Path() + "\"/></POPUP_MENU></SKIN>";
        // Loaded first, then opened in its window: the popup learns its owner.
        ASSERT_TRUE(widget.LoadSkinText(skin.c_str(), 1.0));
        ASSERT_TRUE(widget.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top)));
        Tovik::AppEngine::IAppObjectsDictionary& objects =
            widget.GetSkinData().GetModel().GetObjects();
        auto* show = objects.GetTypedObject<IConstAction>("m.Popup", false);
        ASSERT_NE(show, nullptr);

        // Created after the scan at load, so the first showing still lists one file and only the
        // refresh can bring in the second.
        tree.MakeFile("second.wav");
        // The item has no name of its own, so it is found by the label it takes from the refresh
        // action.
        driver.Agent().QueueMenuLabel("Refresh");
        show->Execute();
        driver.Agent().QueueMenuDismiss();
        show->Execute();
        // Both showings are taken together, in order. `before` and `after` refer into this vector,
        // so it has to outlive them.
        const std::vector<Win::SAgentRequest> requests = driver.Agent().TakeRequests();
        ASSERT_EQ(requests.size(), 2u);
        const std::vector<Win::SMenuItemView>& before = requests[0].menu.Items();
        const std::vector<Win::SMenuItemView>& after = requests[1].menu.Items();
        ASSERT_EQ(before.size(), 3u);
        EXPECT_TRUE(before[0].checked);
        EXPECT_EQ(before[2].label, "Files");
        EXPECT_EQ(before[2].subMenu.size(), 1u);
        ASSERT_EQ(after.size(), 3u);
        ASSERT_EQ(after[2].subMenu.size(), 2u);
        EXPECT_EQ(after[2].subMenu[1].label, "second");
        widget.UnloadSkin();
    }
    Win::DestroyWindow(top);
}

} // namespace
