/*
 * Keeps a float ring whose length is a power of two, with m_mask one less so that a bitwise and
 * can wrap an index: size 8 has mask 7 and takes 9 to 1.
 */
#include "audio/dsp/algorithm/CircularAudioBuffer.h"

#include <algorithm>
#include <bit>
#include <new>

namespace Tovik::Audio::DSP::Algorithm {

CCircularAudioBuffer::CCircularAudioBuffer(int requestedSize) {
    if (Allocate(requestedSize)) {
        Clear();
    }
}

CCircularAudioBuffer::~CCircularAudioBuffer() {
    delete[] m_samples;
}

bool CCircularAudioBuffer::Resize(int requestedSize) {
    if (m_size >= requestedSize) {
        return true;
    }
    // Growing discards the contents and frees the old block first; if allocation then fails, the
    // buffer is left empty. New samples are uninitialised until Clear.
    delete[] m_samples;
    m_samples = nullptr;
    m_size = m_mask = 0;
    return Allocate(requestedSize);
}

void CCircularAudioBuffer::Clear() noexcept {
    std::fill(m_samples, m_samples + m_size, 0.0f);
}

bool CCircularAudioBuffer::Allocate(int requestedSize) {
    if (requestedSize <= 0) {
        return true;
    }
    // 1 becomes 2; any other request is raised to the next power of two (4097 becomes 8192).
    const unsigned size = std::max(2u, std::bit_ceil(static_cast<unsigned>(requestedSize)));
    // Requests above 2^30 round up to 2^31, which m_size as an int cannot hold.
    if (size > (1u << 30)) {
        return false;
    }
    float* samples = new (std::nothrow) float[size];
    if (samples == nullptr) {
        return false;
    }
    delete[] m_samples;
    m_samples = samples;
    m_size = static_cast<int>(size);
    m_mask = m_size - 1;
    return true;
}

} // namespace Tovik::Audio::DSP::Algorithm
