#pragma once

#include "aax/Chunk.h"
#include "aax/Types.h"
#include "core/CharString.h"
#include "core/CriticalSection.h"

#include <cstdint>

namespace Tovik::Serialization {
class ISerializable;
} // namespace Tovik::Serialization

namespace TovikExt::AAXPlugin {

// The effect's private state chunk: the whole plug-in state as the text of one "Preset" XML
// document. Record layout (after the host's 56-byte header, whose size field this chunk writes):
//   size  = text length + 61 (four more than header, text and terminator take)
//   name  = "Orvalis Audio Plugin State", zero-filled to 32 bytes
//   data  = the document's compact text and its zero terminator, then zeros
// Readers take the text length as size - 61 and expect the terminator right after it.
//
// Bytes the chunk does not read must be what it writes there, so that a record it takes gives
// back the same bytes when saved again: every data byte the host holds past the terminator is
// zero, and the name is the one above. The size must fit the data bytes the host holds (the
// host allocates them from the size query).
//
// A size query keeps the text it measured until the next get, so that both describe the same
// state; a get never writes beyond the size last reported to the host (the host sized its
// record from that answer). A set reads exactly the text its size field covers and answers an
// error when that text is not a state the plug-in can read, so a host can report a malformed
// preset or state.
//
// Ownership: borrows the state, which must outlive the chunk. Threads: the host's main thread;
// size and get share the cache under the chunk's lock. Allocates: not for the audio thread.
class CAAXStateChunk {
public:
    static constexpr std::int32_t kSizeExtra = 61;
    static constexpr const char* kName = "Orvalis Audio Plugin State";

    // stateEnabled false: the state is written as an empty document (and still read).
    CAAXStateChunk(AAX_CTypeID id, Tovik::Serialization::ISerializable& state, bool stateEnabled);

    CAAXStateChunk(const CAAXStateChunk&) = delete;
    CAAXStateChunk& operator=(const CAAXStateChunk&) = delete;

    AAX_CTypeID GetID() const { return m_id; }

    // Measures the current state: text length + 61, or 0 when the state cannot be written.
    AAX_Result GetSize(std::uint32_t* size) const;
    // Writes the measured (or, without a pending size query, the current) state. Refuses with
    // AAX_ERROR_NULL_OBJECT, writing nothing, when that would not fit the size last reported.
    AAX_Result Get(AAX_SPlugInChunk* chunk) const;
    // dataSize: the data bytes the host holds after the header; nothing past them is read.
    // AAX_ERROR_INVALID_ARGUMENT, changing nothing, for a record whose size does not fit them,
    // whose text is empty, whose terminator is not where the size says (or comes earlier),
    // whose unread bytes are not the ones written (see above), whose text is no "Preset"
    // document, or whose document the state refuses (the state may then be partly read).
    AAX_Result Set(const AAX_SPlugInChunk* chunk, std::uint32_t dataSize);
    // Equal when the record is one Set takes and its text is the current state's text.
    AAX_Result Compare(const AAX_SPlugInChunk* chunk, std::uint32_t dataSize, bool* isEqual) const;

private:
    // The state's text into text; false (text empty) when it cannot be written.
    bool WriteText(Tovik::Core::CCharString& text) const;

    AAX_CTypeID m_id;
    Tovik::Serialization::ISerializable& m_state;
    bool m_stateEnabled;
    mutable Tovik::System::CCriticalSection m_lock;
    mutable Tovik::Core::CCharString m_cache;
    mutable bool m_cached = false;
    mutable std::int64_t m_reportedSize = 0;
};

} // namespace TovikExt::AAXPlugin
