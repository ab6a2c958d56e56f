#pragma once

#include "aax/Types.h"

#include <cstdint>

// The host's transport as the plug-in sees it during one block: tempo, meter, play state,
// positions, loop and time code. Implemented by the host and reached through the controller
// (AAX_IController::GetTransport).
//
// Positions: the host counts ticks of quarter notes at its own tempo whatever the meter
// (QueryTicksPerQuarter per quarter note) and samples from its timeline's origin. Bars and beats
// follow the meter: beats are units of the meter's denominator (eighth notes in 6/8), numbered
// from 1, and the tick offset is the distance from the start of that beat in ticks.
//
// Every query answers AAX_SUCCESS and writes its outputs, or fails and writes nothing. Called on
// the audio thread (and on the main thread): implementations must not block.
class AAX_ITransport {
public:
    virtual ~AAX_ITransport() = default;
    // Quarter notes per minute.
    virtual AAX_Result QueryTempo(double& bpm) const = 0;
    virtual AAX_Result QueryMeter(std::int32_t& numerator, std::int32_t& denominator) const = 0;
    virtual AAX_Result QueryPlaying(bool& playing) const = 0;
    virtual AAX_Result QueryTickPosition(std::int64_t& ticks) const = 0;
    // The play position in samples; hosts answer it while playing.
    virtual AAX_Result QuerySampleLocation(std::int64_t& samples) const = 0;
    virtual AAX_Result QueryTicksPerQuarter(std::uint32_t& ticks) const = 0;
    virtual AAX_Result QueryLoop(bool& active, std::int64_t& startTicks,
                                 std::int64_t& endTicks) const = 0;
    // Bar (from 1), beat in meter units (from 1) and tick offset into the beat at a sample
    // position.
    virtual AAX_Result QueryBarBeat(std::int64_t samplePosition, std::int32_t& bar,
                                    std::int32_t& beat, std::int64_t& tickOffset) const = 0;
    // Frame-rate index (0 to 7 are known rates) and the time-code offset.
    virtual AAX_Result QueryTimeCode(std::int32_t& frameRate, std::int64_t& offset) const = 0;
};
