#pragma once

#include "datamodel/capture/TestValues.h"

#include <string>
#include <utility>

namespace Tovik::Testing {

// The value and gesture events of one object as letters, in the order they fire: 'b' begin,
// 'v' value changed, 'e' end.
class CObjectEventLog {
public:
    // Declared first: the listeners write into it.
    std::string text;

    template <class TObject>
    explicit CObjectEventLog(const TObject& object)
        : m_begin(object.GetBeginCaptureEvent(), [this] { text += 'b'; })
        , m_value(object.GetValueChangedEvent(), [this] { text += 'v'; })
        , m_end(object.GetEndCaptureEvent(), [this] { text += 'e'; }) {}

    // The letters since the last call.
    std::string Take() { return std::exchange(text, std::string()); }

private:
    CListener m_begin;
    CListener m_value;
    CListener m_end;
};

} // namespace Tovik::Testing
