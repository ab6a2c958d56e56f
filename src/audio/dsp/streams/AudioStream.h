#pragma once

namespace Tovik::Audio::DSP {

// One channel of 32-bit float samples as the DSP framework passes it around: a buffer, a number
// of samples and the distance between consecutive samples (sample i is buffer[i * step]; step 0
// means one sample stands for every position), plus a silent flag that lets producers and
// consumers skip work on silence.
//
// A clear that a stream defers is carried out by the next GetWriteBuffer or GetReadBuffer, so the
// buffers handed out always hold what the flags promise. Streams have no lock: one thread at a
// time (normally the audio thread). None of the operations allocates.
class IAudioStream {
public:
    // Carries out a pending clear, marks the stream not silent and returns the first sample.
    virtual float* GetWriteBuffer() = 0;
    // Carries out a pending clear and returns the first sample; the silent flag is unchanged.
    virtual const float* GetReadBuffer() const = 0;
    virtual int GetLength() const = 0;
    virtual int GetStep() const = 0;
    // The content is silence and readers may skip it.
    virtual bool IsSilent() const = 0;
    // Sets or clears the silent flag; each class says when the content is zeroed.
    virtual void SetSilent(bool silent) = 0;

    virtual ~IAudioStream() = default;
};

// Writes 0.0 to count samples spaced step apart; a step-0 buffer has its one sample zeroed.
// Nothing happens for a null buffer or a count below 1. Never allocates.
inline void ZeroAudioSamples(float* samples, int count, int step) noexcept {
    if (samples == nullptr || count < 1) {
        return;
    }
    if (step == 0) {
        samples[0] = 0.0f;
        return;
    }
    for (int i = 0; i < count; ++i) {
        samples[static_cast<long long>(i) * step] = 0.0f;
    }
}

// A view on sample memory that someone else provides (a host channel buffer, one channel of an
// interleaved buffer), optionally owning it (then freed with array delete). The handed-out buffer
// is samples + offset.
//
// Making the stream silent zeroes its samples at once (or at the next buffer access when the
// deferred clear is set); making it non-silent never touches them and cancels a pending clear.
// Copying a non-owning stream shares the memory; copying an owning one duplicates it (the only
// operation that allocates). One thread at a time; audio-thread safe apart from owning copies.
class CAudioStream : public IAudioStream {
public:
    CAudioStream() noexcept = default;
    CAudioStream(float* samples, int length, int offset, int step, bool ownsSamples) noexcept
        : m_samples(samples)
        , m_offset(offset)
        , m_length(length)
        , m_step(step)
        , m_ownsSamples(ownsSamples) {}
    CAudioStream(const CAudioStream& other);
    CAudioStream& operator=(const CAudioStream& other);
    ~CAudioStream() override;

    float* GetWriteBuffer() override;
    const float* GetReadBuffer() const override;
    int GetLength() const override { return m_length; }
    int GetStep() const override { return m_step; }
    bool IsSilent() const override { return m_silent; }
    void SetSilent(bool silent) override;

    // When set, the clear that SetSilent(true) asks for waits for the next buffer access.
    void SetDeferredClear(bool deferred) noexcept { m_deferredClear = deferred; }

private:
    void Swap(CAudioStream& other) noexcept;
    void ClearNow() const noexcept;

    float* m_samples = nullptr;
    int m_offset = 0;
    int m_length = 0;
    int m_step = 1;
    bool m_ownsSamples = false;
    bool m_silent = false;
    mutable bool m_clearPending = false;
    bool m_deferredClear = false;
};

} // namespace Tovik::Audio::DSP
