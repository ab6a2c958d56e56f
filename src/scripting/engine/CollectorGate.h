#pragma once

// The collector gate, apart from the chains' collection: the script threads and the add-ons that
// step out of it around their waits need none of the collection's types.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Tovik::AngelScriptEngine {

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

} // namespace Tovik::AngelScriptEngine
