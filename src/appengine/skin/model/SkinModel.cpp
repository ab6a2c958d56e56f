/*
 * Keeps the named objects that a skin works with. Most Add methods go through Publish, which wraps
 * an object, enters it under its name and notes what must later be refreshed, paused or
 * disconnected with it; RemoveObject uses those notes to undo this. Objects made persistent supply
 * the state that GetState captures and SetState restores, and their changes are listened to.
 * Teardown runs in a fixed order: Unlink cuts the connections, ClearInto empties the registries
 * and hands over what the model owns, and Clear deletes it. The lists belong to the model's
 * thread; m_proxies also has a lock, for SetProxiesUpdateEnabled.
 */
#include "appengine/skin/model/SkinModel.h"

#include "appengine/skin/model/GroupNesting.h"
#include "core/Ownership.h"
#include "core/ScopedLock.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/Iterator.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/CallbackHelper.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/DataModelPersistencyPolicy.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/ProxyValueUpdate.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/capture/links/LinkInterfaces.h"
#include "datamodel/capture/persistence/ModelState.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ObjectInfo.h"
#include "serialization/DataStream.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

namespace Tovik::AppEngine {

using DataModel::ICaptureCurve;
using DataModel::ICaptureCustomProperty;
using DataModel::ICaptureParam;
using DataModel::ICaptureString;
using DataModel::ICaptureSurface;
using DataModel::IConstCaptureCurve;
using DataModel::IConstCaptureCustomProperty;
using DataModel::IConstCaptureParam;
using DataModel::IConstCaptureString;
using DataModel::IConstCaptureSurface;
using Factory = DataModel::CDynamicModelObjectFactory;

// How one add operation publishes its object: the wrapper it makes, the adapter through which
// the model owns the object, and the lists the object joins once published.
struct CSkinModel::CPublication {
    // The extra argument is 1 when Publish will add the refresh-time interface to the wrapper,
    // otherwise 0.
    std::function<Runtime::CDynamicObject*(const Factory&, int extra)> wrap;
    // Empty when the caller keeps ownership. Each call makes a new adapter, so it must be called
    // at most once per object.
    std::function<Core::IDestroy*()> adopt;
    // The published object as a whole, to find it on the model's lists whatever interface it
    // was added under.
    const void* identity;
    // Handed on to PublishSubObjects. The kind, not the interface, is what tells an editable
    // parameter from a plain one, as both are wrapped as ICaptureParam.
    ObjectKind kind;
    // The last three members stay null unless the add method names them. TOVIK_PUBLISH fills them
    // by position, so their order here is part of its contract.
    DataModel::IProxyValueUpdate* proxy = nullptr;
    Core::IDisconnect* disconnect = nullptr;
    Core::IRefreshTime* refreshTime = nullptr;
};

// The metadata items of persistent objects that the model listens to, so that a change of an
// object's metadata counts as a change of the model's state. Each item is created through the
// object's metadata factory and given back when its object stops persisting.
// The metadata of metadata items is not watched: the metadata set hands out each item with a
// copy of its description, so an item's own metadata has no shared value whose change could be
// heard.
struct CSkinModel::CMetadataWatchers {
    struct CRecord {
        // Must stay the first member: members are destroyed in reverse order, so both helpers
        // below stop listening while the item that owns the event still exists.
        Serialization::TMetadataItem<Core::IValueChangedEventProvider> item;
        std::unique_ptr<CoreUtilities::CCallbackHelper> tracked;
        std::unique_ptr<CoreUtilities::CCallbackHelper> persistent;
    };
    using Chain = std::map<std::string, CRecord>;
    // Records of one object, in name order; destroyed listeners first, then the items.
    std::unordered_map<Runtime::IDynamicObject*, Chain> watchers{16};

    // Adds to the chain a record for each item of the description's metadata that announces
    // its changes, each listened to by the commands (tracked may be null).
    static void Watch(const DataModel::IConstObjectInfo& info, Chain& chain,
                      Core::ICommand* tracked, Core::ICommand& persistent);
};

// What each name the model published brought, so that removing the name takes all of it away:
// the object (by identity) and what joined the model's lists while its sub-objects were
// published (the links that keep them up to date).
struct CSkinModel::CPublished {
    const void* identity = nullptr;
    std::vector<const void*> companions;
};

// Records by full published name. Publish writes one when the filter accepts the object and it has
// a wrapper. An event from AddEvent has none, so RemoveObject doesn't look for entries below its
// name.
struct CSkinModel::CPublishedObjects {
    std::unordered_map<std::string, CPublished> byName;
};

namespace {

// Yields the address of the complete object behind an interface pointer. Two interfaces of one
// object may have different addresses, say 0x1000 and 0x1010, yet both give 0x1000 here, so
// entries of differently typed lists can be compared. The cast reads the object's runtime type, so
// whatever the pointer refers to must still be alive; a null pointer gives null.
template <class T>
const void* Identity(T* object) {
    return object ? dynamic_cast<const void*>(object) : nullptr;
}

// Delays making the owning adapter until Publish asks for it. The adapter is typed on the pointer
// as the add method received it, not on the interface it is wrapped under.
template <class T>
std::function<Core::IDestroy*()> Adopt(T* object) {
    return [object] {
        return new CoreUtilities::TDestroyAdapter<T>(object);
    };
}

// Binds the object to one create method of the factory but leaves the factory open, so that
// Publish wraps with the model's current m_wrapper.
template <class I>
std::function<Runtime::CDynamicObject*(const Factory&, int)>
Wrap(I* object, Runtime::CDynamicObject* (Factory::*create)(I*, bool, int) const) {
    return [object, create](const Factory& factory, int extra) {
        return (factory.*create)(object, false, extra);
    };
}

// Takes off each occurrence of the pointer, so an item that was listed twice is gone completely.
// The rest keep their order.
template <class T>
void RemoveAll(std::vector<T*>& list, T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// The log goes into m_objects; GetScriptEngine and Clear ask for it back from there. The wrapper
// factory gets the same three arguments here as in RebuildWrapper, so the two must be changed
// together.
CSkinModel::CSkinModel(System::ITimerProvider* timers, System::IThreadInvoker* invoker,
                       PropertyCreatedCommand* propertyCreated, Core::IMessageLog* log)
    : m_metadataWatchers(std::make_unique<CMetadataWatchers>())
    , m_published(std::make_unique<CPublishedObjects>())
    , m_timers(timers)
    , m_invoker(invoker)
    , m_objects(log)
    , m_persistentChangedCommand(this, &CSkinModel::OnPersistentChanged)
    , m_trackedChangedCommand(this, &CSkinModel::OnTrackedChanged)
    , m_required(true)
    , m_exposed(true)
    , m_propertyCreated(propertyCreated)
    , m_wrapper(DataModel::CDataModelPersistencyPolicy::GetDefault(), propertyCreated, invoker)
    , m_groupHolders(std::make_shared<CGroupHolders>()) {
    m_metadataWatchers->watchers.max_load_factor(1.0f);
}

// Clears in the body, while the members are still alive: disconnecting and deleting the owned
// objects needs the lists, the lock and the log.
CSkinModel::~CSkinModel() {
    Clear();
}

// An engine that doesn't exist yet gets the log later, when GetScriptEngine creates it.
void CSkinModel::SetMessageLog(Core::IMessageLog* log) {
    m_objects.SetMessageLog(log);
    if (m_scriptEngine)
        m_scriptEngine->SetMessageLog(log);
}

// Affects later publications; objects that are already published keep the wrappers they have.
void CSkinModel::RebuildWrapper() {
    m_wrapper = DataModel::CDynamicModelObjectFactory(
        DataModel::CDataModelPersistencyPolicy::GetDefault(), m_propertyCreated, m_invoker);
}

// Returns the previous command so that a caller can put it back. The factory received the old
// command when it was constructed, hence the rebuild.
CSkinModel::PropertyCreatedCommand*
CSkinModel::SetPropertyCreatedCommand(PropertyCreatedCommand* command) {
    PropertyCreatedCommand* previous = m_propertyCreated;
    m_propertyCreated = command;
    RebuildWrapper();
    return previous;
}

// An engine that already exists stays in use; the new factory is asked once the model has no
// engine, which is the case before the first request and again after a Clear.
IAppScriptEngineFactory* CSkinModel::SetScriptEngineFactory(IAppScriptEngineFactory* factory) {
    IAppScriptEngineFactory* previous = m_scriptEngineFactory;
    m_scriptEngineFactory = factory;
    return previous;
}

// Set the options before the first GetScriptEngine call, as they are handed to the factory when
// the engine is created.
void CSkinModel::SetScriptEngineOptions(const ScriptEngineOptions& options) {
    m_scriptEngineOptions = options;
}

// A null argument is ignored, so the holders made by the constructor stay in place. An engine
// receives the holders at its creation, so this call has to come before that.
void CSkinModel::SetGroupHolders(std::shared_ptr<CGroupHolders> holders) {
    if (holders)
        m_groupHolders = std::move(holders);
}

// Creates the engine on first demand and keeps ownership of it. Without a factory the result is
// null; if the factory returns null, the next call tries again.
IAppScriptEngine* CSkinModel::GetScriptEngine() {
    if (!m_scriptEngine && m_scriptEngineFactory) {
        m_scriptEngine.reset(m_scriptEngineFactory->CreateEngine(&m_scriptEngineOptions));
        if (m_scriptEngine) {
            m_scriptEngine->SetMessageLog(m_objects.GetMessageLog());
            m_scriptEngine->SetThreadInvoker(m_invoker);
            // The budget is optional, unlike the group holders, so a model that was given none
            // leaves the engine as the factory made it.
            if (m_scriptBudget)
                m_scriptEngine->ShareScriptBudget(m_scriptBudget);
            m_scriptEngine->ShareGroupHolders(m_groupHolders);
            // Listed like any other connection, so that Unlink disconnects the engine as well. The
            // list doesn't own it, and ClearInto empties the list before it gives the engine away.
            m_disconnectables.push_back(m_scriptEngine.get());
        }
    }
    return m_scriptEngine.get();
}

namespace {

// Runs the step on each entry of a snapshot of the list that is still on the list when its turn
// comes: a step's listeners may add or remove model objects, so change the list, and an entry
// taken off it may be gone. Entries added meanwhile are not visited. The model's thread, the only
// one that changes the lists, so reading them needs no lock.
template <class T, class Step>
void ForEachStillListed(const std::vector<T*>& list, Step step) {
    const std::vector<T*> snapshot = list;
    for (T* entry : snapshot) {
        // Searches the live list, not the snapshot. With A, B and C listed, if the step on A
        // removes B and adds D, then A and C are visited: B is no longer found, and D isn't in the
        // snapshot.
        if (std::find(list.begin(), list.end(), entry) != list.end())
            step(*entry);
    }
}

} // namespace

// Switches the model's links on or off. The two directions run in opposite order, so that
// m_enabledChanged is announced while the links are running in both cases. Setting the current
// value again does nothing and notifies nobody.
void CSkinModel::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    if (enabled) {
        // Proxies first, so that resumed links see current values.
        ForEachStillListed(m_proxies,
                           [](DataModel::IProxyValueUpdate& proxy) { proxy.UpdateValue(); });
        ForEachStillListed(m_pausables, [](DataModel::IDisconnectAndPause& pausable) {
            pausable.SetPaused(false);
        });
        // Set after the links have resumed, so whoever hears the notification finds refreshed
        // proxies and running links.
        m_enabled = true;
        m_enabledChanged.Notify();
    } else {
        // Cleared before the pausing below: an object added by a step of that loop isn't visited
        // by it, but AddPausableObject sees the cleared flag and pauses it.
        m_enabled = false;
        m_enabledChanged.Notify();
        ForEachStillListed(m_pausables, [](DataModel::IDisconnectAndPause& pausable) {
            pausable.SetPaused(true);
        });
    }
}

// Captures the objects in m_persistent, so one that is merely published or exported adds nothing
// to the state. The result is always true.
bool CSkinModel::GetState(CModelState& state, const Containers::IConstNamedAttributes* metadata,
                          bool incremental) {
    state.Capture(m_persistent, metadata, incremental);
    return true;
}

// Restores with the links paused, so that they don't react to a half-restored set of values.
// Re-enabling then updates the proxies and resumes the links. A model that was disabled before the
// call stays disabled.
bool CSkinModel::SetState(const CModelState& state) {
    const bool wasEnabled = m_enabled;
    SetEnabled(false);
    // Restoring prepares the state's stored values, so it works on a copy of the caller's.
    CModelState restored(state);
    restored.Restore(m_persistent);
    if (wasEnabled)
        SetEnabled(true);
    return true;
}

bool CSkinModel::Serialize(Serialization::IWriteDataStream& stream) const {
    auto& self = const_cast<CSkinModel&>(*this); // capturing reads the objects, changes nothing
    // A temporary full state, not an incremental one, is captured and written; the stream's
    // metadata is passed to the capture.
    CModelState state(m_propertyCreated);
    self.GetState(state, stream.GetMetadata(), false);
    return stream.WriteObject("state", state);
}

// Reads a state and applies it even when reading fails, so a false result doesn't mean that the
// model is unchanged.
bool CSkinModel::DeSerialize(const Serialization::IReadDataStream& stream) {
    CModelState state(m_propertyCreated);
    const bool incremental = stream.IsIncremental();
    // An incremental stream is read into a state that already holds a capture of the model's
    // present objects, whereas a complete stream is read into a fresh one. For the same reason a
    // failed incremental read isn't cleared below: that would throw the captured values away.
    if (incremental)
        GetState(state, stream.GetMetadata(), true);
    const bool read = stream.ReadObject("state", state);
    // A half-read state would leave some objects restored and others not: a complete stream
    // that fails starts over from the defaults instead.
    if (!read && !incremental)
        state.Clear();
    SetState(state);
    return read;
}

// Common path of the typed add methods: wrap, enter under the name, take ownership, join the
// lists, record, then publish the sub-objects. False means that the name could not be entered or
// that the sub-objects failed; in the second case the object itself stays published and listed.
bool CSkinModel::Publish(const char* name, Filter* filter, const CPublication& publication) {
    // Without a filter every name is accepted.
    const bool accepted = !filter || filter->IsExposed(name);
    Runtime::CDynamicObject* wrapper = publication.wrap(m_wrapper, publication.refreshTime ? 1 : 0);
    // This is the one interface that the 1 passed as extra above stands for, so the two conditions
    // must agree.
    if (wrapper && publication.refreshTime) {
        wrapper->AddInterface(
            new Core::TOwnership<Core::IRefreshTime>(publication.refreshTime, false),
            Runtime::TTypeInfoTraits<Core::IRefreshTime>::GUID);
    }
    // A refused object is not entered, but the filter may still ask for its sub-objects: they
    // are found through a wrapper that lives only while they are published.
    std::unique_ptr<Runtime::IDynamicObject> unpublished;
    // Starts as true so that a refused object, which never reaches AddObject, gets past the
    // failure check below and on to its sub-objects.
    bool entered = true;
    if (accepted)
        entered = m_objects.AddObject(name, wrapper, true);
    else
        unpublished.reset(wrapper);
    // Owned even when refused, so that the object is never lost.
    if (publication.adopt)
        AddOwnedObject(publication.adopt());
    // Leaves before the lists are touched: an object that has no entry is neither refreshed nor
    // disconnected by the model, though it has already been adopted if the caller asked for that.
    if (!entered)
        return false;
    // A refused object joins no list and gets no record; what counts is whether its sub-objects
    // could be published. Having no wrapper means having no sub-objects, which is a success.
    if (!accepted)
        return !wrapper || PublishSubObjects(name, publication.kind, wrapper, filter);
    // The lock is needed because SetProxiesUpdateEnabled may be walking this list for another
    // thread.
    if (publication.proxy) {
        System::CScopedLock lock(m_proxiesLock);
        m_proxies.push_back(publication.proxy);
    }
    if (publication.disconnect)
        m_disconnectables.push_back(publication.disconnect);
    if (!wrapper)
        return true;
    CPublished& record = m_published->byName[name];
    // Starts afresh, so that companions noted under an earlier use of the same name aren't counted
    // as this object's.
    record = CPublished{};
    record.identity = publication.identity;
    // Taken after the object's own entry has joined, so what lies beyond these sizes came with the
    // sub-objects. With 3 pausables now and 5 afterwards, entries 3 and 4 become companions. This
    // relies on the lists only growing while the sub-objects are published.
    const std::size_t pausables = m_pausables.size();
    const std::size_t disconnectables = m_disconnectables.size();
    const bool result = PublishSubObjects(name, publication.kind, wrapper, filter);
    // The record again: publishing the sub-objects added records.
    CPublished& published = m_published->byName[name];
    for (std::size_t i = pausables; i < m_pausables.size(); ++i)
        published.companions.push_back(Identity(m_pausables[i]));
    for (std::size_t i = disconnectables; i < m_disconnectables.size(); ++i)
        published.companions.push_back(Identity(m_disconnectables[i]));
    return result;
}

// Expects name, filter and owned in the calling method. The trailing arguments fill proxy,
// disconnect and refreshTime in that order, and those left out stay null: "proxy, nullptr, proxy"
// sets the first and the last. Adopt and Identity see the pointer with its declared type, while
// Wrap converts it to the interface.
#define TOVIK_PUBLISH(Kind, Interface, object, Create, ...)                                        \
    Publish(name, filter,                                                                          \
            CPublication{Wrap<Interface>(object, &Factory::Create),                                \
                         owned ? Adopt(object) : nullptr, Identity(object), ObjectKind::Kind,      \
                         __VA_ARGS__})

// Differs from the next overload in the kind alone. Overload resolution picks it when the caller's
// pointer has the concrete parameter type.
bool CSkinModel::AddParam(const char* name, DataModel::Objects::CCaptureParam* object,
                          Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kEditableParam, ICaptureParam, object, CreateParamObject);
}
bool CSkinModel::AddParam(const char* name, ICaptureParam* object, Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kParam, ICaptureParam, object, CreateParamObject);
}
// The object to disconnect comes as a separate argument; owned covers the parameter and not that
// argument.
bool CSkinModel::AddDisconnectableParam(const char* name, ICaptureParam* object,
                                        Core::IDisconnect* disconnect, Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kParam, ICaptureParam, object, CreateParamObject, nullptr, disconnect);
}
// The proxy is passed twice, once as the parameter to wrap and once for m_proxies, so that
// SetEnabled refreshes it and Unlink detaches it from its source.
bool CSkinModel::AddParamProxy(const char* name, TProxy<IConstCaptureParam, ICaptureParam>* proxy,
                               Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kParam, ICaptureParam, proxy, CreateParamObject, proxy);
}
// A timer proxy is also passed as the refresh time, so its wrapper offers Core::IRefreshTime
// besides the parameter.
bool CSkinModel::AddParamTimerProxy(const char* name,
                                    TTimerProxy<IConstCaptureParam, ICaptureParam>* proxy,
                                    Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kParam, ICaptureParam, proxy, CreateParamObject, proxy, nullptr, proxy);
}
// The const forms wrap the read-only interface and pass a kind of their own, so the sub-objects
// can differ from those of a writable parameter.
bool CSkinModel::AddConstParam(const char* name, IConstCaptureParam* object, Filter* filter,
                               bool owned) {
    return TOVIK_PUBLISH(kConstParam, IConstCaptureParam, object, CreateConstParamObject);
}
bool CSkinModel::AddDisconnectableConstParam(const char* name, IConstCaptureParam* object,
                                             Core::IDisconnect* disconnect, Filter* filter,
                                             bool owned) {
    return TOVIK_PUBLISH(kConstParam, IConstCaptureParam, object, CreateConstParamObject, nullptr,
                         disconnect);
}
bool CSkinModel::AddConstParamProxy(const char* name, TConstProxy<IConstCaptureParam>* proxy,
                                    Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstParam, IConstCaptureParam, proxy, CreateConstParamObject, proxy);
}
bool CSkinModel::AddConstParamTimerProxy(const char* name,
                                         TConstTimerProxy<IConstCaptureParam>* proxy,
                                         Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstParam, IConstCaptureParam, proxy, CreateConstParamObject, proxy,
                         nullptr, proxy);
}

// Curves, strings, surfaces and properties below follow the scheme of the parameters: plain, with
// a separate disconnect where offered, as a proxy, and as a timer proxy.
bool CSkinModel::AddCurve(const char* name, ICaptureCurve* object, Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kCurve, ICaptureCurve, object, CreateCurveObject);
}
bool CSkinModel::AddCurveProxy(const char* name, TProxy<IConstCaptureCurve, ICaptureCurve>* proxy,
                               Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kCurve, ICaptureCurve, proxy, CreateCurveObject, proxy);
}
bool CSkinModel::AddCurveTimerProxy(const char* name,
                                    TTimerProxy<IConstCaptureCurve, ICaptureCurve>* proxy,
                                    Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kCurve, ICaptureCurve, proxy, CreateCurveObject, proxy, nullptr, proxy);
}
bool CSkinModel::AddConstCurve(const char* name, IConstCaptureCurve* object, Filter* filter,
                               bool owned) {
    return TOVIK_PUBLISH(kConstCurve, IConstCaptureCurve, object, CreateConstCurveObject);
}
bool CSkinModel::AddDisconnectableConstCurve(const char* name, IConstCaptureCurve* object,
                                             Core::IDisconnect* disconnect, Filter* filter,
                                             bool owned) {
    return TOVIK_PUBLISH(kConstCurve, IConstCaptureCurve, object, CreateConstCurveObject, nullptr,
                         disconnect);
}
bool CSkinModel::AddConstCurveProxy(const char* name, TConstProxy<IConstCaptureCurve>* proxy,
                                    Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstCurve, IConstCaptureCurve, proxy, CreateConstCurveObject, proxy);
}
bool CSkinModel::AddConstCurveTimerProxy(const char* name,
                                         TConstTimerProxy<IConstCaptureCurve>* proxy,
                                         Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstCurve, IConstCaptureCurve, proxy, CreateConstCurveObject, proxy,
                         nullptr, proxy);
}

bool CSkinModel::AddString(const char* name, ICaptureString* object, Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kString, ICaptureString, object, CreateStringObject);
}
bool CSkinModel::AddDisconnectableString(const char* name, ICaptureString* object,
                                         Core::IDisconnect* disconnect, Filter* filter,
                                         bool owned) {
    return TOVIK_PUBLISH(kString, ICaptureString, object, CreateStringObject, nullptr, disconnect);
}
bool CSkinModel::AddStringProxy(const char* name,
                                TProxy<IConstCaptureString, ICaptureString>* proxy, Filter* filter,
                                bool owned) {
    return TOVIK_PUBLISH(kString, ICaptureString, proxy, CreateStringObject, proxy);
}
bool CSkinModel::AddStringTimerProxy(const char* name,
                                     TTimerProxy<IConstCaptureString, ICaptureString>* proxy,
                                     Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kString, ICaptureString, proxy, CreateStringObject, proxy, nullptr, proxy);
}
bool CSkinModel::AddConstString(const char* name, IConstCaptureString* object, Filter* filter,
                                bool owned) {
    return TOVIK_PUBLISH(kConstString, IConstCaptureString, object, CreateConstStringObject);
}
bool CSkinModel::AddDisconnectableConstString(const char* name, IConstCaptureString* object,
                                              Core::IDisconnect* disconnect, Filter* filter,
                                              bool owned) {
    return TOVIK_PUBLISH(kConstString, IConstCaptureString, object, CreateConstStringObject,
                         nullptr, disconnect);
}
bool CSkinModel::AddConstStringProxy(const char* name, TConstProxy<IConstCaptureString>* proxy,
                                     Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstString, IConstCaptureString, proxy, CreateConstStringObject, proxy);
}
bool CSkinModel::AddConstStringTimerProxy(const char* name,
                                          TConstTimerProxy<IConstCaptureString>* proxy,
                                          Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstString, IConstCaptureString, proxy, CreateConstStringObject, proxy,
                         nullptr, proxy);
}

bool CSkinModel::AddSurface(const char* name, ICaptureSurface* object, Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kSurface, ICaptureSurface, object, CreateSurfaceObject);
}
bool CSkinModel::AddSurfaceProxy(const char* name,
                                 TProxy<IConstCaptureSurface, ICaptureSurface>* proxy,
                                 Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kSurface, ICaptureSurface, proxy, CreateSurfaceObject, proxy);
}
bool CSkinModel::AddSurfaceTimerProxy(const char* name,
                                      TTimerProxy<IConstCaptureSurface, ICaptureSurface>* proxy,
                                      Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kSurface, ICaptureSurface, proxy, CreateSurfaceObject, proxy, nullptr,
                         proxy);
}
bool CSkinModel::AddConstSurface(const char* name, IConstCaptureSurface* object, Filter* filter,
                                 bool owned) {
    return TOVIK_PUBLISH(kConstSurface, IConstCaptureSurface, object, CreateConstSurfaceObject);
}
bool CSkinModel::AddDisconnectableConstSurface(const char* name, IConstCaptureSurface* object,
                                               Core::IDisconnect* disconnect, Filter* filter,
                                               bool owned) {
    return TOVIK_PUBLISH(kConstSurface, IConstCaptureSurface, object, CreateConstSurfaceObject,
                         nullptr, disconnect);
}
bool CSkinModel::AddConstSurfaceProxy(const char* name, TConstProxy<IConstCaptureSurface>* proxy,
                                      Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstSurface, IConstCaptureSurface, proxy, CreateConstSurfaceObject,
                         proxy);
}
bool CSkinModel::AddConstSurfaceTimerProxy(const char* name,
                                           TConstTimerProxy<IConstCaptureSurface>* proxy,
                                           Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstSurface, IConstCaptureSurface, proxy, CreateConstSurfaceObject,
                         proxy, nullptr, proxy);
}

bool CSkinModel::AddProperty(const char* name, ICaptureCustomProperty* object, Filter* filter,
                             bool owned) {
    return TOVIK_PUBLISH(kProperty, ICaptureCustomProperty, object, CreateCustomPropertyObject);
}
bool CSkinModel::AddPropertyProxy(
    const char* name, TProxy<IConstCaptureCustomProperty, ICaptureCustomProperty>* proxy,
    Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kProperty, ICaptureCustomProperty, proxy, CreateCustomPropertyObject,
                         proxy);
}
bool CSkinModel::AddPropertyTimerProxy(
    const char* name, TTimerProxy<IConstCaptureCustomProperty, ICaptureCustomProperty>* proxy,
    Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kProperty, ICaptureCustomProperty, proxy, CreateCustomPropertyObject,
                         proxy, nullptr, proxy);
}
bool CSkinModel::AddConstProperty(const char* name, IConstCaptureCustomProperty* object,
                                  Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstProperty, IConstCaptureCustomProperty, object,
                         CreateConstCustomPropertyObject);
}
bool CSkinModel::AddConstPropertyProxy(const char* name,
                                       TConstProxy<IConstCaptureCustomProperty>* proxy,
                                       Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstProperty, IConstCaptureCustomProperty, proxy,
                         CreateConstCustomPropertyObject, proxy);
}
bool CSkinModel::AddConstPropertyTimerProxy(const char* name,
                                            TConstTimerProxy<IConstCaptureCustomProperty>* proxy,
                                            Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstProperty, IConstCaptureCustomProperty, proxy,
                         CreateConstCustomPropertyObject, proxy, nullptr, proxy);
}

bool CSkinModel::AddAction(const char* name, DataModel::Objects::IConstAction* action,
                           Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kAction, DataModel::Objects::IConstAction, action, CreateActionObject);
}
// Unlike the typed proxies, the updater is an argument of its own here, as the action's interface
// doesn't provide it. Ownership and identity are taken from the action.
bool CSkinModel::AddActionProxy(const char* name, DataModel::Objects::IConstAction* action,
                                DataModel::IProxyValueUpdate* proxy, Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kAction, DataModel::Objects::IConstAction, action, CreateActionObject,
                         proxy);
}
bool CSkinModel::AddDisconnectableAction(const char* name, DataModel::Objects::IConstAction* action,
                                         Core::IDisconnect* disconnect, Filter* filter,
                                         bool owned) {
    return TOVIK_PUBLISH(kAction, DataModel::Objects::IConstAction, action, CreateActionObject,
                         nullptr, disconnect);
}
// A collection serves as its own disconnect, so Unlink and RemoveObject disconnect it without a
// separate argument. The same holds for the groups below.
bool CSkinModel::AddConstCollection(const char* name, DataModel::IConstCollection* collection,
                                    Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstCollection, DataModel::IConstCollection, collection,
                         CreateConstCollectionObject, nullptr, collection);
}
bool CSkinModel::AddCollection(const char* name, DataModel::ICollection* collection, Filter* filter,
                               bool owned) {
    return TOVIK_PUBLISH(kCollection, DataModel::ICollection, collection, CreateCollectionObject,
                         nullptr, collection);
}
bool CSkinModel::AddGroup(const char* name, DataModel::IObjectsGroup* group, Filter* filter,
                          bool owned) {
    return TOVIK_PUBLISH(kGroup, DataModel::IObjectsGroup, group, CreateObjectsGroupObject, nullptr,
                         group);
}
bool CSkinModel::AddConstGroup(const char* name, DataModel::IConstObjectsGroup* group,
                               Filter* filter, bool owned) {
    return TOVIK_PUBLISH(kConstGroup, DataModel::IConstObjectsGroup, group,
                         CreateConstObjectsGroupObject, nullptr, group);
}

#undef TOVIK_PUBLISH

// Doesn't go through Publish: the filter is ignored, no record is made and no list is joined. The
// event is held in a plain dynamic object made for one interface, with ownEvent passed to the
// holder. A null event is refused.
bool CSkinModel::AddEvent(const char* name, Core::IEventProvider* event, Filter*, bool ownEvent) {
    if (!event)
        return false;
    auto* object = new Runtime::CDynamicObject(1);
    AddInterfaceHolder(*object, event, ownEvent);
    return m_objects.AddObject(name, object, true);
}

void CSkinModel::AddPausableObject(DataModel::IDisconnectAndPause* object, bool owned) {
    if (!object)
        return;
    // An object that arrives while the model is disabled is paused at once, as the others already
    // are, and resumes with them at the next SetEnabled(true).
    if (!m_enabled)
        object->SetPaused(true);
    m_pausables.push_back(object);
    if (owned)
        AddOwnedObject(new CoreUtilities::TDestroyAdapter<DataModel::IDisconnectAndPause>(object));
}

// Listed for Unlink and for removal with a published object. Ownership is separate: an object that
// isn't owned must stay alive for as long as it is listed.
void CSkinModel::AddDisconnectableObject(Core::IDisconnect* object, bool owned) {
    if (!object)
        return;
    m_disconnectables.push_back(object);
    if (owned)
        AddOwnedObject(new CoreUtilities::TDestroyAdapter<Core::IDisconnect>(object));
}

// Merely takes the object off the list. It isn't disconnected, and if the model owns it, it stays
// owned until Clear.
void CSkinModel::RemoveDisconnectableObject(Core::IDisconnect* object) {
    RemoveAll(m_disconnectables, object);
}

// The order of the calls matters, since Clear deletes from the back: add an object after those it
// listens to. RemoveObject doesn't touch this list, so a removed object that the model owns lives
// on until Clear.
void CSkinModel::AddOwnedObject(Core::IDestroy* object) {
    if (object)
        m_owned.push_back(object);
}

void CSkinModel::SetProxiesUpdateEnabled(bool enabled) {
    // Held throughout: the owner's thread may be taking a proxy off the list to delete it.
    System::CScopedLock lock(m_proxiesLock);
    for (DataModel::IProxyValueUpdate* proxy : m_proxies)
        proxy->SetUpdateEnabled(enabled);
}

namespace {

// What announces a change of a persistent object's state: its value, or for a collection (which
// has no value) its count and items.
Core::IEventProvider* GetPersistentChangeEvent(Runtime::IDynamicObject& object) {
    // The value comes first, so an object that offers both interfaces is heard through its value
    // event. With neither, null is returned and at most the object's metadata is watched.
    if (auto* changes = Runtime::QueryInterface<Core::IValueChangedEventProvider>(object))
        return &changes->GetValueChangedEvent();
    if (auto* collection = Runtime::QueryInterface<DataModel::IConstCollection>(object))
        return &collection->GetChangedEvent();
    return nullptr;
}

} // namespace

void CSkinModel::ConnectPersistent(Runtime::IDynamicObject& object, bool trackChanges) {
    // One entry per connected object, so that disconnecting twice (Unlink, then Clear after the
    // owner destroyed its objects) never reaches an object again.
    auto [entry, added] = m_metadataWatchers->watchers.try_emplace(&object);
    // The first connection stands: an object made persistent again under a second name isn't
    // listened to twice, and the later trackChanges has no effect.
    if (!added)
        return;
    if (Core::IEventProvider* changed = GetPersistentChangeEvent(object)) {
        changed->AppendListener(&m_persistentChangedCommand);
        if (trackChanges)
            changed->AppendListener(&m_trackedChangedCommand);
    }
    if (auto* info = Runtime::QueryInterface<DataModel::IConstObjectInfo>(object))
        CMetadataWatchers::Watch(*info, entry->second,
                                 trackChanges ? &m_trackedChangedCommand : nullptr,
                                 m_persistentChangedCommand);
}

// Walks the names that the metadata factory offers, creates the item for each name and attaches
// the listeners. An object without a factory or without a names iterator leaves the chain empty,
// which is not an error.
void CSkinModel::CMetadataWatchers::Watch(const DataModel::IConstObjectInfo& info, Chain& chain,
                                          Core::ICommand* tracked, Core::ICommand& persistent) {
    auto* factory = const_cast<Runtime::IClonableNamedObjectsFactory*>(info.GetObjectsFactory());
    if (!factory)
        return;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        static_cast<Runtime::INamedObjectsFactory*>(factory)->CreateNamesIterator());
    if (!names)
        return;
    for (names->First(); !names->IsEnd(); names->Next()) {
        const char* itemName = names->GetValue();
        Serialization::TMetadataItem<Core::IValueChangedEventProvider> item(factory, itemName);
        // An item that can't be had as a change-event provider has nothing to listen to and gets
        // no record.
        if (!item)
            continue;
        CRecord record{std::move(item), nullptr, nullptr};
        // Reached through the item handle, and the record is moved into the chain below. This
        // relies on the item itself staying where it is when its handle moves.
        Core::IEventProvider& changed = record.item->GetValueChangedEvent();
        if (tracked)
            record.tracked = std::make_unique<CoreUtilities::CCallbackHelper>(changed, *tracked);
        record.persistent = std::make_unique<CoreUtilities::CCallbackHelper>(changed, persistent);
        // The chain keeps its own copy of the name. If the name is already present, the first
        // record stays, and the new one is destroyed along with its listeners.
        chain.emplace(itemName, std::move(record));
    }
}

void CSkinModel::DisconnectPersistent(Runtime::IDynamicObject& object) {
    auto entry = m_metadataWatchers->watchers.find(&object);
    // Decides by address alone, before the object is touched: for an object that was disconnected
    // earlier the pointer may no longer be valid.
    if (entry == m_metadataWatchers->watchers.end())
        return;
    // Both commands are removed, as the entry doesn't note whether changes were tracked.
    if (Core::IEventProvider* changed = GetPersistentChangeEvent(object)) {
        changed->RemoveListener(&m_persistentChangedCommand);
        changed->RemoveListener(&m_trackedChangedCommand);
    }
    // Dropping the chain ends the listening on the metadata items and gives the items back.
    m_metadataWatchers->watchers.erase(entry);
}

// With a null object the one published under the same name is used, so publishing has to come
// first. Fails if there is none or if the name can't be entered.
bool CSkinModel::AddPersistentObject(const char* name, Runtime::IDynamicObject* object,
                                     bool trackChanges) {
    if (!object)
        object = m_objects.GetObject(name);
    if (!object || !m_persistent.AddObject(name, object, false))
        return false;
    // Connected only after the entry was made, because RemoveObject and Unlink find the objects to
    // disconnect through m_persistent.
    ConnectPersistent(*object, trackChanges);
    return true;
}

// As with AddPersistentObject, a null object stands for the one published under this name.
// Exporting adds no listeners. True means that an object was found.
bool CSkinModel::AddExportedObject(const char* name, Runtime::IDynamicObject* object) {
    if (!object)
        object = m_objects.GetObject(name);
    if (!object)
        return false;
    m_exported.AddObject(name, object, false);
    return true;
}

// Undoes a publication from the outside in: connections first, then the exported and persistent
// entries, then the object's own entry, and last the entries below its name. Returns whether an
// object was published under the name.
bool CSkinModel::RemoveObject(const char* name) {
    if (!name)
        return false;
    // After the removal below this pointer is merely compared with null, as the wrapper may be
    // gone by then.
    Runtime::IDynamicObject* object = m_objects.GetObject(name);
    auto found = m_published->byName.find(name);
    const bool published = found != m_published->byName.end();
    if (published) {
        // Taken out of the map before the lists are cleaned, since UnlistPublished searches the
        // remaining records for the same object and must not find this one.
        const CPublished record = std::move(found->second);
        m_published->byName.erase(found);
        UnlistPublished(record);
    }
    m_exported.RemoveObject(name);
    // The listeners come off while the wrapper still exists, because DisconnectPersistent queries
    // it for its change event.
    if (Runtime::IDynamicObject* persistent = m_persistent.GetObject(name)) {
        DisconnectPersistent(*persistent);
        m_persistent.RemoveObject(name);
    }
    m_objects.RemoveObject(name);
    // The entries under the name of an object the model published are its sub-objects and
    // controls, whether they were published with it or by its builder before or after it;
    // deepest first, so that each goes before the one it belongs to.
    if (published) {
        // The names are copied first: the recursive calls remove entries from the very registry
        // that is being walked here.
        std::vector<std::string> below;
        // The dot keeps siblings apart: removing "Gain" takes "Gain.Min" with it but leaves
        // "GainLaw".
        const std::string prefix = std::string(name) + ".";
        std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            m_objects.CreateNamesIterator());
        for (names->First(); !names->IsEnd(); names->Next()) {
            const char* entry = names->GetValue();
            if (std::strncmp(entry, prefix.c_str(), prefix.size()) == 0)
                below.emplace_back(entry);
        }
        // Sorting by length is enough, since a nested name is longer than the name it starts with:
        // "Gain.Min.Text" with 13 characters goes before "Gain.Min" with 8.
        std::sort(below.begin(), below.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        for (const std::string& entry : below)
            RemoveObject(entry.c_str());
    }
    return object != nullptr;
}

// Takes the removed object and its companions off the three lists, then disconnects those found
// among the disconnectables and pausables. Deletes nothing. Identity is asked of the entries it
// walks, so whatever is still listed must be alive.
void CSkinModel::UnlistPublished(const CPublished& record) {
    // Companions go in any case; the check below spares just the object itself.
    std::vector<const void*> doomed = record.companions;
    // An object still published under another name stays connected.
    const bool elsewhere =
        std::any_of(m_published->byName.begin(), m_published->byName.end(),
                    [&](const auto& other) { return other.second.identity == record.identity; });
    if (record.identity && !elsewhere)
        doomed.push_back(record.identity);
    if (doomed.empty())
        return;
    const auto isDoomed = [&](const void* identity) {
        return std::find(doomed.begin(), doomed.end(), identity) != doomed.end();
    };
    // Taken off the lists first: a disconnection may change them.
    std::vector<Core::IDisconnect*> disconnect;
    std::vector<DataModel::IDisconnectAndPause*> pause;
    // Moves the doomed entries to out and keeps the order on both sides: from A, x, B, y with x
    // and y doomed, the list keeps A, B and out receives x, y.
    const auto unlist = [&](auto& list, auto& out) {
        auto kept = std::stable_partition(list.begin(), list.end(),
                                          [&](auto* entry) { return !isDoomed(Identity(entry)); });
        out.insert(out.end(), kept, list.end());
        list.erase(kept, list.end());
    };
    unlist(m_disconnectables, disconnect);
    unlist(m_pausables, pause);
    {
        // Held for the list change alone and released before the Disconnect calls below, which run
        // code outside the model.
        System::CScopedLock lock(m_proxiesLock);
        m_proxies.erase(std::remove_if(m_proxies.begin(), m_proxies.end(),
                                       [&](auto* proxy) { return isDoomed(Identity(proxy)); }),
                        m_proxies.end());
    }
    // Each object once, though it may have been on both lists.
    std::vector<const void*> done;
    // Compares whole objects, because one object shows up in the two vectors under different
    // interface pointers.
    const auto once = [&](const void* identity) {
        if (std::find(done.begin(), done.end(), identity) != done.end())
            return false;
        done.push_back(identity);
        return true;
    };
    for (Core::IDisconnect* object : disconnect)
        if (once(Identity(object)))
            object->Disconnect();
    for (DataModel::IDisconnectAndPause* object : pause)
        if (once(Identity(object)))
            object->Disconnect();
}

// Cuts the connections but leaves the registries and the owned objects in place. The lists end up
// empty, so when Clear follows an earlier Unlink, nothing is disconnected a second time.
void CSkinModel::Unlink() {
    // Comes first, so that m_enabledChanged is announced and the links are paused while everything
    // is still connected.
    SetEnabled(false);
    {
        std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> objects(
            m_persistent.CreateIterator());
        for (objects->First(); !objects->IsEnd(); objects->Next()) {
            if (Runtime::IDynamicObject* object = objects->GetCurrent())
                DisconnectPersistent(*object);
        }
    }
    // Drops entries whose object the walk above didn't reach; their metadata listeners end here
    // without the object being touched.
    m_metadataWatchers->watchers.clear();
    for (Core::IDisconnect* object : m_disconnectables)
        object->Disconnect();
    for (DataModel::IDisconnectAndPause* object : m_pausables)
        object->Disconnect();
    m_pausables.clear();
    m_disconnectables.clear();
    std::vector<DataModel::IProxyValueUpdate*> proxies;
    {
        System::CScopedLock lock(m_proxiesLock);
        // Swapped out under the lock, so another thread in SetProxiesUpdateEnabled has either
        // finished its walk or finds an empty list. The sources are then disconnected without
        // holding the lock.
        proxies.swap(m_proxies);
    }
    // Their sources are the owner's (the instance's parameters, curves and timers), which may go
    // before a skin's kept objects do.
    for (DataModel::IProxyValueUpdate* proxy : proxies)
        proxy->DisconnectSource();
}

void CSkinModel::Clear() {
    // Kept aside because ClearInto takes the log away from the engine, and it is put back for the
    // engine's release below.
    Core::IMessageLog* log = m_objects.GetMessageLog();
    std::vector<Core::IDestroy*> owned;
    std::unique_ptr<IAppScriptEngine> engine;
    ClearInto(owned, engine);
    // Newest first: whatever listens to an object was added after it and goes before it.
    while (!owned.empty()) {
        Core::IDestroy* object = owned.back();
        // Taken off before the deletion, so the vector never holds a pointer to a deleted object.
        owned.pop_back();
        delete object;
    }
    // No run is under way here: the engine goes now, and what its release stops (a destructor
    // that never ends) is reported where the model reported.
    if (engine) {
        engine->SetMessageLog(log);
        engine.reset();
    }
}

// Empties the model without deleting the owned objects or the engine, so that the caller can
// choose when they go. Owned objects are appended in the order they were added, and the caller
// should delete them from the back, as Clear does.
void CSkinModel::ClearInto(std::vector<Core::IDestroy*>& owned,
                           std::unique_ptr<IAppScriptEngine>& engine) {
    // Must come first: it finds the listened-to objects through m_persistent, which is emptied
    // just below.
    Unlink();
    // The exported and persistent registries can refer to wrappers entered in m_objects, so they
    // are emptied before it.
    m_exported.Clear();
    m_persistent.Clear();
    m_objects.Clear();
    m_published->byName.clear();
    owned.insert(owned.end(), m_owned.begin(), m_owned.end());
    // From here on the caller owns these objects; a later Clear, such as the destructor's, no
    // longer finds them.
    m_owned.clear();
    m_required.Clear();
    m_exposed.Clear();
    // A run still under way may outlive the model's log.
    if (m_scriptEngine) {
        m_scriptEngine->SetMessageLog(nullptr);
        m_scriptEngine->SetThreadInvoker(nullptr);
    }
    // Leaves the model without an engine, so a later GetScriptEngine creates a new one if a
    // factory is set. An engine that the caller's pointer already held is destroyed by this
    // assignment.
    engine = std::move(m_scriptEngine);
}

} // namespace Tovik::AppEngine
