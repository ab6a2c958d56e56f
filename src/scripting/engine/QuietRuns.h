#pragma once

#include <atomic>

namespace AngelScript {
class asIScriptContext;
}

namespace Tovik::AngelScriptEngine {

// Lets a guarded run that goes fast (a tight loop) run without its line callback between two
// looks of its guard. The library calls a line callback at every suspension point, which costs a
// loop of a few operations about half its time, however little the callback does; so once the
// guard has seen that a run only loops, it takes its callback off, and a watch thread puts it
// back when the guard's next look is due (the deadline, or the time in which the heap could pass
// its bound), and the run's guard goes on from its next stop.
//
// Every change made to a context's callback from here is made under one lock: by the context's
// own thread (taking it off at a look, putting it back as a run ends) or by the watch thread
// (putting it back while the context's thread runs script code without it). The library sets
// the callback's function before it turns the callback on, and reads it only once it is on, so
// the watch thread only ever turns on a callback that its own thread took off. A run that
// set up a nested run as the watch thread woke it may have turned it off again: a context whose
// guard did not look soon after its wake has its callback taken off and put back again.
class CQuietRuns {
public:
    // The name of the watch thread (one for the process, from the first quiet run to the
    // library's unloading).
    static constexpr const char* kWatchThreadName = "script-watch";

    // What a context's guard keeps for this (in the guard, alive until Forget).
    struct SState {
        // Whether the callback is off (taken off here); any thread reads it.
        std::atomic<bool> quiet{false};
        // Whether the watch thread holds an entry for the context.
        std::atomic<bool> watched{false};
        // Looks the guard made: a wake is seen when they grow.
        std::atomic<unsigned> looks{0};
    };

    // Puts the callback back: the guard's own, with the parameter it had.
    using Restore = void (*)(AngelScript::asIScriptContext& context, void* parameter);

    // In the context's line callback, on its thread: the callback goes off until `wakeInNs`
    // nanoseconds from now.
    static void Quiet(AngelScript::asIScriptContext& context, SState& state, Restore restore,
                      void* parameter, long long wakeInNs);

    // On the context's own thread (a run's end, before the next run, an exception it logs): the
    // callback is on, and the watch thread leaves the context.
    static void Wake(AngelScript::asIScriptContext& context, SState& state) {
        if (state.watched.load(std::memory_order_acquire))
            WakeWatched(context, state);
    }

    // Whether the context's run may go without its callback: every function on its call stack,
    // and every function they call, is script code that can neither call a native function nor
    // copy a handle or an object nor make one.
    // Nothing but the guard bounds how far a run copies handles between two of its looks (the
    // library stops the process at a million on one object), and no watch thread can be sure to
    // wake in time on a busy machine: only a run that cannot grow a count goes quiet.
    static bool MayRunQuietly(AngelScript::asIScriptContext& context);

    // A look of every quiet context's guard is wanted now (a collection waits for their threads
    // to pause at one).
    static void HurryAll();

    // Before the state or the context goes: the watch thread never touches them again.
    static void Forget(SState& state);

private:
    static void WakeWatched(AngelScript::asIScriptContext& context, SState& state);
};

} // namespace Tovik::AngelScriptEngine
