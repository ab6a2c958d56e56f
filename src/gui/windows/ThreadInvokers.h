#pragma once

#include "core/CriticalSection.h"
#include "core/threads/ThreadInvoker.h"
#include "win/Types.h"

#include <memory>

// Thread invokers over windows: a command is wrapped in a job and sent or posted to a window as
// kInvokeMessage; the thread that owns the window runs it inside its window procedure.
namespace Tovik::GUI {

inline constexpr Platform::Win::UINT kInvokeMessage = 0x8001;
// Marks the invokers' own messages (lParam) and jobs.
inline constexpr Platform::Win::LPARAM kInvokeTag = 0x54564B49;

// The mechanism over a target window that its owner sets. Any thread may invoke; the job runs on
// the target's thread. The set lock guards the pending jobs and the target; the execution lock is
// held while a job runs and while jobs are cancelled or detached, always taken first. Both live
// in a state shared with the job that runs, so a job may delete the invoker's owner (an editor
// closing itself from a queued command): nothing of the owner is touched after a job returns.
//
// A synchronous job belongs to its sender, which deletes it after the send returns and reports
// success only when the job ran; an asynchronous job is deleted by whoever runs or cancels it.
// A message whose job is not pending (cancelled, detached, already run or forged) runs nothing
// and its job address is never dereferenced. A synchronous call towards a thread that waits on the
// caller (System::CScopedThreadWait) fails at once with false.
//
// Ownership of a handed-over command (deleteAfter): a refused call (no live target, a circular
// wait, a failed post) leaves it with the caller, as IThreadInvoker says; so does a synchronous
// call whose command did not run. An accepted asynchronous command is the invoker's: it is
// deleted once run, or unrun when cancelled.
class CWin32ThreadInvokerBase : public virtual System::IThreadInvoker {
public:
    CWin32ThreadInvokerBase();
    ~CWin32ThreadInvokerBase() override;
    CWin32ThreadInvokerBase(const CWin32ThreadInvokerBase&) = delete;
    CWin32ThreadInvokerBase& operator=(const CWin32ThreadInvokerBase&) = delete;

    bool InvokeSync(Core::ICommand* command, bool deleteAfter) override;
    bool InvokeAsync(Core::ICommand* command, bool deleteAfter) override;
    bool IsInvokerThread() const override;

    // For the target window's procedure, on kInvokeMessage: true when the message is an
    // invoker's (the right tag), whether or not its job was still pending.
    bool HandleInvokeMessage(Platform::Win::WPARAM job, Platform::Win::LPARAM tag);
    void SetHandle(Platform::Win::HWND window);
    // Clears the target, then runs every pending job's command on the calling thread.
    void Detach();
    // Drops every pending job unrun (owned commands are deleted).
    void CancelAll();

protected:
    Platform::Win::HWND GetTarget() const;

private:
    struct SJob;
    struct SState;
    enum class EFinish { Run, Drop };
    // Takes the pending jobs out of the set and runs or drops them, under the execution lock.
    void FinishPending(EFinish finish);
    static void Settle(SJob* job, bool ran);
    // A new pending job for the live target (given back in target); null without one.
    SJob* AddJob(Core::ICommand* command, bool deleteAfter, bool synchronous,
                 Platform::Win::HWND& target);

    const std::shared_ptr<SState> m_state;
};

// The invoker embedded in every native window and widget, served by their window procedure.
class CWin32WindowThreadInvoker : public CWin32ThreadInvokerBase {};

// An invoker with a hidden, disabled window of its own, owned by a parent window and living on
// the thread that gave the parent.
class CWin32ThreadInvoker : public CWin32ThreadInvokerBase {
public:
    explicit CWin32ThreadInvoker(Platform::Win::HWND parent);
    ~CWin32ThreadInvoker() override;

    // Null destroys the window; a parent while there is no window creates it on the calling
    // thread; a parent while a window exists changes nothing.
    void SetParent(Platform::Win::HWND parent);

private:
    Platform::Win::HWND m_window = nullptr;
};

// The main-thread invoker: a message-only window that can move to the calling thread.
class CMainThreadInvoker : public virtual System::IThreadInvoker, public CWin32ThreadInvokerBase {
public:
    CMainThreadInvoker();
    ~CMainThreadInvoker() override;

    // Moves the window to the calling thread; the commands pending for the old one run now, on
    // the calling thread.
    void AttachToCurrentThread();
    bool HasWindow() const;

private:
    Platform::Win::HWND m_window = nullptr;
};

// The procedure of the invokers' own windows.
Platform::Win::LRESULT InvokerWindowProc(Platform::Win::HWND window, Platform::Win::UINT message,
                                         Platform::Win::WPARAM wParam,
                                         Platform::Win::LPARAM lParam);

} // namespace Tovik::GUI
