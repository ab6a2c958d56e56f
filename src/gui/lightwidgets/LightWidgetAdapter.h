#pragma once

#include "core/Command.h"
#include "core/Ownership.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/lightwidgets/LightWidgetInputManager.h"
#include "gui/widgets/Widget.h"

namespace Tovik::GUI {

class ILightWidget;

// The native child-window widget that shows one light-widget tree: it paints the root's recursive
// graphics as its content, hands its window's mouse and keyboard input to the tree's input
// manager, registers the tree's drag sources and drop types with its window, and keeps its size
// and enabled state and the root's in step (both ways; the setters on either side change nothing
// when the value is the same, so the two directions do not call each other again).
//
// Ownership: the root is a constructor argument, deleted with the adapter when owned; it stays
// attached for the adapter's life and is detached (no host widget, no host) when the adapter
// goes. The window is created later through the widget's creation operations.
// The window's thread only; nothing is locked.
class CLightWidgetAdapter : public CWidget, public virtual IWidgetEventsTarget {
public:
    using CInputManager = CLightWidgetInputManager;
    using CMouseTarget = CLightWidgetHostMouseTarget;
    using CKeyboardTarget = CLightWidgetHostKeyboardTarget;

    CLightWidgetAdapter(ILightWidget* root, bool owned);
    ~CLightWidgetAdapter() override;
    CLightWidgetAdapter(const CLightWidgetAdapter&) = delete;
    CLightWidgetAdapter& operator=(const CLightWidgetAdapter&) = delete;

    ILightWidget* GetRootLightWidget() const { return m_root.Get(); }
    // Empties the tree before its owner rebuilds it: no focus, capture or hover stays behind, and
    // the root's children are removed (the owned ones deleted).
    void ClearContent();

    // CWidget
    IWidgetEventsTarget& GetEventsHandler() override { return *this; }
    bool CreateSystemObject(IWidget& parent) override;
    Graphics::I2DGraphics* GetContentGraphics() override;
    IMouseTarget& GetMouseTarget() override { return m_mouseTarget; }
    IKeyboardTarget& GetKeyboardTarget() override { return m_keyboardTarget; }
    // Mouse input passes through the window where no light widget takes it.
    bool IsMouseHitAt(const Core::C2DPoint& point) override;
    void OnDragCaptureLost() override { m_inputManager.SetMouseCapture(nullptr); }

    // IWidgetBase
    void SetMouseSensitive(bool sensitive) override;
    // Set here, or true while the tree holds a shown, enabled, mouse-sensitive widget.
    bool IsMouseSensitive() const override;
    void SetCursor(const ICursor* cursor) override;
    const ICursor* GetCursor() const override;

    // IWidgetEventsTarget
    bool OnCreate(const IWindowCreateEvent& event) override { return m_forwarder.OnCreate(event); }
    void OnDestroy(const IEvent& event) override;
    void OnParentChanged(const IEvent& event) override { m_forwarder.OnParentChanged(event); }
    void OnSize(const ISizeEvent& event) override;
    void OnMove(const IPositionEvent& event) override { m_forwarder.OnMove(event); }
    void OnEnable(const IEnableEvent& event) override;
    void OnReserved(const IEvent& event) override { m_forwarder.OnReserved(event); }

private:
    void OnRootSizeChanged();
    void OnRootEnabledChanged();

    CWidgetEventsTarget m_forwarder;
    Core::TOwnership<ILightWidget> m_root;
    CInputManager m_inputManager;
    CMouseTarget m_mouseTarget;
    CKeyboardTarget m_keyboardTarget;
    Core::TCommand<CLightWidgetAdapter> m_rootSizeCommand;
    Core::TCommand<CLightWidgetAdapter> m_rootEnabledCommand;
};

} // namespace Tovik::GUI
