/*
 * Drives a native window that shows a tree of light widgets and checks what crosses between them.
 * Simulated mouse input goes to the adapter's window and on to the light widget under the cursor,
 * which writes what it receives into the shared log in its own coordinates. Size and enabled state
 * travel both ways between the root and the window. The teardown tests make sure that hover, focus
 * and capture are forgotten before later input could reach a deleted widget.
 */
#include "gui/lightwidgets/LightWidgetAdapter.h"

#include "../DragDropTestSupport.h"
#include "../widgets/WidgetTestSupport.h"
#include "LightWidgetHostTestSupport.h"

#include "gui/dnd/DragDropBase.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace LightWidgetTest;
namespace W = Tovik::Platform::Win;
using GUI::CLightWidgetAdapter;
using Log = std::vector<std::string>;

constexpr const char* kLightTextType = "Tovik::Test::LightText";

// An adapter showing a 100 x 80 root with one logging child at (20, 10), 30 x 20, inside a
// top-level test window.
class LightWidgetAdapter : public WidgetTest::CFixture {
protected:
    LightWidgetAdapter() {
        top = WidgetTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0, 300, 120);
        host = GUI::GetWidgetOrAdapter(top);
        root->InsertChild(&child, false, nullptr);
    }
    ~LightWidgetAdapter() override {
        // The adapter goes first and takes the root it owns with it, while the child, the log and
        // the parent window still exist.
        adapter.reset();
        W::DestroyWindow(top);
    }

    void Create(CLightWidgetAdapter& widget, C2DPoint position) {
        widget.SetPosition(position);
        widget.SetVisible(true);
        ASSERT_TRUE(widget.CreateSystemObject(*host));
    }
    // Needs a hosted root, since the pointer is dereferenced unchecked. The root stays hosted
    // after DestroySystemObject and ClearContent, and loses its host when the adapter is
    // destroyed.
    GUI::IInputManager& Manager() { return *root->GetLightWidgetHost(); }
    GUI::ILightWidget* Hover() {
        return static_cast<CLightWidgetAdapter::CMouseTarget&>(adapter->GetMouseTarget())
            .GetHoverWidget();
    }

    W::HWND top = nullptr;
    GUI::IWidget* host = nullptr;
    // Declared before the root and the child because both keep a reference to it.
    Log log;
    CLoggingWidget* root = new CLoggingWidget("root", log, {0, 0, 100, 80});
    CLoggingWidget child{"child", log, {20, 10, 30, 20}};
    std::unique_ptr<CLightWidgetAdapter> adapter =
        std::make_unique<CLightWidgetAdapter>(root, true);
};

TEST_F(LightWidgetAdapter, SizeAndEnabledStateFollowEachOtherBothWays) {
    EXPECT_EQ(adapter->GetSize(), (C2DSize{100, 80}));
    // The adapter follows the content's size even before it has a window.
    root->content.SetSize({90, 70});
    EXPECT_EQ(adapter->GetSize(), (C2DSize{90, 70}));
    Create(*adapter, {5, 5});
    const W::HWND window = adapter->GetHandle();
    W::RECT client{};
    W::GetClientRect(window, &client);
    EXPECT_EQ(client.right, 90);
    root->content.SetSize({80, 60});
    W::GetClientRect(window, &client);
    EXPECT_EQ(client.bottom, 60);
    W::SetWindowPos(window, nullptr, 0, 0, 95, 65, W::SWP_NOMOVE | W::SWP_NOZORDER);
    EXPECT_EQ(root->GetSize(), (C2DSize{95, 65}));
    EXPECT_EQ(adapter->GetSize(), (C2DSize{95, 65}));

    LightWidgetTest::CCounter rootChanges(root->GetEnabledChangedEvent());
    LightWidgetTest::CCounter adapterChanges(adapter->GetEnabledChangedEvent());
    // Three changes follow, each from another side: the root, the native window and the adapter.
    // An echo between them would push the counts above 3.
    root->SetEnabled(false);
    EXPECT_FALSE(adapter->IsEnabled());
    EXPECT_FALSE(W::IsWindowEnabled(window));
    W::EnableWindow(window, W::TRUE);
    EXPECT_TRUE(root->IsEnabled());
    EXPECT_TRUE(adapter->IsEnabled());
    adapter->SetEnabled(false);
    EXPECT_FALSE(root->IsEnabled());
    EXPECT_EQ(rootChanges.count, 3); // one notification per change on each side
    EXPECT_EQ(adapterChanges.count, 3);
}

TEST_F(LightWidgetAdapter, AnUnownedRootOutlivesItsAdapterUnhosted) {
    CLoggingWidget kept("kept", log, {0, 0, 50, 50});
    auto borrowing = std::make_unique<CLightWidgetAdapter>(&kept, false);
    EXPECT_EQ(kept.GetHostWidget(), borrowing.get());
    EXPECT_NE(kept.GetLightWidgetHost(), nullptr);
    // The widget was passed as not owned, so the adapter may only detach from it here, not delete
    // it.
    borrowing.reset();
    EXPECT_EQ(kept.GetHostWidget(), nullptr);
    EXPECT_EQ(kept.GetLightWidgetHost(), nullptr);
}

TEST_F(LightWidgetAdapter, AClickReachesTheWidgetAndRedrawsExactlyItsRectangle) {
    root->content.SetColor({0, 0, 1, 1});
    Create(*adapter, {10, 10});
    const W::HWND window = adapter->GetHandle();
    // The child turns red on its click; the window's pending update is read right then, before
    // anything paints.
    W::RECT pending{};
    child.onEntry = [&](const std::string& entry) {
        if (entry.rfind("LeftClick", 0) != 0)
            return;
        child.content.SetColor({1, 0, 0, 1});
        child.content.RequestRedraw({0, 0, 30, 20});
        // Passing FALSE asks for no background erase.
        W::GetUpdateRect(window, &pending, W::FALSE);
    };
    driver.CaptureWindow(top); // paints everything pending
    driver.Click(window, {25, 15});
    Log buttons;
    for (const std::string& entry : log)
        if (entry.rfind("child:Left", 0) == 0)
            buttons.push_back(entry);
    EXPECT_EQ(buttons, (Log{"child:LeftDown(5,5)", "child:LeftUp(5,5)", "child:LeftClick(5,5)"}));
    // The redraw was requested as (0, 0) 30 x 20 in the child's coordinates. Moved by the child's
    // place (20, 10), it spans 20 to 50 across and 10 to 30 down.
    EXPECT_EQ(pending.left, 20);
    EXPECT_EQ(pending.top, 10);
    EXPECT_EQ(pending.right, 50);
    EXPECT_EQ(pending.bottom, 30);
    const W::CImage image = driver.CaptureWindow(top);
    // The adapter sits at (10, 10) in the captured window, so this is point (35, 25) of the tree,
    // inside the child. The next one, (55, 25), lies right of the child and shows the root's blue.
    EXPECT_EQ(image.GetPixel(10 + 35, 10 + 25) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(image.GetPixel(10 + 55, 10 + 25) & 0xFFFFFFu, 0x0000FFu);
    // The handler captures locals of this test, while the child lives on in the fixture.
    child.onEntry = nullptr;
}

TEST_F(LightWidgetAdapter, MouseInputPassesThroughWhereNoLightWidgetTakesIt) {
    Create(*adapter, {10, 10});               // a tree shows only in a shown window
    adapter->SetMouseSensitive(false);        // the root's flag too
    EXPECT_TRUE(adapter->IsMouseSensitive()); // the child still takes the mouse
    EXPECT_TRUE(adapter->IsMouseHitAt({25, 15}));
    EXPECT_FALSE(adapter->IsMouseHitAt({5, 5}));
    child.SetVisible(false);
    EXPECT_FALSE(adapter->IsMouseSensitive());
    EXPECT_FALSE(adapter->IsMouseHitAt({25, 15}));
    child.SetVisible(true);
    // The child is visible again, so only its disabled state explains the miss, and the root
    // behind it takes no mouse either.
    child.SetEnabled(false);
    EXPECT_FALSE(adapter->IsMouseHitAt({25, 15}));
    adapter->SetMouseSensitive(true);
    EXPECT_TRUE(adapter->IsMouseHitAt({5, 5}));
}

TEST_F(LightWidgetAdapter, DestroyingTheWindowOrClearingTheContentLeavesNoPointerIntoTheTree) {
    Create(*adapter, {10, 10});
    driver.MoveTo(adapter->GetHandle(), {25, 15});
    driver.Press();
    ASSERT_EQ(Hover(), &child);
    ASSERT_EQ(Manager().GetFocusedWidget(), &child);
    ASSERT_EQ(Manager().GetMouseCapture(), &child);
    // Released before the window goes, so that the log checked below holds only what the
    // destruction itself causes.
    driver.Release();
    log.clear();
    adapter->DestroySystemObject();
    EXPECT_EQ(Manager().GetFocusedWidget(), nullptr);
    EXPECT_EQ(log, (Log{"child:Focus-"})); // no mouse events
    EXPECT_EQ(Hover(), nullptr);

    // Clearing the content while a press is still down on an owned widget of the tree.
    Create(*adapter, {10, 10});
    // The fixture's child is not owned by the tree, so an owned widget with the same rectangle
    // takes its place for ClearContent to delete.
    root->RemoveChild(&child);
    auto* owned = new CLoggingWidget("owned", log, {20, 10, 30, 20});
    root->InsertChild(owned, true, nullptr);
    driver.MoveTo(adapter->GetHandle(), {25, 15});
    driver.Press();
    ASSERT_EQ(Manager().GetMouseCapture(), owned);
    adapter->ClearContent();
    EXPECT_EQ(Manager().GetMouseCapture(), nullptr);
    EXPECT_EQ(Manager().GetFocusedWidget(), nullptr);
    // Move, release and wheel would each run into the deleted widget if a pointer to it had been
    // kept.
    driver.MoveTo(adapter->GetHandle(), {27, 16});
    driver.Release();
    driver.Wheel(1);
    // A press held on the root itself is dropped too, also where no focus moves (whose loss
    // would drop it anyway).
    root->SetAcceptFocus(false);
    adapter->SetAcceptFocus(false);
    driver.AdvanceTime(1000);
    // The cursor is still at (27, 16), where only the root is left to take the press.
    driver.Press();
    ASSERT_EQ(Manager().GetMouseCapture(), root);
    adapter->ClearContent();
    EXPECT_EQ(Manager().GetMouseCapture(), nullptr);
    driver.Release();
}

TEST_F(LightWidgetAdapter, ADragGoesFromWidgetToWidgetOfOneAdapterAndIntoAnotherWindow) {
    // The left adapter holds the source (child) and a target at (60, 10); the right adapter, a
    // window further right, holds another target.
    DragDropTest::CProvider provider{{kLightTextType}};
    DragDropTest::CReceiver nearReceiver{kLightTextType};
    DragDropTest::CReceiver farReceiver{kLightTextType};
    GUI::CDragDropSourceBase source;
    GUI::CDragDropTargetBase nearTarget;
    GUI::CDragDropTargetBase farTarget;
    source.AddProvider(provider);
    source.SetAllowedOperations(GUI::kDragDropCopy);
    nearTarget.AddReceiver(nearReceiver, GUI::kDragDropCopy);
    farTarget.AddReceiver(farReceiver, GUI::kDragDropCopy);
    CLoggingWidget nearWidget("near", log, {60, 10, 30, 20});
    root->InsertChild(&nearWidget, false, nullptr);
    auto* farRoot = new CLoggingWidget("far", log, {0, 0, 80, 80});
    CLightWidgetAdapter right(farRoot, true);
    Create(*adapter, {0, 0});
    Create(right, {150, 0});
    child.AddDragSource(&source);
    // The child declines the mouse drag, which leaves the gesture free to start a drag and drop.
    child.handlesDrag = false;
    nearWidget.AddDropTarget(&nearTarget);
    farRoot->AddDropTarget(&farTarget);

    // Points are relative to the left adapter, 100 wide. As the right one starts at 150, (170, 20)
    // is (20, 20) in the far root. The near widget lies on the way and must receive nothing.
    driver.Drag(adapter->GetHandle(), {25, 15}, {170, 20}, 4);
    EXPECT_EQ(farReceiver.m_received, std::string(kLightTextType) + " data");
    EXPECT_EQ(nearReceiver.m_receptions, 0);
    driver.AdvanceTime(1000); // the next press is no double click
    driver.Drag(adapter->GetHandle(), {25, 15}, {70, 20}, 4);
    EXPECT_EQ(nearReceiver.m_received, std::string(kLightTextType) + " data");
    EXPECT_EQ(farReceiver.m_receptions, 1);
    EXPECT_FALSE(source.IsDragging());

    // The source, the targets and the near widget are locals, so they are taken out of the
    // fixture's longer-lived tree before they are destroyed.
    child.RemoveDragSource(&source);
    nearWidget.RemoveDropTarget(&nearTarget);
    farRoot->RemoveDropTarget(&farTarget);
    root->RemoveChild(&nearWidget);
}

} // namespace
