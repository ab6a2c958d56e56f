/*
 * Checks how a layout cell and the native widget it places keep each other up to date. The tests
 * make child windows under one top window, build cells over them, switch the layout on and compare
 * sizes, positions or visibility. Sizes go from cell to window multiplied by the scaling, and an
 * outside resize of the window comes back divided by it. Widgets are declared before their cells,
 * so they outlive them.
 */
#include "gui/layout/WidgetLayoutCell.h"

#include "../../layout/LayoutTestCells.h"
#include "../widgets/WidgetTestSupport.h"
#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace WidgetTest;
using namespace Tovik;
using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using GUI::CWidgetLayoutCell;
using Layout::CGroupLayoutCell;
using Layout::CLayoutOptions;
using Tovik::Testing::CNotificationCounter;

// The rectangle of a child window in its parent's client area, as the window system has it.
C2DRectangle WindowInParent(Win::HWND window) {
    Win::RECT rect{};
    Win::GetWindowRect(window, &rect);
    // GetWindowRect reports screen coordinates, so the parent's client corner is subtracted in the
    // same system: (115, 126) under a corner at (100, 100) gives (15, 26).
    Win::POINT origin{0, 0};
    Win::ClientToScreen(Win::GetParent(window), &origin);
    return {static_cast<int>(rect.left - origin.x), static_cast<int>(rect.top - origin.y),
            static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
}

// The top window is destroyed in the fixture's destructor, after the locals of the test body are
// gone, so the widgets die while their parent window still exists.
class CWidgetLayoutCellTest : public CFixture {
protected:
    CWidgetLayoutCellTest() {
        top = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 600, 400);
    }
    ~CWidgetLayoutCellTest() override { Win::DestroyWindow(top); }

    // A visible child widget of the given size, in the top window or in another widget.
    std::unique_ptr<CTestWidget> MakeWidget(C2DSize size, Win::HWND parent = nullptr,
                                            Win::DWORD style = 0) {
        auto widget = std::make_unique<CTestWidget>();
        CreateWidgetWindow(*widget, Win::WS_CHILD | Win::WS_VISIBLE | style, 0, 0, size.width,
                           size.height, parent ? parent : top);
        return widget;
    }

    Win::HWND top = nullptr;
};

TEST_F(CWidgetLayoutCellTest, PlacesItsWidgetScaledAndItsChildrenInsideIt) {
    const auto outer = MakeWidget({100, 50});
    const auto inner = MakeWidget({10, 10}, outer->GetHandle());
    CWidgetLayoutCell cell(*outer, 3, 4, 0, Layout::kVerticalLayout);
    // The size checked below is the requested 100 x 50 times 2, although the only child cell
    // measures just 5 x 5.
    cell.SetKeepRequestedSize(true, true);
    cell.SetCellSize({100, 50});
    cell.SetScaling(2.0);
    cell.SetOffset({5, 6});
    auto* innerCell = new CWidgetLayoutCell(*inner, 0, 0, 0, Layout::kVerticalLayout);
    CLayoutOptions topLeft;
    topLeft.SetHAlign(0);
    cell.AddCell(innerCell, topLeft, true);
    cell.SetLayoutEnabled(true, false);
    cell.SetPosition({10.0, 20.0});

    // The offset moves the widget by its parent's scaling (1 here); the size is scaled.
    EXPECT_EQ(outer->GetPosition(), C2DPoint(15, 26));
    EXPECT_EQ(outer->GetSize(), C2DSize(200, 100));
    EXPECT_EQ(WindowInParent(outer->GetHandle()), C2DRectangle(15, 26, 200, 100));
    // The child widget is in the outer widget's coordinates: margins times the scaling, and
    // the inner cell's size is its widget's divided by the effective scaling.
    EXPECT_EQ(innerCell->GetSize(), C2DSize(5, 5));
    // Margins 3 and 4 times 2 give (6, 8). The size makes a round trip, 10 / 2 = 5 in the cell and
    // 5 * 2 = 10 in the window.
    EXPECT_EQ(WindowInParent(inner->GetHandle()), C2DRectangle(6, 8, 10, 10));
}

TEST_F(CWidgetLayoutCellTest, WidgetsFollowTheDisplayOfTheirCellsInTheTree) {
    const auto outer = MakeWidget({100, 50});
    const auto inner = MakeWidget({10, 10}, outer->GetHandle());
    const auto unmanaged = MakeWidget({10, 10});
    CGroupLayoutCell root(0, 0, 0, 0, 0, Layout::kHorizontalLayout);
    auto* cell = new CWidgetLayoutCell(*outer, 0, 0, 0, Layout::kVerticalLayout);
    auto* innerCell = new CWidgetLayoutCell(*inner, 0, 0, 0, Layout::kVerticalLayout);
    auto* unmanagedCell = new CWidgetLayoutCell(*unmanaged, 0, 0, 0, Layout::kVerticalLayout);
    unmanagedCell->SetManageVisibility(false);
    root.AddCell(cell, {}, true);
    root.AddCell(unmanagedCell, {}, true);
    cell->AddCell(innerCell, {}, true);
    root.SetLayoutEnabled(true, true);
    // IsWindowVisible is true only if the window and its ancestors are all marked visible, so this
    // covers the outer widget too.
    ASSERT_TRUE(Win::IsWindowVisible(inner->GetHandle()));

    root.SetDisplay(false);
    EXPECT_FALSE(outer->IsVisible());
    EXPECT_FALSE(inner->IsVisible()); // hidden in turn, not only through its parent window
    EXPECT_FALSE(Win::IsWindowVisible(outer->GetHandle()));
    EXPECT_TRUE(unmanaged->IsVisible());

    // Wanted visible while not displayed: stays hidden until the cell is displayed and placed.
    innerCell->SetWidgetVisible(false);
    innerCell->SetWidgetVisible(true);
    EXPECT_FALSE(inner->IsVisible());
    root.SetDisplay(true);
    EXPECT_TRUE(outer->IsVisible());
    EXPECT_TRUE(Win::IsWindowVisible(inner->GetHandle()));

    innerCell->SetWidgetVisible(false);
    EXPECT_FALSE(inner->IsVisible());
    EXPECT_FALSE(innerCell->IsWidgetVisible());
    // A further layout pass over the displayed tree must not show a widget that was asked to stay
    // hidden.
    root.UpdateLayout();
    root.UpdatePosition();
    EXPECT_FALSE(inner->IsVisible());
}

TEST_F(CWidgetLayoutCellTest, ANegativeCellSizeGivesAnEmptyWidget) {
    const auto first = MakeWidget({20, 10});
    CGroupLayoutCell row(10, 10, 0, 0, 0, Layout::kHorizontalLayout);
    // The row has to stay 10 wide although its cells want 20 + 30, or there would be no shortage
    // to absorb.
    row.SetAutoSize(false);
    CLayoutOptions flexible;
    flexible.SetFlex(1.0f);
    auto* firstCell = new CWidgetLayoutCell(*first, 0, 0, 0, Layout::kVerticalLayout);
    row.AddCell(firstCell, flexible, true);
    row.AddCell(new Layout::Testing::CLeafCell(30, 10), {}, true);
    row.SetLayoutEnabled(true, true);

    // 50 wanted in 10: the flexible cell gives up 40.
    EXPECT_EQ(firstCell->GetSize(), C2DSize(-20, 10));
    EXPECT_EQ(first->GetSize(), C2DSize(0, 10));
    EXPECT_EQ(WindowInParent(first->GetHandle()).width, 0);
}

// One outside resize must have the same outcome with following off and on, so each mode gets fresh
// widgets and cells.
TEST_F(CWidgetLayoutCellTest, AWidgetResizedFromOutsideFeedsItsSizeBackOnce) {
    for (const bool follow : {false, true}) {
        const auto first = MakeWidget({40, 20});
        const auto second = MakeWidget({40, 20});
        CGroupLayoutCell column(0, 0, 0, 0, 0, Layout::kVerticalLayout);
        auto* firstCell = new CWidgetLayoutCell(*first, 0, 0, 0, Layout::kVerticalLayout);
        firstCell->SetFollowWidgetSize(follow);
        // Scaling makes cell and widget numbers differ: the 40 x 20 widget is a 20 x 10 cell. A
        // size fed back undivided would show as 60 x 30 in the cell.
        firstCell->SetScaling(2.0);
        CLayoutOptions topLeft;
        topLeft.SetHAlign(0);
        column.AddCell(firstCell, topLeft, true);
        column.AddCell(new CWidgetLayoutCell(*second, 0, 0, 0, Layout::kVerticalLayout), topLeft,
                       true);
        column.SetLayoutEnabled(true, true);
        ASSERT_EQ(WindowInParent(second->GetHandle()).y, 20) << follow;

        CNotificationCounter resized(first->GetSizeChangedEvent());
        // Resizes the window without going through the widget's own methods. 60 x 30 becomes a 30
        // x 15 cell, which scales back to 60 x 30, so nothing needs correcting and one
        // notification is enough.
        Win::SetWindowPos(first->GetHandle(), nullptr, 0, 0, 60, 30,
                          Win::SWP_NOMOVE | Win::SWP_NOZORDER);
        EXPECT_EQ(resized.count, 1) << follow;
        EXPECT_EQ(firstCell->GetSize(), C2DSize(30, 15)) << follow;
        EXPECT_EQ(first->GetSize(), C2DSize(60, 30)) << follow;
        EXPECT_EQ(WindowInParent(second->GetHandle()).y, 30) << follow;
    }
}

TEST_F(CWidgetLayoutCellTest, AFollowedWidgetIsPutBackWithinTheCellsLimits) {
    const auto widget = MakeWidget({40, 20});
    CWidgetLayoutCell cell(*widget, 0, 0, 0, Layout::kVerticalLayout);
    cell.SetFollowWidgetSize(true);
    cell.SetMinSize({30, 30});
    cell.SetLayoutEnabled(true, true);
    ASSERT_EQ(widget->GetSize(), C2DSize(40, 30));

    CNotificationCounter resized(widget->GetSizeChangedEvent());
    // Each side is limited by itself: width 10 is below the minimum and becomes 30, while height
    // 50 is accepted.
    widget->SetSize({10, 50});
    EXPECT_EQ(cell.GetSize(), C2DSize(30, 50));
    EXPECT_EQ(widget->GetSize(), C2DSize(30, 50));
    // The correction's notification runs inside the outside change's and takes its place.
    EXPECT_EQ(resized.count, 1);
    EXPECT_EQ(WindowInParent(widget->GetHandle()).width, 30);
}

TEST_F(CWidgetLayoutCellTest, TheCellsOwnResizingIsNotFedBack) {
    const auto widget = MakeWidget({20, 10});
    CGroupLayoutCell row(100, 10, 0, 0, 0, Layout::kHorizontalLayout);
    row.SetAutoSize(false);
    auto* cell = new CWidgetLayoutCell(*widget, 0, 0, 0, Layout::kVerticalLayout);
    cell->SetFollowWidgetSize(true);
    CLayoutOptions flexible;
    flexible.SetFlex(1.0f);
    row.AddCell(cell, flexible, true);
    row.SetLayoutEnabled(true, true);
    // The cell has stretched its widget from 20 to 100 here, the very resize that must not count
    // as an outside one.
    ASSERT_EQ(widget->GetSize().width, 100);

    // Had the flexed size come back as an outside change, it would have fixed the cell's size.
    row.SetCellWidth(60);
    EXPECT_EQ(cell->GetSize().width, 60);
    EXPECT_EQ(widget->GetSize().width, 60);
}

TEST_F(CWidgetLayoutCellTest, AutomaticSidesMakeRoomForTheWidgetsFrame) {
    const auto framed = MakeWidget({100, 100}, nullptr, Win::WS_BORDER);
    CWidgetLayoutCell cell(*framed, 5, 5, 0, Layout::kVerticalLayout);
    cell.SetAutoSize(true);
    cell.AddCell(new Layout::Testing::CLeafCell(20, 10), {}, true);
    cell.SetLayoutEnabled(true, true);

    // The leaf's 20 x 10 plus margins of 5 on each side fill a 30 x 20 client area, and the border
    // adds 1 pixel per side.
    EXPECT_EQ(cell.GetSize(), C2DSize(32, 22));
    EXPECT_EQ(framed->GetSize(), C2DSize(32, 22));
    EXPECT_EQ(framed->GetClientSize(), C2DSize(30, 20));
    // Measuring again without a change adds the frame no second time.
    cell.UpdateLayout();
    cell.UpdatePosition();
    // A frame counted twice would give 34 x 24.
    EXPECT_EQ(cell.GetSize(), C2DSize(32, 22));
}

TEST_F(CWidgetLayoutCellTest, TheWidgetIsNotWatchedOnceTheLayoutIsOff) {
    const auto widget = MakeWidget({40, 20});
    auto cell = std::make_unique<CWidgetLayoutCell>(*widget, 0, 0, 0, Layout::kVerticalLayout);
    int loaderContext = 0;
    cell->SetLoaderContext(&loaderContext);
    EXPECT_EQ(cell->GetLoaderContext(), &loaderContext);
    cell->SetLayoutEnabled(true, true);
    cell->SetLayoutEnabled(false, false);
    widget->SetSize({50, 50});
    EXPECT_EQ(cell->GetSize(), C2DSize(40, 20));
    // Switched on again so that the cell is destroyed while it watches the widget, the case in
    // which a listener could remain.
    cell->SetLayoutEnabled(true, true);
    cell.reset(); // leaves the widget alive and no listener behind
    // This resize raises the size notification, which would call into the deleted cell if it were
    // still registered.
    widget->SetSize({60, 60});
    EXPECT_EQ(widget->GetSize(), C2DSize(60, 60));
}

} // namespace
