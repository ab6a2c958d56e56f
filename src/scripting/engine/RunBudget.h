#pragma once

#include <cstddef>
#include <mutex>

namespace Tovik::AngelScriptEngine {

class CASEngine;

// What the runs of one engine hold together on the process's heap, across its runs and its
// script threads, so that many runs each within their own budget cannot together exhaust the
// process: how far the heap grew while any run of the engine was under way, summed over the
// periods in which one was (runs under way at once share their period: none counts another's
// growth twice). Any thread of the engine; the lock is taken as runs begin and end and at the
// heap's probes.
class CEngineHeap {
public:
    void Begin(long long heapStart);
    void End(long long heapNow);
    // What the engine's runs hold with the heap at heapNow.
    long long Held(long long heapNow);
    // Whether holding that much more would take the engine past its budget.
    bool Exceeds(long long heapNow, long long more);
    void SetBudget(long long bytes);
    long long GetBudget();

private:
    long long HeldLocked(long long heapNow) const;

    std::mutex m_mutex;
    // The growth of the periods that ended (never below nothing: what runs freed of what was
    // there before the engine's runs is not the engine's to spend).
    long long m_ended = 0;
    int m_liveRuns = 0;
    // The heap as the period under way began.
    long long m_periodStart = 0;
    long long m_budgetBytes = 0;
};

// The budget of one outermost run of one engine on this thread, or of one script thread's run.
// Budgets of different engines that run inside each other on one thread are chained, innermost
// first. Times are counts of the steady clock. Engine-internal: only the wrapper and the script
// threads make budgets.
struct SRunBudget {
    const CASEngine* owner = nullptr;
    SRunBudget* previous = nullptr;
    // kNoDeadline on a script thread: only the engine's stop ends its run in time.
    long long deadline = 0;
    long long heapStart = 0;
    long long heapBudgetBytes = 0;
    // What the engine's runs hold together (null: no such bound); counted from Begin to End.
    CEngineHeap* engineHeap = nullptr;
    // Looks at the clock that come closer than this let the stops between them grow.
    long long quickLook = 0;
    long long lastLook = 0;
    long long nextHeapProbe = 0;
    unsigned stopsBetweenLooks = 1;
    unsigned looksToHeapProbe = 1;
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

// Requests of at least this many bytes through the script library's memory functions (arrays,
// script objects, context stacks), and those of the string operations (BoundedStdString.h), are
// weighed against the budgets of the calling thread: a single native call (an array's
// constructor) may not take gigabytes between two looks of the guard. Smaller ones are left to the
// guard's probes, so that most allocations pay nothing.
inline constexpr std::size_t kBoundedScriptRequestBytes = std::size_t{1} << 20;

// Whether a request of this many bytes for script data is refused: a bounded one that would take
// the heap past the remaining budget of a run under way on the calling thread.
bool RefusesBoundedScriptRequest(std::size_t size);

// Makes the script library and its add-ons allocate through a function that refuses a bounded
// request which would take the heap past the remaining budget of any run under way on the
// calling thread (the library and the array add-on then raise their "Out of memory" script
// exception). Once per process, before the first engine; the memory stays malloc's.
void InstallBoundedScriptMemory();

} // namespace Tovik::AngelScriptEngine
