/*
 * Answers tempo, meter, position, loop and time-code questions by querying the host's transport;
 * without a transport the getters return zero or false. The constructor's sample offset shifts the
 * positions, and is converted to ticks through the tempo where the host counts in ticks. Bar, loop
 * and time-code answers pass through Read, which keeps each group's first fetch for later calls,
 * while tempo, meter, play state and position are queried afresh.
 */
#include "ext/aax/TransportInfo.h"

#include "aax/Transport.h"

#include <cmath>
#include <limits>

namespace TovikExt::AAXPlugin {

namespace {

// Rounds half up and keeps the result inside the 64-bit range (a nonsense tempo or position
// must not make the conversion undefined).
std::int64_t RoundToInt64(double value) {
    // NaN fails both range comparisons below and would reach the cast, so it is turned into 0
    // first.
    if (std::isnan(value))
        return 0;
    // Halves go upwards for negative values too: 2.5 becomes 3 and -2.5 becomes -2.
    const double rounded = std::floor(value + 0.5);
    constexpr double kLimit = 9.2233720368547748e18; // 2^63, the first double past the range
    if (rounded >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    // Strict, unlike the upper test, because -2^63 itself fits the type.
    if (rounded < -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(rounded);
}

} // namespace

CAAXTransportInfo::CAAXTransportInfo(const AAX_ITransport* transport, double sampleRate,
                                     bool recording, std::int64_t offsetSamples)
    : m_transport(transport)
    , m_sampleRate(sampleRate)
    , m_recording(recording)
    , m_offsetSamples(offsetSamples) {
    std::uint32_t ticks = 0;
    // A host that answers 0 would make every position infinite: it gets the default too.
    if (m_transport && m_transport->QueryTicksPerQuarter(ticks) == AAX_SUCCESS && ticks > 0)
        m_ticksPerQuarter = ticks;
}

double CAAXTransportInfo::GetTempo() const {
    double tempo = 0.0;
    // Zero stands for an unknown tempo; the position and offset calculations test for it before
    // dividing or scaling.
    if (!m_transport || m_transport->QueryTempo(tempo) != AAX_SUCCESS)
        return 0.0;
    return tempo;
}

bool CAAXTransportInfo::ReadMeter(std::int32_t& numerator, std::int32_t& denominator) const {
    return m_transport && m_transport->QueryMeter(numerator, denominator) == AAX_SUCCESS;
}

int CAAXTransportInfo::GetTimeSigNumerator() const {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    return ReadMeter(numerator, denominator) ? numerator : 0;
}

int CAAXTransportInfo::GetTimeSigDenominator() const {
    std::int32_t numerator = 0;
    std::int32_t denominator = 0;
    return ReadMeter(numerator, denominator) ? denominator : 0;
}

bool CAAXTransportInfo::IsPlaying() const {
    bool playing = false;
    return m_transport && m_transport->QueryPlaying(playing) == AAX_SUCCESS && playing;
}

bool CAAXTransportInfo::IsCycleActive() const {
    // The loop getters share one kept group, so the flag, start and end normally come from a
    // single host query.
    const SCycleGroup cycle = Read(m_cycle, &CAAXTransportInfo::FetchCycle);
    return cycle.valid && cycle.active;
}

std::int64_t CAAXTransportInfo::GetPositionInSamples() const {
    if (!m_transport)
        return 0;
    std::int64_t location = 0;
    // The host's sample location counts only during playback; when stopped, or when that query
    // fails, the position is derived from ticks.
    if (IsPlaying() && m_transport->QuerySampleLocation(location) == AAX_SUCCESS)
        return location + m_offsetSamples;
    // The substitute tempo of 1 avoids a division by zero. With a known tempo, quarter note 4 at
    // 120 BPM and 48000 Hz gives 4 * 60 * 48000 / 120 = 96000 samples.
    double tempo = GetTempo();
    if (tempo == 0.0)
        tempo = 1.0;
    return RoundToInt64(GetPositionInQuarterNotes() * 60.0 * m_sampleRate / tempo);
}

double CAAXTransportInfo::GetPositionInSeconds() const {
    if (m_sampleRate == 0.0)
        return 0.0;
    return static_cast<double>(GetPositionInSamples()) / m_sampleRate;
}

double CAAXTransportInfo::GetPositionInQuarterNotes() const {
    std::int64_t ticks = 0;
    if (!m_transport || m_transport->QueryTickPosition(ticks) != AAX_SUCCESS)
        return 0.0;
    return (static_cast<double>(ticks) + OffsetInTicks()) / m_ticksPerQuarter;
}

// Converts the sample offset to ticks: 24000 samples at 48000 Hz and 120 BPM, with 960 ticks per
// quarter, make 960 ticks. Without a positive rate and tempo the offset counts as 0; the negated
// comparisons catch NaN as well.
double CAAXTransportInfo::OffsetInTicks() const {
    if (m_offsetSamples == 0 || !(m_sampleRate > 0.0))
        return 0.0;
    const double tempo = GetTempo();
    if (!(tempo > 0.0))
        return 0.0;
    // Multiplied out before the one division, so that whole ticks stay exact.
    return static_cast<double>(m_offsetSamples) * tempo * m_ticksPerQuarter / (60.0 * m_sampleRate);
}

double CAAXTransportInfo::GetBarStartInQuarterNotes() const {
    const SBarGroup bar = Read(m_bar, &CAAXTransportInfo::FetchBar);
    return bar.valid ? bar.barStart : 0.0;
}

double CAAXTransportInfo::GetCycleStartInQuarterNotes() const {
    const SCycleGroup cycle = Read(m_cycle, &CAAXTransportInfo::FetchCycle);
    return cycle.valid ? cycle.start : 0.0;
}

double CAAXTransportInfo::GetCycleEndInQuarterNotes() const {
    const SCycleGroup cycle = Read(m_cycle, &CAAXTransportInfo::FetchCycle);
    return cycle.valid ? cycle.end : 0.0;
}

int CAAXTransportInfo::GetSMPTEFrameRate() const {
    const STimeCodeGroup timeCode = Read(m_timeCode, &CAAXTransportInfo::FetchTimeCode);
    return timeCode.valid ? timeCode.frameRate : 0;
}

double CAAXTransportInfo::GetSMPTEOffset() const {
    const STimeCodeGroup timeCode = Read(m_timeCode, &CAAXTransportInfo::FetchTimeCode);
    return timeCode.valid ? timeCode.offset : 0.0;
}

// Never waits for the lock: a caller that finds it taken queries the host directly and stores
// nothing. An invalid group is kept like a valid one, so a failed query is not repeated here. The
// fetch functions must not call Read themselves, since they run with the lock held.
template <class Group>
Group CAAXTransportInfo::Read(SFetched<Group>& group,
                              Group (CAAXTransportInfo::*fetch)() const) const {
    if (!m_lock.TryLock())
        return (this->*fetch)();
    if (!group.fetched) {
        group.values = (this->*fetch)();
        group.fetched = true;
    }
    // Copied while still locked, so the result no longer depends on the shared group after the
    // unlock.
    const Group values = group.values;
    m_lock.Unlock();
    return values;
}

CAAXTransportInfo::SBarGroup CAAXTransportInfo::FetchBar() const {
    SBarGroup bar;
    std::int64_t tick = 0;
    if (!m_transport || m_transport->QueryTickPosition(tick) != AAX_SUCCESS)
        return bar;
    std::int32_t bars = 0;
    std::int32_t beat = 0;
    std::int64_t tickOffset = 0;
    // Asks about the offset position, so the bar and beat belong to the same point as sliceTick
    // below.
    if (m_transport->QueryBarBeat(GetPositionInSamples(), bars, beat, tickOffset) != AAX_SUCCESS)
        return bar;
    // The host numbers beats in units of the meter's denominator (eighth notes in 6/8) while its
    // ticks count quarter notes: a beat spans 4 / denominator quarter notes.
    double ticksPerBeat = m_ticksPerQuarter;
    // In 6/8 with 960 ticks per quarter a beat is 960 * 4 / 8 = 480 ticks; an unknown meter gives
    // 0 here and keeps quarter-note beats.
    const int denominator = GetTimeSigDenominator();
    if (denominator > 0)
        ticksPerBeat = m_ticksPerQuarter * 4.0 / denominator;
    // Beats count from 1, so the first beat contributes no ticks; the sum is rounded to a whole
    // tick.
    const double beatsTicks = std::floor((beat - 1) * ticksPerBeat + 0.5);
    // The slice's own tick, so that it agrees with the sample position the host was asked about.
    const double sliceTick = static_cast<double>(tick) + OffsetInTicks();
    // Steps back from the current tick to the bar line: in 4/4 with 960 ticks per quarter, tick
    // 5000 at beat 2 plus 200 ticks gives (5000 - 960 - 200) / 960 = 4 quarter notes.
    bar.barStart = (sliceTick - beatsTicks - static_cast<double>(tickOffset)) / m_ticksPerQuarter;
    bar.valid = true;
    return bar;
}

CAAXTransportInfo::SCycleGroup CAAXTransportInfo::FetchCycle() const {
    SCycleGroup cycle;
    bool active = false;
    std::int64_t start = 0;
    std::int64_t end = 0;
    if (!m_transport || m_transport->QueryLoop(active, start, end) != AAX_SUCCESS)
        return cycle;
    cycle.valid = true;
    cycle.active = active;
    // Loop bounds are converted without the sample offset, which moves only the playing position:
    // tick 3840 at 960 per quarter is 4.
    cycle.start = static_cast<double>(start) / m_ticksPerQuarter;
    cycle.end = static_cast<double>(end) / m_ticksPerQuarter;
    return cycle;
}

CAAXTransportInfo::STimeCodeGroup CAAXTransportInfo::FetchTimeCode() const {
    STimeCodeGroup timeCode;
    std::int32_t frameRate = 0;
    std::int64_t offset = 0;
    if (!m_transport || m_transport->QueryTimeCode(frameRate, offset) != AAX_SUCCESS)
        return timeCode;
    // Only the indices 0 to 7 name a frame rate; any other answer leaves the group invalid.
    if (frameRate < 0 || frameRate > 7)
        return timeCode;
    timeCode.valid = true;
    // Passed on as the host's index, not as frames per second.
    timeCode.frameRate = frameRate;
    timeCode.offset = static_cast<double>(offset);
    return timeCode;
}

} // namespace TovikExt::AAXPlugin
