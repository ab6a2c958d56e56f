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

    // Chains this long or longer (counting arrays and dictionaries between objects as links) go
    // to the holder; the collector ends a shorter chain in as many sweeps, its destructors in the
    // order of its links.
    static constexpr unsigned kLongChain = 64;

    // An object the collector holds, with its type.
    struct SLink {
        void* object = nullptr;
        AngelScript::asITypeInfo* type = nullptr;
    };
    // A native type whose objects may be links of a chain: the walk follows its registered
    // handles and references; its count is read here.
    struct SLinkType {
        int (*references)(const void* object);
    };
    // Makes the type's objects links of chains; `links` outlives the engine.
    static void MarkLinkType(AngelScript::asITypeInfo& type, const SLinkType& links);
    static const SLinkType* LinkTypeOf(const AngelScript::asITypeInfo& type);
    // How the collector breaks a container's references (an array's elements, a dictionary's
    // values, an XML node's children): its own function, and its counting.
    struct SContainerKind {
        void (*releaseReferences)(void* container, AngelScript::asIScriptEngine* engine);
        void (*addRef)(void* container);
        void (*release)(void* container);
    };
    // Registered as a container's release of its references for the collector. The collector
    // breaks the garbage it detects object by object in an order of its own, and a container
    // let go there is empty to a destructor that runs after it: in a collection that ends
    // chains the containers let go once every destructor of the garbage has run; elsewhere at
    // once.
    static void ReleaseReferences(void* container, AngelScript::asIScriptEngine* engine,
                                  const SContainerKind& kind);
    // The form of the library's array's or dictionary's release of its references that
    // ReleaseReferences puts off, for a registration of the add-on's own (a method of the
    // container); false for any other registration.
    static bool PutOffForm(const char* object, AngelScript::asEBehaviours behaviour,
                           AngelScript::asDWORD convention, AngelScript::asSFuncPtr* form);
    // The library's containers of the engine, which the walk looks into.
    struct SLinkTypes {
        AngelScript::asITypeInfo* dictionary = nullptr;
        bool IsArray(const AngelScript::asITypeInfo& type) const;
    };

private:
    friend class CChainHold;
    // The look at the collector's objects, from inside its work (the hook's count).
    void TakeChainsFromInside();
    // The cycles of Collect; false when the collector could not be had.
    bool CollectChains();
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
    SLinkTypes m_linkTypes;
    std::vector<SLink> m_taken;
};

} // namespace Tovik::AngelScriptEngine
