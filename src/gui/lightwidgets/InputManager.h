#pragma once

namespace Tovik::GUI {

class ILightWidget;

// The host of a light-widget tree, as every widget of the tree reaches it through
// ILightWidget::GetLightWidgetHost: it holds the tree's keyboard focus and mouse capture, counts
// the drag sources and drop types of the tree for the native window, and must forget a widget
// that leaves the tree. Pointers are borrowed. Window thread only.
class IInputManager {
public:
    // Returns the previously focused widget; null gives the focus to nobody.
    virtual ILightWidget* SetFocusedWidget(ILightWidget* widget) = 0;
    virtual ILightWidget* GetFocusedWidget() = 0;
    // Re-evaluates automatic focus under the cursor after the tree changed.
    virtual void UpdateAutoFocus() = 0;
    // The widget that receives all mouse input while a button is down; returns the previous one.
    virtual ILightWidget* SetMouseCapture(ILightWidget* widget) = 0;
    virtual ILightWidget* GetMouseCapture() = 0;
    virtual bool HasMouseCapture(ILightWidget* widget) = 0;
    // Counted: widgets with drag sources entering (true) or leaving (false) the tree.
    virtual void EnableDragSource(bool enable) = 0;
    // Counted registration of a drop data type name.
    virtual void RegisterDropType(const char* type, bool add) = 0;
    // Drops every reference (focus, capture, hover) to a widget that leaves the tree.
    virtual void ForgetWidget(ILightWidget* widget) = 0;
    virtual ~IInputManager() = default;
};

} // namespace Tovik::GUI
