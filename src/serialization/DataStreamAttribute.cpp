/*
 * Turns unnamed holder calls into calls on a borrowed stream, adding the name stored at
 * construction to those that concern one entry. Code that knows only a single value can thus work
 * on one entry of a larger stream. Results and outputs come straight from the stream, so its type
 * rules apply unchanged. The reading and the writing class mirror each other and share no state,
 * and both accept a null stream.
 */
#include "serialization/DataStreamAttribute.h"

#include "serialization/Serialize.h"

namespace Tovik::Serialization {

// The stream must outlive this holder: only its address is kept, and the calls check it for null
// and nothing more.
CReadDataStreamAttribute::CReadDataStreamAttribute(const IReadDataStream* stream, const char* name)
    : m_stream(stream)
    , m_name(name) {}

// Without a stream every read fails and the holder is complete, not incremental.
bool CReadDataStreamAttribute::IsIncremental() const {
    return m_stream && m_stream->IsIncremental();
}

bool CReadDataStreamAttribute::ReadObject(IDeSerialize& object) const {
    if (!m_stream)
        return false;
    // With an empty name the object reads at the stream's own level and no child is looked up.
    // With the name "pos" it would read from the child "pos" instead.
    if (m_name.IsEmpty())
        return object.DeSerialize(*m_stream);
    return m_stream->ReadObject(m_name, object);
}

bool CReadDataStreamAttribute::ReadData(void*& data, std::size_t& size) const {
    // The null check short-circuits, so data and size stay untouched without a stream. An empty
    // name has no special meaning here and goes to the stream as it is.
    return m_stream && m_stream->ReadData(m_name, data, size);
}

bool CReadDataStreamAttribute::ReadDataWithIntSize(void*& data, int& size) const {
    return m_stream && m_stream->ReadDataWithIntSize(m_name, data, size);
}

bool CReadDataStreamAttribute::ReadString(char*& text) const {
    return m_stream && m_stream->ReadString(m_name, text);
}

bool CReadDataStreamAttribute::ReadDouble(double& value) const {
    return m_stream && m_stream->ReadDouble(m_name, value);
}

bool CReadDataStreamAttribute::ReadFloat(float& value) const {
    return m_stream && m_stream->ReadFloat(m_name, value);
}

bool CReadDataStreamAttribute::ReadInt64(std::int64_t& value) const {
    return m_stream && m_stream->ReadInt64(m_name, value);
}

bool CReadDataStreamAttribute::ReadInt(int& value) const {
    return m_stream && m_stream->ReadInt(m_name, value);
}

bool CReadDataStreamAttribute::ReadBool(bool& value) const {
    return m_stream && m_stream->ReadBool(m_name, value);
}

const Containers::IConstNamedAttributes* CReadDataStreamAttribute::GetMetadata() const {
    return m_stream ? m_stream->GetMetadata() : nullptr;
}

CWriteDataStreamAttribute::CWriteDataStreamAttribute(IWriteDataStream* stream, const char* name)
    : m_stream(stream)
    , m_name(name) {}

bool CWriteDataStreamAttribute::WriteObject(const ISerialize& object) {
    if (!m_stream)
        return false;
    // The object's entries land directly among those of the stream and can replace entries of the
    // same name. Reading them back takes an empty name as well.
    if (m_name.IsEmpty())
        return object.Serialize(*m_stream);
    return m_stream->WriteObject(m_name, object);
}

bool CWriteDataStreamAttribute::WriteData(const void* data, std::size_t size) {
    return m_stream && m_stream->WriteData(m_name, data, size);
}

bool CWriteDataStreamAttribute::WriteString(const char* text) {
    return m_stream && m_stream->WriteString(m_name, text);
}

bool CWriteDataStreamAttribute::WriteDouble(const double& value) {
    return m_stream && m_stream->WriteDouble(m_name, value);
}

bool CWriteDataStreamAttribute::WriteFloat(const float& value) {
    return m_stream && m_stream->WriteFloat(m_name, value);
}

bool CWriteDataStreamAttribute::WriteInt64(const std::int64_t& value) {
    return m_stream && m_stream->WriteInt64(m_name, value);
}

bool CWriteDataStreamAttribute::WriteInt(const int& value) {
    return m_stream && m_stream->WriteInt(m_name, value);
}

bool CWriteDataStreamAttribute::WriteBool(const bool& value) {
    return m_stream && m_stream->WriteBool(m_name, value);
}

} // namespace Tovik::Serialization
