#include "../GuiTestSupport.h"
#include "LightWidgetHostTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace LightWidgetTest;
namespace W = Tovik::Platform::Win;
using Log = std::vector<std::string>;

class CWheelEvent : public virtual GUI::IMouseWheelEvent, public CPlainEvent {
public:
    int GetWheelDelta() const override { return 1; }
    bool IsModifierKeyDown(int) const override { return false; }
};

class CSpaceKey : public virtual GUI::IKeyEvent, public CPlainEvent {
public:
    GUI::Keys::EVirtualKey GetKey() const override { return GUI::Keys::kSpace; }
    char GetChar() const override { return ' '; }
    const char* GetText() const override { return nullptr; }
    bool IsModifierKeyDown(int) const override { return false; }
    unsigned short GetRepeatCount() const override { return 1; }
};

// root 100 x 100; a at (10, 10) 50 x 50 holding a1 at (5, 5) 20 x 20 (host 15..35); b at
// (40, 40) 40 x 40, drawn above a where they overlap. Only a1 and b take the focus.
class LightWidgetInputManager : public GuiTest::CFixture {
public:
    LightWidgetInputManager() {
        tree.root.InsertChild(&a, false, nullptr);
        a.InsertChild(&a1, false, nullptr);
        tree.root.InsertChild(&b, false, nullptr);
        tree.root.SetAcceptFocus(false);
        a.SetAcceptFocus(false);
    }
    ~LightWidgetInputManager() override {
        a.RemoveChild(&a1);
        tree.root.DeleteAllChildren();
    }

    Log Take() {
        Log taken;
        taken.swap(tree.log);
        return taken;
    }

    CHostedTree tree;
    CLoggingWidget a{"a", tree.log, {10, 10, 50, 50}};
    CLoggingWidget a1{"a1", tree.log, {5, 5, 20, 20}};
    CLoggingWidget b{"b", tree.log, {40, 40, 40, 40}};
    GUI::CLightWidgetHostMouseTarget& mouse = tree.mouse;
    GUI::CLightWidgetInputManager& manager = tree.manager;
};

TEST_F(LightWidgetInputManager, TheMouseSearchFindsTheDeepestAnsweringWidgetInItsCoordinates) {
    struct SCase {
        const char* name;
        std::function<void(LightWidgetInputManager&)> change;
        C2DPoint point;
        const char* hit;
    };
    const SCase cases[] = {
        {"nested", [](auto&) {}, {20, 20}, "a1:LeftDown(5,5)"},
        {"topmost of overlapping", [](auto&) {}, {45, 45}, "b:LeftDown(5,5)"},
        {"left edge of a child", [](auto&) {}, {10, 20}, "root:LeftDown(10,20)"},
        {"top edge of a grandchild", [](auto&) {}, {20, 15}, "a:LeftDown(10,5)"},
        {"hidden child", [](auto& t) { t.a1.SetVisible(false); }, {20, 20}, "a:LeftDown(10,10)"},
        {"insensitive child",
         [](auto& t) { t.a1.SetMouseSensitive(false); },
         {20, 20},
         "a:LeftDown(10,10)"},
        {"disabled parent", [](auto& t) { t.a.SetEnabled(false); }, {20, 20}, "a1:LeftDown(5,5)"},
        {"hidden parent", [](auto& t) { t.a.SetVisible(false); }, {20, 20}, "root:LeftDown(20,20)"},
        {"not hit by the content",
         [](auto& t) { t.b.content.hittable = false; },
         {45, 45},
         "a:LeftDown(35,35)"},
    };
    for (const SCase& c : cases) {
        c.change(*this);
        mouse.OnLeftButtonDown(LightWidgetTest::CMouseEvent(c.point));
        const Log log = Take();
        auto down = std::find_if(log.begin(), log.end(), [](const std::string& entry) {
            return entry.find("LeftDown") != std::string::npos;
        });
        ASSERT_NE(down, log.end()) << c.name;
        EXPECT_EQ(*down, c.hit) << c.name;
        mouse.OnLeftButtonUp(LightWidgetTest::CMouseEvent(c.point));
        for (CLoggingWidget* w : {&a, &a1, &b}) {
            w->SetVisible(true);
            w->SetEnabled(true);
            w->SetMouseSensitive(true);
            w->content.hittable = true;
        }
        manager.SetFocusedWidget(nullptr);
        Take();
    }
}

TEST_F(LightWidgetInputManager, TheCapturedWidgetGetsTheDragBeyondItsAreaAndTheClick) {
    mouse.OnLeftButtonDown(CButtonsEvent({20, 20}, true));
    EXPECT_EQ(manager.GetMouseCapture(), &a1);
    Take();
    // Out of a1 and back, twice over: one leave and one enter per crossing.
    for (C2DPoint p :
         {C2DPoint{30, 30}, C2DPoint{50, 50}, C2DPoint{55, 55}, C2DPoint{25, 25}, C2DPoint{26, 26}})
        EXPECT_TRUE(mouse.OnMouseDrag(CButtonsEvent(p, true)));
    EXPECT_EQ(Take(),
              (Log{"a1:Enter(15,15)", "a1:Drag(15,15)", "a1:Drag(35,35)", "a1:Leave",
                   "a1:Drag(40,40)", "a1:Enter(10,10)", "a1:Drag(10,10)", "a1:Drag(11,11)"}));
    mouse.OnMouseMove(CButtonsEvent({70, 70}, true));
    EXPECT_EQ(Take(), (Log{"a1:Leave", "a1:Move(55,55)"})); // over b, still a1's
    // Releasing the right button while the left is down keeps the capture.
    mouse.OnRightButtonUp(CButtonsEvent({70, 70}, true));
    EXPECT_EQ(manager.GetMouseCapture(), &a1);
    mouse.OnLeftButtonUp(CButtonsEvent({70, 70}, false));
    EXPECT_EQ(Take(), (Log{"a1:RightUp(55,55)", "a1:RightClick(55,55)", "a1:LeftUp(55,55)",
                           "a1:LeftClick(55,55)"}));
    EXPECT_EQ(manager.GetMouseCapture(), nullptr);

    // Pressing over empty space drops the capture and leaves the focus where it was.
    tree.root.SetMouseSensitive(false);
    mouse.OnLeftButtonDown(CButtonsEvent({20, 20}, true));
    EXPECT_EQ(manager.GetFocusedWidget(), &a1);
    mouse.OnRightButtonDown(CButtonsEvent({90, 5}, true));
    EXPECT_EQ(manager.GetMouseCapture(), nullptr);
    EXPECT_EQ(manager.GetFocusedWidget(), &a1);
    // Without a capture a release goes to the widget under it, with no click.
    Take();
    mouse.OnLeftButtonUp(CButtonsEvent({45, 45}, false));
    EXPECT_EQ(Take(), (Log{"b:LeftUp(5,5)"}));
    EXPECT_FALSE(mouse.OnMouseDrag(CButtonsEvent({45, 45}, true)));
}

TEST_F(LightWidgetInputManager, TheHoverPassesBetweenSiblingsWithLeaveBeforeEnter) {
    mouse.OnMouseEnter(LightWidgetTest::CMouseEvent({20, 20}));
    mouse.OnMouseMove(LightWidgetTest::CMouseEvent({21, 20}));
    mouse.OnMouseMove(LightWidgetTest::CMouseEvent({45, 45}));
    mouse.OnMouseMove(LightWidgetTest::CMouseEvent({46, 45}));
    mouse.OnMouseHover(LightWidgetTest::CMouseEvent({46, 45}));
    EXPECT_EQ(Take(), (Log{"a1:Enter(5,5)", "a1:Move(6,5)", "a1:Leave", "b:Enter(5,5)",
                           "b:Move(6,5)", "b:Hover(6,5)"}));
    EXPECT_TRUE(b.IsMouseOver());
    EXPECT_FALSE(a1.IsMouseOver());
    mouse.OnMouseLeave(CPlainEvent());
    EXPECT_EQ(Take(), (Log{"b:Leave"}));
    EXPECT_EQ(tree.mouse.GetHoverWidget(), nullptr);
}

TEST_F(LightWidgetInputManager, ALeaveHandlerThatRemovesTheNextTargetSendsTheMouseToWhatRemains) {
    // A panel above b, under the mouse's next position; a1's leave removes and deletes it.
    auto* panel = new CLoggingWidget("panel", tree.log, {60, 60, 30, 30});
    panel->InsertChild(new CLoggingWidget("inner", tree.log, {0, 0, 30, 30}), true, nullptr);
    tree.root.InsertChild(panel, true, nullptr);
    a1.onEntry = [&](const std::string& entry) {
        if (entry == "Leave" && panel) {
            tree.root.RemoveChild(panel);
            delete panel;
            panel = nullptr;
        }
    };
    mouse.OnMouseEnter(LightWidgetTest::CMouseEvent({20, 20}));
    mouse.OnMouseMove(LightWidgetTest::CMouseEvent({70, 70}));
    a1.onEntry = nullptr;
    EXPECT_EQ(Take(), (Log{"a1:Enter(5,5)", "a1:Leave", "b:Enter(30,30)"}));
    EXPECT_EQ(tree.mouse.GetHoverWidget(), &b);
}

TEST_F(LightWidgetInputManager, TheFocusMovesTheNativeFocusOnlyWhenItMustAndKeysAndWheelFollowIt) {
    // A press on a widget that refuses the focus focuses the focusable widget under it.
    mouse.OnLeftButtonDown(LightWidgetTest::CMouseEvent({12, 12})); // a, at a point outside a1
    EXPECT_EQ(manager.GetFocusedWidget(), nullptr);
    b.SetPosition({5, 5});
    b.BringToFront();
    a.BringToFront(); // a over b at (12, 12); b, below, takes the focus
    Take();
    mouse.OnLeftButtonDown(LightWidgetTest::CMouseEvent({12, 12}));
    EXPECT_EQ(Take(), (Log{"a:LeftDown(2,2)", "b:Focus+"}));
    EXPECT_EQ(manager.GetMouseCapture(), &a);
    EXPECT_TRUE(tree.hostWidget.nativeFocus);
    const int requests = tree.hostWidget.focusRequests;

    // Inside the focused window the focus passes from widget to widget without native requests.
    a1.SetFocus(true);
    EXPECT_EQ(Take(), (Log{"b:Focus-", "a1:Focus+"}));
    EXPECT_EQ(tree.hostWidget.focusRequests, requests);
    a1.SetFocus(true); // told again
    EXPECT_EQ(Take(), (Log{"a1:Focus+"}));

    // The wheel goes to the focused widget whatever lies under the cursor; so do keys.
    mouse.OnMouseEnter(LightWidgetTest::CMouseEvent({80, 80}));
    mouse.OnMouseWheel(CWheelEvent());
    tree.keys.OnKeyDown(CSpaceKey());
    EXPECT_EQ(Take(), (Log{"root:Enter(80,80)", "a1:Wheel", "a1:Key"}));

    // Another window takes the focus: the tree loses focus and capture, and the native focus is
    // not moved again from inside its own loss.
    tree.hostWidget.LoseNativeFocus();
    EXPECT_EQ(Take(), (Log{"a1:Focus-"}));
    EXPECT_EQ(manager.GetFocusedWidget(), nullptr);
    EXPECT_EQ(manager.GetMouseCapture(), nullptr);
    EXPECT_EQ(tree.hostWidget.focusRequests, requests);
    mouse.OnMouseWheel(CWheelEvent());
    EXPECT_TRUE(Take().empty());

    // Focusing a widget of a window without the focus asks for the native focus, whose event
    // tells the widget; clearing it gives the native focus up.
    b.SetFocus(true);
    EXPECT_EQ(Take(), (Log{"b:Focus+"}));
    EXPECT_TRUE(tree.hostWidget.nativeFocus);
    manager.SetFocusedWidget(nullptr);
    EXPECT_EQ(Take(), (Log{"b:Focus-"}));
    EXPECT_FALSE(tree.hostWidget.nativeFocus);
}

TEST_F(LightWidgetInputManager, ASubtreeLeavingTheTreeTakesItsFocusCaptureAndHoverWithIt) {
    struct SCase {
        const char* name;
        std::function<void(LightWidgetInputManager&, CLoggingWidget*)> remove;
    };
    const SCase cases[] = {
        {"removed",
         [](auto& t, CLoggingWidget* panel) {
             t.tree.root.RemoveChild(panel);
         }},
        {"all deleted",
         [](auto& t, CLoggingWidget*) {
             t.tree.root.DeleteAllChildren();
         }},
        {"detached",
         [](auto&, CLoggingWidget* panel) {
             panel->SetParent(nullptr, false, nullptr);
         }},
    };
    for (const SCase& c : cases) {
        auto* panel = new CLoggingWidget("panel", tree.log, {0, 0, 100, 100});
        auto* child = new CLoggingWidget("child", tree.log, {10, 10, 20, 20});
        panel->InsertChild(child, true, nullptr);
        tree.root.InsertChild(panel, true, nullptr);
        child->SetFocus(true);
        mouse.OnMouseEnter(LightWidgetTest::CMouseEvent({15, 15}));
        mouse.OnLeftButtonDown(CButtonsEvent({15, 15}, true));
        ASSERT_EQ(manager.GetFocusedWidget(), child) << c.name;
        ASSERT_EQ(manager.GetMouseCapture(), child) << c.name;
        ASSERT_EQ(tree.mouse.GetHoverWidget(), child) << c.name;
        Take();
        c.remove(*this, panel);
        EXPECT_EQ(Take(), (Log{"child:Focus-"})) << c.name;
        EXPECT_EQ(manager.GetFocusedWidget(), nullptr) << c.name;
        EXPECT_EQ(manager.GetMouseCapture(), nullptr) << c.name;
        EXPECT_EQ(tree.mouse.GetHoverWidget(), nullptr) << c.name;
        if (std::string(c.name) != "all deleted")
            delete panel; // a removed child is its remover's to delete
        // More input after the subtree is gone reaches nothing of it.
        mouse.OnMouseDrag(CButtonsEvent({16, 16}, true));
        mouse.OnMouseMove(CButtonsEvent({17, 17}, true));
        mouse.OnLeftButtonUp(CButtonsEvent({17, 17}, false));
        mouse.OnMouseWheel(CWheelEvent());
        tree.keys.OnKeyDown(CSpaceKey());
        mouse.OnMouseLeave(CPlainEvent());
        for (const std::string& entry : Take())
            EXPECT_EQ(entry.find("child"), std::string::npos) << c.name << " " << entry;
        // The fixture's widgets are back for the next case.
        if (a.GetParent() == nullptr) {
            tree.root.InsertChild(&a, false, nullptr);
            tree.root.InsertChild(&b, false, nullptr);
        }
    }
}

TEST_F(LightWidgetInputManager, AutoFocusFollowsTheCursorOnlyInTheActiveWindowWithoutCapture) {
    const W::HWND window = GuiTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0, 100, 100);
    const W::HWND other = GuiTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 200, 0, 50, 50);
    tree.hostWidget.handle = window;
    b.SetAutoFocus(true);
    struct SCase {
        const char* name;
        W::HWND active;
        bool mouseOver;
        bool capture;
        W::POINT cursor;
        bool focused;
    };
    const SCase cases[] = {
        {"over b in the active window", window, true, false, {50, 50}, true},
        {"another window active", other, true, false, {50, 50}, false},
        {"host holds the mouse", window, true, true, {50, 50}, false},
        {"mouse not over the host", window, false, false, {50, 50}, false},
        {"cursor over a1, no auto focus", window, true, false, {20, 20}, false},
    };
    for (const SCase& c : cases) {
        driver.Activate(c.active);
        driver.MoveTo(window, c.cursor);
        tree.hostWidget.mouseOver = c.mouseOver;
        tree.hostWidget.capture = c.capture;
        manager.UpdateAutoFocus();
        EXPECT_EQ(manager.GetFocusedWidget() == &b, c.focused) << c.name;
        manager.SetFocusedWidget(nullptr);
    }
    // Entering an insensitive-to-focus widget over an auto-focus one hands the focus down.
    driver.Activate(window);
    tree.hostWidget.capture = false;
    b.SetAcceptFocus(true);
    a.SetPosition({40, 40});
    a.BringToFront(); // a (no focus) above b at (50, 50)
    mouse.OnMouseEnter(LightWidgetTest::CMouseEvent({42, 42}));
    EXPECT_EQ(manager.GetFocusedWidget(), &b);
    tree.hostWidget.handle = nullptr;
    W::DestroyWindow(other);
    W::DestroyWindow(window);
}

} // namespace
