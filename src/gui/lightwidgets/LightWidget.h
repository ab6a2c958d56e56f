#pragma once

#include "core/Command.h"
#include "core/Ownership.h"
#include "datamodel/capture/Value.h"
#include "graphics/drawing/CachedPixels.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/input/ForwardingTargets.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "gui/widgets/KeyEventsManager.h"

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Tovik::Graphics {
class IBitmap;
class IDrawSurface;
} // namespace Tovik::Graphics

namespace Tovik::GUI {

// The base of every light widget. A derived class supplies the content graphics (GetGraphics),
// calls ConnectGraphics once they exist and DisconnectGraphics in its destructor before they go.
//
// Ownership: owned children are deleted with the widget (DeleteAllChildren); borrowed ones are
// only dropped. The destructor neither leaves the parent nor the host: whoever deletes a widget
// that is still in a tree removes it first. Drag sources, drop targets, the host widget and the
// host are borrowed. Setters compare first and notify nothing when the value is unchanged.
// Invalidations travel from the content graphics up through every visible ancestor to the host
// widget, clipped at each level to the parent's area.
//
// Threads: the host window's only; nothing is locked; never used on the audio thread.
class CLightWidget : public virtual ILightWidget {
public:
    // Receives the mouse input the host routes to the widget: updates the widget's hover flag,
    // state and focus, passes the event down the mouse chain and notifies the widget's events.
    class CLightMouseTarget : public IMouseTarget {
    public:
        explicit CLightMouseTarget(CLightWidget& widget)
            : m_widget(&widget) {}

        void OnLeftButtonDown(const IMouseEvent& event) override;
        void OnLeftButtonUp(const IMouseEvent& event) override;
        void OnLeftClick(const IMouseEvent& event) override;
        void OnLeftDoubleClick(const IMouseEvent& event) override;
        void OnRightButtonDown(const IMouseEvent& event) override;
        void OnRightButtonUp(const IMouseEvent& event) override;
        void OnRightClick(const IMouseEvent& event) override;
        void OnRightDoubleClick(const IMouseEvent& event) override;
        void OnMouseEnter(const IMouseEvent& event) override;
        void OnMouseMove(const IMouseEvent& event) override;
        void OnMouseHover(const IMouseEvent& event) override;
        void OnMouseLeave(const IEvent& event) override;
        bool OnMouseDrag(const IMouseEvent& event) override;
        void OnMouseWheel(const IMouseWheelEvent& event) override;

        bool IsMouseOver() const { return m_mouseOver; }
        bool IsAutoFocus() const { return m_autoFocus; }
        void SetAutoFocus(bool autoFocus) { m_autoFocus = autoFocus; }

    private:
        void OnButtonDown(const IMouseEvent& event, bool left);
        void OnButtonUp(const IMouseEvent& event, bool left);
        void SetMouseOver(bool over);

        CLightWidget* m_widget;
        bool m_mouseOver = false;
        bool m_autoFocus = false;
    };

    // Receives the keyboard input of the focused widget: the keyboard chain first, then the
    // widget's input event and key listeners.
    class CLightKeyboardTarget : public IKeyboardTarget {
    public:
        explicit CLightKeyboardTarget(CLightWidget& widget)
            : m_widget(&widget) {}

        void OnKeyDown(const IKeyEvent& event) override;
        void OnKeyUp(const IKeyEvent& event) override;
        void OnHotKey(const IHotKeyEvent& event) override;
        bool WantsKey(const IKeyEvent& event) override;
        void OnFocusGained(const IEvent& event) override;
        void OnFocusLost(const IEvent& event) override;

    private:
        void OnFocusChanged(const IEvent& event, bool gained);

        CLightWidget* m_widget;
    };

    // Paints the widget's content with all its children: visibility, opacity, blend mode and the
    // optional cached picture (buffering) are applied here; areas that opaque children will cover
    // are clipped out of the parent's paint; hit tests cover the whole subtree. The cache is
    // redrawn after each invalidation of the widget (buffered) or at every paint (when a fade or a
    // blend over children needs it), and kept while its pixel size stays the same.
    class CRecursiveGraphics : public virtual Graphics::I2DGraphics {
    public:
        explicit CRecursiveGraphics(CLightWidget& widget);
        ~CRecursiveGraphics() override;
        CRecursiveGraphics(const CRecursiveGraphics&) = delete;
        CRecursiveGraphics& operator=(const CRecursiveGraphics&) = delete;

        Graphics::CRedrawRequestEvent& GetInvalidateEvent() override { return m_invalidate; }
        // The content's answer; children are not considered.
        bool IsTransparent() override;
        void ClipOutOpaqueArea(Graphics::IDrawSurface& surface, const Core::C2DPoint& origin,
                               const Core::C2DRectangle& clip) override;
        // Reaches the content graphics of the widget and of every descendant.
        void SetScale(double scale) override;
        void Draw(Graphics::IDrawSurface& surface) override;
        bool HitTest(const Core::C2DPoint& point) override;
        // False when the opacity can only be applied through a buffer.
        bool SetOpacity(double opacity) override;
        Core::C2DSize GetSize() const override;
        Core::IEventProvider& GetSizeChangedEvent() override;
        void SetSize(const Core::C2DSize& size) override;

        // Switching buffering off frees the cache.
        void SetBuffered(bool buffered);
        bool IsBuffered() const { return m_buffered; }

    private:
        void OnWidgetInvalidated(const Core::C2DRectangle& rect);
        void DrawThroughCache(Graphics::IDrawSurface& surface, double opacity);
        void DrawContentAndChildren(Graphics::IDrawSurface& surface);
        static void ClipOutOpaqueChildren(ILightWidget& parent, Graphics::IDrawSurface& surface,
                                          const Core::C2DPoint& origin,
                                          const Core::C2DRectangle& clip);
        static void SetScaleOfDescendants(ILightWidget& widget, double scale);

        CLightWidget* m_widget;
        Graphics::CRedrawRequestEvent m_invalidate;
        Core::TArgCommand<CRecursiveGraphics, const Core::C2DRectangle&> m_invalidateCommand;
        // Lets the cache go and takes its pixels off the tree's total.
        void ReleaseCache();

        bool m_buffered = false;
        std::unique_ptr<Graphics::IBitmap> m_cache;
        // The cache's part in the total of the tree it was made in.
        Graphics::CCachedPixels m_cachePixels;
        bool m_dirty = true;
    };

    CLightWidget();
    ~CLightWidget() override;
    CLightWidget(const CLightWidget&) = delete;
    CLightWidget& operator=(const CLightWidget&) = delete;

    // Notified after each invalidation that notifies.
    virtual Core::IEventProvider& GetInvalidatedEvent();
    // Notified with each invalidated rectangle (the widget's coordinates).
    virtual Core::TIArgEventProvider<const Core::C2DRectangle&>& GetInvalidateEvent();
    // Where derived classes install their keyboard and mouse handlers.
    virtual CKeyboardTarget& GetKeyboardTargetChain();
    virtual CMouseTarget& GetMouseTargetChain();

    // IConstEnable, IEnable
    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }
    void SetEnabled(bool enabled) override;

    // IConst2DSize, I2DSize: the content graphics' size.
    Core::C2DSize GetSize() const override;
    Core::IEventProvider& GetSizeChangedEvent() override { return m_sizeChanged; }
    void SetSize(const Core::C2DSize& size) override;

    // IObject
    Platform::Win::HWND GetParentHandle() const override;
    void SetVisible(bool visible) override;
    bool IsVisible() const override { return m_visible; }
    bool IsShown() const override;
    Core::IEventProvider& GetVisibleChangedEvent() override { return m_visibleChanged; }
    void SetPosition(const Core::C2DPoint& position) override;
    void Move(const Core::C2DPoint& offset) override;
    Core::C2DPoint GetPosition() const override { return m_position; }
    // Puts the widget on top of its siblings; nothing at a root.
    void BringToFront() override;
    // The content is transparent, the opacity below 1 or the blend mode not "over".
    bool IsTransparent() const override;
    void SetFocus(bool focus) override;
    bool HasFocus() const override;
    Core::IEventProvider& GetFocusChangedEvent() override { return m_focusChanged; }
    void SetOpacity(float opacity) override;
    float GetOpacity() const override { return static_cast<float>(m_opacity); }
    Core::IEventProvider& GetOpacityChangedEvent() override { return m_opacityChanged; }
    Core::TIArgEventProvider<const IEvent&>& GetInputEvent() override { return m_input; }

    // IWidgetBase
    void SetAcceptFocus(bool accept) override { m_acceptFocus = accept; }
    bool AcceptsFocus() const override { return m_acceptFocus; }
    // Switched on while the mouse is over the widget, it takes the focus at once.
    void SetAutoFocus(bool autoFocus) override;
    bool IsAutoFocus() const override { return m_lightMouseTarget.IsAutoFocus(); }
    bool IsMouseOver() const override { return m_lightMouseTarget.IsMouseOver(); }
    bool HasMouseCapture() const override;
    // Inside the size and hit by the content; children are not consulted.
    bool HitTest(const Core::C2DPoint& point) const override;
    Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseHoverEvent() override {
        return m_mouseHover;
    }
    Core::IEventProvider& GetMouseOverChangedEvent() override { return m_mouseOverChanged; }
    Core::TIArgEventProvider<const Core::C2DPoint&>& GetMouseMoveEvent() override {
        return m_mouseMove;
    }
    Core::TIArgEventProvider<const IMouseEvent&>& GetMouseButtonEvent() override {
        return m_mouseButton;
    }
    Core::TIArgEventProvider<const IMouseEvent&>& GetMouseDoubleClickEvent() override {
        return m_mouseDoubleClick;
    }
    Core::TIArgEventProvider<const IMouseWheelEvent&>& GetMouseWheelEvent() override {
        return m_mouseWheel;
    }
    void SetMouseSensitive(bool sensitive) override { m_mouseSensitive = sensitive; }
    bool IsMouseSensitive() const override { return m_mouseSensitive; }
    Core::TIArgEventProvider<const IKeyEvent&>*
    GetKeyPressedEvent(const IKeyEventFilter* filter) override;
    Core::TIArgEventProvider<const IKeyEvent&>*
    GetKeyReleasedEvent(const IKeyEventFilter* filter) override;
    bool AddDragSource(IDragDropSource* source) override;
    bool RemoveDragSource(IDragDropSource* source) override;
    bool AddDropTarget(IDragDropTarget* target) override;
    bool RemoveDropTarget(IDragDropTarget* target) override;
    void Invalidate(const Core::C2DRectangle& rect) override;
    void InvalidateAll() override;
    void SetCursor(const ICursor* cursor) override;
    const ICursor* GetCursor() const override { return m_cursor.get(); }
    IWidget* GetHostWidget() const override;
    Core::C2DPoint GetPositionInHost() const override;
    Core::IEventProvider& GetPositionInHostChangedEvent() override {
        return m_positionInHostChanged;
    }

    // ILightWidget
    IInputManager* GetLightWidgetHost() const override;
    void SetParent(ILightWidget* parent, bool owned, ILightWidget* above) override;
    void SetHost(IWidget* hostWidget, IInputManager* host) override;
    Core::C2DPoint GetScreenPosition() const override;
    Core::IEventProvider& GetShownChangedEvent() override { return m_shownChanged; }
    void NotifyShownChanged() override;
    void NotifyPositionInHostChanged() override;
    ILightWidget* GetParent() const override { return m_parent; }
    void InsertChild(ILightWidget* child, bool owned, ILightWidget* above) override;
    bool RemoveChild(ILightWidget* child) override;
    void DeleteAllChildren() override;
    Containers::IIterator<ILightWidget>* CreateChildrenIterator() override;
    const Graphics::I2DGraphics& GetGraphics() const override;
    Graphics::I2DGraphics& GetGraphics() override = 0;
    const Graphics::I2DGraphics& GetRecursiveGraphics() const override {
        return m_recursiveGraphics;
    }
    Graphics::I2DGraphics& GetRecursiveGraphics() override { return m_recursiveGraphics; }
    IKeyboardTarget& GetKeyboardTarget() override { return m_lightKeyboardTarget; }
    IMouseTarget& GetMouseTarget() override { return m_lightMouseTarget; }
    IDragDropSource* GetDragSourceAt(const Core::C2DPoint& point) override;
    IDragDropTarget* GetDropTargetAt(const Core::C2DPoint& point) override;
    Core::TIConstValue<IWidgetBase::EWidgetState>& GetState() override { return m_state; }
    void SetBuffered(bool buffered) override { m_recursiveGraphics.SetBuffered(buffered); }
    bool IsBuffered() const override { return m_recursiveGraphics.IsBuffered(); }
    void SetBlendMode(int mode) override;
    int GetBlendMode() const override { return m_blendMode; }

    // Recomputes the state from the enabled flag, the hover flag and the focus.
    void UpdateState();

    // The device pixels the buffers of the widget's tree keep together (CCachedPixels), kept
    // at its root; null when the root is no light widget of this kind.
    std::shared_ptr<long long> GetCachedPixelsTotal();
    // At a root: counts the tree's buffers in a total shared with other trees (the windows of one
    // skin), from the next buffer made on.
    void ShareCachedPixelsTotal(std::shared_ptr<long long> total);

protected:
    // Starts and stops listening to the content graphics' invalidations and size changes.
    void ConnectGraphics();
    void DisconnectGraphics();

private:
    using ChildRecord = Core::TOwnership<ILightWidget>;

    void InvalidateRect(const Core::C2DRectangle& rect, bool notify);
    // Redraws the widget's area in its parent without firing the widget's own events: around
    // moves and visibility changes.
    void InvalidateWhole();
    void OnContentSizeChanged();
    // Adds the widget's drag sources and drop types to a host's counts, or takes them off.
    void RegisterDragDropWith(IInputManager* host, bool add);
    void RegisterDropTypes(IDragDropTarget& target, IInputManager* host, bool add);
    // The content graphics learn the scale of a new, created host widget.
    void TakeScaleOfHostWidget(IWidget* oldHostWidget);
    Core::C2DRectangle GetChildRectangle(const ILightWidget& child) const;

    // Painting order, and each child's place in it: a skin of many thousands of widgets inserts
    // and removes each one in constant time.
    std::list<ChildRecord*> m_children;
    // At a tree's root: the device pixels the buffers of the tree's widgets hold together (one
    // total may be shared by the trees of a skin).
    std::shared_ptr<long long> m_cachedPixelsTotal;
    std::unordered_map<const ILightWidget*, std::list<ChildRecord*>::iterator> m_childPlaces;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_mouseSensitive = true;
    Core::C2DPoint m_position;
    double m_opacity = 1.0;
    int m_blendMode = 2;
    Core::TValue<IWidgetBase::EWidgetState> m_state;
    std::unique_ptr<ICursor> m_cursor;
    ILightWidget* m_parent = nullptr;
    IWidget* m_hostWidget = nullptr;
    IInputManager* m_host = nullptr;
    Core::CEventProvider m_visibleChanged;
    mutable Core::CEventProvider m_enabledChanged;
    Core::CEventProvider m_positionChanged;
    Core::CEventProvider m_invalidated;
    Core::TArgEventProvider<const Core::C2DRectangle&> m_invalidate;
    Core::CEventProvider m_sizeChanged;
    Core::CEventProvider m_mouseOverChanged;
    Core::CEventProvider m_focusChanged;
    Core::CEventProvider m_opacityChanged;
    Core::CEventProvider m_positionInHostChanged;
    Core::CEventProvider m_shownChanged;
    Core::TArgEventProvider<const Core::C2DPoint&> m_mouseHover;
    Core::TArgEventProvider<const Core::C2DPoint&> m_mouseMove;
    Core::TArgEventProvider<const IMouseEvent&> m_mouseButton;
    Core::TArgEventProvider<const IMouseEvent&> m_mouseDoubleClick;
    Core::TArgEventProvider<const IMouseWheelEvent&> m_mouseWheel;
    Core::TArgEventProvider<const IEvent&> m_input;
    CKeyEventsManager m_keyPressed;
    CKeyEventsManager m_keyReleased;
    CKeyboardTarget m_keyboardTargetChain;
    CMouseTarget m_mouseTargetChain;
    CLightMouseTarget m_lightMouseTarget;
    CLightKeyboardTarget m_lightKeyboardTarget;
    CRecursiveGraphics m_recursiveGraphics;
    bool m_acceptFocus = true;
    Core::TArgCommand<CLightWidget, const Core::C2DRectangle&> m_invalidateCommand;
    Core::TCommand<CLightWidget> m_sizeCommand;
    Core::C2DSize m_lastSize;
    std::vector<IDragDropSource*> m_dragSources;
    std::vector<IDragDropTarget*> m_dropTargets;
    bool m_busy = false;
};

} // namespace Tovik::GUI
