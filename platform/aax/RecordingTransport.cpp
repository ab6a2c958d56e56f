/*
 * Answers the plug-in's transport queries from fields that the host's setters fill. Apart from bar
 * and beat, a query hands the call log its name and a lambda that copies the fields into the
 * outputs, so recording, scripted failure and answer go through one call. Bar and beat are worked
 * out here from a sample position with the stored tempo, rate, meter and tick resolution,
 * independently of the stored play position. The setters bypass the log, and a position given in
 * quarter notes is converted once, with the values in force at that moment.
 */
#include "aax/RecordingTransport.h"

#include <cmath>
#include <string>

namespace Tovik::Platform::AAXHost {

AAX_Result CRecordingTransport::QueryTempo(double& bpm) const {
    return m_log.Query("QueryTempo", [&] { bpm = m_tempo; });
}

AAX_Result CRecordingTransport::QueryMeter(std::int32_t& numerator,
                                           std::int32_t& denominator) const {
    return m_log.Query("QueryMeter", [&] {
        numerator = m_numerator;
        denominator = m_denominator;
    });
}

AAX_Result CRecordingTransport::QueryPlaying(bool& playing) const {
    return m_log.Query("QueryPlaying", [&] { playing = m_playing; });
}

AAX_Result CRecordingTransport::QueryTickPosition(std::int64_t& ticks) const {
    return m_log.Query("QueryTickPosition", [&] { ticks = m_ticks; });
}

AAX_Result CRecordingTransport::QuerySampleLocation(std::int64_t& samples) const {
    return m_log.Query("QuerySampleLocation", [&] { samples = m_sampleLocation; });
}

AAX_Result CRecordingTransport::QueryTicksPerQuarter(std::uint32_t& ticks) const {
    return m_log.Query("QueryTicksPerQuarter", [&] { ticks = m_ticksPerQuarter; });
}

AAX_Result CRecordingTransport::QueryLoop(bool& active, std::int64_t& startTicks,
                                          std::int64_t& endTicks) const {
    return m_log.Query("QueryLoop", [&] {
        active = m_loopActive;
        startTicks = m_loopStart;
        endTicks = m_loopEnd;
    });
}

AAX_Result CRecordingTransport::QueryBarBeat(std::int64_t samplePosition, std::int32_t& bar,
                                             std::int32_t& beat, std::int64_t& tickOffset) const {
    // The empty lambda lets the log record the query and decide on failure before any output is
    // touched. The argument check comes afterwards, so a query refused for its state has still
    // gone through the log.
    const AAX_Result result = m_log.Query("QueryBarBeat", [] {});
    if (result != AAX_SUCCESS)
        return result;
    // The rate and the denominator are divisors, and a zero numerator or tick resolution would
    // make ticksPerBar zero and the bar division meaningless. Returning here leaves all three
    // outputs unwritten.
    if (m_sampleRate <= 0.0 || m_tempo <= 0.0 || m_numerator <= 0 || m_denominator <= 0 ||
        m_ticksPerQuarter == 0)
        return AAX_ERROR_INVALID_ARGUMENT;
    // Positions run in quarter notes at the tempo; a beat is one unit of the meter's denominator.
    const double ticks =
        static_cast<double>(samplePosition) * m_tempo / 60.0 / m_sampleRate * m_ticksPerQuarter;
    // The factor 4 turns quarter notes into whole notes: with 960000 ticks per quarter, a beat in
    // 6/8 is 960000 * 4 / 8 = 480000 ticks and a bar is 2880000.
    const double ticksPerBeat = m_ticksPerQuarter * 4.0 / m_denominator;
    const double ticksPerBar = ticksPerBeat * m_numerator;
    // Floor, not truncation, keeps positions before the origin in order: in 4/4, -960000 ticks
    // give bars = -1 and 2880000 ticks into that bar, which is bar 0, beat 4. At 120 bpm and 48000
    // Hz, sample 120000 is 4800000 ticks, which is bar 2, beat 2, offset 0.
    const double bars = std::floor(ticks / ticksPerBar);
    const double intoBar = ticks - bars * ticksPerBar;
    const double beats = std::floor(intoBar / ticksPerBeat);
    bar = static_cast<std::int32_t>(bars) + 1;
    beat = static_cast<std::int32_t>(beats) + 1;
    tickOffset = std::llround(intoBar - beats * ticksPerBeat);
    return AAX_SUCCESS;
}

AAX_Result CRecordingTransport::QueryTimeCode(std::int32_t& frameRate, std::int64_t& offset) const {
    return m_log.Query("QueryTimeCode", [&] {
        frameRate = m_frameRate;
        offset = m_timeCodeOffset;
    });
}

// Set tempo, sample rate and tick resolution first: changing them later does not move a position
// already stored. With the defaults, 2 quarter notes become 1920000 ticks and sample 48000.
void CRecordingTransport::SetPositionInQuarterNotes(double quarterNotes) {
    m_ticks = std::llround(quarterNotes * m_ticksPerQuarter);
    // A tempo of zero or less has no sample equivalent, so the location falls back to 0 instead of
    // dividing by zero; the tick position is still set.
    m_sampleLocation =
        m_tempo > 0.0 ? std::llround(quarterNotes * 60.0 * m_sampleRate / m_tempo) : 0;
}

// The bounds are stored as given, without checking their order, and stay readable through
// QueryLoop while the loop is inactive.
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
