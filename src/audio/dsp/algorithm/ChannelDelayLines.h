#pragma once

#include "audio/dsp/algorithm/CircularBuffer.h"

#include <vector>

namespace Tovik::Audio::DSP {

struct CAudioProcessData;

// One channel of CChannelDelayLines: a ring, its delay in samples and whether the ring is known
// to hold only zeros (so a line at delay 0 clears it once, not every block).
class CChannelDelayLine {
public:
    const Core::TCircularBuffer<float>& GetRing() const { return m_ring; }
    int GetDelay() const { return m_delay; }

private:
    friend class CChannelDelayLines;

    Core::TCircularBuffer<float> m_ring;
    int m_delay = 0;
    bool m_cleared = true;
};

// Delays every channel of a block by a whole number of samples: the latency-compensated bypass
// of a hosted plug-in writes the block's input while the plug-in runs (so the history stays
// filled) and, while it is bypassed, lets the lines produce the input delayed by its latency.
// Rings are powers of two of at least the delay (and of the minimum size); a ring whose size
// changes restarts from zeros. Delays are capped at kMaxDelay samples. Every output past the
// channels that the lines produce is silenced.
//
// Ownership: owns its lines. One audio processor uses it on its processing thread; no lock.
// Init, SetChannelCount and SetDelay allocate; Write, Process and ProcessSilence never do, so
// they are safe on the audio thread.
class CChannelDelayLines {
public:
    static constexpr int kMaxDelay = 1 << 22;

    explicit CChannelDelayLines(int channelCount = 0);

    // Lines added start empty at delay 0; lines kept keep their rings and delays.
    void SetChannelCount(int count);
    int GetChannelCount() const { return static_cast<int>(m_lines.size()); }
    const CChannelDelayLine& GetLine(int index) const { return m_lines[index]; }

    // Makes every ring the larger of size and the minimum size, as a power of two of at least 2.
    void EnsureSize(int size);
    // A negative channel count keeps the channels; a minimum size below 1 means none. Clears.
    void Init(int minimumSize, int channelCount);
    // Every line gets the delay (negative counts as 0) and a ring large enough for it.
    void SetDelay(int delay);
    void ClearAll();

    // Feeds the block's input without producing output.
    void Write(const CAudioProcessData& data);
    // Produces the block's input delayed (a line at delay 0 copies). Without inputs it does what
    // ProcessSilence does.
    void Process(const CAudioProcessData& data);
    // Feeds silence and produces the delayed tail; true while some line may still have produced
    // a sample that is not zero in this block.
    bool ProcessSilence(const CAudioProcessData& data);

private:
    static void ClearLine(CChannelDelayLine& line);

    std::vector<CChannelDelayLine> m_lines;
    int m_minimumSize = 0;
    int m_silentSamples = 0;
};

} // namespace Tovik::Audio::DSP
