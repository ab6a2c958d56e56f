/*
 * Holds the out-of-line parts of the test helpers: reading a text or an int with a default, and
 * storing the shapes. The two factory instantiations make square and circle creatable by class
 * GUID through ITestShape; the triangle has none, so tests can use it as the unregistered class.
 */
#include "TestStreams.h"

#include "core/runtime/ObjectsFactory.h"

template class Tovik::Runtime::TStaticFactory<Tovik::Serialization::Testing::CTestSquare,
                                              Tovik::Serialization::Testing::ITestShape>;
template class Tovik::Runtime::TStaticFactory<Tovik::Serialization::Testing::CTestCircle,
                                              Tovik::Serialization::Testing::ITestShape>;

namespace Tovik::Serialization::Testing {

std::string ReadText(const IReadDataStream& stream, const char* name) {
    char* text = nullptr;
    // A successful read may still give a null pointer, and a std::string must not be built from
    // null.
    if (!stream.ReadString(name, text) || !text)
        return "";
    // Copied before the array is freed, since the caller of ReadString owns it.
    std::string result(text);
    delete[] text;
    return result;
}

int ReadIntOr(const IReadDataStream& stream, const char* name, int fallback) {
    int value = fallback;
    stream.ReadInt(name, value);
    return value;
}

int CTestSquare::s_live = 0;

bool CTestSquare::Serialize(IWriteDataStream& stream) const {
    return stream.WriteDouble("side", m_side);
}

bool CTestSquare::DeSerialize(const IReadDataStream& stream) {
    return stream.ReadDouble("side", m_side) || stream.IsIncremental();
}

bool CTestCircle::Serialize(IWriteDataStream& stream) const {
    return stream.WriteDouble("radius", m_radius);
}

bool CTestCircle::DeSerialize(const IReadDataStream& stream) {
    return stream.ReadDouble("radius", m_radius) || stream.IsIncremental();
}

bool CTestTriangle::Serialize(IWriteDataStream& stream) const {
    return stream.WriteInt("corners", 3);
}

} // namespace Tovik::Serialization::Testing
