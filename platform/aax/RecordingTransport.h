#pragma once

#include "aax/CallLog.h"
#include "aax/Transport.h"

#include <cstdint>

namespace Tovik::Platform::AAXHost {

// A host transport with a constant tempo and meter, as our host program keeps it: positions in
// quarter notes at the tempo, whatever the meter; bars and beats follow the meter (beats in units
// of its denominator). Each query is recorded ("QueryTempo()") and fails when the log says so.
//
// The host sets the state between blocks; the plug-in reads it during a block. Not thread-safe
// beyond that hand-over; queries allocate only while the log records.
class CRecordingTransport final : public AAX_ITransport {
public:
    explicit CRecordingTransport(CCallLog& log)
        : m_log(log) {}

    AAX_Result QueryTempo(double& bpm) const override;
    AAX_Result QueryMeter(std::int32_t& numerator, std::int32_t& denominator) const override;
    AAX_Result QueryPlaying(bool& playing) const override;
    AAX_Result QueryTickPosition(std::int64_t& ticks) const override;
    AAX_Result QuerySampleLocation(std::int64_t& samples) const override;
    AAX_Result QueryTicksPerQuarter(std::uint32_t& ticks) const override;
    AAX_Result QueryLoop(bool& active, std::int64_t& startTicks,
                         std::int64_t& endTicks) const override;
    AAX_Result QueryBarBeat(std::int64_t samplePosition, std::int32_t& bar, std::int32_t& beat,
                            std::int64_t& tickOffset) const override;
    AAX_Result QueryTimeCode(std::int32_t& frameRate, std::int64_t& offset) const override;

    void SetSampleRate(double sampleRate) { m_sampleRate = sampleRate; }
    void SetTempo(double bpm) { m_tempo = bpm; }
    void SetMeter(std::int32_t numerator, std::int32_t denominator) {
        m_numerator = numerator;
        m_denominator = denominator;
    }
    void SetPlaying(bool playing) { m_playing = playing; }
    void SetTicksPerQuarter(std::uint32_t ticks) { m_ticksPerQuarter = ticks; }
    // Moves the play position: ticks and sample location follow from the tempo and rate.
    void SetPositionInQuarterNotes(double quarterNotes);
    // Sets the two positions apart (a host whose clocks disagree, or tests of one of them).
    void SetTickPosition(std::int64_t ticks) { m_ticks = ticks; }
    void SetSampleLocation(std::int64_t samples) { m_sampleLocation = samples; }
    void SetLoop(bool active, std::int64_t startTicks, std::int64_t endTicks);
    void SetTimeCode(std::int32_t frameRate, std::int64_t offset);

private:
    CCallLog& m_log;
    double m_sampleRate = 48000.0;
    double m_tempo = 120.0;
    std::int32_t m_numerator = 4;
    std::int32_t m_denominator = 4;
    bool m_playing = false;
    std::uint32_t m_ticksPerQuarter = 960000;
    std::int64_t m_ticks = 0;
    std::int64_t m_sampleLocation = 0;
    bool m_loopActive = false;
    std::int64_t m_loopStart = 0;
    std::int64_t m_loopEnd = 0;
    std::int32_t m_frameRate = 0;
    std::int64_t m_timeCodeOffset = 0;
};

} // namespace Tovik::Platform::AAXHost
