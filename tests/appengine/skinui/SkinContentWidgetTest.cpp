#include "appengine/skinui/widget/InternalSkinLightWidget.h"

#include "../../gui/lightwidgets/LightWidgetTestSupport.h"
#include "../../gui/widgets/ChildWidgetSupport.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

namespace W = Tovik::Platform::Win;
using Tovik::AppEngine::CInternalSkinLightWidget;
using Tovik::AppEngine::CSkinWidgetMouseTarget;
using Tovik::AppEngine::GraphicsWrapper;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using WidgetTest::CFillGraphics;

// Counts its runs into a shared counter and tells when it is deleted.
class CCountingCommand : public Tovik::Core::ICommand {
public:
    explicit CCountingCommand(int& runs, bool* deleted = nullptr)
        : m_runs(runs)
        , m_deleted(deleted) {}
    ~CCountingCommand() override {
        if (m_deleted)
            *m_deleted = true;
    }
    void Execute() override { ++m_runs; }

private:
    int& m_runs;
    bool* m_deleted;
};

// What the wrapper relays: its size-changed notifications and redraw rectangles.
struct SRelayed {
    explicit SRelayed(GraphicsWrapper& wrapper) {
        wrapper.GetSizeChangedEvent().AddListener(&sizeCommand);
        wrapper.GetInvalidateEvent().AddListener(&redrawCommand);
    }
    void OnSize() { ++sizes; }
    void OnRedraw(const C2DRectangle& rect) { redraws.push_back(rect); }

    int sizes = 0;
    std::vector<C2DRectangle> redraws;
    Tovik::Core::TCommand<SRelayed> sizeCommand{this, &SRelayed::OnSize};
    Tovik::Core::TArgCommand<SRelayed, const C2DRectangle&> redrawCommand{this,
                                                                          &SRelayed::OnRedraw};
};

TEST(GraphicsWrapper, ForwardsToTheCurrentContentAndRelaysOnlyItsEvents) {
    GraphicsWrapper wrapper;
    SRelayed relayed(wrapper);
    CFillGraphics first;
    CFillGraphics second;
    first.SetSize({40, 30});
    second.SetSize({10, 20});

    EXPECT_EQ(wrapper.SetContent(&first), nullptr);
    EXPECT_EQ(wrapper.GetSize(), (C2DSize{40, 30}));
    EXPECT_FALSE(wrapper.IsTransparent());
    wrapper.SetSize({50, 35});
    EXPECT_EQ(first.GetSize(), (C2DSize{50, 35}));
    EXPECT_EQ(relayed.sizes, 1);
    first.Invalidate();
    EXPECT_EQ(relayed.redraws, (std::vector<C2DRectangle>{{0, 0, 50, 35}}));

    // After the replacement the old content's events no longer reach the wrapper's listeners.
    EXPECT_EQ(wrapper.SetContent(&second), &first);
    EXPECT_EQ(wrapper.GetSize(), (C2DSize{10, 20}));
    first.SetSize({1, 1});
    first.Invalidate();
    EXPECT_EQ(relayed.sizes, 1);
    EXPECT_EQ(relayed.redraws.size(), 1u);
    second.SetSize({12, 22});
    second.Invalidate();
    EXPECT_EQ(relayed.sizes, 2);
    EXPECT_EQ(relayed.redraws.back(), (C2DRectangle{0, 0, 12, 22}));

    // Without content: an empty, transparent graphics that nothing hits and that keeps (0, 0).
    EXPECT_EQ(wrapper.SetContent(nullptr), &second);
    second.Invalidate();
    EXPECT_EQ(relayed.redraws.size(), 2u);
    EXPECT_EQ(wrapper.GetSize(), (C2DSize{0, 0}));
    wrapper.SetSize({30, 30});
    EXPECT_EQ(wrapper.GetSize(), (C2DSize{0, 0}));
    EXPECT_TRUE(wrapper.IsTransparent());
    EXPECT_FALSE(wrapper.HitTest({0, 0}));
    EXPECT_TRUE(wrapper.SetOpacity(0.5));
}

TEST(SkinWidgetMouseTarget, RunsTheActionOrTheFallbackAndForwardsTheRest) {
    WidgetTest::CRecordingMouseTarget next;
    CSkinWidgetMouseTarget target(&next);
    const LightWidgetTest::CMouseEvent click;

    // Nothing set: a right click does nothing and is not passed on.
    target.OnRightClick(click);
    EXPECT_EQ(target.GetRightClickAction(), nullptr);

    int actionRuns = 0;
    int fallbackRuns = 0;
    bool fallbackDeleted = false;
    target.SetFallbackRightClickAction(new CCountingCommand(fallbackRuns, &fallbackDeleted), true);
    target.OnRightClick(click);
    EXPECT_EQ(fallbackRuns, 1);

    bool actionDeleted = false;
    auto* action = new CCountingCommand(actionRuns, &actionDeleted);
    target.SetRightClickAction(action, true);
    target.OnRightClick(click);
    EXPECT_EQ(actionRuns, 1);
    EXPECT_EQ(fallbackRuns, 1);
    target.SetRightClickAction(action, false); // the same action, now borrowed: kept
    EXPECT_FALSE(actionDeleted);
    target.SetRightClickAction(nullptr, false);
    EXPECT_FALSE(actionDeleted);
    delete action;
    target.OnRightClick(click); // back to the fallback
    EXPECT_EQ(fallbackRuns, 2);

    // A plain left click stops here; the rest goes on to the next target.
    target.OnLeftClick(click);
    target.OnLeftButtonDown(click);
    target.OnRightButtonUp(click);
    target.OnMouseEnter(click);
    EXPECT_EQ(next.calls, (std::vector<std::string>{"LeftDown", "RightUp", "Enter"}));
    EXPECT_EQ(fallbackRuns, 2);

    target.SetFallbackRightClickAction(nullptr, false);
    EXPECT_TRUE(fallbackDeleted);
}

// The skin's content widget hosted by a light-widget adapter in a real window: the driver's
// clicks reach the right-click target in front of the widget's own handlers.
class InternalSkinLightWidget : public WidgetTest::CFixture {
protected:
    InternalSkinLightWidget() {
        top = WidgetTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0, 200, 120);
        content->SetSize({100, 80});
        delete widget->GetGraphicsWrapper().SetContent(content);
        adapter = std::make_unique<Tovik::GUI::CLightWidgetAdapter>(widget, true);
    }
    ~InternalSkinLightWidget() override {
        delete widget->GetGraphicsWrapper().SetContent(nullptr);
        adapter.reset();
        W::DestroyWindow(top);
    }

    W::HWND top = nullptr;
    CFillGraphics* content = new CFillGraphics;
    CInternalSkinLightWidget* widget = new CInternalSkinLightWidget;
    std::unique_ptr<Tovik::GUI::CLightWidgetAdapter> adapter;
};

TEST_F(InternalSkinLightWidget, ClicksRunTheSkinsRightClickAction) {
    ASSERT_TRUE(adapter->CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top)));
    adapter->SetVisible(true);
    const W::HWND window = adapter->GetHandle();
    EXPECT_EQ(widget->GetSize(), (C2DSize{100, 80}));

    int actionRuns = 0;
    int fallbackRuns = 0;
    auto& target = widget->GetSkinMouseTarget();
    target.SetFallbackRightClickAction(new CCountingCommand(fallbackRuns), true);
    driver.Click(window, {10, 10}, W::CTestDriver::EButton::Right);
    EXPECT_EQ(fallbackRuns, 1);

    target.SetRightClickAction(new CCountingCommand(actionRuns), true);
    struct SCase {
        W::CTestDriver::EButton button;
        bool control;
        int expectedRuns;
    };
    const SCase cases[] = {
        {W::CTestDriver::EButton::Right, false, 1},
        {W::CTestDriver::EButton::Left, false, 1}, // a plain left click is not a right click
        {W::CTestDriver::EButton::Left, true, 2},  // Control + left click is one
        {W::CTestDriver::EButton::Right, true, 3},
    };
    for (const SCase& c : cases) {
        driver.AdvanceTime(1000); // separate clicks, not double clicks
        if (c.control)
            driver.KeyDown(W::VK_CONTROL);
        driver.Click(window, {20, 20}, c.button);
        if (c.control)
            driver.KeyUp(W::VK_CONTROL);
        EXPECT_EQ(actionRuns, c.expectedRuns);
    }
    EXPECT_EQ(fallbackRuns, 1);

    // The content replaced in place: the widget shows the new size through the same graphics.
    auto* replacement = new CFillGraphics;
    replacement->SetSize({60, 40});
    Tovik::Graphics::I2DGraphics* old = widget->GetGraphicsWrapper().SetContent(replacement);
    EXPECT_EQ(old, content);
    delete old;
    replacement->SetSize({70, 50});
    EXPECT_EQ(widget->GetSize(), (C2DSize{70, 50}));
    delete widget->GetGraphicsWrapper().SetContent(nullptr);
    EXPECT_EQ(widget->GetSize(), (C2DSize{0, 0}));
    EXPECT_TRUE(widget->IsTransparent());
}

} // namespace
