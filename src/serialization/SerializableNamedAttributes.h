#pragma once

#include "core/CharString.h"
#include "serialization/NamedValue.h"
#include "serialization/Serialize.h"

namespace Tovik::Containers {
class INamedAttributes;
}

namespace Tovik::Serialization {

// One attribute set as a serializable object, in the form of CNamedAttributesSerializer (one
// object entry "namedValues"); reading replaces the set's pairs as CNamedAttributesDeSerializer
// does. Borrows the set, which must outlive it. One thread at a time.
class CSerializableNamedAttributes : public virtual ISerializable {
public:
    explicit CSerializableNamedAttributes(Containers::INamedAttributes* attributes);

    bool Serialize(IWriteDataStream& stream) const override;
    bool DeSerialize(const IReadDataStream& stream) override;

private:
    Containers::INamedAttributes* m_attributes;
};

// A name and a borrowed serializable value, stored as the text "name" and the object "value"
// (the entries of the named values beside it). The owner sets both before writing or reading;
// the pointer must stay valid meanwhile and is never deleted here. One thread at a time.
template <class T>
class TSerializableNamedPointer : public virtual ISerializable {
public:
    TSerializableNamedPointer() = default;
    TSerializableNamedPointer(const char* name, T* value)
        : m_name(name)
        , m_value(value) {}

    const char* GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }
    T* GetValue() const { return m_value; }
    void SetValue(T* value) { m_value = value; }

    // True only when both entries were written; without a value nothing counts as written.
    bool Serialize(IWriteDataStream& stream) const override {
        const bool nameWritten = stream.WriteString("name", m_name);
        const bool valueWritten = m_value && stream.WriteObject("value", *m_value);
        return nameWritten && valueWritten;
    }

    // The name is replaced only when read. True when both entries were read, otherwise whether
    // the stream is incremental.
    bool DeSerialize(const IReadDataStream& stream) override {
        const bool nameRead = Detail::ReadName(stream, m_name);
        const bool valueRead = m_value && stream.ReadObject("value", *m_value);
        return (nameRead && valueRead) || stream.IsIncremental();
    }

private:
    Core::CCharString m_name;
    T* m_value = nullptr;
};

} // namespace Tovik::Serialization
