#pragma once

namespace Tovik::Audio::DSP::Algorithm {

// A block of float samples whose size is a power of two (at least 2), so that a running index
// wraps into it with GetMask() instead of a division: users read and write
// GetSamples()[i & GetMask()] directly. The buffer owns its storage. Size 0 (and a null storage)
// means nothing is allocated, also after an allocation that failed.
//
// One thread at a time. Construction and a growing Resize allocate; reading, writing and Clear
// never do, so a buffer sized at initialisation is safe on the audio thread.
class CCircularAudioBuffer {
public:
    // Allocates the request raised to a power of two and zeroes it; 0 allocates nothing.
    explicit CCircularAudioBuffer(int requestedSize);
    CCircularAudioBuffer(const CCircularAudioBuffer&) = delete;
    CCircularAudioBuffer& operator=(const CCircularAudioBuffer&) = delete;
    virtual ~CCircularAudioBuffer();

    // Makes room for at least the request. A buffer that is large enough is left alone; otherwise
    // new storage replaces the old (the samples are lost and the new ones are not cleared).
    // Answers true when the buffer holds at least the request afterwards; false when the
    // allocation failed, which leaves no storage, size 0 and mask 0.
    bool Resize(int requestedSize);
    // Sets every sample to 0.0.
    void Clear() noexcept;

    float* GetSamples() noexcept { return m_samples; }
    const float* GetSamples() const noexcept { return m_samples; }
    int GetSize() const noexcept { return m_size; }
    int GetMask() const noexcept { return m_mask; }
    // A read or write position kept for the user; the buffer itself never uses it.
    int GetPosition() const noexcept { return m_position; }
    void SetPosition(int position) noexcept { m_position = position; }

private:
    bool Allocate(int requestedSize);

    float* m_samples = nullptr;
    int m_size = 0;
    int m_mask = 0;
    int m_position = 0;
};

} // namespace Tovik::Audio::DSP::Algorithm
