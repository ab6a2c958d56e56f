#pragma once

#include "math/functions/DynamicPropertyValue.h"

#include <list>

namespace Tovik::Audio::MIDI {

// The MIDI connections between sources and destinations (each a type number and an index that
// the caller defines), optionally restricted to one channel. It is the value of a custom property:
// the hosting layer clones the current table, adds or removes connections on the clone and sets
// the clone as the new value, so the table itself never changes under its readers.
//
// The list is kept in ascending order of (source type, source index, destination type,
// destination index, channel), holds no negative field and no two equal connections. A
// connection for all channels (channel 0) and one for a single channel never coexist between the
// same endpoints: the one added last wins.
//
// Stored as the object "connections" holding "cCount" and the items "c0", "c1", ... Reading
// checks the stored count and every connection: a connection that does not read completely, or
// reads a negative field, is never appended and never changes an existing one.
//
// No lock: one thread at a time (the owning property's). Not for the audio thread (adding and
// reading allocate).
class CMIDIRoutingTable : public virtual DataModel::Objects::IDynamicPropertyValue {
public:
    static constexpr const char* ClassGUID = "{8AEA2701-2745-4DF5-A676-A38410DC2723}";

    // One connection. A default connection is the widest removal pattern: -1 matches any type
    // or index, channel 0 any channel.
    class MIDIConnection : public virtual Serialization::ISerializable {
    public:
        MIDIConnection() = default;
        MIDIConnection(int sourceType, int sourceIndex, int destinationType, int destinationIndex,
                       int channel)
            : sourceType(sourceType)
            , sourceIndex(sourceIndex)
            , destinationType(destinationType)
            , destinationIndex(destinationIndex)
            , channel(channel) {}
        MIDIConnection(const MIDIConnection& other) = default;
        MIDIConnection& operator=(const MIDIConnection& other) = default;

        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        // Reads the five fields; on an incremental stream a missing one keeps its value. The
        // connection changes only when the result is true, which needs every field present (or
        // kept) and none negative.
        bool DeSerialize(const Serialization::IReadDataStream& stream) override;
        // The same with the choice made by the caller: keepMissing false needs all five fields.
        bool ReadFields(const Serialization::IReadDataStream& stream, bool keepMissing);

        bool HasNegativeField() const;
        // Whether this connection, taken as a pattern, selects other.
        bool Matches(const MIDIConnection& other) const;
        bool HasSameEndpoints(const MIDIConnection& other) const;

        friend bool operator==(const MIDIConnection& a, const MIDIConnection& b);
        friend bool operator<(const MIDIConnection& a, const MIDIConnection& b);

        int sourceType = -1;
        int sourceIndex = -1;
        int destinationType = -1;
        int destinationIndex = -1;
        int channel = 0;
    };

    CMIDIRoutingTable() = default;
    CMIDIRoutingTable(const CMIDIRoutingTable& other) = default;
    CMIDIRoutingTable& operator=(const CMIDIRoutingTable&) = delete;

    // The table itself for exactly its class GUID; null for anything else, null included.
    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;
    const char* GetClassGUID() const override { return ClassGUID; }

    IDynamicPropertyValue* Clone() const override;
    // True when other is a routing table with the same connections.
    bool IsEqual(const IDynamicPropertyValue& other) const override;

    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // True when the list read completely, or the stream is incremental. Without the count on a
    // complete stream the table stays as it was.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // False, changing nothing, for a connection with a negative field or one already present.
    bool AddConnection(const MIDIConnection& connection);
    // Removes every connection the pattern matches; true when at least one went.
    bool RemoveConnections(const MIDIConnection& pattern);

    // In the table's order.
    const std::list<MIDIConnection>& GetConnections() const { return m_connections; }

private:
    std::list<MIDIConnection> m_connections;
};

} // namespace Tovik::Audio::MIDI
