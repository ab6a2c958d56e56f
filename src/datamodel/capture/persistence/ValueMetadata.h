#pragma once

#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/Forward.h"
#include "serialization/Forward.h"

#include <utility>

namespace Tovik::Runtime {
class IDynamicObject;
class IConstDynamicObjectsDictionary;
} // namespace Tovik::Runtime

namespace Tovik::DataModel {
class IDataModelPersistencyPolicy;
} // namespace Tovik::DataModel

// Value metadata: the small named model values ("persistent", "read_only",
// "persistence_priority", "is_reference", "locked", "persistence_context", "lock_context", ...)
// that an object's description creates through its metadata factory, and the convention by
// which they travel in a data stream: for an object named N, its value is the entry N and its
// metadata, when any item is written, the object entry "N.meta", inside which each item I is the
// entry I (next to "I.meta" when the item has metadata of its own). The ".meta" entry is always
// handled before the value, so a value read can depend on the metadata just read.
//
// Every decision goes through the persistency policy with the stream's metadata attributes as
// context; a null policy lets everything through. Metadata never makes an object's write or read
// fail: a missing description, factory, item or ".meta" entry is no failure. A missing ".meta"
// entry in a complete stream returns the restorable items to their defaults; an incremental one
// leaves them.
//
// Every item is created for one use and given back to its factory at once. Threads: the
// stream's thread, with the objects' own synchronisation. Not for the audio thread.

namespace Tovik::Serialization {

// An item that a metadata factory created under interface I, given back to the factory (or
// deleted, when the factory does not take it) when the holder goes. Move only.
template <class I>
class TMetadataItem {
public:
    TMetadataItem() = default;
    // Asks the factory (may be null) for the named item.
    TMetadataItem(const Runtime::INamedObjectsFactory* factory, const char* name)
        : m_factory(const_cast<Runtime::INamedObjectsFactory*>(factory)) {
        // Descriptions hand out their factory as const; creating an item leaves the set as is.
        if (m_factory && name)
            m_item = static_cast<I*>(m_factory->CreateObject(name, Guid()));
    }
    // Takes an item that the factory created under I's GUID (null holds nothing).
    TMetadataItem(Runtime::INamedObjectsFactory* factory, I* item)
        : m_factory(factory)
        , m_item(item) {}
    TMetadataItem(TMetadataItem&& other) noexcept
        : m_factory(other.m_factory)
        , m_item(std::exchange(other.m_item, nullptr)) {}
    TMetadataItem& operator=(TMetadataItem&& other) noexcept {
        std::swap(m_factory, other.m_factory);
        std::swap(m_item, other.m_item);
        return *this;
    }
    ~TMetadataItem() {
        if (m_item && !m_factory->DestroyObject(m_item, Guid()))
            delete m_item;
    }

    I* Get() const { return m_item; }
    I* operator->() const { return m_item; }
    I& operator*() const { return *m_item; }
    explicit operator bool() const { return m_item != nullptr; }

private:
    static const char* Guid() { return Runtime::TTypeInfoTraits<I>::GUID; }

    Runtime::INamedObjectsFactory* m_factory = nullptr;
    I* m_item = nullptr;
};

// "persistent" above 0, or no metadata factory or no such item (then persistent). Unlike the
// persistency policy, which refuses only 0, any value not above 0 (NaN included) is not
// persistent here.
bool MetadataIsPersistent(const DataModel::IConstObjectInfo& info);
// "read_only" exists and is above 0.
bool MetadataIsReadOnly(const DataModel::IConstObjectInfo& info);
// The object has a description with metadata whose "persistence_priority" is above 0: such
// objects are read before all others.
bool MetadataHasPersistencePriority(const Runtime::IDynamicObject& object);
// The writable "locked" item of the metadata; empty without factory or item.
TMetadataItem<DataModel::ICaptureParam>
GetLockedMetadata(const Runtime::INamedObjectsFactory* metadata);

// Writes (reads) the value of one object under name through its value serializer.
bool WriteValue(IWriteDataStream& stream, const char* name, IValueSerialize& value);
bool ReadValue(const IReadDataStream& stream, const char* name, IValueDeSerialize& value);

// Writes "name.meta" for the description (may be null) and tells whether the object's value is
// to be written: always without a policy, else the policy's object decision. The metadata is
// written even for an object whose value is not.
bool WriteMetadata(IWriteDataStream& stream, const char* name,
                   const DataModel::IConstObjectInfo* info,
                   const DataModel::IDataModelPersistencyPolicy* policy);
// Writes the items of the factory that the policy lets persist as the object entry entryName;
// nothing when none does. True when nothing was written or every item write succeeded.
bool WriteMetadataItems(IWriteDataStream& stream, const char* entryName,
                        const Runtime::INamedObjectsFactory* metadata,
                        const DataModel::IDataModelPersistencyPolicy* policy);
// Writes one item (its own metadata first); true when it was not to be written.
bool WriteMetadataItem(IWriteDataStream& stream, const char* itemName,
                       const Runtime::INamedObjectsFactory* metadata,
                       const DataModel::IDataModelPersistencyPolicy* policy);
// The object's metadata and, when the policy lets it, its value. False when the object has no
// value serializer or the value write failed.
bool WriteObjectWithMetadata(IWriteDataStream& stream, const char* name,
                             const Runtime::IDynamicObject& object,
                             const DataModel::IDataModelPersistencyPolicy* policy);
// Every object of the dictionary, in its order; the AND over the objects (all are written).
bool WriteObjectsWithMetadata(IWriteDataStream& stream,
                              const Runtime::IConstDynamicObjectsDictionary& objects,
                              const DataModel::IDataModelPersistencyPolicy* policy);

// The reading twins, with the policy's loading decisions.
bool ReadMetadata(const IReadDataStream& stream, const char* name,
                  const DataModel::IConstObjectInfo* info,
                  const DataModel::IDataModelPersistencyPolicy* policy);
// True when the entry was read with every item, or when it was missing (then, on a complete
// stream, the restorable items returned to their defaults).
bool ReadMetadataItems(const IReadDataStream& stream, const char* entryName,
                       const Runtime::INamedObjectsFactory* metadata,
                       const DataModel::IDataModelPersistencyPolicy* policy);
bool ReadMetadataItem(const IReadDataStream& stream, const char* itemName,
                      const Runtime::INamedObjectsFactory* metadata,
                      const DataModel::IDataModelPersistencyPolicy* policy);
bool ReadObjectWithMetadata(const IReadDataStream& stream, const char* name,
                            Runtime::IDynamicObject& object,
                            const DataModel::IDataModelPersistencyPolicy* policy);
// Objects with "persistence_priority" first, then all others; the AND over the objects.
bool ReadObjectsWithMetadata(const IReadDataStream& stream,
                             Runtime::IConstDynamicObjectsDictionary& objects,
                             const DataModel::IDataModelPersistencyPolicy* policy);

// Makes the two functions above the data model's dictionary writer and reader (groups save their
// members through them). Done once when the library loads; callable again (tests reset it).
void InstallObjectsDictionaryPersistence();

// Sets a parameter, string, curve, surface or custom property to its description's default;
// true when one was. A group resets every member (recursively) and answers true.
bool ResetToDefaults(Runtime::IDynamicObject& object);
// The same for the five value kinds only; groups are left alone.
bool ResetValueToDefault(Runtime::IDynamicObject& object);
// The interface GUID of the object's kind: the read-only parameter, string, curve, surface,
// custom-property or group interface, first answered in that order; null for none.
const char* GetModelObjectTypeGUID(const Runtime::IDynamicObject& object);

} // namespace Tovik::Serialization
