/*
 * Builds, copies and serves a set of named capture objects that share one lock. The typed adders
 * go through AddEntry, which creates the object on that lock, gives it its description and
 * default, and stores it in the dictionary behind a writable or read-only exposure. The copy
 * constructor replays those adders over a source set, so a clone has its own lock and its own
 * entries. Requests try the extra factories first and then a short-lived proxy factory over the
 * dictionary; DestroyObject follows the same order.
 */
#include "datamodel/capture/MTSharedMetadata.h"

#include "core/ScopedLock.h"
#include "core/runtime/DynamicPropertyValueLoader.h"
#include "core/runtime/RuntimeObjectFactory.h"
#include "datamodel/capture/DynamicModelObjectFactory.h"
#include "datamodel/capture/MTCaptureCurve.h"
#include "datamodel/capture/MTCaptureParam.h"
#include "datamodel/capture/MTCaptureString.h"
#include "datamodel/capture/NamedObjectsMTProxyFactory.h"
#include "datamodel/info/ConstValueIteratorMux.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/NamedObjectsFactoryAggregate.h"

namespace Tovik::DataModel::Objects {

namespace {

// Entries are exposed without policy, initialiser factory or invoker.
const CDynamicModelObjectFactory Exposures;

CParamInfo LockedInfo(double locked, const char* comment) {
    return CParamInfo(0, 0.0, 1.0, locked, "Locked", "", comment, new CEnumToText("Off;On"));
}

} // namespace

CMTSharedMetadata::CMTSharedMetadata() = default;

CMTSharedMetadata::CMTSharedMetadata(const CMTSharedMetadata& other)
    : INamedObjectsFactory()
    , IClonableNamedObjectsFactory() {
    // Held until the constructor ends, so that no writer changes one source entry while another is
    // being copied. The new entries use the lock of this set, not the source's.
    System::CScopedLock lock(other.m_invoker.GetLock());
    if (other.m_factories)
        m_factories = std::make_unique<CNamedObjectsFactoryAggregate>(*other.m_factories);
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        other.m_entries.CreateNamesIterator());
    for (names->First(); !names->IsEnd(); names->Next()) {
        const char* name = names->GetValue();
        const Runtime::IDynamicObject& entry = *other.m_entries.GetObject(name);
        // The chain stops at the first kind that recognises the entry, so an entry is added at
        // most once. An entry of none of the five kinds is left out of the copy.
        CopyEntry<ICaptureParam, IConstCaptureParam>(entry, name, &CMTSharedMetadata::AddParam,
                                                     &CMTSharedMetadata::AddConstParam) ||
            CopyEntry<ICaptureString, IConstCaptureString>(
                entry, name, &CMTSharedMetadata::AddString, &CMTSharedMetadata::AddConstString) ||
            CopyEntry<ICaptureCurve, IConstCaptureCurve>(entry, name, &CMTSharedMetadata::AddCurve,
                                                         &CMTSharedMetadata::AddConstCurve) ||
            CopyEntry<ICaptureSurface, IConstCaptureSurface>(
                entry, name, &CMTSharedMetadata::AddSurface, &CMTSharedMetadata::AddConstSurface) ||
            CopyEntry<ICaptureCustomProperty, IConstCaptureCustomProperty>(
                entry, name, &CMTSharedMetadata::AddCustomProperty,
                &CMTSharedMetadata::AddConstCustomProperty);
    }
}

// The entries point to the lock inside m_invoker, so they must go while that member is still
// alive.
CMTSharedMetadata::~CMTSharedMetadata() {
    m_factories.reset();
    m_entries.Clear();
}

// The interface under which the source answers picks the adder, so a read-only entry stays
// read-only in the copy. TObject and TInfo are deduced from the adder pointers; callers name just
// the two interfaces.
template <class TWritable, class TConst, class TObject, class TInfo>
bool CMTSharedMetadata::CopyEntry(const Runtime::IDynamicObject& source, const char* name,
                                  TObject* (CMTSharedMetadata::*addWritable)(const char*,
                                                                             const TInfo&),
                                  TObject* (CMTSharedMetadata::*addConst)(const char*,
                                                                          const TInfo&)) {
    // A writable entry answers the read-only interface too: the writable test comes first.
    const TConst* value = Runtime::QueryConstInterface<TWritable>(source);
    auto add = addWritable;
    if (!value) {
        value = Runtime::QueryConstInterface<TConst>(source);
        add = addConst;
    }
    if (!value)
        return false;
    // The adder leaves the description's default in the new object, so the current value is set
    // afterwards. A "lock_context" added with "a" and since changed to "b" is copied with default
    // "a" and value "b".
    if (TObject* copy = (this->*add)(name, value->GetInfo()))
        copy->SetValue(value->GetValue());
    // True even when the adder refused the name, because the kind was recognised and the other
    // kinds need no try.
    return true;
}

template <class TObject, class TInfo, class Expose>
TObject* CMTSharedMetadata::AddEntry(const char* name, const TInfo& info, Expose expose) {
    auto* object = new TObject(&m_invoker.GetLock());
    // The description goes in before the value, because a parameter limits what it stores to its
    // current range. AddMaxSlopeParam(4.0) needs the range 0 to 4 in place: against the initial
    // range 0 to 0, its default 4 would be stored as 0.
    object->m_info.Set(info);
    object->SetValue(info.GetDefault());
    // A refused entry is deleted with its object by the dictionary.
    return m_entries.AddObject(name, expose(object), true) ? object : nullptr;
}

CMTCaptureParam* CMTSharedMetadata::AddParam(const char* name, const IConstParamInfo& info) {
    return AddEntry<CMTCaptureParam>(
        name, info, [](CMTCaptureParam* o) { return Exposures.CreateParamObject(o, true); });
}

// The object is of the same class as in AddParam and only the exposure differs, so the creator can
// still set the value through the returned pointer.
CMTCaptureParam* CMTSharedMetadata::AddConstParam(const char* name, const IConstParamInfo& info) {
    return AddEntry<CMTCaptureParam>(
        name, info, [](CMTCaptureParam* o) { return Exposures.CreateConstParamObject(o, true); });
}

CMTCaptureString* CMTSharedMetadata::AddString(const char* name, const IConstStringInfo& info) {
    return AddEntry<CMTCaptureString>(
        name, info, [](CMTCaptureString* o) { return Exposures.CreateStringObject(o, true); });
}

CMTCaptureString* CMTSharedMetadata::AddConstString(const char* name,
                                                    const IConstStringInfo& info) {
    return AddEntry<CMTCaptureString>(
        name, info, [](CMTCaptureString* o) { return Exposures.CreateConstStringObject(o, true); });
}

CMTCaptureCurve* CMTSharedMetadata::AddCurve(const char* name, const IConstCurveInfo& info) {
    return AddEntry<CMTCaptureCurve>(
        name, info, [](CMTCaptureCurve* o) { return Exposures.CreateCurveObject(o, true); });
}

CMTCaptureCurve* CMTSharedMetadata::AddConstCurve(const char* name, const IConstCurveInfo& info) {
    return AddEntry<CMTCaptureCurve>(
        name, info, [](CMTCaptureCurve* o) { return Exposures.CreateConstCurveObject(o, true); });
}

CMTCaptureSurface* CMTSharedMetadata::AddSurface(const char* name, const IConstSurfaceInfo& info) {
    return AddEntry<CMTCaptureSurface>(
        name, info, [](CMTCaptureSurface* o) { return Exposures.CreateSurfaceObject(o, true); });
}

CMTCaptureSurface* CMTSharedMetadata::AddConstSurface(const char* name,
                                                      const IConstSurfaceInfo& info) {
    return AddEntry<CMTCaptureSurface>(name, info, [](CMTCaptureSurface* o) {
        return Exposures.CreateConstSurfaceObject(o, true);
    });
}

CMTCaptureCustomProperty*
CMTSharedMetadata::AddCustomProperty(const char* name, const IConstCustomPropertyInfo& info) {
    return AddEntry<CMTCaptureCustomProperty>(name, info, [](CMTCaptureCustomProperty* o) {
        return Exposures.CreateCustomPropertyObject(o, true);
    });
}

CMTCaptureCustomProperty*
CMTSharedMetadata::AddConstCustomProperty(const char* name, const IConstCustomPropertyInfo& info) {
    return AddEntry<CMTCaptureCustomProperty>(name, info, [](CMTCaptureCustomProperty* o) {
        return Exposures.CreateConstCustomPropertyObject(o, true);
    });
}

void CMTSharedMetadata::AddLockedParam() {
    AddConstParam("locked", LockedInfo(1.0, "Item is Locked when loading presets"));
}

// The first entry under a name stays, so a call after AddLockedParam() changes nothing: the item
// remains read-only and on.
void CMTSharedMetadata::AddLockedParam(bool locked) {
    AddParam("locked",
             LockedInfo(locked ? 1.0 : 0.0, "If true, item is Locked when loading presets"));
}

void CMTSharedMetadata::AddMaxSlopeParam(double maximum) {
    AddConstParam("max_slope", CParamInfo(2, 0.0, maximum, maximum, "Max Parameter Slope", "", ""));
}

// The context is passed as the description's default, which AddEntry also makes the current value,
// so no separate SetValue is needed.
void CMTSharedMetadata::AddPersistenceContext(const char* context) {
    AddConstString("persistence_context", CStringInfo("Persistence Context", "", context));
}

void CMTSharedMetadata::AddLockContext(const char* context) {
    AddString("lock_context", CStringInfo("Lock Context", "", context));
}

// The aggregate is created with the first extra factory; a null m_factories means that there are
// none, and its users test for that.
void CMTSharedMetadata::AddFactory(const Runtime::IClonableNamedObjectsFactory& factory) {
    if (!m_factories)
        m_factories = std::make_unique<CNamedObjectsFactoryAggregate>();
    m_factories->Append(factory.Clone());
}

// The temporary factory may end with this call because AddFactory keeps a clone.
void CMTSharedMetadata::AddRuntimeObjectFactory(const char* name, const char* classGUID) {
    AddFactory(TRuntimeObjectFactory<IDynamicPropertyValueLoader>(name, classGUID));
}

void* CMTSharedMetadata::CreateObject(const char* name, const char* interfaceGUID) {
    return CreateClientObject(name, interfaceGUID, nullptr);
}

// An extra factory that makes the name under this interface hides an entry of the same name, and
// the client is not passed to it. The entry is tried when no extra factory delivers.
void* CMTSharedMetadata::CreateClientObject(const char* name, const char* interfaceGUID,
                                            System::IThreadInvoker* client) {
    if (m_factories)
        if (void* object = m_factories->CreateObject(name, interfaceGUID))
            return object;
    // A new proxy per request, so that any thread may read or change the entry through it. The
    // entries have no thread of their own: the proxies reach them under the set's lock.
    return CNamedObjectsMTProxyFactory(&m_entries, &m_invoker, client)
        .CreateObject(name, interfaceGUID);
}

// The proxy factory that made an object is already gone, so a new one over the same entries
// deletes it. The pointer is untyped and the GUID alone tells what it is, so it must be the one
// used for creation.
bool CMTSharedMetadata::DestroyObject(void* object, const char* interfaceGUID) {
    if (m_factories && m_factories->DestroyObject(object, interfaceGUID))
        return true;
    return CNamedObjectsMTProxyFactory(&m_entries, &m_invoker).DestroyObject(object, interfaceGUID);
}

// The multiplexer is needed only when both lists exist; otherwise the one that is there is
// returned as it is.
Containers::IConstValueIterator<const char*>* CMTSharedMetadata::CreateNamesIterator() {
    Containers::IConstValueIterator<const char*>* own = m_entries.CreateNamesIterator();
    Containers::IConstValueIterator<const char*>* extra =
        m_factories ? m_factories->CreateNamesIterator() : nullptr;
    if (own && extra)
        return new Containers::TConstValueIteratorMux<const char*>(own, extra);
    return own ? own : extra;
}

Runtime::IClonableNamedObjectsFactory* CMTSharedMetadata::Clone() const {
    return new CMTSharedMetadata(*this);
}

} // namespace Tovik::DataModel::Objects
