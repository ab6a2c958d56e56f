#pragma once

#include "audio/dsp/TransportInfo.h"
#include "core/CriticalSection.h"

#include <cstdint>

class AAX_ITransport;

namespace TovikExt::AAXPlugin {

// The host transport of one processing block as the framework's transport information. The render
// builds one on the stack per block over the instance's host transport (may be null: every answer
// is then 0 or false, except the recording flag).
//
// Tempo, meter, play state and positions are asked of the host on each call; the bar start, the
// cycle and the time code need several queries and are fetched once per object, on first use.
// The lock guards those fetches against other readers of the same block; a reader that finds it
// taken asks the host itself instead of waiting.
//
// A host block longer than the framework's largest block is rendered in slices: each slice's
// object carries its first frame's offset in the block, and every position it reports (samples,
// seconds, quarter notes, the bar start) is the slice's own, the host's block position moved on
// by that many frames at the current tempo.
//
// Audio thread: never allocates, never waits for a lock.
class CAAXTransportInfo final : public Tovik::Audio::DSP::ITransportInfo {
public:
    // Ticks per quarter note when the host does not say.
    static constexpr double kDefaultTicksPerQuarter = 960000.0;

    CAAXTransportInfo(const AAX_ITransport* transport, double sampleRate, bool recording = false,
                      std::int64_t offsetSamples = 0);
    ~CAAXTransportInfo() override = default;

    CAAXTransportInfo(const CAAXTransportInfo&) = delete;
    CAAXTransportInfo& operator=(const CAAXTransportInfo&) = delete;

    double GetTempo() const override;
    int GetTimeSigNumerator() const override;
    int GetTimeSigDenominator() const override;
    bool IsPlaying() const override;
    bool IsCycleActive() const override;
    bool IsRecording() const override { return m_recording; }
    std::int64_t GetPositionInSamples() const override;
    double GetPositionInSeconds() const override;
    double GetPositionInQuarterNotes() const override;
    double GetBarStartInQuarterNotes() const override;
    double GetCycleStartInQuarterNotes() const override;
    double GetCycleEndInQuarterNotes() const override;
    int GetSMPTEFrameRate() const override;
    double GetSMPTEOffset() const override;

    double GetTicksPerQuarter() const { return m_ticksPerQuarter; }

private:
    struct SBarGroup {
        bool valid = false;
        double barStart = 0.0;
    };
    struct SCycleGroup {
        bool valid = false;
        bool active = false;
        double start = 0.0;
        double end = 0.0;
    };
    struct STimeCodeGroup {
        bool valid = false;
        int frameRate = 0;
        double offset = 0.0;
    };
    template <class Group>
    struct SFetched {
        bool fetched = false;
        Group values;
    };

    // The slice's offset in ticks at the host's tempo (0 without a tempo).
    double OffsetInTicks() const;
    // The host's meter; false when there is no transport or the query fails.
    bool ReadMeter(std::int32_t& numerator, std::int32_t& denominator) const;
    SBarGroup FetchBar() const;
    SCycleGroup FetchCycle() const;
    STimeCodeGroup FetchTimeCode() const;
    // The group's values, fetched under the lock the first time, or asked of the host directly
    // when another reader holds the lock.
    template <class Group>
    Group Read(SFetched<Group>& group, Group (CAAXTransportInfo::*fetch)() const) const;

    const AAX_ITransport* m_transport;
    double m_sampleRate;
    double m_ticksPerQuarter = kDefaultTicksPerQuarter;
    bool m_recording;
    std::int64_t m_offsetSamples;
    mutable Tovik::System::CCriticalSection m_lock;
    mutable SFetched<SBarGroup> m_bar;
    mutable SFetched<SCycleGroup> m_cycle;
    mutable SFetched<STimeCodeGroup> m_timeCode;
};

} // namespace TovikExt::AAXPlugin
