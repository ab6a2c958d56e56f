#pragma once

#include "appengine/skin/model/SharedScriptBudget.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace Tovik::AngelScriptEngine {

class CASEngine;

// What the scripts of one skin hold on the heap: every block that the script library and its
// add-ons took through the library's memory functions, every string buffer that a script's
// string operation made, a dictionary's entries, and what native code made for a script
// (CScriptCharge: a bitmap's pixels, a texture's image, an XML node, a queued message, a model
// string's value), while a run of one of the skin's engines (its own thread's runs, its script
// threads' runs, and those of its sub-skins' engines, which share it) was the innermost on the
// calling thread. The blocks of the library's compiler are counted too, never refused
// (CCountedCompile). A block is given back when it is
// freed, on whichever thread, so what the host or another skin takes and frees never counts here.
// It also counts the script threads under way, which the skin's engines share as they share the
// heap.
//
// Made by Make; the engines hold it by shared_ptr, and each block it counts holds it too, so it
// lives until the last of them goes. Any thread; counts are atomic.
class CEngineHeap : public AppEngine::ISharedScriptBudget {
public:
    static std::shared_ptr<CEngineHeap> Make();

    // Counts bytes more (fewer, when negative) as held.
    void Add(long long bytes) noexcept { m_held.fetch_add(bytes, std::memory_order_relaxed); }
    long long Held() const noexcept { return m_held.load(std::memory_order_relaxed); }
    // Whether holding that much more would take the skin's scripts past their budget, with what
    // the library's collector keeps for their objects, uncounted, weighed beside what they hold.
    bool Exceeds(long long more) const noexcept;
    // Changes the collector's bookkeeping weighed (each engine adds the change in its own).
    void AddBookkeeping(long long bytes) noexcept {
        m_bookkeeping.fetch_add(bytes, std::memory_order_relaxed);
    }
    void SetBudget(long long bytes) noexcept { m_budgetBytes.store(bytes); }
    long long GetBudget() const noexcept { return m_budgetBytes.load(); }

    // A script thread's run starts only while fewer than `most` of the skin's are under way.
    bool TryStartThreadRun(int most) noexcept;
    void EndThreadRun() noexcept;

    // The references of the blocks counted here (the engines' go through their shared_ptr).
    void Retain() noexcept { m_references.fetch_add(1, std::memory_order_relaxed); }
    void Release() noexcept;

private:
    CEngineHeap() = default;
    ~CEngineHeap() override = default;

    std::atomic<long long> m_held{0};
    std::atomic<long long> m_bookkeeping{0};
    std::atomic<long long> m_budgetBytes{0};
    std::atomic<int> m_threadRuns{0};
    std::atomic<long long> m_references{1};
};

// What one run holds on its skin's heap, shared with every block and object counted to it (each
// holds a reference): what is freed on another thread, while the run lasts, is given back to the
// run that it was counted to, not to a run of the freeing thread. Any thread; counts are atomic.
class CRunHeld {
public:
    // Counts to the heap (retained while this lives) too.
    static CRunHeld* Make(CEngineHeap& heap);

    // Counts bytes more (fewer, when negative) to the run and its heap.
    void Add(long long bytes) noexcept {
        m_bytes.fetch_add(bytes, std::memory_order_relaxed);
        m_heap.Add(bytes);
    }
    long long Bytes() const noexcept { return m_bytes.load(std::memory_order_relaxed); }
    CEngineHeap& Heap() const noexcept { return m_heap; }
    // Once the run ended, what was counted to it is given back to the heap and to the run of the
    // freeing thread of the same skin (a run that freed what an earlier one made has made room).
    void End() noexcept { m_ended.store(true, std::memory_order_relaxed); }
    bool Ended() const noexcept { return m_ended.load(std::memory_order_relaxed); }

    void Retain() noexcept { m_references.fetch_add(1, std::memory_order_relaxed); }
    void Release(long long references = 1) noexcept;

private:
    explicit CRunHeld(CEngineHeap& heap);
    ~CRunHeld();

    CEngineHeap& m_heap;
    std::atomic<long long> m_bytes{0};
    std::atomic<long long> m_references{1};
    std::atomic<bool> m_ended{false};
};

// The run's own reference to what it holds: the run ends with it.
class CRunHeldRef {
public:
    CRunHeldRef() = default;
    explicit CRunHeldRef(CRunHeld* held)
        : m_held(held) {}
    CRunHeldRef(CRunHeldRef&& other) noexcept
        : m_held(std::exchange(other.m_held, nullptr)) {}
    CRunHeldRef& operator=(CRunHeldRef&& other) noexcept {
        if (this != &other) {
            Reset();
            m_held = std::exchange(other.m_held, nullptr);
        }
        return *this;
    }
    ~CRunHeldRef() { Reset(); }
    CRunHeld* Get() const noexcept { return m_held; }

private:
    void Reset() noexcept {
        if (CRunHeld* held = std::exchange(m_held, nullptr)) {
            held->End();
            held->Release();
        }
    }

    CRunHeld* m_held = nullptr;
};

// The budget of one outermost run of one engine on this thread, or of one script thread's run.
// Budgets of different engines that run inside each other on one thread are chained, innermost
// first. Times are counts of the steady clock. Engine-internal: only the wrapper and the script
// threads make budgets.
struct SRunBudget {
    const CASEngine* owner = nullptr;
    SRunBudget* previous = nullptr;
    // kNoDeadline on a script thread: only the engine's stop ends its run in time. A run's time is
    // what it took on the clock less what a loaded machine kept its thread waiting for a processor
    // (a sound skin is not stopped because other programs were busy), up to the backstop on the
    // clock, which no load moves. RunTimeLeft moves the deadline on by that wait as it finds it.
    mutable long long deadline = 0;
    long long backstop = 0;
    // When the run began, and the milliseconds it was given (a nested run of another engine gets
    // what the run around it had left), for the message that tells a stop.
    long long started = 0;
    long long allowedMs = 0;
    // The thread's time in the run queue when the deadline last moved (-1: the system does not
    // tell, and the deadline stays where it was set).
    mutable long long queuedSeen = -1;
    // What this run holds: what was counted to the skin's heap while the budget was the innermost
    // on its thread, less what of it was given back since, on whichever thread, and what the
    // run freed of what ended runs had counted (null: nothing counted).
    CRunHeldRef held;
    long long Held() const noexcept { return held.Get() ? held.Get()->Bytes() : 0; }
    long long heapBudgetBytes = 0;
    // What the skin's scripts hold together (null: nothing counted, no such bound); set through
    // SetEngineHeap, which starts what the run holds anew.
    CEngineHeap* engineHeap = nullptr;
    void SetEngineHeap(CEngineHeap* heap) {
        engineHeap = heap;
        held = CRunHeldRef(heap ? CRunHeld::Make(*heap) : nullptr);
    }
    // Looks at the clock that come closer than this let the stops between them grow.
    long long quickLook = 0;
    long long lastLook = 0;
    unsigned stopsBetweenLooks = 1;
    // The collections made before a bound would refuse or stop the run (CollectForBounds).
    unsigned boundCollections = 0;
    bool stopped = false;
    bool scriptThread = false;

    static constexpr long long kNoDeadline = 0x7fffffffffffffffll;
};

// The innermost budget of the calling thread (null: none), and its replacement.
SRunBudget* CurrentRunBudget();
void SetCurrentRunBudget(SRunBudget* budget);
// The innermost budget of the engine on the calling thread, or null.
SRunBudget* FindRunBudget(const void* owner);
// Whether a run with a deadline (not a script thread's) is under way on the calling thread.
bool HasTimedRunBudget();

// How many times its budget a run may take on the clock on a loaded machine.
inline constexpr long long kRunBackstopFactor = 4;
// The time the run on the calling thread has left, in counts of the steady clock at `now`: 0 once
// it is over, kNoDeadline on a script thread. Past its deadline, or before it when `weighing` (a
// native call that weighs its work against the time left: a sound request is not refused because
// the machine kept the run waiting), it asks the system how long the thread waited for a
// processor since the run began.
long long RunTimeLeft(const SRunBudget& budget, long long now, bool weighing = false);

// Requests of at least this many bytes through the script library's memory functions (arrays,
// script objects, context stacks), and those of the string operations (BoundedStdString.h), are
// weighed against the budgets of the calling thread before they are made: a single native call
// (an array's constructor) may not take gigabytes between two looks of the guard. Smaller ones are
// counted as they are made and left to the guard's looks.
inline constexpr std::size_t kBoundedScriptRequestBytes = std::size_t{1} << 20;

// What a weighed request leaves of the budget: the small blocks that are only counted (the
// exception that tells the refusal, the catch that takes it) still fit, so a run is refused
// before its guard would stop it for the same bytes.
inline constexpr long long kRefusalHeadroomBytes = 64ll << 10;

// Whether a request of this many bytes for script data is refused: a bounded one that would take
// a run under way on the calling thread, or its skin's scripts together, past their budget.
bool RefusesBoundedScriptRequest(std::size_t size);
// The same for a request of any size that native code makes on a script's behalf and counts
// itself (ChargeScriptBytes): a bitmap, a texture.
bool RefusesScriptRequest(std::size_t size);

// While one lives on the calling thread, the blocks that the script library takes there for its
// compiler and module builder are counted as always but never refused: the compiler does not
// survive a block refused midway. Script code that the library runs meanwhile in another context
// (a module's global initialisers) is weighed as any run's. What the compile took is judged after
// it (RunsPastTheirBudget), and what it made is discarded when it took too much. Compiles nest.
class CCountedCompile {
public:
    CCountedCompile()
        : CCountedCompile(false) {}
    ~CCountedCompile();
    CCountedCompile(const CCountedCompile&) = delete;
    CCountedCompile& operator=(const CCountedCompile&) = delete;
    bool IsCollection() const { return m_collection; }

protected:
    explicit CCountedCompile(bool collection);

private:
    CCountedCompile* m_previous;
    const void* m_context;
    bool m_collection;
};

// A collection the engine makes: the library's collector does not survive a block refused midway
// (its map of objects), and its blocks are its own bookkeeping, kept for its next collections
// (its map's nodes as many as the most objects it ever looked at), not what the scripts hold.
// They are told by the code that asks for them (CollectorCode.h), and, for the library's generic
// containers that the collector grows, by no script destructor running: they are taken even with
// the skin's heap full and never counted to the skin. The script destructors it runs, and what
// they call, are weighed and counted as any run's code, in whichever context the library runs
// them (the run's own, when the run collects before its bounds judge it).
class CCountedCollection : public CCountedCompile {
public:
    CCountedCollection()
        : CCountedCompile(true) {}
};

// Whether a compile or a collection is under way on the calling thread (one of them may run
// script code: a global's initialiser, a destructor).
bool CountedCompileUnderWay();

// What compiling the script text may take at most: weighed before a compile starts
// (RefusesScriptRequest), so that one the budget cannot hold is refused before the library's
// compiler takes anything. The compiler's peak grows with the text's bytes and, far more, with
// the entries of its lists (a table of numbers, arguments): each comma weighs as much as a
// kilobyte of text does.
long long CompileBytesForText(std::string_view text);

// Whether a run under way on the calling thread, or its skin's scripts together, hold more than
// their budget.
bool RunsPastTheirBudget();

// Bytes that native code makes for the script running on the calling thread (a bitmap's pixels,
// a texture's image), counted to that run and its skin while the object that holds the charge
// lives, and given back as it goes. Outside every run of a skin nothing is counted. Movable; the
// thread that took it, or any other, lets it go.
class CScriptCharge {
public:
    CScriptCharge() = default;
    CScriptCharge(CScriptCharge&& other) noexcept { *this = std::move(other); }
    CScriptCharge& operator=(CScriptCharge&& other) noexcept;
    ~CScriptCharge() { Drop(); }

    // Counts the bytes in place of what the charge held; false, counting nothing more, when they
    // would take a run under way on the calling thread, or its skin, past the budget (the caller
    // raises "Out of memory" and makes nothing).
    bool Take(long long bytes);
    long long Bytes() const { return m_bytes; }

private:
    void Drop() noexcept;

    CRunHeld* m_run = nullptr;
    long long m_bytes = 0;
};

// Counts what a script's object holds on the heap beyond itself (a string's buffer, a
// dictionary's entries), as an operation of the script left it: to the skin of the run on the
// calling thread, or, for an object counted before, as a change to the skin it was first counted
// to. An object never counted, outside every run, is left alone; bytes of 0 forget it. Objects
// are known by their address: the library never moves a script's object while it lives.
void CountScriptObject(const void* object, long long bytes);
// What is counted for the object now (0: nothing).
long long CountedScriptObject(const void* object);
// Gives back what was counted for the object, which is being destroyed.
void ForgetScriptObject(const void* object);

// The same for an object that a block of the library's memory functions holds from its start (a
// dictionary, which the add-on makes with them): its block tells whether anything is counted for
// it, so that the many that hold nothing counted (or whose count was given back) never look.
// Never for other objects: the block's header is read in front of the object.
void CountScriptBlockObject(const void* object, long long bytes);
long long CountedScriptBlockObject(const void* object);
void ForgetScriptBlockObject(const void* object);

// The same for a string's buffer (its capacity): only a script's strings, while one runs on the
// calling thread (native code that has a string operation done on a string of its own destroys
// it itself).
void CountScriptString(const std::string& text);
void ForgetScriptString(const std::string& text);

// Makes the script library and its add-ons allocate through functions that count each block to
// the skin of the run on the calling thread (CEngineHeap) and refuse a bounded request which
// would take a run, or its skin, past the budget (the library and the array add-on then raise
// their "Out of memory" script exception). Once per process, before the first engine.
void InstallBoundedScriptMemory();

} // namespace Tovik::AngelScriptEngine
