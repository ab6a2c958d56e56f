#pragma once

#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/lightwidgets/InputManager.h"
#include "gui/lightwidgets/LightWidget.h"

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

// Hosts for light-widget trees made for the tests: a content graphics that fills its area with
// one colour and counts its paints, a light widget showing one, a native host widget that records
// invalidations, and an input manager that keeps focus and capture as the real one does.
namespace LightWidgetTest {

using namespace Tovik;
using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;

// Opaque black unless told otherwise.
struct SColor {
    double r = 0, g = 0, b = 0, a = 1;
};

// Fills (0, 0, size) with its colour; opaque unless the colour's alpha is below 1 or it is told
// so; hit inside its size when hittable.
class CTestGraphics : public Graphics::C2DGraphicsBase {
public:
    explicit CTestGraphics(const C2DSize& size, SColor color = {})
        : m_color(color) {
        SetSize(size);
    }

    void Draw(Graphics::IDrawSurface& surface) override {
        ++draws;
        // The hook runs before the fill, so whatever it draws inside the area is painted over when
        // the colour is opaque. An empty std::function throws when called, hence the test.
        if (onDraw)
            onDraw(surface);
        const C2DSize size = GetSize();
        // The path belongs to the surface and may still hold another drawer's figures, which
        // FillPath would fill too. It is cleared again at the end so that this rectangle does not
        // reach the next drawer.
        surface.GetPath().Clear();
        surface.GetPath().Rectangle(0, 0, size.width, size.height);
        // Both alphas multiply: a colour of alpha 0.5 drawn at opacity 0.5 gives 0.25.
        surface.GetSource().SetRGBA(m_color.r, m_color.g, m_color.b, m_color.a * m_opacity);
        surface.FillPath();
        surface.GetPath().Clear();
    }
    // Half-open on both axes: with a size of 20 x 10, x runs from 0 to 19 and y from 0 to 9.
    bool HitTest(const C2DPoint& point) override {
        const C2DSize size = GetSize();
        return hittable && point.x >= 0 && point.y >= 0 && point.x < size.width &&
               point.y < size.height;
    }
    // False means that the content did not take the opacity over; the old value stays and Draw
    // goes on using it.
    bool SetOpacity(double opacity) override {
        if (!canFade)
            return false;
        m_opacity = opacity;
        return true;
    }
    // Looks at the flag and the colour's alpha but not at an opacity accepted by SetOpacity.
    bool IsTransparent() override { return transparent || m_color.a < 1; }
    // Just records the value; size and drawing stay the same. A lastScale of 0 means that no scale
    // has arrived.
    void SetScale(double scale) override { lastScale = scale; }
    // Plays the part of content that changed by itself. The rectangle is in the content's own
    // coordinates and is sent as given, even if it is empty or larger than the content.
    void RequestRedraw(const C2DRectangle& rect) { GetInvalidateEvent().Notify(rect); }
    // Asks for no redraw, so the new colour shows at the next Draw, whatever causes it.
    void SetColor(SColor color) { m_color = color; }

    int draws = 0;
    bool hittable = true;
    bool canFade = false;
    bool transparent = false;
    double lastScale = 0;
    std::function<void(Graphics::IDrawSurface&)> onDraw;

private:
    SColor m_color;
    double m_opacity = 1;
};

// A light widget showing one CTestGraphics; tells a flag when it is deleted.
class CTestLightWidget : public GUI::CLightWidget {
public:
    explicit CTestLightWidget(const C2DSize& size = {20, 10}, SColor color = {},
                              bool* deleted = nullptr)
        : content(size, color)
        , m_deleted(deleted) {
        // Has to wait for this constructor: while the base class is being built, content does not
        // exist yet and the override of GetGraphics is not in effect.
        ConnectGraphics();
    }
    ~CTestLightWidget() override {
        // Content is destroyed before the base class destructor runs, so the connection has to be
        // cut here, while content is still alive.
        DisconnectGraphics();
        if (m_deleted)
            *m_deleted = true;
    }
    // Overriding one overload hides the others of the base class; the using declaration after it
    // makes them callable again.
    Graphics::I2DGraphics& GetGraphics() override { return content; }
    using CLightWidget::GetGraphics;

    CTestGraphics content;

private:
    // May be null. Otherwise the bool must outlive the widget, which writes to it when destroyed.
    bool* m_deleted;
};

// A native widget as far as a light-widget tree asks it: shown, scale, capture, handle (a test
// window, or none) and the invalidated rectangles. Everything else is not used by light widgets.
class CFakeHostWidget : public virtual GUI::IWidget {
public:
    // In order of arrival, neither merged nor clipped, so that tests can compare the exact
    // sequence.
    std::vector<C2DRectangle> invalidated;
    bool shown = true;
    bool capture = false;
    double scale = 1.0;
    // Also decides IsCreated: null means that the native window does not exist yet.
    Platform::Win::HWND handle = nullptr;

    // What the trees ask.
    void Invalidate(const C2DRectangle& rect) override { invalidated.push_back(rect); }
    bool IsShown() const override { return shown; }
    bool HasMouseCapture() const override { return capture; }
    double GetScaleFactor() const override { return scale; }
    Platform::Win::HWND GetHandle() const override { return handle; }
    Platform::Win::HWND GetParentHandle() const override { return handle; }

    // The rest answers plainly.
    bool IsEnabled() const override { return true; }
    // The const getter hands out a non-const reference, which is why m_event is mutable.
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_event; }
    void SetEnabled(bool) override {}
    C2DSize GetSize() const override { return {}; }
    Core::IEventProvider& GetSizeChangedEvent() override { return m_event; }
    void SetSize(const C2DSize&) override {}
    void SetVisible(bool) override {}
    bool IsVisible() const override { return true; }
    Core::IEventProvider& GetVisibleChangedEvent() override { return m_event; }
    void SetPosition(const C2DPoint&) override {}
    void Move(const C2DPoint&) override {}
    C2DPoint GetPosition() const override { return {}; }
    void BringToFront() override {}
    bool IsTransparent() const override { return false; }
    void SetFocus(bool) override {}
    bool HasFocus() const override { return false; }
    Core::IEventProvider& GetFocusChangedEvent() override { return m_event; }
    void SetOpacity(float) override {}
    float GetOpacity() const override { return 1; }
    Core::IEventProvider& GetOpacityChangedEvent() override { return m_event; }
    Core::TIArgEventProvider<const GUI::IEvent&>& GetInputEvent() override { return m_input; }
    void SetAcceptFocus(bool) override {}
    bool AcceptsFocus() const override { return true; }
    void SetAutoFocus(bool) override {}
    bool IsAutoFocus() const override { return false; }
    bool IsMouseOver() const override { return false; }
    bool HitTest(const C2DPoint&) const override { return true; }
    Core::TIArgEventProvider<const C2DPoint&>& GetMouseHoverEvent() override { return m_point; }
    Core::IEventProvider& GetMouseOverChangedEvent() override { return m_event; }
    Core::TIArgEventProvider<const C2DPoint&>& GetMouseMoveEvent() override { return m_point; }
    Core::TIArgEventProvider<const GUI::IMouseEvent&>& GetMouseButtonEvent() override {
        return m_mouse;
    }
    Core::TIArgEventProvider<const GUI::IMouseEvent&>& GetMouseDoubleClickEvent() override {
        return m_mouse;
    }
    Core::TIArgEventProvider<const GUI::IMouseWheelEvent&>& GetMouseWheelEvent() override {
        return m_wheel;
    }
    void SetMouseSensitive(bool) override {}
    bool IsMouseSensitive() const override { return true; }
    Core::TIArgEventProvider<const GUI::IKeyEvent&>*
    GetKeyPressedEvent(const GUI::IKeyEventFilter*) override {
        return nullptr;
    }
    Core::TIArgEventProvider<const GUI::IKeyEvent&>*
    GetKeyReleasedEvent(const GUI::IKeyEventFilter*) override {
        return nullptr;
    }
    bool AddDragSource(GUI::IDragDropSource*) override { return false; }
    bool RemoveDragSource(GUI::IDragDropSource*) override { return false; }
    bool AddDropTarget(GUI::IDragDropTarget*) override { return false; }
    bool RemoveDropTarget(GUI::IDragDropTarget*) override { return false; }
    void InvalidateAll() override {}
    void SetCursor(const GUI::ICursor*) override {}
    const GUI::ICursor* GetCursor() const override { return nullptr; }
    GUI::IWidget* GetHostWidget() const override { return nullptr; }
    C2DPoint GetPositionInHost() const override { return {}; }
    Core::IEventProvider& GetPositionInHostChangedEvent() override { return m_event; }
    void DestroySystemObject() override {}
    Core::IEventProvider& GetCreatedEvent() override { return m_event; }
    Core::IEventProvider& GetDestroyedEvent() override { return m_event; }
    bool IsCreated() const override { return handle != nullptr; }
    C2DSize GetClientSize() const override { return {}; }
    C2DRectangle GetClientRect() const override { return {}; }
    // A reference leaves no way to answer with nothing, so a call ends the test with an exception.
    System::ITimerProvider& GetTimerProvider() override { throw std::logic_error("unused"); }
    System::IThreadInvoker& GetThreadInvoker() override { throw std::logic_error("unused"); }
    void SendNativeEvent(GUI::INativeEvent&) override {}
    void Redraw(const C2DRectangle&, bool) override {}
    void SetParent(GUI::IObject&) override {}
    Containers::IIterator<GUI::IWidget>* CreateChildrenIterator(int) override { return nullptr; }
    void PlaceInFrontOf(GUI::IWidget&) override {}
    void SendToBack() override {}
    void PlaceBehind(GUI::IWidget&) override {}
    bool IsTabStop() const override { return false; }
    void SetTabStop(bool) override {}
    C2DPoint GetScreenPosition() const override { return {}; }
    Core::IEventProvider& GetParentChangedEvent() override { return m_event; }
    void SetWidgetFlag(bool) override {}
    void SetDoubleBuffered(int) override {}
    void SetDeferredUpdate(bool) override {}
    Graphics::I2DDrawer& GetRecursiveDrawer() override { throw std::logic_error("unused"); }

private:
    // Shared by all the getters of events without arguments. Nothing in this class notifies it, so
    // listeners may be added but are not called from here.
    mutable Core::CEventProvider m_event;
    Core::TArgEventProvider<const GUI::IEvent&> m_input;
    Core::TArgEventProvider<const C2DPoint&> m_point;
    Core::TArgEventProvider<const GUI::IMouseEvent&> m_mouse;
    Core::TArgEventProvider<const GUI::IMouseWheelEvent&> m_wheel;
};

// Derives virtually from IEvent so that an event class can combine it with its own interface and
// take GetNativeEvent from here.
class CPlainEvent : public virtual GUI::IEvent {
public:
    const GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
};

class CMouseEvent : public virtual GUI::IMouseEvent, public CPlainEvent {
public:
    explicit CMouseEvent(C2DPoint position = {})
        : m_position(position) {}
    C2DPoint GetPosition() const override { return m_position; }
    bool IsModifierKeyDown(int) const override { return false; }
    // No button counts as held, even when the event is passed to a button handler: the handler
    // called says which button it was.
    bool IsButtonDown(int) const override { return false; }
    bool IsAnyButtonDown() const override { return false; }

private:
    C2DPoint m_position;
};

// Focus and capture as the tree's input manager keeps them: moving the focus tells the widgets
// that lose and gain it; forgetting a widget drops it from focus and capture. Counts the rest.
class CFakeInputManager : public GUI::IInputManager {
public:
    // Returns the widget that had the focus before; null as the argument takes the focus away.
    // Setting the focused widget again skips the loss but does tell it of the gain once more.
    GUI::ILightWidget* SetFocusedWidget(GUI::ILightWidget* widget) override {
        GUI::ILightWidget* old = focused;
        // Stored before the callbacks, so a widget that asks for the focus while being told sees
        // the new owner.
        focused = widget;
        if (old != nullptr && old != widget)
            old->GetKeyboardTarget().OnFocusLost(m_event);
        if (widget != nullptr)
            widget->GetKeyboardTarget().OnFocusGained(m_event);
        return old;
    }
    GUI::ILightWidget* GetFocusedWidget() override { return focused; }
    void UpdateAutoFocus() override { ++autoFocusUpdates; }
    GUI::ILightWidget* SetMouseCapture(GUI::ILightWidget* widget) override {
        GUI::ILightWidget* old = capture;
        // Unlike the focus, a change of capture is not told to either widget.
        capture = widget;
        return old;
    }
    GUI::ILightWidget* GetMouseCapture() override { return capture; }
    bool HasMouseCapture(GUI::ILightWidget* widget) override {
        // The null check matters when nobody holds the capture: null would otherwise equal capture
        // and count as the holder.
        return widget != nullptr && widget == capture;
    }
    // A balance, not a list: each enable adds one and each disable takes one away, so a surplus of
    // disables shows up as a negative number.
    void EnableDragSource(bool enable) override { dragSources += enable ? 1 : -1; }
    // A type not seen before starts at 0 in the map, and it stays there with a count of 0 after
    // the last removal.
    void RegisterDropType(const char* type, bool add) override { dropTypes[type] += add ? 1 : -1; }
    // The widget must still be alive, because a focused one is told of its loss here. Calls are
    // logged even if the widget held neither focus nor capture.
    void ForgetWidget(GUI::ILightWidget* widget) override {
        forgotten.push_back(widget);
        if (focused == widget && widget != nullptr) {
            // Cleared before the callback, so the widget no longer finds itself focused while it
            // handles the loss.
            focused = nullptr;
            widget->GetKeyboardTarget().OnFocusLost(m_event);
        }
        if (capture == widget)
            capture = nullptr;
    }

    GUI::ILightWidget* focused = nullptr;
    GUI::ILightWidget* capture = nullptr;
    int autoFocusUpdates = 0;
    int dragSources = 0;
    std::map<std::string, int> dropTypes;
    // One entry per call, repeats included. A widget may have been deleted since, so compare these
    // pointers but do not follow them.
    std::vector<GUI::ILightWidget*> forgotten;

private:
    CPlainEvent m_event;
};

// Counts the notifications of an event.
class CCounter : public Core::ICommand {
public:
    // Listens from here until it is destroyed, so the event has to outlive the counter.
    // Notifications sent before this point are not counted.
    explicit CCounter(Core::IEventProvider& event)
        : m_event(event) {
        m_event.AddListener(this);
    }
    ~CCounter() override { m_event.RemoveListener(this); }
    // A copy would not be registered with the event, yet its destructor would try to remove it.
    CCounter(const CCounter&) = delete;
    CCounter& operator=(const CCounter&) = delete;
    void Execute() override { ++count; }
    int count = 0;

private:
    Core::IEventProvider& m_event;
};

} // namespace LightWidgetTest
