// The main module and the fragments: sections added and built, texts checked by the script check
// program before the library compiles them, the compile lock, and compiled functions let go. Apart
// from the wrapper because every text a script gives the compiler passes through here.

#include "scripting/engine/ASEngine.h"

#include "appengine/skin/loader/SkinModelFactory.h"
#include "scripting/check/ScriptCheck.h"
#include "scripting/engine/ASEngineParts.h"
#include "scripting/engine/CollectorGate.h"
#include "scripting/engine/RunBudget.h"
#include "system/Clock.h"

#include <angelscript.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scripthelper.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

constexpr const char* kLocalScriptName = "_LocalScript_";

// One module's sections together: compiling them is native work as one text's is, so they may
// hold what one skin file may. The include directives are bounded too, as the builder follows
// them recursively and each costs a look at the disk.
constexpr std::size_t kMaxModuleTextBytes = AppEngine::CSkinModelFactory::kMaxFileTextBytes;
constexpr unsigned kMaxModuleIncludes = 256;

// Compiling is native work that no guard interrupts: a script could stall its thread by having
// megabytes compiled that it built. A text longer than a skin file may be is refused, reported
// as an error of its section.
bool RefusesLongText(asIScriptEngine& engine, const char* section, const char* code) {
    if (!code || std::strlen(code) <= AppEngine::CSkinModelFactory::kMaxFileTextBytes)
        return false;
    const std::string text = "script text longer than " +
                             std::to_string(AppEngine::CSkinModelFactory::kMaxFileTextBytes >> 20) +
                             " MiB: not compiled";
    engine.WriteMessage(section, 0, 0, asMSGTYPE_ERROR, text.c_str());
    return true;
}

// A compile of this much text that the budgets of the runs under way on this thread cannot hold is
// refused before the library's compiler starts, reported as an error of its section.
bool RefusesCompileOfText(asIScriptEngine& engine, const char* section, std::size_t textBytes,
                          long long compileBytes) {
    if (!RefusesScriptRequest(static_cast<std::size_t>(compileBytes)))
        return false;
    const std::string text = "compiling " + std::to_string((textBytes + 1023) >> 10) +
                             " KiB of script text needs more memory than the skin's scripts have "
                             "left: not compiled";
    engine.WriteMessage(section, 0, 0, asMSGTYPE_ERROR, text.c_str());
    return true;
}

// A compile that took the runs under way on this thread past their budget is undone by the
// caller: nothing it made stays held.
bool CompileWentPastTheBudget(asIScriptEngine& engine, const char* section) {
    if (!RunsPastTheirBudget())
        return false;
    engine.WriteMessage(section, 0, 0, asMSGTYPE_ERROR,
                        "compiling this script took the skin's scripts past their memory budget: "
                        "not compiled");
    return true;
}

// The code as the body of a parameterless function _LocalScript_ returning the type (void for
// 0): the code stands on lines of its own, so its first line is the text's second.
std::string LocalScriptText(asIScriptEngine& engine, const char* code, int returnTypeId) {
    std::string text = returnTypeId ? engine.GetTypeDeclaration(returnTypeId, true) : "void";
    text += " _LocalScript_() {\n";
    text += code ? code : "";
    text += "\n;}";
    return text;
}

} // namespace

asIScriptFunction* CompileLocalScript(CASEngine& wrapper, asIScriptEngine& engine, const char* code,
                                      int returnTypeId, asIScriptModule* module,
                                      const char* sectionName, int line) {
    const char* section = sectionName && *sectionName ? sectionName : kLocalScriptName;
    if (RefusesLongText(engine, section, code))
        return nullptr;
    const std::string text = LocalScriptText(engine, code, returnTypeId);
    // Making a module may discard the one that held the type: hold it until the module is there.
    asITypeInfo* heldType = nullptr;
    if (returnTypeId & asTYPEID_MASK_OBJECT) {
        heldType = engine.GetTypeInfoById(returnTypeId);
        if (heldType)
            heldType->AddRef();
    }
    if (!module)
        module = engine.GetModule(kLocalScriptName, asGM_ALWAYS_CREATE);
    if (heldType)
        heldType->Release();
    if (!module)
        return nullptr;
    if (!wrapper.MayCompileFragment(section, text, line - 1))
        return nullptr;
    if (RefusesCompileOfText(engine, section, text.size(), CompileBytesForText(text)))
        return nullptr;
    asIScriptFunction* function = nullptr;
    int compiled = 0;
    {
        const std::unique_lock lock = wrapper.LockCompile(section);
        if (!lock.owns_lock())
            return nullptr;
        const CCountedCompile compile;
        compiled = module->CompileFunction(section, text.c_str(), line - 1, 0, &function);
    }
    if (compiled < 0 || !function)
        return nullptr;
    if (CompileWentPastTheBudget(engine, section)) {
        wrapper.LetGoOfCompiled(*function);
        return nullptr;
    }
    return function;
}

void CASEngine::ReleaseFragments() {
    // Fragments that outlive their module must never reach it: their functions go first, and the
    // fragments are dead from now on.
    std::vector<asIScriptFunction*> functions;
    {
        const std::lock_guard lock(m_fragments->mutex);
        for (CASScript* fragment : m_fragments->live)
            functions.push_back(fragment->Die());
        m_fragments->live.clear();
    }
    for (asIScriptFunction* function : functions)
        LetGoOfCompiled(*function);
    // A sweep that cannot wait for a compile on a script thread leaves them to the next.
    if (const std::unique_lock lock = LockCompile(nullptr); lock.owns_lock())
        ReleaseLetGo(false);
}

void CASEngine::LetGoOfCompiled(asIScriptFunction& function) {
    const std::lock_guard lock(m_fragments->mutex);
    m_fragments->letGo.push_back(&function);
}

void CASEngine::ReleaseLetGo(bool all) {
    std::vector<asIScriptFunction*> functions;
    {
        const std::lock_guard lock(m_fragments->mutex);
        functions.swap(m_fragments->letGo);
    }
    // Released outside the fragments' lock: a release may end script objects that end other
    // fragments.
    std::vector<asIScriptFunction*> held;
    for (asIScriptFunction* function : functions) {
        // The library tells a function's references only as it counts one more.
        const bool ours = function->AddRef() == 2;
        function->Release();
        if (all || ours)
            function->Release();
        else
            held.push_back(function);
    }
    const std::lock_guard lock(m_fragments->mutex);
    m_fragments->letGo.insert(m_fragments->letGo.end(), held.begin(), held.end());
}

bool CASEngine::PrepareModule() {
    // Only the engine's own thread makes the module.
    if (m_mainModule || !OnOwnerThread())
        return m_mainModule != nullptr;
    if (!m_engine || !m_builder || m_builder->StartNewModule(m_engine, nullptr) < 0)
        return false;
    {
        const std::lock_guard lock(m_checkMutex);
        m_check->StartModule();
    }
    m_mainModule = m_builder->GetModule();
    return m_mainModule != nullptr;
}

int CASEngine::AddFileSection(const std::string& path, std::string* sectionName) {
    // Named by the absolute path, as the builder names the files it reads.
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(path, error).lexically_normal();
    if (error)
        return -1;
    // Every file comes once however it is reached: links to a folder would otherwise let a few
    // files include each other along ever longer paths.
    const std::filesystem::path real = std::filesystem::canonical(absolute, error);
    const std::string key = error ? absolute.string() : real.string();
    {
        const std::lock_guard lock(m_checkMutex);
        if (m_check->moduleFiles.count(key))
            return 0;
    }
    // Only regular files of a bounded size: a FIFO or a device named by a script must neither
    // block nor exhaust the thread.
    std::unique_ptr<char[]> text;
    if (!AppEngine::CSkinModelFactory::ReadFileText(absolute.c_str(), text, m_messageLog))
        return -1;
    const char* code = text ? text.get() : "";
    if (!MayAddModuleText(absolute.c_str(), code))
        return -1;
    // The check program compiles the bytes read here, never the file again. A file that could
    // not be read is tried again where another directive names it, and fails there too.
    {
        const std::lock_guard lock(m_checkMutex);
        m_check->moduleFiles.insert(key);
        m_check->pending.files[absolute.string()] = code;
    }
    if (sectionName)
        *sectionName = absolute.string();
    return m_builder->AddSectionFromMemory(absolute.c_str(), code, 0, 0);
}

bool CASEngine::MayAddModuleText(const char* section, const char* code) {
    const std::size_t bytes = std::strlen(code);
    {
        const std::lock_guard lock(m_checkMutex);
        if (m_check->moduleBytes + bytes <= kMaxModuleTextBytes) {
            m_check->moduleBytes += bytes;
            m_check->moduleCompileBytes += CompileBytesForText(std::string_view(code, bytes));
            return true;
        }
    }
    const std::string text = "script sections of one module longer than " +
                             std::to_string(kMaxModuleTextBytes >> 20) + " MiB: not compiled";
    m_engine->WriteMessage(section, 0, 0, asMSGTYPE_ERROR, text.c_str());
    return false;
}

int CASEngine::IncludeFile(const char* include, const char* from, CScriptBuilder*, void* wrapper) {
    if (!include || !wrapper)
        return -1;
    std::filesystem::path path(include);
    if (path.is_relative() && from)
        path = std::filesystem::path(from).parent_path() / path;
    auto& engine = *static_cast<CASEngine*>(wrapper);
    bool tooMany = false;
    {
        const std::lock_guard lock(engine.m_checkMutex);
        tooMany = ++engine.m_check->moduleIncludes > kMaxModuleIncludes;
    }
    if (tooMany) {
        const std::string text = "more than " + std::to_string(kMaxModuleIncludes) +
                                 " includes in one module: '" + include + "' not read";
        engine.m_engine->WriteMessage(from ? from : "", 0, 0, asMSGTYPE_ERROR, text.c_str());
        return -1;
    }
    std::string section;
    const int added = engine.AddFileSection(path.string(), &section);
    // Where the directive led; nowhere for a file the module already had.
    if (added >= 0) {
        const std::lock_guard lock(engine.m_checkMutex);
        engine.m_check->pending.includes[{from ? from : "", include}] = added > 0 ? section : "";
    }
    return added;
}

bool CASEngine::AddScriptFile(const char* path, Core::IMessageLog* log) {
    const CLogScope scope(*this, log);
    if (!PrepareModule() || !path || !*path)
        return false;
    std::string section;
    const int added = AddFileSection(path, &section);
    if (added > 0) {
        const std::lock_guard lock(m_checkMutex);
        m_check->pending.sections.push_back({true, section, "", 0});
    }
    return added >= 0;
}

bool CASEngine::AddScriptCode(const char* sectionName, const char* code, Core::IMessageLog* log,
                              int lineOffset) {
    const CLogScope scope(*this, log);
    if (!PrepareModule() || !code ||
        RefusesLongText(*m_engine, sectionName ? sectionName : "", code) ||
        !MayAddModuleText(sectionName ? sectionName : "", code))
        return false;
    const int added =
        m_builder->AddSectionFromMemory(sectionName ? sectionName : "", code, 0, lineOffset);
    if (added > 0) {
        const std::lock_guard lock(m_checkMutex);
        m_check->pending.sections.push_back(
            {false, sectionName ? sectionName : "", code, lineOffset});
    }
    return added >= 0;
}

bool CASEngine::Build(Core::IMessageLog* log) {
    const CLogScope scope(*this, log);
    if (!PrepareModule())
        return false;
    // The sections are compiled in the check program first; a build that stopped it leaves the
    // module as it was.
    const Platform::SProgramTimeLimits limits = GetCheckTimeLimits();
    std::unique_lock lock = LockCheckWithin(limits.waitMs);
    if (!lock.owns_lock())
        return RefuseUnchecked("", TimedOutScriptCheck(limits.waitMs));
    SCheckRecord& record = *m_check;
    const std::string& config = GetCheckConfig();
    const std::uint64_t sectionsHash = HashScriptCheckSections(record.pending);
    const std::string section =
        record.pending.sections.empty() ? std::string() : record.pending.sections.front().name;
    const SScriptCheckOutcome outcome =
        CheckScriptUnits(config, record.configHash, record.pending, sectionsHash,
                         {{true, section, "", 0}}, limits)
            .front();
    if (!outcome.MayCompile()) {
        lock.unlock();
        return RefuseUnchecked(section.c_str(), outcome);
    }
    // A module built again discards the globals of the last build, which the library requires no
    // fragment to hold any more (it stops the process otherwise): the fragments die first, and
    // the context lets go of the last function it ran (a run that ended in an exception keeps it
    // prepared).
    if (record.hasBuilt) {
        ReleaseFragments();
        if (m_context && m_context->GetState() != asEXECUTION_ACTIVE)
            m_context->Unprepare();
    }
    record.built = std::move(record.pending);
    record.pending = {};
    const std::size_t moduleBytes = record.moduleBytes;
    const long long moduleCompileBytes = record.moduleCompileBytes;
    // The build compiles the sections added since the last: the next build's are counted anew.
    record.moduleBytes = 0;
    record.moduleCompileBytes = 0;
    record.moduleIncludes = 0;
    record.builtHash = sectionsHash;
    record.hasBuilt = true;
    // The build's global initialisers may compile texts of their own.
    lock.unlock();
    const CRunScope run(*this);
    if (RefusesCompileOfText(*m_engine, section.c_str(), moduleBytes, moduleCompileBytes)) {
        DiscardMainModule();
        return false;
    }
    bool built = false;
    {
        const std::unique_lock compileLock = LockCompile(section.c_str());
        if (!compileLock.owns_lock()) {
            DiscardMainModule();
            return false;
        }
        const CCountedCompile compile;
        built = m_builder->BuildModule() >= 0;
    }
    // Whatever the compiler, or the initialisers it ran, took past the budget goes with the
    // module, so that the skin's other scripts (a parent skin's) still have theirs.
    const SRunBudget* budget = FindRunBudget(this);
    if (!(budget && budget->stopped) && CompileWentPastTheBudget(*m_engine, section.c_str())) {
        DiscardMainModule();
        return false;
    }
    return !RunWentPastItsBudget() && built;
}

void CASEngine::DiscardMainModule() {
    ReleaseFragments();
    if (m_context && m_context->GetState() != asEXECUTION_ACTIVE)
        m_context->Unprepare();
    if (m_mainModule) {
        const std::unique_lock lock = LockCompile(nullptr);
        m_mainModule->Discard();
    }
    // The next text added starts a module anew.
    m_mainModule = nullptr;
}

void CASEngine::PrecheckScripts(const std::vector<SFragmentText>& fragments) {
    if (!m_engine || !PrepareModule())
        return;
    // Only answers kept for later: a check that cannot wait leaves them to the compiles.
    const Platform::SProgramTimeLimits limits = GetCheckTimeLimits();
    const std::unique_lock lock = LockCheckWithin(limits.waitMs);
    if (!lock.owns_lock())
        return;
    SCheckRecord& record = *m_check;
    const std::string& config = GetCheckConfig();
    // The module as the next compile will see it: the sections waiting for their build, else the
    // last build's. The units are those that Build and MayCompileFragment ask for, so that their
    // answers are found kept.
    const bool toBuild = !record.pending.sections.empty() || !record.hasBuilt;
    const SScriptCheckRequest& module = toBuild ? record.pending : record.built;
    const std::uint64_t sectionsHash =
        toBuild ? HashScriptCheckSections(record.pending) : record.builtHash;
    std::vector<SScriptCheckUnit> units;
    units.push_back(
        {true, module.sections.empty() ? std::string() : module.sections.front().name, "", 0});
    for (const SFragmentText& fragment : fragments) {
        if (std::strlen(fragment.code.c_str()) > AppEngine::CSkinModelFactory::kMaxFileTextBytes)
            continue;
        units.push_back({false,
                         fragment.sectionName.empty() ? kLocalScriptName : fragment.sectionName,
                         LocalScriptText(*m_engine, fragment.code.c_str(), 0), fragment.line - 1});
    }
    CheckScriptUnits(config, record.configHash, module, sectionsHash, units, limits);
}

bool CASEngine::MayCompileFragment(const char* section, const std::string& functionText,
                                   int lineOffset) {
    if (!m_engine)
        return false;
    const Platform::SProgramTimeLimits limits = GetCheckTimeLimits();
    std::unique_lock lock = LockCheckWithin(limits.waitMs);
    if (!lock.owns_lock())
        return RefuseUnchecked(section, TimedOutScriptCheck(limits.waitMs));
    SCheckRecord& record = *m_check;
    const std::string& config = GetCheckConfig();
    std::vector<SScriptCheckUnit> units;
    if (record.hasBuilt)
        units.push_back(
            {true,
             record.built.sections.empty() ? std::string() : record.built.sections.front().name, "",
             0});
    units.push_back({false, section ? section : "", functionText, lineOffset});
    const SScriptCheckOutcome outcome =
        CheckScriptUnits(config, record.configHash, record.built, record.builtHash, units, limits)
            .back();
    lock.unlock();
    return outcome.MayCompile() || RefuseUnchecked(section, outcome);
}

bool CASEngine::MayRunLocalScript(const char* code, int returnTypeId) {
    // A text too long to compile is refused by the compile itself.
    if (code && std::strlen(code) > AppEngine::CSkinModelFactory::kMaxFileTextBytes)
        return true;
    return MayCompileFragment(kLocalScriptName, LocalScriptText(*m_engine, code, returnTypeId), -1);
}

const std::string& CASEngine::GetCheckConfig() {
    SCheckRecord& record = *m_check;
    const std::vector<asUINT> counts = {
        m_engine->GetObjectTypeCount(),     m_engine->GetGlobalFunctionCount(),
        m_engine->GetGlobalPropertyCount(), m_engine->GetEnumCount(),
        m_engine->GetFuncdefCount(),        m_engine->GetTypedefCount()};
    if (counts == record.configCounts && !record.config.empty())
        return record.config;
    std::ostringstream stream;
    WriteConfigToStream(m_engine, stream);
    record.config = stream.str();
    record.configHash = HashScriptCheckConfig(record.config);
    record.configCounts = counts;
    return record.config;
}

Platform::SProgramTimeLimits CASEngine::GetCheckTimeLimits() const {
    Platform::SProgramTimeLimits limits;
    limits.workMs = kScriptCheckTimeLimitMs;
    limits.waitMs = kScriptCheckWaitLimitMs;
    if (!HasTimedRunBudget())
        return limits;
    // The wait blocks every run under way on the thread, those of other engines that this one's
    // run is nested in too.
    const System::IClock& clock = System::GetSteadyClock();
    const long long perMs = std::max(clock.GetFrequency() / 1000, 1ll);
    const long long now = clock.GetCounter();
    for (const SRunBudget* budget = CurrentRunBudget(); budget; budget = budget->previous) {
        if (budget->scriptThread)
            continue;
        const long long leftMs = std::max(RunTimeLeft(*budget, now) / perMs, 1ll);
        limits.workMs = std::min(limits.workMs, leftMs);
        limits.waitMs = std::min(limits.waitMs, leftMs);
    }
    // The check waits no longer than the run may (a wait on the clock takes the run's time
    // whatever the machine's load), and within that as long as outside a run: a loaded machine
    // keeps a sound text's check, or the one ahead of it, waiting several times its work.
    return limits;
}

namespace {

// Takes a lock that a script thread may hold for long: within a run only until its deadline.
template <typename Mutex>
std::unique_lock<Mutex> LockWithinRun(Mutex& mutex, long long timeLimitMs) {
    std::unique_lock lock(mutex, std::defer_lock);
    if (!HasTimedRunBudget()) {
        lock.lock();
        return lock;
    }
    // Timed against the system clock: the C library's monotonic timed lock is one that
    // ThreadSanitizer does not see, and a clock step only moves a wait this short a little.
    lock.try_lock_until(std::chrono::system_clock::now() + std::chrono::milliseconds(timeLimitMs));
    return lock;
}

} // namespace

std::unique_lock<std::timed_mutex> CASEngine::LockCheckWithin(long long timeLimitMs) {
    return LockWithinRun(m_checkMutex, timeLimitMs);
}

std::unique_lock<std::recursive_timed_mutex> CASEngine::LockCompile(const char* section) {
    std::unique_lock lock(m_compileMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        const long long waitMs = GetCheckTimeLimits().waitMs;
        {
            // The compile under way may run script code (a build's initialisers) whose
            // collections wait for this thread's share.
            const CCollectorGate::CStepOut waiting;
            lock = LockWithinRun(m_compileMutex, waitMs);
        }
        if (!lock.owns_lock()) {
            if (section)
                RefuseUnchecked(section, TimedOutScriptCheck(waitMs));
            return lock;
        }
    }
    // The functions let go of since the last compile end here, between two compiles.
    ReleaseLetGo(false);
    return lock;
}

bool CASEngine::RefuseUnchecked(const char* section, const SScriptCheckOutcome& outcome) const {
    if (!m_engine)
        return false;
    std::string text = outcome.kind == SScriptCheckOutcome::EKind::Stopped
                           ? "the script compiler stopped on this text: " + outcome.detail
                           : outcome.detail;
    m_engine->WriteMessage(section ? section : "", 0, 0, asMSGTYPE_ERROR, text.c_str());
    return false;
}

IASScript* CASEngine::MakeFragment(const char* code, int returnTypeId, const char* sectionName,
                                   int line) {
    if (!PrepareModule() || !m_engine || !m_context)
        return nullptr;
    asIScriptFunction* function =
        CompileLocalScript(*this, *m_engine, code, returnTypeId, m_mainModule, sectionName, line);
    return function ? new CASScript(*this, *function) : nullptr;
}

IASScript* CASEngine::CompileScript(const char* code, Core::IMessageLog* log,
                                    const char* sectionName, int line) {
    const CLogScope scope(*this, log);
    return MakeFragment(code, 0, sectionName, line);
}

IASScript* CASEngine::CompileExpression(const char* code, int returnTypeId,
                                        Core::IMessageLog* log) {
    const CLogScope scope(*this, log);
    return MakeFragment(code, returnTypeId, nullptr, 0);
}

bool CASEngine::EvaluateString(const char* code, char** result, Core::IMessageLog* log) {
    if (!result)
        return false;
    *result = nullptr;
    const CLogScope scope(*this, log);
    if (!PrepareModule() || !m_engine || !m_context)
        return false;
    std::string value;
    if (!MayRunLocalScript(code, m_stringTypeId))
        return false;
    if (RunLocalScript(code, &value, m_stringTypeId) != asEXECUTION_FINISHED)
        return false;
    *result = new char[value.size() + 1];
    std::memcpy(*result, value.c_str(), value.size() + 1);
    return true;
}

} // namespace Tovik::AngelScriptEngine
