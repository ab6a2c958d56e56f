/*
 * Turns a widget's mouse and key events into values and events that a skin can refer to. Each
 * adapter listens to its widget from construction until Disconnect, keeps the last state it saw,
 * and notifies its own events, on which the published value wrappers depend.
 * PublishWidgetInputEvents creates an adapter when the skin refers to one of its names and gives
 * it to the skin model, which then owns and disconnects it. The widget must still exist when
 * Disconnect runs, because the listeners are removed from it there.
 */
#include "appengine/skinui/publish/WidgetEventAdapters.h"

#include "appengine/skinui/handler/SkinVocabularies.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "datamodel/info/EnumToText.h"
#include "gui/WidgetInterfaces.h"
#include "gui/WidgetScreenPosition.h"
#include "gui/input/Events.h"
#include "gui/windows/WindowPlacement.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

namespace Tovik::AppEngine {

namespace {

using DataModel::Objects::CParamInfo;

// Whether the name is one whole ';'-separated entry of the list (exact comparison).
bool IsListEntry(const char* list, const char* name) {
    const std::size_t length = std::strlen(name);
    for (const char* entry = list;;) {
        const char* end = std::strchr(entry, ';');
        const std::size_t size = end ? static_cast<std::size_t>(end - entry) : std::strlen(entry);
        // The lengths are compared first, so a shared beginning is not enough: in "up;down" the
        // name "do" has length 2 against 4 for the second entry and fails. An empty name would
        // match an empty entry, as in "a;;b" or an empty list.
        if (size == length && std::strncmp(entry, name, length) == 0)
            return true;
        if (!end)
            return false;
        entry = end + 1;
    }
}

} // namespace

// ---- mouse position

CWidgetMousePositionWrapper::CWidgetMousePositionWrapper(GUI::IWidgetBase& widget, double scale)
    // The positions are divided by it: a zero, negative or non-finite scale reads as 1.
    : m_scale(scale > 0.0 && std::isfinite(scale) ? scale : 1.0)
    , m_listener(this, &CWidgetMousePositionWrapper::OnMouseMove)
    , m_widget(&widget) {
    // The widget holds a pointer to a member of this object from here on, which is why the
    // destructor has to call Disconnect.
    widget.GetMouseMoveEvent().AddListener(&m_listener);
}

CWidgetMousePositionWrapper::~CWidgetMousePositionWrapper() {
    Disconnect();
}

// The widget pointer doubles as the connected flag, so a second call, such as the destructor's
// after the model's, does nothing.
void CWidgetMousePositionWrapper::Disconnect() {
    if (m_widget)
        m_widget->GetMouseMoveEvent().RemoveListener(&m_listener);
    m_widget = nullptr;
}

void CWidgetMousePositionWrapper::OnMouseMove(const Core::C2DPoint& point) {
    const Core::C2DPoint previous = m_last;
    // Both coordinates are stored before either event fires, so a listener to the x event that
    // also reads y gets the new pair. The copy of the old point is what the comparisons need after
    // this.
    m_last = point;
    if (point.x != previous.x)
        m_xChanged.Notify();
    if (point.y != previous.y)
        m_yChanged.Notify();
}

double CWidgetMousePositionWrapper::GetX() const {
    return m_last.x / m_scale;
}

double CWidgetMousePositionWrapper::GetY() const {
    return m_last.y / m_scale;
}

// Worked out on each read rather than stored, so a window that has moved since the last mouse
// event is taken into account. After Disconnect the origin is 0, 0 and the screen getters return
// the bare widget position.
Core::C2DPoint CWidgetMousePositionWrapper::GetOrigin() const {
    Core::C2DPoint origin{0, 0};
    if (!m_widget)
        return origin;
    if (m_widget->GetHostWidget())
        return GUI::GetWidgetScreenPosition(*m_widget);
    // A top-level native widget: its own client area.
    if (const auto* native = dynamic_cast<const GUI::IWidget*>(m_widget))
        GUI::WidgetClientToScreen(*native, origin);
    return origin;
}

double CWidgetMousePositionWrapper::GetScreenX() const {
    // Screen positions stay in unscaled pixels, unlike GetX. With a last x of 150, a scale of 1.5
    // and an origin of 200, GetX gives 100 and this gives 350.
    return static_cast<double>(m_last.x) + GetOrigin().x;
}

double CWidgetMousePositionWrapper::GetScreenY() const {
    return static_cast<double>(m_last.y) + GetOrigin().y;
}

// ---- buttons

CWidgetMouseButtonsState::CWidgetMouseButtonsState(GUI::IWidgetBase& widget)
    : m_buttonListener(this, &CWidgetMouseButtonsState::OnMouseButton)
    , m_overListener(this, &CWidgetMouseButtonsState::OnMouseOverChanged)
    , m_widget(&widget) {
    widget.GetMouseButtonEvent().AddListener(&m_buttonListener);
    widget.GetMouseOverChangedEvent().AddListener(&m_overListener);
}

CWidgetMouseButtonsState::~CWidgetMouseButtonsState() {
    Disconnect();
}

// Both listeners go together, while the widget pointer is still set; clearing it also makes
// OnMouseOverChanged return early.
void CWidgetMouseButtonsState::Disconnect() {
    if (m_widget) {
        m_widget->GetMouseButtonEvent().RemoveListener(&m_buttonListener);
        m_widget->GetMouseOverChangedEvent().RemoveListener(&m_overListener);
    }
    m_widget = nullptr;
}

void CWidgetMouseButtonsState::OnMouseButton(const GUI::IMouseEvent& event) {
    // The state is rebuilt from the event as a bit mask rather than adjusted by one button:
    // buttons 0 and 2 held together give 1 | 4 = 5. A release that was missed earlier is therefore
    // corrected by the next button event.
    Change((event.IsButtonDown(0) ? 1 : 0) | (event.IsButtonDown(1) ? 2 : 0) |
           (event.IsButtonDown(2) ? 4 : 0));
}

void CWidgetMouseButtonsState::OnMouseOverChanged() {
    // Once the mouse has left without capture, a release elsewhere may not reach this widget, and
    // the state would stay pressed. During a drag the widget holds the capture, so the buttons are
    // kept until a button event changes them.
    if (!m_widget || m_widget->IsMouseOver() || m_widget->HasMouseCapture())
        return;
    Change(0);
}

void CWidgetMouseButtonsState::Change(int state) {
    // Keeps the changed event to real changes: leaving the widget with no button held calls this
    // with 0 and notifies nobody.
    if (state == m_state)
        return;
    m_state = state;
    m_changed.Notify();
}

// ---- wheel and double click

CWidgetMouseWheelEventsWrapper::CWidgetMouseWheelEventsWrapper(GUI::IWidgetBase& widget)
    : m_listener(this, &CWidgetMouseWheelEventsWrapper::OnMouseWheel)
    , m_widget(&widget) {
    widget.GetMouseWheelEvent().AddListener(&m_listener);
}

CWidgetMouseWheelEventsWrapper::~CWidgetMouseWheelEventsWrapper() {
    Disconnect();
}

void CWidgetMouseWheelEventsWrapper::Disconnect() {
    if (m_widget)
        m_widget->GetMouseWheelEvent().RemoveListener(&m_listener);
    m_widget = nullptr;
}

void CWidgetMouseWheelEventsWrapper::OnMouseWheel(const GUI::IMouseWheelEvent& event) {
    // Whole notches, truncated toward zero by the event.
    const int notches = event.GetWheelDelta();
    // At most one of the two loops runs. A delta of 3 fires the up event three times, -2 fires the
    // down event twice, and 0 fires nothing, so a skin can count one step per event.
    for (int i = 0; i < notches; ++i)
        m_up.Notify();
    for (int i = 0; i < -notches; ++i)
        m_down.Notify();
}

CWidgetMouseDoubleClickEventWrapper::CWidgetMouseDoubleClickEventWrapper(GUI::IWidgetBase& widget)
    : m_listener(this, &CWidgetMouseDoubleClickEventWrapper::OnDoubleClick)
    , m_widget(&widget) {
    widget.GetMouseDoubleClickEvent().AddListener(&m_listener);
}

CWidgetMouseDoubleClickEventWrapper::~CWidgetMouseDoubleClickEventWrapper() {
    Disconnect();
}

void CWidgetMouseDoubleClickEventWrapper::Disconnect() {
    if (m_widget)
        m_widget->GetMouseDoubleClickEvent().RemoveListener(&m_listener);
    m_widget = nullptr;
}

void CWidgetMouseDoubleClickEventWrapper::OnDoubleClick(const GUI::IMouseEvent&) {
    // The event's position and buttons are dropped; a skin learns just that a double click
    // happened.
    m_doubleClick.Notify();
}

// ---- keys

CWidgetKeyEventsWrapper::CKeysFilter::CKeysFilter(const char* handledKeys)
    : m_keys(handledKeys ? handledKeys : "") {}

bool CWidgetKeyEventsWrapper::CKeysFilter::Accepts(const GUI::IKeyEvent& event) {
    const char* keys = m_keys;
    // Tested before the name lookup, so keys without a name are accepted too. The word counts only
    // as the whole text: in "all;up" it is an ordinary entry.
    if (std::strcmp(keys, "all") == 0)
        return true;
    // A key without a name yields "", which would equal the single empty entry of an empty list;
    // the check on the first character keeps such keys out.
    const char* name = GetKeyName(event);
    return *name && IsListEntry(keys, name);
}

const char* CWidgetKeyEventsWrapper::CKeysFilter::GetKeyName(const GUI::IKeyEvent& event) {
    // The qualifier is needed: inside this class the plain name finds this member first, and the
    // call would recurse without end.
    const char* name = AppEngine::GetKeyName(event);
    return name ? name : "";
}

CWidgetKeyEventsWrapper::CWidgetKeyEventsWrapper(GUI::IWidgetBase& widget, const char* handledKeys,
                                                 bool released)
    : m_listener(this, &CWidgetKeyEventsWrapper::OnKey)
    , m_widget(&widget) {
    // With "all" the filter stays null and the widget is asked for its unfiltered event. A missing
    // attribute does get a filter, built on an empty list, which accepts no key.
    if (!handledKeys || std::strcmp(handledKeys, "all") != 0)
        m_filter = std::make_unique<CKeysFilter>(handledKeys);
    // The widget receives a bare pointer to the filter while this object owns it, so the filter
    // has to exist before this call and stay alive as long as the source may use it.
    m_source = released ? widget.GetKeyReleasedEvent(m_filter.get())
                        : widget.GetKeyPressedEvent(m_filter.get());
    if (m_source)
        m_source->AddListener(&m_listener);
}

CWidgetKeyEventsWrapper::~CWidgetKeyEventsWrapper() {
    Disconnect();
}

void CWidgetKeyEventsWrapper::Disconnect() {
    // The source is remembered from the constructor, so the listener is removed from the same
    // event it was added to without asking the widget for it again.
    if (m_widget && m_source)
        m_source->RemoveListener(&m_listener);
    m_source = nullptr;
    m_widget = nullptr;
}

void CWidgetKeyEventsWrapper::OnKey(const GUI::IKeyEvent& event) {
    const GUI::Keys::EVirtualKey key = event.GetKey();
    // Text is taken for character keys alone. Typing "a" and then pressing a key of another kind
    // sets the characters back to "", which is itself a change and is notified.
    const char* text = key == GUI::Keys::kCharacter ? event.GetText() : nullptr;
    if (!text)
        text = "";
    // Both comparisons must be made before the members are overwritten, and both members are
    // stored before the first Notify, so a listener to either event reads the key and the text of
    // the same press.
    const bool keyChanged = key != m_key;
    const bool charactersChanged = std::strcmp(text, static_cast<const char*>(m_characters)) != 0;
    m_key = key;
    if (charactersChanged)
        m_characters = text;
    if (keyChanged)
        m_keyChanged.Notify();
    if (charactersChanged)
        m_charactersChanged.Notify();
    // The key event comes last, when the key and characters already describe this press. A repeat
    // count of 3 fires it three times, and 0 updates the values without firing it.
    for (unsigned count = event.GetRepeatCount(); count > 0; --count)
        m_keyEvent.Notify();
}

// ---- publication

namespace {

// The model owns the adapter and disconnects it before it destroys anything.
template <class T>
void Adopt(CPropertyPublisher& publisher, T* adapter) {
    // Ownership is passed on first, so the model holds the adapter before anything is registered
    // on it; the second call adds it to the objects the model disconnects.
    HandOverObject(publisher.GetModel(), adapter);
    publisher.GetModel().AddDisconnectableObject(adapter, false);
}

// The adapter, created and handed to the skin model on first use.
template <class T, class... Args>
T& Adapter(T*& adapter, CPropertyPublisher& publisher, Args&&... args) {
    // The pointer is a reference to the caller's variable, so the first call fills it and later
    // calls return the same object. The constructor arguments matter on that first call only.
    if (!adapter) {
        adapter = new T(std::forward<Args>(args)...);
        Adopt(publisher, adapter);
    }
    return *adapter;
}

// Positions have no natural limits, and on a second monitor they can be negative, so the
// description spans the whole range of finite doubles.
constexpr double kLowest = -DBL_MAX;
constexpr double kHighest = DBL_MAX;

bool PublishKeyEvents(CPropertyPublisher& publisher, GUI::IWidgetBase& widget, bool released) {
    const std::string event = released ? "key_released" : "key_pressed";
    // An unexposed event name ends the work with success, so a skin has to refer to the event
    // itself for its ".characters" and ".key" to be published.
    const char* name = publisher.GetExposedName(event.c_str());
    if (!name)
        return true;
    const char* keys = publisher.GetAttributes().GetAttribute("handled_keys");
    CWidgetKeyEventsWrapper* adapter = nullptr;
    if (released)
        adapter = new CWidgetKeyUpEventsWrapper(widget, keys);
    else
        adapter = new CWidgetKeyDownEventsWrapper(widget, keys);
    Adopt(publisher, adapter);
    // Must come before the next GetExposedName call, which reuses the storage that holds this
    // name.
    if (!publisher.AddEvent(name, &adapter->GetKeyEvent()))
        return false;
    if (const char* characters = publisher.GetExposedName((event + ".characters").c_str())) {
        DataModel::Objects::CStringInfo info(characters);
        if (!publisher.AddConstString(
                characters,
                NewConstCaptureValueWrapper(adapter, info, &CWidgetKeyEventsWrapper::GetCharacters,
                                            &adapter->GetCharactersChangedEvent())))
            return false;
    }
    // Kept in a variable because the text is needed twice, for the full name and later as the
    // attribute prefix.
    const std::string keyProperty = event + ".key";
    if (const char* key = publisher.GetExposedName(keyProperty.c_str())) {
        CParamInfo info(1, 0, 38, 0, key);
        info.SetValueToText(new DataModel::Objects::CEnumToText(kKeyCodeValueTexts, 0), true);
        bool result = publisher.ApplyInfoAttributes(info, keyProperty.c_str());
        // The registration stands left of && so that it runs even when reading the attributes
        // failed; the other way round, such a failure would leave the key unregistered.
        result = publisher.AddConstParam(key, NewConstCaptureValueWrapper<int>(
                                                  adapter, info, &CWidgetKeyEventsWrapper::GetKey,
                                                  &adapter->GetKeyChangedEvent())) &&
                 result;
        if (!result)
            return false;
    }
    return true;
}

} // namespace

bool PublishWidgetInputEvents(CPropertyPublisher& publisher, GUI::IWidgetBase& widget,
                              double scale) {
    using Getter = double (CWidgetMousePositionWrapper::*)() const;
    struct SPosition {
        const char* property;
        Getter getter;
        bool y;
    };
    const SPosition positions[] = {
        {"mouse_position.x", &CWidgetMousePositionWrapper::GetX, false},
        {"mouse_position.y", &CWidgetMousePositionWrapper::GetY, true},
        {"mouse_screen_position.x", &CWidgetMousePositionWrapper::GetScreenX, false},
        {"mouse_screen_position.y", &CWidgetMousePositionWrapper::GetScreenY, true},
    };
    // Shared by the four entries below, so a skin that uses several positions still adds one mouse
    // move listener to the widget.
    CWidgetMousePositionWrapper* position = nullptr;
    bool result = true;
    // A failed entry does not stop the loop: the remaining positions are still tried, and the
    // failure is returned afterwards. The later sections return at their first failure instead.
    for (const SPosition& entry : positions) {
        const char* name = publisher.GetExposedName(entry.property);
        if (!name)
            continue;
        CWidgetMousePositionWrapper& adapter = Adapter(position, publisher, widget, scale);
        CParamInfo info(2, kLowest, kHighest, 0, name);
        bool published = publisher.ApplyInfoAttributes(info, entry.property);
        // The changed event follows the axis, not the coordinate system: "mouse_screen_position.y"
        // is notified by the same y event as "mouse_position.y".
        published = publisher.AddConstParam(name, NewConstCaptureValueWrapper<double>(
                                                      &adapter, info, entry.getter,
                                                      entry.y ? &adapter.GetYChangedEvent()
                                                              : &adapter.GetXChangedEvent())) &&
                    published;
        result = published && result;
    }
    if (!result)
        return false;

    if (const char* name = publisher.GetExposedName("mouse_down")) {
        CWidgetMouseButtonsState* buttons = nullptr;
        CWidgetMouseButtonsState& adapter = Adapter(buttons, publisher, widget);
        // The maximum stays 4 although three held buttons read 7: skins rely on the range.
        CParamInfo info(2, 0, 4, 0, name);
        bool published = publisher.ApplyInfoAttributes(info, "mouse_down");
        published =
            publisher.AddConstParam(name, NewConstCaptureValueWrapper<int>(
                                              &adapter, info, &CWidgetMouseButtonsState::GetState,
                                              &adapter.GetChangedEvent())) &&
            published;
        if (!published)
            return false;
    }

    // Declared outside the two blocks because up and down share one adapter, whichever name is
    // exposed first; with neither exposed it stays null and the widget gets no wheel listener.
    CWidgetMouseWheelEventsWrapper* wheel = nullptr;
    if (const char* name = publisher.GetExposedName("mouse_wheel_up")) {
        // The adapter is created and adopted while the argument is evaluated, so the model owns it
        // before AddEvent runs and a failure here needs no cleanup.
        if (!publisher.AddEvent(name, &Adapter(wheel, publisher, widget).GetWheelUpEvent()))
            return false;
    }
    if (const char* name = publisher.GetExposedName("mouse_wheel_down")) {
        if (!publisher.AddEvent(name, &Adapter(wheel, publisher, widget).GetWheelDownEvent()))
            return false;
    }
    if (const char* name = publisher.GetExposedName("mouse_double_clicked")) {
        CWidgetMouseDoubleClickEventWrapper* doubleClick = nullptr;
        if (!publisher.AddEvent(name,
                                &Adapter(doubleClick, publisher, widget).GetDoubleClickEvent()))
            return false;
    }
    // Pressed and released keys get separate adapters. The released ones are not attempted when
    // publishing the pressed ones fails.
    return PublishKeyEvents(publisher, widget, false) && PublishKeyEvents(publisher, widget, true);
}

} // namespace Tovik::AppEngine
