/*
 * Holds one typed value at a time in m_value: nothing, a number, a bool, a text, a byte block or a
 * nested memory data object. The Read, Write and IsEqual functions carry no entry name and pass
 * straight to that value, while objects read from and write into the nested data object as their
 * own stream. Serialize stores the value as a "type" and "value" pair, from which DeSerialize can
 * restore it without knowing the type beforehand. WriteTo puts just the bare value under a name
 * the caller picks.
 */
#include "serialization/DataBuffer.h"

#include "core/runtime/ObjectsFactory.h"
#include "serialization/MemDataObject.h"

// An explicit instantiation has to stand in a namespace that encloses the template, so this comes
// before Tovik::Serialization is opened.
template class Tovik::Runtime::TStaticFactory<Tovik::Serialization::CDataBuffer,
                                              Tovik::Serialization::CDataBuffer>;

namespace Tovik::Serialization {

using namespace Detail;

// The metadata is kept as the pointer given and handed on to the nested objects created here, so
// it must stay valid while the buffer can still use it.
CDataBuffer::CDataBuffer(std::size_t size, const Containers::IConstNamedAttributes* metadata)
    : m_value(size)
    , m_metadata(metadata) {}

CDataBuffer::~CDataBuffer() = default;

bool CDataBuffer::IsIncremental() const {
    return m_incremental;
}

// Fails without calling the object when no nested data object is held; otherwise the result is the
// object's own.
bool CDataBuffer::ReadObject(IDeSerialize& object) const {
    CMemDataObject* nested = m_value.GetObject();
    return nested && object.DeSerialize(*nested);
}

bool CDataBuffer::ReadData(void*& data, std::size_t& size) const {
    return m_value.LoadData(data, size);
}

bool CDataBuffer::ReadDataWithIntSize(void*& data, int& size) const {
    return m_value.LoadDataWithIntSize(data, size);
}

bool CDataBuffer::ReadString(char*& text) const {
    return m_value.LoadString(text);
}

// The type code passed to Load or Store must match the C++ type of the variable beside it; the
// same pairing recurs in Serialize, DeSerialize and WriteTo.
bool CDataBuffer::ReadDouble(double& value) const {
    return m_value.Load(kFloat64, value);
}

bool CDataBuffer::ReadFloat(float& value) const {
    return m_value.Load(kFloat32, value);
}

bool CDataBuffer::ReadInt64(std::int64_t& value) const {
    return m_value.Load(kInt64, value);
}

bool CDataBuffer::ReadInt(int& value) const {
    return m_value.Load(kInt32, value);
}

bool CDataBuffer::ReadBool(bool& value) const {
    return m_value.Load(kBool, value);
}

const Containers::IConstNamedAttributes* CDataBuffer::GetMetadata() const {
    return m_metadata;
}

bool CDataBuffer::WriteObject(const ISerialize& object) {
    // A nested object already present is written into again, so entries from an earlier write are
    // not cleared here.
    CMemDataObject* nested = m_value.GetObject();
    if (!nested) {
        nested = new CMemDataObject(m_metadata);
        // From here on m_value owns the nested object; the local pointer is only borrowed.
        m_value.AdoptObject(nested);
    }
    // A failing object still leaves what it wrote: reporting success keeps the memory data
    // object from discarding the whole entry, and callers rely on object writes succeeding.
    object.Serialize(*nested);
    return true;
}

// Unlike the other writes, which report true regardless, this one passes on whether the value was
// stored.
bool CDataBuffer::WriteData(const void* data, std::size_t size) {
    return m_value.StoreData(data, size);
}

bool CDataBuffer::WriteString(const char* text) {
    m_value.StoreString(text);
    return true;
}

bool CDataBuffer::WriteDouble(const double& value) {
    m_value.Store(kFloat64, value);
    return true;
}

bool CDataBuffer::WriteFloat(const float& value) {
    m_value.Store(kFloat32, value);
    return true;
}

bool CDataBuffer::WriteInt64(const std::int64_t& value) {
    m_value.Store(kInt64, value);
    return true;
}

bool CDataBuffer::WriteInt(const int& value) {
    m_value.Store(kInt32, value);
    return true;
}

bool CDataBuffer::WriteBool(const bool& value) {
    m_value.Store(kBool, value);
    return true;
}

bool CDataBuffer::Serialize(IWriteDataStream& stream) const {
    // The type goes out first, but its failure does not stop the value from being written;
    // typeWritten is tested last for that reason and only lowers the result.
    const bool typeWritten = stream.WriteString("type", TypeName(m_value.GetType()));
    switch (m_value.GetType()) {
    case kNone:
        return typeWritten;
    case kObject:
        if (!m_value.GetObject())
            return false;
        // Like WriteObject, the nested object's own result is not reported.
        stream.WriteObject("value", *m_value.GetObject());
        return typeWritten;
    case kBool: {
        bool value = false;
        return m_value.Load(kBool, value) && stream.WriteBool("value", value) && typeWritten;
    }
    case kInt32: {
        int value = 0;
        return m_value.Load(kInt32, value) && stream.WriteInt("value", value) && typeWritten;
    }
    case kFloat32: {
        float value = 0;
        return m_value.Load(kFloat32, value) && stream.WriteFloat("value", value) && typeWritten;
    }
    case kFloat64: {
        double value = 0;
        return m_value.Load(kFloat64, value) && stream.WriteDouble("value", value) && typeWritten;
    }
    case kInt64: {
        std::int64_t value = 0;
        return m_value.Load(kInt64, value) && stream.WriteInt64("value", value) && typeWritten;
    }
    case kString:
        // A text of stored size 0 goes out as a null text, so the "value" entry is still
        // attempted. WriteTo refuses such a text instead.
        return stream.WriteString("value", m_value.GetSize() != 0 ? m_value.GetBytes() : nullptr) &&
               typeWritten;
    case kBytes:
        return stream.WriteData("value", m_value.GetBytes(), m_value.GetSize()) && typeWritten;
    }
    return false;
}

// Restores the pair written by Serialize. A complete stream must supply a known type, or the call
// fails with the old value untouched. An incremental stream may omit it, and the value is then
// read as the type already held.
bool CDataBuffer::DeSerialize(const IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();
    char* typeText = nullptr;
    int code = -1;
    if (stream.ReadString("type", typeText)) {
        // An unknown type name gives a negative code and is treated like a missing type.
        code = FindTypeName(typeText);
        delete[] typeText;
    }
    const bool typeResult = code >= 0;
    if (!typeResult) {
        if (!incremental)
            return false;
        code = m_value.GetType();
    }
    // On an incremental stream a value that could not be read stays when it has the type read.
    const bool keepOnFailure = incremental && m_value.GetType() == code;

    switch (static_cast<EValueType>(code)) {
    case kNone:
        m_value.Free();
        return true;
    // The numeric cases read into a local, so a failed read leaves m_value alone until the code
    // after the switch keeps or frees it. Example: the buffer holds the int 5 and an incremental
    // stream names the int type without a readable value; the 5 stays and the result is false.
    case kBool: {
        bool value = false;
        if (stream.ReadBool("value", value))
            return WriteBool(value);
        break;
    }
    case kInt32: {
        int value = 0;
        if (stream.ReadInt("value", value))
            return WriteInt(value);
        break;
    }
    case kFloat32: {
        float value = 0;
        if (stream.ReadFloat("value", value))
            return WriteFloat(value);
        break;
    }
    case kFloat64: {
        double value = 0;
        if (stream.ReadDouble("value", value))
            return WriteDouble(value);
        break;
    }
    case kInt64: {
        std::int64_t value = 0;
        if (stream.ReadInt64("value", value))
            return WriteInt64(value);
        break;
    }
    case kString: {
        char* text = nullptr;
        if (stream.ReadString("value", text)) {
            // StoreString has to take its own copy, since the text is freed right after.
            m_value.StoreString(text);
            delete[] text;
            return typeResult;
        }
        if (keepOnFailure)
            return typeResult;
        m_value.Free();
        return false;
    }
    case kBytes: {
        void* data = nullptr;
        int size = 0;
        if (stream.ReadDataWithIntSize("value", data, size)) {
            // A block whose size contradicts its pointer is not adopted.
            if (size > 0 && data) {
                // Ownership of the block passes to m_value without a copy, so this path must not
                // delete it.
                m_value.AdoptBytes(static_cast<char*>(data), static_cast<std::uint64_t>(size));
                return typeResult;
            }
            delete[] static_cast<char*>(data);
            // Size 0 is a valid empty block. A negative size, or a positive one with a null
            // pointer, falls through and counts as a failed read.
            if (size == 0) {
                m_value.AdoptBytes(nullptr, 0);
                return typeResult;
            }
        }
        if (keepOnFailure)
            return typeResult;
        m_value.Free();
        return false;
    }
    case kObject: {
        CMemDataObject* nested = m_value.GetObject();
        const bool reused = nested != nullptr;
        if (!reused) {
            nested = new CMemDataObject(m_metadata);
            // Adopted before it is read, so the Free below also disposes of a new object whose
            // read failed.
            m_value.AdoptObject(nested);
        }
        if (stream.ReadObject("value", *nested))
            return typeResult;
        // An incremental read that fails keeps an object that was there before, with whatever it
        // took in; a newly created one is dropped.
        if (incremental && reused)
            return typeResult;
        m_value.Free();
        return false;
    }
    }

    // A number that could not be read.
    if (!keepOnFailure)
        m_value.Free();
    return false;
}

bool CDataBuffer::ReadDataIntoBuffer(void* buffer, std::size_t& size) const {
    return m_value.LoadDataIntoBuffer(buffer, size);
}

bool CDataBuffer::IsEqualData(const void* data, std::size_t size) const {
    return m_value.IsEqualData(data, size);
}

bool CDataBuffer::IsEqualString(const char* text) const {
    return m_value.IsEqualString(text);
}

// Floating-point values compare through IsEqualNumber, integers and bools through IsEqualValue;
// keep each type on its own path.
bool CDataBuffer::IsEqualDouble(const double& value) const {
    return m_value.IsEqualNumber(kFloat64, value);
}

bool CDataBuffer::IsEqualFloat(const float& value) const {
    return m_value.IsEqualNumber(kFloat32, value);
}

bool CDataBuffer::IsEqualInt64(const std::int64_t& value) const {
    return m_value.IsEqualValue(kInt64, value);
}

bool CDataBuffer::IsEqualInt(const int& value) const {
    return m_value.IsEqualValue(kInt32, value);
}

bool CDataBuffer::IsEqualBool(const bool& value) const {
    return m_value.IsEqualValue(kBool, value);
}

const char* CDataBuffer::GetClassGUID() const {
    return ClassGUID;
}

// Writes the value under name with no type entry, so a reader must know the type itself. False
// with nothing written when the buffer is empty.
bool CDataBuffer::WriteTo(IWriteDataStream& stream, const char* name) const {
    switch (m_value.GetType()) {
    case kNone:
        return false;
    case kObject: {
        const CMemDataObject* nested = m_value.GetObject();
        return nested && stream.WriteObject(name, CMemDataObjectWriter(nested));
    }
    case kBool: {
        bool value = false;
        return m_value.Load(kBool, value) && stream.WriteBool(name, value);
    }
    case kInt32: {
        int value = 0;
        return m_value.Load(kInt32, value) && stream.WriteInt(name, value);
    }
    case kFloat32: {
        float value = 0;
        return m_value.Load(kFloat32, value) && stream.WriteFloat(name, value);
    }
    case kFloat64: {
        double value = 0;
        return m_value.Load(kFloat64, value) && stream.WriteDouble(name, value);
    }
    case kInt64: {
        std::int64_t value = 0;
        return m_value.Load(kInt64, value) && stream.WriteInt64(name, value);
    }
    case kString:
        // A text without stored bytes produces no entry at all, whereas an empty byte block is
        // still passed to the stream.
        return m_value.GetSize() != 0 && m_value.GetBytes() &&
               stream.WriteString(name, m_value.GetBytes());
    case kBytes:
        return stream.WriteData(name, m_value.GetBytes(), m_value.GetSize());
    }
    return false;
}

} // namespace Tovik::Serialization
