#pragma once

#include <cstdint>

namespace Tovik::Audio::DSP {

// The host's transport as a filter sees it during one block: tempo, meter, play and record state,
// positions, cycle and time code. The processing core carries the pointer to the filter unchanged
// (null when the host gives none); host adapters implement it.
//
// Tempo is in quarter notes per minute; positions in quarter notes count quarter notes at the
// host's tempo whatever the meter; the bar start follows the meter. Every answer is 0 or false
// when the host does not know it.
//
// An object serves one block on the audio thread: answering never allocates and never waits for
// another thread.
class ITransportInfo {
public:
    virtual double GetTempo() const = 0;
    virtual int GetTimeSigNumerator() const = 0;
    virtual int GetTimeSigDenominator() const = 0;
    virtual bool IsPlaying() const = 0;
    virtual bool IsCycleActive() const = 0;
    virtual bool IsRecording() const = 0;
    // The block's start.
    virtual std::int64_t GetPositionInSamples() const = 0;
    virtual double GetPositionInSeconds() const = 0;
    virtual double GetPositionInQuarterNotes() const = 0;
    // Where the bar that holds the block's start begins.
    virtual double GetBarStartInQuarterNotes() const = 0;
    virtual double GetCycleStartInQuarterNotes() const = 0;
    virtual double GetCycleEndInQuarterNotes() const = 0;
    // The host's frame-rate index (0 when unknown) and its time-code offset.
    virtual int GetSMPTEFrameRate() const = 0;
    virtual double GetSMPTEOffset() const = 0;
    virtual ~ITransportInfo() = default;
};

} // namespace Tovik::Audio::DSP
