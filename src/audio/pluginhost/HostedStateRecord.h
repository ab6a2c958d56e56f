#pragma once

#include "serialization/DataStream.h"
#include "serialization/MemDataObject.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tovik::Audio::PluginHost {

// The one rule by which a hosted plug-in's kept state record follows a stream, whatever the
// entry's type: an entry the stream holds replaces the kept one, an entry it lacks (or holds in a
// form that does not read as the type) is removed unless the stream is incremental. True when
// the stream held it.
template <class Read, class Write>
bool CopyStateEntry(const Serialization::IReadDataStream& stream,
                    Serialization::CMemDataObject& data, const char* name, Read read, Write write) {
    if (read()) {
        write();
        return true;
    }
    if (!stream.IsIncremental())
        data.RemoveValue(name);
    return false;
}

// The rule for a block of bytes with an int size.
bool CopyStateBlock(const Serialization::IReadDataStream& stream,
                    Serialization::CMemDataObject& data, const char* name);

// Writes the kept block of that name back when there is one; false when that write fails.
bool WriteStateBlock(const Serialization::CMemDataObject& data,
                     Serialization::IWriteDataStream& stream, const char* name);

// What a hosted plug-in's save writes, kept as one text to compare with another save: two
// imprints are equal exactly when the saves wrote the same entries in the same order. Objects are
// not followed (a plug-in's own record holds none).
class CStateImprint final : public Serialization::IWriteDataStream {
public:
    const std::string& GetText() const noexcept { return m_text; }

    bool WriteObject(const char* name, const Serialization::ISerialize& object) override;
    bool WriteData(const char* name, const void* data, std::size_t size) override;
    bool WriteString(const char* name, const char* text) override;
    bool WriteDouble(const char* name, const double& value) override;
    bool WriteFloat(const char* name, const float& value) override;
    bool WriteInt64(const char* name, const std::int64_t& value) override;
    bool WriteInt(const char* name, const int& value) override;
    bool WriteBool(const char* name, const bool& value) override;
    const Containers::IConstNamedAttributes* GetMetadata() const override { return nullptr; }

private:
    void Append(const char* name, char type, const void* data, std::size_t size);

    std::string m_text;
};

} // namespace Tovik::Audio::PluginHost
