#pragma once

#include "audio/dsp/streams/AudioStream.h"
#include "core/DynamicVector.h"

namespace Tovik::Audio::DSP {

// A stream that owns a growable buffer of contiguous samples (step 1): the work buffers of the
// processing core and of the hosts. Every change of the silent flag, in either direction, zeroes
// the content (at once, or at the next buffer access when the deferred clear is set), so a stream
// that stops being silent starts from silence.
//
// One thread at a time. Only SetSize growth (and copies) allocate: size the stream at
// initialisation and the audio thread never allocates through it.
class CDynamicAudioStream : public IAudioStream {
public:
    CDynamicAudioStream() noexcept = default;
    CDynamicAudioStream(const CDynamicAudioStream& other) = default;
    // Copies the samples, the silent flag and a pending clear; the deferred-clear setting of this
    // stream stays its own.
    CDynamicAudioStream& operator=(const CDynamicAudioStream& other);

    float* GetWriteBuffer() override;
    const float* GetReadBuffer() const override;
    int GetLength() const override { return m_samples.GetSize(); }
    int GetStep() const override { return 1; }
    bool IsSilent() const override { return m_silent; }
    void SetSilent(bool silent) override;

    // Resizes keeping the first min(old, new) samples; growing makes the stream non-silent first.
    // shrink lets the storage shrink.
    void SetSize(int length, bool shrink);
    // Zeroes the whole buffer now and drops a pending clear; the silent flag is unchanged.
    void Clear() noexcept;

    void SetDeferredClear(bool deferred) noexcept { m_deferredClear = deferred; }

private:
    void ClearNow() const noexcept;

    bool m_deferredClear = false;
    // Mutable so that GetReadBuffer can carry out a pending clear.
    mutable Core::TDynamicVector<float, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_samples;
    bool m_silent = false;
    mutable bool m_clearPending = false;
};

} // namespace Tovik::Audio::DSP
