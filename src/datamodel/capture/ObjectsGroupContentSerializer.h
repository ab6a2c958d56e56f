#pragma once

#include "datamodel/capture/Forward.h"
#include "serialization/Serialize.h"

// Saving and restoring an objects group as one entry of a document: the entry holds, for each
// member, what documents hold for any model object (its ".meta" metadata entry and its value
// under its name), filtered by a persistency policy; the group adds no entry of its own. A group
// that the walk from the outermost group meets again (it holds itself, or two groups hold it)
// is stored once, where the walk first meets it, with an empty entry at its other places. A
// group below kMaxGroupNesting others is neither written (the write answers false) nor read.
//
// The group and the policy are borrowed and outlive the serializers; a null policy lets
// everything through. No lock: the document's thread, with the members' own synchronisation.
// Not for the audio thread.

namespace Tovik::DataModel {

class IDataModelPersistencyPolicy;

// Writes the members into the stream it is given.
class CObjectsGroupContentSerializer : public virtual Serialization::ISerialize {
public:
    CObjectsGroupContentSerializer(const IConstObjectsGroup* group,
                                   const IDataModelPersistencyPolicy* policy)
        : m_group(group)
        , m_policy(policy) {}

    // The dictionary writer's answer; false for a group nested too deep to be stored.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;

private:
    const IConstObjectsGroup* m_group;
    const IDataModelPersistencyPolicy* m_policy;
};

// Reads the members back from the stream it is given, and remembers that it was called.
class CObjectsGroupContentDeSerializer : public virtual Serialization::IDeSerialize {
public:
    CObjectsGroupContentDeSerializer(IObjectsGroup* group,
                                     const IDataModelPersistencyPolicy* policy)
        : m_group(group)
        , m_policy(policy) {}

    // True whatever the members answered: a member that could not be read does not make the
    // group's entry unreadable.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    bool WasCalled() const { return m_called; }
    // The group's entry is missing: the members read from empty (back to their defaults on a
    // complete read), unless the walk has read the group's content already.
    void ReadMissing(const Serialization::IReadDataStream& empty);

private:
    bool m_called = false;
    IObjectsGroup* m_group;
    const IDataModelPersistencyPolicy* m_policy;
};

} // namespace Tovik::DataModel

// The group's value serializer, as the group's exposure offers it.
class CObjectsGroupContentValueSerializer : public virtual Tovik::Serialization::IValueSerialize {
public:
    CObjectsGroupContentValueSerializer(const Tovik::DataModel::IConstObjectsGroup* group,
                                        const Tovik::DataModel::IDataModelPersistencyPolicy* policy)
        : m_group(group)
        , m_policy(policy) {}

    // Writes the group's entry; the holder's answer.
    bool SerializeValue(Tovik::Serialization::IWriteDataHolder& holder) override;

protected:
    const Tovik::DataModel::IConstObjectsGroup* m_group;
    const Tovik::DataModel::IDataModelPersistencyPolicy* m_policy;
};

// The group's value deserializer (it also serializes). A document without the group's entry
// reads every member from an empty stream: on a complete read each member goes back to its
// default, on an incremental one nothing changes.
class CObjectsGroupContentValueDeSerializer
    : public CObjectsGroupContentValueSerializer,
      public virtual Tovik::Serialization::IValueSerializable {
public:
    CObjectsGroupContentValueDeSerializer(
        Tovik::DataModel::IObjectsGroup* group,
        const Tovik::DataModel::IDataModelPersistencyPolicy* policy);

    // Whether the group's entry was read (false when it was missing, even after the reset).
    bool DeSerializeValue(const Tovik::Serialization::IReadDataHolder& holder) override;

private:
    Tovik::DataModel::IObjectsGroup* m_writableGroup;
};
