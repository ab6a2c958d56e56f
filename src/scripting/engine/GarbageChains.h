#pragma once

#include <angelscript.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace Tovik::AngelScriptEngine {

class CChainHold;

// Keeps the library's collector away from what an engine's script threads are making or changing.
// The collector enumerates and counts every object it holds: an array that native code on a
// script thread is filling, or a node it has not finished, read mid-change, is judged garbage
// and destroyed while it lives. So a script thread holds a share of the gate while it runs, and
// lets it go at the guard's looks (a line boundary, where no native call is half done) when a
// collection waits, and around its waits; the engine's thread collects only with the gate
// closed, every share let go. Script threads never step the collector themselves (the engine
// turns the library's automatic collection off before its first script thread starts).
class CCollectorGate {
public:
    CCollectorGate() = default;
    CCollectorGate(const CCollectorGate&) = delete;
    CCollectorGate& operator=(const CCollectorGate&) = delete;

    // A script thread's share for its run; nothing for a null gate or one this thread holds.
    class CShare {
    public:
        explicit CShare(CCollectorGate* gate);
        ~CShare();
        CShare(const CShare&) = delete;
        CShare& operator=(const CShare&) = delete;

    private:
        CCollectorGate* m_gate = nullptr;
    };

    // Around a wait of the calling script thread (a message, another thread's end): its share is
    // let go meanwhile and taken again after, once no collection runs. Nothing on other threads.
    // Made while the thread holds no lock that a collection takes.
    class CStepOut {
    public:
        CStepOut();
        ~CStepOut();
        CStepOut(const CStepOut&) = delete;
        CStepOut& operator=(const CStepOut&) = delete;

    private:
        CCollectorGate* m_gate = nullptr;
    };

    // Around a wait of the calling thread for what a script thread does (a message, a thread's
    // end): on a script thread its share goes meanwhile (CStepOut); on the thread that holds the
    // gate closed (a destructor that a collection runs, stopping the worker it wraps) the gate
    // opens meanwhile, so that the thread waited for reaches what is waited for, and closes again
    // after, once every share has gone: the collection goes on with no script thread running, as
    // it does after a destructor's own script code. Nothing for a null gate.
    class CWaiting {
    public:
        explicit CWaiting(CCollectorGate* gate);
        ~CWaiting();
        CWaiting(const CWaiting&) = delete;
        CWaiting& operator=(const CWaiting&) = delete;

    private:
        CStepOut m_stepOut;
        CCollectorGate* m_opened = nullptr;
        int m_depth = 0;
    };

    // At a guard's look on a script thread: waits out a collection that waits for the thread.
    // Native work that makes many objects calls it between two of them too, where every object it
    // made is whole and held.
    static void PauseHere();

    // The collector's side: closed once no script thread holds a share, waiting at most `wait`;
    // again on the thread that holds it closed. Never on a script thread that holds a share.
    class CClosed {
    public:
        CClosed(CCollectorGate& gate, std::chrono::milliseconds wait);
        ~CClosed();
        CClosed(const CClosed&) = delete;
        CClosed& operator=(const CClosed&) = delete;
        explicit operator bool() const { return m_closed; }

    private:
        CCollectorGate& m_gate;
        bool m_closed;
    };

private:
    void Enter();
    void Leave();
    bool Close(std::chrono::milliseconds wait);
    void Open();
    // CWaiting on the closing thread: the depth the gate was closed to (0: not closed here), and
    // the close after the wait, without a time limit.
    int OpenForWait();
    void CloseAfterWait(int depth);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_shares = 0;
    int m_closedDepth = 0;
    int m_waitingClosers = 0;
    std::thread::id m_closer;
    // Read at every look of a script thread: set while a collection waits for the shares.
    std::atomic<bool> m_wanted{false};
};

// The full collection of one script engine that ends the structures a script let go (a list, a
// tree, a list ending at a sentinel) whole, made with the engine's collector gate closed.
//
// The library's collector ends a chain that it alone holds one link per sweep of everything it
// holds: a dropped list of 100,000 links takes minutes. A cycle it ends at once: its detection
// finds what only the garbage holds, runs every destructor while all of it still lives, and only
// then lets the handles go. So the collection hands the first object of every long dropped
// chain to a holder that its detection sees as garbage with them, and the chain ends in one
// detection, each destructor seeing what it held, as a cycle's do.
//
// Only the library's collector ever ends an object that it alone holds: the chains are looked at
// from inside the collector's own work, through a hook object that it holds for the collection,
// while this thread holds the collector and no other thread may step it. Each first link is
// taken with a reference there, so that nothing ends it before the holder has it.
class CGarbageChains {
public:
    CGarbageChains() = default;
    ~CGarbageChains();
    CGarbageChains(const CGarbageChains&) = delete;
    CGarbageChains& operator=(const CGarbageChains&) = delete;

    // Registers the holder type in the engine; false when it cannot be registered (then Collect
    // does nothing).
    bool Attach(AngelScript::asIScriptEngine& engine);
    // Before the engine goes: Collect does nothing after it.
    void Detach();

    // A full cycle of the collector that ends the long chains of script objects it alone holds
    // whole. A call nested in the collector's own work on this thread does nothing.
    void Collect();

    // Chains this long or longer go to the holder; the collector ends a shorter chain in as many
    // sweeps, its destructors in the order of its links.
    static constexpr unsigned kLongChain = 64;

private:
    friend class CChainHold;
    // The look at the collector's objects, from inside its work (the hook's count).
    void TakeChainsFromInside();
    // Runs the library's full cycle with the flags, waiting a little for a step that another
    // thread is making; false when the collector could not be had.
    bool RunFullCycle(AngelScript::asDWORD flags);
    // What the collector has ended and found in cycles so far (its running totals).
    struct SFound {
        AngelScript::asUINT destroyed = 0;
        AngelScript::asUINT detected = 0;
        AngelScript::asUINT newDestroyed = 0;
        bool operator==(const SFound&) const = default;
    };
    SFound Found() const;

    AngelScript::asIScriptEngine* m_engine = nullptr;
    AngelScript::asITypeInfo* m_holdType = nullptr;
    // One collection at a time; the thread whose collection looks for chains now.
    std::mutex m_collecting;
    std::atomic<std::thread::id> m_looking{};
    std::vector<AngelScript::asIScriptObject*> m_taken;
};

} // namespace Tovik::AngelScriptEngine
