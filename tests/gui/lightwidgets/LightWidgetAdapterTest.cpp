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

constexpr const char* kType = "Tovik::Test::LightText";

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
        adapter.reset();
        W::DestroyWindow(top);
    }

    void Create(CLightWidgetAdapter& widget, C2DPoint position) {
        widget.SetPosition(position);
        widget.SetVisible(true);
        ASSERT_TRUE(widget.CreateSystemObject(*host));
    }
    GUI::IInputManager& Manager() { return *root->GetLightWidgetHost(); }

    W::HWND top = nullptr;
    GUI::IWidget* host = nullptr;
    Log log;
    CLoggingWidget* root = new CLoggingWidget("root", log, {0, 0, 100, 80});
    CLoggingWidget child{"child", log, {20, 10, 30, 20}};
    std::unique_ptr<CLightWidgetAdapter> adapter =
        std::make_unique<CLightWidgetAdapter>(root, true);
};

TEST_F(LightWidgetAdapter, SizeAndEnabledStateFollowEachOtherBothWays) {
    EXPECT_EQ(adapter->GetSize(), (C2DSize{100, 80}));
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

    CCounter rootChanges(root->GetEnabledChangedEvent());
    CCounter adapterChanges(adapter->GetEnabledChangedEvent());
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
        W::GetUpdateRect(window, &pending, W::FALSE);
    };
    driver.CaptureWindow(top); // paints everything pending
    driver.Click(window, {25, 15});
    Log buttons;
    for (const std::string& entry : log)
        if (entry.rfind("child:Left", 0) == 0)
            buttons.push_back(entry);
    EXPECT_EQ(buttons, (Log{"child:LeftDown(5,5)", "child:LeftUp(5,5)", "child:LeftClick(5,5)"}));
    EXPECT_EQ(pending.left, 20);
    EXPECT_EQ(pending.top, 10);
    EXPECT_EQ(pending.right, 50);
    EXPECT_EQ(pending.bottom, 30);
    const W::CImage image = driver.CaptureWindow(top);
    EXPECT_EQ(image.GetPixel(10 + 35, 10 + 25) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(image.GetPixel(10 + 55, 10 + 25) & 0xFFFFFFu, 0x0000FFu);
    child.onEntry = nullptr;
}

} // namespace
