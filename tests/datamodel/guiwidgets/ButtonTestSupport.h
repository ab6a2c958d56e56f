#pragma once

#include "WidgetInputTestSupport.h"
#include "gui/lightwidgets/LightWidgetTestSupport.h"

// A button-like light widget hosted as far as its controls ask (mouse capture, focus) and driven
// through its light targets, as the tree's host drives them.
namespace WidgetInputTest {

class CButtonDriver {
public:
    explicit CButtonDriver(Tovik::GUI::CLightWidget& widget)
        : m_widget(widget) {
        m_widget.SetHost(&hostWidget, &input);
    }
    ~CButtonDriver() { m_widget.SetHost(nullptr, nullptr); }
    CButtonDriver(const CButtonDriver&) = delete;
    CButtonDriver& operator=(const CButtonDriver&) = delete;

    Tovik::GUI::IMouseTarget& Mouse() { return m_widget.GetMouseTarget(); }
    Tovik::GUI::IKeyboardTarget& Keys() { return m_widget.GetKeyboardTarget(); }

    // The press takes the mouse capture; the release over the widget that holds it is a click.
    void Press(unsigned modifiers = 0) {
        input.capture = &m_widget;
        Mouse().OnLeftButtonDown(CMouse({1, 1}, modifiers));
    }
    void Release(unsigned modifiers = 0) {
        const CMouse event({1, 1}, modifiers);
        Mouse().OnLeftButtonUp(event);
        if (input.capture == &m_widget)
            Mouse().OnLeftClick(event);
        input.capture = nullptr;
    }
    void Click(unsigned modifiers = 0) {
        Press(modifiers);
        Release(modifiers);
    }
    void RightClick() {
        input.capture = &m_widget;
        const CMouse event({1, 1});
        Mouse().OnRightButtonDown(event);
        Mouse().OnRightButtonUp(event);
        Mouse().OnRightClick(event);
        input.capture = nullptr;
    }
    // Leaving with the capture kept (a button still held) or lost.
    void Leave(bool keepCapture = true) {
        if (!keepCapture)
            input.capture = nullptr;
        Mouse().OnMouseLeave(CMouse({0, 0}));
    }
    void Enter() { Mouse().OnMouseEnter(CMouse({1, 1})); }
    void Key(const CKey& key) {
        Keys().OnKeyDown(key);
        Keys().OnKeyUp(key);
    }

    LightWidgetTest::CFakeHostWidget hostWidget;
    LightWidgetTest::CFakeInputManager input;

private:
    Tovik::GUI::CLightWidget& m_widget;
};

} // namespace WidgetInputTest
