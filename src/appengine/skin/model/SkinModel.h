#pragma once

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/EventProvider.h"
#include "datamodel/capture/DynamicModelObjectFactory.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Runtime {
class CDynamicObject;
} // namespace Tovik::Runtime

namespace Tovik::DataModel {
class IObjectInfo;
} // namespace Tovik::DataModel

namespace Tovik::DataModel::Objects {
class CAction;
} // namespace Tovik::DataModel::Objects

namespace Tovik::AppEngine {

// The skin model. Published objects are entered, as dynamic objects made by the data model's
// object wrapper, into the objects dictionary, which owns the wrappers and reports taken
// identifiers to the model's message log; the persistent and exported dictionaries refer to the
// same wrappers without owning them.
//
// Life cycle: disabled after construction. Enabling refreshes every proxy, then resumes every
// pausable; disabling pauses them. Unlink disables the model and cuts every connection it made
// (persistent-object listeners, disconnectables, pausables, the proxies' sources) without
// deleting anything; Clear
// unlinks, empties the dictionaries, deletes the owned objects newest first (so an object that
// listens to another, added after it, goes first) and deletes the script engine. The destructor
// clears.
// RemoveObject takes a published object out of the model: its entries and its sub-objects'
// leave the dictionaries, and it (unless still published under another name) and the links of
// its sub-objects are disconnected and leave the pausable, disconnectable and proxy lists; an
// owned object stays owned until Clear.
// Enabling and disabling walk their lists as they were when the walk began, skipping what the
// listeners of an earlier entry took off them meanwhile.
//
// Ownership: owned objects and the script engine are the model's; the timer provider, the
// invoker, the property-created command, the log, the script engine factory and everything on
// the pausable, disconnectable and proxy lists are borrowed. Threads: every operation,
// notification and command runs on the thread that owns the model (the invoker's), except
// SetProxiesUpdateEnabled, which any thread may call (a state load holds the proxies back from
// the thread that applies it): the proxy list has a small lock of its own, taken by every change
// of the list and held while the proxies are switched, so a proxy leaves the list before it can
// be deleted. Lock order: the list lock before a proxy's own, never the other way; the model holds
// the list lock while calling nothing else, and a proxy runs its listeners (which may add or
// remove model objects, so take the list lock) after releasing its own lock, and never waits for
// another thread while holding it. Not for the audio thread.
class CSkinModel : public virtual ISkinModel {
public:
    CSkinModel(System::ITimerProvider* timers, System::IThreadInvoker* invoker,
               PropertyCreatedCommand* propertyCreated, Core::IMessageLog* log);
    ~CSkinModel() override;

    CSkinModel(const CSkinModel&) = delete;
    CSkinModel& operator=(const CSkinModel&) = delete;

    // Replaces the log of the objects dictionary (null detaches it).
    void SetMessageLog(Core::IMessageLog* log);

    virtual void Unlink();
    virtual void Clear();
    // Clear, with the objects the model owns (oldest first) and its script engine handed to the
    // caller instead of deleted: a script run of the skin may still return into them.
    void ClearInto(std::vector<Core::IDestroy*>& owned, std::unique_ptr<IAppScriptEngine>& engine);

    bool IsEnabled() const override { return m_enabled; }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return m_enabledChanged; }
    void SetEnabled(bool enabled) override;
    // One object entry "state" holding the model state of the persistent objects.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads "state" and applies it; a complete stream without a readable "state" applies an
    // empty state (every persistent object back to its default) and answers false.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    const char* GetName() const override { return m_name; }
    void SetName(const char* name) override { m_name = name; }
    System::ITimerProvider* GetTimerProvider() override { return m_timers; }
    System::IThreadInvoker* GetThreadInvoker() override { return m_invoker; }
    PropertyCreatedCommand* GetPropertyCreatedCommand() override { return m_propertyCreated; }
    PropertyCreatedCommand* SetPropertyCreatedCommand(PropertyCreatedCommand* command) override;
    IAppScriptEngineFactory* SetScriptEngineFactory(IAppScriptEngineFactory* factory) override;
    void SetScriptEngineOptions(const ScriptEngineOptions& options) override;
    IAppScriptEngine* GetScriptEngine() override;
    // Where the engine this model makes finds the script bounds of the skin it belongs to (a
    // sub-skin's model gets its parent's); null: the engine keeps its own.
    void SetScriptBudget(SharedScriptBudgetSlot slot) { m_scriptBudget = std::move(slot); }
    std::shared_ptr<CGroupHolders> GetGroupHolders() override { return m_groupHolders; }
    // The group holders of the skin this model belongs to (a sub-skin's or a collection item's
    // model gets its parent's); given before the model loads. A model starts with its own.
    void SetGroupHolders(std::shared_ptr<CGroupHolders> holders);
    IAppScriptEngine* GetExistingScriptEngine() override { return m_scriptEngine.get(); }
    bool GetState(CModelState& state, const Containers::IConstNamedAttributes* metadata,
                  bool incremental) override;
    bool SetState(const CModelState& state) override;

    bool AddParam(const char* name, DataModel::Objects::CCaptureParam* object, Filter* filter,
                  bool owned) override;
    bool AddParam(const char* name, DataModel::ICaptureParam* object, Filter* filter,
                  bool owned) override;
    bool AddDisconnectableParam(const char* name, DataModel::ICaptureParam* object,
                                Core::IDisconnect* disconnect, Filter* filter, bool owned) override;
    bool AddParamProxy(const char* name,
                       TProxy<DataModel::IConstCaptureParam, DataModel::ICaptureParam>* proxy,
                       Filter* filter, bool owned) override;
    bool
    AddParamTimerProxy(const char* name,
                       TTimerProxy<DataModel::IConstCaptureParam, DataModel::ICaptureParam>* proxy,
                       Filter* filter, bool owned) override;
    bool AddConstParam(const char* name, DataModel::IConstCaptureParam* object, Filter* filter,
                       bool owned) override;
    bool AddDisconnectableConstParam(const char* name, DataModel::IConstCaptureParam* object,
                                     Core::IDisconnect* disconnect, Filter* filter,
                                     bool owned) override;
    bool AddConstParamProxy(const char* name, TConstProxy<DataModel::IConstCaptureParam>* proxy,
                            Filter* filter, bool owned) override;
    bool AddConstParamTimerProxy(const char* name,
                                 TConstTimerProxy<DataModel::IConstCaptureParam>* proxy,
                                 Filter* filter, bool owned) override;
    bool AddCurve(const char* name, DataModel::ICaptureCurve* object, Filter* filter,
                  bool owned) override;
    bool AddCurveProxy(const char* name,
                       TProxy<DataModel::IConstCaptureCurve, DataModel::ICaptureCurve>* proxy,
                       Filter* filter, bool owned) override;
    bool
    AddCurveTimerProxy(const char* name,
                       TTimerProxy<DataModel::IConstCaptureCurve, DataModel::ICaptureCurve>* proxy,
                       Filter* filter, bool owned) override;
    bool AddConstCurve(const char* name, DataModel::IConstCaptureCurve* object, Filter* filter,
                       bool owned) override;
    bool AddDisconnectableConstCurve(const char* name, DataModel::IConstCaptureCurve* object,
                                     Core::IDisconnect* disconnect, Filter* filter,
                                     bool owned) override;
    bool AddConstCurveProxy(const char* name, TConstProxy<DataModel::IConstCaptureCurve>* proxy,
                            Filter* filter, bool owned) override;
    bool AddConstCurveTimerProxy(const char* name,
                                 TConstTimerProxy<DataModel::IConstCaptureCurve>* proxy,
                                 Filter* filter, bool owned) override;
    bool AddString(const char* name, DataModel::ICaptureString* object, Filter* filter,
                   bool owned) override;
    bool AddDisconnectableString(const char* name, DataModel::ICaptureString* object,
                                 Core::IDisconnect* disconnect, Filter* filter,
                                 bool owned) override;
    bool AddStringProxy(const char* name,
                        TProxy<DataModel::IConstCaptureString, DataModel::ICaptureString>* proxy,
                        Filter* filter, bool owned) override;
    bool AddStringTimerProxy(
        const char* name,
        TTimerProxy<DataModel::IConstCaptureString, DataModel::ICaptureString>* proxy,
        Filter* filter, bool owned) override;
    bool AddConstString(const char* name, DataModel::IConstCaptureString* object, Filter* filter,
                        bool owned) override;
    bool AddDisconnectableConstString(const char* name, DataModel::IConstCaptureString* object,
                                      Core::IDisconnect* disconnect, Filter* filter,
                                      bool owned) override;
    bool AddConstStringProxy(const char* name, TConstProxy<DataModel::IConstCaptureString>* proxy,
                             Filter* filter, bool owned) override;
    bool AddConstStringTimerProxy(const char* name,
                                  TConstTimerProxy<DataModel::IConstCaptureString>* proxy,
                                  Filter* filter, bool owned) override;
    bool AddSurface(const char* name, DataModel::ICaptureSurface* object, Filter* filter,
                    bool owned) override;
    bool AddSurfaceProxy(const char* name,
                         TProxy<DataModel::IConstCaptureSurface, DataModel::ICaptureSurface>* proxy,
                         Filter* filter, bool owned) override;
    bool AddSurfaceTimerProxy(
        const char* name,
        TTimerProxy<DataModel::IConstCaptureSurface, DataModel::ICaptureSurface>* proxy,
        Filter* filter, bool owned) override;
    bool AddConstSurface(const char* name, DataModel::IConstCaptureSurface* object, Filter* filter,
                         bool owned) override;
    bool AddDisconnectableConstSurface(const char* name, DataModel::IConstCaptureSurface* object,
                                       Core::IDisconnect* disconnect, Filter* filter,
                                       bool owned) override;
    bool AddConstSurfaceProxy(const char* name, TConstProxy<DataModel::IConstCaptureSurface>* proxy,
                              Filter* filter, bool owned) override;
    bool AddConstSurfaceTimerProxy(const char* name,
                                   TConstTimerProxy<DataModel::IConstCaptureSurface>* proxy,
                                   Filter* filter, bool owned) override;
    bool AddProperty(const char* name, DataModel::ICaptureCustomProperty* object, Filter* filter,
                     bool owned) override;
    bool AddPropertyProxy(
        const char* name,
        TProxy<DataModel::IConstCaptureCustomProperty, DataModel::ICaptureCustomProperty>* proxy,
        Filter* filter, bool owned) override;
    bool AddPropertyTimerProxy(const char* name,
                               TTimerProxy<DataModel::IConstCaptureCustomProperty,
                                           DataModel::ICaptureCustomProperty>* proxy,
                               Filter* filter, bool owned) override;
    bool AddConstProperty(const char* name, DataModel::IConstCaptureCustomProperty* object,
                          Filter* filter, bool owned) override;
    bool AddConstPropertyProxy(const char* name,
                               TConstProxy<DataModel::IConstCaptureCustomProperty>* proxy,
                               Filter* filter, bool owned) override;
    bool AddConstPropertyTimerProxy(const char* name,
                                    TConstTimerProxy<DataModel::IConstCaptureCustomProperty>* proxy,
                                    Filter* filter, bool owned) override;
    bool AddAction(const char* name, DataModel::Objects::IConstAction* action, Filter* filter,
                   bool owned) override;
    bool AddActionProxy(const char* name, DataModel::Objects::IConstAction* action,
                        DataModel::IProxyValueUpdate* proxy, Filter* filter, bool owned) override;
    bool AddDisconnectableAction(const char* name, DataModel::Objects::IConstAction* action,
                                 Core::IDisconnect* disconnect, Filter* filter,
                                 bool owned) override;
    bool AddConstCollection(const char* name, DataModel::IConstCollection* collection,
                            Filter* filter, bool owned) override;
    bool AddCollection(const char* name, DataModel::ICollection* collection, Filter* filter,
                       bool owned) override;
    bool AddEvent(const char* name, Core::IEventProvider* event, Filter* filter,
                  bool ownEvent) override;
    bool AddGroup(const char* name, DataModel::IObjectsGroup* group, Filter* filter,
                  bool owned) override;
    bool AddConstGroup(const char* name, DataModel::IConstObjectsGroup* group, Filter* filter,
                       bool owned) override;
    bool ExposeMetadata(const char* name, Runtime::INamedObjectsFactory* metadata,
                        Filter* filter) override;

    void AddPausableObject(DataModel::IDisconnectAndPause* object, bool owned) override;
    void AddDisconnectableObject(Core::IDisconnect* object, bool owned) override;
    void RemoveDisconnectableObject(Core::IDisconnect* object) override;
    void AddOwnedObject(Core::IDestroy* object) override;
    ISkinModelExposure* GetObjectFilter() override { return &m_required; }
    ISkinModelExposure* GetExportList() override { return &m_exposed; }
    void SetProxiesUpdateEnabled(bool enabled) override;
    bool AddPersistentObject(const char* name, Runtime::IDynamicObject* object,
                             bool trackChanges) override;
    bool AddExportedObject(const char* name, Runtime::IDynamicObject* object) override;
    IAppObjectsDictionary& GetExportedObjects() override { return m_exported; }
    const IAppObjectsDictionary& GetExportedObjects() const override { return m_exported; }
    IAppObjectsDictionary& GetPersistentObjects() override { return m_persistent; }
    const IAppObjectsDictionary& GetPersistentObjects() const override { return m_persistent; }
    IAppObjectsDictionary& GetObjects() override { return m_objects; }
    const IAppObjectsDictionary& GetObjects() const override { return m_objects; }
    bool RemoveObject(const char* name) override;
    Core::IEventProvider* GetPersistentChangedEvent() override { return &m_persistentChanged; }
    Core::IEventProvider* GetTrackedChangedEvent() override { return &m_trackedChanged; }

    // The reset action of a writable object: the action name + ".ResetValue", named "Reset" with
    // the comment "Reset To Default Value", which puts the object (the first of group,
    // parameter, string, custom property, curve, surface it offers) back to its description's
    // default, a group every member, without a gesture. The model owns the action. True when
    // the filter refuses the name or the object offers nothing to reset; false when the name is
    // taken.
    bool AddResetAction(const char* name, Runtime::IDynamicObject& object, Filter* filter);
    // Publishes the object's value-changed event as the event name + ".value_changed" (the event
    // stays the object's). True when the filter refuses the name.
    bool AddValueChangedEvent(const char* name, Core::IValueChangedEventProvider* object,
                              Filter* filter);

    // Offers a description or an event provider through a dynamic object (for the description
    // objects and events the model publishes); owned holders delete what they hold.
    static void AddInterfaceHolder(Runtime::CDynamicObject& object,
                                   const DataModel::Objects::IConstParamInfo* info, bool owned);
    static void AddInterfaceHolder(Runtime::CDynamicObject& object, Core::IEventProvider* event,
                                   bool owned);

    // What a published object is, for the publishing of its sub-objects.
    enum class ObjectKind {
        kParam,
        kEditableParam, // a parameter whose description may be changed
        kConstParam,
        kCurve,
        kConstCurve,
        kString,
        kConstString,
        kSurface,
        kConstSurface,
        kProperty,
        kConstProperty,
        kAction,
        kCollection,
        kConstCollection,
        kGroup,
        kConstGroup,
    };

private:
    struct CPublication;
    struct CMetadataWatchers;
    struct CPublished;
    struct CPublishedObjects;

    // The shared steps of every add operation (see the class comment of ISkinModel).
    bool Publish(const char* name, Filter* filter, const CPublication& publication);
    // The sub-objects of a published object (its descriptions, controls and change event),
    // each checked against the filter under its full name. object is null when the filter
    // refused the object itself.
    bool PublishSubObjects(const char* name, ObjectKind kind, Runtime::IDynamicObject* object,
                           Filter* filter);
    bool IsWanted(const std::string& fullName, Filter* filter) const;
    // The description objects (".info", or the axes' ".x_info", ".y_info", ".z_info").
    bool PublishDescriptions(const char* name, ObjectKind kind, Runtime::IDynamicObject& object,
                             Filter* filter);
    // Enters a value published as a member of another object (a description value, a text
    // length, a capture state) with its own ".value_changed". The model owns the value through
    // owner, which is deleted at once when the name is taken.
    bool PublishMember(const std::string& fullName, Runtime::CDynamicObject* exposure,
                       Core::IDestroy* owner, Core::IValueChangedEventProvider* value,
                       Filter* filter);
    template <class TWrapper>
    bool PublishConstParamMember(const std::string& fullName, TWrapper* wrapper, Filter* filter);
    bool PublishParamMembers(const char* name, Runtime::IDynamicObject& object, bool editable,
                             Filter* filter);
    // ".name": read-only, or writable through editableInfo when given.
    bool PublishNameMember(const char* name, const DataModel::IConstObjectInfo& info,
                           DataModel::IObjectInfo* editableInfo, Filter* filter);
    bool PublishTextValue(const char* name, DataModel::IConstCaptureParam& param, Filter* filter);
    bool PublishStringMembers(const char* name, DataModel::IConstCaptureString& string,
                              Filter* filter);
    bool PublishCapturing(const char* name, Core::IConstCapture& capture, Filter* filter);
    bool PublishActionMembers(const char* name, DataModel::Objects::IConstAction& action,
                              Filter* filter);
    // Publishes the item of the metadata factory under fullName as an I (result: that
    // publication's); false when the factory makes no I of that name.
    template <class I>
    bool ExposeMetadataItem(const char* fullName, Runtime::INamedObjectsFactory* metadata,
                            const char* itemName,
                            bool (CSkinModel::*add)(const char*, I*, Filter*, bool), Filter* filter,
                            bool& result);
    // Enters name + suffix as an action made over command (owned by the action), named caption;
    // the model owns the action, which is deleted at once when the name is taken.
    bool AddCommandAction(const char* name, const char* suffix, Core::ICommand* command,
                          const char* caption, const char* comment, Filter* filter);
    void ConnectPersistent(Runtime::IDynamicObject& object, bool trackChanges);
    void DisconnectPersistent(Runtime::IDynamicObject& object);
    void RebuildWrapper();
    // Takes what a published name brought (its object, unless another name still publishes it,
    // and the links of its sub-objects) off the model's lists, then disconnects each once.
    void UnlistPublished(const CPublished& record);
    void OnPersistentChanged() { m_persistentChanged.Notify(); }
    void OnTrackedChanged() { m_trackedChanged.Notify(); }

    std::vector<DataModel::IDisconnectAndPause*> m_pausables;
    std::vector<Core::IDisconnect*> m_disconnectables;
    std::vector<DataModel::IProxyValueUpdate*> m_proxies;
    System::CCriticalSection m_proxiesLock;
    std::vector<Core::IDestroy*> m_owned;
    std::unique_ptr<CMetadataWatchers> m_metadataWatchers;
    std::unique_ptr<CPublishedObjects> m_published;
    System::ITimerProvider* m_timers;
    System::IThreadInvoker* m_invoker;
    CAppObjectsDictionary m_persistent;
    CAppObjectsDictionary m_exported;
    CAppObjectsDictionary m_objects;
    Core::CCharString m_name;
    Core::CEventProvider m_trackedChanged;
    Core::CEventProvider m_persistentChanged;
    mutable Core::CEventProvider m_enabledChanged;
    Core::TCommand<CSkinModel> m_persistentChangedCommand;
    Core::TCommand<CSkinModel> m_trackedChangedCommand;
    bool m_enabled = false;
    CSkinModelExposure m_required;
    CSkinModelExposure m_exposed;
    IAppScriptEngineFactory* m_scriptEngineFactory = nullptr;
    std::unique_ptr<IAppScriptEngine> m_scriptEngine;
    ScriptEngineOptions m_scriptEngineOptions;
    SharedScriptBudgetSlot m_scriptBudget;
    PropertyCreatedCommand* m_propertyCreated;
    DataModel::CDynamicModelObjectFactory m_wrapper;
    std::shared_ptr<CGroupHolders> m_groupHolders;
};

} // namespace Tovik::AppEngine
