#pragma once

#include "core/EventProvider.h"
#include "core/Update.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/ValueInterfaces.h"

namespace Tovik::DataModel::Controls {

class CParamViewerConfig;

// The events of a viewer that draws a model object over axes (curve graphs, surface maps) and
// the listeners that feed them: the object's value changes run the owner's Update, its gesture
// is relayed to the begin- and end-capture events, and every axis configuration's change
// notifies display-changed then changed, its zoom change zoom-changed.
//
// Ownership: owns its listener commands; borrows the owner, the object and the configurations.
// Declare it after the configurations it watches (its destructor detaches from them). One
// thread, no lock.
class CAxesViewerEvents {
public:
    explicit CAxesViewerEvents(Core::IUpdate& owner)
        : m_owner(owner) {}
    ~CAxesViewerEvents();

    CAxesViewerEvents(const CAxesViewerEvents&) = delete;
    CAxesViewerEvents& operator=(const CAxesViewerEvents&) = delete;

    // At most three axes.
    void WatchAxis(CParamViewerConfig& config);
    void AttachObject(const Core::IValueChangedEventProvider& value,
                      const Core::IConstCapture& capture);
    void DetachObject(const Core::IValueChangedEventProvider& value,
                      const Core::IConstCapture& capture);

    Core::IEventProvider& GetChangedEvent() { return m_changed; }
    Core::IEventProvider& GetBeginCaptureEvent() const { return m_beginCapture; }
    Core::IEventProvider& GetEndCaptureEvent() const { return m_endCapture; }
    Core::IEventProvider& GetDisplayChangedEvent() { return m_displayChanged; }
    Core::IEventProvider& GetZoomChangedEvent() { return m_zoomChanged; }

    void NotifyChanged() { m_changed.Notify(); }
    void NotifyDisplayChanged() {
        m_displayChanged.Notify();
        m_changed.Notify();
    }

private:
    struct CAxisListener {
        Core::IEventProvider* event = nullptr;
        Core::ICommand* command = nullptr;
    };

    void OnValueChanged() { m_owner.Update(); }
    void NotifyBeginCapture() { m_beginCapture.Notify(); }
    void NotifyEndCapture() { m_endCapture.Notify(); }
    void NotifyZoomChanged() { m_zoomChanged.Notify(); }
    void Listen(Core::IEventProvider& event, void (CAxesViewerEvents::*method)());

    Core::IUpdate& m_owner;
    Core::CEventProvider m_changed;
    mutable Core::CEventProvider m_beginCapture;
    mutable Core::CEventProvider m_endCapture;
    Core::CEventProvider m_displayChanged;
    Core::CEventProvider m_zoomChanged;
    Core::ICommand* m_valueListener = nullptr;
    Core::ICommand* m_beginListener = nullptr;
    Core::ICommand* m_endListener = nullptr;
    CAxisListener m_axisListeners[6];
    int m_axisListenerCount = 0;
};

} // namespace Tovik::DataModel::Controls
