#pragma once

#include "appengine/skin/Forward.h"
#include "core/Enable.h"
#include "datamodel/capture/CaptureObjectProxyInterfaces.h"
#include "serialization/Serialize.h"

#include <memory>

namespace Tovik::Core {
class IDestroy;
class IDisconnect;
class IEventProvider;
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::System {
class IThreadInvoker;
class ITimerProvider;
} // namespace Tovik::System

namespace Tovik::Runtime {
class IDynamicObject;
class INamedObjectsFactory;
} // namespace Tovik::Runtime

namespace Tovik::DataModel {
class IDisconnectAndPause;
class IProxyValueUpdate;
namespace Objects {
class CCaptureParam;
class IConstAction;
class ICustomPropertyInitFactory;
} // namespace Objects
} // namespace Tovik::DataModel

namespace Tovik::AppEngine {

class CModelState;
class IAppObjectsDictionary;
class IAppScriptEngine;
class IAppScriptEngineFactory;
class CGroupHolders;
class ISkinModelExposure;
struct ScriptEngineOptions;

// The live objects of one skin under their identifiers, as the loaders, widgets, formulas and
// scripts reach them: parameters, strings, curves, surfaces, custom properties, actions, events,
// collections and groups, plus what gives the skin its life cycle (objects paused while the
// model is disabled, disconnected when it is unlinked, proxies refreshed when it is enabled,
// objects it owns) and the persistent state it saves under "state".
//
// Every add operation takes (identifier, object, filter, owned): the filter (the required-objects
// list, or null for every name) decides whether the object is published; owned hands the object
// to the model whether or not it was published. The answer is true when the object was published
// or skipped by the filter. Disconnectable forms also cut the object's connections when the model
// is unlinked; Proxy forms refresh the proxy when the model is enabled; TimerProxy forms also
// publish the proxy's refresh period.
//
// Implemented by CSkinModel. The thread that owns the model only (see CSkinModel).
class ISkinModel : public virtual Serialization::ISerializable, public virtual Core::IEnable {
public:
    template <class I>
    using TConstProxy = DataModel::TIConstCaptureObjectProxy<I>;
    template <class I, class W>
    using TProxy = DataModel::TICaptureObjectProxy<I, W>;
    template <class I>
    using TConstTimerProxy = DataModel::TIConstCaptureObjectTimerProxy<I>;
    template <class I, class W>
    using TTimerProxy = DataModel::TICaptureObjectTimerProxy<I, W>;
    using Filter = ISkinModelExposure;
    using PropertyCreatedCommand = DataModel::Objects::ICustomPropertyInitFactory;

    virtual const char* GetName() const = 0;
    virtual void SetName(const char* name) = 0;
    virtual System::ITimerProvider* GetTimerProvider() = 0;
    virtual System::IThreadInvoker* GetThreadInvoker() = 0;
    virtual PropertyCreatedCommand* GetPropertyCreatedCommand() = 0;
    // Objects wrapped from now on use the new holder; returns the previous one.
    virtual PropertyCreatedCommand* SetPropertyCreatedCommand(PropertyCreatedCommand* command) = 0;
    virtual IAppScriptEngineFactory* SetScriptEngineFactory(IAppScriptEngineFactory* factory) = 0;
    // An engine already created keeps its options.
    virtual void SetScriptEngineOptions(const ScriptEngineOptions& options) = 0;
    // Creates the engine on first use; null without a factory or when creation failed (the
    // next call tries again).
    virtual IAppScriptEngine* GetScriptEngine() = 0;
    virtual IAppScriptEngine* GetExistingScriptEngine() = 0;
    // Which groups hold which, shared by every model of the skin (its sub-skins' and collection
    // items'), so that the nesting bound holds across them; null: none kept.
    virtual std::shared_ptr<CGroupHolders> GetGroupHolders() { return nullptr; }
    virtual bool GetState(CModelState& state, const Containers::IConstNamedAttributes* metadata,
                          bool incremental) = 0;
    // Applies the state to the persistent objects; an enabled model is disabled meanwhile.
    virtual bool SetState(const CModelState& state) = 0;

    // A parameter whose description its published sub-objects may change.
    virtual bool AddParam(const char* name, DataModel::Objects::CCaptureParam* object,
                          Filter* filter, bool owned) = 0;
    virtual bool AddParam(const char* name, DataModel::ICaptureParam* object, Filter* filter,
                          bool owned) = 0;
    virtual bool AddDisconnectableParam(const char* name, DataModel::ICaptureParam* object,
                                        Core::IDisconnect* disconnect, Filter* filter,
                                        bool owned) = 0;
    virtual bool
    AddParamProxy(const char* name,
                  TProxy<DataModel::IConstCaptureParam, DataModel::ICaptureParam>* proxy,
                  Filter* filter, bool owned) = 0;
    virtual bool
    AddParamTimerProxy(const char* name,
                       TTimerProxy<DataModel::IConstCaptureParam, DataModel::ICaptureParam>* proxy,
                       Filter* filter, bool owned) = 0;
    virtual bool AddConstParam(const char* name, DataModel::IConstCaptureParam* object,
                               Filter* filter, bool owned) = 0;
    virtual bool AddDisconnectableConstParam(const char* name,
                                             DataModel::IConstCaptureParam* object,
                                             Core::IDisconnect* disconnect, Filter* filter,
                                             bool owned) = 0;
    virtual bool AddConstParamProxy(const char* name,
                                    TConstProxy<DataModel::IConstCaptureParam>* proxy,
                                    Filter* filter, bool owned) = 0;
    virtual bool AddConstParamTimerProxy(const char* name,
                                         TConstTimerProxy<DataModel::IConstCaptureParam>* proxy,
                                         Filter* filter, bool owned) = 0;

    virtual bool AddCurve(const char* name, DataModel::ICaptureCurve* object, Filter* filter,
                          bool owned) = 0;
    virtual bool
    AddCurveProxy(const char* name,
                  TProxy<DataModel::IConstCaptureCurve, DataModel::ICaptureCurve>* proxy,
                  Filter* filter, bool owned) = 0;
    virtual bool
    AddCurveTimerProxy(const char* name,
                       TTimerProxy<DataModel::IConstCaptureCurve, DataModel::ICaptureCurve>* proxy,
                       Filter* filter, bool owned) = 0;
    virtual bool AddConstCurve(const char* name, DataModel::IConstCaptureCurve* object,
                               Filter* filter, bool owned) = 0;
    virtual bool AddDisconnectableConstCurve(const char* name,
                                             DataModel::IConstCaptureCurve* object,
                                             Core::IDisconnect* disconnect, Filter* filter,
                                             bool owned) = 0;
    virtual bool AddConstCurveProxy(const char* name,
                                    TConstProxy<DataModel::IConstCaptureCurve>* proxy,
                                    Filter* filter, bool owned) = 0;
    virtual bool AddConstCurveTimerProxy(const char* name,
                                         TConstTimerProxy<DataModel::IConstCaptureCurve>* proxy,
                                         Filter* filter, bool owned) = 0;

    virtual bool AddString(const char* name, DataModel::ICaptureString* object, Filter* filter,
                           bool owned) = 0;
    virtual bool AddDisconnectableString(const char* name, DataModel::ICaptureString* object,
                                         Core::IDisconnect* disconnect, Filter* filter,
                                         bool owned) = 0;
    virtual bool
    AddStringProxy(const char* name,
                   TProxy<DataModel::IConstCaptureString, DataModel::ICaptureString>* proxy,
                   Filter* filter, bool owned) = 0;
    virtual bool AddStringTimerProxy(
        const char* name,
        TTimerProxy<DataModel::IConstCaptureString, DataModel::ICaptureString>* proxy,
        Filter* filter, bool owned) = 0;
    virtual bool AddConstString(const char* name, DataModel::IConstCaptureString* object,
                                Filter* filter, bool owned) = 0;
    virtual bool AddDisconnectableConstString(const char* name,
                                              DataModel::IConstCaptureString* object,
                                              Core::IDisconnect* disconnect, Filter* filter,
                                              bool owned) = 0;
    virtual bool AddConstStringProxy(const char* name,
                                     TConstProxy<DataModel::IConstCaptureString>* proxy,
                                     Filter* filter, bool owned) = 0;
    virtual bool AddConstStringTimerProxy(const char* name,
                                          TConstTimerProxy<DataModel::IConstCaptureString>* proxy,
                                          Filter* filter, bool owned) = 0;

    virtual bool AddSurface(const char* name, DataModel::ICaptureSurface* object, Filter* filter,
                            bool owned) = 0;
    virtual bool
    AddSurfaceProxy(const char* name,
                    TProxy<DataModel::IConstCaptureSurface, DataModel::ICaptureSurface>* proxy,
                    Filter* filter, bool owned) = 0;
    virtual bool AddSurfaceTimerProxy(
        const char* name,
        TTimerProxy<DataModel::IConstCaptureSurface, DataModel::ICaptureSurface>* proxy,
        Filter* filter, bool owned) = 0;
    virtual bool AddConstSurface(const char* name, DataModel::IConstCaptureSurface* object,
                                 Filter* filter, bool owned) = 0;
    virtual bool AddDisconnectableConstSurface(const char* name,
                                               DataModel::IConstCaptureSurface* object,
                                               Core::IDisconnect* disconnect, Filter* filter,
                                               bool owned) = 0;
    virtual bool AddConstSurfaceProxy(const char* name,
                                      TConstProxy<DataModel::IConstCaptureSurface>* proxy,
                                      Filter* filter, bool owned) = 0;
    virtual bool AddConstSurfaceTimerProxy(const char* name,
                                           TConstTimerProxy<DataModel::IConstCaptureSurface>* proxy,
                                           Filter* filter, bool owned) = 0;

    virtual bool AddProperty(const char* name, DataModel::ICaptureCustomProperty* object,
                             Filter* filter, bool owned) = 0;
    virtual bool AddPropertyProxy(
        const char* name,
        TProxy<DataModel::IConstCaptureCustomProperty, DataModel::ICaptureCustomProperty>* proxy,
        Filter* filter, bool owned) = 0;
    virtual bool AddPropertyTimerProxy(const char* name,
                                       TTimerProxy<DataModel::IConstCaptureCustomProperty,
                                                   DataModel::ICaptureCustomProperty>* proxy,
                                       Filter* filter, bool owned) = 0;
    virtual bool AddConstProperty(const char* name, DataModel::IConstCaptureCustomProperty* object,
                                  Filter* filter, bool owned) = 0;
    virtual bool AddConstPropertyProxy(const char* name,
                                       TConstProxy<DataModel::IConstCaptureCustomProperty>* proxy,
                                       Filter* filter, bool owned) = 0;
    virtual bool
    AddConstPropertyTimerProxy(const char* name,
                               TConstTimerProxy<DataModel::IConstCaptureCustomProperty>* proxy,
                               Filter* filter, bool owned) = 0;

    virtual bool AddAction(const char* name, DataModel::Objects::IConstAction* action,
                           Filter* filter, bool owned) = 0;
    // The action's proxy side is refreshed with the other proxies.
    virtual bool AddActionProxy(const char* name, DataModel::Objects::IConstAction* action,
                                DataModel::IProxyValueUpdate* proxy, Filter* filter,
                                bool owned) = 0;
    virtual bool AddDisconnectableAction(const char* name, DataModel::Objects::IConstAction* action,
                                         Core::IDisconnect* disconnect, Filter* filter,
                                         bool owned) = 0;
    virtual bool AddConstCollection(const char* name, DataModel::IConstCollection* collection,
                                    Filter* filter, bool owned) = 0;
    virtual bool AddCollection(const char* name, DataModel::ICollection* collection, Filter* filter,
                               bool owned) = 0;
    // The event is published whatever the filter says; ownEvent makes its wrapper own it.
    virtual bool AddEvent(const char* name, Core::IEventProvider* event, Filter* filter,
                          bool ownEvent) = 0;
    virtual bool AddGroup(const char* name, DataModel::IObjectsGroup* group, Filter* filter,
                          bool owned) = 0;
    virtual bool AddConstGroup(const char* name, DataModel::IConstObjectsGroup* group,
                               Filter* filter, bool owned) = 0;
    // Publishes the metadata values of an object under "<name>.meta.<item>"; true for null.
    virtual bool ExposeMetadata(const char* name, Runtime::INamedObjectsFactory* metadata,
                                Filter* filter) = 0;

    // Paused at once when the model is disabled.
    virtual void AddPausableObject(DataModel::IDisconnectAndPause* object, bool owned) = 0;
    virtual void AddDisconnectableObject(Core::IDisconnect* object, bool owned) = 0;
    // Removes every occurrence; deletes nothing.
    virtual void RemoveDisconnectableObject(Core::IDisconnect* object) = 0;
    // Deleted when the model is cleared, after every object added later.
    virtual void AddOwnedObject(Core::IDestroy* object) = 0;
    // The required-objects list (the loaders' filter) and the exposed-objects list.
    virtual ISkinModelExposure* GetObjectFilter() = 0;
    virtual ISkinModelExposure* GetExportList() = 0;
    virtual void SetProxiesUpdateEnabled(bool enabled) = 0;
    // Enters the object, or when null the one published under the name, into the persistent
    // objects; false when there is none or the name is taken there.
    virtual bool AddPersistentObject(const char* name, Runtime::IDynamicObject* object,
                                     bool trackChanges) = 0;
    virtual bool AddExportedObject(const char* name, Runtime::IDynamicObject* object) = 0;
    virtual IAppObjectsDictionary& GetExportedObjects() = 0;
    virtual const IAppObjectsDictionary& GetExportedObjects() const = 0;
    virtual IAppObjectsDictionary& GetPersistentObjects() = 0;
    virtual const IAppObjectsDictionary& GetPersistentObjects() const = 0;
    virtual IAppObjectsDictionary& GetObjects() = 0;
    virtual const IAppObjectsDictionary& GetObjects() const = 0;
    // Removes the name from every dictionary (its persistent listeners go too); false when
    // the objects dictionary had no such name.
    virtual bool RemoveObject(const char* name) = 0;
    // Fire when a persistent object changes value or metadata; the tracked one only for objects
    // added with trackChanges.
    virtual Core::IEventProvider* GetPersistentChangedEvent() = 0;
    virtual Core::IEventProvider* GetTrackedChangedEvent() = 0;

    // The Disconnectable forms for an object that is both the value and its IDisconnect (a
    // selector, a wrapper, a link's output).
    template <class T>
    bool AddDisconnectableParam(const char* name, T* object, Filter* filter, bool owned) {
        return AddDisconnectableParam(name, object, object, filter, owned);
    }
    template <class T>
    bool AddDisconnectableConstParam(const char* name, T* object, Filter* filter, bool owned) {
        return AddDisconnectableConstParam(name, object, object, filter, owned);
    }
    template <class T>
    bool AddDisconnectableConstCurve(const char* name, T* object, Filter* filter, bool owned) {
        return AddDisconnectableConstCurve(name, object, object, filter, owned);
    }
    template <class T>
    bool AddDisconnectableString(const char* name, T* object, Filter* filter, bool owned) {
        return AddDisconnectableString(name, object, object, filter, owned);
    }
    template <class T>
    bool AddDisconnectableConstString(const char* name, T* object, Filter* filter, bool owned) {
        return AddDisconnectableConstString(name, object, object, filter, owned);
    }
    template <class T>
    bool AddDisconnectableConstSurface(const char* name, T* object, Filter* filter, bool owned) {
        return AddDisconnectableConstSurface(name, object, object, filter, owned);
    }
    template <class T>
    bool AddDisconnectableAction(const char* name, T* action, Filter* filter, bool owned) {
        return AddDisconnectableAction(name, action, action, filter, owned);
    }
    template <class T>
    bool AddActionProxy(const char* name, T* action, Filter* filter, bool owned) {
        return AddActionProxy(name, action, action, filter, owned);
    }
};

} // namespace Tovik::AppEngine
