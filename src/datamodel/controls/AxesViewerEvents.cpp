/*
 * Connects a viewer's notifications to their sources and takes the connections down again. Axis
 * listeners are recorded in a table and stay until destruction, whereas the object's three
 * listeners are replaced with each connection. DetachObject therefore has to run before the next
 * AttachObject, which overwrites the stored commands.
 */
#include "datamodel/controls/AxesViewerEvents.h"

#include "datamodel/controls/ParamViewerConfig.h"

#include <cassert>

namespace Tovik::DataModel::Controls {

CAxesViewerEvents::~CAxesViewerEvents() {
    // Bounded by the count because unused slots hold a null event.
    for (int i = 0; i < m_axisListenerCount; ++i)
        m_axisListeners[i].event->DetachListener(m_axisListeners[i].command, true);
}

void CAxesViewerEvents::Listen(Core::IEventProvider& event, void (CAxesViewerEvents::*method)()) {
    // Each axis takes two slots, so two axes end at a count of 4 and three fill slots 0 to 5.
    assert(m_axisListenerCount < 6 && "at most three axes");
    CAxisListener& listener = m_axisListeners[m_axisListenerCount++];
    listener.event = &event;
    listener.command = new Core::TCommand<CAxesViewerEvents>(this, method);
    event.AppendListener(listener.command);
}

void CAxesViewerEvents::WatchAxis(CParamViewerConfig& config) {
    Listen(config.GetChangedEvent(), &CAxesViewerEvents::NotifyDisplayChanged);
    Listen(config.GetZoomChangedEvent(), &CAxesViewerEvents::NotifyZoomChanged);
}

void CAxesViewerEvents::AttachObject(const Core::IValueChangedEventProvider& value,
                                     const Core::IConstCapture& capture) {
    // The commands are kept in members because detaching needs the same pointers that were
    // appended.
    m_valueListener =
        new Core::TCommand<CAxesViewerEvents>(this, &CAxesViewerEvents::OnValueChanged);
    m_beginListener =
        new Core::TCommand<CAxesViewerEvents>(this, &CAxesViewerEvents::NotifyBeginCapture);
    m_endListener =
        new Core::TCommand<CAxesViewerEvents>(this, &CAxesViewerEvents::NotifyEndCapture);
    value.GetValueChangedEvent().AppendListener(m_valueListener);
    capture.GetBeginCaptureEvent().AppendListener(m_beginListener);
    capture.GetEndCaptureEvent().AppendListener(m_endListener);
}

// Pass the object given to AttachObject: the events to detach from are reached through these
// arguments, not remembered.
void CAxesViewerEvents::DetachObject(const Core::IValueChangedEventProvider& value,
                                     const Core::IConstCapture& capture) {
    value.GetValueChangedEvent().DetachListener(m_valueListener, true);
    capture.GetBeginCaptureEvent().DetachListener(m_beginListener, true);
    capture.GetEndCaptureEvent().DetachListener(m_endListener, true);
}

} // namespace Tovik::DataModel::Controls
