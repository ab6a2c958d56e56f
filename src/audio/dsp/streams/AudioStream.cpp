/*
 * Implements a sample view whose silent flag is backed by real zeros. SetSilent records a clear,
 * and ClearNow carries it out either at once or from the next buffer access, since both accessors
 * call it before giving out a pointer. Copies share borrowed memory but duplicate owned memory,
 * and assignment builds on copying and Swap.
 */
#include "audio/dsp/streams/AudioStream.h"

#include <algorithm>
#include <utility>

namespace Tovik::Audio::DSP {

CAudioStream::CAudioStream(const CAudioStream& other)
    : m_offset(other.m_offset)
    , m_length(other.m_length)
    , m_step(other.m_step)
    , m_ownsSamples(other.m_ownsSamples)
    , m_silent(other.m_silent)
    , m_clearPending(other.m_clearPending)
    , m_deferredClear(other.m_deferredClear) {
    if (!other.m_ownsSamples) {
        m_samples = other.m_samples;
        return;
    }
    // This call also carries out a clear pending on the source, so the samples copied below are
    // already zeroed and the copy can drop its own pending flag.
    if (other.GetReadBuffer() == nullptr) {
        return;
    }
    // The copy needs the memory up to the last sample, no more: the source (one channel of an
    // interleaved block, say) may end right after it.
    const long long extent =
        other.m_length > 0
            ? m_offset + static_cast<long long>(other.m_step) * (other.m_length - 1) + 1
            : 0;
    if (extent <= 0) {
        return;
    }
    // Samples before the offset are included because the copy keeps it: offset 1, step 2 and
    // length 4 take 1 + 2 * 3 + 1 = 8 floats.
    m_samples = new float[static_cast<std::size_t>(extent)];
    std::copy(other.m_samples, other.m_samples + extent, m_samples);
    m_clearPending = false;
}

CAudioStream& CAudioStream::operator=(const CAudioStream& other) {
    if (this != &other) {
        // Allocation comes before Swap, so a throw leaves this stream unchanged.
        CAudioStream copy(other);
        Swap(copy);
    }
    return *this;
}

CAudioStream::~CAudioStream() {
    if (m_ownsSamples) {
        delete[] m_samples;
    }
    m_samples = nullptr;
    m_offset = m_length = 0;
    m_step = 1;
    m_ownsSamples = m_silent = m_clearPending = m_deferredClear = false;
}

float* CAudioStream::GetWriteBuffer() {
    // Must precede the caller's writes, or the pending clear would wipe them later.
    ClearNow();
    m_silent = false;
    return m_samples != nullptr ? m_samples + m_offset : nullptr;
}

const float* CAudioStream::GetReadBuffer() const {
    ClearNow();
    return m_samples != nullptr ? m_samples + m_offset : nullptr;
}

void CAudioStream::SetSilent(bool silent) {
    if (silent == m_silent) {
        return;
    }
    m_silent = silent;
    m_clearPending = silent;
    if (silent && !m_deferredClear) {
        ClearNow();
    }
}

void CAudioStream::Swap(CAudioStream& other) noexcept {
    std::swap(m_samples, other.m_samples);
    std::swap(m_offset, other.m_offset);
    std::swap(m_length, other.m_length);
    std::swap(m_step, other.m_step);
    // Ownership moves with the pointer, so each buffer is still freed once.
    std::swap(m_ownsSamples, other.m_ownsSamples);
    std::swap(m_silent, other.m_silent);
    std::swap(m_clearPending, other.m_clearPending);
    std::swap(m_deferredClear, other.m_deferredClear);
}

void CAudioStream::ClearNow() const noexcept {
    if (m_clearPending) {
        m_clearPending = false;
        if (m_samples != nullptr) {
            ZeroAudioSamples(m_samples + m_offset, m_length, m_step);
        }
    }
}

} // namespace Tovik::Audio::DSP
