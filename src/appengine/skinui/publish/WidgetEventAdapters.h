#pragma once

#include "core/CharString.h"
#include "core/Command.h"
#include "core/Disconnect.h"
#include "core/EventProvider.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "gui/input/Keys.h"
#include "gui/widgets/KeyEventsManager.h"

#include <memory>

namespace Tovik::GUI {
class IKeyEvent;
class IMouseEvent;
class IMouseWheelEvent;
class IWidgetBase;
} // namespace Tovik::GUI

namespace Tovik::AppEngine {

class CPropertyPublisher;

// The adapters below turn a widget's mouse and key events into values and events that a skin
// model publishes. Each listens to its widget from construction; the skin model owns it and
// disconnects it before anything of the skin is destroyed, which removes its listeners, so an
// adapter never touches a widget that is gone (its destructor removes what is still attached).
// Disconnecting twice is harmless. GUI thread of the widget; no locks.

// The last mouse position over the widget, in widget units (pixels divided by the scale) and on
// the screen.
class CWidgetMousePositionWrapper : public virtual Core::IDisconnect {
public:
    // A negative scale counts as 1.
    CWidgetMousePositionWrapper(GUI::IWidgetBase& widget, double scale);
    ~CWidgetMousePositionWrapper() override;
    CWidgetMousePositionWrapper(const CWidgetMousePositionWrapper&) = delete;
    CWidgetMousePositionWrapper& operator=(const CWidgetMousePositionWrapper&) = delete;

    double GetX() const;
    double GetY() const;
    // The stored point plus the widget's origin on the screen, read now (device pixels).
    double GetScreenX() const;
    double GetScreenY() const;
    Core::IEventProvider& GetXChangedEvent() { return m_xChanged; }
    Core::IEventProvider& GetYChangedEvent() { return m_yChanged; }
    void Disconnect() override;

private:
    void OnMouseMove(const Core::C2DPoint& point);
    Core::C2DPoint GetOrigin() const;

    Core::CEventProvider m_xChanged;
    Core::CEventProvider m_yChanged;
    double m_scale;
    Core::TArgCommand<CWidgetMousePositionWrapper, const Core::C2DPoint&> m_listener;
    Core::C2DPoint m_last{0, 0};
    GUI::IWidgetBase* m_widget;
};

// The held mouse buttons: bit 0 left, bit 1 right, bit 2 middle. A button held while the mouse
// leaves a widget that did not capture it reads as released.
class CWidgetMouseButtonsState : public virtual Core::IDisconnect {
public:
    explicit CWidgetMouseButtonsState(GUI::IWidgetBase& widget);
    ~CWidgetMouseButtonsState() override;
    CWidgetMouseButtonsState(const CWidgetMouseButtonsState&) = delete;
    CWidgetMouseButtonsState& operator=(const CWidgetMouseButtonsState&) = delete;

    int GetState() const { return m_state; }
    Core::IEventProvider& GetChangedEvent() { return m_changed; }
    void Disconnect() override;

private:
    void OnMouseButton(const GUI::IMouseEvent& event);
    void OnMouseOverChanged();
    void Change(int state);

    Core::CEventProvider m_changed;
    Core::TArgCommand<CWidgetMouseButtonsState, const GUI::IMouseEvent&> m_buttonListener;
    Core::TCommand<CWidgetMouseButtonsState> m_overListener;
    GUI::IWidgetBase* m_widget;
    int m_state = 0;
};

// One wheel-up or wheel-down notification per whole notch.
class CWidgetMouseWheelEventsWrapper : public virtual Core::IDisconnect {
public:
    explicit CWidgetMouseWheelEventsWrapper(GUI::IWidgetBase& widget);
    ~CWidgetMouseWheelEventsWrapper() override;
    CWidgetMouseWheelEventsWrapper(const CWidgetMouseWheelEventsWrapper&) = delete;
    CWidgetMouseWheelEventsWrapper& operator=(const CWidgetMouseWheelEventsWrapper&) = delete;

    Core::IEventProvider& GetWheelUpEvent() { return m_up; }
    Core::IEventProvider& GetWheelDownEvent() { return m_down; }
    void Disconnect() override;

private:
    void OnMouseWheel(const GUI::IMouseWheelEvent& event);

    Core::CEventProvider m_up;
    Core::CEventProvider m_down;
    Core::TArgCommand<CWidgetMouseWheelEventsWrapper, const GUI::IMouseWheelEvent&> m_listener;
    GUI::IWidgetBase* m_widget;
};

class CWidgetMouseDoubleClickEventWrapper : public virtual Core::IDisconnect {
public:
    explicit CWidgetMouseDoubleClickEventWrapper(GUI::IWidgetBase& widget);
    ~CWidgetMouseDoubleClickEventWrapper() override;
    CWidgetMouseDoubleClickEventWrapper(const CWidgetMouseDoubleClickEventWrapper&) = delete;
    CWidgetMouseDoubleClickEventWrapper&
    operator=(const CWidgetMouseDoubleClickEventWrapper&) = delete;

    Core::IEventProvider& GetDoubleClickEvent() { return m_doubleClick; }
    void Disconnect() override;

private:
    void OnDoubleClick(const GUI::IMouseEvent& event);

    Core::CEventProvider m_doubleClick;
    Core::TArgCommand<CWidgetMouseDoubleClickEventWrapper, const GUI::IMouseEvent&> m_listener;
    GUI::IWidgetBase* m_widget;
};

// The key presses (or releases) of the widget that the "handled_keys" text accepts: "all" for
// every key, else ';'-separated key names, where an empty text accepts none. The key code and
// typed characters are stored and notified before the key event fires, once per repeat.
class CWidgetKeyEventsWrapper : public virtual Core::IDisconnect {
public:
    class CKeysFilter : public GUI::IKeyEventFilter {
    public:
        explicit CKeysFilter(const char* handledKeys);
        bool Accepts(const GUI::IKeyEvent& event) override;
        static const char* GetKeyName(const GUI::IKeyEvent& event);

    private:
        Core::CCharString m_keys;
    };

    ~CWidgetKeyEventsWrapper() override;
    CWidgetKeyEventsWrapper(const CWidgetKeyEventsWrapper&) = delete;
    CWidgetKeyEventsWrapper& operator=(const CWidgetKeyEventsWrapper&) = delete;

    GUI::Keys::EVirtualKey GetKey() const { return m_key; }
    const char* GetCharacters() const { return m_characters; }
    Core::IEventProvider& GetKeyEvent() { return m_keyEvent; }
    Core::IEventProvider& GetKeyChangedEvent() { return m_keyChanged; }
    Core::IEventProvider& GetCharactersChangedEvent() { return m_charactersChanged; }
    void Disconnect() override;

protected:
    // released: listens to the widget's key releases instead of its presses.
    CWidgetKeyEventsWrapper(GUI::IWidgetBase& widget, const char* handledKeys, bool released);

private:
    void OnKey(const GUI::IKeyEvent& event);

    Core::CEventProvider m_keyEvent;
    Core::CEventProvider m_keyChanged;
    Core::CEventProvider m_charactersChanged;
    Core::TArgCommand<CWidgetKeyEventsWrapper, const GUI::IKeyEvent&> m_listener;
    Core::CCharString m_characters;
    GUI::Keys::EVirtualKey m_key = GUI::Keys::kUnknown;
    GUI::IWidgetBase* m_widget;
    std::unique_ptr<CKeysFilter> m_filter;
    Core::TIArgEventProvider<const GUI::IKeyEvent&>* m_source = nullptr;
};

class CWidgetKeyDownEventsWrapper : public CWidgetKeyEventsWrapper {
public:
    CWidgetKeyDownEventsWrapper(GUI::IWidgetBase& widget, const char* handledKeys)
        : CWidgetKeyEventsWrapper(widget, handledKeys, false) {}
};

class CWidgetKeyUpEventsWrapper : public CWidgetKeyEventsWrapper {
public:
    CWidgetKeyUpEventsWrapper(GUI::IWidgetBase& widget, const char* handledKeys)
        : CWidgetKeyEventsWrapper(widget, handledKeys, true) {}
};

// Publishes the widget's mouse positions, button state, wheel, double-click and key events that
// the skin refers to ("<id>.mouse_position.x" ... "<id>.key_released.key"), in that order, each
// adapter created at the first name that needs it and handed to the skin model. Stops at the
// first refused registration; true when every publication succeeded.
bool PublishWidgetInputEvents(CPropertyPublisher& publisher, GUI::IWidgetBase& widget,
                              double scale);

} // namespace Tovik::AppEngine
