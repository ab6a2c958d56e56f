/*
 * Keeps a state as a map from names to reference-counted value nodes and lets successive states
 * share the nodes that did not change. A write looks up the same name in the reference state: an
 * equal value shares that node, a differing one gets a new node and clears the unchanged flag.
 * Objects go into a nested state with a reference of its own, so sharing works at every depth.
 * ComputeDifference can then find changed entries by comparing node pointers. All this relies on a
 * node's value staying as it is once entered.
 */
#include "serialization/IncrementalMemDataObject.h"

#include "core/CharString.h"
#include "core/RefCountItem.h"
#include "core/text/CharHash.h"
#include "serialization/IncrementalDataBuffer.h"

#include <boost/unordered_map.hpp>

#include <vector>

namespace Tovik::Serialization {

namespace {

using CNode = Core::IRefCountItem<CIncrementalDataBuffer&>;
using CNodeItem =
    Core::RefCountItem<CIncrementalDataBuffer&, Core::OwnedPtr<CIncrementalDataBuffer>>;

bool IsValidEntryName(const char* name) {
    return name && *name;
}

// A new node with an empty value; the caller holds its one reference.
CNode* NewNode(const Containers::IConstNamedAttributes* metadata) {
    return new CNodeItem(new CIncrementalDataBuffer(0, metadata));
}

struct CNameHash {
    // The map needs equal names to hash alike, so a change here must stay in step with how
    // CCharString compares.
    std::size_t operator()(const Core::CCharString& name) const noexcept {
        return CoreUtilities::CCharHash()(name);
    }
};

} // namespace

// The entries: name to a node of which this state holds one reference.
struct CIncrementalMemDataObject::CEntries {
    using Map = boost::unordered_map<Core::CCharString, CNode*, CNameHash>;

    CEntries() { map.max_load_factor(1.0f); }
    ~CEntries() { Clear(); }

    // A copied map would hold the same node pointers without references of its own, and each node
    // would be released once too often.
    CEntries(const CEntries&) = delete;
    CEntries& operator=(const CEntries&) = delete;

    CNode* Find(const char* name) const {
        if (!IsValidEntryName(name))
            return nullptr;
        const auto position = map.find(Core::CCharString(name));
        return position != map.end() ? position->second : nullptr;
    }

    // Takes over the caller's reference to the node; under a null or empty name the node is
    // released instead.
    void Enter(const char* name, CNode* node) {
        if (!IsValidEntryName(name)) {
            node->Release();
            return;
        }
        // A new name gets a null slot. Releasing before storing also works when the slot already
        // holds this very node: the count is then at least 2, one for the map and one for the
        // caller, so the node survives the release.
        CNode*& slot = map[Core::CCharString(name)];
        if (slot)
            slot->Release();
        slot = node;
    }

    // Enters one more reference to a node that another state holds.
    void Share(const char* name, CNode* node) {
        // Enter uses up one reference, so one is added first; otherwise the other state's own
        // reference would be consumed.
        node->AddRef();
        Enter(name, node);
    }

    void Remove(const char* name) {
        if (!IsValidEntryName(name))
            return;
        const auto position = map.find(Core::CCharString(name));
        if (position == map.end())
            return;
        // The pointer is copied out before erase invalidates the iterator, and the release comes
        // last, so the map never holds a node that may be gone.
        CNode* node = position->second;
        map.erase(position);
        node->Release();
    }

    // The entries leave the map before their nodes are released.
    void Clear() {
        Map old;
        old.swap(map);
        for (auto& entry : old)
            entry.second->Release();
    }

    Map map;
};

// The unchanged flag starts true only with a reference, as no differing write has happened yet.
// Without one there is nothing to match.
CIncrementalMemDataObject::CIncrementalMemDataObject(
    const CIncrementalMemDataObject* reference, bool incremental,
    const Containers::IConstNamedAttributes* metadata)
    : m_reference(reference)
    , m_entries(std::make_unique<CEntries>())
    , m_unchanged(reference != nullptr)
    , m_incremental(incremental)
    , m_metadata(metadata) {}

CIncrementalMemDataObject::CIncrementalMemDataObject(
    const Containers::IConstNamedAttributes* metadata)
    : CIncrementalMemDataObject(nullptr, false, metadata) {}

// Defined here because destroying m_entries needs the complete CEntries, whose destructor gives
// back this state's references.
CIncrementalMemDataObject::~CIncrementalMemDataObject() = default;

// Entries already present may not have been compared with the new reference, so the flag drops to
// false. ResetUnchangedFlag raises it again for a new round of writes.
void CIncrementalMemDataObject::SetReference(const CIncrementalMemDataObject* reference) {
    m_reference = reference;
    m_unchanged = false;
}

void CIncrementalMemDataObject::ResetUnchangedFlag() {
    m_unchanged = m_reference != nullptr;
}

bool CIncrementalMemDataObject::IsUnchanged() const {
    return m_unchanged;
}

bool CIncrementalMemDataObject::ComputeDifference(const CIncrementalMemDataObject& other,
                                                  CIncrementalMemDataObject& output) const {
    // One state must be the direct reference of the other, in either direction. If next was
    // written against old, old.ComputeDifference(next) yields the entries of next that differ, and
    // the reverse call yields those of old. On false the output is untouched; on true entries are
    // added to whatever it already holds.
    if (other.m_reference != this && m_reference != &other)
        return false;
    DiffInto(other, output);
    return true;
}

// Nested states are compared whatever their references: an entry is left out exactly when both
// states hold the same node, which is right for any pair of states.
void CIncrementalMemDataObject::DiffInto(const CIncrementalMemDataObject& other,
                                         CIncrementalMemDataObject& output) const {
    // Example: this state has a = 1 and an object o with x = 1 and y = 2; the other shares the
    // nodes of a and x but has y = 3. The output gets o with y = 3 alone, and both levels become
    // incremental, so that a reader keeps its a and x.
    bool leftOut = false;
    for (const auto& [name, otherNode] : other.m_entries->map) {
        CNode* node = m_entries->Find(name);
        // Equal values in separate nodes count as changed, because only pointers are compared. A
        // name missing here gives null, which matches no node.
        if (node == otherNode) {
            leftOut = true;
            continue;
        }
        const CIncrementalMemDataObject* nested = node ? node->Get().m_value.GetObject() : nullptr;
        const CIncrementalMemDataObject* otherNested = otherNode->Get().m_value.GetObject();
        if (nested && otherNested) {
            // The existing nodes may be shared with other states, so the difference of two objects
            // goes into a node of its own. An object facing another type is shared whole below.
            CNode* difference = NewNode(output.m_metadata);
            auto* nestedOutput = new CIncrementalMemDataObject(nullptr, false, output.m_metadata);
            difference->Get().m_value.AdoptObject(nestedOutput);
            nested->DiffInto(*otherNested, *nestedOutput);
            leftOut = leftOut || nestedOutput->m_incremental;
            output.m_entries->Enter(name, difference);
            continue;
        }
        output.m_entries->Share(name, otherNode);
    }
    // If nothing was skipped, the incremental flag is left as it was.
    if (leftOut)
        output.m_incremental = true;
}

bool CIncrementalMemDataObject::HasValue(const char* name) const {
    return m_entries->Find(name) != nullptr;
}

void CIncrementalMemDataObject::Clear() {
    m_entries->Clear();
    m_unchanged = false;
}

// Reports true even when no such entry exists. The unchanged flag is left alone because each write
// starts with this call and may go on to share the reference's node.
bool CIncrementalMemDataObject::RemoveValue(const char* name) {
    m_entries->Remove(name);
    return true;
}

bool CIncrementalMemDataObject::IsIncremental() const {
    return m_incremental;
}

// The result is borrowed and valid only while its node is held. For a missing entry it is null, so
// the reads stop before touching their outputs.
const CIncrementalDataBuffer* CIncrementalMemDataObject::Find(const char* name) const {
    CNode* node = m_entries->Find(name);
    return node ? &node->Get() : nullptr;
}

bool CIncrementalMemDataObject::ReadObject(const char* name, IDeSerialize& object) const {
    const CIncrementalDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadObject(object);
}

bool CIncrementalMemDataObject::ReadData(const char* name, void*& data, std::size_t& size) const {
    const CIncrementalDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadData(data, size);
}

bool CIncrementalMemDataObject::ReadDataWithIntSize(const char* name, void*& data,
                                                    int& size) const {
    const CIncrementalDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadDataWithIntSize(data, size);
}

bool CIncrementalMemDataObject::ReadString(const char* name, char*& text) const {
    const CIncrementalDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadString(text);
}

bool CIncrementalMemDataObject::ReadDouble(const char* name, double& value) const {
    const CIncrementalDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadDouble(value);
}

bool CIncrementalMemDataObject::ReadFloat(const char* name, float& value) const {
    const CIncrementalDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadFloat(value);
}

bool CIncrementalMemDataObject::ReadInt64(const char* name, std::int64_t& value) const {
    const CIncrementalDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadInt64(value);
}

bool CIncrementalMemDataObject::ReadInt(const char* name, int& value) const {
    const CIncrementalDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadInt(value);
}

bool CIncrementalMemDataObject::ReadBool(const char* name, bool& value) const {
    const CIncrementalDataBuffer* buffer = Find(name);
    return buffer && buffer->ReadBool(value);
}

bool CIncrementalMemDataObject::ReadDataIntoBuffer(const char* name, void* buffer,
                                                   std::size_t& size) const {
    const CIncrementalDataBuffer* value = Find(name);
    return value && value->ReadDataIntoBuffer(buffer, size);
}

const Containers::IConstNamedAttributes* CIncrementalMemDataObject::GetMetadata() const {
    return m_metadata;
}

template <class Equal, class Store>
bool CIncrementalMemDataObject::WriteValue(const char* name, Equal equal, Store store) {
    // The old entry goes first, so a refused write leaves nothing under the name.
    RemoveValue(name);
    // Example: the reference holds the float 0.5. Writing 0.5f shares its node and keeps the flag;
    // writing 0.75f makes a new node and clears it. Writing 0.5f afterwards shares the node again,
    // but the flag stays false until it is reset.
    if (CNode* shared = m_reference ? m_reference->m_entries->Find(name) : nullptr;
        shared && equal(shared->Get())) {
        m_entries->Share(name, shared);
        return true;
    }
    CNode* node = NewNode(m_metadata);
    // The node is filled before it is entered, so no unfinished value becomes visible. On refusal
    // its only reference is dropped.
    if (!store(node->Get())) {
        node->Release();
        return false;
    }
    // A name that enters nothing changes nothing.
    if (IsValidEntryName(name))
        m_unchanged = false;
    m_entries->Enter(name, node);
    return true;
}

bool CIncrementalMemDataObject::WriteData(const char* name, const void* data, std::size_t size) {
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& value) { return value.IsEqualData(data, size); },
        [&](CIncrementalDataBuffer& value) { return value.WriteData(data, size); });
}

bool CIncrementalMemDataObject::WriteString(const char* name, const char* text) {
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& value) { return value.IsEqualString(text); },
        [&](CIncrementalDataBuffer& value) { return value.WriteString(text); });
}

bool CIncrementalMemDataObject::WriteDouble(const char* name, const double& number) {
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& value) { return value.IsEqualDouble(number); },
        [&](CIncrementalDataBuffer& value) { return value.WriteDouble(number); });
}

bool CIncrementalMemDataObject::WriteFloat(const char* name, const float& number) {
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& value) { return value.IsEqualFloat(number); },
        [&](CIncrementalDataBuffer& value) { return value.WriteFloat(number); });
}

bool CIncrementalMemDataObject::WriteInt64(const char* name, const std::int64_t& number) {
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& value) { return value.IsEqualInt64(number); },
        [&](CIncrementalDataBuffer& value) { return value.WriteInt64(number); });
}

bool CIncrementalMemDataObject::WriteInt(const char* name, const int& number) {
    // The type counts as well as the number: an int 5 does not match a 64-bit 5 in the reference
    // and gets a new node.
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& value) { return value.IsEqualInt(number); },
        [&](CIncrementalDataBuffer& value) { return value.WriteInt(number); });
}

bool CIncrementalMemDataObject::WriteBool(const char* name, const bool& flag) {
    return WriteValue(
        name, [&](const CIncrementalDataBuffer& value) { return value.IsEqualBool(flag); },
        [&](CIncrementalDataBuffer& value) { return value.WriteBool(flag); });
}

// Whether an object matches the reference is known only after it has written itself, so its nested
// state is built first and perhaps discarded, which WriteValue could not do.
bool CIncrementalMemDataObject::WriteObject(const char* name, const ISerialize& object) {
    RemoveValue(name);
    CNode* referenceNode = m_reference ? m_reference->m_entries->Find(name) : nullptr;
    CNode* node = NewNode(m_metadata);
    bool nestedUnchanged = false;
    const bool written = node->Get().WriteObject(
        object, referenceNode ? &referenceNode->Get() : nullptr, nestedUnchanged);
    // Without a valid name the object has still been asked to write, and its result is returned,
    // but neither the entries nor the flag change.
    if (!IsValidEntryName(name)) {
        node->Release();
        return written;
    }
    // What the object wrote is kept even when it failed, as the other streams keep it: an undo
    // state must not lose a whole object for one entry it could not write.
    m_unchanged = m_unchanged && nestedUnchanged;
    // Sharing the reference's node instead of the new one lets DiffInto skip the object by its
    // pointer. Had the reference held an int under this name, nestedUnchanged would be false and
    // the new node would be entered.
    if (nestedUnchanged && referenceNode) {
        node->Release();
        m_entries->Share(name, referenceNode);
    } else {
        m_entries->Enter(name, node);
    }
    return written;
}

} // namespace Tovik::Serialization
