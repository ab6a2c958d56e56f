#pragma once

#include "../TestParams.h"
#include "../TestValues.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/CaptureParam.h"

#include <string>

// A hand-driven clock and timer for the glide tests, and a log of what happens to a target.
namespace Tovik::Testing {

constexpr long long kTicksPerMs = 10'000; // CManualClock's default 10 MHz

struct CHandDrivenTime {
    // Advances the clock and runs every timer once.
    void Tick(int ms = 50) {
        clock.Advance(ms * kTicksPerMs);
        timers.TickAll();
    }

    Test::CManualClock clock;
    Test::CScopedClock scoped{clock};
    Test::CFakeTimerProvider timers;
};

// Writes "B" and "E" for the gestures of a parameter and its values as they change.
class CParamLog {
public:
    explicit CParamLog(const DataModel::Objects::CCaptureParam& param)
        : m_param(param)
        , m_value(param.GetValueChangedEvent(),
                  [this] { text += " " + std::to_string(m_param.GetValue()).substr(0, 4); })
        , m_begin(param.GetBeginCaptureEvent(), [this] { text += " B"; })
        , m_end(param.GetEndCaptureEvent(), [this] { text += " E"; }) {}

    std::string text;

private:
    const DataModel::Objects::CCaptureParam& m_param;
    CListener m_value;
    CListener m_begin;
    CListener m_end;
};

} // namespace Tovik::Testing
