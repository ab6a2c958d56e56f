#pragma once

#include "core/EventProvider.h"
#include "datamodel/capture/Capture.h"

namespace Tovik::DataModel::Controls {

// The gesture of a control (a knob drag, a text entry), forwarded to the model object it edits.
// The control's own listeners hear the begin before the object begins and the end after the
// object has ended, so a widget sees the whole model gesture inside its own. A flag, not a count.
//
// Not synchronised: one thread (the widget's). The target is borrowed for each call only.
class CControlCapture {
public:
    CControlCapture() = default;
    CControlCapture(const CControlCapture&) = delete;
    CControlCapture& operator=(const CControlCapture&) = delete;

    // Nothing when already capturing; a null target only changes the control's own state.
    void Begin(Core::ICapture* target) {
        if (m_capturing)
            return;
        m_capturing = true;
        m_beginEvent.Notify();
        if (target)
            target->BeginCapture();
    }
    // Nothing when not capturing.
    void End(Core::ICapture* target) {
        if (!m_capturing)
            return;
        m_capturing = false;
        if (target)
            target->EndCapture();
        m_endEvent.Notify();
    }

    bool IsCapturing() const { return m_capturing; }
    Core::IEventProvider& GetBeginEvent() const { return m_beginEvent; }
    Core::IEventProvider& GetEndEvent() const { return m_endEvent; }

private:
    mutable Core::CEventProvider m_beginEvent;
    mutable Core::CEventProvider m_endEvent;
    bool m_capturing = false;
};

} // namespace Tovik::DataModel::Controls
