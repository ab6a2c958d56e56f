#include "scripting/api/ScriptThread.h"

#include "scripting/engine/ASEngine.h"
#include "scripting/engine/CollectorGate.h"
#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "scripting/engine/WeighedRequest.h"

#include <angelscript.h>
#include <angelscript/scriptany.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

class ASThread;

namespace {

// The context user data that names the thread object of the run executing in the context.
constexpr asPWORD kThreadContextData = 550;
// The engine user data that holds the engine's runs.
constexpr asPWORD kThreadRunsData = 0x54765448;
// A wait for ever waits in turns of this length, taking its lock anew for each.
constexpr std::chrono::milliseconds kThreadForeverTurn{10000};

using ThreadClock = std::chrono::steady_clock;

} // namespace

// The runs of one engine's script threads: shared by the engine and every thread object, so that
// a run that ends on its own thread after every handle let go still has it to report its end.
struct SScriptThreadRuns {
    std::mutex mutex;
    // Notified when underWay drops.
    std::condition_variable ended;
    // Runs from their run call to the last step of their OS thread.
    int underWay = 0;
    // Set once the engine stops its runs: nothing waits or starts any more.
    std::atomic<bool> stopping{false};
    // Every thread object alive, for the engine's stop.
    std::vector<ASThread*> live;
};

namespace {

// How long a wait on the calling thread may last: its own time-out, and on the engine's own
// thread at most until the deadline of the run that waits, so that a skin's script never waits
// for ever on a thread.
struct SThreadWaitBound {
    bool limited = false;
    ThreadClock::time_point deadline;
    // The deadline is the run's: when it passes, the run is stopped as one that ran too long.
    bool byRun = false;
    CASEngine* wrapper = nullptr;
    // The engine whose own thread waits: it makes the collections that its script threads wait
    // for meanwhile.
    CASEngine* owner = nullptr;
};

SThreadWaitBound MakeThreadWaitBound(asIScriptEngine* engine, long long timeoutMs) {
    SThreadWaitBound bound;
    const ThreadClock::time_point now = ThreadClock::now();
    if (timeoutMs >= 0) {
        bound.limited = true;
        bound.deadline = now + std::chrono::milliseconds(timeoutMs);
    }
    CASEngine* wrapper = engine ? CASEngine::FromScriptEngine(engine) : nullptr;
    if (!wrapper || !wrapper->OnOwnerThread())
        return bound;
    bound.owner = wrapper;
    const long long runLeftMs = wrapper->GetRunTimeLeftMs();
    if (runLeftMs < 0)
        return bound;
    // One millisecond more, so that the guard finds the run past its deadline.
    const ThreadClock::time_point runDeadline = now + std::chrono::milliseconds(runLeftMs + 1);
    if (!bound.limited || runDeadline < bound.deadline) {
        bound.limited = true;
        bound.deadline = runDeadline;
        bound.byRun = true;
        bound.wrapper = wrapper;
    }
    return bound;
}

// How often a wait on the engine's own thread looks whether a script thread waits for a
// collection.
constexpr std::chrono::milliseconds kCollectionLookTurn{10};

// Waits until ready() holds or the bound passes: true when ready() holds. On the engine's own
// thread (`owner`) the wait makes the collections that script threads wait for meanwhile, with
// the lock let go: the thread waited for may be one of them.
template <class TReady>
bool WaitForThreadSignal(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                         ThreadClock::time_point deadline, bool limited, TReady ready,
                         CASEngine* owner = nullptr) {
    if (!owner) {
        if (!limited) {
            signal.wait(lock, ready);
            return true;
        }
        return signal.wait_until(lock, deadline, ready);
    }
    for (;;) {
        ThreadClock::time_point turn = ThreadClock::now() + kCollectionLookTurn;
        if (limited && deadline < turn)
            turn = deadline;
        if (signal.wait_until(lock, turn, ready))
            return true;
        if (limited && ThreadClock::now() >= deadline)
            return ready();
        if (owner->CollectionWanted()) {
            lock.unlock();
            owner->CollectWhileWaiting();
            lock.lock();
        }
    }
}

// After a wait that the run's deadline ended: the run stops now, as one that ran too long.
void StopThreadWaiterRun(const SThreadWaitBound& bound) {
    if (!bound.byRun || !bound.wrapper)
        return;
    if (asIScriptContext* context = asGetActiveContext())
        bound.wrapper->StopOverdueRun(*context);
}

// The collector gate of the engine, for a wait on the calling thread (CCollectorGate::CWaiting).
CCollectorGate* GateOf(asIScriptEngine* engine) {
    CASEngine* wrapper = engine ? CASEngine::FromScriptEngine(engine) : nullptr;
    return wrapper ? wrapper->GetCollectorGate() : nullptr;
}

std::shared_ptr<SScriptThreadRuns> FindThreadRuns(asIScriptEngine* engine) {
    if (!engine)
        return nullptr;
    auto* runs =
        static_cast<std::shared_ptr<SScriptThreadRuns>*>(engine->GetUserData(kThreadRunsData));
    return runs ? *runs : nullptr;
}

void DeleteThreadRuns(asIScriptEngine* engine) {
    delete static_cast<std::shared_ptr<SScriptThreadRuns>*>(engine->GetUserData(kThreadRunsData));
}

} // namespace

// A first-in-first-out queue of "any" messages; each entry is an object of the queue's own, whose
// one reference the queue holds until a receiver takes it over.
class ASThreadMessageQueue {
public:
    ASThreadMessageQueue() = default;
    ASThreadMessageQueue(const ASThreadMessageQueue&) = delete;
    ASThreadMessageQueue& operator=(const ASThreadMessageQueue&) = delete;
    ~ASThreadMessageQueue() { Clear(); }

    // Queues a copy of the message. The sender's own object stays with the sender: a receiver
    // that took it could let it go while the sender's run still uses it (the sender's argument
    // is released by its run, and the collector, on whichever thread makes objects, frees an
    // object it alone holds). The copy is whole, with its reference counted, before a receiver
    // can see it, and from then on only the receiver touches it.
    void Push(asIScriptEngine* engine, const CScriptAny* message) {
        if (!engine || !message)
            return;
        CScriptAny* copy =
            Contained("send", static_cast<CScriptAny*>(nullptr), [&]() -> CScriptAny* {
                auto* made = new CScriptAny(engine);
                made->CopyFrom(message);
                return made;
            });
        if (!copy)
            return;
        bool refused = false;
        const bool queued = Contained("send", false, [&] {
            const std::lock_guard lock(m_mutex);
            // The box and its place in the queue count to the sender's skin while it waits.
            if (!m_charge.Take(static_cast<long long>(m_messages.size() + 1) *
                               kQueuedMessageBytes)) {
                refused = true;
                return false;
            }
            m_messages.push_back(copy);
            return true;
        });
        if (!queued) {
            copy->Release();
            if (refused)
                RaiseScriptOutOfMemory();
            return;
        }
        m_arrived.notify_one();
    }

    // The oldest message, or null when the bound passed first or the engine stops its runs.
    CScriptAny* Pop(asIScriptEngine* engine, const SScriptThreadRuns& runs, long long timeoutMs) {
        const SThreadWaitBound bound = MakeThreadWaitBound(engine, timeoutMs);
        CScriptAny* message = nullptr;
        {
            const CCollectorGate::CWaiting waiting(GateOf(engine));
            std::unique_lock lock(m_mutex);
            if (WaitForThreadSignal(
                    m_arrived, lock, bound.deadline, bound.limited,
                    [&] { return !m_messages.empty() || runs.stopping.load(); }, bound.owner))
                message = TakeFirst();
        }
        if (!message && !runs.stopping.load())
            StopThreadWaiterRun(bound);
        return message;
    }

    // The oldest message, waiting in turns; null only when the engine stops its runs, or on the
    // engine's own thread when the run's deadline passed.
    CScriptAny* PopForever(asIScriptEngine* engine, const SScriptThreadRuns& runs) {
        for (;;) {
            SThreadWaitBound bound = MakeThreadWaitBound(engine, -1);
            const ThreadClock::time_point turnEnd = ThreadClock::now() + kThreadForeverTurn;
            if (!bound.limited || turnEnd < bound.deadline) {
                bound.deadline = turnEnd;
                bound.limited = true;
                bound.byRun = false;
            }
            {
                CScriptAny* message = nullptr;
                {
                    const CCollectorGate::CWaiting waiting(GateOf(engine));
                    std::unique_lock lock(m_mutex);
                    if (WaitForThreadSignal(
                            m_arrived, lock, bound.deadline, true,
                            [&] { return !m_messages.empty() || runs.stopping.load(); },
                            bound.owner))
                        message = TakeFirst();
                }
                if (message)
                    return message;
            }
            if (runs.stopping.load())
                return nullptr;
            if (bound.byRun) {
                StopThreadWaiterRun(bound);
                return nullptr;
            }
        }
    }

    void Clear() {
        std::vector<CScriptAny*> messages;
        {
            const std::lock_guard lock(m_mutex);
            messages.swap(m_messages);
            m_charge = {};
        }
        // Released outside the lock: a message's end may end objects that use this queue.
        for (CScriptAny* message : messages)
            message->Release();
    }

    void EnumReferences(asIScriptEngine* engine) {
        const std::lock_guard lock(m_mutex);
        for (CScriptAny* message : m_messages)
            engine->GCEnumCallback(message);
    }

    // Wakes every waiter (the engine stops its runs).
    void WakeAll() {
        { const std::lock_guard lock(m_mutex); }
        m_arrived.notify_all();
    }

private:
    CScriptAny* TakeFirst() {
        if (m_messages.empty())
            return nullptr;
        CScriptAny* message = m_messages.front();
        m_messages.erase(m_messages.begin());
        // Less than before: never refused.
        m_charge.Take(static_cast<long long>(m_messages.size()) * kQueuedMessageBytes);
        return message;
    }

    // What one queued message holds beyond its value: the box, its place and the heap's overhead.
    static constexpr long long kQueuedMessageBytes =
        static_cast<long long>(sizeof(CScriptAny) + 2 * sizeof(void*) + 16);

    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<CScriptAny*> m_messages;
    CScriptCharge m_charge;
};

// The object behind a script "Thread".
class ASThread {
public:
    ASThread(asIScriptEngine* engine, asIScriptFunction* function,
             std::shared_ptr<SScriptThreadRuns> runs)
        : m_engine(engine)
        , m_function(function)
        , m_runs(std::move(runs)) {
        const std::lock_guard lock(m_runs->mutex);
        m_runs->live.push_back(this);
    }
    ASThread(const ASThread&) = delete;
    ASThread& operator=(const ASThread&) = delete;

    void AddRef() {
        m_gcFlag.store(false);
        m_refCount.fetch_add(1);
    }

    void Release() {
        m_gcFlag.store(false);
        if (m_refCount.fetch_sub(1) != 1)
            return;
        ReleaseReferences(nullptr);
        std::thread osThread;
        {
            const std::lock_guard lock(m_stateMutex);
            osThread = std::move(m_osThread);
        }
        // The last reference can go on the run's own thread: it cannot join itself, and ends on
        // its own once ThreadMain returns.
        if (osThread.joinable()) {
            if (osThread.get_id() == std::this_thread::get_id())
                osThread.detach();
            else
                osThread.join();
        }
        {
            const std::lock_guard lock(m_runs->mutex);
            std::erase(m_runs->live, this);
        }
        delete this;
    }

    void SetGCFlag() { m_gcFlag.store(true); }
    bool GetGCFlag() { return m_gcFlag.load(); }
    int GetRefCount() { return m_refCount.load(); }

    void EnumReferences(asIScriptEngine* engine) {
        m_inbox.EnumReferences(engine);
        m_outbox.EnumReferences(engine);
        const std::lock_guard lock(m_stateMutex);
        if (m_context)
            engine->GCEnumCallback(m_context);
        if (m_function)
            engine->GCEnumCallback(m_function);
    }

    void ReleaseReferences(asIScriptEngine*) {
        m_outbox.Clear();
        m_inbox.Clear();
        asIScriptFunction* function = nullptr;
        asIScriptContext* context = nullptr;
        asIScriptEngine* engine = nullptr;
        {
            const std::lock_guard lock(m_stateMutex);
            std::swap(function, m_function);
            // A run executes in its context until it ends: the engine stops every run before it
            // lets the collector strip objects, and the run gives its context back itself.
            if (!m_running) {
                std::swap(context, m_context);
                engine = m_engine;
                m_engine = nullptr;
            }
        }
        if (context && engine)
            engine->ReturnContext(context);
        if (function)
            function->Release();
    }

    bool Run() {
        SScriptThreadRuns& runs = *m_runs;
        // The skin's engines (its sub-skins' too) share one count of threads, as they share
        // their heap; this engine's own count stays for its stop.
        std::shared_ptr<CEngineHeap> shared;
        {
            const std::lock_guard lock(m_stateMutex);
            if (CASEngine* wrapper = m_engine ? CASEngine::FromScriptEngine(m_engine) : nullptr)
                shared = wrapper->GetEngineHeap();
        }
        bool refused = false;
        bool refusedBySkin = false;
        {
            const std::lock_guard lock(runs.mutex);
            if (runs.stopping.load())
                return false;
            refused = runs.underWay >= kMaxScriptThreadRuns;
            refusedBySkin = !refused && shared && !shared->TryStartThreadRun(kMaxScriptThreadRuns);
            refused = refused || refusedBySkin;
            if (!refused)
                ++runs.underWay;
        }
        if (refused) {
            // Reported outside the lock: the report reaches a log.
            if (asIScriptEngine* engine = ActiveEngine()) {
                const std::string text =
                    "Thread not started: " + std::to_string(kMaxScriptThreadRuns) +
                    " threads of this " + (refusedBySkin ? "skin" : "engine") + " already run";
                engine->WriteMessage("", 0, 0, asMSGTYPE_WARNING, text.c_str());
            }
            return false;
        }
        // An earlier run that ended but was never waited for has left its thread joinable: it has
        // ended, so the join returns at once. Joined outside the state lock, which the engine's
        // stop takes while the ending thread waits for the runs' lock.
        std::thread earlier;
        {
            const std::lock_guard lock(m_stateMutex);
            if (!m_running)
                earlier = std::move(m_osThread);
        }
        if (earlier.joinable())
            earlier.join();
        bool started = false;
        bool referenced = false;
        CCollectorGate* gate = nullptr;
        {
            const std::lock_guard lock(m_stateMutex);
            if (CASEngine* wrapper = m_engine ? CASEngine::FromScriptEngine(m_engine) : nullptr) {
                wrapper->BeforeScriptThreadStarts();
                gate = wrapper->GetCollectorGate();
            }
            m_gate = gate;
            m_slotHeap = shared;
            if (m_function && !m_running && !m_osThread.joinable()) {
                m_running = true;
                m_gcFlag.store(false);
                m_refCount.fetch_add(1);
                referenced = true;
                try {
                    m_osThread = std::thread([this] { ThreadMain(); });
                    started = true;
                } catch (const std::system_error&) {
                    m_running = false;
                }
            }
        }
        if (!started) {
            // A run that could not start gives back its slot and its reference (never the last:
            // the caller holds one).
            EndRunSlot(runs, shared.get());
            if (referenced)
                Release();
        }
        return started;
    }

    bool IsRunning() {
        const std::lock_guard lock(m_stateMutex);
        return m_running;
    }

    void Send(CScriptAny* message) { m_inbox.Push(ActiveEngine(), message); }
    CScriptAny* Receive(asINT64 timeout) { return m_outbox.Pop(ActiveEngine(), *m_runs, timeout); }
    CScriptAny* ReceiveForever() { return m_outbox.PopForever(ActiveEngine(), *m_runs); }

    int Wait(asINT64 timeout) {
        const SThreadWaitBound bound = MakeThreadWaitBound(ActiveEngine(), timeout);
        std::thread ended;
        // The thread waited for may be paused for a collection that waits for this one, or wait
        // for the collection that this wait is part of (a destructor that stops its worker).
        const CCollectorGate::CWaiting waiting(GateOf(ActiveEngine()));
        {
            std::unique_lock lock(m_stateMutex);
            if (!m_osThread.joinable())
                return -1;
            WaitForThreadSignal(
                m_runEnded, lock, bound.deadline, bound.limited,
                [&] { return !m_running || m_runs->stopping.load(); }, bound.owner);
            if (m_runs->stopping.load())
                return -1;
            if (!m_running)
                ended = std::move(m_osThread);
        }
        if (ended.joinable()) {
            // Joined outside the state lock: the ending thread still takes the runs' lock, which
            // the engine's stop holds while it takes state locks.
            ended.join();
            return 1;
        }
        if (m_runs->stopping.load())
            return -1;
        StopThreadWaiterRun(bound);
        return 0;
    }

    SScriptThreadRuns& Runs() { return *m_runs; }
    ASThreadMessageQueue& Inbox() { return m_inbox; }
    ASThreadMessageQueue& Outbox() { return m_outbox; }

    // For the engine's stop: wakes every waiter of the object, and hands over its OS thread.
    std::thread WakeAndTakeThread() {
        m_inbox.WakeAll();
        m_outbox.WakeAll();
        std::thread osThread;
        {
            const std::lock_guard lock(m_stateMutex);
            osThread = std::move(m_osThread);
        }
        m_runEnded.notify_all();
        return osThread;
    }

private:
    ~ASThread() = default;

    static asIScriptEngine* ActiveEngine() {
        asIScriptContext* context = asGetActiveContext();
        return context ? context->GetEngine() : nullptr;
    }

    static void EndRunSlot(SScriptThreadRuns& runs, CEngineHeap* shared) {
        const std::lock_guard lock(runs.mutex);
        if (shared)
            shared->EndThreadRun();
        --runs.underWay;
        runs.ended.notify_all();
    }

    void ThreadMain() {
        // The runs outlive this object, which the run's release below may end.
        const std::shared_ptr<SScriptThreadRuns> runs = m_runs;
        std::shared_ptr<CEngineHeap> slotHeap;
        CCollectorGate* gate = nullptr;
        {
            const std::lock_guard lock(m_stateMutex);
            slotHeap = m_slotHeap;
            gate = m_gate;
        }
        // Everything the run makes, changes or lets go is out of the collector's sight but at
        // the run's pauses; the share goes before the last steps, which a collection's end of
        // this object may wait for (its join). The engine stops its threads before it goes.
        std::optional<CCollectorGate::CShare> share(std::in_place, gate);
        asIScriptContext* context = nullptr;
        asIScriptContext* unused = nullptr;
        asIScriptEngine* engine = nullptr;
        CASEngine* wrapper = nullptr;
        {
            std::unique_lock lock(m_stateMutex);
            if (m_function && m_engine && !runs->stopping.load()) {
                wrapper = CASEngine::FromScriptEngine(m_engine);
                if (!m_context) {
                    m_context = m_engine->RequestContext();
                    // What the run leaves uncaught reaches the engine's log as the engine's own
                    // runs' exceptions do.
                    if (m_context && wrapper)
                        m_context->SetExceptionCallback(asFUNCTION(CASEngine::OnScriptException),
                                                        wrapper, asCALL_CDECL);
                }
                if (!m_context)
                    m_engine->WriteMessage("", 0, 0, asMSGTYPE_ERROR,
                                           "Failed to start thread: no available context");
            }
            // The engine may have begun its stop while the context was made.
            context = m_function && !runs->stopping.load() ? m_context : nullptr;
            if (context && context->Prepare(m_function) >= 0) {
                context->SetUserData(this, kThreadContextData);
            } else {
                context = nullptr;
                // A context that runs nothing goes back at once: it holds the engine, and this
                // object is often held by the engine's own globals, a cycle that would keep the
                // whole engine alive after its wrapper let go of it.
                std::swap(unused, m_context);
                engine = m_engine;
                // Every waiter learns that the run ended.
                m_running = false;
                m_runEnded.notify_all();
            }
        }
        if (unused && engine)
            engine->ReturnContext(unused);
        if (context) {
            // Whatever the result (returned, raised, aborted), the run ends the same way: what it
            // leaves on its stack goes under its bound and its stop, before the context goes
            // back (a destructor that allocates, or never ends, is stopped as the run was).
            {
                const CASEngine::CThreadRunBudget budget(wrapper);
                if (context->Execute() == asEXECUTION_EXCEPTION && wrapper)
                    CASEngine::LogUncaughtException(*context, *wrapper);
                context->Unprepare();
            }
            const std::lock_guard lock(m_stateMutex);
            m_running = false;
            context->SetUserData(nullptr, kThreadContextData);
            if (m_engine && m_context)
                m_engine->ReturnContext(m_context);
            m_context = nullptr;
            m_runEnded.notify_all();
        }
        Release();
        share.reset();
        asThreadCleanup();
        EndRunSlot(*runs, slotHeap.get());
    }

    asIScriptEngine* m_engine;
    asIScriptContext* m_context = nullptr;
    asIScriptFunction* m_function;
    std::thread m_osThread;
    std::mutex m_stateMutex;
    bool m_running = false;
    std::condition_variable m_runEnded;
    std::atomic<int> m_refCount{1};
    std::atomic<bool> m_gcFlag{false};
    ASThreadMessageQueue m_inbox;
    ASThreadMessageQueue m_outbox;
    std::shared_ptr<SScriptThreadRuns> m_runs;
    // Where the run under way took its slot among the skin's threads.
    std::shared_ptr<CEngineHeap> m_slotHeap;
    // The engine's collector gate, for the run under way.
    CCollectorGate* m_gate = nullptr;
};

namespace {

// The thread object of the run executing in the active context, or null after raising the
// script exception that global messaging outside a thread run raises.
ASThread* ThreadOfActiveRun() {
    asIScriptContext* context = asGetActiveContext();
    auto* thread =
        context ? static_cast<ASThread*>(context->GetUserData(kThreadContextData)) : nullptr;
    if (!thread && context)
        context->SetException("Cannot call global thread messaging in the main thread");
    return thread;
}

CScriptAny* ScriptThreadReceive(asINT64 timeout) {
    ASThread* thread = ThreadOfActiveRun();
    if (!thread)
        return nullptr;
    return thread->Inbox().Pop(asGetActiveContext()->GetEngine(), thread->Runs(), timeout);
}

CScriptAny* ScriptThreadReceiveForever() {
    ASThread* thread = ThreadOfActiveRun();
    if (!thread)
        return nullptr;
    return thread->Inbox().PopForever(asGetActiveContext()->GetEngine(), thread->Runs());
}

void ScriptThreadSend(CScriptAny* message) {
    if (ASThread* thread = ThreadOfActiveRun())
        thread->Outbox().Push(asGetActiveContext()->GetEngine(), message);
}

ASThread* ScriptCreateThread(asIScriptFunction* function) {
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = context ? context->GetEngine() : nullptr;
    std::shared_ptr<SScriptThreadRuns> runs = FindThreadRuns(engine);
    if (!engine || !runs) {
        if (function)
            function->Release();
        return nullptr;
    }
    ASThread* thread = Contained("CreateThread", static_cast<ASThread*>(nullptr),
                                 [&] { return new ASThread(engine, function, std::move(runs)); });
    if (!thread) {
        if (function)
            function->Release();
        return nullptr;
    }
    engine->NotifyGarbageCollectorOfNewObject(thread, engine->GetTypeInfoByName("Thread"));
    return thread;
}

} // namespace

void RegisterScriptThread(asIScriptEngine* engine) {
    if (!engine)
        return;
    engine->SetUserData(
        new std::shared_ptr<SScriptThreadRuns>(std::make_shared<SScriptThreadRuns>()),
        kThreadRunsData);
    engine->SetEngineUserDataCleanupCallback(DeleteThreadRuns, kThreadRunsData);

    engine->RegisterFuncdef("void ThreadFunction()");
    engine->RegisterObjectType("Thread", 0, asOBJ_REF | asOBJ_GC);
    const auto behaviour = [&](asEBehaviours kind, const char* declaration,
                               const asSFuncPtr& method) {
        engine->RegisterObjectBehaviour("Thread", kind, declaration, method, asCALL_THISCALL);
    };
    behaviour(asBEHAVE_ADDREF, "void f()", asMETHOD(ASThread, AddRef));
    behaviour(asBEHAVE_RELEASE, "void f()", asMETHOD(ASThread, Release));
    behaviour(asBEHAVE_SETGCFLAG, "void f()", asMETHOD(ASThread, SetGCFlag));
    behaviour(asBEHAVE_GETGCFLAG, "bool f()", asMETHOD(ASThread, GetGCFlag));
    behaviour(asBEHAVE_GETREFCOUNT, "int f()", asMETHOD(ASThread, GetRefCount));
    behaviour(asBEHAVE_ENUMREFS, "void f(int&in)", asMETHOD(ASThread, EnumReferences));
    behaviour(asBEHAVE_RELEASEREFS, "void f(int&in)", asMETHOD(ASThread, ReleaseReferences));
    const auto method = [&](const char* declaration, const asSFuncPtr& function) {
        engine->RegisterObjectMethod("Thread", declaration, function, asCALL_THISCALL);
    };
    method("bool run()", asMETHOD(ASThread, Run));
    method("bool isRunning()", asMETHOD(ASThread, IsRunning));
    method("void send(any &in)", asMETHOD(ASThread, Send));
    method("any@ receiveForever()", asMETHOD(ASThread, ReceiveForever));
    method("any@ receive(int64 timeout=-1)", asMETHOD(ASThread, Receive));
    method("int wait(int64 timeout=-1)", asMETHOD(ASThread, Wait));

    engine->SetDefaultNamespace("Thread");
    engine->RegisterGlobalFunction("any@ Receive(int64 timeout=-1)",
                                   asFUNCTION(ScriptThreadReceive), asCALL_CDECL);
    engine->RegisterGlobalFunction("any@ ReceiveForever()", asFUNCTION(ScriptThreadReceiveForever),
                                   asCALL_CDECL);
    engine->RegisterGlobalFunction("void Send(any& in)", asFUNCTION(ScriptThreadSend),
                                   asCALL_CDECL);
    engine->RegisterGlobalFunction("Thread@ CreateThread(ThreadFunction @func)",
                                   asFUNCTION(ScriptCreateThread), asCALL_CDECL);
    engine->SetDefaultNamespace("");
}

void StopScriptThreads(asIScriptEngine* engine) {
    const std::shared_ptr<SScriptThreadRuns> runs = FindThreadRuns(engine);
    if (!runs)
        return;
    std::vector<std::thread> threads;
    {
        const std::lock_guard lock(runs->mutex);
        runs->stopping.store(true);
        // Objects leave the list under this lock before they go, so each is alive here; their own
        // locks are only ever taken after this one, never before.
        for (ASThread* thread : runs->live) {
            std::thread osThread = thread->WakeAndTakeThread();
            if (osThread.joinable())
                threads.push_back(std::move(osThread));
        }
    }
    for (std::thread& thread : threads)
        thread.join();
    // Runs whose thread let go of itself end on their own.
    std::unique_lock lock(runs->mutex);
    runs->ended.wait(lock, [&] { return runs->underWay == 0; });
}

bool ScriptThreadsRun(asIScriptEngine* engine) {
    const std::shared_ptr<SScriptThreadRuns> runs = FindThreadRuns(engine);
    if (!runs)
        return false;
    const std::lock_guard lock(runs->mutex);
    return runs->underWay > 0;
}

} // namespace Tovik::AngelScriptEngine
