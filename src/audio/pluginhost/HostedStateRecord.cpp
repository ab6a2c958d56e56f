/*
 * Copies a plug-in's byte blocks between streams and an in-memory record, and turns a save into
 * one comparable text. Copying in follows CopyStateEntry, whose read and write steps are lambdas
 * sharing the local block and size. The imprint's write methods all end in Append, each with its
 * own type letter, so a new entry type needs an unused letter.
 */
#include "audio/pluginhost/HostedStateRecord.h"

#include <cstddef>
#include <cstring>
#include <memory>

namespace Tovik::Audio::PluginHost {

bool CopyStateBlock(const Serialization::IReadDataStream& stream,
                    Serialization::CMemDataObject& data, const char* name) {
    void* block = nullptr;
    int size = 0;
    const bool read = CopyStateEntry(
        stream, data, name, [&] { return stream.ReadDataWithIntSize(name, block, size); },
        [&] { data.WriteData(name, block, static_cast<std::size_t>(size)); });
    // Freed only here because the write lambda still reads the block; delete[] on null does
    // nothing, which covers a read that set no block.
    delete[] static_cast<char*>(block);
    return read;
}

bool WriteStateBlock(const Serialization::CMemDataObject& data,
                     Serialization::IWriteDataStream& stream, const char* name) {
    void* block = nullptr;
    std::size_t size = 0;
    // A record without this entry has nothing to write, which counts as success.
    if (!data.ReadData(name, block, size))
        return true;
    const std::unique_ptr<char[]> owned(static_cast<char*>(block));
    static const char kEmpty = 0;
    return stream.WriteData(name, block ? block : &kEmpty, size);
}

void CStateImprint::Append(const char* name, char type, const void* data, std::size_t size) {
    // Each entry's name, type and size ahead of its bytes: no two different saves run together
    // into one text.
    const std::string key(name != nullptr ? name : "");
    // With a 4-byte int, WriteInt("gain", 5) adds 16 + 4 + 1 + 4 = 25 bytes: two lengths, name,
    // letter, value.
    const std::uint64_t lengths[2] = {key.size(), size};
    m_text.append(reinterpret_cast<const char*>(lengths), sizeof lengths);
    m_text += key;
    m_text += type;
    if (size > 0)
        m_text.append(static_cast<const char*>(data), size);
}

bool CStateImprint::WriteObject(const char* name, const Serialization::ISerialize&) {
    Append(name, 'o', nullptr, 0);
    return true;
}

bool CStateImprint::WriteData(const char* name, const void* data, std::size_t size) {
    // Null data counts as size 0, so it leaves the same text as an empty block.
    Append(name, 'd', data, data != nullptr ? size : 0);
    return true;
}

bool CStateImprint::WriteString(const char* name, const char* text) {
    Append(name, 's', text, text != nullptr ? std::strlen(text) : 0);
    return true;
}

// The raw bytes are kept, so 0.0 and -0.0 give different imprints although they compare equal.
bool CStateImprint::WriteDouble(const char* name, const double& value) {
    Append(name, 'f', &value, sizeof value);
    return true;
}

bool CStateImprint::WriteFloat(const char* name, const float& value) {
    Append(name, 'g', &value, sizeof value);
    return true;
}

bool CStateImprint::WriteInt64(const char* name, const std::int64_t& value) {
    Append(name, 'l', &value, sizeof value);
    return true;
}

bool CStateImprint::WriteInt(const char* name, const int& value) {
    Append(name, 'i', &value, sizeof value);
    return true;
}

bool CStateImprint::WriteBool(const char* name, const bool& value) {
    const char byte = value ? 1 : 0;
    Append(name, 'b', &byte, 1);
    return true;
}

} // namespace Tovik::Audio::PluginHost
