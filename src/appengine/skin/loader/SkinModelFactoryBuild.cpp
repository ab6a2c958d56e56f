// The build sequence that runs at the end of a model document's MODEL element.

#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/collections/SkinCollection.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "core/log/MessageLog.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/capture/persistence/ModelState.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Tovik::AppEngine {

namespace {

// Calls visit with every name and object of the dictionary, in the dictionary's order. The
// names are gathered first, so a visit that changes another dictionary is safe.
void ForEachObject(const IAppObjectsDictionary& objects,
                   const std::function<void(const char*, Runtime::IDynamicObject*)>& visit) {
    // A null iterator means there is nothing to visit. Each object is looked up by name only when
    // its turn comes, so one that an earlier visit removed comes back null and is skipped.
    std::vector<Core::CCharString> names;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> it(objects.CreateNamesIterator());
    if (!it)
        return;
    for (it->First(); !it->IsEnd(); it->Next())
        names.emplace_back(it->GetValue());
    for (const Core::CCharString& name : names) {
        if (Runtime::IDynamicObject* object = objects.GetObject(name))
            visit(name, object);
    }
}

} // namespace

// With m_buildAtDocumentEnd set, the end tag reports success and builds nothing, so the sequence
// has to be started elsewhere. Otherwise the result of the whole build becomes the result of this
// end handler.
bool CSkinModelFactory::EndModel() {
    return m_buildAtDocumentEnd || RunBuildSequence();
}

// Needs a non-null m_outerModel, which RunBuildSequence checks before the call. AddObject stands
// to the left of &&, so a name that the outer dictionary refuses turns the result false but the
// names after it are still added.
bool CSkinModelFactory::PublishInOuterModel() {
    bool result = true;
    IAppObjectsDictionary& outer = m_outerModel->GetObjects();
    ForEachObject(m_targetModel->GetObjects(),
                  [&](const char* name, Runtime::IDynamicObject* object) {
                      result = outer.AddObject(name, object, false) && result;
                  });
    return result;
}

bool CSkinModelFactory::PreCompileCollections() {
    bool result = true;
    // PreCompile is called before result is tested, so one failure does not stop the rest:
    // outcomes of true, false, true make three calls and return false.
    for (DataModel::IConstCollection* collection : m_pendingCollections)
        result = collection->PreCompile() && result;
    return result;
}

// Reads m_pendingCollections without changing it, so it has to run before RunBuildSequence clears
// that list.
void CSkinModelFactory::DiscardPrototypes() {
    // Every prototype is disconnected before the first is deleted: a prototype may hold
    // objects that another one's links still reach.
    std::vector<CSkinCollectionBase*> collections;
    // Pending entries that are not CSkinCollectionBase fail the cast and are left out of both
    // loops below.
    for (DataModel::IConstCollection* collection : m_pendingCollections) {
        if (auto* skinCollection = dynamic_cast<CSkinCollectionBase*>(collection))
            collections.push_back(skinCollection);
    }
    for (CSkinCollectionBase* collection : collections)
        collection->DisconnectPrototype();
    for (CSkinCollectionBase* collection : collections)
        collection->DiscardPrototype();
}

// Gathers the objects that scripts may name into a temporary dictionary, which lives only until
// PrepareObjectTypes returns. StoreObjects has not run yet in the sequence, so this build's
// exposed objects are not yet among the exported ones and are picked from the model's own
// dictionary by name.
bool CSkinModelFactory::PreCompileScriptModel(IAppScriptEngine& engine) {
    ISkinModel& model = GetEffectiveModel();
    CAppObjectsDictionary scriptObjects(nullptr);
    ForEachObject(model.GetObjects(), [&](const char* name, Runtime::IDynamicObject* object) {
        if (m_exposedObjects->IsExposed(name))
            scriptObjects.AddObject(name, object, false);
    });
    // Objects that the model already exports are added without asking m_exposedObjects. The result
    // of AddObject is ignored in both passes, so a name found in both does not fail the step.
    ForEachObject(model.GetExportedObjects(),
                  [&](const char* name, Runtime::IDynamicObject* object) {
                      scriptObjects.AddObject(name, object, false);
                  });
    return engine.PrepareObjectTypes(scriptObjects, m_log);
}

// Reads names from the target model but records them in the effective model. The two checks are
// independent: a name that is both persistent and exposed is recorded twice, once in each list,
// and a name that is neither is passed over.
bool CSkinModelFactory::StoreObjects() {
    ISkinModel& model = GetEffectiveModel();
    ForEachObject(m_targetModel->GetObjects(),
                  [&](const char* name, Runtime::IDynamicObject* object) {
                      if (m_persistentObjects.IsExposed(name))
                          model.AddPersistentObject(name, object, true);
                      if (m_exposedObjects->IsExposed(name))
                          model.AddExportedObject(name, object);
                  });
    // A model without a script engine is finished once its objects are recorded, and that counts
    // as success.
    IAppScriptEngine* engine = model.GetExistingScriptEngine();
    if (!engine)
        return true;
    bool result = true;
    // Only the outermost model builds the script objects, and it does so from the exported objects
    // recorded just above, so that loop must come first. A nested model goes straight to
    // compiling. A failed BuildObjects does not prevent CompileScripts from running, but the
    // result stays false.
    if (!m_outerModel) {
        Log(2, "Building Script Model...");
        result = engine->BuildObjects(model.GetExportedObjects(), nullptr) && result;
    }
    Log(2, "Compiling Scripts...");
    result = engine->CompileScripts(m_log) && result;
    return result;
}

bool CSkinModelFactory::RunLinkCommands() {
    // Taken first, as RunCommands does: a command that queues another leaves it for the next run.
    TCommandList<LinkCommand> commands = std::exchange(m_linkCommands, {});
    // The line numbers are taken together with the commands so that index i means the same command
    // in both. A link queued during the run goes into the two emptied members, which again start
    // level.
    const std::vector<int> lines = std::exchange(m_linkLines, {});
    bool result = true;
    // Abandonment is tested before each command, since the one before it may have caused it. The
    // break skips the remaining commands, but they still reach ClearCommands below.
    for (std::size_t i = 0; i < commands.size(); ++i) {
        if (IsAbandoned())
            break;
        // Holds the document line of the running command while it executes and goes back to 0
        // after the loop. A command without a recorded line also gets 0.
        m_runningLinkLine = i < lines.size() ? lines[i] : 0;
        result = commands[i]->Execute() && result;
    }
    m_runningLinkLine = 0;
    ClearCommands(commands);
    return result && !IsAbandoned();
}

// Runs the steps in a fixed order and gathers their outcome in result. A failed step does not end
// the sequence: later steps still run, except the collection count commands, which need every
// earlier step to have succeeded. Only abandonment stops it early.
bool CSkinModelFactory::RunBuildSequence() {
    // Checked after each step that may run a script: the rest is not run once the build is
    // abandoned.
    const auto abandoned = [this] {
        // Does the cleanup as well as the test, so a caller that gets true must return at once and
        // not call Clean again.
        if (!IsAbandoned())
            return false;
        Log(2, "Build abandoned: what it builds into went");
        m_pendingCollections.clear();
        Clean();
        return true;
    };
    bool result = true;
    if (m_outerModel)
        result = PublishInOuterModel() && result;

    Log(2, "Pre-Linking objects (managing dynamic collections)...");
    result = RunCommands(m_preLinkCommands) && result;

    // A nested model's collections are pre-compiled by the model that holds it, unless this
    // build is only a pre-compilation.
    if (!m_outerModel || m_preCompileOnly) {
        // An outermost full build does everything in this block. An outermost pre-compilation does
        // the same but keeps the prototypes. A nested pre-compilation only pre-compiles its
        // collections and empties the list. A nested full build skips the block and leaves
        // m_pendingCollections as it is.
        Log(2, "Pre-Compiling Collections...");
        result = PreCompileCollections() && result;
        IAppScriptEngine* engine = GetEffectiveModel().GetExistingScriptEngine();
        if (engine && !m_outerModel) {
            Log(2, "Pre-Compiling Script Model...");
            result = PreCompileScriptModel(*engine) && result;
        }
        // Prototypes are given up only after the collections and the script types have been
        // pre-compiled, and before the list that leads to them is cleared.
        if (!m_preCompileOnly)
            DiscardPrototypes();
        m_pendingCollections.clear();
    }
    if (abandoned())
        return false;

    if (!m_preCompileOnly) {
        Log(2, "Storing objects information...");
        result = StoreObjects() && result;
        if (abandoned())
            return false;
    }

    Log(2, "Setting up collections count...");
    // The commands run only in a full build with no failure so far; otherwise they are dropped
    // unrun. Unlike the other steps, what RunCommands returns is not added to result.
    if (!m_preCompileOnly && result)
        RunCommands(m_collectionCountCommands, GetAliveFlag());
    else
        ClearCommands(m_collectionCountCommands);
    if (abandoned())
        return false;

    Log(2, "Linking objects...");
    // Links are run in a pre-compilation too, and also after an earlier step has failed.
    result = RunLinkCommands() && result;
    if (abandoned())
        return false;

    Log(2, "Executing Post Build Commands");
    result = RunCommands(m_postBuildCommands, GetAliveFlag()) && result;

    Log(2, "Cleaning...");
    Clean();
    // Clean has just run, so the flag is read directly here instead of through the lambda, which
    // would clean a second time.
    if (IsAbandoned())
        return false;

    // The state is applied before the model is enabled. Neither step looks at result, so a build
    // that had errors still gets its state and is still enabled. Both use members after Clean,
    // which therefore has to leave m_initialState and m_targetModel usable.
    if (m_initialState && !m_preCompileOnly)
        m_targetModel->SetState(*m_initialState);
    // Abandonment is tested again because SetState may have brought it about, and once more in the
    // return value for the same reason after SetEnabled.
    if (m_enableAfterBuild && !m_preCompileOnly && !IsAbandoned())
        m_targetModel->SetEnabled(true);
    return result && !IsAbandoned();
}

} // namespace Tovik::AppEngine
