/*
 * Writes a plug-in's state to a stream as a preset and restores it from one. Saving runs front to
 * back: the header with a zero in place of the list position, the component's state, the
 * controller's state, the chunk list, and then a step back to fill in the position. Loading copies
 * the whole stream into memory, checks the header and each list entry, and only then hands out the
 * states as streams over that copy. checkChunkList applies the same list parser to bytes the
 * caller has read.
 */
#include "vst/vst3/PresetFile.h"

#include "vst/vst3/MemoryStream.h"

#include <array>
#include <limits>
#include <string>
#include <vector>

namespace Steinberg::Vst {

namespace {

using ChunkID = std::array<char, 4>;
constexpr ChunkID kPresetHeaderID = {'V', 'S', 'T', '3'};
constexpr ChunkID kComponentChunkID = {'C', 'o', 'm', 'p'};
constexpr ChunkID kControllerChunkID = {'C', 'o', 'n', 't'};
constexpr ChunkID kChunkListID = {'L', 'i', 's', 't'};
constexpr int32 kClassIDSize = 32;
// "VST3", the version, the class identifier and the list's position.
constexpr int64 kPresetHeaderSize = 4 + 4 + kClassIDSize + 8;
// One list entry: identifier, position and size, 20 bytes together.
constexpr int64 kChunkEntrySize = 4 + 8 + 8;
constexpr int32 kMaxChunks = 64;

// In savePreset the offset is first an absolute stream position and becomes relative to the
// preset's start when the list is written; in a parsed list it is already relative.
struct PresetChunk {
    ChunkID id{};
    int64 offset = 0;
    int64 size = 0;
};

// A short write counts as a failure even when the stream answers kResultOk. The const_cast is
// there because IBStream::write takes a non-const pointer.
bool WritePresetBytes(IBStream* stream, const void* bytes, int32 size) {
    int32 written = 0;
    return stream->write(const_cast<void*>(bytes), size, &written) == kResultOk && written == size;
}

template <class T>
bool WritePresetNumber(IBStream* stream, T value) {
    unsigned char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        // Shifting the value rather than copying its memory gives the same byte order on any
        // machine: an int32 of 258 becomes the bytes 2, 1, 0, 0.
        bytes[i] = static_cast<unsigned char>((static_cast<uint64>(value) >> (8 * i)) & 0xFF);
    }
    return WritePresetBytes(stream, bytes, sizeof(T));
}

template <class T>
T ReadPresetNumber(const unsigned char* bytes) {
    uint64 value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        value |= static_cast<uint64>(bytes[i]) << (8 * i);
    }
    return static_cast<T>(value);
}

bool PresetTell(IBStream* stream, int64& position) {
    return stream->tell(&position) == kResultOk;
}

// Lets the plug-in write its state as one chunk; the chunk's position and size go to chunk.
// answer (when given) receives what the plug-in's getState answered.
template <class Plugin>
bool WritePresetChunk(IBStream* stream, Plugin* plugin, const ChunkID& id, PresetChunk& chunk,
                      tresult* answer = nullptr) {
    // The identifier and offset are set before the plug-in is asked, so after a failed getState
    // the caller can still seek back to chunk.offset.
    chunk.id = id;
    int64 end = 0;
    if (!PresetTell(stream, chunk.offset)) {
        return false;
    }
    const tresult given = plugin->getState(stream);
    if (answer != nullptr) {
        *answer = given;
    }
    // The size is the distance the stream position moved, so a plug-in that leaves the position
    // before its start is refused. A state written from 48 to 148 has size 100.
    if (given != kResultOk || !PresetTell(stream, end) || end < chunk.offset) {
        return false;
    }
    chunk.size = end - chunk.offset;
    return true;
}

// The whole stream as bytes, when it is no larger than the limit.
bool ReadWholePreset(IBStream* stream, std::vector<unsigned char>& bytes) {
    int64 size = 0;
    // Seeking to the end yields the size, and the second seek returns to the start for the read.
    // The limit of 2^28 bytes also keeps the later cast to int32 in range.
    if (stream->seek(0, IBStream::kIBSeekEnd, &size) != kResultOk || size < 0 ||
        size > PresetFile::kMaxFileSize ||
        stream->seek(0, IBStream::kIBSeekSet, nullptr) != kResultOk) {
        return false;
    }
    bytes.resize(static_cast<std::size_t>(size));
    int32 read = 0;
    // One read call must deliver the whole content; a shorter answer is a failure. An empty stream
    // succeeds here and is refused later by the header check.
    return size == 0 || (stream->read(bytes.data(), static_cast<int32>(size), &read) == kResultOk &&
                         read == size);
}

bool ParsePresetChunkList(const unsigned char* list, int64 available, int64 fileSize,
                          std::vector<PresetChunk>& chunks);

bool ParsePresetChunks(const std::vector<unsigned char>& bytes, FUID& classID,
                       std::vector<PresetChunk>& chunks) {
    const auto fileSize = static_cast<int64>(bytes.size());
    // The length test must come first, since the comparisons and reads below assume the full
    // 48-byte header is there.
    if (fileSize < kPresetHeaderSize ||
        !std::equal(kPresetHeaderID.begin(), kPresetHeaderID.end(), bytes.begin())) {
        return false;
    }
    // The 32 characters in the file have no terminator, so they are copied into a string that
    // supplies one for fromString.
    const std::string idText(reinterpret_cast<const char*>(bytes.data()) + 8, kClassIDSize);
    if (!classID.fromString(idText.c_str())) {
        return false;
    }
    const auto listOffset = ReadPresetNumber<int64>(bytes.data() + 8 + kClassIDSize);
    // The list may not overlap the header and needs at least 8 bytes for its identifier and count.
    // As fileSize is at least 48 here, the subtraction can't go negative.
    if (listOffset < kPresetHeaderSize || listOffset > fileSize - 8) {
        return false;
    }
    return ParsePresetChunkList(bytes.data() + listOffset, fileSize - listOffset, fileSize, chunks);
}

// The chunk list that starts at list, of which available bytes are at hand, in a file of
// fileSize bytes: every chunk must lie inside the file.
bool ParsePresetChunkList(const unsigned char* list, int64 available, int64 fileSize,
                          std::vector<PresetChunk>& chunks) {
    if (available < 8 || !std::equal(kChunkListID.begin(), kChunkListID.end(), list)) {
        return false;
    }
    const auto count = ReadPresetNumber<int32>(list + 4);
    // The list must fit in the bytes at hand: 2 entries need 40 bytes after the first 8, so
    // available must be at least 48.
    if (count < 0 || count > kMaxChunks || count * kChunkEntrySize > available - 8) {
        return false;
    }
    for (int32 i = 0; i < count; ++i) {
        const unsigned char* entry = list + 8 + i * kChunkEntrySize;
        PresetChunk chunk;
        std::copy(entry, entry + 4, chunk.id.begin());
        chunk.offset = ReadPresetNumber<int64>(entry + 4);
        chunk.size = ReadPresetNumber<int64>(entry + 12);
        // The offset is checked against the file size before the subtraction, which therefore
        // can't go negative, and adding offset and size could overflow where this can't. In a file
        // of 100 bytes, a chunk at 60 may have a size of 40 but not 41.
        if (chunk.offset < kPresetHeaderSize || chunk.size < 0 || chunk.offset > fileSize ||
            chunk.size > fileSize - chunk.offset ||
            chunk.size > std::numeric_limits<int32>::max()) {
            return false;
        }
        chunks.push_back(chunk);
    }
    return true;
}

// The first entry with the identifier wins when there are several. The pointer refers into chunks
// and is valid only while that vector is unchanged.
const PresetChunk* FindPresetChunk(const std::vector<PresetChunk>& chunks, const ChunkID& id) {
    for (const PresetChunk& chunk : chunks) {
        if (chunk.id == id) {
            return &chunk;
        }
    }
    return nullptr;
}

} // namespace

bool PresetFile::savePreset(IBStream* stream, const FUID& classID, IComponent* component,
                            IEditController* controller, const char* /*xmlBuffer*/,
                            int32 /*xmlSize*/) {
    if (stream == nullptr || component == nullptr) {
        return false;
    }
    const std::string idText = classID.toString();
    // The preset may begin anywhere in the stream: seeks use absolute positions, while the stored
    // offsets have start subtracted.
    int64 start = 0;
    if (!PresetTell(stream, start) || !WritePresetBytes(stream, kPresetHeaderID.data(), 4) ||
        !WritePresetNumber<int32>(stream, kFormatVersion) ||
        !WritePresetBytes(stream, idText.data(), kClassIDSize) ||
        !WritePresetNumber<int64>(stream, 0)) {
        return false;
    }
    std::vector<PresetChunk> chunks(1);
    tresult componentAnswer = kResultFalse;
    // When getState isn't reached, componentAnswer keeps kResultFalse and the save fails; only
    // kNotImplemented leads to the empty chunk.
    if (!WritePresetChunk(stream, component, kComponentChunkID, chunks[0], &componentAnswer)) {
        // A component that keeps no state of its own (kNotImplemented) has an empty chunk: the
        // layout needs one, and its controller keeps the state.
        if (componentAnswer != kNotImplemented ||
            stream->seek(chunks[0].offset, IBStream::kIBSeekSet, nullptr) != kResultOk) {
            return false;
        }
        // The seek above dropped whatever the component wrote before answering, so the next part
        // starts at the same position and the size must be 0 to match.
        chunks[0].size = 0;
    }
    // A controller that keeps no state of its own answers an error: the file holds the
    // component's chunk alone, and the list starts where the controller's would have.
    bool controllerKeeps = false;
    if (controller != nullptr) {
        PresetChunk chunk;
        int64 controllerStart = 0;
        if (!PresetTell(stream, controllerStart)) {
            return false;
        }
        // The chunk joins the list only on success; otherwise the stream goes back to
        // controllerStart, so that the list overwrites any partial output.
        if (WritePresetChunk(stream, controller, kControllerChunkID, chunk)) {
            chunks.push_back(chunk);
            controllerKeeps = true;
        } else if (stream->seek(controllerStart, IBStream::kIBSeekSet, nullptr) != kResultOk) {
            return false;
        }
    }
    // Neither side keeps a state: there is no preset to write.
    if (componentAnswer == kNotImplemented && !controllerKeeps) {
        return false;
    }
    int64 listOffset = 0;
    if (!PresetTell(stream, listOffset) || !WritePresetBytes(stream, kChunkListID.data(), 4) ||
        !WritePresetNumber<int32>(stream, static_cast<int32>(chunks.size()))) {
        return false;
    }
    for (const PresetChunk& chunk : chunks) {
        if (!WritePresetBytes(stream, chunk.id.data(), 4) ||
            !WritePresetNumber<int64>(stream, chunk.offset - start) ||
            !WritePresetNumber<int64>(stream, chunk.size)) {
            return false;
        }
    }
    // The list's position goes into the header, now that it is known.
    return stream->seek(start + 8 + kClassIDSize, IBStream::kIBSeekSet, nullptr) == kResultOk &&
           WritePresetNumber<int64>(stream, listOffset - start) &&
           stream->seek(0, IBStream::kIBSeekEnd, nullptr) == kResultOk;
}

int64 PresetFile::maxChunkListSize() {
    // 8 bytes for identifier and count plus 64 entries of 20 bytes make 1288.
    return 8 + kMaxChunks * kChunkEntrySize;
}

bool PresetFile::checkChunkList(const void* list, int64 available, int64 fileSize) {
    std::vector<PresetChunk> chunks;
    // The order matters: chunks is filled by the parser, so the search for the component's entry
    // has to follow it.
    return list != nullptr &&
           ParsePresetChunkList(static_cast<const unsigned char*>(list), available, fileSize,
                                chunks) &&
           FindPresetChunk(chunks, kComponentChunkID) != nullptr;
}

bool PresetFile::loadPreset(IBStream* stream, const FUID& classID, IComponent* component,
                            IEditController* controller, const FUID* otherClassIDs,
                            int32 otherCount, bool* componentStateless) {
    if (componentStateless != nullptr) {
        *componentStateless = false;
    }
    std::vector<unsigned char> bytes;
    FUID fileClassID;
    std::vector<PresetChunk> chunks;
    if (stream == nullptr || component == nullptr || !ReadWholePreset(stream, bytes) ||
        !ParsePresetChunks(bytes, fileClassID, chunks)) {
        return false;
    }
    bool known = fileClassID == classID;
    // The other classes are tried only while no match is found, and a null array is skipped
    // whatever otherCount says.
    for (int32 i = 0; !known && otherClassIDs != nullptr && i < otherCount; ++i) {
        known = fileClassID == otherClassIDs[i];
    }
    const PresetChunk* componentChunk = FindPresetChunk(chunks, kComponentChunkID);
    if (!known || componentChunk == nullptr) {
        return false;
    }
    // This stream lies over bytes without copying them, so bytes must outlive its use, and the
    // component can't read beyond its own chunk.
    auto* componentState =
        new MemoryStream(bytes.data() + componentChunk->offset, componentChunk->size);
    // The empty chunk of a component that keeps no state of its own: its controller's chunk is
    // the preset.
    const tresult componentAnswer = component->setState(componentState);
    // Both conditions are needed: kNotImplemented for a chunk that has content means the state was
    // not taken, and the load fails.
    const bool componentless = componentChunk->size == 0 && componentAnswer == kNotImplemented;
    bool ok = componentAnswer == kResultOk || componentless;
    if (componentStateless != nullptr) {
        *componentStateless = componentless;
    }
    if (ok && controller != nullptr) {
        // The component has moved the stream's position by reading it, so it goes back to the
        // start before the controller reads the same state.
        componentState->seek(0, IBStream::kIBSeekSet, nullptr);
        if (!componentless) {
            // The controller gets the component's state before its own. The answer is not
            // evaluated, so only its setState below can still turn ok to false.
            controller->setComponentState(componentState);
        }
        if (const PresetChunk* chunk = FindPresetChunk(chunks, kControllerChunkID)) {
            auto* controllerState = new MemoryStream(bytes.data() + chunk->offset, chunk->size);
            ok = controller->setState(controllerState) == kResultOk;
            controllerState->release();
        }
    }
    // Reached on failure as well as success, so the stream made above is released either way.
    componentState->release();
    return ok;
}

} // namespace Steinberg::Vst
