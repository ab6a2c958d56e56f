/*
 * Checks how a window is centred and how windows are looked up by activation and by attached
 * widget. Centring runs on CFakeObject, which has a parent handle and a size but no window, and
 * records the positions it is given. The expected values are worked out from the system's screen
 * metrics, so they hold for any monitor layout.
 */
#include "gui/windows/WindowPlacement.h"

#include "GuiTestSupport.h"
#include "core/EventProvider.h"
#include "gui/ObjectInterfaces.h"
#include "gui/windows/WindowState.h"
#include "win/Dpi.h"
#include "win/Input.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DSize;
using Tovik::Core::IEventProvider;

// A window object with no window of its own: a parent handle, a size that may change after
// a move (as a move onto a monitor of another scale does), and the positions it was given.
class CFakeObject : public IObject {
public:
    Win::HWND parent = nullptr;
    C2DSize size;
    // Takes effect with the first SetPosition; a width of 0 means that the size never changes.
    C2DSize sizeAfterMove;
    std::vector<C2DPoint> positions;

    Win::HWND GetParentHandle() const override { return parent; }
    C2DSize GetSize() const override { return size; }
    // Changes the size only after the position is recorded, as a caller would find it when the
    // move has returned.
    void SetPosition(const C2DPoint& position) override {
        positions.push_back(position);
        if (sizeAfterMove.width != 0)
            size = sizeAfterMove;
    }

    // From here on the methods only complete the interface, with fixed answers and setters that do
    // nothing.
    bool IsEnabled() const override { return true; }
    IEventProvider& GetEnabledChangedEvent() const override { return m_other; }
    void SetEnabled(bool) override {}
    IEventProvider& GetSizeChangedEvent() override { return m_other; }
    void SetSize(const C2DSize&) override {}
    void SetVisible(bool) override {}
    bool IsVisible() const override { return true; }
    bool IsShown() const override { return true; }
    IEventProvider& GetVisibleChangedEvent() override { return m_other; }
    void Move(const C2DPoint&) override {}
    C2DPoint GetPosition() const override { return {}; }
    void BringToFront() override {}
    bool IsTransparent() const override { return false; }
    void SetFocus(bool) override {}
    bool HasFocus() const override { return false; }
    IEventProvider& GetFocusChangedEvent() override { return m_other; }
    void SetOpacity(float) override {}
    float GetOpacity() const override { return 1.0f; }
    IEventProvider& GetOpacityChangedEvent() override { return m_other; }
    Tovik::Core::TIArgEventProvider<const IEvent&>& GetInputEvent() override { return m_input; }

private:
    // Mutable because const getters have to return it as a non-const reference. One provider
    // serves all the change events.
    mutable Tovik::Core::CEventProvider m_other;
    Tovik::Core::TArgEventProvider<const IEvent&> m_input;
};

using CWindowPlacement = CFixture;

TEST_F(CWindowPlacement, CentresOverTheParentOrTheScreenInsideTheVirtualScreen) {
    const int vx = Win::GetSystemMetrics(Win::SM_XVIRTUALSCREEN);
    const int vy = Win::GetSystemMetrics(Win::SM_YVIRTUALSCREEN);
    Win::HWND parent = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, vx + 100, vy + 100, 400, 300);
    Win::HWND corner = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW, vx + 10, vy + 10, 100, 100);
    // Over the parent: x = 100 + (400 - 200) / 2 = 200 and y = 100 + (300 - 100) / 2 = 200, from
    // the virtual screen's corner. Over the corner window: x = 10 + (100 - 300) / 2 = -90, which
    // is pulled back to the edge.
    struct SCase {
        Win::HWND parent;
        C2DSize size;
        C2DPoint expected;
    } const cases[] = {
        {parent, {200, 100}, {vx + 200, vy + 200}},
        // Larger than its parent: a negative offset from the corner, then back on the screen.
        {corner, {300, 150}, {vx, vy + 10 - 25}},
        {nullptr,
         {200, 100},
         {(Win::GetSystemMetrics(Win::SM_CXSCREEN) - 200) / 2,
          (Win::GetSystemMetrics(Win::SM_CYSCREEN) - 100) / 2}},
    };
    for (const SCase& c : cases) {
        CFakeObject window;
        window.parent = c.parent;
        window.size = c.size;
        CenterWindow(window);
        // One position is enough while the size stays the same; a second move would be a needless
        // one.
        ASSERT_EQ(window.positions.size(), 1u);
        // The table gives the corner case's y before it is limited, 10 - 25 = -15 from the top
        // edge, so the limit is applied here.
        const C2DPoint expected{c.expected.x, std::max(c.expected.y, vy)};
        EXPECT_EQ(window.positions[0].x, expected.x) << c.size.width;
        EXPECT_EQ(window.positions[0].y, expected.y) << c.size.width;
    }
    Win::DestroyWindow(parent);
    Win::DestroyWindow(corner);
}

// The first position is worked out for a width of 200. The move makes the window 400 wide, which
// would leave it off centre, so a second position must follow from the new size.
TEST_F(CWindowPlacement, CentresAgainWhenTheMoveChangedTheSize) {
    CFakeObject window;
    window.size = {200, 100};
    window.sizeAfterMove = {400, 200};
    CenterWindow(window);
    ASSERT_EQ(window.positions.size(), 2u);
    EXPECT_EQ(window.positions[1].x, (Win::GetSystemMetrics(Win::SM_CXSCREEN) - 400) / 2);
}

TEST_F(CWindowPlacement, ActiveWindowAndFrameworkWidgetLookups) {
    Win::HWND dialog = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
    Win::HWND child = CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 0, 0, 50, 50, dialog);
    Win::HWND other = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
    driver.Activate(dialog);
    // The child itself is never activated; it counts because the window it belongs to is active.
    EXPECT_TRUE(IsInActiveWindow(child));
    driver.Activate(other);
    EXPECT_FALSE(IsInActiveWindow(child));
    EXPECT_FALSE(IsInActiveWindow(nullptr));

    int widget = 0;
    EXPECT_FALSE(IsFrameworkWidgetWindow(child));
    SetWidgetOfWindow(child, &widget);
    EXPECT_TRUE(IsFrameworkWidgetWindow(child));
    EXPECT_FALSE(IsFrameworkWidgetWindow(nullptr));
    // The property refers to a local, so it is cleared before the window goes. The lookup on the
    // destroyed handle must then simply answer no.
    SetWidgetOfWindow(child, nullptr);
    Win::DestroyWindow(dialog);
    EXPECT_FALSE(IsFrameworkWidgetWindow(child));
    Win::DestroyWindow(other);
}

} // namespace
