/*
 * Tests the object that keeps a control's logical font, in units of 96 DPI, beside the native font
 * scaled for the window's monitor. A plain static window receives the fonts, and WM_GETFONT tells
 * which handle it really holds. The tests set a font, replace it behind the object's back or
 * change the monitor's DPI, then read it back and check sizes, handles and whether the handles are
 * still alive. Several run at scale 1.5 and at scale 1, because at scale 1 the logical font itself
 * goes to the window and there is no native one.
 */
#include "gui/controls/NativeControlFont.h"

#include "ControlTestSupport.h"
#include "graphics/drawing/Font.h"
#include "graphics/drawing/FontDescription.h"
#include "win/Fonts.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ControlTest;
using namespace Tovik::Graphics;
using Tovik::GUI::CNativeControlFont;

// A bare "Static" window in the parent, at 96 or 144 DPI.
class NativeControlFont : public CControlFixture {
protected:
    // GTEST_SKIP and the assertions return from this method only, so a caller that passes true has
    // to check IsSkipped before using the window.
    void Make(bool highDpi) {
        if (highDpi && !HasDpiTable())
            GTEST_SKIP() << "runs with the per-monitor DPI table";
        MakeParent(highDpi);
        window = Win::CreateWindowExA(0, Win::WC_STATICA, "", Win::WS_CHILD, 0, 0, 50, 20,
                                      parent.GetHandle(), nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    Win::HFONT WindowFont() const {
        return reinterpret_cast<Win::HFONT>(Win::SendMessageW(window, Win::WM_GETFONT, 0, 0));
    }
    // GetObjectW returns 0 for a handle that no longer names a GDI object, which reveals a font
    // that was deleted.
    static bool IsLiveFont(Win::HFONT font) {
        Win::LOGFONTW record{};
        return Win::GetObjectW(font, sizeof record, &record) > 0;
    }
    static std::unique_ptr<CFont> MakeFont(int size) {
        CFontDescription description;
        description.SetFaceName("DejaVu Sans");
        description.SetSize(size, 0);
        return std::make_unique<CFont>(description);
    }

    Win::HWND window = nullptr;
};

TEST_F(NativeControlFont, SetsAFontScaledToTheWindowOrTheLogicalFontItself) {
    for (const bool highDpi : {true, false}) {
        SCOPED_TRACE(highDpi ? "scale 1.5" : "scale 1");
        Make(highDpi);
        if (IsSkipped())
            return;
        CNativeControlFont font;
        // The font passed in is a temporary that is gone after this statement, so the checks below
        // read what the object holds by itself.
        font.SetFont(*MakeFont(12), window);
        ASSERT_NE(font.GetLogicalFont(), nullptr);
        EXPECT_EQ(font.GetLogicalFont()->GetDescription().GetSize(), 12);
        if (highDpi) {
            ASSERT_NE(font.GetNativeFont(), nullptr);
            // 12 * 144 / 96 = 18.
            EXPECT_EQ(font.GetNativeFont()->GetDescription().GetSize(), 18);
            EXPECT_EQ(WindowFont(), font.GetNativeFont()->GetSystemFont());
        } else {
            EXPECT_EQ(font.GetNativeFont(), nullptr);
            EXPECT_EQ(WindowFont(), font.GetLogicalFont()->GetSystemFont());
        }
        // Reading it back changes nothing the window shows.
        const Win::HFONT shown = WindowFont();
        // Gives the logical 12 even where the window holds the font of size 18.
        EXPECT_EQ(font.GetFont(window)->GetDescription().GetSize(), 12);
        EXPECT_EQ(WindowFont(), shown);
        EXPECT_TRUE(IsLiveFont(shown));
        // Takes the child windows with it. The pointer is then cleared so that TearDown does not
        // destroy the window a second time if the loop ends here.
        Win::DestroyWindow(top);
        top = nullptr;
    }
}

TEST_F(NativeControlFont, WithoutFontTheWindowGetsTheDefaultFont) {
    Make(false);
    CNativeControlFont font;
    // A null window is accepted and leaves the object without a font; the default is taken on the
    // first call with a real window.
    font.ApplyToWindow(nullptr);
    EXPECT_EQ(font.GetLogicalFont(), nullptr);
    font.ApplyToWindow(window);
    ASSERT_NE(font.GetLogicalFont(), nullptr);
    EXPECT_TRUE(AreFontDescriptionsEqual(font.GetLogicalFont()->GetDescription(),
                                         GetDefaultFont().GetDescription()));
    EXPECT_EQ(WindowFont(), font.GetLogicalFont()->GetSystemFont());
}

TEST_F(NativeControlFont, FollowsAFontSetFromOutsideAndNeverDeletesIt) {
    for (const bool highDpi : {true, false}) {
        SCOPED_TRACE(highDpi ? "scale 1.5" : "scale 1");
        Make(highDpi);
        if (IsSkipped())
            return;
        // Declared outside the inner block so that it outlives the font object; the check after
        // the block then sees whether that object's destructor deleted a handle it did not own.
        std::unique_ptr<CFont> outside = MakeFont(24);
        const Win::HFONT handle = outside->GetSystemFont();
        {
            CNativeControlFont font;
            font.SetFont(*MakeFont(12), window);
            Win::SendMessageW(window, Win::WM_SETFONT, reinterpret_cast<Win::WPARAM>(handle), 0);
            IFont* logical = font.GetFont(window);
            ASSERT_NE(logical, nullptr);
            // The outside font counts as already scaled: 24 * 96 / 144 = 16 at scale 1.5, and 24
            // unchanged at scale 1.
            EXPECT_EQ(logical->GetDescription().GetSize(), highDpi ? 16 : 24);
            // The borrowed handle sits in the native font when there is scaling and in the logical
            // font when there is none.
            const IFont* wrapper = highDpi ? font.GetNativeFont() : font.GetLogicalFont();
            ASSERT_NE(wrapper, nullptr);
            EXPECT_EQ(const_cast<IFont*>(wrapper)->GetSystemFont(), handle);
            // A second read finds the same font: nothing is rebuilt.
            EXPECT_EQ(font.GetFont(window), logical);
            // Applying again scales the borrowed font (at scale 1 sets it again) and keeps it.
            font.ApplyToWindow(window);
            EXPECT_EQ(WindowFont() == handle, !highDpi);
        }
        EXPECT_TRUE(IsLiveFont(handle));
        Win::DestroyWindow(top);
        top = nullptr;
    }
}

TEST_F(NativeControlFont, RebuildsAroundItsOwnNativeFontWithoutDestroyingIt) {
    Make(true);
    if (IsSkipped())
        return;
    CNativeControlFont font;
    font.SetFont(*MakeFont(12), window);
    const Win::HFONT shown = WindowFont();
    // The monitor goes to 192 DPI while the window keeps the font made for 144.
    driver.SetMonitorDpi(Win::MonitorFromWindow(top, Win::MONITOR_DEFAULTTONEAREST), 192);
    IFont* logical = font.GetFont(window);
    ASSERT_NE(logical, nullptr);
    // The window still holds the font of size 18, now read at 192 DPI: 18 * 96 / 192 = 9.
    EXPECT_EQ(logical->GetDescription().GetSize(), 9);
    EXPECT_EQ(WindowFont(), shown);
    // The object made this handle itself, yet must not delete it while rebuilding, since the
    // window still uses it.
    EXPECT_TRUE(IsLiveFont(shown));
    ASSERT_NE(font.GetNativeFont(), nullptr);
    EXPECT_EQ(const_cast<IFont*>(font.GetNativeFont())->GetSystemFont(), shown);
}

} // namespace
