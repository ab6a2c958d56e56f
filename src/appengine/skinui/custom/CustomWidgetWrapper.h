#pragma once

#include "appengine/skinui/custom/CustomWidget.h"
#include "core/Disconnect.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::AppEngine {

// The graphics of a custom widget: its drawer draws through the surface's device context, placed
// and clipped as the surface is; without a drawer the widget is invisible, transparent and never
// hit. Opacity is left to buffering. Borrows the widget; the window thread only.
class CCustomWidgetGraphics : public Graphics::C2DGraphicsBase {
public:
    explicit CCustomWidgetGraphics(ICustomWidget* widget)
        : m_widget(widget) {}
    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double) override { return false; }
    bool IsTransparent() override;
    // The drawer learns every size given (sides below 1 as 0).
    void SetSize(const Core::C2DSize& size) override;

private:
    ICustomWidgetDrawer* GetDrawer() const { return m_widget ? m_widget->GetDrawer() : nullptr; }
    ICustomWidget* m_widget;
};

// The widget's keyboard handler first, the light widget's own target for what it leaves.
class CCustomWidgetKeyboardHandler : public GUI::CKeyboardTarget {
public:
    CCustomWidgetKeyboardHandler(ICustomWidget* widget, GUI::IKeyboardTarget& next)
        : CKeyboardTarget(&next)
        , m_widget(widget) {}
    void OnKeyDown(const GUI::IKeyEvent& event) override;
    void OnKeyUp(const GUI::IKeyEvent& event) override;
    bool WantsKey(const GUI::IKeyEvent& event) override;
    void OnFocusGained(const GUI::IEvent& event) override;
    void OnFocusLost(const GUI::IEvent& event) override;

private:
    ICustomWidgetKeyboardHandler* GetHandler() const {
        return m_widget ? m_widget->GetKeyboardHandler() : nullptr;
    }
    ICustomWidget* m_widget;
};

// The widget's mouse handler first; an event it does not handle goes on to the light widget's
// own target.
class CCustomWidgetMouseHandler : public GUI::CMouseTarget {
public:
    CCustomWidgetMouseHandler(ICustomWidget* widget, GUI::IMouseTarget& next)
        : CMouseTarget(&next)
        , m_widget(widget) {}
    void OnLeftButtonDown(const GUI::IMouseEvent& event) override;
    void OnLeftButtonUp(const GUI::IMouseEvent& event) override;
    void OnLeftClick(const GUI::IMouseEvent& event) override;
    void OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
    void OnRightButtonDown(const GUI::IMouseEvent& event) override;
    void OnRightButtonUp(const GUI::IMouseEvent& event) override;
    void OnRightClick(const GUI::IMouseEvent& event) override;
    void OnRightDoubleClick(const GUI::IMouseEvent& event) override;
    void OnMouseEnter(const GUI::IMouseEvent& event) override;
    void OnMouseMove(const GUI::IMouseEvent& event) override;
    void OnMouseHover(const GUI::IMouseEvent& event) override;
    void OnMouseLeave(const GUI::IEvent& event) override;
    bool OnMouseDrag(const GUI::IMouseEvent& event) override;
    void OnMouseWheel(const GUI::IMouseWheelEvent& event) override;

private:
    ICustomWidgetMouseHandler* GetHandler() const {
        return m_widget ? m_widget->GetMouseHandler() : nullptr;
    }
    ICustomWidget* m_widget;
};

// The light widget that places a supplied widget in a skin: its graphics, its input handlers in
// front of the light widget's own, and the notifier the widget redraws and resizes itself with.
// Disconnect unlinks the widget from the model.
//
// Owns the custom widget (deleted with the wrapper). The window thread only.
class CCustomWidgetWrapper : public GUI::CLightWidget,
                             public IAppGuiNotifier,
                             public virtual Core::IDisconnect {
public:
    explicit CCustomWidgetWrapper(ICustomWidget* widget);
    ~CCustomWidgetWrapper() override;

    ICustomWidget* GetCustomWidget() const { return m_widget; }

    GUI::IKeyboardTarget& GetKeyboardTarget() override { return m_keyboardTarget; }
    GUI::IMouseTarget& GetMouseTarget() override { return m_mouseTarget; }
    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    using GUI::CLightWidget::GetGraphics;

    void Disconnect() override;

    void InvalidateRect(int x, int y, int width, int height) override;
    void UpdateSize() override;

private:
    ICustomWidget* m_widget;
    CCustomWidgetGraphics m_graphics;
    CCustomWidgetMouseHandler m_mouseTarget;
    CCustomWidgetKeyboardHandler m_keyboardTarget;
};

} // namespace Tovik::AppEngine
