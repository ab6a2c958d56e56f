/*
 * Compares the pixels, messages and colours of default window painting with fixed expectations:
 * frames, background erasing, WM_PRINT and the colours given to controls. The painting tests share
 * a class with a teal brush, so a background pixel cannot pass for a frame or highlight pixel.
 * They pump the first paint away where it would disturb the result, cause one change, then read
 * single pixels. Colours from a captured image are opaque ARGB and are compared through Opaque,
 * while those read from a DC are plain COLORREF values and are compared directly.
 */
#include "BitmapTestSupport.h"
#include "WinTestSupport.h"

#include "support/WindowSystemTest.h"
#include "win/Gdi.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

using namespace Tovik::Platform::Win;
using WinTest::Calls;
using WinTest::Handler;
using WinTest::MakeWindow;

using DefaultPainting = CWindowSystemTest;

namespace {

constexpr COLORREF kTeal = 0x808000; // blue 0x80, green 0x80, red 0

// Swaps red and blue, because a COLORREF keeps red in its low byte and a captured pixel keeps blue
// there, and sets the alpha byte. kTeal 0x808000 becomes 0xFF008080.
std::uint32_t Opaque(COLORREF colour) {
    return 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// A scripted class whose background is a real brush, not a system colour.
const char* TealClass() {
    // The static runs the registration, and so creates the brush, on the first call only; later
    // tests in the same process get the same class name.
    static const char* const name =
        WinTest::RegisterScriptedClass("TovikPaintTeal", CreateSolidBrush(kTeal));
    return name;
}

} // namespace

TEST_F(DefaultPainting, TheFrameAndARealBrushBackgroundAreDrawnWhereTheyBelong) {
    // Caption style = border + dialog frame (3 px), caption 23 px, client edge 2 px, a vertical
    // scroll bar 17 px: the client starts at (5, 28).
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_VSCROLL, nullptr,
                                 {0, 0, 120, 80}, WS_EX_CLIENTEDGE, "Hi", TealClass());
    const CImage image = driver.CaptureWindow(hwnd, false);
    struct SProbe {
        POINT at;
        int colour;
    };
    // Points count from the window's outer corner. With a 3 px frame, a 23 px caption and a 2 px
    // client edge, row 27 is the last line of the client edge above the client, and columns 115
    // and 116 are the edge right of the scroll bar.
    const SProbe probes[] = {
        {{0, 0}, COLOR_WINDOWFRAME},  {{119, 79}, COLOR_WINDOWFRAME}, {{1, 40}, COLOR_BTNFACE},
        {{60, 15}, COLOR_BTNFACE},    {{3, 40}, COLOR_BTNSHADOW},     {{60, 27}, COLOR_BTNSHADOW},
        {{100, 40}, COLOR_SCROLLBAR}, {{116, 40}, COLOR_BTNSHADOW},
    };
    for (const SProbe& probe : probes)
        EXPECT_EQ(image.GetPixel(probe.at.x, probe.at.y), Opaque(GetSysColor(probe.colour)))
            << probe.at.x << ", " << probe.at.y;
    // The first and the last client pixel. The client ends before x = 120 - 3 - 2 - 17 = 98 and
    // before y = 80 - 3 - 2 = 75, so (97, 74) is its far corner.
    EXPECT_EQ(image.GetPixel(5, 28), Opaque(kTeal));
    EXPECT_EQ(image.GetPixel(97, 74), Opaque(kTeal));
    int title = 0; // dark pixels of the title at the left of the caption bar
    for (int y = 3; y < 26; ++y) {
        for (int x = 3; x < 40; ++x)
            title += (image.GetPixel(x, y) & 0xFF) < 0x80;
    }
    // A loose bound: it shows that text was drawn without depending on the exact glyph shapes.
    EXPECT_GT(title, 10);
    DestroyWindow(hwnd);
}

TEST_F(DefaultPainting, AParentRepaintOverAChildsBorderRedrawsTheChildsFrame) {
    // The parent does not clip its children, so its erase covers the child's border.
    const HWND parent =
        MakeWindow(nullptr, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 100, 100}, 0, "", TealClass());
    MakeWindow(nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, parent, {10, 10, 50, 50});
    // Lets the first paint finish, so that the child's border is already drawn and the
    // invalidation below is the change under test.
    driver.Pump();
    // Covers the child's corner pixel (10, 10) and the parent's own pixel (9, 9) beside it, so one
    // erase touches both probes.
    const RECT overBorder{5, 5, 12, 12};
    InvalidateRect(parent, &overBorder, TRUE);
    const CImage image = driver.CaptureWindow(parent);
    EXPECT_EQ(image.GetPixel(10, 10), Opaque(GetSysColor(COLOR_WINDOWFRAME)));
    EXPECT_EQ(image.GetPixel(9, 9), Opaque(kTeal));
    DestroyWindow(parent);
}

TEST_F(DefaultPainting, EraseNowErasesBeforeReturningAndLeavesThePaint) {
    struct SCase {
        LRESULT eraseAnswer; // from the window's own WM_ERASEBKGND; -1 leaves it to the default
        BOOL fErase;         // what the later BeginPaint reports
    };
    // With -1 the default procedure erases at once, so nothing is left to erase at paint time.
    // With 0 the window says it did not erase, so BeginPaint must still report fErase and the old
    // pixels stay.
    const SCase cases[] = {{-1, FALSE}, {0, TRUE}};
    for (const SCase& test : cases) {
        PAINTSTRUCT seen{};
        Handler handler = [&](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (message == WM_ERASEBKGND && test.eraseAnswer >= 0)
                return test.eraseAnswer;
            if (message == WM_PAINT) {
                // The window's first paint fills seen too; the paint after RedrawWindow overwrites
                // it, and that one is checked. BeginPaint also validates the window, without which
                // WM_PAINT would keep coming.
                BeginPaint(hwnd, &seen);
                EndPaint(hwnd, &seen);
                return 0;
            }
            return std::nullopt;
        };
        const HWND hwnd = MakeWindow(&handler, WS_POPUP | WS_VISIBLE, nullptr, {0, 0, 60, 40}, 0,
                                     "", TealClass());
        driver.Pump();
        const RECT area{10, 10, 30, 30};
        const HDC hdc = GetDC(hwnd);
        // A black mark under the area to be redrawn: teal at (15, 15) later means that the erase
        // happened, black that it did not.
        FillRect(hdc, &area, GetSysColorBrush(COLOR_WINDOWTEXT));
        ReleaseDC(hwnd, hdc);
        driver.Trace(hwnd, {WM_ERASEBKGND, WM_PAINT});
        RedrawWindow(hwnd, &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ERASENOW);
        driver.StopTrace();
        EXPECT_EQ(Calls(driver.TakeTrace()),
                  (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_ERASEBKGND}}));
        EXPECT_TRUE(GetUpdateRect(hwnd, nullptr, FALSE)); // WM_PAINT still to come
        // A second trace for the pump alone. It must hold just WM_PAINT in both cases, even where
        // the erase was declined.
        driver.Trace(hwnd, {WM_ERASEBKGND, WM_PAINT});
        driver.Pump();
        driver.StopTrace();
        EXPECT_EQ(Calls(driver.TakeTrace()),
                  (std::vector<std::pair<HWND, UINT>>{{hwnd, WM_PAINT}}));
        EXPECT_EQ(seen.fErase, test.fErase);
        EXPECT_EQ(driver.CaptureWindow(hwnd).GetPixel(15, 15),
                  Opaque(test.eraseAnswer < 0 ? kTeal : 0));
        // handler and seen live for one pass of the loop, so the window that calls them has to go
        // first.
        DestroyWindow(hwnd);
    }
}

TEST_F(DefaultPainting, PrintDrawsTheFrameTheClientAndTheChildrenAtTheirPlaces) {
    // The window is 60 x 40 and stands at (300, 300) on the screen, a place that must have no
    // effect on where the print lands.
    const HWND source = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE | WS_BORDER, nullptr,
                                   {300, 300, 360, 340}, 0, "", TealClass());
    MakeWindow(nullptr, WS_CHILD | WS_VISIBLE, source, {10, 5, 30, 15}, 0, "",
               WinTest::RegisterScriptedClass("TovikPaintHighlightBrush",
                                              reinterpret_cast<HBRUSH>(COLOR_HIGHLIGHT + 1)));
    driver.Pump();
    // Printed into a memory DC holding a bottom-up 24-bit section, as off-screen drawings do.
    const WinTest::CSectionDc section(100, 100, 24);
    const HDC hdc = section.dc;
    struct SCase {
        LPARAM flags;
        bool visible;
        COLORREF frame, client, child;
    };
    const COLORREF untouched = 0x0000FF;
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Each case drops something: the second the children, so teal shows in the child's place; the
    // third the frame, so the border pixels stay red; the last prints a hidden window with
    // PRF_CHECKVISIBLE, which must draw nothing.
    const SCase cases[] = {
        {PRF_NONCLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_CLIENT, true, frame, kTeal, highlight},
        {PRF_NONCLIENT | PRF_ERASEBKGND, true, frame, kTeal, kTeal},
        {PRF_ERASEBKGND | PRF_CHILDREN, true, untouched, kTeal, highlight},
        {PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_ERASEBKGND, false, untouched, untouched, untouched},
    };
    const HBRUSH red = CreateSolidBrush(untouched);
    for (const SCase& test : cases) {
        ShowWindow(source, test.visible ? SW_SHOWNA : SW_HIDE);
        const RECT all{0, 0, 100, 100};
        SetViewportOrgEx(hdc, 0, 0, nullptr);
        FillRect(hdc, &all, red);
        SetViewportOrgEx(hdc, 20, 20, nullptr); // the print lands where the caller's origin is
        SendMessageW(source, WM_PRINT, reinterpret_cast<WPARAM>(hdc), test.flags);
        // GetPixel takes logical coordinates, so the origin returns to zero before the probes,
        // which count from the section's corner.
        SetViewportOrgEx(hdc, 0, 0, nullptr);
        EXPECT_EQ(GetPixel(hdc, 20, 20), test.frame) << test.flags;
        EXPECT_EQ(GetPixel(hdc, 21, 21), test.client) << test.flags;
        EXPECT_EQ(GetPixel(hdc, 20 + 1 + 10, 20 + 1 + 5), test.child) << test.flags;
        // The child's last pixel: print origin 20, border 1, then 29 and 14 in client coordinates,
        // giving (50, 35).
        EXPECT_EQ(GetPixel(hdc, 20 + 1 + 29, 20 + 1 + 14), test.child) << test.flags;
        const bool outlined = test.visible && (test.flags & PRF_NONCLIENT);
        // The window's last pixel, as 20 + 60 - 1 = 79 and 20 + 40 - 1 = 59.
        EXPECT_EQ(GetPixel(hdc, 79, 59), outlined ? frame : untouched) << test.flags;
        EXPECT_EQ(GetPixel(hdc, 80, 60), untouched) << test.flags; // nothing beyond the window
    }
    DeleteObject(red);
    DestroyWindow(source);
}

// A parent that leaves a control's colour question to the default procedure gets the system
// defaults: window text on the window colour for edits, on the button face for statics.
TEST_F(DefaultPainting, DefaultControlColoursAreTheSystemOnes) {
    const HWND hwnd = MakeWindow(nullptr, WS_POPUP | WS_VISIBLE);
    const HDC hdc = GetDC(hwnd);
    const std::pair<UINT, int> cases[] = {{WM_CTLCOLOREDIT, COLOR_WINDOW},
                                          {WM_CTLCOLORSTATIC, COLOR_BTNFACE}};
    for (const auto& [message, background] : cases) {
        // Marker colours that differ from the expected ones, so the checks below pass only if the
        // default procedure set both colours itself.
        SetTextColor(hdc, 0x010203);
        SetBkColor(hdc, 0x040506);
        const LRESULT brush = DefWindowProcW(hwnd, message, reinterpret_cast<WPARAM>(hdc), 0);
        EXPECT_EQ(reinterpret_cast<HBRUSH>(brush), GetSysColorBrush(background)) << message;
        // SetTextColor and SetBkColor return the previous colour, which here is the one the
        // message left in the DC.
        EXPECT_EQ(SetTextColor(hdc, 0), GetSysColor(COLOR_WINDOWTEXT)) << message;
        EXPECT_EQ(SetBkColor(hdc, 0), GetSysColor(background)) << message;
    }
    ReleaseDC(hwnd, hdc);
    DestroyWindow(hwnd);
}
