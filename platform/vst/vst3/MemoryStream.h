#pragma once

#include "vst/vst3/FObject.h"

#include <vector>

namespace Steinberg {

// A byte stream in memory: growable (it owns its bytes and grows as it is written), or laid over
// a caller's buffer, whose bytes are its content and which it never writes past nor frees.
// Reading past the end answers the bytes that were there; a seek before the start is refused,
// and so is a seek past the end of a stream over a caller's buffer (a growable stream accepts
// it, and a write there fills the gap with zeros).
class MemoryStream : public FObjectWith<IBStream> {
public:
    MemoryStream() noexcept = default;
    MemoryStream(void* memory, TSize size) noexcept;

    FClassID isA() const override { return "MemoryStream"; }

    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult seek(int64 pos, int32 mode, int64* result) override;
    tresult tell(int64* pos) override;

    // The content (size bytes); null while a growable stream is empty.
    char* getData() noexcept { return m_data; }
    TSize getSize() const noexcept { return m_size; }

private:
    bool reserve(TSize size);

    std::vector<char> m_storage; // a growable stream's bytes
    char* m_data = nullptr;
    TSize m_size = 0;
    TSize m_capacity = 0;
    TSize m_position = 0;
    bool m_growable = true;
};

} // namespace Steinberg
