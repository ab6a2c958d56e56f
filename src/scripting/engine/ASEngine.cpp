// The wrapper itself: its engine made with the add-ons and its registrations, shut down with
// everything it holds, its limits, and the forwarding of the library's messages and exceptions
// to the log (from whichever thread they come). The guard, the run scopes, the module build and
// the built-in functions have files of their own (ASEngineParts.h names what they share).

#include "scripting/engine/ASEngine.h"

#include "core/Command.h"
#include "core/log/MessageLog.h"
#include "core/threads/ThreadInvoker.h"
#include "scripting/api/ScriptFiles.h"
#include "scripting/api/ScriptGraphics.h"
#include "scripting/api/ScriptKeyboardMouse.h"
#include "scripting/api/ScriptOpenGL.h"
#include "scripting/api/ScriptStopWatch.h"
#include "scripting/api/ScriptThread.h"
#include "scripting/api/ScriptUtf8.h"
#include "scripting/api/ScriptXml.h"
#include "scripting/engine/ASEngineParts.h"
#include "scripting/engine/BoundedStdString.h"
#include "scripting/engine/CollectionPolicy.h"
#include "scripting/engine/CollectorGate.h"
#include "scripting/engine/CountedDictionary.h"
#include "scripting/engine/GarbageChains.h"
#include "scripting/engine/QuietRuns.h"
#include "scripting/engine/RaisedReturns.h"
#include "scripting/engine/ReplacingRegistrar.h"
#include "scripting/engine/RunBudget.h"
#include "scriptjit/ScriptJit.h"

#include <angelscript.h>
#include <angelscript/datetime.h>
#include <angelscript/scriptany.h>
#include <angelscript/scriptbuilder.h>
#include <angelscript/scripthandle.h>
#include <angelscript/scripthelper.h>
#include <angelscript/scriptmath.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// " in <section>(<line>:<column>)" for the place given, or else for the innermost frame of the
// context that names a section: code the compiler made (a constructor's member initialisation)
// and a native call under way (an add-on's failed allocation) have none, the script frames below
// them name where the script was. Empty when no frame names one.
std::string DescribePlace(asIScriptContext& context, const char* section = nullptr, int line = 0,
                          int column = 0) {
    const asUINT frames = context.GetCallstackSize();
    for (asUINT frame = 0; frame < frames && !(section && *section); ++frame)
        line = context.GetLineNumber(frame, &column, &section);
    if (!section || !*section)
        return {};
    return std::string(" in ") + section + "(" + std::to_string(line) + ":" +
           std::to_string(column) + ")";
}

// The script library is prepared for several threads once per process, before the first engine.
// Its counterpart runs when this library is unloaded (or the process ends) and no engine is left:
// an exit handler of its own could run while an engine still lives, or after the library that
// registered it is gone.
std::once_flag g_scriptThreadsOnce;
std::atomic<bool> g_scriptThreadsPrepared{false};
std::atomic<int> g_liveScriptEngines{0};

struct SScriptThreadsRelease {
    SScriptThreadsRelease() = default;
    SScriptThreadsRelease(const SScriptThreadsRelease&) = delete;
    SScriptThreadsRelease& operator=(const SScriptThreadsRelease&) = delete;
    ~SScriptThreadsRelease() {
        if (g_scriptThreadsPrepared.load() && g_liveScriptEngines.load() == 0)
            asUnprepareMultithread();
    }
};
SScriptThreadsRelease g_scriptThreadsRelease;

void PrepareScriptThreads() {
    std::call_once(g_scriptThreadsOnce, [] {
        InstallBoundedScriptMemory();
        asPrepareMultithread(nullptr);
        g_scriptThreadsPrepared.store(true);
    });
}

} // namespace

bool UsesGenericCalls(const char* libraryOptions) {
    return libraryOptions && std::strstr(libraryOptions, "AS_MAX_PORTABILITY");
}

CASEngine* CASEngine::FromScriptEngine(asIScriptEngine* engine) {
    return engine ? static_cast<CASEngine*>(engine->GetUserData(kEngineWrapperData)) : nullptr;
}

void CASEngine::LogFromAnyThread(int type, const std::string& text, bool printed) {
    if (OnOwnerThread()) {
        FlushThreadMessages();
        if (m_messageLog)
            m_messageLog->LogMessage(type, text.c_str(), 0);
        else if (printed && !text.empty())
            std::printf("%s", text.c_str());
        return;
    }
    {
        const std::lock_guard lock(m_threadMessagesMutex);
        if (m_threadMessages.size() >= kMaxThreadMessages) {
            ++m_droppedThreadMessages;
            return;
        }
        m_threadMessages.push_back({type, text, printed});
    }
    System::IThreadInvoker* invoker = m_threadMessageInvoker.load();
    if (!invoker || m_handOverPosted.exchange(true))
        return;
    auto handOver =
        std::make_unique<CPostedToEngine<&CASEngine::FlushThreadMessages>>(m_handOverTarget);
    if (invoker->InvokeAsync(handOver.get(), true))
        handOver.release();
    else
        m_handOverPosted.store(false);
}

void CASEngine::FlushThreadMessages() {
    if (!OnOwnerThread())
        return;
    m_handOverPosted.store(false);
    std::deque<SThreadMessage> messages;
    std::size_t dropped = 0;
    {
        const std::lock_guard lock(m_threadMessagesMutex);
        if (m_threadMessages.empty() && !m_droppedThreadMessages)
            return;
        messages.swap(m_threadMessages);
        std::swap(dropped, m_droppedThreadMessages);
    }
    for (const SThreadMessage& message : messages) {
        if (m_messageLog)
            m_messageLog->LogMessage(message.type, message.text.c_str(), 0);
        else if (message.printed && !message.text.empty())
            std::printf("%s", message.text.c_str());
    }
    if (dropped && m_messageLog) {
        const std::string text =
            "Warning: " + std::to_string(dropped) + " message(s) of script threads dropped";
        m_messageLog->LogMessage(1, text.c_str(), 0);
    }
}

void CASEngine::ShareEngineHeap(std::shared_ptr<CEngineHeap> heap) {
    if (!heap)
        return;
    if (m_engineHeap)
        m_engineHeap->AddBookkeeping(-m_bookkeepingWeighed.exchange(0));
    m_engineHeap = std::move(heap);
    // The budget of script code run outside every run points at the heap it started with.
    if (m_contextGuard && m_contextGuard->outside.owner)
        m_contextGuard->outside.SetEngineHeap(m_engineHeap.get());
}

void CASEngine::SetScriptLimits(const SScriptLimits& limits) {
    m_limits = limits;
    if (m_engineHeap)
        m_engineHeap->SetBudget(m_limits.engineHeapBudgetBytes);
    ApplyStackLimits();
}

void CASEngine::ApplyStackLimits() {
    if (!m_engine)
        return;
    m_engine->SetEngineProperty(asEP_MAX_STACK_SIZE, m_limits.maxStackBytes);
    m_engine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, m_limits.maxCallFrames);
    // The library grows a context's frames a few at a time, copying all of them each time: an
    // endless recursion on a fresh context would take seconds to reach the frame limit, racing
    // the time budget. Reserved at once, it ends with "Stack overflow" in milliseconds.
    m_engine->SetEngineProperty(asEP_INIT_CALL_STACK_SIZE, m_limits.maxCallFrames);
}

// ---------------------------------------------------------------------------------------------
// The wrapper

CASEngine::CASEngine()
    : m_chains(std::make_unique<CGarbageChains>())
    , m_collectorGate(std::make_unique<CCollectorGate>())
    , m_fragments(std::make_shared<SFragments>())
    , m_check(std::make_unique<SCheckRecord>())
    , m_handOverTarget(std::make_shared<CASEngine*>(this))
    , m_policy(std::make_unique<CCollectionPolicy>([this] {
        if (System::IThreadInvoker* invoker = m_threadMessageInvoker.load();
            invoker && !m_stoppingThreads.load())
            PostCollection(*invoker, false);
    })) {}

CASEngine::~CASEngine() {
    m_policy->Cancel();
    Shutdown();
    // A hand-over still posted finds nothing.
    m_handOverTarget.reset();
    // The pacing's thread posts nothing more, and ends before what it reaches goes.
    m_policy.reset();
}

bool CASEngine::Init(Core::IMessageLog* log, bool gcEnabled, bool jitEnabled) {
    return InitForLibrary(log, gcEnabled, jitEnabled, asGetLibraryOptions());
}

bool CASEngine::InitForLibrary(Core::IMessageLog* log, bool gcEnabled, bool jitEnabled,
                               const char* libraryOptions) {
    Shutdown();
    m_ownerThread = std::this_thread::get_id();
    if (!m_engineHeap)
        m_engineHeap = CEngineHeap::Make();
    m_engineHeap->SetBudget(m_limits.engineHeapBudgetBytes);
    const CLogScope scope(*this, log);
    PrepareScriptThreads();
    m_engine = asCreateScriptEngine(ANGELSCRIPT_VERSION);
    if (!m_engine)
        return false;
    g_liveScriptEngines.fetch_add(1);
    m_engine->SetUserData(this, kEngineWrapperData);
    if (m_engine->SetMessageCallback(asFUNCTION(OnScriptMessage), this, asCALL_CDECL) < 0)
        return false;
    m_engine->SetContextUserDataCleanupCallback(DeleteContextGuard, kContextGuardData);

    m_engine->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, gcEnabled ? 1 : 0);
    m_engine->SetEngineProperty(asEP_ALLOW_UNSAFE_REFERENCES, 1);
    m_engine->SetEngineProperty(asEP_BUILD_WITHOUT_LINE_CUES, 1);
    m_engine->SetEngineProperty(asEP_OPTIMIZE_BYTECODE, 1);
    m_engine->SetEngineProperty(asEP_USE_CHARACTER_LITERALS, 1);
    const int accessorMode = m_engine->SetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE, 2);
    ApplyStackLimits();
    if (jitEnabled) {
        // This library version has no JIT interface version to set: it knows only one.
        m_engine->SetEngineProperty(asEP_INCLUDE_JIT_INSTRUCTIONS, 1);
        m_jitCompiler = Platform::CreateScriptJitCompiler(1);
        m_engine->SetJITCompiler(m_jitCompiler);
    }
    if (accessorMode < 0)
        return false;

    // A string operation of a run takes no more than its budget in one native call, as arrays.
    if (!RegisterBoundedStdString(*m_engine))
        return false;
    // Every other registration goes through a registrar too, so that what returns a handle
    // releases it once it raised.
    CReplacingRegistrar registrar(*m_engine);
    RegisterScriptMath(&registrar);
    RegisterScriptDateTime(&registrar);
    // The file functions that read or copy take no device and no more than the budget.
    if (!RegisterBoundedScriptFiles(*m_engine))
        return false;
    RegisterScriptHandle(&registrar);
    RegisterScriptAny(&registrar);
    // A dictionary's entries count to the skin as its other script data does (its registrar
    // puts the guarded forms in place as this one does).
    if (!RegisterCountedDictionary(*m_engine))
        return false;
    RegisterExceptionRoutines(&registrar);
    RegisterScriptXml(&registrar, libraryOptions);
    RegisterScriptUtf8(&registrar, libraryOptions);
    RegisterScriptStopWatch(&registrar, libraryOptions);
    RegisterScriptThread(&registrar);
    // The groups that scripts request later register in the same form.
    m_libraryOptions = libraryOptions ? libraryOptions : "";

    m_anyHandleTypeId = m_engine->GetTypeIdByDecl("any@");
    m_stringTypeId = m_engine->GetTypeIdByDecl("string");

    if (!RegisterBuiltIns(registrar, UsesGenericCalls(libraryOptions)))
        return false;
    if (!m_chains->Attach(*m_engine))
        return false;
    m_context = m_engine->CreateContext();
    if (!m_context)
        return false;
    m_context->SetExceptionCallback(asFUNCTION(OnScriptException), this, asCALL_CDECL);
    GuardContext(*m_context);
    m_contextGuard = static_cast<SContextGuard*>(m_context->GetUserData(kContextGuardData));
    // The contexts the library makes itself (global initialisers) carry the guard too.
    m_engine->SetContextCallbacks(RequestContext, ReturnContext, this);
    m_builder = new CScriptBuilder;
    m_builder->SetIncludeCallback(IncludeFile, this);
    return true;
}

void CASEngine::StopThreads() {
    if (!m_engine)
        return;
    m_policy->Cancel();
    m_stoppingThreads.store(true);
    CQuietRuns::HurryAll();
    // A thread that waits for a collection learns of the stop at once.
    { const std::lock_guard lock(m_collectionsMutex); }
    m_collectionsChanged.notify_all();
    StopScriptThreads(m_engine);
    // A series that the stopped threads waited for has nothing more to wait for it.
    m_seriesAgain = false;
    if (m_fullSeries)
        EndFullSeries(m_collectedSize.load());
    m_stoppingThreads.store(false);
    m_policy->Resume();
    FlushThreadMessages();
}

void CASEngine::SetThreadMessageInvoker(System::IThreadInvoker* invoker) {
    // No slice is posted to an invoker that goes.
    m_policy->Cancel();
    m_threadMessageInvoker.store(invoker);
    if (invoker)
        m_policy->Resume();
}

void CASEngine::Shutdown() {
    // Every run of the engine's script threads ends before anything they use goes.
    StopThreads();
    {
        // The destructors of the scripts' objects run as the engine goes, under one budget: one
        // that never ends is stopped, and those after it end at their first suspension point.
        const CLibraryWork work(*this);
        ReleaseFragments();
        if (m_context) {
            m_context->Release();
            m_context = nullptr;
            m_contextGuard = nullptr;
        }
        // No context of the engine is left: what was let go of ends now.
        ReleaseLetGo(true);
        if (m_engine) {
            // The library lets go of the context callbacks, and so of the guard, as it is
            // released: the modules' globals and the garbage go first, here.
            // With automatic collection on, the library runs a full cycle as each module is
            // discarded, quadratic in a chain that the module's globals held: the bounded
            // collection below takes the garbage instead.
            m_engine->SetEngineProperty(asEP_AUTO_GARBAGE_COLLECT, 0);
            std::vector<asIScriptModule*> modules;
            for (asUINT i = 0; i < m_engine->GetModuleCount(); ++i)
                modules.push_back(m_engine->GetModuleByIndex(i));
            for (asIScriptModule* module : modules)
                module->Discard();
            m_mainModule = nullptr;
            CollectAtEnd();
            m_chains->Detach();
            m_engine->Release();
            m_engine = nullptr;
            // The collector's bookkeeping went with it.
            WeighBookkeeping();
            g_liveScriptEngines.fetch_sub(1);
        }
    }
    delete m_builder;
    m_builder = nullptr;
    delete m_jitCompiler;
    m_jitCompiler = nullptr;
    m_mainModule = nullptr;
    {
        const std::lock_guard lock(m_checkMutex);
        *m_check = {};
    }
    m_openGLRegistered = m_graphicsRegistered = m_guiRegistered = false;
    m_collectedSize.store(0);
    m_fullSeries = m_seriesAgain = false;
    m_collectionWanted.store(false);
    m_stepsWanted.store(false);
    m_threadsStarted.store(false);
    m_collectForThreads.store(false);
    if (g_scriptThreadsPrepared.load())
        asThreadCleanup();
}

bool CASEngine::RegisterAPI(const char* apiName) {
    if (!apiName || !m_engine)
        return false;
    // The flag goes up before the group registers, so that a group registers once per engine;
    // the groups' own registration results are not part of the answer.
    bool* flag = nullptr;
    if (std::strcmp(apiName, "OpenGL") == 0)
        flag = &m_openGLRegistered;
    else if (std::strcmp(apiName, "Tv::Graphics") == 0)
        flag = &m_graphicsRegistered;
    else if (std::strcmp(apiName, "Tv::GUI") == 0)
        flag = &m_guiRegistered;
    if (!flag)
        return false;
    if (*flag)
        return true;
    *flag = true;
    const char* options = m_libraryOptions.c_str();
    CReplacingRegistrar registrar(*m_engine);
    if (flag == &m_openGLRegistered)
        RegisterOpenGLScriptAPI(&registrar, options);
    else if (flag == &m_graphicsRegistered)
        RegisterScriptGraphics(&registrar, options);
    else if (flag == &m_guiRegistered)
        RegisterScriptKeyboardMouse(&registrar, options);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Messages

void CASEngine::OnScriptMessage(const asSMessageInfo* message, void* wrapper) {
    // Nothing may leave a callback into the library: a line that cannot be made is dropped.
    try {
        if (!wrapper)
            return;
        auto& engine = *static_cast<CASEngine*>(wrapper);
        // On the engine's thread without a log the line is dropped unmade; a script thread queues
        // it for the log that is current when it is handed over.
        if (engine.OnOwnerThread() && !engine.m_messageLog)
            return;
        if (!message) {
            engine.LogFromAnyThread(2, "Unknown Error", false);
            return;
        }
        std::string text;
        int type = 2;
        if (message->type == asMSGTYPE_WARNING) {
            text = "Warning: ";
            type = 1;
        } else if (message->type == asMSGTYPE_ERROR) {
            text = "Error: ";
            type = 0;
        }
        text += message->message ? message->message : "";
        if (message->section && *message->section) {
            text += " in ";
            text += message->section;
            text += "(" + std::to_string(message->row) + ":" + std::to_string(message->col) + ")";
        }
        engine.LogFromAnyThread(type, text, false);
    } catch (...) {
    }
}

std::string CASEngine::LocateActiveScript() {
    asIScriptContext* context = asGetActiveContext();
    return context ? DescribePlace(*context) : std::string();
}

void CASEngine::OnScriptException(asIScriptContext* context, void* wrapper) {
    if (!wrapper || !context)
        return;
    auto* guard = static_cast<SContextGuard*>(context->GetUserData(kContextGuardData));
    // A sort's comparison raises its exception as the sort's own once the sort ends.
    if (TakeNestedException(*context))
        return;
    // An exception that a try block of the script catches is the script's own answer (a refusal
    // it handles), not an error: a run that ends in it anyway (the try block was outside a
    // nested run) logs it as it ends.
    const bool caught = context->WillExceptionBeCaught();
    if (guard)
        guard->lastRaiseLogged = !caught;
    if (!caught)
        LogException(*context, *static_cast<CASEngine*>(wrapper), false);
}

void CASEngine::LogUncaughtException(asIScriptContext& context, CASEngine& engine) {
    auto* guard = static_cast<SContextGuard*>(context.GetUserData(kContextGuardData));
    if (guard && guard->lastRaiseLogged)
        return;
    if (guard)
        guard->lastRaiseLogged = true;
    LogException(context, engine, true);
}

void CASEngine::LogException(asIScriptContext& exceptionContext, CASEngine& engine, bool again) {
    asIScriptContext* context = &exceptionContext;
    // Nothing may leave a callback into the library: a line that cannot be made is dropped.
    try {
        if (engine.OnOwnerThread() && !engine.m_messageLog)
            return;
        auto* guard = static_cast<SContextGuard*>(context->GetUserData(kContextGuardData));
        if (guard) {
            if (guard->exceptionLogged && !again)
                return;
            guard->exceptionLogged = true;
            // The guard's next stop lets the next exception be logged: a run that loops without
            // the callback would make none.
            CQuietRuns::Wake(*context, guard->quiet);
        }
        std::string text = "Exception: ";
        const char* exception = context->GetExceptionString();
        text += exception ? exception : "";
        int column = 0;
        const char* section = nullptr;
        const int line = context->GetExceptionLineNumber(&column, &section);
        text += DescribePlace(*context, section, line, column);
        engine.LogFromAnyThread(0, text, false);
    } catch (...) {
    }
}

} // namespace Tovik::AngelScriptEngine
