/*
 * Drives the load of a model document over a borrowed reader: it sets up the handlers and
 * variables of a pass, parses the file, and drops the queued work when a load fails. A pre-parse
 * records what the document needs in the effective model's exposure lists, and the build pass then
 * works from those lists. The pre-parsed flag links the two passes and lasts until Clean.
 * Variables are kept in a table of the loader's own and copied to the reader before each pass.
 */
#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/loader/ModelActionRegistry.h"
#include "appengine/skin/loader/ModelTags.h"
#include "appengine/skin/model/ScriptEngine.h"
#include "core/log/MessageLog.h"
#include "datamodel/capture/persistence/ModelState.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace Tovik::AppEngine {

namespace {

const char* const kFatalParseError = "Fatal error: model parsing failed";

// The largest finite double in fixed notation: 309 digits, a point and six zeros.
std::string FormatParamMax() {
    // log10(DBL_MAX) is about 308.25, so the buffer gets 626 characters, ample for the 316 of the
    // text and its terminator; the resize then cuts it to the length written.
    std::string text(static_cast<std::size_t>(std::log10(DBL_MAX) * 2 + 10), '\0');
    const int length = std::snprintf(text.data(), text.size(), "%f", DBL_MAX);
    text.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
    return text;
}

} // namespace

// The outer model is settled first because it decides which model's dictionary and lists are used.
// The reader's variables are imported before the three built-in ones, so the built-in values are
// set last.
CSkinModelFactory::CSkinModelFactory(Core::IMessageLog* log, CSkinParser* reader,
                                     ISkinModel* targetModel, ISkinModel* outerModel)
    : m_log(log)
    , m_reader(reader)
    , m_targetModel(targetModel) {
    SetOuterModel(outerModel);
    // A model that hands its objects to an outer model uses the outer model's engine.
    if (!outerModel) {
        if (IAppScriptEngineFactory* engines = GetDefaultAppScriptEngineFactory())
            m_targetModel->SetScriptEngineFactory(engines);
    }
    ImportVariablesFromReader();
    m_variables.SetAttribute("_PARAM_MAX_", FormatParamMax().c_str());
    char maxInt[32];
    // 2^53 is 9007199254740992; up to there a double holds each whole number exactly, while 2^53 +
    // 1 can no longer be represented.
    std::snprintf(maxInt, sizeof maxInt, "%llu", 1ull << 53);
    m_variables.SetAttribute("_PARAM_MAX_INT_", maxInt);
    m_variables.SetAttribute("_TIML_VERSION_", kModelTags[kTimlVersionTag]);
    RegisterModelActionFactories();
    RegisterBuildHandlers();
}

// Queued commands go first, while both tables of action factories are still filled.
CSkinModelFactory::~CSkinModelFactory() {
    Clean();
    m_customActions.Clear();
    m_modelActions.Clear();
}

// Caches pointers into the effective model, so call it before a pass starts: names already
// recorded stay in the lists of the model that was effective then. Null makes the target model
// effective again.
void CSkinModelFactory::SetOuterModel(ISkinModel* outerModel) {
    m_outerModel = outerModel;
    m_targetWatcher = nullptr; // it watches the previous dictionary
    m_groupNesting = nullptr;
    ISkinModel& effective = GetEffectiveModel();
    m_objects = &effective.GetObjects();
    m_requiredObjects = effective.GetObjectFilter();
    m_exposedObjects = effective.GetExportList();
}

IAppScriptEngineFactory*
CSkinModelFactory::SetScriptEngineFactory(IAppScriptEngineFactory* factory) {
    return GetEffectiveModel().SetScriptEngineFactory(factory);
}

void CSkinModelFactory::SetInitialModelState(std::unique_ptr<CModelState> state) {
    m_initialState = std::move(state);
}

// Leaves the loader without a state, so later builds apply none unless a new one is set.
std::unique_ptr<CModelState> CSkinModelFactory::ReleaseInitialModelState() {
    return std::move(m_initialState);
}

IAppScriptEngine* CSkinModelFactory::GetScriptEngine() {
    return GetEffectiveModel().GetScriptEngine();
}

IAppScriptEngine* CSkinModelFactory::GetExistingScriptEngine() {
    return GetEffectiveModel().GetExistingScriptEngine();
}

int CSkinModelFactory::NextScriptSection(const char* file) {
    // A file seen for the first time gets a zero entry, so successive calls answer 0, 1, 2 until
    // Clean empties the map.
    return m_scriptSections[Core::CCharString(file)]++;
}

// ---- loading ------------------------------------------------------------------------------

void CSkinModelFactory::PreparePass(void (CSkinModelFactory::*registerHandlers)()) {
    m_reader->ResetElementHandlers();
    m_reader->SetRootElement(kModelTags[kModelElement]);
    (this->*registerHandlers)();
    // Copied at the start of each pass, so a variable set between the passes still reaches the
    // reader.
    ApplyVariablesToReader();
}

bool CSkinModelFactory::PreParseModel(const char* path) {
    m_reader->ResetElementHandlers();
    m_reader->SetRootElement(kModelTags[kModelElement]);
    Log(2, "Pre-Parsing the model...");
    RegisterPreParseHandlers();
    ApplyVariablesToReader();
    // The result is remembered so that a later ParseModel does not repeat the pass; a failed pass
    // leaves the flag false.
    m_preParsed = m_reader->ParseFile(path);
    return m_preParsed;
}

// With preParseFirst, a pre-parse that already succeeded is reused, otherwise one runs now and its
// failure ends the load. Without it, an earlier pre-parse still counts, and only a load that had
// none requires everything.
bool CSkinModelFactory::ParseModel(const char* path, bool preParseFirst) {
    if (preParseFirst) {
        if (!m_preParsed && !PreParseModel(path)) {
            Log(0, kFatalParseError);
            Clean();
            return false;
        }
    } else if (!m_preParsed) {
        // Without the pre-parse pass nobody said what is required: everything is.
        m_requiredObjects->Expose("*");
    }
    Log(2, "Parsing the model...");
    // Needed even though the constructor registered these handlers, since a pre-parse has replaced
    // them with its own.
    PreparePass(&CSkinModelFactory::RegisterBuildHandlers);
    // The build pass of a pre-parsed load reads the built-in folders its pre-parse found.
    if (m_preParsed)
        m_reader->ContinueLoad();
    if (!m_reader->ParseFile(path)) {
        Log(0, kFatalParseError);
        // A parse that stopped before the end of MODEL leaves its commands queued; they point
        // at objects of this load, which the caller may discard, so they never run.
        Clean();
        return false;
    }
    return true;
}

// Also makes the next ParseModel start afresh, because the pre-parsed flag falls. The names
// recorded in the effective model's required and exposed lists are not touched.
void CSkinModelFactory::Clean() {
    m_persistentObjects.Clear();
    m_preParsed = false;
    m_scriptSections.clear();
    ClearCommands(m_preLinkCommands);
    ClearCommands(m_collectionCountCommands);
    ClearCommands(m_linkCommands);
    // Runs parallel to the link commands, one line per command, so the two must be emptied
    // together.
    m_linkLines.clear();
    // Post-build commands that no build ran would otherwise outlive their load.
    ClearCommands(m_postBuildCommands);
    m_targetWatcher = nullptr; // the model keeps it
    m_groupNesting = nullptr;  // so does it
}

// ---- action factories and variables -------------------------------------------------------

bool CSkinModelFactory::AddCustomActionFactory(const char* name, ICustomActionFactory* factory,
                                               bool owned) {
    // The log is handed over before the factory enters the table; a null factory skips this step
    // and is left to Add to judge.
    if (factory)
        factory->SetMessageLog(m_log);
    return m_customActions.Add(name, factory, owned, this);
}

bool CSkinModelFactory::RemoveCustomActionFactory(const char* name) {
    return m_customActions.Remove(name);
}

bool CSkinModelFactory::AddModelActionFactory(const char* name, ICustomActionFactory* factory,
                                              bool owned) {
    if (factory)
        factory->SetMessageLog(m_log);
    return m_modelActions.Add(name, factory, owned, this);
}

void CSkinModelFactory::RegisterModelActionFactories() {
    // The maker runs once per entry for each loader, so loaders do not share factories; the table
    // owns the new one.
    for (std::size_t i = 0; i < GetModelActionFactoryCount(); ++i)
        AddModelActionFactory(GetModelActionFactoryName(i), GetModelActionFactoryMaker(i)(), true);
}

void CSkinModelFactory::SetVariable(const char* name, const char* value) {
    // Changes only the loader's table; the reader sees the value at the next
    // ApplyVariablesToReader.
    m_variables.SetAttribute(name, value);
}

namespace {

// Names and values come from two separate iterators advanced in step, so a pair is formed by
// position. The walk ends with the shorter one, and nothing is copied if either iterator is null.
void CopyVariables(const Containers::IConstNamedAttributes& from,
                   const std::function<void(const char*, const char*)>& set) {
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(from.CreateNamesIterator());
    std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
        from.CreateValuesIterator());
    if (!names || !values)
        return;
    for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd();
         names->Next(), values->Next())
        set(names->GetValue(), values->GetValue());
}

} // namespace

// Takes a snapshot: variables the reader gains afterwards stay unknown here until this is called
// again.
void CSkinModelFactory::ImportVariablesFromReader() {
    CopyVariables(m_reader->GetContext().variables, [this](const char* name, const char* value) {
        m_variables.SetAttribute(name, value);
    });
}

void CSkinModelFactory::ApplyVariablesToReader() {
    CopyVariables(m_variables, [this](const char* name, const char* value) {
        m_reader->SetVariable(name, value);
    });
}

void CSkinModelFactory::Log(int type, const char* text) const {
    // Without a log the message is dropped, and loading goes on the same way.
    if (m_log)
        m_log->LogMessage(type, text, 0);
}

} // namespace Tovik::AppEngine
