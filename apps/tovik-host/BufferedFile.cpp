/*
 * Gives a file that begins at m_start within a descriptor its own position and one buffer for
 * reading ahead or for gathering writes. The buffer mirrors m_filled bytes from m_bufferAt, and
 * both it and m_position count from m_start. Transfers use pread and pwrite, so the descriptor's
 * own offset plays no part. Flush writes out whatever the buffer holds, so bytes read ahead must
 * not be in it when writing starts. The first error stays in m_error, and writes store nothing
 * after it.
 */
#include "tovik-host/BufferedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tovik::Host {

namespace {

constexpr std::size_t kBufferedFileBytes = 256 * 1024;

} // namespace

CBufferedFile::CBufferedFile(int descriptor, off_t start)
    : m_descriptor(descriptor)
    , m_start(start)
    , m_buffer(kBufferedFileBytes) {}

std::int64_t CBufferedFile::Length() {
    struct stat status {};
    std::int64_t stored =
        fstat(m_descriptor, &status) == 0 ? std::max<std::int64_t>(status.st_size - m_start, 0) : 0;
    // Bytes still waiting count too: 1000 stored and 500 waiting from 1000 give 1500.
    const std::int64_t length = std::max(stored, m_bufferAt + m_filled);
    // The buffer holds what lies past a reader's end too.
    return m_end >= 0 ? std::min(length, m_end) : length;
}

// Moves the position only, even past the end; the buffer stays, so a read that lands inside it
// again needs no pread.
std::int64_t CBufferedFile::Seek(std::int64_t offset, int whence) {
    std::int64_t position = offset;
    if (whence == SEEK_CUR)
        position += m_position;
    else if (whence == SEEK_END)
        position += Length();
    else if (whence != SEEK_SET)
        return -1;
    if (position < 0)
        return -1;
    m_position = position;
    return m_position;
}

std::int64_t CBufferedFile::Read(void* data, std::int64_t bytes) {
    char* out = static_cast<char*>(data);
    std::int64_t done = 0;
    // With m_end 100, a read of 50 at 80 gives 20, and at 120 gives none.
    if (m_end >= 0)
        bytes = std::clamp<std::int64_t>(m_end - m_position, 0, bytes);
    while (done < bytes) {
        const std::int64_t at = m_position - m_bufferAt;
        if (at >= 0 && at < m_filled) {
            const std::int64_t n = std::min(bytes - done, m_filled - at);
            std::memcpy(out + done, m_buffer.data() + at, static_cast<std::size_t>(n));
            done += n;
            m_position += n;
            continue;
        }
        ssize_t got = 0;
        do {
            got = pread(m_descriptor, m_buffer.data(), m_buffer.size(), m_start + m_position);
        } while (got < 0 && errno == EINTR);
        // The position has not moved, so the next pass copies from the buffer's start; at the
        // file's end or on failure the buffer is left empty.
        m_bufferAt = m_position;
        m_filled = std::max<ssize_t>(got, 0);
        if (got < 0 && m_error == 0)
            m_error = errno;
        if (got <= 0)
            break;
    }
    return done;
}

std::int64_t CBufferedFile::Write(const void* data, std::int64_t bytes) {
    // Bytes that do not continue the waiting ones wait only once those are written.
    if (m_filled > 0 && m_position != m_bufferAt + m_filled)
        Flush();
    if (m_error != 0)
        return 0;
    // Tested before any byte is copied, so a refused write leaves position and buffer alone. A
    // limit of 0 means none.
    if (m_writeLimit > 0 && static_cast<std::uint64_t>(m_position + bytes) > m_writeLimit) {
        m_passedLimit = true;
        m_error = EFBIG;
        return 0;
    }
    if (m_filled == 0)
        m_bufferAt = m_position;
    const char* in = static_cast<const char*>(data);
    const std::int64_t size = static_cast<std::int64_t>(m_buffer.size());
    for (std::int64_t left = bytes; left > 0;) {
        const std::int64_t n = std::min(left, size - m_filled);
        std::memcpy(m_buffer.data() + m_filled, in, static_cast<std::size_t>(n));
        m_filled += n;
        in += n;
        left -= n;
        if (m_filled == size && Flush() != 0)
            return 0;
    }
    m_position += bytes;
    return bytes;
}

int CBufferedFile::Flush() {
    if (m_filled > 0 && m_error == 0 && !WriteOut(m_buffer.data(), m_filled, m_bufferAt) &&
        m_error == 0)
        m_error = EIO;
    // The waiting bytes are dropped even when writing them failed.
    m_bufferAt += m_filled;
    m_filled = 0;
    return m_error;
}

bool CBufferedFile::WriteOut(const char* data, std::int64_t bytes, std::int64_t at) {
    // The loop counts bytes down to 0 and moves at to the end, so at - size finds the start again.
    const std::int64_t size = bytes;
    while (bytes > 0) {
        const ssize_t written =
            pwrite(m_descriptor, data, static_cast<std::size_t>(bytes), m_start + at);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A pwrite that takes nothing sets no errno, so it is reported as a full disk.
            m_error = written < 0 ? errno : ENOSPC;
            return false;
        }
        data += written;
        bytes -= written;
        at += written;
    }
#if defined(__linux__)
    // The bytes start on their way to the disk now, while the audio goes on: the sync before the
    // file is put in place then waits for the last few only, not for the whole file.
    sync_file_range(m_descriptor, m_start + at - size, size, SYNC_FILE_RANGE_WRITE);
#endif
    return true;
}

} // namespace Tovik::Host
