#pragma once

#include <cstddef>

namespace Tovik::AngelScriptEngine {

// The bounds of one script run. Scripts come from skin files, which are untrusted input: no run may
// hang the thread that runs a skin, overflow its stack or grow the heap without bound. Every
// bound is generous for a real skin; an engine may be given others (tests give a few
// milliseconds and a few MiB).
struct SScriptLimits {
    // How long an outermost run on the engine's own thread may last; nested runs share its
    // deadline. Measured on the steady clock, never the replaceable process clock, less the time
    // a loaded machine kept the thread waiting for a processor, and never more than
    // kRunBackstopFactor times this on the clock (RunBudget.h).
    long long timeBudgetMs = 2000;
    // Script frames of one context (asEP_MAX_CALL_STACK_SIZE): without it, the stack-size bound
    // alone lets an endless recursion go on, ever slower.
    unsigned maxCallFrames = 10000;
    // Bytes of script stack of one context (asEP_MAX_STACK_SIZE).
    unsigned maxStackBytes = 16u << 20;
    // How much one outermost run (or one script thread's run) may hold more than when it began:
    // what it took for script data while it ran, less what it gave back (RunBudget.h).
    long long heapBudgetBytes = 256ll << 20;
    // How much the scripts of one skin may hold at once, through all runs of its engines together,
    // on their threads and their script threads (each run keeping a little in a global, or each
    // thread a little in its locals).
    long long engineHeapBudgetBytes = 256ll << 20;
    // The guard looks at the clock at the library's suspension points: at every one while they
    // come slowly, at most every this many while they come fast (a tight loop), and a run still
    // that fast then goes on without the guard's callback until its next look is due
    // (QuietRuns.h). Each look more costs a loop time; each look less lets a run go on longer
    // past its deadline.
    unsigned maxStopsBetweenChecks = 64;
    // Looks come at least as often as the heap could fill a quarter of its budget at this rate
    // (above what one thread writes: a script's heap grows only as fast as it writes what it
    // allocates), so that growth ends within about twice the budget.
    long long heapFillBytesPerSecond = 64ll << 30;
};

// How many runs of script threads one engine, and one skin with all its sub-skins, may have under
// way at once: each is an operating-system thread that a skin's script starts, and a script must
// not exhaust the process's threads.
inline constexpr int kMaxScriptThreadRuns = 16;

// How deep the framework's readers follow nested script data (a dictionary inside a dictionary).
// Scripts own that data and may make a dictionary hold itself; a reader whose structure recurses
// with the data would otherwise follow it until the native stack overflows.
inline constexpr int kMaxScriptDataNesting = 128;

// How many names and element keys deep a model object's identifier may reach into the scripts'
// object tree. Identifiers come from skin files; the tree is declared and built recursively, so a
// deeper one is left out of the scripts' objects rather than followed down the native stack.
inline constexpr int kMaxScriptObjectTreeDepth = 128;

} // namespace Tovik::AngelScriptEngine
