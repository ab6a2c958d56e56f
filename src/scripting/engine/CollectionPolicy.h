#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace Tovik::AngelScriptEngine {

// When one script engine's garbage is collected, and how much of its thread that may take. The
// engine's ways into a collection are defined beside this class (CollectionPolicy.cpp): the
// steps and full cycles its owner asks for, the collection after a run, the one before the
// guard judges a run's bounds, the slices for the script threads, the collection while a run
// waits for a worker, and the one as the engine goes.
//
// States, and which thread may do what in each:
// - Single-threaded (no script thread of the engine ever ran, or every one ended): the library's
//   automatic collection steps the collector on the engine's thread as objects are made, and the
//   engine collects at the end of its runs and before its bounds judge a run. Only the engine's
//   thread touches the collector.
// - Threads running (from the first script thread's start until the first outermost run after
//   every one of them ended): the library's automatic collection is off, as it would step the
//   collector on whichever thread makes an object. Script threads never step it: they ask the
//   engine's thread, posting through its invoker, and pause at their guard's looks while it
//   collects (the collector gate). The engine's thread collects in slices for them, paced here:
//   a slice starts only once the pause after the last one is over (twice as long as the slice
//   took), so that the engine's thread spends at most a third of its time collecting for the
//   threads, no message of its queue (input, paint, a timer) waits behind more than one slice,
//   and the threads run on between slices. The next slice of a series is posted when its pause
//   is over; a script thread's request inside a pause waits for it. A full collection that a
//   thread waits for (its heap past the budget) is such a series too, until the steps of a whole
//   detection end nothing more; a thread that makes garbage faster than the slices end it waits
//   at its guard's look for the next slice. A run of the engine's thread at a bound is judged
//   after steps of a bounded time (CASEngine::kBoundStepsMs), once a run, never after a whole
//   collection of what the threads made.
// - Stopping (the engine's stop, an unload): the script threads' runs are aborted at their next
//   look; the pacing posts nothing more, and what was posted finds the threads stopping. The
//   engine's thread then collects alone, with no script thread left (CollectAtEnd).
//
// In every state the guard judges a run's bounds after a collection that ran, and weighs what
// the collector keeps for the objects it holds (kBookkeepingBytesPerObject) with the skin's heap.
//
// This class holds the pacing: the engine's thread records its slices (SliceRan) and asks whether
// one may start (SliceDue, any thread). The deferred post of the next slice runs on a thread of
// the pacing's own, which calls the post function given at construction; Cancel (on the engine's
// thread, before the invoker that the post function reaches goes, and at the stop) waits for a
// post under way and drops the pending one. Times are counts of the steady clock
// (System::GetSteadyClock).
class CCollectionPolicy {
public:
    explicit CCollectionPolicy(std::function<void()> postSlice);
    ~CCollectionPolicy();
    CCollectionPolicy(const CCollectionPolicy&) = delete;
    CCollectionPolicy& operator=(const CCollectionPolicy&) = delete;

    // How long a slice of the collector's steps for the threads runs, and how much longer than
    // its slice the pause after it lasts.
    static constexpr long long kThreadStepSliceMs = 10;
    static constexpr long long kPauseFactor = 2;
    // What the library's collector keeps for each object it holds (its lists, its map of the
    // objects and the nodes it keeps for reuse), never counted to the skin (CollectorCode.h):
    // the guard weighs it with the skin's heap, so that objects of many classes, each class
    // within its own bound, never hold more than the budget together.
    static constexpr long long kBookkeepingBytesPerObject = 144;

    // Any thread: whether a slice may start now (its pause is over).
    bool SliceDue() const;
    // The engine's thread: a slice ran from `started` to `ended` (counts of the steady clock);
    // the next may start after its pause.
    void SliceRan(long long started, long long ended);
    // The engine's thread: the next slice of the series is posted once the pause is over (at
    // once when it is); nothing after Cancel until Resume.
    void PostNextSlice();
    // The engine's thread: drops the pending post and waits for one under way; nothing is posted
    // until Resume.
    void Cancel();
    void Resume();

private:
    void Run();

    const std::function<void()> m_postSlice;
    // When the pause after the last slice ends (a count of the steady clock).
    std::atomic<long long> m_pauseEnds{0};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_pending = false;
    bool m_cancelled = false;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace Tovik::AngelScriptEngine
