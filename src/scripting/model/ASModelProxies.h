#pragma once

#include "core/Command.h"
#include "datamodel/capture/Forward.h"
#include "scripting/model/ASObjectsHolder.h"
#include "scripting/model/ASValueProxies.h"

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace AngelScript {
class asIScriptEngine;
class asIScriptFunction;
class asITypeInfo;
class CScriptArray;
class CScriptDictionary;
class CScriptHandle;
} // namespace AngelScript

namespace Tovik::Core {
class IEventProvider;
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::Runtime {
class IDynamicObject;
}

namespace Tovik::DataModel {
class IConstCollection;
namespace Objects {
class IConstAction;
}
} // namespace Tovik::DataModel

namespace Tovik::AngelScriptEngine {
class CASEngine;
}

namespace Tovik::AppEngineAngelScript {

class CASAppScriptEngine;

// An objects group as scripts see it: its members by name, their names, and its state through a
// script dictionary. The group's interfaces are looked up on its object at every call.
struct CASConstObjectsGroupProxy : CASProxyBase {
    CASConstObjectsGroupProxy(CASObjectsHolder* holder, Runtime::IDynamicObject* object,
                              CASAppScriptEngine* appEngine);
    void Invalidate() override;

    bool SaveTo(AngelScript::CScriptDictionary& dictionary) const;
    // The member's script object; an empty handle for an empty key, no such member or a member
    // without script object.
    AngelScript::CScriptHandle GetMember(const std::string& key) const;
    // The members' names (an empty array for an empty group); null when dead or without the
    // group interface.
    AngelScript::CScriptArray* GetKeys() const;

    Runtime::IDynamicObject* constModel;
    CASAppScriptEngine* appEngine;
    AngelScript::asITypeInfo* stringArrayType = nullptr;
};

struct CASObjectsGroupProxy : CASConstObjectsGroupProxy {
    CASObjectsGroupProxy(CASObjectsHolder* holder, Runtime::IDynamicObject* object,
                         CASAppScriptEngine* appEngine);
    void Invalidate() override;
    void Destroy() override;

    bool LoadFrom(const AngelScript::CScriptDictionary& dictionary);
    // The other group's state read into this one incrementally: what the other does not mention
    // keeps its value.
    CASObjectsGroupProxy& Assign(const CASConstObjectsGroupProxy& other);
    // The application object of the id under the alias (the id when the alias is empty); true
    // also when the group kept a member of that name. See CASAppScriptEngine::AddGroupMember.
    bool Add(const std::string& id, const std::string& alias);
    void Remove(const std::string& alias);

    Runtime::IDynamicObject* model;
    // The members' values that scripts write through this proxy (loaded or assigned) are counted
    // to each value (CModelValueCounts). The names that scripts gave members through this proxy:
    CModelValueCharge names;
};

// A model action that scripts call like a function.
struct CASConstActionProxy : CASProxyBase {
    CASConstActionProxy(CASObjectsHolder* holder, DataModel::Objects::IConstAction* modelAction);
    void Invalidate() override { action = nullptr; }

    // Executes the action (a disabled one does nothing); what its target throws becomes a script
    // exception.
    void Call();

    DataModel::Objects::IConstAction* action;
};

// Counts the model notifications that reached event or collection proxies on a thread that may
// not run their script work (any thread adds); the engine's thread reports them, once, at its
// next run.
struct SASMissedNotifications {
    // Logs the count as one warning and starts again from 0; nothing when none was missed.
    void Report();

    std::atomic<std::int64_t> count{0};
    // The application script engine's log, written and read on the engine's thread only.
    Core::IMessageLog* log = nullptr;
};

// A model event to which scripts attach functions and delegates. The proxy listens to the event
// only while it has callbacks. Callbacks run on the engine's thread only: a notification from
// another thread is counted in the missed notifications and runs nothing. The callbacks of one
// notification share one run's budget (CASEngine::CNotificationRun): one that does not end is
// stopped at it, and those after it are not started. The wrapper (not owned) outlives the proxy's
// life: it is forgotten when the proxy dies.
struct CASEventProviderProxy : CASProxyBase {
    CASEventProviderProxy(CASObjectsHolder* holder, AngelScriptEngine::CASEngine* wrapper,
                          Core::IEventProvider* provider,
                          std::shared_ptr<SASMissedNotifications> missed = nullptr);
    void Invalidate() override;
    void Destroy() override;

    // Both take the handle's reference over.
    CASEventProviderProxy& AddCallback(AngelScript::asIScriptFunction* callback);
    CASEventProviderProxy& RemoveCallback(AngelScript::asIScriptFunction* callback);
    void OnEvent();

    // One registration: its own reference to the function. A notification walks a copy of the
    // list, whose entries keep their functions; an entry removed meanwhile is marked and skipped.
    struct SCallback {
        explicit SCallback(AngelScript::asIScriptFunction* f);
        ~SCallback();
        SCallback(const SCallback&) = delete;
        SCallback& operator=(const SCallback&) = delete;
        AngelScript::asIScriptFunction* function;
        bool removed = false;
    };

    Core::IEventProvider* provider;
    Core::TCommand<CASEventProviderProxy> listener;
    std::vector<std::shared_ptr<SCallback>> callbacks;
    // What the registrations keep, counted to the skin: each one is weighed before it is kept.
    CModelValueCharge kept;
    AngelScriptEngine::CASEngine* scriptWrapper;
    // The wrapper's engine when the proxy was built, referenced while the proxy lives.
    AngelScript::asIScriptEngine* engine;
    std::shared_ptr<SASMissedNotifications> missedNotifications;
};

// A collection: one holder per item, whose script objects the application script engine builds.
// The count-changing notification starts an update and drops the holders of the items that go;
// the changed notification ends it (the engine then grows and builds). Like the event proxy's,
// its notifications count only on the engine's thread: one from another thread touches no holder
// and is counted in the missed notifications; the next count change on the engine's thread then
// drops, besides the items that go, those from the lowest count missed, which the update builds
// again over the items that stand there now.
struct CASCollectionProxy : CASProxyBase {
    CASCollectionProxy(CASObjectsHolder* holder, DataModel::IConstCollection* modelCollection,
                       int elementBlockReservation, Core::ICommand* beginUpdate,
                       Core::ICommand* endUpdate,
                       std::shared_ptr<SASMissedNotifications> missed = nullptr);
    void Invalidate() override;
    void Destroy() override;

    void Resize(int count);
    CASObjectsHolder* GetElementHolder(int index) const { return elements[index]; }
    int GetElementCount() const { return static_cast<int>(elements.size()); }
    // The root script object of the element; null (with a script exception) outside the
    // elements or for one not built yet.
    void* GetElement(unsigned index) const;

    void OnCountChanged(int newCount);
    void OnCollectionChanged();

    DataModel::IConstCollection* collection;
    int blockReservation;
    std::vector<CASObjectsHolder*> elements;
    Core::ICommand* endUpdateCommand;
    Core::ICommand* beginUpdateCommand;
    Core::TArgCommand<CASCollectionProxy, int> countListener;
    Core::TCommand<CASCollectionProxy> changeListener;
    std::shared_ptr<SASMissedNotifications> missedNotifications;
    // The lowest new count notified on another thread since the last change on the engine's
    // thread (kNoMissedCount: none).
    std::atomic<int> lowestMissedCount{kNoMissedCount};
    static constexpr int kNoMissedCount = std::numeric_limits<int>::max();
};

} // namespace Tovik::AppEngineAngelScript
