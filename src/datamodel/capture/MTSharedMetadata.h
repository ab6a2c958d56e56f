#pragma once

#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/threads/MutexThreadInvoker.h"
#include "datamodel/capture/Forward.h"

#include <memory>

namespace Tovik::DataModel::Objects {

class CMTCaptureParam;
class CMTCaptureString;
class CMTCaptureCurve;
class CMTCaptureSurface;
class CMTCaptureCustomProperty;
class CNamedObjectsFactoryAggregate;

// The metadata of a model object: a few named live values ("locked", "persistence_context",
// "max_slope", ...) that say how the framework treats the object, plus further factories (file
// loaders by file type). A creator builds a set, adds its items and hands the set to a
// description's SetObjectsFactory, which keeps a clone: every description owns its own values.
// Readers ask CreateObject for an item by name and interface GUID and receive a new
// multi-thread proxy of the entry (polled: it fetches the entry's value when that changed), which
// they own and give back with DestroyObject before the set goes. Extra factories' objects are
// theirs to create and delete.
//
// Entries are thread-safe capture objects that share the set's lock (the critical section of its
// mutex invoker), so a change of any entry and its notification are serialised with every other
// entry of the set; the proxies reach the entries through that invoker.
//
// Threads: a set is built, filled and cloned on its creating thread; afterwards any thread may
// read it and read or change its entries. Entries are never removed one by one. Not for the
// audio thread (reading an item goes through a factory; adding allocates).
class CMTSharedMetadata : public virtual Runtime::IClonableNamedObjectsFactory {
public:
    CMTSharedMetadata();
    // The same entries (kind, exposure, description and current value) and clones of the extra
    // factories; the source is locked while it is read.
    CMTSharedMetadata(const CMTSharedMetadata& other);
    ~CMTSharedMetadata() override;

    CMTSharedMetadata& operator=(const CMTSharedMetadata&) = delete;

    // Adders: a new entry over a copy of the description, holding its default. The writable
    // forms let readers change the value; the Const forms expose it read-only. Each returns the
    // new capture object (owned by the set), or null when the name is taken (the existing entry
    // stays) or is null or empty.
    CMTCaptureParam* AddParam(const char* name, const IConstParamInfo& info);
    CMTCaptureParam* AddConstParam(const char* name, const IConstParamInfo& info);
    CMTCaptureString* AddString(const char* name, const IConstStringInfo& info);
    CMTCaptureString* AddConstString(const char* name, const IConstStringInfo& info);
    CMTCaptureCurve* AddCurve(const char* name, const IConstCurveInfo& info);
    CMTCaptureCurve* AddConstCurve(const char* name, const IConstCurveInfo& info);
    CMTCaptureSurface* AddSurface(const char* name, const IConstSurfaceInfo& info);
    CMTCaptureSurface* AddConstSurface(const char* name, const IConstSurfaceInfo& info);
    CMTCaptureCustomProperty* AddCustomProperty(const char* name,
                                                const IConstCustomPropertyInfo& info);
    CMTCaptureCustomProperty* AddConstCustomProperty(const char* name,
                                                     const IConstCustomPropertyInfo& info);

    // The framework's items. "locked": read-only and on, or writable with the given start.
    void AddLockedParam();
    void AddLockedParam(bool locked);
    // "max_slope": read-only, from 0 to the maximum, holding the maximum.
    void AddMaxSlopeParam(double maximum);
    // "persistence_context" (read-only) and "lock_context" (writable): ';'-separated contexts.
    void AddPersistenceContext(const char* context);
    void AddLockContext(const char* context);

    // Keeps a clone of the factory, asked before the set's own entries; the caller keeps its own.
    void AddFactory(const Runtime::IClonableNamedObjectsFactory& factory);
    // A factory that makes the registered loader class (as IDynamicPropertyValueLoader) under
    // the name, the loader of one file type.
    void AddRuntimeObjectFactory(const char* name, const char* classGUID);

    // The extra factories' object when one makes it; otherwise a new proxy of the entry for the
    // interface (the capture objects' and their proxy interfaces, IConstObjectInfo,
    // IValueChangedEventProvider, the value serializers), or null when there is no such entry,
    // it does not offer the interface, or the interface is none of these.
    void* CreateObject(const char* name, const char* interfaceGUID) override;
    // As CreateObject, but an entry's proxy notifies its listeners on the client invoker's
    // thread (at once when the entry changes there, otherwise posted), whatever thread changes
    // the entry; null: as CreateObject. Given back with DestroyObject as well.
    void* CreateClientObject(const char* name, const char* interfaceGUID,
                             System::IThreadInvoker* client);
    // Deletes what CreateObject handed out under the same GUID; false, deleting nothing, for an
    // interface neither the extra factories nor the proxies answer.
    bool DestroyObject(void* object, const char* interfaceGUID) override;
    // The entries' names, then those of the extra factories; null when neither lists any.
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() override;
    Runtime::IClonableNamedObjectsFactory* Clone() const override;

private:
    template <class TObject, class TInfo, class Expose>
    TObject* AddEntry(const char* name, const TInfo& info, Expose expose);
    // Adds an entry like the source's, when the source is of the kind, and says whether it was.
    template <class TWritable, class TConst, class TObject, class TInfo>
    bool CopyEntry(const Runtime::IDynamicObject& source, const char* name,
                   TObject* (CMTSharedMetadata::*addWritable)(const char*, const TInfo&),
                   TObject* (CMTSharedMetadata::*addConst)(const char*, const TInfo&));

    System::CMutexThreadInvoker m_invoker;
    Runtime::CDynamicObjectsDictionary m_entries;
    std::unique_ptr<CNamedObjectsFactoryAggregate> m_factories;
};

} // namespace Tovik::DataModel::Objects
