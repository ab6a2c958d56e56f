/*
 * Checks that a wrapper makes a supplied widget usable as a light widget, passing on sizes,
 * drawing, hit tests, mouse and keyboard input. A fake widget plays the drawer and both handlers
 * at once, records what arrives and answers from public fields that a test may change while the
 * wrapper holds it. The tests act on the wrapper's graphics and input targets, then read the
 * fake's records. The wrapper deletes the fake, so a test creates it with new and uses its plain
 * pointer only while the wrapper lives. Drawing is compared pixel by pixel with a picture made by
 * cairo.
 */
#include "appengine/skinui/custom/CustomWidgetWrapper.h"
#include "../../gui/DragDropTestSupport.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"
#include "win/Driver.h"
#include "win/Gdi.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Tovik::AppEngine;
using Tovik::Core::C2DSize;
namespace Win = Tovik::Platform::Win;

// A supplied widget that records what reaches it; its handlers answer as the test says.
class CFakeCustomWidget : public ICustomWidget,
                          public ICustomWidgetDrawer,
                          public ICustomWidgetKeyboardHandler,
                          public ICustomWidgetMouseHandler {
public:
    // The flag is written from the destructor, so it must outlive the widget; null means that
    // nobody asks.
    explicit CFakeCustomWidget(bool* deleted = nullptr)
        : m_deleted(deleted) {}
    ~CFakeCustomWidget() override {
        if (m_deleted)
            *m_deleted = true;
    }
    Tovik::Core::IMessageLog* SetMessageLog(Tovik::Core::IMessageLog* log) override {
        // The parameter hides the member of the same name; after the swap it holds the previous
        // log, which is what the caller gets back.
        std::swap(log, this->log);
        return log;
    }
    bool Link(IAppGuiConnect&) override { return true; }
    void Unlink() override { ++unlinks; }
    // The field is read on each call, so a test can take the drawer away or give it back under a
    // living wrapper.
    ICustomWidgetDrawer* GetDrawer() override { return hasDrawer ? this : nullptr; }
    ICustomWidgetKeyboardHandler* GetKeyboardHandler() override {
        return hasHandlers ? this : nullptr;
    }
    ICustomWidgetMouseHandler* GetMouseHandler() override { return hasHandlers ? this : nullptr; }

    int GetWidth() override { return preferredWidth; }
    int GetHeight() override { return preferredHeight; }
    void SetWidth(int width) override { givenWidth = width; }
    void SetHeight(int height) override { givenHeight = height; }
    void Draw(Win::HDC hdc, double scaleX, double scaleY) override {
        // Recorded before painting and even without a paint function, so the number of entries is
        // the number of Draw calls.
        drawScales.push_back({scaleX, scaleY});
        if (paint)
            paint(hdc);
    }
    bool IsTransparent() override { return false; }
    bool HitTest(int, int) override { return true; }

    bool WantsKey(const Tovik::GUI::IKeyEvent&) override { return answer; }
    bool OnKeyDown(const Tovik::GUI::IKeyEvent&) override { return answer; }
    bool OnKeyUp(const Tovik::GUI::IKeyEvent&) override { return answer; }
    void OnFocusGained(const Tovik::GUI::IEvent&) override {}
    void OnFocusLost(const Tovik::GUI::IEvent&) override {}

    // The mouse handlers all end here. The name is recorded whatever the answer, so a declined
    // event still shows in presses, in order of arrival.
    bool Press(const char* name) {
        presses.emplace_back(name);
        return answer;
    }
    bool OnLeftButtonDown(const Tovik::GUI::IMouseEvent&) override { return Press("down"); }
    bool OnLeftButtonUp(const Tovik::GUI::IMouseEvent&) override { return Press("up"); }
    bool OnLeftClick(const Tovik::GUI::IMouseEvent&) override { return Press("click"); }
    bool OnLeftDoubleClick(const Tovik::GUI::IMouseEvent&) override { return Press("double"); }
    bool OnRightButtonDown(const Tovik::GUI::IMouseEvent&) override { return Press("rdown"); }
    bool OnRightButtonUp(const Tovik::GUI::IMouseEvent&) override { return Press("rup"); }
    bool OnRightClick(const Tovik::GUI::IMouseEvent&) override { return Press("rclick"); }
    bool OnRightDoubleClick(const Tovik::GUI::IMouseEvent&) override { return Press("rdouble"); }
    bool OnMouseEnter(const Tovik::GUI::IMouseEvent&) override { return Press("enter"); }
    bool OnMouseMove(const Tovik::GUI::IMouseEvent&) override { return Press("move"); }
    bool OnMouseHover(const Tovik::GUI::IMouseEvent&) override { return Press("hover"); }
    bool OnMouseLeave(const Tovik::GUI::IEvent&) override { return Press("leave"); }
    bool OnMouseDrag(const Tovik::GUI::IMouseEvent&) override { return Press("drag"); }
    bool OnMouseWheel(const Tovik::GUI::IMouseWheelEvent&) override { return Press("wheel"); }

    bool hasDrawer = true;
    bool hasHandlers = true;
    bool answer = true;
    // -1 in either direction states no preference, and UpdateSize then leaves that direction as it
    // is.
    int preferredWidth = -1;
    int preferredHeight = -1;
    // A value no test sends, so that a 0 found here proves that SetWidth was called.
    int givenWidth = -100;
    int givenHeight = -100;
    int unlinks = 0;
    std::vector<std::pair<double, double>> drawScales;
    std::vector<std::string> presses;
    std::function<void(Win::HDC)> paint;
    Tovik::Core::IMessageLog* log = nullptr;

private:
    bool* m_deleted;
};

class CButtonCounter : public Tovik::Core::TIArgCommand<const Tovik::GUI::IMouseEvent&> {
public:
    void Execute(const Tovik::GUI::IMouseEvent&) override { ++count; }
    int count = 0;
};

class CKeyEvent : public Tovik::GUI::IKeyEvent {
public:
    const Tovik::GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
    Tovik::GUI::Keys::EVirtualKey GetKey() const override {
        return static_cast<Tovik::GUI::Keys::EVirtualKey>('A');
    }
    char GetChar() const override { return 'a'; }
    const char* GetText() const override { return "a"; }
    bool IsModifierKeyDown(int) const override { return false; }
    unsigned short GetRepeatCount() const override { return 1; }
};

TEST(CustomWidgetWrapper, SizesReachTheDrawerAndPreferencesKeepTheCurrentSize) {
    bool deleted = false;
    auto* widget = new CFakeCustomWidget(&deleted);
    {
        CCustomWidgetWrapper wrapper(widget);
        wrapper.GetGraphics().SetSize(C2DSize(0, 5));
        EXPECT_EQ(widget->givenWidth, 0);
        EXPECT_EQ(widget->givenHeight, 5);
        // A negative width becomes 0 while the height is taken as given: (-3, 7) is stored as (0,
        // 7).
        wrapper.GetGraphics().SetSize(C2DSize(-3, 7));
        EXPECT_EQ(widget->givenWidth, 0);
        EXPECT_EQ(wrapper.GetGraphics().GetSize(), C2DSize(0, 7));

        wrapper.GetGraphics().SetSize(C2DSize(30, 20));
        wrapper.UpdateSize(); // no preference: the size stays
        EXPECT_EQ(wrapper.GetGraphics().GetSize(), C2DSize(30, 20));
        // Only the height has a preference now, so (30, 20) becomes (30, 50), and the new height
        // is also handed to the drawer.
        widget->preferredHeight = 50;
        wrapper.UpdateSize();
        EXPECT_EQ(wrapper.GetGraphics().GetSize(), C2DSize(30, 50));
        EXPECT_EQ(widget->givenHeight, 50);

        // Disconnecting unlinks the widget but does not delete it; that happens when the wrapper
        // goes at the end of the block, which is why the flag lives outside it.
        wrapper.Disconnect();
        EXPECT_EQ(widget->unlinks, 1);
        EXPECT_FALSE(deleted);
    }
    EXPECT_TRUE(deleted);
}

TEST(CustomWidgetWrapper, WithoutADrawerTheWidgetIsInvisibleAndNeverHit) {
    auto* widget = new CFakeCustomWidget;
    widget->hasDrawer = false;
    CCustomWidgetWrapper wrapper(widget);
    EXPECT_TRUE(wrapper.GetGraphics().IsTransparent());
    EXPECT_FALSE(wrapper.GetGraphics().HitTest({1, 1}));
    EXPECT_FALSE(wrapper.GetGraphics().SetOpacity(0.5));
    // The wrapper asks for the drawer again instead of remembering its absence, so the fake's own
    // answers, opaque and hit, now come through.
    widget->hasDrawer = true;
    EXPECT_FALSE(wrapper.GetGraphics().IsTransparent());
    EXPECT_TRUE(wrapper.GetGraphics().HitTest({1, 1}));
}

TEST(CustomWidgetWrapper, InputReachesTheLightWidgetOnlyWhenTheHandlerDeclines) {
    auto* widget = new CFakeCustomWidget;
    CCustomWidgetWrapper wrapper(widget);
    CButtonCounter buttons;
    wrapper.GetMouseButtonEvent().AddListener(&buttons);
    DragDropTest::CMouseEvent press;

    // The handler accepts the press, so the button event of the light widget stays silent.
    wrapper.GetMouseTarget().OnLeftButtonDown(press);
    EXPECT_EQ(buttons.count, 0);
    widget->answer = false;
    wrapper.GetMouseTarget().OnLeftButtonDown(press);
    EXPECT_EQ(buttons.count, 1);
    // With no handler the press goes straight to the light widget: the counter rises to 2, but the
    // fake records nothing, leaving two "down" entries for three presses.
    widget->hasHandlers = false;
    wrapper.GetMouseTarget().OnLeftButtonDown(press);
    EXPECT_EQ(buttons.count, 2);
    EXPECT_EQ(widget->presses, (std::vector<std::string>{"down", "down"}));
    // The counter is declared after the wrapper and so is destroyed first; without this the event
    // would be left with a dangling listener.
    wrapper.GetMouseButtonEvent().RemoveListener(&buttons);

    // The handler's answer to WantsKey stands, whatever the light widget would say.
    widget->hasHandlers = true;
    CKeyEvent key;
    widget->answer = false;
    EXPECT_FALSE(wrapper.GetKeyboardTarget().WantsKey(key));
    widget->answer = true;
    EXPECT_TRUE(wrapper.GetKeyboardTarget().WantsKey(key));
}

// A 32-bit bitmap with a draw surface over it.
struct STarget {
    explicit STarget(const C2DSize& size)
        : bitmap(size, 32)
        , surface(bitmap.CreateDrawSurface()) {}
    // Flushing first brings pending drawing into the bitmap's memory. Rows of 32-bit pixels need
    // no padding, so the index is y * width + x: (3, 2) in a bitmap 60 wide is pixel 123. The
    // point must lie inside the bitmap.
    std::uint32_t Pixel(int x, int y) {
        surface->Flush();
        const auto* pixels = static_cast<const std::uint32_t*>(bitmap.GetData());
        return pixels[y * bitmap.GetSize().width + x];
    }
    // Declared before the surface, so that it exists when the surface is created over it and is
    // destroyed after it.
    Tovik::Graphics::CDIBBitmap bitmap;
    std::unique_ptr<Tovik::Graphics::IDrawSurface> surface;
};

TEST(CustomWidgetWrapper, DrawsThroughTheDeviceContextWhereCairoWould) {
    auto* widget = new CFakeCustomWidget;
    // A filled rectangle and a one-pixel line, in the widget's coordinates.
    widget->paint = [](Win::HDC hdc) {
        // GDI colours hold red in the lowest byte, so 0x0000FF is red and 0xFF0000 below is blue.
        Win::HBRUSH red = Win::CreateSolidBrush(0x0000FF);
        // The right and bottom edges are exclusive: 25 - 5 by 15 - 5 gives the 20 by 10 rectangle
        // that cairo fills below.
        const Win::RECT box{5, 5, 25, 15};
        Win::FillRect(hdc, &box, red);
        Win::DeleteObject(red);
        Win::HPEN blue = Win::CreatePen(Win::PS_SOLID, 1, 0xFF0000);
        Win::HGDIOBJ previous = Win::SelectObject(hdc, blue);
        Win::MoveToEx(hdc, 0, 20, nullptr);
        // LineTo leaves out its end point, so the line covers x from 0 to 29, the same pixels as
        // cairo's rectangle 30 wide and 1 high.
        Win::LineTo(hdc, 30, 20);
        // The old pen goes back first, because a pen must not be deleted while it is selected into
        // a device context.
        Win::SelectObject(hdc, previous);
        Win::DeleteObject(blue);
    };
    CCustomWidgetWrapper wrapper(widget);
    STarget target({60, 40});
    // The widget knows nothing of this offset; its box at (5, 5) has to land at (15, 13), as it
    // does under cairo_translate.
    target.surface->GetTransform().Translate(10, 8);
    wrapper.GetGraphics().Draw(*target.surface);
    ASSERT_EQ(widget->drawScales.size(), 1u);
    EXPECT_EQ(widget->drawScales[0], std::make_pair(1.0, 1.0));

    cairo_surface_t* expected = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 40);
    cairo_t* cr = cairo_create(expected);
    cairo_translate(cr, 10, 8);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 5, 5, 20, 10);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 0, 20, 30, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(expected);

    Win::CImage drawn(60, 40);
    Win::CImage reference(60, 40);
    const auto* data = cairo_image_surface_get_data(expected);
    // The stride counts bytes, not pixels, so the row offset is added to the byte pointer before
    // the cast to 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(expected);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            // GDI leaves alpha alone: compare colours only.
            drawn.SetPixel(x, y, target.Pixel(x, y) & 0xFFFFFF);
            reference.SetPixel(
                x, y, reinterpret_cast<const std::uint32_t*>(data + y * stride)[x] & 0xFFFFFF);
        }
    }
    // The pixel data belongs to the surface, so it can go only after the copying loop.
    cairo_surface_destroy(expected);
    const Win::SImageDifference difference = Win::Compare(drawn, reference, 2);
    EXPECT_EQ(difference.pixelsOverTolerance, 0);
    EXPECT_LE(difference.largest, 2);
}

TEST(CustomWidgetWrapper, TheSurfaceScaleReachesTheDrawer) {
    auto* widget = new CFakeCustomWidget;
    CCustomWidgetWrapper wrapper(widget);
    STarget target({40, 40});
    // No paint function is set here: the scale handed to Draw is all that is checked.
    target.surface->GetTransform().Scale(2, 2);
    wrapper.GetGraphics().Draw(*target.surface);
    ASSERT_EQ(widget->drawScales.size(), 1u);
    EXPECT_EQ(widget->drawScales[0], std::make_pair(2.0, 2.0));
}

} // namespace
