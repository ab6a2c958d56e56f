#pragma once

#include "tovik-host/ZeroedBuffer.h"

#include <cstdint>
#include <sys/types.h>

namespace Tovik::Host {

// A descriptor seen through a buffer of a few hundred kilobytes, for libsndfile's virtual I/O:
// left to the descriptor, libsndfile reads and writes a few kilobytes per system call (one for
// every 512 frames of 24-bit stereo), and the calls cost more than the audio path. Positions count
// from start (where a redirected standard input's file begins); reads and writes go through
// pread and pwrite, so the descriptor's own offset never moves.
//
// A reader only reads and a writer only writes (libsndfile's modes keep to that). A writer's bytes
// reach the descriptor when the buffer fills, when a write or a seek goes elsewhere, and at
// Flush; a failure is kept and reported by Flush. One thread; the descriptor stays the caller's.
class CBufferedFile {
public:
    CBufferedFile(int descriptor, off_t start);

    // A reader's view ends after length bytes (a part of a file read as a whole one: a link of a
    // joined Ogg file, the audio of a header that does not tell its size).
    void EndAt(std::int64_t length) { m_end = length; }
    // A writer writes no byte at or past limit: a write that would pass it fails (EFBIG), so that
    // no encoding takes a file past a size its header cannot count. Every byte counts, whatever
    // the encoding does with its frames.
    void LimitWrites(std::uint64_t limit) { m_writeLimit = limit; }
    bool PassedLimit() const { return m_passedLimit; }

    CBufferedFile(const CBufferedFile&) = delete;
    CBufferedFile& operator=(const CBufferedFile&) = delete;

    std::int64_t Length();
    std::int64_t Seek(std::int64_t offset, int whence);
    std::int64_t Tell() const { return m_position; }
    std::int64_t Read(void* data, std::int64_t bytes);
    std::int64_t Write(const void* data, std::int64_t bytes);
    // Writes what waits; the errno of the first failed write (now or before), 0 when none failed.
    int Flush();
    // The errno of the first failed read or write, 0 when none failed.
    int Error() const { return m_error; }

private:
    bool WriteOut(const char* data, std::int64_t bytes, std::int64_t at);

    int m_descriptor;
    off_t m_start;
    std::int64_t m_position = 0;
    TZeroedBuffer<char> m_buffer;
    // Reading: the file's bytes from m_bufferAt; writing: the bytes that go there.
    std::int64_t m_bufferAt = 0;
    std::int64_t m_filled = 0;
    int m_error = 0;
    std::int64_t m_end = -1;        // none
    std::uint64_t m_writeLimit = 0; // none
    bool m_passedLimit = false;
};

} // namespace Tovik::Host
