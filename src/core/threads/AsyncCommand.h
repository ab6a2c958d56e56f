#pragma once

#include "core/Command.h"
#include "core/threads/ThreadInvoker.h"

namespace Tovik::System {

// A command that does its work later, on another thread's turn: Execute queues the call of a
// member function of the target on the invoker (InvokeAsync) and returns at once. Useful where the
// work must not run inside the caller's own stack, such as a window destroying itself from one of
// its own handlers.
//
// Ownership: the target and the invoker are borrowed. The queued call is this command's own (it
// is not handed over), so it may be queued again while pending; the invoker must not run it once
// this command is gone. A window's own invoker fits: its pending jobs are run or dropped when its
// window goes, and a job dropped or already finished runs nothing. Threads: Execute from any
// thread the invoker accepts; the call runs on the invoker's thread.
template <class T>
class TAsyncCommand : public Core::ICommand {
public:
    using Method = void (T::*)();

    TAsyncCommand(IThreadInvoker* invoker, T* target, Method method)
        : m_invoker(invoker)
        , m_call(target, method) {}
    TAsyncCommand(const TAsyncCommand&) = delete;
    TAsyncCommand& operator=(const TAsyncCommand&) = delete;

    void Execute() override {
        if (m_invoker)
            m_invoker->InvokeAsync(&m_call, false);
    }

private:
    IThreadInvoker* m_invoker;
    Core::TCommand<T> m_call;
};

} // namespace Tovik::System
