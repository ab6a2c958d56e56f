#pragma once

#include "core/Command.h"
#include "datamodel/capture/CaptureCustomProperty.h"

#include <string>

namespace PluginHostTest {

// What reaches a custom property: brackets and values, as "[", "V" and "]", so that a test sees
// whether a change was written, and as one undoable step.
class CPropertyCaptureLog {
public:
    explicit CPropertyCaptureLog(Tovik::DataModel::Objects::CCaptureCustomProperty& property)
        : m_property(property) {
        property.GetBeginCaptureEvent().AppendListener(&m_begin);
        property.GetValueChangedEvent().AppendListener(&m_value);
        property.GetEndCaptureEvent().AppendListener(&m_end);
    }
    ~CPropertyCaptureLog() {
        m_property.GetBeginCaptureEvent().RemoveListener(&m_begin);
        m_property.GetValueChangedEvent().RemoveListener(&m_value);
        m_property.GetEndCaptureEvent().RemoveListener(&m_end);
    }
    CPropertyCaptureLog(const CPropertyCaptureLog&) = delete;
    CPropertyCaptureLog& operator=(const CPropertyCaptureLog&) = delete;

    std::string calls;

private:
    void Begin() { calls += "["; }
    void Value() { calls += "V"; }
    void End() { calls += "]"; }

    Tovik::DataModel::Objects::CCaptureCustomProperty& m_property;
    Tovik::Core::TCommand<CPropertyCaptureLog> m_begin{this, &CPropertyCaptureLog::Begin};
    Tovik::Core::TCommand<CPropertyCaptureLog> m_value{this, &CPropertyCaptureLog::Value};
    Tovik::Core::TCommand<CPropertyCaptureLog> m_end{this, &CPropertyCaptureLog::End};
};

} // namespace PluginHostTest
