/*
 * Zeroing goes through one pending mark: SetSilent and Clear set it, ClearNow carries it out, and
 * both buffer getters settle it before they hand out the pointer.
 */
#include "audio/dsp/streams/DynamicAudioStream.h"

namespace Tovik::Audio::DSP {

CDynamicAudioStream& CDynamicAudioStream::operator=(const CDynamicAudioStream& other) {
    if (this != &other) {
        m_samples = other.m_samples;
        m_silent = other.m_silent;
        m_clearPending = other.m_clearPending;
    }
    return *this;
}

float* CDynamicAudioStream::GetWriteBuffer() {
    ClearNow();
    // Set directly, because SetSilent(false) on a silent stream with the deferred clear would
    // leave a clear pending, and the next access would wipe what the caller wrote.
    m_silent = false;
    return m_samples.GetData();
}

const float* CDynamicAudioStream::GetReadBuffer() const {
    ClearNow();
    return m_samples.GetData();
}

void CDynamicAudioStream::SetSilent(bool silent) {
    if (silent == m_silent) {
        return;
    }
    m_silent = silent;
    m_clearPending = true;
    if (!m_deferredClear) {
        ClearNow();
    }
}

void CDynamicAudioStream::SetSize(int length, bool shrink) {
    if (length > m_samples.GetSize()) {
        // A deferred clear carried out after the resize covers the new length.
        SetSilent(false);
    }
    m_samples.SetSize(length, shrink);
}

void CDynamicAudioStream::Clear() noexcept {
    m_clearPending = true;
    ClearNow();
}

void CDynamicAudioStream::ClearNow() const noexcept {
    if (m_clearPending) {
        m_clearPending = false;
        ZeroAudioSamples(m_samples.GetData(), m_samples.GetSize(), 1);
    }
}

} // namespace Tovik::Audio::DSP
