/*
 * Stands between scripts and the application's model: groups, actions, events and collections are
 * each reached through a proxy whose raw model pointer is cleared by Invalidate, after which its
 * methods refuse or do nothing. Calls from scripts check that pointer, weigh what the model would
 * newly keep against the budgets, change the model, and then record what is kept. Notifications
 * travel the other way, from model listeners to script callbacks or collection elements, and are
 * acted on only on the holder's thread. Those that arrive elsewhere are counted in a shared
 * record, and the next event on the right thread reports them.
 */
#include "scripting/model/ASModelProxies.h"

#include "core/EventProvider.h"
#include "core/log/MessageLog.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/DynamicObjectsDictionary.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/ObjectsGroup.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/Action.h"
#include "scripting/app/ASAppScriptEngine.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/ReferenceBounds.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/WeighedRequest.h"
#include "scripting/model/ASValueProxies.h"
#include "serialization/IncrementalView.h"
#include "serialization/MemDataObject.h"

#include <angelscript.h>
#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>
#include <angelscript/scripthandle.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::AppEngineAngelScript {

using namespace AngelScript;

// ---- groups

namespace {

// What the group keeps for a member's name: its text and the entry that holds it; and what the
// engine notes for the member until it leaves.
long long NameBytes(const std::string& name) {
    // The same formula serves Add and Remove, so a name gives back exactly what it took. A name of
    // 5 characters weighs 5 + 64 + kScriptJoinBytes.
    return static_cast<long long>(name.size()) + 64 + CASAppScriptEngine::kScriptJoinBytes;
}

} // namespace

CASConstObjectsGroupProxy::CASConstObjectsGroupProxy(CASObjectsHolder* owner,
                                                     Runtime::IDynamicObject* object,
                                                     CASAppScriptEngine* app)
    : CASProxyBase(owner)
    , constModel(object)
    , appEngine(app) {
    kind = 12;
    // The array type is looked up once here. Without an application engine, or when the type is
    // not registered, it stays null and GetKeys answers null.
    if (asIScriptEngine* engine = app ? app->GetWrapper().GetScriptEngine() : nullptr)
        stringArrayType = engine->GetTypeInfoByDecl("array<string>");
}

void CASConstObjectsGroupProxy::Invalidate() {
    constModel = nullptr;
}

bool CASConstObjectsGroupProxy::SaveTo(CScriptDictionary& dictionary) const {
    Runtime::IDynamicObject* object = Reach(constModel);
    return object && SaveModelValueTo(*object, dictionary);
}

// An ended proxy, an object that is no group, an empty key and an unknown name all give an empty
// handle, without an exception raised here. The script object for a member comes from the
// application engine, so a proxy without one has no members to show.
CScriptHandle CASConstObjectsGroupProxy::GetMember(const std::string& key) const {
    Runtime::IDynamicObject* object = Reach(constModel);
    const auto* group =
        object ? Runtime::QueryInterface<DataModel::IConstObjectsGroup>(*object) : nullptr;
    if (!group || key.empty() || !appEngine)
        return {};
    Runtime::IDynamicObject* member = group->GetObjects().GetObject(key.c_str());
    return member ? appEngine->GetObjectForModelObject(member) : CScriptHandle();
}

// Works in four steps: make an empty array, weigh the names in a first pass, copy them in a
// second, then size the array and move the copies in. Every failure after the array is made must
// release it, since the caller receives the only reference on success and null otherwise.
CScriptArray* CASConstObjectsGroupProxy::GetKeys() const {
    if (!stringArrayType || !Reach(constModel))
        return nullptr;
    // Made before the names are read: making it may run the collector, and with it script
    // destructors that change the group (or end it). The names are then read in one pass and
    // copied with nothing run in between, so the keys are the group's at one moment.
    CScriptArray* keys = CScriptArray::Create(stringArrayType, 0u);
    if (!keys)
        return nullptr;
    // The model is reached a second time because the pointer checked above may have been cleared
    // while the array was made.
    Runtime::IDynamicObject* object = Reach(constModel);
    const auto* group =
        object ? Runtime::QueryInterface<DataModel::IConstObjectsGroup>(*object) : nullptr;
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        group ? group->GetObjects().CreateNamesIterator() : nullptr);
    if (!names) {
        keys->Release();
        return nullptr;
    }
    // The copies are the script's strings: weighed with the array's slots before they are made
    // (names given by scripts may be long), and counted as they are kept.
    std::size_t bytes = 0;
    std::size_t count = 0;
    for (names->First(); !names->IsEnd(); names->Next(), ++count) {
        const char* name = names->GetValue();
        // Each name weighs its characters, its terminator and one string slot: with a 32-byte
        // std::string, a name of 5 characters adds 5 + 1 + 32 = 38 bytes. A null name weighs as an
        // empty one, just as it is copied below.
        bytes += (name ? std::strlen(name) : 0) + 1 + sizeof(std::string);
    }
    if (!AngelScriptEngine::MayTakeScriptBytes(bytes)) {
        keys->Release();
        return nullptr;
    }
    std::vector<std::string> read;
    read.reserve(count);
    for (names->First(); !names->IsEnd(); names->Next()) {
        const char* name = names->GetValue();
        read.emplace_back(name ? name : "");
    }
    keys->Resize(static_cast<asUINT>(read.size()));
    // A resize that the library refuses leaves the array at its old size and only raises an
    // exception, so the size is compared before any slot is written.
    if (keys->GetSize() != read.size()) {
        keys->Release();
        return nullptr;
    }
    for (asUINT i = 0; i < keys->GetSize(); ++i) {
        auto* key = static_cast<std::string*>(keys->At(i));
        *key = std::move(read[i]);
        // Counted after the move, when the slot holds the text that the script will own.
        AngelScriptEngine::CountScriptString(*key);
    }
    return keys;
}

CASObjectsGroupProxy::CASObjectsGroupProxy(CASObjectsHolder* owner, Runtime::IDynamicObject* object,
                                           CASAppScriptEngine* app)
    : CASConstObjectsGroupProxy(owner, object, app)
    , model(object) {
    // Replaces the 12 that the base constructor has just set, so this assignment has to stay in
    // the derived constructor.
    kind = 11;
}

// Both pointers have to go: the inherited readers use constModel and the changing methods use
// model. Clearing one alone would leave half of the proxy reaching a model object that may be
// gone.
void CASObjectsGroupProxy::Invalidate() {
    CASConstObjectsGroupProxy::Invalidate();
    model = nullptr;
    names.Drop();
}

void CASObjectsGroupProxy::Destroy() {
    names.Drop();
}

namespace {

// The values that a group's state holds: its members', through the groups among them (each group
// once, as deep as groups nest), keyed as the value proxies key them.
void CollectGroupValues(Runtime::IDynamicObject& object,
                        std::vector<Runtime::IDynamicObject*>& values,
                        std::vector<const Runtime::IDynamicObject*>& groups, int depth) {
    // An object that is no group is a value itself and ends the recursion. A group is never added
    // to the values, only walked, so a call on a plain object yields just that object.
    const auto* group = Runtime::QueryInterface<DataModel::IConstObjectsGroup>(object);
    if (!group) {
        values.push_back(&object);
        return;
    }
    // The list of visited groups ends cycles, and the depth limit bounds the native stack. The
    // outermost group has depth 0, so a group at depth kMaxGroupNesting is still walked and one a
    // level deeper is skipped with its members.
    if (depth > DataModel::kMaxGroupNesting ||
        std::find(groups.begin(), groups.end(), &object) != groups.end())
        return;
    groups.push_back(&object);
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        group->GetObjects().CreateNamesIterator());
    if (!names)
        return;
    for (names->First(); !names->IsEnd(); names->Next()) {
        const char* name = names->GetValue();
        if (Runtime::IDynamicObject* member = name ? group->GetObjects().GetObject(name) : nullptr)
            CollectGroupValues(*member, values, groups, depth + 1);
    }
}

std::vector<Runtime::IDynamicObject*> GroupValues(Runtime::IDynamicObject& group) {
    std::vector<Runtime::IDynamicObject*> values;
    std::vector<const Runtime::IDynamicObject*> groups;
    CollectGroupValues(group, values, groups, 0);
    return values;
}

// What the group's values are counted now.
long long CountedGroupBytes(CModelValueCounts& counts,
                            const std::vector<Runtime::IDynamicObject*>& values) {
    long long bytes = 0;
    for (Runtime::IDynamicObject* value : values)
        bytes += counts.Bytes(ModelValueKey(*value));
    return bytes;
}

// Each of the group's values counted at what it holds now, in place of its count before.
void CountGroupValues(CModelValueCounts& counts,
                      const std::vector<Runtime::IDynamicObject*>& values) {
    for (Runtime::IDynamicObject* value : values)
        counts.Held(ModelValueKey(*value), ModelValueBytes(*value));
}

} // namespace

// Weighs the dictionary against what the group's values are counted at now, and leaves the model
// untouched when the growth is refused. The values are gathered once, before loading, so that the
// count before and the count after cover the same objects.
bool CASObjectsGroupProxy::LoadFrom(const CScriptDictionary& dictionary) {
    Runtime::IDynamicObject* object = Reach(model);
    if (!object)
        return false;
    CModelValueCounts& counts = holder->ValueCounts();
    const std::vector<Runtime::IDynamicObject*> values = GroupValues(*object);
    if (!CModelValueCounts::MayGrow(CountedGroupBytes(counts, values),
                                    DictionaryValueBytes(dictionary)))
        return false;
    const bool loaded = LoadModelValueFrom(*object, dictionary);
    // Runs whatever the load answered: one that failed may have changed some of the values
    // already, and the counts must follow what the model holds.
    CountGroupValues(counts, values);
    return loaded;
}

// Copies the other group's state through a memory object rather than directly, so the source is
// fully written out before the target starts to change; assigning a group to itself therefore
// reads a finished copy. A missing model on either side, or one without the serialization
// interface, raises the dead-object exception. Every path returns this proxy, as a script
// assignment expects.
CASObjectsGroupProxy& CASObjectsGroupProxy::Assign(const CASConstObjectsGroupProxy& other) {
    if (!IsOnHolderThread())
        return *this;
    auto* source = other.constModel
                       ? Runtime::QueryInterface<Serialization::IValueSerialize>(*other.constModel)
                       : nullptr;
    auto* target =
        model ? Runtime::QueryInterface<Serialization::IValueDeSerialize>(*model) : nullptr;
    if (!source || !target) {
        RaiseDeadObject();
        return *this;
    }
    // The state read in is weighed before it is copied: the copy and what the group keeps.
    CModelValueCounts& counts = holder->ValueCounts();
    const std::vector<Runtime::IDynamicObject*> values = GroupValues(*model);
    // Twice the source's size is asked for because two copies exist at the peak: a source of 1000
    // bytes asks for 2000, one half for the memory object and one half for the group.
    if (!CModelValueCounts::MayGrow(CountedGroupBytes(counts, values),
                                    2 * ModelValueBytes(*other.constModel)))
        return *this;
    Serialization::CMemDataObject state;
    if (Serialization::WriteValue(state, "", *source))
        Serialization::ReadValue(Serialization::CIncrementalView(state), "", *target);
    CountGroupValues(counts, values);
    return *this;
}

// An empty alias means that the member goes by its id. The order matters: the name is looked up
// first so that a taken one costs nothing, then weighed, then added, and only then counted.
bool CASObjectsGroupProxy::Add(const std::string& id, const std::string& alias) {
    Runtime::IDynamicObject* object = Reach(model);
    auto* group = object ? Runtime::QueryInterface<DataModel::IObjectsGroup>(*object) : nullptr;
    if (!group || id.empty() || !appEngine)
        return false;
    // A name already taken keeps its member; the script still hears true. A new one is the
    // script's text kept by the model: weighed before, counted once kept.
    const std::string& name = alias.empty() ? id : alias;
    if (group->GetObjects().GetObject(name.c_str()))
        return appEngine->GetObjects() && appEngine->GetObjects()->GetObject(id.c_str());
    const long long more = NameBytes(name);
    // MayHold and Held take the new total, not the increase: with 300 bytes held and a name of
    // 200, both are given 500.
    if (!names.MayHold(names.Bytes() + more))
        return false;
    if (!appEngine->AddGroupMember(*object, id, alias))
        return false;
    // The name is looked up again so that only a member that really arrived is counted.
    if (group->GetObjects().GetObject(name.c_str()))
        names.Held(names.Bytes() + more);
    return true;
}

void CASObjectsGroupProxy::Remove(const std::string& alias) {
    Runtime::IDynamicObject* object = Reach(model);
    auto* group = object ? Runtime::QueryInterface<DataModel::IObjectsGroup>(*object) : nullptr;
    if (!group || alias.empty() || !group->GetObjects().GetObject(alias.c_str()))
        return;
    if (appEngine)
        appEngine->RemoveGroupMember(*object, alias);
    else
        group->RemoveObject(alias.c_str());
    // Add counts only the names that it added itself, while a script may also remove a member that
    // the group had from elsewhere. The floor keeps the total from going negative: 100 bytes held
    // less a name of 150 leaves 0.
    names.Held(std::max(0ll, names.Bytes() - NameBytes(alias)));
}

// ---- actions

CASConstActionProxy::CASConstActionProxy(CASObjectsHolder* owner,
                                         DataModel::Objects::IConstAction* modelAction)
    : CASProxyBase(owner)
    , action(modelAction) {
    kind = 13;
}

void CASConstActionProxy::Call() {
    DataModel::Objects::IConstAction* reached = Reach(action);
    if (!reached)
        return;
    // The pointer is captured by value, so the call does not touch this proxy again even if
    // executing the action ends it.
    AngelScriptEngine::Contained("Action", 0, [reached] {
        reached->Execute();
        return 0;
    });
}

// ---- events

namespace {

// Whether a model notification that reached a proxy of the holder may touch the engine's
// contexts, script objects and holders: on the holder's thread only. Elsewhere it is counted for
// the engine's next report.
bool IsModelNotificationOnEngineThread(const CASObjectsHolder* holder,
                                       SASMissedNotifications* missed) {
    if (holder && holder->IsOwnerThread())
        return true;
    if (missed)
        missed->count.fetch_add(1, std::memory_order_relaxed);
    return false;
}

} // namespace

void SASMissedNotifications::Report() {
    // Exchanging with zero takes the count and resets it in one step, so a notification missed
    // meanwhile on another thread goes into the next report instead of being lost. Relaxed order
    // is enough because no other data is published through the counter.
    const std::int64_t missed = count.exchange(0, std::memory_order_relaxed);
    if (missed <= 0 || !log)
        return;
    const std::string text = std::to_string(missed) +
                             " model notification(s) came on another thread than the scripts' "
                             "and called no script callback";
    log->LogMessage(1, text.c_str(), 0);
}

// Holds one reference to the script function for as long as any list shares the entry. OnEvent's
// copy of the list thus keeps a function alive even after a script removes it in the middle of the
// walk.
CASEventProviderProxy::SCallback::SCallback(asIScriptFunction* f)
    : function(f) {
    function->AddRef();
}

CASEventProviderProxy::SCallback::~SCallback() {
    function->Release();
}

CASEventProviderProxy::CASEventProviderProxy(CASObjectsHolder* owner,
                                             AngelScriptEngine::CASEngine* wrapper,
                                             Core::IEventProvider* eventProvider,
                                             std::shared_ptr<SASMissedNotifications> missed)
    : CASProxyBase(owner)
    , provider(eventProvider)
    , listener(this, &CASEventProviderProxy::OnEvent)
    , scriptWrapper(wrapper)
    , engine(wrapper ? wrapper->GetScriptEngine() : nullptr)
    , missedNotifications(std::move(missed)) {
    kind = 15;
    // The proxy keeps its own reference to the engine until Invalidate gives it back. No listener
    // is registered yet: that waits for the first callback.
    if (engine)
        engine->AddRef();
}

// May run more than once, as Destroy calls it again: the list is then empty and the engine null,
// so nothing is removed or released twice. Entries are marked before the list is cleared because
// an OnEvent walk further up the stack may still hold them in its copy, and it skips the marked
// ones.
void CASEventProviderProxy::Invalidate() {
    if (provider && !callbacks.empty())
        provider->RemoveListener(&listener);
    for (const auto& callback : callbacks)
        callback->removed = true;
    callbacks.clear();
    kept.Drop();
    if (engine)
        engine->Release();
    engine = nullptr;
    scriptWrapper = nullptr;
    provider = nullptr;
}

void CASEventProviderProxy::Destroy() {
    Invalidate();
    // The block is freed without destructors: the members give their memory back here.
    std::vector<std::shared_ptr<SCallback>>().swap(callbacks);
    missedNotifications.reset();
}

namespace {

// What a list of that many registrations keeps: each one's entry, shared block and slot.
long long CallbacksBytes(std::size_t count) {
    return static_cast<long long>(count) *
           static_cast<long long>(sizeof(CASEventProviderProxy::SCallback) + 2 * sizeof(void*) +
                                  sizeof(std::shared_ptr<CASEventProviderProxy::SCallback>) + 16);
}

// What tells two callbacks apart: the delegate's object (none for a plain function) and the
// function's full declaration.
struct SCallbackIdentity {
    void* object = nullptr;
    std::string declaration;
};

// A script that names an object's method creates a new delegate each time, so the pointers of the
// one added and the one to be removed differ. Object and declaration together still match: two
// delegates for the same method of one object are equal, while the same method on another object
// is not. The object pointer is only compared and holds no reference.
SCallbackIdentity IdentifyCallback(asIScriptFunction& callback) {
    SCallbackIdentity identity;
    asIScriptFunction* function = &callback;
    if (callback.GetFuncType() == asFUNC_DELEGATE) {
        identity.object = callback.GetDelegateObject();
        function = callback.GetDelegateFunction();
    }
    if (function) {
        const char* declaration = function->GetDeclaration(true, true, true);
        identity.declaration = declaration ? declaration : "";
    }
    return identity;
}

// An event's callbacks past their bound, or one that would take the library's count of its
// function (or of the delegate's object and method) past its bound, raise instead: each holds
// them.
bool RefusesCallback(asIScriptFunction& callback, std::size_t callbacks) {
    // The count is the one before adding, so a list already at the bound refuses and never grows
    // past it.
    if (static_cast<long long>(callbacks) >= AngelScriptEngine::kMaxEventCallbacks) {
        if (asIScriptContext* context = asGetActiveContext())
            context->SetException("too many callbacks on one event");
        return true;
    }
    if (callback.GetFuncType() == asFUNC_DELEGATE) {
        asIScriptFunction* method = callback.GetDelegateFunction();
        if (method && AngelScriptEngine::RefusesMoreReferences(*method, 1))
            return true;
        return AngelScriptEngine::RefusesMoreReferences(callback.GetDelegateObject(),
                                                        callback.GetDelegateObjectType(), 1);
    }
    return AngelScriptEngine::RefusesMoreReferences(callback, 1);
}

} // namespace

// Consumes the reference that comes with the callback handle: it is released at the end on every
// path, refusals and the wrong thread included, while an accepted entry has taken a reference of
// its own.
CASEventProviderProxy& CASEventProviderProxy::AddCallback(asIScriptFunction* callback) {
    if (IsOnHolderThread()) {
        if (!provider) {
            RaiseDeadObject();
        } else if (callback && !RefusesCallback(*callback, callbacks.size()) &&
                   kept.MayHold(CallbacksBytes(callbacks.size() + 1))) {
            // Read before the push, so that the proxy's single listener is registered only when
            // the list goes from empty to one. Registering it for each callback would make one
            // event run the whole list several times.
            const bool wasEmpty = callbacks.empty();
            callbacks.push_back(std::make_shared<SCallback>(callback));
            kept.Held(CallbacksBytes(callbacks.size()));
            if (wasEmpty)
                provider->AddListener(&listener);
        }
    }
    if (callback)
        callback->Release();
    return *this;
}

CASEventProviderProxy& CASEventProviderProxy::RemoveCallback(asIScriptFunction* callback) {
    if (IsOnHolderThread()) {
        if (!provider) {
            RaiseDeadObject();
        } else if (callback) {
            const SCallbackIdentity wanted = IdentifyCallback(*callback);
            // Only the first match goes, so a callback added twice needs two removals.
            const auto found =
                std::find_if(callbacks.begin(), callbacks.end(), [&wanted](const auto& entry) {
                    const SCallbackIdentity identity = IdentifyCallback(*entry->function);
                    return identity.object == wanted.object &&
                           identity.declaration == wanted.declaration;
                });
            if (found != callbacks.end()) {
                (*found)->removed = true;
                callbacks.erase(found);
                kept.Held(CallbacksBytes(callbacks.size()));
            }
            if (callbacks.empty())
                provider->RemoveListener(&listener);
        }
    }
    if (callback)
        callback->Release();
    return *this;
}

void CASEventProviderProxy::OnEvent() {
    if (!IsModelNotificationOnEngineThread(holder, missedNotifications.get()))
        return;
    // This is a moment known to be on the scripts' thread, so whatever other threads missed since
    // the last report is logged now, even when no callback is registered.
    if (missedNotifications)
        missedNotifications->Report();
    if (!engine || !scriptWrapper || callbacks.empty())
        return;
    // A callback may add or remove callbacks, or end this proxy: the walk keeps its own copy,
    // the engine and the holder. An ended proxy marked every entry removed, so the wrapper is
    // reached only while the proxy lives.
    const std::vector<std::shared_ptr<SCallback>> snapshot = callbacks;
    // Local copies, because a callback that ends this proxy makes Invalidate set the members to
    // null.
    asIScriptEngine* running = engine;
    AngelScriptEngine::CASEngine* wrapper = scriptWrapper;
    running->AddRef();
    holder->AddRef();
    CASObjectsHolder* kept = holder;
    // One scope around the whole walk makes the callbacks share a single budget: of 2000 ms, a
    // first callback that takes 1500 leaves about 500 to the rest. Once one is stopped,
    // RunCallback answers the later ones as aborted without starting them. When the event fires
    // inside a run of the same engine, that run's budget applies instead.
    const AngelScriptEngine::CASEngine::CNotificationRun run(*wrapper);
    for (const auto& callback : snapshot) {
        if (!callback->removed)
            wrapper->RunCallback(*callback->function);
    }
    kept->Release();
    running->Release();
}

// ---- collections

CASCollectionProxy::CASCollectionProxy(CASObjectsHolder* owner,
                                       DataModel::IConstCollection* modelCollection,
                                       int elementBlockReservation, Core::ICommand* beginUpdate,
                                       Core::ICommand* endUpdate,
                                       std::shared_ptr<SASMissedNotifications> missed)
    : CASProxyBase(owner)
    , collection(modelCollection)
    , blockReservation(elementBlockReservation)
    , endUpdateCommand(endUpdate)
    , beginUpdateCommand(beginUpdate)
    , countListener(this, &CASCollectionProxy::OnCountChanged)
    , changeListener(this, &CASCollectionProxy::OnCollectionChanged)
    , missedNotifications(std::move(missed)) {
    kind = 14;
    // Both listeners are registered here and removed together in Invalidate, which clears the
    // pointer so that a second call does not remove them again.
    if (collection) {
        collection->GetCountChangingEvent().AddListener(&countListener);
        collection->GetChangedEvent().AddListener(&changeListener);
    }
}

void CASCollectionProxy::Invalidate() {
    if (collection) {
        collection->GetCountChangingEvent().RemoveListener(&countListener);
        collection->GetChangedEvent().RemoveListener(&changeListener);
        collection = nullptr;
    }
    Resize(0);
}

void CASCollectionProxy::Destroy() {
    Invalidate();
    std::vector<CASObjectsHolder*>().swap(elements);
    missedNotifications.reset();
}

// Shrinking ends the holders from the new count on, and growing makes new ones: from 5 to 3 it
// ends those at 3 and 4, from 3 to 5 it creates them. A negative count is taken as 0. The list
// owns one reference to each holder.
void CASCollectionProxy::Resize(int count) {
    const std::size_t wanted = static_cast<std::size_t>(std::max(count, 0));
    const std::size_t old = elements.size();
    for (std::size_t index = wanted; index < old; ++index) {
        CASObjectsHolder* element = elements[index];
        // The slot is cleared before the holder is ended, so that code reached from there finds
        // null, which GetElement refuses, and not a holder on its way out.
        elements[index] = nullptr;
        if (element) {
            element->InvalidateAll();
            element->Release();
        }
    }
    // New slots start as null and are filled afterwards, so a failed allocation leaves only
    // entries that the checks here and in GetElement can handle.
    elements.resize(wanted, nullptr);
    for (std::size_t index = old; index < wanted; ++index)
        elements[index] = new CASObjectsHolder(blockReservation);
}

// An index past the end and an element not yet filled raise different exceptions, and both answer
// null. On another thread it answers null without raising.
void* CASCollectionProxy::GetElement(unsigned index) const {
    if (!IsOnHolderThread())
        return nullptr;
    if (index >= elements.size()) {
        RaiseScriptException("Index out of bounds");
        return nullptr;
    }
    const CASObjectsHolder* element = elements[index];
    if (!element || !element->IsInitialized()) {
        RaiseScriptException("Uninitialized element at Index");
        return nullptr;
    }
    return element->GetRoot();
}

void CASCollectionProxy::OnCountChanged(int newCount) {
    if (!IsModelNotificationOnEngineThread(holder, missedNotifications.get())) {
        // The items from there on may be gone by the time the engine's thread hears of a change.
        int lowest = lowestMissedCount.load(std::memory_order_relaxed);
        // Keeps the smallest count that any missed notification carried: after 7, 4 and 9 it
        // stands at 4. A failed exchange reloads the current value, so the loop ends once this
        // count is stored or a value at least as low is there.
        while (newCount < lowest && !lowestMissedCount.compare_exchange_weak(
                                        lowest, newCount, std::memory_order_relaxed)) {
        }
        return;
    }
    if (beginUpdateCommand)
        beginUpdateCommand->Execute();
    // Takes the missed minimum and resets it in one step. With 8 elements, a missed 4 and a new
    // count of 10, the elements from 4 on are ended although the count rose, since their items may
    // have been replaced in between. A count that is not below the number of elements changes
    // nothing here.
    const int kept =
        std::min(newCount, lowestMissedCount.exchange(kNoMissedCount, std::memory_order_relaxed));
    if (kept < GetElementCount())
        Resize(kept);
}

// Runs the end command as the counterpart of the begin command that OnCountChanged runs, under the
// same thread rule.
void CASCollectionProxy::OnCollectionChanged() {
    if (!IsModelNotificationOnEngineThread(holder, missedNotifications.get()))
        return;
    if (endUpdateCommand)
        endUpdateCommand->Execute();
}

} // namespace Tovik::AppEngineAngelScript
