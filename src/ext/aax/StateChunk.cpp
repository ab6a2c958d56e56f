#include "ext/aax/StateChunk.h"

#include "core/ScopedLock.h"
#include "core/text/StringUtils.h"
#include "serialization/Serialize.h"
#include "serialization/xml/XmlDataObject.h"

#include <cstring>
#include <limits>

namespace TovikExt::AAXPlugin {

namespace {

using Tovik::Serialization::CXmlBaseDataObject;
using Tovik::Serialization::CXmlDataObject;

constexpr const char* kRootName = "Preset";

// The text length of a record this chunk can have written, or -1 for any other record: the
// size fits the bytes the host holds and announces a text; the name is ours; the text runs without
// a zero byte up to the terminator the size places; and every held byte after the terminator is
// zero, as Get leaves them. Bytes before or after that point mean the size does not describe the
// record.
std::int64_t TextLengthOf(const AAX_SPlugInChunk& chunk, std::uint32_t dataSize) {
    const std::int64_t length = static_cast<std::int64_t>(chunk.size) - CAAXStateChunk::kSizeExtra;
    if (length <= 0 || chunk.size > static_cast<std::int64_t>(dataSize))
        return -1;
    if (!AAX_ChunkNameIs(chunk, CAAXStateChunk::kName))
        return -1;
    const char* text = AAX_ChunkData(&chunk);
    const auto end = static_cast<std::size_t>(length);
    if (text[end] != '\0' || std::memchr(text, 0, end) != nullptr ||
        !AAX_ChunkDataIsZero(chunk, end + 1, dataSize))
        return -1;
    return length;
}

} // namespace

CAAXStateChunk::CAAXStateChunk(AAX_CTypeID id, Tovik::Serialization::ISerializable& state,
                               bool stateEnabled)
    : m_id(id)
    , m_state(state)
    , m_stateEnabled(stateEnabled) {}

bool CAAXStateChunk::WriteText(Tovik::Core::CCharString& text) const {
    text.Clear();
    CXmlDataObject document(kRootName, CXmlBaseDataObject::kAttributeMode);
    if (m_stateEnabled && !m_state.Serialize(document))
        return false;
    char* printed = nullptr;
    if (!document.ToString(printed) || !printed)
        return false;
    text.Attach(printed);
    // A text longer than the size field can carry cannot become a chunk.
    if (text.GetLength() > std::numeric_limits<std::int32_t>::max() - kSizeExtra) {
        text.Clear();
        return false;
    }
    return true;
}

AAX_Result CAAXStateChunk::GetSize(std::uint32_t* size) const {
    if (!size)
        return AAX_ERROR_NULL_OBJECT;
    *size = 0;
    Tovik::Core::CCharString text;
    const bool written = WriteText(text);
    Tovik::System::CScopedLock guard(m_lock);
    m_cache = text;
    m_cached = written;
    if (written)
        *size = static_cast<std::uint32_t>(text.GetLength() + kSizeExtra);
    m_reportedSize = *size;
    return AAX_SUCCESS;
}

AAX_Result CAAXStateChunk::Get(AAX_SPlugInChunk* chunk) const {
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    Tovik::System::CScopedLock guard(m_lock);
    if (!m_cached)
        WriteText(m_cache);
    const std::int64_t size = static_cast<std::int64_t>(m_cache.GetLength()) + kSizeExtra;
    const bool fits = size <= m_reportedSize;
    if (fits) {
        chunk->size = static_cast<std::int32_t>(size);
        AAX_SetChunkName(chunk, kName);
        // The text, its terminator, and zeros in the spare bytes the size counts besides them.
        const auto text = static_cast<std::size_t>(m_cache.GetLength()) + 1;
        std::memcpy(AAX_ChunkData(chunk), static_cast<const char*>(m_cache), text);
        std::memset(AAX_ChunkData(chunk) + text, 0, static_cast<std::size_t>(size) - text);
    }
    m_cache.Clear();
    m_cached = false;
    return fits ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result CAAXStateChunk::Set(const AAX_SPlugInChunk* chunk, std::uint32_t dataSize) {
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    const std::int64_t length = TextLengthOf(*chunk, dataSize);
    if (length < 0)
        return AAX_ERROR_INVALID_ARGUMENT;
    CXmlDataObject document(kRootName, CXmlBaseDataObject::kAttributeMode);
    if (!document.Parse(AAX_ChunkData(chunk), static_cast<int>(length)) ||
        !Tovik::Core::StringUtils::AreEqual(document.GetRootName(), kRootName))
        return AAX_ERROR_INVALID_ARGUMENT;
    return m_state.DeSerialize(document) ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
}

AAX_Result CAAXStateChunk::Compare(const AAX_SPlugInChunk* chunk, std::uint32_t dataSize,
                                   bool* isEqual) const {
    if (!chunk || !isEqual)
        return AAX_ERROR_NULL_OBJECT;
    *isEqual = false;
    const std::int64_t length = TextLengthOf(*chunk, dataSize);
    if (length < 0)
        return AAX_SUCCESS;
    Tovik::Core::CCharString current;
    if (!WriteText(current))
        return AAX_SUCCESS;
    *isEqual = current.GetLength() == length &&
               std::memcmp(AAX_ChunkData(chunk), static_cast<const char*>(current),
                           static_cast<std::size_t>(length)) == 0;
    return AAX_SUCCESS;
}

} // namespace TovikExt::AAXPlugin
