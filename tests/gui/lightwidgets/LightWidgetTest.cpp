/*
 * Checks how a tree of light widgets keeps its structure and what it reports to its host. Most
 * tests start from one root with three children, change the tree, and then read the child order,
 * the fake host's list of invalidated rectangles and the fake input manager's counters. Rectangles
 * arrive in host coordinates, so the expected values are sums of positions along the path to the
 * root. Ownership runs through the whole file: a widget inserted as owned is deleted by the tree,
 * while one that is borrowed or was taken out has to be deleted by the test.
 */
#include "LightWidgetTestSupport.h"

#include "../DragDropTestSupport.h"
#include "gui/dnd/DragDropBase.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace LightWidgetTest;
using GUI::ILightWidget;

// Lists the children from the bottom of the stack to the top, so back() is the one in front. The
// iterator comes as a raw pointer that the caller must delete, hence the unique_ptr.
std::vector<ILightWidget*> Children(ILightWidget& widget) {
    std::vector<ILightWidget*> children;
    std::unique_ptr<Containers::IIterator<ILightWidget>> it(widget.CreateChildrenIterator());
    for (it->First(); !it->IsEnd(); it->Next())
        children.push_back(it->GetCurrent());
    return children;
}

// A root hosted by a fake native widget and input manager, 100 x 80, with children 0..2 at
// (10, 10), (30, 20), (50, 30), each 20 x 10.
class LightWidgetTree : public ::testing::Test {
protected:
    LightWidgetTree() {
        root.SetHost(&hostWidget, &host);
        for (int i = 0; i < 3; ++i) {
            child[i] = new CTestLightWidget();
            child[i]->SetPosition({10 + 20 * i, 10 + 10 * i});
            // Owned by the root, and with no sibling named it goes on top, so the order equals the
            // index.
            root.InsertChild(child[i], true, nullptr);
        }
        // Building the tree invalidates areas too; clearing them lets a test compare the list with
        // its own changes alone.
        hostWidget.invalidated.clear();
    }
    // Runs before the members are destroyed, so the tree leaves its host while both fakes are
    // alive.
    ~LightWidgetTree() override { root.SetHost(nullptr, nullptr); }

    CFakeHostWidget hostWidget;
    CFakeInputManager host;
    CTestLightWidget root{{100, 80}};
    // Plain pointers to widgets the root owns. A test that takes one out of the tree must delete
    // it itself.
    CTestLightWidget* child[3] = {};
};

// A sibling that is a real child puts the new widget directly above it: above child 0 gives 0, 3,
// 1, 2. Null, the widget itself and a widget from outside the tree all mean the top.
TEST_F(LightWidgetTree, InsertChildPlacesTheChildAboveItsNamedSibling) {
    struct SCase {
        int above; // index of a child, -1 null, 3 the new widget itself, 4 a stranger
        std::vector<int> order;
    };
    const SCase cases[] = {
        {0, {0, 3, 1, 2}}, {2, {0, 1, 2, 3}}, {-1, {0, 1, 2, 3}},
        {3, {0, 1, 2, 3}}, {4, {0, 1, 2, 3}},
    };
    for (const SCase& c : cases) {
        CTestLightWidget widget;
        CTestLightWidget stranger;
        ILightWidget* above = c.above < 0    ? nullptr
                              : c.above == 3 ? static_cast<ILightWidget*>(&widget)
                              : c.above == 4 ? static_cast<ILightWidget*>(&stranger)
                                             : child[c.above];
        // Inserted as borrowed because it lives on the stack; the root must not delete it.
        root.InsertChild(&widget, false, above);
        std::vector<ILightWidget*> expected;
        for (int i : c.order)
            expected.push_back(i == 3 ? static_cast<ILightWidget*>(&widget) : child[i]);
        EXPECT_EQ(Children(root), expected) << "above " << c.above;
        EXPECT_EQ(widget.GetParent(), &root);
        // The result tells whether the root owned the child, not whether one was removed: here it
        // is false although the widget does leave the tree.
        EXPECT_FALSE(root.RemoveChild(&widget));
        EXPECT_EQ(widget.GetParent(), nullptr);
    }
}

TEST_F(LightWidgetTree, InsertingAChildAgainOnlyChangesItsOwnedFlag) {
    // Names child 2 as the sibling, which would move a new widget to the top; for a child already
    // present the order stays as it was.
    root.InsertChild(child[0], false, child[2]);
    EXPECT_EQ(Children(root), (std::vector<ILightWidget*>{child[0], child[1], child[2]}));
    EXPECT_FALSE(root.RemoveChild(child[0])); // no longer owned: not deleted either
    EXPECT_EQ(Children(root), (std::vector<ILightWidget*>{child[1], child[2]}));
    EXPECT_EQ(child[0]->GetParent(), nullptr);
    // Exactly one entry, so only the removal made the input manager forget the widget, not the
    // second insertion.
    EXPECT_EQ(host.forgotten, std::vector<ILightWidget*>{child[0]});
    delete child[0];
}

TEST_F(LightWidgetTree, RemovingAnOwnedChildReportsItAndKeepsItAlive) {
    CTestLightWidget stranger;
    // A widget that is not a child also gives false, and nothing is redrawn.
    EXPECT_FALSE(root.RemoveChild(&stranger));
    EXPECT_TRUE(hostWidget.invalidated.empty());

    // True hands the ownership back to the caller, who has to delete the widget.
    EXPECT_TRUE(root.RemoveChild(child[1]));
    EXPECT_EQ(hostWidget.invalidated, std::vector<C2DRectangle>{C2DRectangle(30, 20, 20, 10)});
    child[1]->SetVisible(false); // alive
    delete child[1];
}

TEST_F(LightWidgetTree, BringToFrontKeepsOwnershipAndDoesNothingAtARoot) {
    bool deleted = false;
    auto* borrowed = new CTestLightWidget({20, 10}, {}, &deleted);
    root.InsertChild(borrowed, false, child[0]);
    borrowed->BringToFront();
    EXPECT_EQ(Children(root).back(), borrowed);
    child[0]->BringToFront();
    // Borrowed entered above child 0, giving 0, borrowed, 1, 2. Its own move made that 0, 1, 2,
    // borrowed, and moving child 0 gives the order expected here.
    EXPECT_EQ(Children(root), (std::vector<ILightWidget*>{child[1], child[2], borrowed, child[0]}));
    root.BringToFront();
    EXPECT_EQ(root.GetParent(), nullptr);

    root.DeleteAllChildren();
    // Had BringToFront turned the borrowed child into an owned one, DeleteAllChildren would have
    // deleted it and set the flag.
    EXPECT_FALSE(deleted);
    EXPECT_EQ(borrowed->GetParent(), nullptr); // detached, not left naming its old parent
    delete borrowed;
}

TEST_F(LightWidgetTree, SetParentMovesAWidgetBetweenParents) {
    child[0]->SetParent(child[1], true, nullptr);
    EXPECT_EQ(Children(root), (std::vector<ILightWidget*>{child[1], child[2]}));
    EXPECT_EQ(Children(*child[1]), std::vector<ILightWidget*>{child[0]});
    EXPECT_EQ(child[0]->GetParent(), child[1]);
    EXPECT_EQ(child[0]->GetLightWidgetHost(), &host);
    EXPECT_EQ(child[0]->GetHostWidget(), &hostWidget);
    // The child keeps its position relative to its parent, so it moves on screen: (10, 10) inside
    // a parent at (30, 20) gives (40, 30).
    EXPECT_EQ(child[0]->GetPositionInHost(), (C2DPoint{40, 30}));
    ASSERT_FALSE(host.forgotten.empty());
    EXPECT_EQ(host.forgotten.front(), child[0]);
    // A lower bound, as the number of updates one move causes is left open.
    EXPECT_GE(host.autoFocusUpdates, 1);
}

TEST_F(LightWidgetTree, SetHostTakesARootOutOfItsParent) {
    CFakeHostWidget otherWidget;
    CFakeInputManager other;
    child[2]->SetHost(&otherWidget, &other);
    EXPECT_EQ(Children(root), (std::vector<ILightWidget*>{child[0], child[1]}));
    EXPECT_EQ(child[2]->GetParent(), nullptr);
    EXPECT_EQ(child[2]->GetLightWidgetHost(), &other);
    // Must happen before the local fakes go out of scope, because the widget would otherwise keep
    // pointing to them.
    child[2]->SetHost(nullptr, nullptr);
    EXPECT_EQ(other.forgotten, std::vector<ILightWidget*>{child[2]});
    delete child[2];
}

TEST_F(LightWidgetTree, DeleteAllChildrenLeavesNoFocusOnADeletedChild) {
    child[1]->SetFocus(true);
    ASSERT_EQ(host.focused, child[1]);
    root.DeleteAllChildren();
    EXPECT_EQ(host.focused, nullptr);
    EXPECT_TRUE(Children(root).empty());
    // One rectangle for each deleted child.
    EXPECT_EQ(hostWidget.invalidated.size(), 3u);
}

// The grandchild's origin in the host is (30 + 5, 20 + 2) = (35, 22), so its first rectangle
// becomes (36, 23). The second one, 30 x 30 at (5, 2), is cut to the parent's 20 x 10, which
// leaves 15 x 8.
TEST_F(LightWidgetTree, InvalidationsReachTheHostClippedToEachParent) {
    auto* grandchild = new CTestLightWidget({30, 30});
    grandchild->SetPosition({5, 2});
    child[1]->InsertChild(grandchild, true, nullptr);
    hostWidget.invalidated.clear();

    grandchild->content.RequestRedraw({1, 1, 4, 4});
    grandchild->content.RequestRedraw({0, 0, 30, 30});
    grandchild->content.RequestRedraw({0, 0, 0, 5}); // empty: nothing
    root.Invalidate({-5, 0, 10, 10});                // the root passes its rectangle unchanged
    EXPECT_EQ(hostWidget.invalidated,
              (std::vector<C2DRectangle>{{36, 23, 4, 4}, {35, 22, 15, 8}, {-5, 0, 10, 10}}));
}

TEST_F(LightWidgetTree, AHiddenWidgetNotifiesItsOwnInvalidationsOnly) {
    child[0]->SetVisible(false);
    // Hiding has already invalidated the child's old area, which is not what this test is about.
    hostWidget.invalidated.clear();
    CCounter invalidated(child[0]->GetInvalidatedEvent());
    child[0]->content.RequestRedraw({0, 0, 5, 5});
    EXPECT_TRUE(hostWidget.invalidated.empty());
    EXPECT_EQ(invalidated.count, 1);
}

TEST_F(LightWidgetTree, MovesAndVisibilityRedrawOldAndNewAreasWithoutOwnEvents) {
    CCounter invalidated(child[0]->GetInvalidatedEvent());
    CCounter inHost(child[0]->GetPositionInHostChangedEvent());
    child[0]->Move({5, -5});
    EXPECT_EQ(child[0]->GetPosition(), (C2DPoint{15, 5}));
    child[0]->SetVisible(false);
    child[0]->SetVisible(true);
    // The move gives the first two rectangles, the old area and the new one. Hiding and showing
    // give one each, both at the new place.
    EXPECT_EQ(hostWidget.invalidated,
              (std::vector<C2DRectangle>{
                  {10, 10, 20, 10}, {15, 5, 20, 10}, {15, 5, 20, 10}, {15, 5, 20, 10}}));
    EXPECT_EQ(invalidated.count, 0);
    // Only the move changes the position in the host; visibility does not.
    EXPECT_EQ(inHost.count, 1);
}

TEST_F(LightWidgetTree, UnchangedSettersNotifyAndInvalidateNothing) {
    CTestLightWidget& w = *child[0];
    w.SetOpacity(0.5f);
    w.SetBlendMode(14);
    w.SetEnabled(false);
    hostWidget.invalidated.clear();
    // The counters are attached after the values are set, so they start from a state that the
    // calls below repeat exactly.
    CCounter visible(w.GetVisibleChangedEvent());
    CCounter enabled(w.GetEnabledChangedEvent());
    CCounter opacity(w.GetOpacityChangedEvent());
    CCounter shown(w.GetShownChangedEvent());
    CCounter inHost(w.GetPositionInHostChangedEvent());
    CCounter invalidated(w.GetInvalidatedEvent());

    w.SetPosition(w.GetPosition());
    w.Move({0, 0});
    w.SetVisible(true);
    w.SetEnabled(false);
    w.SetOpacity(0.5f);
    w.SetBlendMode(14);
    w.SetSize(w.GetSize());
    EXPECT_TRUE(hostWidget.invalidated.empty());
    // Counts cannot be negative, so a sum of zero proves that each one is zero.
    EXPECT_EQ(visible.count + enabled.count + opacity.count + shown.count + inHost.count +
                  invalidated.count,
              0);
}

TEST_F(LightWidgetTree, ShownAndPositionInHostReachEveryDescendant) {
    auto* grandchild = new CTestLightWidget();
    child[0]->InsertChild(grandchild, true, nullptr);
    CCounter shown(grandchild->GetShownChangedEvent());
    CCounter inHost(grandchild->GetPositionInHostChangedEvent());
    child[0]->SetVisible(false);
    EXPECT_FALSE(grandchild->IsShown());
    // IsVisible is the widget's own flag and stays true; IsShown also depends on the ancestors.
    EXPECT_TRUE(grandchild->IsVisible());
    child[0]->SetPosition({0, 0});
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(inHost.count, 1);
    hostWidget.shown = false;
    // The fake sends no event for this, so the widget has to ask its host when it is called.
    EXPECT_FALSE(child[1]->IsShown());
}

TEST(LightWidget, OpacityClampsAndTransparencyFollowsContentOpacityAndBlendMode) {
    CTestLightWidget w;
    w.SetOpacity(1.7f);
    EXPECT_EQ(w.GetOpacity(), 1.0f);
    EXPECT_FALSE(w.IsTransparent());
    w.SetOpacity(-1.0f);
    EXPECT_EQ(w.GetOpacity(), 0.0f);
    EXPECT_TRUE(w.IsTransparent());
    w.SetOpacity(1.0f);
    // Opacity is back at 1 and the content is opaque, so the blend mode alone makes the widget
    // transparent.
    w.SetBlendMode(14);
    EXPECT_TRUE(w.IsTransparent());
    w.SetBlendMode(2);
    w.content.transparent = true;
    EXPECT_TRUE(w.IsTransparent());
}

// The right and bottom edges are outside: with 20 x 10 the last point hit is (19, 9). Turning
// hittable off at a point inside the size shows that the content has its say as well.
TEST(LightWidget, HitTestStopsAtTheSizeAndAsksTheContent) {
    CTestLightWidget w({20, 10});
    EXPECT_TRUE(w.HitTest({0, 0}));
    EXPECT_TRUE(w.HitTest({19, 9}));
    EXPECT_FALSE(w.HitTest({20, 5}));
    EXPECT_FALSE(w.HitTest({5, 10}));
    EXPECT_FALSE(w.HitTest({-1, 5}));
    w.content.hittable = false;
    EXPECT_FALSE(w.HitTest({0, 0}));
}

TEST(LightWidget, ARootWithoutAHostWidgetIsNeverShown) {
    CTestLightWidget w;
    EXPECT_FALSE(w.IsShown());
    EXPECT_EQ(w.GetParentHandle(), nullptr);
    EXPECT_EQ(w.GetScreenPosition(), (C2DPoint{0, 0}));
    EXPECT_NE(w.GetCursor(), nullptr); // the standard arrow
    w.SetCursor(nullptr);
    EXPECT_EQ(w.GetCursor(), nullptr);
}

TEST_F(LightWidgetTree, AContentSizeChangeRedrawsTheOldAndTheNewArea) {
    CCounter size(child[0]->GetSizeChangedEvent());
    child[0]->SetSize({30, 5});
    EXPECT_EQ(child[0]->GetSize(), (C2DSize{30, 5}));
    EXPECT_EQ(size.count, 1);
    // Both areas start at (10, 10), but neither covers the other: the old one is taller and the
    // new one wider.
    EXPECT_EQ(hostWidget.invalidated,
              (std::vector<C2DRectangle>{{10, 10, 20, 10}, {10, 10, 30, 5}}));
}

TEST_F(LightWidgetTree, ANewCreatedHostWidgetGivesItsScaleToTheWholeSubtree) {
    auto* grandchild = new CTestLightWidget();
    child[0]->InsertChild(grandchild, true, nullptr);
    CFakeHostWidget scaled;
    scaled.scale = 1.5;
    root.SetHost(&scaled, &host);
    // Still the initial 0, so SetScale was not called. The fake reports itself as created only
    // once it has a handle.
    EXPECT_EQ(grandchild->content.lastScale, 0.0); // no native window yet: nothing to ask
    root.SetHost(nullptr, nullptr);
    // Any value other than null makes the fake count as created; no window stands behind this one.
    scaled.handle = reinterpret_cast<Platform::Win::HWND>(0x10);
    root.SetHost(&scaled, &host);
    EXPECT_EQ(root.content.lastScale, 1.5);
    EXPECT_EQ(grandchild->content.lastScale, 1.5);
}

TEST_F(LightWidgetTree, DragSourcesFollowTheWidgetBetweenHosts) {
    GUI::CDragDropSourceBase source;
    EXPECT_TRUE(child[0]->AddDragSource(&source));
    // A source can be added once; the refused second call does not raise the host's count either.
    EXPECT_FALSE(child[0]->AddDragSource(&source));
    EXPECT_EQ(host.dragSources, 1);
    EXPECT_EQ(child[0]->GetDragSourceAt({1, 1}), &source);
    EXPECT_EQ(child[0]->GetDragSourceAt({25, 1}), nullptr); // outside the widget

    CFakeHostWidget otherWidget;
    CFakeInputManager other;
    child[0]->SetHost(&otherWidget, &other);
    // The new host learns of the source although it was added under the old one.
    EXPECT_EQ(other.dragSources, 1);
    EXPECT_TRUE(child[0]->RemoveDragSource(&source));
    EXPECT_FALSE(child[0]->RemoveDragSource(&source));
    EXPECT_EQ(other.dragSources, 0);
    child[0]->SetHost(nullptr, nullptr);
    delete child[0];
}

TEST_F(LightWidgetTree, DropTypesAreRegisteredWithTheHostOfTheTree) {
    DragDropTest::CReceiver receiver("a");
    GUI::CDragDropTargetBase target;
    target.AddReceiver(receiver, GUI::kDragDropCopy);
    EXPECT_TRUE(child[1]->AddDropTarget(&target));
    EXPECT_FALSE(child[1]->AddDropTarget(&target));
    // Still 1 after the refused second AddDropTarget.
    EXPECT_EQ(host.dropTypes["a"], 1);

    CFakeHostWidget otherWidget;
    CFakeInputManager other;
    child[1]->SetHost(&otherWidget, &other);
    // Changing the host registers the type with the new one and takes it back from the old one.
    EXPECT_EQ(other.dropTypes["a"], 1);
    EXPECT_EQ(host.dropTypes["a"], 0);
    child[1]->SetParent(child[0], true, nullptr); // back into the first tree: counts stay balanced
    EXPECT_EQ(other.dropTypes["a"], 0);
    EXPECT_EQ(host.dropTypes["a"], 1);
    child[1]->SetParent(&root, true, nullptr); // within the tree: no change
    EXPECT_EQ(host.dropTypes["a"], 1);
    EXPECT_TRUE(child[1]->RemoveDropTarget(&target));
    EXPECT_EQ(host.dropTypes["a"], 0);
}

} // namespace
