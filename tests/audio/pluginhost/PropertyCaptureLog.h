#pragma once

#include "core/Command.h"
#include "datamodel/capture/CaptureCustomProperty.h"

#include <string>

namespace PluginHostTest {

// What reaches a capture object (a custom property, a parameter): brackets and values, as "[",
// "V" and "]", so that a test sees whether a change was written, and as one undoable step.
template <class TObject>
class TCaptureEventLog {
public:
    explicit TCaptureEventLog(TObject& property)
        : m_property(property) {
        property.GetBeginCaptureEvent().AppendListener(&m_begin);
        property.GetValueChangedEvent().AppendListener(&m_value);
        property.GetEndCaptureEvent().AppendListener(&m_end);
    }
    ~TCaptureEventLog() {
        m_property.GetBeginCaptureEvent().RemoveListener(&m_begin);
        m_property.GetValueChangedEvent().RemoveListener(&m_value);
        m_property.GetEndCaptureEvent().RemoveListener(&m_end);
    }
    TCaptureEventLog(const TCaptureEventLog&) = delete;
    TCaptureEventLog& operator=(const TCaptureEventLog&) = delete;

    std::string calls;

private:
    void Begin() { calls += "["; }
    void Value() { calls += "V"; }
    void End() { calls += "]"; }

    TObject& m_property;
    Tovik::Core::TCommand<TCaptureEventLog> m_begin{this, &TCaptureEventLog::Begin};
    Tovik::Core::TCommand<TCaptureEventLog> m_value{this, &TCaptureEventLog::Value};
    Tovik::Core::TCommand<TCaptureEventLog> m_end{this, &TCaptureEventLog::End};
};

using CPropertyCaptureLog = TCaptureEventLog<Tovik::DataModel::Objects::CCaptureCustomProperty>;

} // namespace PluginHostTest
