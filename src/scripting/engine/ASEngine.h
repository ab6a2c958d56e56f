#pragma once

#include "core/RefCountItem.h"
#include "scripting/engine/MersenneTwister.h"
#include "scripting/engine/ScriptLimits.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The script library's types, seen only by name here: its headers stay in the sources.
namespace AngelScript {
class asIScriptEngine;
class asIScriptContext;
class asIScriptModule;
class asIScriptFunction;
class asIScriptGeneric;
class asIJITCompiler;
class CScriptBuilder;
class CScriptAny;
struct asSMessageInfo;
} // namespace AngelScript

namespace Tovik::Core {
class IMessageLog;
}

namespace Tovik::System {
class IThreadInvoker;
}

namespace Tovik::Platform {
struct SProgramTimeLimits;
} // namespace Tovik::Platform

namespace Tovik::AngelScriptEngine {

struct SScriptCheckOutcome;
struct SRunBudget;
class CEngineHeap;
class CGarbageChains;
class CCollectorGate;
class CCollectionPolicy;

// One compiled fragment of script. It runs in the context of the engine wrapper that compiled
// it, with that wrapper's current message log. A fragment outlives its engine harmlessly: once
// the wrapper shuts its engine down (or starts another), the fragment is dead, answers false from
// both operations and releases nothing when deleted.
class IASScript {
public:
    // True when the fragment ran to its end. A non-null log is current for the call only.
    virtual bool Execute(Core::IMessageLog* log) = 0;
    // Runs the fragment; when it ran to its end and returns a value of typeId, copies that value
    // into *result (a handle gains a reference) and answers true. Another return type answers
    // false and writes nothing.
    virtual bool Evaluate(void* result, int typeId, Core::IMessageLog* log) = 0;
    virtual ~IASScript() = default;
};

// The script type "bytecode": a compiled fragment as scripts hold it. Counted atomically, since
// script threads pass handles in messages; a new item has the count 1.
using IBytecode = Core::IRefCountItem<IASScript&>;
using CBytecodeItem = Core::MTRefCountItem<IASScript&, Core::OwnedPtr<IASScript>>;

// Whether registrations use the generic calling convention for the script library whose option
// text this is (asGetLibraryOptions): only a library built without native calls needs it. Every
// registration of the framework's script functions decides through this one test.
bool UsesGenericCalls(const char* libraryOptions);

// The framework's wrapper around one script engine: the engine with the SDK add-ons, XML trees,
// the utf8 namespace, StopWatch and the framework's built-in script functions (print, rand,
// system, exec, compile, eval, compileEval and the type "bytecode"), one main module filled section
// by section and then built, one context in which fragments run, and the forwarding of compiler
// messages and script exceptions to a message log.
//
// Message log rule: every operation that takes a log makes a non-null one current for the call
// and restores the previous one on return; a null log leaves the current one. Without a current
// log, messages are dropped and print() writes to standard output.
//
// A wrapper is used by one thread at a time (its own: the one that initialised it) and may be
// initialised again at any time. Runs nest on one thread: a script in the wrapper's context may
// call exec(), eval() or a fragment, which save the context's state, run in it and restore it.
// Script threads (the type "Thread") run on threads of their own: there exec, eval and fragments
// run nested in the thread's context (or a fresh one), without the time and heap budget, and
// what they write to the log (print, compiler messages, exceptions) is queued and handed to the
// current log on the wrapper's own thread at its next operation, or sooner through the invoker
// of that thread (SetThreadMessageInvoker). Script threads never step the garbage collector: the
// engine's thread collects, while they pause at a line boundary (CCollectorGate). Shutdown (and
// so Init and the destructor) first stops and joins every run of the engine's script threads.
//
// Scripts come from skin files and are untrusted. Every run on the thread that starts it (exec,
// eval, a fragment, EvaluateString, a build with its global initialisers) carries the limits of
// SScriptLimits: a run past its time or heap budget is aborted at the library's next suspension
// point (a loop's back-edge or a function's entry, so no try and catch keeps it going), logged
// once as "Error: script stopped: ..." with its section and row, and its operation answers its
// failure value; so is a run found past its deadline or its heap budget as it ends (a long last
// native call, a straight line of allocations). A
// recursion past the frame limit ends with the library's "Stack overflow" (the frames are
// reserved at once). Every run ends with its context unprepared under its budget: what it leaves
// on the stack never goes inside the next run, which starts with a fresh budget. The heap a run
// is bounded by is what it holds, counted as RunBudget.h tells (not the process's growth, which
// other threads share); the runs of the engine on every thread, and of the engines it shares its
// heap with, together hold at most engineHeapBudgetBytes. An exception that a
// try block of the script catches is the script's answer and is not logged.
//
// The script library stops the process on some malformed texts (its assertions stay in the
// distributions' builds), so no text reaches its compiler here before the script check program
// compiled it against the same interface (MayCompileFragment): a module build, a fragment, the
// texts of EvaluateString, exec, eval, compile and compileEval. Answers are kept for the process.
//
// What a hostile script gets: the user's rights. system() runs any command and waits for it
// until the run's deadline or the engine's stop; what the command started is killed when it
// returns or is stopped, whichever is first, with what left its group or session; the file
// add-ons write and delete files;
// and with unsafe references allowed, as the skins need them, a write through a reference into
// storage the script reallocated (f(arr[0], arr) where f resizes arr and then writes x): there is
// no memory sandbox. What it never gets: a hung skin thread, a native stack overflow, an unbounded
// heap during a run.
class CASEngine {
    class CRunScope;

public:
    class CASScript;

    CASEngine();
    virtual ~CASEngine();
    CASEngine(const CASEngine&) = delete;
    CASEngine& operator=(const CASEngine&) = delete;

    // One incremental step, or a full cycle, of the engine's garbage collector (the owner drives
    // collection when automatic collection is off); nothing without an engine. The full cycle
    // ends what the scripts let go whole, long chains of script objects too (GarbageChains.h):
    // every destructor sees what it held, and a dropped list of 100,000 links ends in one
    // detection, where the collector alone would take one sweep of all it holds per link.
    // Nothing but the library's collector ends an object that the collector alone holds. While
    // script threads run, a collection waits for them to pause at a line boundary, or in a
    // native call that waits or works on nothing of the collector's (a step a few milliseconds,
    // a full cycle kFullCollectionWaitMs at most), and is left for later when one stays longer
    // where it cannot pause; on a script thread, and inside the collector's own work (a
    // destructor it runs), it does nothing. A destructor that it runs may wait for a script
    // thread (CCollectorGate::CWaiting).
    virtual void CollectGarbageStep();
    virtual void CollectGarbage();
    static constexpr long long kStepWaitMs = 2;
    static constexpr long long kFullCollectionWaitMs = 50;
    // The full cycle after a run stopped for the instances of one class: the class is back
    // within its bound for the runs that follow.
    void EndCrowdedGarbage();
    // Makes every outermost run of this wrapper on a thread end with CollectGarbageStep (never
    // a nested run): an owner that turned automatic collection off keeps it going this way. A
    // step does little while runs keep adding objects, so once the collector holds more than
    // twice what it held after its last full cycle that ran (and more than kCollectFloor), or a
    // script thread waits for a collection, the run ends with a full cycle instead.
    void SetCollectAfterRuns(bool collect) { m_collectAfterRuns = collect; }
    static constexpr unsigned kCollectFloor = 512;

    // Stops and joins every run of the engine's script threads; no thread starts after it until
    // the next Init. Owners stop them before anything the threads' scripts reach goes.
    void StopThreads();
    // On the thread that starts a script thread, before it starts: the first one turns the
    // library's automatic collection (steps on whichever thread makes an object) into steps on
    // the engine's thread, at the end of each of its outermost runs as SetCollectAfterRuns does.
    // The first outermost run on the engine's thread after every script thread's run ended turns
    // it back on: the garbage of an engine whose threads ended is collected as a single-threaded
    // engine's is.
    void BeforeScriptThreadStarts();
    // On a script thread of the engine, where it makes or changes no object (a guard's look):
    // has the engine's thread collect (posted through the invoker of SetThreadMessageInvoker)
    // and waits, its share of the gate let go, for a full collection that began after the call,
    // while its slices end (kThreadCollectionWaitMs without one, kThreadSeriesWaitMs in all, at
    // most). True when one ran; false at once without an invoker, at the engine's stop and on
    // the engine's own thread. A skin whose own thread runs no script collects for its threads
    // this way.
    bool CollectForScriptThread();
    static constexpr long long kThreadCollectionWaitMs = 4000;
    static constexpr long long kThreadSeriesWaitMs = 30000;
    // The collection that a script thread asked for, posted to the engine's thread; left to the
    // end of the run when one is under way there.
    void CollectForThreads();
    // At a guard's look on a script thread: once the collector holds more than twice what the
    // last full collection left (and more than kThreadCollectFloor), the engine's thread is
    // asked to step the collector (nothing waits for it): what a worker drops is collected while
    // it runs, whether or not the engine's thread runs scripts.
    // Past kThreadBehindFactor times that growth, the worker waits for the next slice to end
    // (kThreadBehindWaitMs at most): one that makes garbage faster than the paced slices end it
    // goes on at their pace.
    void AskForCollectionIfGrown();
    static constexpr unsigned kThreadCollectFloor = 8192;
    static constexpr unsigned kThreadBehindFactor = 2;
    static constexpr long long kThreadBehindWaitMs = 200;
    // Those steps on the engine's thread, kThreadStepSliceMs at a time, posted again while the
    // collector holds more than the growth allows; once the steps of a whole detection of cycles
    // ended nothing, what the collector holds is what the scripts hold, and the growth is
    // measured from it. A slice keeps the engine's thread, and the script threads, as briefly as
    // a timer's tick.
    void StepForThreads();
    // The end of a series of slices that stood for a full collection: the threads that wait for
    // one go on.
    void EndFullSeries(unsigned held);
    // A slice of the series that stands for a full collection, begun by the first; a thread's
    // request (`asked`) while one goes on has another follow it.
    void StepForFullCollection(bool asked);
    static constexpr long long kThreadStepSliceMs = 10;
    // A detection of cycles passes over the objects the collector holds some six times (its map
    // of them built, counted, judged, checked, and let go again), once more when a run touched
    // one of them meanwhile: this many steps an object, with none ended, cover a whole one.
    static constexpr unsigned long long kDetectionStepsPerObject = 16;
    // Whether a script thread waits for a collection; on the engine's thread inside a wait for a
    // script thread (which touches no object), the collection it waits for: a run that waits for
    // a worker never keeps it waiting for its collection. Nothing inside a collection or compile.
    bool CollectionWanted() const { return m_collectionWanted.load() || m_fullSeries; }
    void CollectWhileWaiting();
    // What the engine's script threads hold while they run (CollectorGate.h).
    CCollectorGate* GetCollectorGate() const { return m_collectorGate.get(); }

    // Holds a budget on the engine's thread while native code has the library run script code
    // outside any run (a last handle let go, the collector's work, an engine or a module
    // released): a destructor that never ends is stopped as a run is, and the script code after
    // it under the same budget ends at its first suspension point. Inside a run it shares that
    // run's budget; on other threads it does nothing.
    class CLibraryWork {
    public:
        explicit CLibraryWork(CASEngine& engine);
        ~CLibraryWork();
        CLibraryWork(const CLibraryWork&) = delete;
        CLibraryWork& operator=(const CLibraryWork&) = delete;

    private:
        std::unique_ptr<CRunScope> m_scope;
    };

    // One run's budget on the engine's thread for all the callbacks that one notification runs
    // (RunCallback), held by the code that walks them: however many callbacks an event has, they
    // end together within one run's time, and once one of them spent the budget the rest are not
    // started. Inside a run of the engine it shares that run's budget; on other threads it does
    // nothing.
    class CNotificationRun {
    public:
        explicit CNotificationRun(CASEngine& engine);
        ~CNotificationRun();
        CNotificationRun(const CNotificationRun&) = delete;
        CNotificationRun& operator=(const CNotificationRun&) = delete;

    private:
        std::unique_ptr<CRunScope> m_scope;
    };

    // The heap bound of one script thread's run, held on that thread while the run lasts (its
    // context's cleanup included): once the run holds more than the engine's heap budget, or the
    // skin's scripts together hold more than its engine budget, the guard stops
    // the run ("script stopped", handed to the engine's thread) and bounded requests are refused.
    // It has no deadline: only the engine's stop ends a script thread. Nothing for a null engine.
    class CThreadRunBudget {
    public:
        explicit CThreadRunBudget(const CASEngine* engine);
        ~CThreadRunBudget();
        CThreadRunBudget(const CThreadRunBudget&) = delete;
        CThreadRunBudget& operator=(const CThreadRunBudget&) = delete;

    private:
        std::unique_ptr<SRunBudget> m_budget;
        std::shared_ptr<CEngineHeap> m_heap;
    };

    // Drops the previous engine, then makes a new one with the add-ons and built-in functions,
    // its context and script builder. False when the library refuses the version, the message
    // callback, the property accessor mode or the last registration, gives no context, or the
    // string add-on's operations cannot be weighed (RegisterBoundedStdString).
    bool Init(Core::IMessageLog* log, bool gcEnabled, bool jitEnabled);
    // Releases the fragments' functions (they become dead), the context, the engine, the builder
    // and the JIT compiler, and clears the API groups. The log, type ids and generator stay.
    void Shutdown();
    // Registers the optional API group "OpenGL", "Tv::Graphics" or "Tv::GUI" once per engine; true
    // for a known group (also when already registered), false for anything else or no engine.
    bool RegisterAPI(const char* apiName);

    // Adds a script file (a regular file of at most 8 MiB) as a section named by its absolute
    // path; a file already added is skipped and still answers true. Its #include directives read
    // the included files the same way, relative to the including file.
    bool AddScriptFile(const char* path, Core::IMessageLog* log);
    // Adds a script text as a section; its reported lines are shifted by lineOffset.
    bool AddScriptCode(const char* sectionName, const char* code, Core::IMessageLog* log,
                       int lineOffset);
    // Builds the main module from the sections added: true without compile errors and with its
    // global initialisers run to their end within one run's budget (a build whose initialiser was
    // stopped, or overran in its last native call, fails). A build after the first makes the
    // fragments compiled so far dead (their module's globals are gone).
    bool Build(Core::IMessageLog* log);

    // Compiles the code as the body of a parameterless void function that sees the main module's
    // globals. With line L the code's first line is reported as line L + 1 of the section
    // (default "_LocalScript_"). The caller owns the fragment; null when it does not compile.
    IASScript* CompileScript(const char* code, Core::IMessageLog* log, const char* sectionName,
                             int line);
    // The same with the given return type (the engine's type id).
    IASScript* CompileExpression(const char* code, int returnTypeId, Core::IMessageLog* log);
    // Runs the code as the body of a function that returns a string; on success *result is a new
    // zero-terminated copy (delete[] by the caller). *result is null on failure.
    bool EvaluateString(const char* code, char** result, Core::IMessageLog* log);

    // A fragment that CompileScript will be asked for.
    struct SFragmentText {
        std::string code;
        std::string sectionName;
        int line = 0;
    };
    // Has the script check program look at the module still to be built (when sections wait for
    // a build) and at the fragments, in one run: the answers are kept, so the Build and the
    // CompileScript calls that follow start no program of their own.
    void PrecheckScripts(const std::vector<SFragmentText>& fragments);
    // Whether the main module exists (the first section, build, compile or run made it).
    bool HasModule() const { return m_mainModule != nullptr; }

    // The limits of the runs to come (the frame and stack bounds apply to the engine at once).
    void SetScriptLimits(const SScriptLimits& limits);
    // What the skin's scripts hold together and how many of its script threads run: the engine's
    // own (made by its first Init and kept across the next), or the one it shares with the other
    // engines of its skin (a sub-skin's with its parent's), given before or between its runs.
    // The shared one keeps its budget: SetScriptLimits of any engine that shares it sets it.
    void ShareEngineHeap(std::shared_ptr<CEngineHeap> heap);
    const std::shared_ptr<CEngineHeap>& GetEngineHeap() const { return m_engineHeap; }
    const SScriptLimits& GetScriptLimits() const { return m_limits; }

    // The standing message log (not owned; null for none).
    void SetMessageLog(Core::IMessageLog* log) { m_messageLog = log; }
    Core::IMessageLog* GetMessageLog() const { return m_messageLog; }
    AngelScript::asIScriptEngine* GetScriptEngine() const { return m_engine; }
    // The engine's type id of "any@" (0 before the first engine).
    int GetAnyHandleTypeId() const { return m_anyHandleTypeId; }

    // The built-in script functions, called natively or through the generic wrappers.
    void Print(const std::string& text);
    double Rand(double min, double max);
    // A command of system() ends with its process group at the deadline of the runs under way on
    // the calling thread, or at the engine's stop of its script threads; the run then stops as
    // the guard would stop it there.
    int System(const std::string& command);
    int SystemWithOutput(const std::string& command, std::string& output);
    bool Exec(const std::string& code);
    bool ExecBytecode(IBytecode& bytecode);
    IBytecode* Compile(const std::string& code);
    AngelScript::CScriptAny* Eval(const std::string& code);
    AngelScript::CScriptAny* EvalBytecode(IBytecode& bytecode);
    IBytecode* CompileEval(const std::string& code);

    // The engine's callbacks (plain C convention, the wrapper as their object).
    static void OnScriptMessage(const AngelScript::asSMessageInfo* message, void* wrapper);
    // Logs the exception as it is raised, unless a try block of the script will catch it.
    static void OnScriptException(AngelScript::asIScriptContext* context, void* wrapper);
    // Logs the exception that ended a run in the context, unless it was logged as it was raised.
    static void LogUncaughtException(AngelScript::asIScriptContext& context, CASEngine& engine);
    // Where the innermost script context that runs on the calling thread stands, as the engine's
    // messages name it (" in <section>(<line>:<column>)"); empty when none runs.
    static std::string LocateActiveScript();
    // The milliseconds (rounded up) left to the nearest deadline of the runs under way on the
    // calling thread, of any engine; -1 when none has one (none runs, a script thread's).
    static long long ActiveRunTimeLeftMs();
    // Lets the next exception raised in the context be logged again (a run starts in it).
    static void ForgetLoggedException(AngelScript::asIScriptContext& context);
    // Puts the guard of the runs' limits on a context of this engine (every context it runs
    // scripts in needs it; the wrapper's own and those the library requests have it).
    void GuardContext(AngelScript::asIScriptContext& context) const;
    // Weighs what the library's collector keeps, uncounted, for the objects it holds now with
    // the skin's heap (CEngineHeap::AddBookkeeping); any thread of the engine.
    void WeighBookkeeping() const;
    // Puts the guard's callback back on a context whose run loops without it (CQuietRuns), as
    // the context's outermost run ends: the next run starts guarded.
    static void EndQuiet(AngelScript::asIScriptContext& context);
    // Runs a parameterless function of this engine that native code calls back (a model event's
    // script callback): inside the script of this engine that runs on the thread when there is
    // one (its context's state saved and restored, its run's limits shared), else in a fresh
    // context the engine gives, as an outermost run with a budget of its own (or the one of the
    // notification under way, CNotificationRun), whose uncaught exception is logged. Answers what
    // the context's Execute answered (asEXECUTION_FINISHED when the function ran to its end),
    // asEXECUTION_ABORTED without running it when the budget it would share was spent, negative
    // when it could not start (another engine's function, no engine).
    int RunCallback(AngelScript::asIScriptFunction& function);

    // The wrapper of an engine that a wrapper made (null for another engine).
    static CASEngine* FromScriptEngine(AngelScript::asIScriptEngine* engine);
    // Whether the calling thread is the engine's own: the one that initialised it (a skin's, or a
    // worker model's). Script threads run on others; before the first Init every thread is.
    bool OnOwnerThread() const {
        return m_ownerThread == std::thread::id() || m_ownerThread == std::this_thread::get_id();
    }
    // What is left of the time of the outermost run on the calling thread, in milliseconds
    // (rounded up); -1 when no run of this wrapper is under way on it (a script thread's). A call
    // that weighs its work against it (`weighing`) is told it without the time a loaded machine
    // kept the run waiting for a processor, which asks the system (a file read): the frequent
    // checks for a deadline passed have it only once the deadline is passed.
    long long GetRunTimeLeftMs(bool weighing = false) const;
    // Stops the run executing in the context when it is past its deadline, as the guard does at
    // a suspension point: a run that waited on a script thread until its deadline.
    void StopOverdueRun(AngelScript::asIScriptContext& context);
    // A full collection before a run on the engine's own thread is refused or stopped for a
    // count or a heap bound (the context, or null, is what runs): the bounds count what the
    // run's garbage still holds until the collector ends it. True when it collected and the
    // caller counts again; false where no collection may run (a script thread, a compile or
    // collection under way, a destructor), or once the run has collected kBoundCollectionsPerRun
    // times: a run that keeps its counts at a bound is stopped then. The collection's time is
    // not the run's.
    bool CollectForBounds(AngelScript::asIScriptContext* context);
    static constexpr unsigned kBoundCollectionsPerRun = 4;
    // While script threads run, the collection before a run on the engine's thread is judged is
    // the collector's steps for this long, once a run (CollectSteps).
    static constexpr long long kBoundStepsMs = 250;
    // Whether the engine is stopping its script threads: native work on one ends then.
    bool StoppingThreads() const { return m_stoppingThreads.load(); }
    // Hands the messages that script threads wrote (print, compiler messages, exceptions) to the
    // current log, on the engine's own thread; nothing elsewhere. Every operation of the wrapper
    // on its thread does it first. Script threads may not write an IMessageLog themselves.
    void FlushThreadMessages();
    // The invoker of the engine's own thread (not owned; null for none): once a script thread
    // queues a message, it posts the hand-over there, so that what a thread reports (its uncaught
    // exception) reaches the log soon, not only at the engine's next operation. Set on the
    // engine's thread while no script thread runs, or to null before the invoker goes.
    void SetThreadMessageInvoker(System::IThreadInvoker* invoker);
    // How many messages of script threads wait for their hand-over at most; more are dropped and
    // counted in one warning.
    static constexpr std::size_t kMaxThreadMessages = 256;

    // Whether a function text may be compiled in this engine's main module: the script library
    // stops the process on some malformed texts, so every text is first compiled by the script
    // check program against this engine's registered interface and the sections of the module's
    // last build. A text that stopped the program, or every text when there is no program, is
    // refused with an error in its section (through the engine's messages) and answers false.
    bool MayCompileFragment(const char* section, const std::string& functionText, int lineOffset);
    // Takes the compile lock around a compile or a build in the script library, which compiles
    // for one thread of an engine at a time: a compile that meets another one on another thread
    // fails without a word, so the engine's thread and its script threads take turns. Waited for
    // as the check lock is (within a run, until its deadline; the lock is not owned then), with
    // the calling script thread's collector share let go meanwhile. A thread may take it again
    // inside its own compile (a global initialiser's exec). A wait that ends unowned is refused
    // in the section, as a check that could not wait is.
    std::unique_lock<std::recursive_timed_mutex> LockCompile(const char* section);
    // Hands a function this engine compiled back: the library frees a function's place in the
    // engine's tables as its last reference goes, which a compile on another thread must not
    // meet, so the function is released at the next compile (or as the engine goes), once no
    // context holds it. Any thread.
    void LetGoOfCompiled(AngelScript::asIScriptFunction& function);

protected:
    // Init for a library with the given option text: the built-in functions are registered in
    // the form that UsesGenericCalls chooses for it (Init passes the library's own text).
    bool InitForLibrary(Core::IMessageLog* log, bool gcEnabled, bool jitEnabled,
                        const char* libraryOptions);

private:
    struct SFragments;
    class CLogScope;
    struct SContextGuard;
    struct SCheckRecord;
    friend class CASScript;

    bool PrepareModule();
    // Releases the functions let go of that no context holds (all of them when told), under the
    // compile lock.
    void ReleaseLetGo(bool all);
    // Whether the run of this engine under way on the calling thread was stopped, or is past its
    // deadline (then stopped and logged): a build whose global initialisers it ran failed.
    bool RunWentPastItsBudget();
    // Discards the main module and what its build took; the next text added starts a new one.
    void DiscardMainModule();
    // The context that a run on the calling thread uses: the wrapper's own on its thread; on a
    // script thread the active context of this engine (the run nests in it), else a new guarded
    // one that *made receives and the caller releases.
    AngelScript::asIScriptContext* ContextForRun(AngelScript::asIScriptContext** made) const;
    // Logs through the current log on the engine's own thread (print text to standard output
    // without a log), or queues the line on a script thread.
    void LogFromAnyThread(int type, const std::string& text, bool printed);
    // Whether a command that a script started may keep the calling thread waiting (System).
    std::function<bool()> CommandMayGoOn() const;
    void StopAfterCommand();
    // Runs a local script (ExecuteLocalScript) in the context that the calling thread uses.
    int RunLocalScript(const char* code, void* result, int typeId);
    // The collection at the end of an outermost run (SetCollectAfterRuns).
    void CollectAfterRun();
    // The full collection of CollectGarbage: true when it ran (the gate was had).
    bool CollectWhole();
    // Steps of the collector for that long, as a slice for the threads is (the pause after it
    // paced as theirs): true when they ran (the gate was had).
    bool CollectSteps(long long ms);
    // The collector's steps for that long (one look at least), the gate closed by the caller;
    // how many ran.
    unsigned long long RunCollectorSteps(long long ms);
    // A slice of steps that began then has ended: its pause starts, and the threads waiting for
    // slices are told.
    void EndSlice(long long started);
    // What a bound's look got before it judges: a collection that ran, one put off (the gate
    // was not had: the bound is judged at a later look), or none where none may run.
    enum class ECollection { Ran, PutOff, NotHere };
    ECollection CollectBeforeJudging(AngelScript::asIScriptContext* context, bool lineBoundary);
    // Sets the full collection (or the steps) wanted and posts them to the engine's thread
    // unless a post waits there; false when it could not be posted.
    bool PostCollection(System::IThreadInvoker& invoker, bool full = true);
    // Back to the library's automatic collection once no script thread of the engine runs.
    void CollectAsSingleThreaded();
    // The collection as the engine goes (its modules discarded): steps within the time of a run
    // (kCollectAtEndMs at most) and a few sweeps, then a full cycle that ends the chains whole;
    // past the time, the handles of what is left are let go so that one sweep ends it.
    void CollectAtEnd();
    static constexpr long long kCollectAtEndMs = 1000;
    // The steps at the end take at most this many sweeps and detections of what the collector
    // held as they began.
    static constexpr unsigned long long kSweepsAtEnd = 2;
    // Makes every fragment dead and releases its function.
    void ReleaseFragments();
    bool RegisterBuiltIns(AngelScript::asIScriptEngine& engine, bool generic);
    IASScript* MakeFragment(const char* code, int returnTypeId, const char* sectionName, int line);
    // Reads the file as a section, unless the module has it already (0); sectionName receives its
    // absolute path.
    int AddFileSection(const std::string& path, std::string* sectionName);
    // Whether the module's sections may grow by the text (counted then); refused with an error
    // message of the section.
    bool MayAddModuleText(const char* section, const char* code);
    // The check of a local script's text before its run starts, so that an outermost run's time
    // budget is not spent on it (the compile in the run finds the answer kept).
    bool MayRunLocalScript(const char* code, int returnTypeId);
    // The configuration text of the engine's registered interface (kept while it stays the same).
    const std::string& GetCheckConfig();
    // The time a check may take: its own limits (the program's work, and a longer wait), or
    // what is left of the runs under way on this thread (the nearest deadline, of whichever
    // engine's run).
    Platform::SProgramTimeLimits GetCheckTimeLimits() const;
    // Takes the check lock for a check that waits: within a run, a script thread's check that
    // holds it is waited for only until the run's deadline (the lock is not owned then).
    std::unique_lock<std::timed_mutex> LockCheckWithin(long long timeLimitMs);
    // Logs the refusal of a text in its section; answers false.
    bool RefuseUnchecked(const char* section, const SScriptCheckOutcome& outcome) const;
    void ApplyStackLimits();
    static AngelScript::asIScriptContext* RequestContext(AngelScript::asIScriptEngine* engine,
                                                         void* wrapper);
    static void ReturnContext(AngelScript::asIScriptEngine* engine,
                              AngelScript::asIScriptContext* context, void* wrapper);
    // The guard at every suspension point of a context: the parameter is the context's guard.
    static void OnScriptStop(AngelScript::asIScriptContext* context, void* guard);
    void LookAtBudget(AngelScript::asIScriptContext& context, SContextGuard& guard) const;
    static void DeleteContextGuard(AngelScript::asIScriptContext* context);
    // Sets the guard's line callback on the context (`guard`: its SContextGuard).
    static void RestoreGuard(AngelScript::asIScriptContext& context, void* guard);
    // Logs the context's last exception with where it was raised; once per raise unless again.
    static void LogException(AngelScript::asIScriptContext& context, CASEngine& engine, bool again);
    static int IncludeFile(const char* include, const char* from, AngelScript::CScriptBuilder*,
                           void* wrapper);

    AngelScript::asIScriptEngine* m_engine = nullptr;
    // The full collection of m_engine (attached while the engine lives).
    std::unique_ptr<CGarbageChains> m_chains;
    std::unique_ptr<CCollectorGate> m_collectorGate;
    // Set once a script thread started since Init; the engine's thread then collects after its
    // runs in place of the library's automatic collection.
    std::atomic<bool> m_threadsStarted{false};
    std::atomic<bool> m_collectForThreads{false};
    AngelScript::asIScriptContext* m_context = nullptr;
    // A context the library returned on the engine's thread while a collection runs, for the
    // next destructor it runs: a context reserves its whole call stack at once, which counts to
    // the skin's heap, so it goes as the collection ends (CSpareContext).
    AngelScript::asIScriptContext* m_spareContext = nullptr;
    bool m_keepSpareContext = false;
    class CSpareContext {
    public:
        explicit CSpareContext(CASEngine& engine);
        ~CSpareContext();
        CSpareContext(const CSpareContext&) = delete;
        CSpareContext& operator=(const CSpareContext&) = delete;

    private:
        CASEngine& m_engine;
        bool m_kept;
    };
    // The guard of m_context (owned by the context's user data).
    SContextGuard* m_contextGuard = nullptr;
    AngelScript::asIScriptModule* m_mainModule = nullptr;
    AngelScript::asIJITCompiler* m_jitCompiler = nullptr;
    AngelScript::CScriptBuilder* m_builder = nullptr;
    Core::IMessageLog* m_messageLog = nullptr;
    bool m_openGLRegistered = false;
    bool m_graphicsRegistered = false;
    bool m_guiRegistered = false;
    bool m_collectAfterRuns = false;
    // What the collector held after the last full cycle that ran, or after the steps of a whole
    // detection that ended nothing (read on script threads too).
    std::atomic<unsigned> m_collectedSize{0};
    // The full collections begun and ended (CollectWhole), for the script threads that wait for
    // one (CollectForScriptThread).
    std::mutex m_collectionsMutex;
    std::condition_variable m_collectionsChanged;
    unsigned long long m_collectionsBegun = 0;
    unsigned long long m_collectionsEnded = 0;
    // The slices for the threads that ended (StepForThreads), for a worker that waits for one.
    unsigned long long m_slicesEnded = 0;
    // Set when a worker's wait for a slice ended with none; cleared as one ends.
    std::atomic<bool> m_sliceWaitGaveUp{false};
    // Set while a script thread waits for a collection, and while one posted waits to run.
    std::atomic<bool> m_collectionWanted{false};
    std::atomic<bool> m_collectionPosted{false};
    // Set while the steps that a worker's growth asked for wait to run.
    std::atomic<bool> m_stepsWanted{false};
    // The collector's steps that StepForThreads made since one ended an object.
    unsigned long long m_idleSteps = 0;
    // Set while the slices go on for a full collection that script threads wait for
    // (CollectForThreads); only the engine's thread reads it.
    bool m_fullSeries = false;
    // A thread asked for a full collection while the series went on: another follows it.
    bool m_seriesAgain = false;
    // The option text the engine's registrations were made for (InitForLibrary).
    std::string m_libraryOptions;
    int m_anyHandleTypeId = 0;
    int m_stringTypeId = 0;
    CMersenneTwister m_random;
    SScriptLimits m_limits;
    // What the skin's scripts hold together (RunBudget.h).
    std::shared_ptr<CEngineHeap> m_engineHeap;
    // The fragments compiled by the current engine, shared with them: a fragment may end on
    // another thread than the wrapper's.
    std::shared_ptr<SFragments> m_fragments;
    // What the module was made of, as the check program must see it; guarded by m_checkMutex
    // (script threads compile exec and eval texts too).
    std::unique_ptr<SCheckRecord> m_check;
    mutable std::timed_mutex m_checkMutex;
    // Held by a compile in the script library (LockCompile).
    std::recursive_timed_mutex m_compileMutex;
    // The thread that initialised the engine.
    std::thread::id m_ownerThread;
    // Set while Shutdown stops the script threads: the guard aborts their runs.
    std::atomic<bool> m_stoppingThreads{false};
    // rand() is drawn from every thread of the engine.
    std::mutex m_randomMutex;
    struct SThreadMessage {
        int type;
        std::string text;
        bool printed;
    };
    std::mutex m_threadMessagesMutex;
    std::deque<SThreadMessage> m_threadMessages;
    std::size_t m_droppedThreadMessages = 0;
    std::atomic<System::IThreadInvoker*> m_threadMessageInvoker{nullptr};
    // Set while a hand-over posted through the invoker waits to run.
    std::atomic<bool> m_handOverPosted{false};
    // What a posted hand-over finds (empty once the wrapper is gone).
    std::shared_ptr<CASEngine*> m_handOverTarget;
    // The collector's bookkeeping this engine weighs with the skin's heap now.
    mutable std::atomic<long long> m_bookkeepingWeighed{0};
    // The pacing of the slices for the script threads; its post reaches the members above.
    std::unique_ptr<CCollectionPolicy> m_policy;
};

// The generic forms of the built-in script functions: each reads its arguments from the call
// record, takes the wrapper from the record's auxiliary pointer (the bytecode item from its
// object for the behaviours) and calls the same operation as the native form.
void GenericPrint(AngelScript::asIScriptGeneric* generic);
void GenericRand(AngelScript::asIScriptGeneric* generic);
void GenericSystem(AngelScript::asIScriptGeneric* generic);
void GenericSystemWithOutput(AngelScript::asIScriptGeneric* generic);
void GenericExec(AngelScript::asIScriptGeneric* generic);
void GenericExecBytecode(AngelScript::asIScriptGeneric* generic);
void GenericCompile(AngelScript::asIScriptGeneric* generic);
void GenericCompileEval(AngelScript::asIScriptGeneric* generic);
void GenericEval(AngelScript::asIScriptGeneric* generic);
void GenericEvalBytecode(AngelScript::asIScriptGeneric* generic);
// Calls the first virtual operation of the call's object (the add-reference behaviour of
// "bytecode", and any script method that maps onto an object's first operation).
void GenericCallFirstOperation(AngelScript::asIScriptGeneric* generic);
// The release behaviour of "bytecode".
void GenericReleaseBytecode(AngelScript::asIScriptGeneric* generic);

} // namespace Tovik::AngelScriptEngine
