/*
 * Stores an object's class next to its content, so that a reader can learn the class first and
 * then derive the content entry's name from it. Writing and reading build that name through the
 * same helper. The tester only probes for entries.
 */
#include "serialization/TypeSerializer.h"

#include "serialization/Base64.h"

#include <cstring>
#include <string>

namespace Tovik::Serialization {

namespace {

constexpr char kContentName[] = "content";

} // namespace

std::unique_ptr<char[]> Detail::MakeContentName(const char* classGUID) {
    // A null GUID leaves just the seven bytes of "content" to encode.
    std::string bytes(kContentName);
    if (classGUID)
        bytes += classGUID;
    return std::unique_ptr<char[]>(EncodeBase64Name(bytes.data(), bytes.size()));
}

bool Detail::ReadTypedContent(const IReadDataStream& stream, const char* classGUID,
                              IDeSerialize& object) {
    const std::unique_ptr<char[]> name = MakeContentName(classGUID);
    // The plain name is tried whenever the first read returns false.
    return stream.ReadObject(name.get(), object) || stream.ReadObject(kContentName, object);
}

CTypeSerializer::CTypeSerializer(const ITypeSerializable* object)
    : m_object(object) {}

bool CTypeSerializer::Serialize(IWriteDataStream& stream) const {
    if (!stream.WriteBool("isNull", m_object == nullptr))
        return false;
    const char* classGUID = m_object ? m_object->GetClassGUID() : nullptr;
    if (!classGUID)
        return true;
    if (!stream.WriteString("type", classGUID))
        return false;
    // The temporary name lives until the end of this statement, which covers the call.
    return stream.WriteObject(Detail::MakeContentName(classGUID).get(), *m_object);
}

bool CTypeDeSerializerTester::DeSerialize(const IReadDataStream& stream) {
    m_called = true;
    m_incremental = stream.IsIncremental();
    if (m_incremental) {
        bool isNull = false;
        m_hasIsNull = stream.ReadBool("isNull", isNull);
        // Stays null when the read sets nothing, and delete[] on null does nothing.
        char* type = nullptr;
        m_hasType = stream.ReadString("type", type);
        delete[] type;
    }
    return true;
}

} // namespace Tovik::Serialization
