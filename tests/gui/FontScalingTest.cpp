/*
 * Checks that fonts are cloned between logical size and the scale of a window's monitor, with one
 * window at 144 DPI and one at 96. The fixture sets monitors and thread awareness before the test
 * creates its windows, since a window takes its awareness at creation. Without the DPI table the
 * test is skipped.
 */
#include "gui/FontScaling.h"

#include "GuiTestSupport.h"
#include "graphics/drawing/Font.h"
#include "graphics/drawing/FontManager.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;
using namespace Tovik::Graphics;

class FontScaling : public CFixture {
protected:
    void SetUp() override {
        if (!HasDpiTable())
            GTEST_SKIP() << "runs with the per-monitor DPI table";
        driver.SetMonitors({{{0, 0, 1920, 1080}, 96, true}, {{1920, 0, 3840, 1080}, 144, false}});
        Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    }
};

TEST_F(FontScaling, ClonesForTheWindowsScaleAndBack) {
    // x = 2000 puts this window on the second monitor, at a scale of 144 / 96 = 1.5.
    const Win::HWND highDpi = CreateTestWindow(Win::WS_POPUP, 2000, 100, 300, 200);
    const Win::HWND normal = CreateTestWindow(Win::WS_POPUP, 100, 100, 300, 200);
    CFontDescription description;
    description.SetFaceName("DejaVu Sans");
    description.SetSize(12, 0);
    CSharedFont font(CFontManager::GetInstance(), description);

    // The caller owns the returned clone. The size becomes 12 * 1.5 = 18, and the source font
    // keeps its 12.
    std::unique_ptr<IFont> scaled(ScaleFontForWindow(highDpi, &font));
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->GetDescription().GetSize(), 18);
    EXPECT_EQ(scaled->GetDescription().GetSizeMode(), 0);
    EXPECT_EQ(font.GetDescription().GetSize(), 12);
    // 18 / 1.5 = 12, so the whole description, not just the size, must match the original again.
    std::unique_ptr<IFont> back(UnscaleFontForWindow(highDpi, scaled.get()));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(AreFontDescriptionsEqual(back->GetDescription(), font.GetDescription()));

    // At a scale of 1 there is nothing to convert, and null tells the caller to go on using the
    // font it has. A null font also gives null.
    EXPECT_EQ(ScaleFontForWindow(normal, &font), nullptr);
    EXPECT_EQ(UnscaleFontForWindow(normal, &font), nullptr);
    EXPECT_EQ(ScaleFontForWindow(highDpi, nullptr), nullptr);
    Win::DestroyWindow(highDpi);
    Win::DestroyWindow(normal);
}

} // namespace
