#include "ext/aax/StateChunk.h"

#include "core/ScopedLock.h"
#include "core/text/StringUtils.h"
#include "serialization/Serialize.h"
#include "serialization/xml/XmlDataObject.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace TovikExt::AAXPlugin {

namespace {

using Tovik::Serialization::CXmlBaseDataObject;
using Tovik::Serialization::CXmlDataObject;

constexpr const char* kRootName = "Preset";

// The text length a record's size field announces; negative when it announces none.
std::int64_t TextLengthOf(const AAX_SPlugInChunk& chunk) {
    return static_cast<std::int64_t>(chunk.size) - CAAXStateChunk::kSizeExtra;
}

// A record this chunk can have written: the name is ours (or left empty by a host that did not
// keep it), and the text runs without a zero byte up to the terminator the size field places.
// Bytes before or after that point mean the size does not describe the record.
bool IsWellFormed(const AAX_SPlugInChunk& chunk, std::int64_t length) {
    const std::size_t nameLength = strnlen(chunk.name, sizeof chunk.name);
    if (nameLength != 0 && std::string_view(chunk.name, nameLength) != CAAXStateChunk::kName)
        return false;
    const char* text = AAX_ChunkData(&chunk);
    return text[length] == '\0' &&
           std::memchr(text, 0, static_cast<std::size_t>(length)) == nullptr;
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
        std::memset(chunk->name, 0, sizeof chunk->name);
        std::strncpy(chunk->name, kName, sizeof chunk->name - 1);
        std::memcpy(AAX_ChunkData(chunk), static_cast<const char*>(m_cache),
                    static_cast<std::size_t>(m_cache.GetLength()) + 1);
    }
    m_cache.Clear();
    m_cached = false;
    return fits ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX_Result CAAXStateChunk::Set(const AAX_SPlugInChunk* chunk) {
    if (!chunk)
        return AAX_ERROR_NULL_OBJECT;
    const std::int64_t length = TextLengthOf(*chunk);
    if (length <= 0 || length > std::numeric_limits<int>::max() || !IsWellFormed(*chunk, length))
        return AAX_ERROR_INVALID_ARGUMENT;
    CXmlDataObject document(kRootName, CXmlBaseDataObject::kAttributeMode);
    if (!document.Parse(AAX_ChunkData(chunk), static_cast<int>(length)) ||
        !Tovik::Core::StringUtils::AreEqual(document.GetRootName(), kRootName))
        return AAX_ERROR_INVALID_ARGUMENT;
    return m_state.DeSerialize(document) ? AAX_SUCCESS : AAX_ERROR_INVALID_ARGUMENT;
}

AAX_Result CAAXStateChunk::Compare(const AAX_SPlugInChunk* chunk, bool* isEqual) const {
    if (!chunk || !isEqual)
        return AAX_ERROR_NULL_OBJECT;
    *isEqual = false;
    const std::int64_t length = TextLengthOf(*chunk);
    if (length < 0)
        return AAX_SUCCESS;
    Tovik::Core::CCharString current;
    if (!WriteText(current))
        return AAX_SUCCESS;
    const char* text = AAX_ChunkData(chunk);
    *isEqual =
        current.GetLength() == length && text[length] == '\0' &&
        std::memcmp(text, static_cast<const char*>(current), static_cast<std::size_t>(length)) == 0;
    return AAX_SUCCESS;
}

} // namespace TovikExt::AAXPlugin
