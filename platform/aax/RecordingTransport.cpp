#include "aax/RecordingTransport.h"

#include <cmath>
#include <string>

namespace Tovik::Platform::AAXHost {

AAX_Result CRecordingTransport::Answer(const char* operation) const {
    if (m_log.IsEnabled())
        m_log.Record(std::string(operation) + "()");
    return m_log.ResultFor(operation);
}

AAX_Result CRecordingTransport::QueryTempo(double& bpm) const {
    const AAX_Result result = Answer("QueryTempo");
    if (result == AAX_SUCCESS)
        bpm = m_tempo;
    return result;
}

AAX_Result CRecordingTransport::QueryMeter(std::int32_t& numerator,
                                           std::int32_t& denominator) const {
    const AAX_Result result = Answer("QueryMeter");
    if (result == AAX_SUCCESS) {
        numerator = m_numerator;
        denominator = m_denominator;
    }
    return result;
}

AAX_Result CRecordingTransport::QueryPlaying(bool& playing) const {
    const AAX_Result result = Answer("QueryPlaying");
    if (result == AAX_SUCCESS)
        playing = m_playing;
    return result;
}

AAX_Result CRecordingTransport::QueryTickPosition(std::int64_t& ticks) const {
    const AAX_Result result = Answer("QueryTickPosition");
    if (result == AAX_SUCCESS)
        ticks = m_ticks;
    return result;
}

AAX_Result CRecordingTransport::QuerySampleLocation(std::int64_t& samples) const {
    const AAX_Result result = Answer("QuerySampleLocation");
    if (result == AAX_SUCCESS)
        samples = m_sampleLocation;
    return result;
}

AAX_Result CRecordingTransport::QueryTicksPerQuarter(std::uint32_t& ticks) const {
    const AAX_Result result = Answer("QueryTicksPerQuarter");
    if (result == AAX_SUCCESS)
        ticks = m_ticksPerQuarter;
    return result;
}

AAX_Result CRecordingTransport::QueryLoop(bool& active, std::int64_t& startTicks,
                                          std::int64_t& endTicks) const {
    const AAX_Result result = Answer("QueryLoop");
    if (result == AAX_SUCCESS) {
        active = m_loopActive;
        startTicks = m_loopStart;
        endTicks = m_loopEnd;
    }
    return result;
}

AAX_Result CRecordingTransport::QueryBarBeat(std::int64_t samplePosition, std::int32_t& bar,
                                             std::int32_t& beat, std::int64_t& tickOffset) const {
    const AAX_Result result = Answer("QueryBarBeat");
    if (result != AAX_SUCCESS)
        return result;
    if (m_sampleRate <= 0.0 || m_tempo <= 0.0 || m_numerator <= 0 || m_denominator <= 0 ||
        m_ticksPerQuarter == 0)
        return AAX_ERROR_INVALID_ARGUMENT;
    // Positions run in quarter notes at the tempo; a beat is one unit of the meter's denominator.
    const double ticks =
        static_cast<double>(samplePosition) * m_tempo / 60.0 / m_sampleRate * m_ticksPerQuarter;
    const double ticksPerBeat = m_ticksPerQuarter * 4.0 / m_denominator;
    const double ticksPerBar = ticksPerBeat * m_numerator;
    const double bars = std::floor(ticks / ticksPerBar);
    const double intoBar = ticks - bars * ticksPerBar;
    const double beats = std::floor(intoBar / ticksPerBeat);
    bar = static_cast<std::int32_t>(bars) + 1;
    beat = static_cast<std::int32_t>(beats) + 1;
    tickOffset = std::llround(intoBar - beats * ticksPerBeat);
    return AAX_SUCCESS;
}

AAX_Result CRecordingTransport::QueryTimeCode(std::int32_t& frameRate, std::int64_t& offset) const {
    const AAX_Result result = Answer("QueryTimeCode");
    if (result == AAX_SUCCESS) {
        frameRate = m_frameRate;
        offset = m_timeCodeOffset;
    }
    return result;
}

void CRecordingTransport::SetPositionInQuarterNotes(double quarterNotes) {
    m_ticks = std::llround(quarterNotes * m_ticksPerQuarter);
    m_sampleLocation =
        m_tempo > 0.0 ? std::llround(quarterNotes * 60.0 * m_sampleRate / m_tempo) : 0;
}

void CRecordingTransport::SetLoop(bool active, std::int64_t startTicks, std::int64_t endTicks) {
    m_loopActive = active;
    m_loopStart = startTicks;
    m_loopEnd = endTicks;
}

void CRecordingTransport::SetTimeCode(std::int32_t frameRate, std::int64_t offset) {
    m_frameRate = frameRate;
    m_timeCodeOffset = offset;
}

} // namespace Tovik::Platform::AAXHost
