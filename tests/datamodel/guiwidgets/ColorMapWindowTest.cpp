#include "datamodel/guiwidgets/GUICurveOverTimeColorMap.h"

#include "datamodel/guiwidgets/GraphTestSupport.h"
#include "graphics/drawing/ColorDrawer.h"
#include "graphics/widgets/GraphicsLightWidget.h"
#include "gui/GuiTestSupport.h"
#include "gui/lightwidgets/LightWidgetAdapter.h"
#include "gui/widgets/WidgetAdapter.h"

#include <gtest/gtest.h>

#include <cstdint>

// A curve-over-time colour map in a window: the window's own timers make it sample the curve and
// its repaints show the picture scrolling in from the right over the background.
namespace {

namespace W = Tovik::Platform::Win;
using Tovik::Core::C2DSize;
using Tovik::Core::CColor;
using Tovik::DataModel::GUIWidgets::CGUICurveOverTimeColorMap;
using Tovik::DataModel::GUIWidgets::CSquareCurve;

constexpr std::uint32_t kBackground = 0xFF282C34u;

std::uint32_t Opaque(std::uint32_t pixel) {
    return pixel | 0xFF000000u;
}

class CurveOverTimeColorMapWindow : public GuiTest::CFixture {};

TEST_F(CurveOverTimeColorMapWindow, TheWindowsTimerScrollsThePictureInFromTheRight) {
    CSquareCurve curve; // y = x², outlives the map
    const W::HWND top = GuiTest::CreateTestWindow(W::WS_POPUP | W::WS_VISIBLE, 0, 0, 200, 40);
    auto* background = new Tovik::Graphics::CColorDrawer(CColor(40, 44, 52), false);
    background->SetSize(C2DSize(200, 40));
    auto* root = new Tovik::GUI::LightWidgets::CGraphicsLightWidget(background, true);
    Tovik::GUI::CLightWidgetAdapter adapter(root, true);
    adapter.SetDoubleBuffered(2);
    adapter.SetPosition({0, 0});
    adapter.SetVisible(true);
    ASSERT_TRUE(adapter.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top)));

    auto* map = new CGUICurveOverTimeColorMap(&adapter.GetTimerProvider());
    map->GetDrawer().SetSize(C2DSize(200, 40));
    map->GetCurveViewer().Connect(&curve);
    root->InsertChild(map, true, nullptr);

    // After a second a fifth of the width is drawn; the rest still shows what lies beneath.
    driver.RunFor(1000);
    {
        const W::CImage image = driver.CaptureWindow(adapter.GetHandle());
        EXPECT_EQ(Opaque(image.GetPixel(199, 0)), 0xFFFFFFFFu); // x = 1 at the top
        EXPECT_EQ(Opaque(image.GetPixel(199, 39)), 0xFF000000u);
        EXPECT_EQ(Opaque(image.GetPixel(20, 20)), kBackground);
    }
    // After the duration the whole width shows the curve.
    driver.RunFor(4500);
    const W::CImage image = driver.CaptureWindow(adapter.GetHandle());
    for (int x : {0, 60, 199}) {
        EXPECT_EQ(Opaque(image.GetPixel(x, 0)), 0xFFFFFFFFu) << x;
        EXPECT_EQ(Opaque(image.GetPixel(x, 39)), 0xFF000000u) << x;
    }
    map->GetCurveViewer().Disconnect();
    W::DestroyWindow(top);
}

} // namespace
