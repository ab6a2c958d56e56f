/*
 * Serves reads, writes and seeks over one block of bytes from a single shared position, so a read
 * after a write starts behind the written bytes unless the caller seeks back first. Content ends
 * at m_size and room ends at m_capacity; write moves m_size, but only after reserve has secured
 * the room. In a growable stream the position may lie past the content, and read and write each
 * handle that gap.
 */
#include "vst/vst3/MemoryStream.h"

#include <algorithm>
#include <limits>
#include <new>

namespace Steinberg {

MemoryStream::MemoryStream(void* memory, TSize size) noexcept
    : m_data(static_cast<char*>(memory))
    , m_size(memory != nullptr ? std::max<TSize>(size, 0) : 0)
    , m_capacity(m_size)
    , m_growable(false) {}

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead) {
    if (numBytesRead != nullptr) {
        *numBytesRead = 0;
    }
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) {
        return kInvalidArgument;
    }
    // A position past the content makes the difference negative, which the clamp turns into 0
    // bytes. With size 10 and position 8, a request for 5 copies 2 and answers kResultOk; the next
    // one copies none and answers kResultFalse.
    const TSize count = std::clamp<TSize>(m_size - m_position, 0, numBytes);
    if (count > 0) {
        std::memcpy(buffer, m_data + m_position, static_cast<std::size_t>(count));
        m_position += count;
    }
    if (numBytesRead != nullptr) {
        *numBytesRead = static_cast<int32>(count);
    }
    return count > 0 || numBytes == 0 ? kResultOk : kResultFalse;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten) {
    if (numBytesWritten != nullptr) {
        *numBytesWritten = 0;
    }
    if (numBytes < 0 || (buffer == nullptr && numBytes > 0)) {
        return kInvalidArgument;
    }
    const TSize end = m_position + numBytes;
    // Room comes before any change, so a refused write leaves content, size and position as they
    // were.
    if (!reserve(end)) {
        return kOutOfMemory;
    }
    if (m_position > m_size) {
        std::memset(m_data + m_size, 0, static_cast<std::size_t>(m_position - m_size));
    }
    if (numBytes > 0) {
        std::memcpy(m_data + m_position, buffer, static_cast<std::size_t>(numBytes));
    }
    m_position = end;
    m_size = std::max(m_size, end);
    if (numBytesWritten != nullptr) {
        *numBytesWritten = numBytes;
    }
    return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result) {
    TSize base = 0;
    switch (mode) {
    case kIBSeekSet:
        break;
    case kIBSeekCur:
        base = m_position;
        break;
    case kIBSeekEnd:
        base = m_size;
        break;
    default:
        return kInvalidArgument;
    }
    // A growable stream keeps its positions within what a 32-bit write count can reach.
    constexpr TSize kLimit = std::numeric_limits<int32>::max();
    // Comparing with kLimit - base keeps a huge pos from overflowing the sum. With base 10, pos
    // -11 gives -1 and is refused.
    if ((pos < 0 && base + pos < 0) || (pos > 0 && pos > kLimit - base)) {
        return kInvalidArgument;
    }
    const TSize target = base + pos;
    if (!m_growable && target > m_size) {
        return kInvalidArgument;
    }
    m_position = target;
    if (result != nullptr) {
        *result = m_position;
    }
    return kResultOk;
}

tresult MemoryStream::tell(int64* pos) {
    if (pos == nullptr) {
        return kInvalidArgument;
    }
    *pos = m_position;
    return kResultOk;
}

bool MemoryStream::reserve(TSize size) {
    if (size <= m_capacity) {
        return true;
    }
    if (!m_growable) {
        return false;
    }
    try {
        // At least doubling the room keeps many small writes from copying the content each time.
        m_storage.resize(static_cast<std::size_t>(std::max(size, 2 * m_capacity)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The resize may have moved the bytes, so the pointer must be taken again.
    m_data = m_storage.data();
    m_capacity = static_cast<TSize>(m_storage.size());
    return true;
}

} // namespace Steinberg
