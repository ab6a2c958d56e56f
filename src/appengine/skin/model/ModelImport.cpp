/*
 * Brings the objects of one skin model into another and connects commands to metadata changes. For
 * models on one thread, ImportFrom enters the source's own object pointers under prefixed names.
 * For a worker model, AddProxy wraps each exported object in a proxy that links the target's
 * thread invoker with the worker's. Both walk the source with ForEachEntry, filter by the prefixed
 * name and gather one result without stopping at a failure. The metadata part is separate: it goes
 * through an info's factory by name, recursing into nested infos, and leaves the providers and
 * helpers it creates with the model.
 */
#include "appengine/skin/model/ModelImport.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "core/Ownership.h"
#include "core/runtime/DynamicObject.h"
#include "core/runtime/Iterator.h"
#include "core/text/ConstValueIterator.h"
#include "datamodel/capture/CallbackHelper.h"
#include "datamodel/capture/CaptureObjectMTProxy.h"
#include "datamodel/capture/ConstActionMTProxy.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/capture/NamedObjectsMTProxyFactory.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/info/Forward.h"
#include "datamodel/info/ObjectInfo.h"
#include "serialization/Serialize.h"

#include <memory>
#include <string>
#include <vector>

namespace Tovik::AppEngine {

namespace {

using System::IThreadInvoker;

// An object gain of a model named fx becomes fx.gain; with a null or empty model name it stays
// gain.
std::string PrefixedName(const ISkinModel& source, const char* name) {
    const char* prefix = source.GetName();
    if (!prefix || !*prefix)
        return name;
    return std::string(prefix) + "." + name;
}

// The filter sees the full prefixed name, so its entries must be written with the source model's
// name in front.
bool IsAccepted(ISkinModelExposure* filter, const std::string& name) {
    return !filter || filter->IsExposed(name.c_str());
}

// Walks a dictionary's objects and names in step.
template <class Visit>
void ForEachEntry(IAppObjectsDictionary& dictionary, Visit visit) {
    // Names and objects come from two separate iterators, so the pairing relies on both giving the
    // same order. If one ends early, the walk stops there and the rest is not visited; if either
    // iterator is null, nothing is.
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> objects(
        dictionary.CreateIterator());
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        dictionary.CreateNamesIterator());
    if (!objects || !names)
        return;
    for (objects->First(), names->First(); !objects->IsEnd() && !names->IsEnd();
         objects->Next(), names->Next())
        visit(names->GetValue(), objects->GetCurrent());
}

bool ImportFrom(ISkinModel& target, ISkinModel& source, IAppObjectsDictionary& from,
                ISkinModelExposure* exposure, ISkinModelExposure* exclusion) {
    IAppObjectsDictionary& to = target.GetObjects();
    bool result = true;
    ForEachEntry(from, [&](const char* name, Runtime::IDynamicObject* object) {
        const std::string prefixed = PrefixedName(source, name);
        // Null objects and filtered names are skipped without touching the result, so false means
        // that the target refused an addition.
        if (!object || !IsAccepted(exposure, prefixed))
            return;
        // The exclusion works the other way round from the exposure: a name it accepts is left
        // out, even if the exposure let it through.
        if (exclusion && exclusion->IsExposed(prefixed.c_str()))
            return;
        // The addition stands on the left of the and, so it runs even after an earlier failure;
        // swapped, the first refusal would stop all later additions. The last argument is false
        // because the object remains the source's, unlike the entry in AddWorkerEntry.
        result = to.AddObject(prefixed.c_str(), object, false) && result;
    });
    return result;
}

// The writable proxy of a capture kind when the object offers the writable interface, else the
// read-only one; false when the object is of neither.
template <class TI, class TIConst, class TInfoClass, class AddWritable, class AddConst>
bool ProxyOfKind(Runtime::IDynamicObject& object, IThreadInvoker* client, IThreadInvoker* owner,
                 bool& offered, AddWritable addWritable, AddConst addConst) {
    // The writable interface is asked for first, so an object that offers both forms gets the
    // writable proxy. The offered flag tells an object of another kind from one of this kind whose
    // proxy the target refused; both return false.
    if (auto* writable = Runtime::QueryInterface<TI>(object)) {
        offered = true;
        return addWritable(
            new DataModel::TCaptureObjectMTProxy<TI, TIConst, TInfoClass>(writable, client, owner));
    }
    if (auto* constant = Runtime::QueryInterface<TIConst>(object)) {
        offered = true;
        return addConst(new DataModel::TConstCaptureObjectMTProxy<TIConst, TInfoClass>(
            constant, client, owner));
    }
    return false;
}

// The proxy of the first kind the object offers, in the order surface, curve, custom property,
// action, parameter, string, added to the target; true for an object of none of them.
bool AddProxy(ISkinModel& target, const char* name, Runtime::IDynamicObject& object,
              ISkinModelExposure* exposure, IThreadInvoker* client, IThreadInvoker* owner) {
    using namespace DataModel;
    using namespace DataModel::Objects;
    // The kinds are tried one after another and the first match ends the search, so an object of
    // several kinds gets one proxy, and a refusal does not lead to a try as a later kind. The flag
    // is only ever set, never reset, so it can be shared by all the attempts.
    bool offered = false;
    bool added = ProxyOfKind<ICaptureSurface, IConstCaptureSurface, CSurfaceInfo>(
        object, client, owner, offered,
        [&](auto* proxy) { return target.AddSurfaceProxy(name, proxy, exposure, true); },
        [&](auto* proxy) { return target.AddConstSurfaceProxy(name, proxy, exposure, true); });
    if (offered)
        return added;
    added = ProxyOfKind<ICaptureCurve, IConstCaptureCurve, CCurveInfo>(
        object, client, owner, offered,
        [&](auto* proxy) { return target.AddCurveProxy(name, proxy, exposure, true); },
        [&](auto* proxy) { return target.AddConstCurveProxy(name, proxy, exposure, true); });
    if (offered)
        return added;
    added = ProxyOfKind<ICaptureCustomProperty, IConstCaptureCustomProperty, CCustomPropertyInfo>(
        object, client, owner, offered,
        [&](auto* proxy) { return target.AddPropertyProxy(name, proxy, exposure, true); },
        [&](auto* proxy) { return target.AddConstPropertyProxy(name, proxy, exposure, true); });
    if (offered)
        return added;
    // Actions are queried directly because only their const interface is used here, which leaves
    // no writable form to choose.
    if (auto* action = Runtime::QueryInterface<IConstAction>(object))
        return target.AddActionProxy(name, new CConstActionMTProxy(action, client, owner), exposure,
                                     true);
    added = ProxyOfKind<ICaptureParam, IConstCaptureParam, CParamInfo>(
        object, client, owner, offered,
        [&](auto* proxy) { return target.AddParamProxy(name, proxy, exposure, true); },
        [&](auto* proxy) { return target.AddConstParamProxy(name, proxy, exposure, true); });
    if (offered)
        return added;
    added = ProxyOfKind<ICaptureString, IConstCaptureString, CStringInfo>(
        object, client, owner, offered,
        [&](auto* proxy) { return target.AddStringProxy(name, proxy, exposure, true); },
        [&](auto* proxy) { return target.AddConstStringProxy(name, proxy, exposure, true); });
    // An object of no known kind counts as success, so it does not turn the result of the whole
    // exposure false.
    return offered ? added : true;
}

bool AddWorkerEntry(ISkinModel& target, ISkinModel& worker) {
    // The entry carries two interfaces with different ownership: the proxy factory is created here
    // and goes with the entry, while the worker model is only borrowed and must not be deleted
    // with it.
    auto entry = std::make_unique<Runtime::CDynamicObject>(2);
    entry->AddInterface(new Core::TOwnership<Runtime::INamedObjectsFactory>(
                            new DataModel::Objects::CNamedObjectsMTProxyFactory(
                                &worker.GetObjects(), worker.GetThreadInvoker()),
                            true),
                        Runtime::TTypeInfoTraits<Runtime::INamedObjectsFactory>::GUID);
    entry->AddInterface(new Core::TOwnership<ISkinModel>(&worker, false),
                        Runtime::TTypeInfoTraits<ISkinModel>::GUID);
    // The entry was made here, so it is released and passed on with the ownership argument true.
    return target.GetObjects().AddObject(worker.GetName(), entry.release(), true);
}

// The metadata factory hands out untyped pointers, so each cast below is right only if the
// identifier passed names the type cast to. An object is given back with the identifier it was
// created with.
constexpr const char* kSerializableGUID = "{4D6801CB-A793-4C49-ABD4-A1DC158287FA}";
constexpr const char* kEventProviderGUID = "{DC3A7CEB-F679-4717-9E05-43AA308C0208}";
constexpr const char* kObjectInfoGUID = "{F72B56FD-F79E-4C90-9E81-D9C03EF13B48}";

void ConnectCommand(ISkinModel& model, Core::IValueChangedEventProvider& provider,
                    Core::ICommand* command) {
    if (!command)
        return;
    // The helper does the listening, so it must live as long as the connection; the adapter lets
    // the model hold it among its owned objects.
    model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<CoreUtilities::CCallbackHelper>(
        new CoreUtilities::CCallbackHelper(provider.GetValueChangedEvent(), *command)));
}

} // namespace

bool ImportModelObjects(ISkinModel& target, ISkinModel& source, ISkinModelExposure* exposure) {
    return ImportFrom(target, source, source.GetExportedObjects(), exposure, nullptr);
}

bool ImportAllModelObjects(ISkinModel& target, ISkinModel& source, ISkinModelExposure* exposure,
                           ISkinModelExposure* exclusion) {
    return ImportFrom(target, source, source.GetObjects(), exposure, exclusion);
}

bool ExposeWorkerModel(ISkinModel& target, ISkinModel& worker, ISkinModelExposure* exposure) {
    IThreadInvoker* owner = worker.GetThreadInvoker();
    const char* name = worker.GetName();
    bool result = true;
    // The worker's own entry and its exported objects are filtered separately. With a worker named
    // dsp and a filter that accepts only dsp.level, no dsp entry is made but the proxy dsp.level
    // still is. A worker without a name gets no entry, and its objects are tested under their bare
    // names.
    if (name && *name && IsAccepted(exposure, name))
        result = AddWorkerEntry(target, worker);

    // The client is the thread that will use the proxies, the owner the thread the real objects
    // belong to; swapping the two would send calls to the wrong side.
    IThreadInvoker* client = target.GetThreadInvoker();
    ForEachEntry(
        worker.GetExportedObjects(), [&](const char* objectName, Runtime::IDynamicObject* object) {
            const std::string prefixed = PrefixedName(worker, objectName);
            if (!object || !IsAccepted(exposure, prefixed))
                return;
            result = AddProxy(target, prefixed.c_str(), *object, exposure, client, owner) && result;
        });
    return result;
}

void RemoveModelObjects(ISkinModel& target, ISkinModel& source) {
    IAppObjectsDictionary& theirs = source.GetObjects();
    IAppObjectsDictionary& ours = target.GetObjects();
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        theirs.CreateNamesIterator());
    if (!names)
        return;
    // Collected first: removing from the target could touch the source (the same dictionary
    // when a model removes its own objects).
    std::vector<std::string> doomed;
    for (names->First(); !names->IsEnd(); names->Next()) {
        const char* name = names->GetValue();
        Runtime::IDynamicObject* object = ours.GetObject(name);
        // The null test matters: a name that gives null on both sides would otherwise compare
        // equal and be removed.
        if (object && object == theirs.GetObject(name))
            doomed.emplace_back(name);
    }
    // The names were copied into strings, so they stay valid whatever the removals do to the
    // dictionaries.
    for (const std::string& name : doomed)
        target.RemoveObject(name.c_str());
}

void HandOverValueChangedEventProvider(ISkinModel& model,
                                       Core::IValueChangedEventProvider* provider) {
    model.AddOwnedObject(
        new CoreUtilities::TDestroyAdapter<Core::IValueChangedEventProvider>(provider));
}

void* CreateClientMetadataItem(Runtime::INamedObjectsFactory& factory, const char* name,
                               const char* interfaceGUID, IThreadInvoker* client) {
    // Only the shared metadata type can use the client; for any other factory it is dropped and
    // the plain item is returned.
    if (auto* shared = dynamic_cast<DataModel::Objects::CMTSharedMetadata*>(&factory))
        return shared->CreateClientObject(name, interfaceGUID, client);
    return factory.CreateObject(name, interfaceGUID);
}

void ConnectMetadataChangeCommands(ISkinModel& model, const DataModel::IConstObjectInfo& info,
                                   Core::ICommand* first, Core::ICommand* second) {
    // This also spares the walk, which would otherwise create providers that nothing listens to.
    if (!first && !second)
        return;
    // Descriptions hand out their metadata as const; making an object leaves the set unchanged.
    auto* factory = const_cast<Runtime::IClonableNamedObjectsFactory*>(info.GetObjectsFactory());
    // A description without a metadata factory ends the recursion here, as does an empty set of
    // names in the loop below.
    if (!factory)
        return;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        factory->CreateNamesIterator());
    if (!names)
        return;
    for (names->First(); !names->IsEnd(); names->Next()) {
        const char* name = names->GetValue();
        // Only serializable values: the test object goes at once.
        void* serializable = factory->CreateObject(name, kSerializableGUID);
        // A name that is not serializable is skipped completely, so metadata nested under it is
        // not visited either.
        if (!serializable)
            continue;
        factory->DestroyObject(serializable, kSerializableGUID);

        // The commands are the model's: they run on its thread, whichever thread changes the
        // value (a state read on the host's thread, a filter renaming itself).
        if (auto* provider =
                static_cast<Core::IValueChangedEventProvider*>(CreateClientMetadataItem(
                    *factory, name, kEventProviderGUID, model.GetThreadInvoker()))) {
            // One provider serves both commands, and each non-null command gets a helper of its
            // own. A name that yields no provider is still examined for nested metadata.
            HandOverValueChangedEventProvider(model, provider);
            ConnectCommand(model, *provider, first);
            ConnectCommand(model, *provider, second);
        }
        if (auto* nested = static_cast<DataModel::IConstObjectInfo*>(
                factory->CreateObject(name, kObjectInfoGUID))) {
            // The nested info is destroyed only after the recursion returns, because the walk
            // inside reads its factory.
            ConnectMetadataChangeCommands(model, *nested, first, second);
            factory->DestroyObject(nested, kObjectInfoGUID);
        }
    }
}

} // namespace Tovik::AppEngine
