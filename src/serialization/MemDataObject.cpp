#include "serialization/MemDataObject.h"

#include "core/text/CharHash.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/DataBuffer.h"

#include <boost/unordered_map.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace Tovik::Serialization {

namespace {

bool IsValidName(const char* name) {
    return name && *name;
}

// Ascending unsigned byte order, the order of the "ids" list.
bool NameLess(const char* a, const char* b) {
    return std::strcmp(a, b) < 0;
}

} // namespace

// The entries: name (a new[] copy owned here) to value (owned here).
struct CMemDataObject::CEntries {
    using Map = boost::unordered_map<const char*, CDataBuffer*, CoreUtilities::CCharHash,
                                     CoreUtilities::CCharEquals>;

    CEntries() { map.max_load_factor(1.0f); }
    ~CEntries() { Clear(); }

    CEntries(const CEntries&) = delete;
    CEntries& operator=(const CEntries&) = delete;

    // Adds the entry, or gives an existing one the new value.
    void Insert(const char* name, std::unique_ptr<CDataBuffer> buffer) {
        const auto position = map.find(name);
        if (position != map.end()) {
            delete position->second;
            position->second = buffer.release();
            return;
        }
        const std::size_t length = std::strlen(name) + 1;
        auto key = std::make_unique<char[]>(length);
        std::memcpy(key.get(), name, length);
        map.emplace(key.get(), buffer.get());
        key.release();
        buffer.release();
    }

    void Erase(Map::iterator position) {
        const char* key = position->first;
        CDataBuffer* buffer = position->second;
        map.erase(position);
        delete[] key;
        delete buffer;
    }

    // The entries leave the map before their values go.
    void Clear() {
        Map old;
        old.swap(map);
        for (auto& entry : old) {
            delete[] entry.first;
            delete entry.second;
        }
    }

    std::vector<const char*> SortedNames() const {
        std::vector<const char*> names;
        names.reserve(map.size());
        for (const auto& entry : map)
            names.push_back(entry.first);
        std::sort(names.begin(), names.end(), NameLess);
        return names;
    }

    Map map;
};

// Writes the "data" child of the self-describing form: every entry's buffer under its name, in
// name order like the "ids" list, so that the stored text does not depend on the hash map's
// iteration order (which differs between library versions).
class CMemDataObject::CMemDataSerializer : public virtual ISerialize {
public:
    // names: the object's entry names in name order, as the "ids" list holds them.
    CMemDataSerializer(const CMemDataObject& object, const std::vector<Core::CCharString>& names)
        : m_object(object)
        , m_names(names) {}

    bool Serialize(IWriteDataStream& stream) const override {
        bool ok = true;
        for (const Core::CCharString& name : m_names) {
            auto entry = m_object.m_entries->map.find(name);
            if (entry != m_object.m_entries->map.end())
                ok = stream.WriteObject(name, *entry->second) && ok;
        }
        return ok;
    }

private:
    const CMemDataObject& m_object;
    const std::vector<Core::CCharString>& m_names;
};

// Reads the "data" child: each kept name re-reads its entry in place or creates it.
class CMemDataObject::CMemDataDeSerializer : public virtual IDeSerialize {
public:
    CMemDataDeSerializer(CMemDataObject& object, const std::vector<const char*>& names)
        : m_object(object)
        , m_names(names) {}

    bool DeSerialize(const IReadDataStream& stream) override {
        bool ok = true;
        for (const char* name : m_names) {
            if (!IsValidName(name))
                continue;
            if (CDataBuffer* buffer = m_object.Find(name)) {
                ok = stream.ReadObject(name, *buffer) && ok;
                continue;
            }
            // Entries read here get no metadata. A listed entry stays even when its value
            // could not be read.
            auto buffer = std::make_unique<CDataBuffer>(0, nullptr);
            ok = stream.ReadObject(name, *buffer) && ok;
            m_object.m_entries->Insert(name, std::move(buffer));
        }
        return ok;
    }

private:
    CMemDataObject& m_object;
    const std::vector<const char*>& m_names;
};

CMemDataObject::CMemDataObject(const Containers::IConstNamedAttributes* metadata)
    : m_entries(std::make_unique<CEntries>())
    , m_metadata(metadata) {}

CMemDataObject::CMemDataObject(const CMemDataObject& other)
    : m_entries(std::make_unique<CEntries>())
    , m_metadata(other.m_metadata) {
    for (const auto& entry : other.m_entries->map)
        entry.second->WriteTo(*this, entry.first);
}

CMemDataObject::~CMemDataObject() = default;

const CDataBuffer* CMemDataObject::Find(const char* name) const {
    if (!IsValidName(name))
        return nullptr;
    const auto position = m_entries->map.find(name);
    return position != m_entries->map.end() ? position->second : nullptr;
}

CDataBuffer* CMemDataObject::Find(const char* name) {
    return const_cast<CDataBuffer*>(std::as_const(*this).Find(name));
}

bool CMemDataObject::HasValue(const char* name) const {
    return Find(name) != nullptr;
}

bool CMemDataObject::RemoveValue(const char* name) {
    if (!IsValidName(name))
        return true;
    const auto position = m_entries->map.find(name);
    if (position != m_entries->map.end())
        m_entries->Erase(position);
    return true;
}

void CMemDataObject::Clear() {
    m_entries->Clear();
}

bool CMemDataObject::IsIncremental() const {
    return m_incremental;
}

bool CMemDataObject::ReadObject(const char* name, IDeSerialize& object) const {
    const CDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadObject(object);
}

bool CMemDataObject::ReadData(const char* name, void*& data, std::size_t& size) const {
    const CDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadData(data, size);
}

bool CMemDataObject::ReadDataWithIntSize(const char* name, void*& data, int& size) const {
    void* block = nullptr;
    std::size_t fullSize = 0;
    if (!ReadData(name, block, fullSize))
        return false;
    // A block too large for an int is refused rather than reported with a wrapped size.
    if (fullSize > static_cast<std::size_t>(INT_MAX)) {
        delete[] static_cast<char*>(block);
        return false;
    }
    data = block;
    size = static_cast<int>(fullSize);
    return true;
}

bool CMemDataObject::ReadString(const char* name, char*& text) const {
    const CDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadString(text);
}

bool CMemDataObject::ReadDouble(const char* name, double& value) const {
    const CDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadDouble(value);
}

bool CMemDataObject::ReadFloat(const char* name, float& value) const {
    const CDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadFloat(value);
}

bool CMemDataObject::ReadInt64(const char* name, std::int64_t& value) const {
    const CDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadInt64(value);
}

bool CMemDataObject::ReadInt(const char* name, int& value) const {
    const CDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadInt(value);
}

bool CMemDataObject::ReadBool(const char* name, bool& value) const {
    const CDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadBool(value);
}

bool CMemDataObject::ReadDataIntoBuffer(const char* name, void* buffer, std::size_t& size) const {
    const CDataBuffer* value = Find(name);
    return value && value->ReadDataIntoBuffer(buffer, size);
}

const Containers::IConstNamedAttributes* CMemDataObject::GetMetadata() const {
    return m_metadata;
}

template <class Store>
bool CMemDataObject::Write(const char* name, Store store) {
    RemoveValue(name);
    auto buffer = std::make_unique<CDataBuffer>(0, m_metadata);
    const bool ok = store(*buffer);
    if (ok && IsValidName(name))
        m_entries->Insert(name, std::move(buffer));
    return ok;
}

bool CMemDataObject::WriteObject(const char* name, const ISerialize& object) {
    return Write(name, [&](CDataBuffer& buffer) { return buffer.WriteObject(object); });
}

bool CMemDataObject::WriteData(const char* name, const void* data, std::size_t size) {
    return Write(name, [&](CDataBuffer& buffer) { return buffer.WriteData(data, size); });
}

bool CMemDataObject::WriteString(const char* name, const char* text) {
    return Write(name, [&](CDataBuffer& buffer) { return buffer.WriteString(text); });
}

bool CMemDataObject::WriteDouble(const char* name, const double& value) {
    return Write(name, [&](CDataBuffer& buffer) { return buffer.WriteDouble(value); });
}

bool CMemDataObject::WriteFloat(const char* name, const float& value) {
    return Write(name, [&](CDataBuffer& buffer) { return buffer.WriteFloat(value); });
}

bool CMemDataObject::WriteInt64(const char* name, const std::int64_t& value) {
    return Write(name, [&](CDataBuffer& buffer) { return buffer.WriteInt64(value); });
}

bool CMemDataObject::WriteInt(const char* name, const int& value) {
    return Write(name, [&](CDataBuffer& buffer) { return buffer.WriteInt(value); });
}

bool CMemDataObject::WriteBool(const char* name, const bool& value) {
    return Write(name, [&](CDataBuffer& buffer) { return buffer.WriteBool(value); });
}

bool CMemDataObject::Serialize(IWriteDataStream& stream) const {
    // The names are copied: the list must not depend on this object's keys while it is written.
    std::vector<Core::CCharString> names;
    for (const char* name : m_entries->SortedNames())
        names.emplace_back(name);
    const bool idsWritten = stream.WriteObject(
        "ids", TStdContainerSerializer<std::vector<Core::CCharString>>(names, "id"));
    const bool dataWritten = stream.WriteObject("data", CMemDataSerializer(*this, names));
    return idsWritten && dataWritten;
}

bool CMemDataObject::DeSerialize(const IReadDataStream& stream) {
    const bool incremental = stream.IsIncremental();

    // One null name per current entry: positions the stream does not name stay null.
    std::vector<char*> listed(m_entries->map.size(), nullptr);
    TStdContainerDeSerializer<char*, std::vector<char*>> listReader(listed, "id");
    const bool result = stream.ReadObject("ids", listReader);

    // The names to keep. On an incremental stream a position the list leaves null keeps the
    // current entry at the same position of the sorted names.
    const std::vector<const char*> current = m_entries->SortedNames();
    std::vector<const char*> keep;
    keep.reserve(listed.size());
    for (std::size_t i = 0; i < listed.size(); ++i) {
        const char* name = listed[i];
        if (!name && incremental && i < current.size())
            name = current[i];
        keep.push_back(name);
    }

    std::vector<const char*> sortedKeep;
    for (const char* name : keep)
        if (IsValidName(name))
            sortedKeep.push_back(name);
    std::sort(sortedKeep.begin(), sortedKeep.end(), NameLess);
    std::vector<Core::CCharString> removed;
    for (const char* name : current)
        if (!std::binary_search(sortedKeep.begin(), sortedKeep.end(), name, NameLess))
            removed.emplace_back(name);
    for (const auto& name : removed)
        RemoveValue(name);

    CMemDataDeSerializer dataReader(*this, keep);
    stream.ReadObject("data", dataReader);

    for (char* name : listed)
        delete[] name;
    return result;
}

CMemDataObjectWriter::CMemDataObjectWriter(const CMemDataObject* object)
    : m_object(object) {}

bool CMemDataObjectWriter::Serialize(IWriteDataStream& stream) const {
    if (!m_object)
        return false;
    // In name order, like the self-describing form: the text written must not depend on the
    // hash map's iteration order.
    bool ok = true;
    for (const char* name : m_object->m_entries->SortedNames())
        ok = m_object->m_entries->map.find(name)->second->WriteTo(stream, name) && ok;
    return ok;
}

} // namespace Tovik::Serialization
