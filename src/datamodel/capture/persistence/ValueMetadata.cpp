/*
 * Saves and restores model values together with the small metadata items that describe them, and
 * resets values to their defaults. Object-level calls first handle the metadata entry, then ask
 * the policy whether the value follows; both directions run through the same templates,
 * parameterised by a writing and a reading struct. An item may carry metadata of its own, so the
 * walk recurses through the public metadata functions until an item has no description or no
 * factory. A names iterator is shared between the search for the first item and the walk over the
 * rest, so the search has to run first. A static initialiser hands the dictionary writer and
 * reader to the data model at load.
 */
#include "datamodel/capture/persistence/ValueMetadata.h"

#include "datamodel/capture/CaptureKinds.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/capture/ObjectsDictionaryPersistence.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/persistence/ObjectInterfaces.h"
#include "datamodel/info/ObjectInfo.h"
#include "serialization/DataStreamAttribute.h"
#include "serialization/EmptyDataObject.h"
#include "serialization/Serialize.h"

#include <memory>
#include <string>

namespace Tovik::Serialization {

using DataModel::IConstObjectInfo;
using DataModel::IDataModelPersistencyPolicy;
using DataModel::Persistence::Get;
using DataModel::Persistence::GetConst;
using Names = Containers::IConstValueIterator<const char*>;

namespace {

// A missing item or factory counts as not above zero, because the failed read ends the test before
// the value is compared. NaN also gives false.
bool IsAboveZero(const Runtime::INamedObjectsFactory* metadata, const char* name) {
    double value = 0.0;
    return DataModel::ReadMetadataNumber(metadata, name, value) && value > 0.0;
}

// The cast is needed because descriptions hand out their factory as const while the iterator is
// created through a non-const pointer. The caller owns the iterator; a null factory gives a null
// one, which callers test before walking.
std::unique_ptr<Names> CreateNames(const Runtime::INamedObjectsFactory* metadata) {
    auto* factory = const_cast<Runtime::INamedObjectsFactory*>(metadata);
    return std::unique_ptr<Names>(factory ? factory->CreateNamesIterator() : nullptr);
}

// "gain" becomes "gain.meta", and a null name gives plain ".meta". Callers pass c_str() of the
// returned temporary, which lives until their full call expression ends, so the pointer must not
// be kept beyond that call.
std::string MetaEntryName(const char* name) {
    return std::string(name ? name : "") + ".meta";
}

// The two directions of the metadata convention: which policy questions, which item interface
// and which stream operations. Writing and reading share one walk over the items.
struct SWriting {
    using Stream = IWriteDataStream;
    using Item = IValueSerializable;

    // Asked with the name alone, before the item is created, so a refused item is never requested
    // from the factory.
    static bool AcceptsItem(const IDataModelPersistencyPolicy* policy, const Stream& stream,
                            const Runtime::INamedObjectsFactory* metadata, const char* name) {
        return !policy || policy->ShouldSaveMetadata(stream.GetMetadata(), metadata, name);
    }
    // The description may be null here: the search for the first item passes on whatever the
    // factory gave, and the policy then decides about a null description.
    static bool AcceptsObject(const IDataModelPersistencyPolicy* policy, const Stream& stream,
                              const IConstObjectInfo* info) {
        return !policy || policy->ShouldSaveObject(stream.GetMetadata(), info);
    }
    // The first item is chosen only when its value will be written, so that no ".meta" entry
    // is made for nothing.
    static bool ChoosesFirst(const IDataModelPersistencyPolicy* policy, const Stream& stream,
                             const IConstObjectInfo* info) {
        return AcceptsObject(policy, stream, info);
    }
    static bool Metadata(Stream& stream, const char* name, const IConstObjectInfo* info,
                         const IDataModelPersistencyPolicy* policy) {
        return WriteMetadata(stream, name, info, policy);
    }
    static bool Value(Stream& stream, const char* name, Item& item) {
        return WriteValue(stream, name, item);
    }
};

// The stream type is const here, so the shared templates' "Stream&" parameters become const
// references for reading and stay writable for writing.
struct SReading {
    using Stream = const IReadDataStream;
    using Item = IValueDeSerialize;

    static bool AcceptsItem(const IDataModelPersistencyPolicy* policy, const Stream& stream,
                            const Runtime::INamedObjectsFactory* metadata, const char* name) {
        return !policy || policy->ShouldLoadMetadata(stream.GetMetadata(), metadata, name);
    }
    static bool AcceptsObject(const IDataModelPersistencyPolicy* policy, const Stream& stream,
                              const IConstObjectInfo* info) {
        return !policy || policy->ShouldLoadObject(stream.GetMetadata(), info);
    }
    // Reading creates no entry, so an item whose value is not to be loaded may still start the
    // walk. Its own metadata is then read, and the policy's object decision is made afterwards in
    // HandleItem.
    static bool ChoosesFirst(const IDataModelPersistencyPolicy*, const Stream&,
                             const IConstObjectInfo*) {
        return true;
    }
    static bool Metadata(Stream& stream, const char* name, const IConstObjectInfo* info,
                         const IDataModelPersistencyPolicy* policy) {
        return ReadMetadata(stream, name, info, policy);
    }
    static bool Value(Stream& stream, const char* name, Item& item) {
        return ReadValue(stream, name, item);
    }
};

// One item: its own metadata first, then its value when that is to be handled; true when the
// item is not handled at all.
template <class Dir>
bool HandleItem(typename Dir::Stream& stream, const char* name,
                const Runtime::INamedObjectsFactory* metadata,
                const IDataModelPersistencyPolicy* policy, typename Dir::Item& item) {
    // The same name is requested a second time under the description interface: the item parameter
    // gives the value, this one gives the item's own metadata and the policy's subject.
    TMetadataItem<IConstObjectInfo> info(metadata, name);
    // False here means that the policy refuses the value, not that something failed, so the item
    // counts as handled.
    if (!Dir::Metadata(stream, name, info.Get(), policy))
        return true;
    return Dir::Value(stream, name, item);
}

// Used for the items after the first and for single named items. A refused item and one that the
// factory cannot give under the needed interface both count as success, so neither spoils the
// combined result.
template <class Dir>
bool HandleMetadataItem(typename Dir::Stream& stream, const char* name,
                        const Runtime::INamedObjectsFactory* metadata,
                        const IDataModelPersistencyPolicy* policy) {
    if (!Dir::AcceptsItem(policy, stream, metadata, name))
        return true;
    TMetadataItem<typename Dir::Item> item(metadata, name);
    if (!item)
        return true;
    return HandleItem<Dir>(stream, name, metadata, policy, *item);
}

// The content of a ".meta" entry: the chosen first item, then every further name of the walk.
// Reports the AND over all items, so that no item's failure is dropped.
template <class Dir>
class TMetadataItemsContent {
public:
    // The iterator is held by reference and must already stand on the name of the first item, as
    // FindFirstItem leaves it. It has to outlive this object.
    TMetadataItemsContent(const Runtime::INamedObjectsFactory* metadata, Names& names,
                          TMetadataItem<typename Dir::Item> first,
                          const IDataModelPersistencyPolicy* policy)
        : m_metadata(metadata)
        , m_names(names)
        , m_first(std::move(first))
        , m_policy(policy) {}

    // Const, yet it moves the shared iterator to its end, so one object can handle its items once.
    // A second run would ask for a name past the end.
    bool Handle(typename Dir::Stream& stream) const {
        bool ok = HandleItem<Dir>(stream, m_names.GetValue(), m_metadata, m_policy, *m_first);
        // With names a, b, c and b chosen first, b is handled above and the loop handles c; a was
        // already turned down by the search. The call stands left of "&& ok", so later items are
        // still handled after a failure.
        for (m_names.Next(); !m_names.IsEnd(); m_names.Next())
            ok = HandleMetadataItem<Dir>(stream, m_names.GetValue(), m_metadata, m_policy) && ok;
        return ok;
    }

private:
    const Runtime::INamedObjectsFactory* m_metadata;
    Names& m_names;
    TMetadataItem<typename Dir::Item> m_first;
    const IDataModelPersistencyPolicy* m_policy;
};

// Adapts the item walk to the interface that WriteObject takes, so that the items land inside the
// entry and not beside it.
class CMetaDataValueSerializer : public virtual ISerialize {
public:
    explicit CMetaDataValueSerializer(TMetadataItemsContent<SWriting> content)
        : m_content(std::move(content)) {}
    bool Serialize(IWriteDataStream& stream) const override { return m_content.Handle(stream); }

private:
    TMetadataItemsContent<SWriting> m_content;
};

class CMetaDataValueDeserializer : public virtual IDeSerialize {
public:
    explicit CMetaDataValueDeserializer(TMetadataItemsContent<SReading> content)
        : m_content(std::move(content)) {}
    bool DeSerialize(const IReadDataStream& stream) override {
        // Set before any item is read, so that an entry whose items fail still counts as present.
        // ReadMetadataItems then reports the failure and does not fall back to the defaults.
        m_entered = true;
        return m_content.Handle(stream);
    }
    bool WasEntered() const { return m_entered; }

private:
    bool m_entered = false;
    TMetadataItemsContent<SReading> m_content;
};

// Walks the names to the first item that qualifies; false (names at their end) when none does.
template <class Dir>
bool FindFirstItem(typename Dir::Stream& stream, const Runtime::INamedObjectsFactory* metadata,
                   const IDataModelPersistencyPolicy* policy, Names& names,
                   TMetadataItem<typename Dir::Item>& first) {
    for (names.First(); !names.IsEnd(); names.Next()) {
        const char* name = names.GetValue();
        if (!Dir::AcceptsItem(policy, stream, metadata, name))
            continue;
        TMetadataItem<typename Dir::Item> item(metadata, name);
        if (!item)
            continue;
        // The description is a temporary that goes back to its factory once the condition is
        // evaluated, so the policy's answer must not depend on keeping the pointer.
        if (!Dir::ChoosesFirst(policy, stream,
                               TMetadataItem<IConstObjectInfo>(metadata, name).Get()))
            continue;
        // Move assignment swaps, so the chosen item passes to the caller and the local holder
        // leaves with the empty one. The iterator stays on this item's name, which the later walk
        // relies on.
        first = std::move(item);
        return true;
    }
    return false;
}

// Null when the object offers no description interface; callers pass that on, and the metadata
// functions accept it.
const IConstObjectInfo* InfoOf(const Runtime::IDynamicObject& object) {
    return GetConst<IConstObjectInfo>(object);
}

} // namespace

// Cannot use IsAboveZero, because a missing item must mean true here. A stored 0.5 is persistent,
// a stored 0 or -1 is not.
bool MetadataIsPersistent(const IConstObjectInfo& info) {
    const Runtime::INamedObjectsFactory* metadata = info.GetObjectsFactory();
    double value = 0.0;
    if (!DataModel::ReadMetadataNumber(metadata, "persistent", value))
        return true;
    return value > 0.0;
}

// A missing item means not read-only, the opposite default to that of "persistent".
bool MetadataIsReadOnly(const IConstObjectInfo& info) {
    return IsAboveZero(info.GetObjectsFactory(), "read_only");
}

bool MetadataHasPersistencePriority(const Runtime::IDynamicObject& object) {
    const IConstObjectInfo* info = InfoOf(object);
    return info && IsAboveZero(info->GetObjectsFactory(), "persistence_priority");
}

// The caller owns the returned holder and must let it go before the factory does, since its
// destructor gives the item back through the factory.
TMetadataItem<DataModel::ICaptureParam>
GetLockedMetadata(const Runtime::INamedObjectsFactory* metadata) {
    return TMetadataItem<DataModel::ICaptureParam>(metadata, "locked");
}

// The holder binds stream and name together, so the value's serializer writes a single value
// without knowing its entry name. It lives on the stack and is valid only during the call.
bool WriteValue(IWriteDataStream& stream, const char* name, IValueSerialize& value) {
    CWriteDataStreamAttribute holder(&stream, name);
    return value.SerializeValue(holder);
}

bool ReadValue(const IReadDataStream& stream, const char* name, IValueDeSerialize& value) {
    const CReadDataStreamAttribute holder(&stream, name);
    return value.DeSerializeValue(holder);
}

bool WriteMetadata(IWriteDataStream& stream, const char* name, const IConstObjectInfo* info,
                   const IDataModelPersistencyPolicy* policy) {
    // Without a description or factory the value is let through without asking the policy.
    if (!info || !info->GetObjectsFactory())
        return true;
    // The result is dropped on purpose of the convention: a failed metadata item must not keep the
    // object's value from being written.
    WriteMetadataItems(stream, MetaEntryName(name).c_str(), info->GetObjectsFactory(), policy);
    return SWriting::AcceptsObject(policy, stream, info);
}

bool WriteMetadataItems(IWriteDataStream& stream, const char* entryName,
                        const Runtime::INamedObjectsFactory* metadata,
                        const IDataModelPersistencyPolicy* policy) {
    std::unique_ptr<Names> names = CreateNames(metadata);
    TMetadataItem<IValueSerializable> first;
    // The search runs before WriteObject, so when no item qualifies no entry is opened at all, and
    // that counts as success.
    if (!names || !FindFirstItem<SWriting>(stream, metadata, policy, *names, first))
        return true;
    CMetaDataValueSerializer serializer({metadata, *names, std::move(first), policy});
    return stream.WriteObject(entryName, serializer);
}

bool WriteMetadataItem(IWriteDataStream& stream, const char* itemName,
                       const Runtime::INamedObjectsFactory* metadata,
                       const IDataModelPersistencyPolicy* policy) {
    return HandleMetadataItem<SWriting>(stream, itemName, metadata, policy);
}

// The serializer is looked up first, so an object without one fails before its metadata entry is
// written. A value refused by the policy is success, with the metadata already in the stream.
bool WriteObjectWithMetadata(IWriteDataStream& stream, const char* name,
                             const Runtime::IDynamicObject& object,
                             const IDataModelPersistencyPolicy* policy) {
    // Value serializers write from a const object but are handed out as their interface.
    auto* value = const_cast<IValueSerialize*>(GetConst<IValueSerialize>(object));
    if (!value)
        return false;
    if (!WriteMetadata(stream, name, InfoOf(object), policy))
        return true;
    return WriteValue(stream, name, *value);
}

bool WriteObjectsWithMetadata(IWriteDataStream& stream,
                              const Runtime::IConstDynamicObjectsDictionary& objects,
                              const IDataModelPersistencyPolicy* policy) {
    // In the reader's order (the objects of persistence priority first), so that the reader
    // meets a group that several groups hold where its content was stored.
    bool ok = true;
    // With objects A, B, C where only B has priority, the passes write B, then A, C. Within a pass
    // the dictionary's order holds. The write is called before "&& ok", so one failure does not
    // stop the others.
    for (const bool priority : {true, false}) {
        DataModel::Persistence::ForEachObject(
            objects, [&](const char* name, const Runtime::IDynamicObject& object) {
                if (MetadataHasPersistencePriority(object) == priority)
                    ok = WriteObjectWithMetadata(stream, name, object, policy) && ok;
            });
    }
    return ok;
}

bool ReadMetadata(const IReadDataStream& stream, const char* name, const IConstObjectInfo* info,
                  const IDataModelPersistencyPolicy* policy) {
    if (!info || !info->GetObjectsFactory())
        return true;
    // Runs before the policy is asked below, so that its decision about the value can depend on
    // the metadata just restored. As in writing, the result of the items does not decide about the
    // value.
    ReadMetadataItems(stream, MetaEntryName(name).c_str(), info->GetObjectsFactory(), policy);
    return SReading::AcceptsObject(policy, stream, info);
}

bool ReadMetadataItems(const IReadDataStream& stream, const char* entryName,
                       const Runtime::INamedObjectsFactory* metadata,
                       const IDataModelPersistencyPolicy* policy) {
    std::unique_ptr<Names> names = CreateNames(metadata);
    TMetadataItem<IValueDeSerialize> first;
    if (!names || !FindFirstItem<SReading>(stream, metadata, policy, *names, first))
        return true;
    CMetaDataValueDeserializer reader({metadata, *names, std::move(first), policy});
    // The result alone cannot tell a missing entry from one whose items failed; the reader's
    // entered flag separates the two.
    const bool read = stream.ReadObject(entryName, reader);
    if (reader.WasEntered())
        return read;
    // A missing entry in an incremental stream means no change, so the current items stay as they
    // are.
    if (!stream.IsIncremental()) {
        // Every item reads from a stream without its entry: back to its default.
        const CEmptyDataObject empty(false, stream.GetMetadata());
        // The names still stand on the first item because the reader was not entered, so this is
        // the one run that the walk allows. The stream's metadata attributes go along because the
        // policy takes them as context.
        reader.DeSerialize(empty);
    }
    return true;
}

bool ReadMetadataItem(const IReadDataStream& stream, const char* itemName,
                      const Runtime::INamedObjectsFactory* metadata,
                      const IDataModelPersistencyPolicy* policy) {
    return HandleMetadataItem<SReading>(stream, itemName, metadata, policy);
}

// Needs the writable value interface; without it nothing is read, not even the metadata, and the
// result is false.
bool ReadObjectWithMetadata(const IReadDataStream& stream, const char* name,
                            Runtime::IDynamicObject& object,
                            const IDataModelPersistencyPolicy* policy) {
    IValueDeSerialize* value = Get<IValueDeSerialize>(object);
    if (!value)
        return false;
    if (!ReadMetadata(stream, name, InfoOf(object), policy))
        return true;
    return ReadValue(stream, name, *value);
}

bool ReadObjectsWithMetadata(const IReadDataStream& stream,
                             Runtime::IConstDynamicObjectsDictionary& objects,
                             const IDataModelPersistencyPolicy* policy) {
    bool ok = true;
    // Must keep the same two-pass order as WriteObjectsWithMetadata: change one and the other has
    // to follow, or a group held by several groups is met where its content was not stored.
    for (const bool priority : {true, false}) {
        DataModel::Persistence::ForEachWritableObject(
            objects, [&](const char* name, Runtime::IDynamicObject& object) {
                if (MetadataHasPersistencePriority(object) == priority)
                    ok = ReadObjectWithMetadata(stream, name, object, policy) && ok;
            });
    }
    return ok;
}

// Passes plain function pointers, so there is no state to release, and a repeated call sets the
// same pair again.
void InstallObjectsDictionaryPersistence() {
    DataModel::SetObjectsDictionaryPersistence(&WriteObjectsWithMetadata, &ReadObjectsWithMetadata);
}

namespace {
// The lower floor's seam is filled at load, before any document is written.
const bool g_installed = (InstallObjectsDictionaryPersistence(), true);
} // namespace

namespace {

// Sets the object's value of kind I to its description's default; false when it has no such
// value.
template <class I>
bool ResetKind(Runtime::IDynamicObject& object) {
    I* value = Get<I>(object);
    // The default comes from the value's own description, so each kind supplies a default of its
    // own type.
    if (value)
        value->SetValue(value->GetInfo().GetDefault());
    return value != nullptr;
}

} // namespace

bool ResetValueToDefault(Runtime::IDynamicObject& object) {
    // Every kind the object carries is reset: no short-circuit.
    const bool results[] = {
        ResetKind<DataModel::ICaptureParam>(object),
        ResetKind<DataModel::ICaptureString>(object),
        ResetKind<DataModel::ICaptureCurve>(object),
        ResetKind<DataModel::ICaptureSurface>(object),
        ResetKind<DataModel::ICaptureCustomProperty>(object),
    };
    // Returning early skips no reset: all five ran while the array was filled. An object that is
    // both a parameter and a string has both set back before this loop starts.
    for (const bool reset : results) {
        if (reset)
            return true;
    }
    return false;
}

// A group's own value, if it has one, is reset before its members. The recursion ends at objects
// that are not groups, and an empty group still answers true.
bool ResetToDefaults(Runtime::IDynamicObject& object) {
    const bool reset = ResetValueToDefault(object);
    auto* group = Get<DataModel::IObjectsGroup>(object);
    if (!group)
        return reset;
    DataModel::Persistence::ForEachWritableObject(
        group->GetObjects(),
        [](const char*, Runtime::IDynamicObject& member) { ResetToDefaults(member); });
    return true;
}

// The order of the table decides for objects with several interfaces: one that is both a parameter
// and a group is reported as a parameter. Reordering it would change the reported kind.
const char* GetModelObjectTypeGUID(const Runtime::IDynamicObject& object) {
    const Runtime::IRTTypeInfo* kinds[] = {
        &Runtime::TTypeInfo<DataModel::IConstCaptureParam>::GetInstance(),
        &Runtime::TTypeInfo<DataModel::IConstCaptureString>::GetInstance(),
        &Runtime::TTypeInfo<DataModel::IConstCaptureCurve>::GetInstance(),
        &Runtime::TTypeInfo<DataModel::IConstCaptureSurface>::GetInstance(),
        &Runtime::TTypeInfo<DataModel::IConstCaptureCustomProperty>::GetInstance(),
        &Runtime::TTypeInfo<DataModel::IConstObjectsGroup>::GetInstance(),
    };
    for (const Runtime::IRTTypeInfo* kind : kinds) {
        if (object.GetConstInterface(kind->GetGUID()))
            return kind->GetGUID();
    }
    return nullptr;
}

} // namespace Tovik::Serialization
