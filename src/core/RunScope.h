#pragma once

#include <functional>

namespace Tovik::Core {

// One run of code that a teardown may free, under way on the calling thread for as long as the
// object lives: a window's message, a trigger firing, a menu shown or its item's command, a drop,
// a timer's tick, an invoker's job, a link written from outside. Scopes nest, and only the
// outermost one of the thread ends the runs: a scope opened inside another (a job dispatched by
// a dialog's modal loop under a click) is never taken for it. While any is open, what is torn
// down cuts its links at once and hands the objects it owns to RunAfterOutermost, so that no run
// returns into something freed; they go when the thread's outermost scope closes.
//
// Threads: each thread counts its own scopes; a job runs on the thread that gave it.
class CRunScope {
public:
    CRunScope() noexcept;
    // The outermost one runs what waits for it, oldest first; what those jobs hand over
    // meanwhile runs with them.
    ~CRunScope();
    CRunScope(const CRunScope&) = delete;
    CRunScope& operator=(const CRunScope&) = delete;

    // The scopes open on the calling thread.
    static int OnThisThread() noexcept;
    // Runs the job once the outermost scope of the calling thread has closed: at once when none
    // is open.
    static void RunAfterOutermost(std::function<void()> job);
};

} // namespace Tovik::Core
