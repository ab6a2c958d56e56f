/*
 * Keeps a sorted list of MIDI connections without duplicates, and stores, restores and compares
 * it. AddConnection also makes an any-channel connection and channel-specific ones between the
 * same endpoints replace each other. Reading goes through small adapters that update existing
 * connections in place and append new ones only when complete, after which the table sorts the
 * list again and drops duplicates. Patterns with wildcards serve for removal, while stored
 * connections hold no negative field.
 */
#include "audio/dsp/midi/MIDIRoutingTable.h"

#include "core/runtime/ObjectsFactory.h"
#include "core/text/StringUtils.h"
#include "serialization/ContainerSerializer.h"

#include <tuple>
#include <utility>

namespace Tovik::Audio::MIDI {

namespace {

using MIDIConnection = CMIDIRoutingTable::MIDIConnection;
using CConnectionList = std::list<MIDIConnection>;

// Both names are part of the stored format; changing either makes existing data unreadable.
constexpr const char* ConnectionsEntry = "connections";
constexpr const char* ItemPrefix = "c";

// Equality and ordering both compare this tuple, which lets sort bring equal connections together
// for unique. The channel comes last, so between the same endpoints channel 0 sorts first. The
// tuple holds references and must not outlive c.
auto Fields(const MIDIConnection& c) {
    return std::tie(c.sourceType, c.sourceIndex, c.destinationType, c.destinationIndex, c.channel);
}

// Reads a connection that the list does not hold yet: it has no values to keep, so every field
// must be stored, even on an incremental stream.
class CNewConnectionReader : public virtual Serialization::IDeSerialize {
public:
    explicit CNewConnectionReader(MIDIConnection& connection)
        : m_connection(connection) {}

    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        return m_connection.ReadFields(stream, false);
    }

private:
    MIDIConnection& m_connection;
};

// The stored list's reader: existing connections read in place, new ones join the list only
// when they read completely (never a half-read connection full of wildcards).
class CConnectionListReader
    : public Serialization::Detail::TStdContainerAdapter<MIDIConnection, CConnectionList> {
public:
    explicit CConnectionListReader(CConnectionList& list)
        : TStdContainerAdapter(list, nullptr)
        , m_list(list) {}

    // The keepFailed argument is ignored on purpose: a connection that did not read is dropped
    // whatever the caller asks, and the outcome is still returned.
    Serialization::Detail::EItemRead AppendRead(const Serialization::IReadDataStream& stream,
                                                const char* name, bool /*keepFailed*/) {
        MIDIConnection connection;
        CNewConnectionReader reader(connection);
        const auto read = Serialization::Detail::ReadNewItem(stream, name, reader);
        if (read == Serialization::Detail::EItemRead::Read)
            m_list.push_back(connection);
        return read;
    }

private:
    CConnectionList& m_list;
};

// Tells a missing "connections" entry from a list that was there but did not read.
class CConnectionListDeSerializer : public virtual Serialization::IDeSerialize {
public:
    explicit CConnectionListDeSerializer(CConnectionList& list)
        : m_list(list) {}

    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        // Set before the items are read, so a list that then fails still counts as present.
        present = true;
        CConnectionListReader reader(m_list);
        return Serialization::Detail::ReadItems(stream, ItemPrefix, reader);
    }

    bool present = false;

private:
    CConnectionList& m_list;
};

} // namespace

bool MIDIConnection::Serialize(Serialization::IWriteDataStream& stream) const {
    bool ok = stream.WriteInt("sourceType", sourceType);
    // The call stands before "&& ok" so that the remaining fields are still written after one
    // fails.
    ok = stream.WriteInt("sourceIndex", sourceIndex) && ok;
    ok = stream.WriteInt("destinationType", destinationType) && ok;
    ok = stream.WriteInt("destinationIndex", destinationIndex) && ok;
    return stream.WriteInt("channel", channel) && ok;
}

bool MIDIConnection::DeSerialize(const Serialization::IReadDataStream& stream) {
    return ReadFields(stream, stream.IsIncremental());
}

// Reads into a copy and assigns it only at the end, so a refused read leaves the connection as it
// was. With keepMissing, fields that the stream lacks keep their present values, which relies on
// ReadInt leaving its argument alone when it fails.
bool MIDIConnection::ReadFields(const Serialization::IReadDataStream& stream, bool keepMissing) {
    MIDIConnection read(*this);
    bool ok = stream.ReadInt("sourceType", read.sourceType);
    ok = stream.ReadInt("sourceIndex", read.sourceIndex) && ok;
    ok = stream.ReadInt("destinationType", read.destinationType) && ok;
    ok = stream.ReadInt("destinationIndex", read.destinationIndex) && ok;
    ok = stream.ReadInt("channel", read.channel) && ok;
    // keepMissing excuses missing fields but never negative ones, which would act as wildcards.
    if ((!ok && !keepMissing) || read.HasNegativeField())
        return false;
    *this = read;
    return true;
}

// Channel 0 passes, since it means any channel and is a valid stored value.
bool MIDIConnection::HasNegativeField() const {
    return sourceType < 0 || sourceIndex < 0 || destinationType < 0 || destinationIndex < 0 ||
           channel < 0;
}

// Not symmetric: wildcards count only in this object, the pattern. The pattern (1, -1, -1, -1, 0)
// matches every connection with source type 1, but a pattern for channel 3 does not match a stored
// connection on channel 0.
bool MIDIConnection::Matches(const MIDIConnection& other) const {
    const auto matches = [](int pattern, int value, int wildcard) {
        return pattern == wildcard || pattern == value;
    };
    return matches(sourceType, other.sourceType, -1) &&
           matches(sourceIndex, other.sourceIndex, -1) &&
           matches(destinationType, other.destinationType, -1) &&
           matches(destinationIndex, other.destinationIndex, -1) &&
           matches(channel, other.channel, 0);
}

bool MIDIConnection::HasSameEndpoints(const MIDIConnection& other) const {
    return sourceType == other.sourceType && sourceIndex == other.sourceIndex &&
           destinationType == other.destinationType && destinationIndex == other.destinationIndex;
}

bool operator==(const MIDIConnection& a, const MIDIConnection& b) {
    return Fields(a) == Fields(b);
}

bool operator<(const MIDIConnection& a, const MIDIConnection& b) {
    return Fields(a) < Fields(b);
}

const void* CMIDIRoutingTable::GetConstInterface(const char* interfaceGUID) const {
    if (interfaceGUID && Core::StringUtils::AreEqual(interfaceGUID, ClassGUID))
        return this;
    return nullptr;
}

void* CMIDIRoutingTable::GetInterface(const char* interfaceGUID) {
    // The const lookup does the work; casting const away is legitimate because this call came
    // through a non-const object.
    return const_cast<void*>(std::as_const(*this).GetConstInterface(interfaceGUID));
}

DataModel::Objects::IDynamicPropertyValue* CMIDIRoutingTable::Clone() const {
    // The copy is allocated with new, so whoever receives it must see to its release.
    return new CMIDIRoutingTable(*this);
}

bool CMIDIRoutingTable::IsEqual(const IDynamicPropertyValue& other) const {
    // A value of another class answers null here and so compares as unequal. The lists can be
    // compared element by element because both are kept sorted.
    const auto* table = static_cast<const CMIDIRoutingTable*>(other.GetConstInterface(ClassGUID));
    return table != nullptr && table->m_connections == m_connections;
}

bool CMIDIRoutingTable::Serialize(Serialization::IWriteDataStream& stream) const {
    const Serialization::TStdContainerSerializer<CConnectionList> list(m_connections, ItemPrefix);
    return stream.WriteObject(ConnectionsEntry, list);
}

bool CMIDIRoutingTable::DeSerialize(const Serialization::IReadDataStream& stream) {
    CConnectionListDeSerializer list(m_connections);
    const bool ok = stream.ReadObject(ConnectionsEntry, list);
    // In-place reads can change the sort keys, and new connections arrive in stream order. Sorting
    // must come before unique, which removes only neighbouring duplicates. Both steps run even
    // after a failed read, so whatever was read still ends up in order.
    m_connections.sort();
    // Connections read in place may have become equal to others.
    m_connections.unique();
    // A list that was there answers for itself (a refused count fails even incrementally).
    return list.present ? ok : stream.IsIncremental();
}

// Answers false, with the table unchanged, for a negative field or an exact duplicate. Otherwise
// the newcomer wins: if channel 0 is stored, adding channel 5 between the same endpoints replaces
// it, and adding channel 0 again removes all specific channels there.
bool CMIDIRoutingTable::AddConnection(const MIDIConnection& connection) {
    if (connection.HasNegativeField())
        return false;
    for (const MIDIConnection& present : m_connections) {
        if (present == connection)
            return false;
    }
    if (connection.channel != 0) {
        m_connections.remove_if([&](const MIDIConnection& present) {
            return present.channel == 0 && present.HasSameEndpoints(connection);
        });
    } else {
        // No field is negative at this point, so channel 0 is the pattern's only wildcard and only
        // connections with the same endpoints go.
        RemoveConnections(connection);
    }
    m_connections.push_back(connection);
    m_connections.sort();
    return true;
}

bool CMIDIRoutingTable::RemoveConnections(const MIDIConnection& pattern) {
    // remove_if returns the number removed, so a pattern that matches nothing answers false. A
    // pattern with -1 in all four endpoint fields and channel 0 empties the table. Removal keeps
    // the remaining order, so no sort is needed.
    const auto removed = m_connections.remove_if(
        [&](const MIDIConnection& present) { return pattern.Matches(present); });
    return removed > 0;
}

} // namespace Tovik::Audio::MIDI

// Explicit instantiation makes the compiler emit the factory's members here, although nothing in
// the code above uses them.
template class Tovik::Runtime::TStaticFactory<Tovik::Audio::MIDI::CMIDIRoutingTable,
                                              Tovik::DataModel::Objects::IDynamicPropertyValue>;
