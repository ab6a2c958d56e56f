#pragma once

#include "core/Command.h"
#include "core/Ownership.h"
#include "system/NativeThread.h"

namespace Tovik::System {

// One operating-system thread that runs a plain function with a user-data pointer.
//
// The object must outlive the thread it started: the thread reads its function and user data
// from it. Start, Terminate, Wait and the destructor belong to the owning thread; GetThreadId and
// IsCurrentThread may be called from any thread once Start has returned (and by the new thread
// from its first step). The destructor neither stops nor waits for the thread.
//
// Threads are cooperative: forced termination is not available, so Terminate always fails and
// the owner ends a thread by making its function return.
class CThread {
public:
    // The thread's work; its result becomes the thread's exit code (1 for true, 0 for false).
    using ThreadFunction = bool (*)(void* userData);

    // Results of Wait.
    static constexpr unsigned kWaitEnded = 0;
    static constexpr unsigned kWaitTimeout = 258;
    static constexpr unsigned kWaitFailed = 0xFFFFFFFFu; // no thread was started

    CThread(ThreadFunction function, void* userData, bool startNow);
    virtual ~CThread();

    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts a new thread, dropping the handle of a previous one (which keeps running). A priority
    // level of 0 or more is applied to the new thread (see SetPriority); a negative one leaves the
    // priority the thread was created with. True when the thread was created and any requested
    // priority was applied: a refused priority makes Start return false while the thread runs.
    virtual bool Start(float priority);
    // Always 0: a thread cannot be stopped from outside.
    virtual int Terminate();
    // Waits at most ms milliseconds (-1: without limit) for the thread to end: kWaitEnded,
    // kWaitTimeout, or kWaitFailed when no thread was started.
    virtual unsigned Wait(int ms);
    // Id of the thread last started, 0 before the first start or after a failed one.
    virtual unsigned GetThreadId() const;
    virtual bool IsCurrentThread() const;

    static unsigned GetCurrentThreadId();
    static bool IsSameThread(unsigned a, unsigned b) { return a == b; }
    // Waits without limit for the framework thread with that id to end; returns at once for an
    // unknown id and when called by that thread itself (which could never end while waiting).
    static void WaitForThreadToFinish(unsigned threadId);
    static unsigned GetProcessorsCount();

    // Maps a level in [0, 1] (values outside are clamped, NaN counts as 0) to one of seven
    // classes: level x 6, truncated: idle, lowest, below normal, normal (0.5), above normal,
    // highest, and time critical for exactly 1.0.
    static ENativeThreadPriority PriorityFromLevel(float level);
    // Applies the level's class to the thread; false when refused (raising a priority needs
    // privileges) or when no thread runs. A refusal is never fatal: the thread runs on as it was.
    static bool SetPriority(const CNativeThread& thread, float level);

    // The operating-system entry: calls the thread function with the user data and returns its
    // result as 0 or 1; 0 when the object or its function is null.
    static unsigned ThreadProc(void* thread);

private:
    CNativeThread m_handle;
    void* m_userData;
    ThreadFunction m_function;
};

// A thread that executes one command once and ends with exit code 0, whatever the command does.
// The message loop, the pool's workers and threaded actions run on these.
//
// The command is deleted with the object when owned (flag 1). The thread must have ended before
// the object is destroyed; thread rules as for CThread.
class CCommandThread : public CThread {
public:
    CCommandThread(Tovik::Core::ICommand* command, int owned, bool startNow);
    ~CCommandThread() override;

    // The thread function: executes the held command (if any) and returns false.
    static bool RunCommand(void* thread);

private:
    Tovik::Core::TOwnership<Tovik::Core::ICommand> m_command;
};

} // namespace Tovik::System
