/*
 * Provides a child-window widget whose behaviour a test sets through public fields and whose
 * records it reads back from them. The widget hands out its own content graphics and its recording
 * mouse and keyboard targets, or falls back to the base class's targets. Window options are read
 * when the window is created, the other switches at each call.
 */
#pragma once

#include "WidgetTestSupport.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/widgets/Widget.h"

#include <functional>
#include <string>
#include <vector>

// A child-window widget for the tests, with a mouse and a keyboard target that record what
// reaches them, and content graphics that fill their area with one colour.
namespace WidgetTest {

// Lists button events, enter and leave in the order they arrive. Moves, hovers and wheel turns are
// dropped, so the list does not depend on how many moves a test happens to cause.
class CRecordingMouseTarget : public Tovik::GUI::IMouseTarget {
public:
    using IMouseEvent = Tovik::GUI::IMouseEvent;
    void OnLeftButtonDown(const IMouseEvent&) override { calls.push_back("LeftDown"); }
    void OnLeftButtonUp(const IMouseEvent&) override { calls.push_back("LeftUp"); }
    void OnLeftClick(const IMouseEvent&) override { calls.push_back("LeftClick"); }
    void OnLeftDoubleClick(const IMouseEvent&) override { calls.push_back("LeftDouble"); }
    void OnRightButtonDown(const IMouseEvent&) override { calls.push_back("RightDown"); }
    void OnRightButtonUp(const IMouseEvent&) override { calls.push_back("RightUp"); }
    void OnRightClick(const IMouseEvent&) override { calls.push_back("RightClick"); }
    void OnRightDoubleClick(const IMouseEvent&) override { calls.push_back("RightDouble"); }
    void OnMouseEnter(const IMouseEvent&) override { calls.push_back("Enter"); }
    void OnMouseMove(const IMouseEvent&) override {}
    void OnMouseHover(const IMouseEvent&) override {}
    void OnMouseLeave(const Tovik::GUI::IEvent&) override { calls.push_back("Leave"); }
    // Returns false, so a drag is reported as not handled here.
    bool OnMouseDrag(const IMouseEvent&) override { return false; }
    void OnMouseWheel(const Tovik::GUI::IMouseWheelEvent&) override {}

    std::vector<std::string> calls;
};

class CRecordingKeyboardTarget : public Tovik::GUI::IKeyboardTarget {
public:
    void OnKeyDown(const Tovik::GUI::IKeyEvent& event) override { downs.push_back(event.GetKey()); }
    void OnKeyUp(const Tovik::GUI::IKeyEvent&) override {}
    void OnHotKey(const Tovik::GUI::IHotKeyEvent&) override {}
    // With no function set the answer is false; calling an empty std::function would throw.
    bool WantsKey(const Tovik::GUI::IKeyEvent& event) override { return wants && wants(event); }
    void OnFocusGained(const Tovik::GUI::IEvent&) override {}
    void OnFocusLost(const Tovik::GUI::IEvent&) override {}

    std::function<bool(const Tovik::GUI::IKeyEvent&)> wants;
    std::vector<Tovik::GUI::Keys::EVirtualKey> downs;
};

// Fills its area with one colour (or draws what `draw` draws); counts its draws. Hit only inside
// `shape` when one is set.
class CFillGraphics : public Tovik::Graphics::C2DGraphicsBase {
public:
    // The draw is counted first, so a custom `draw` counts too. That function replaces the fill
    // and does not add to it.
    void Draw(Tovik::Graphics::IDrawSurface& surface) override {
        ++draws;
        if (draw) {
            draw(surface);
            return;
        }
        surface.GetSource().SetRGB(red, green, blue);
        surface.FillRectangle(Tovik::Core::C2DRectangle({0, 0}, GetSize()));
    }
    // A shape without width stands for no shape, and then any point is a hit. Otherwise the right
    // and bottom edges are outside: x = 10 with width 20 takes 10 up to, but not including, 30.
    bool HitTest(const Tovik::Core::C2DPoint& point) override {
        return shape.width <= 0 || (point.x >= shape.x && point.x < shape.x + shape.width &&
                                    point.y >= shape.y && point.y < shape.y + shape.height);
    }
    bool IsTransparent() override { return transparent; }

    double red = 0, green = 0, blue = 1;
    // Changes what IsTransparent reports and nothing else; the fill is drawn the same way.
    bool transparent = false;
    Tovik::Core::C2DRectangle shape;
    std::function<void(Tovik::Graphics::IDrawSurface&)> draw;
    int draws = 0;
};

class CChildWidget : public Tovik::GUI::CWidget {
public:
    // Uses doubleClicks and classStyle at this moment, so a test has to set them before the window
    // is created.
    bool CreateSystemObject(Tovik::GUI::IWidget& parent) override {
        return CreateChildWindow(parent, false, doubleClicks, classStyle);
    }
    // Returns null to stand for a widget without content. Otherwise the pointer is to a member and
    // is valid as long as the widget.
    Tovik::Graphics::I2DGraphics* GetContentGraphics() override {
        if (!withContent)
            return nullptr;
        return &content;
    }
    // Decided at each call, so a test can switch ownTargets later and get the base class's target
    // from then on.
    Tovik::GUI::IMouseTarget& GetMouseTarget() override {
        return ownTargets ? mouse : CWidget::GetMouseTarget();
    }
    Tovik::GUI::IKeyboardTarget& GetKeyboardTarget() override {
        return ownTargets ? keyboard : CWidget::GetKeyboardTarget();
    }

    bool doubleClicks = false;
    unsigned classStyle = 0;
    bool withContent = true;
    bool ownTargets = true;
    CFillGraphics content;
    CRecordingMouseTarget mouse;
    CRecordingKeyboardTarget keyboard;
};

} // namespace WidgetTest
