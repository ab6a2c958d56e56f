/*
 * Starts a native thread whose entry, ThreadProc, receives the object itself and calls the stored
 * function with its user data. CCommandThread passes itself as that user data, which is how
 * RunCommand finds the command it holds. Start creates the thread first and sets the priority
 * afterwards, so the function may already be running when its priority changes.
 */
#include "core/threads/Thread.h"

namespace Tovik::System {

CThread::CThread(ThreadFunction function, void* userData, bool startNow)
    : m_userData(userData)
    , m_function(function) {
    if (startNow)
        CThread::Start(-1.0f);
}

CThread::~CThread() = default;

bool CThread::Start(float priority) {
    const bool created =
        m_handle.Start([](void* thread) { ThreadProc(thread); }, static_cast<void*>(this));
    if (!created)
        return false;
    if (priority >= 0.0f)
        return SetPriority(m_handle, priority);
    return true;
}

int CThread::Terminate() {
    return 0;
}

unsigned CThread::Wait(int ms) {
    if (!m_handle.HasThread())
        return kWaitFailed;
    return m_handle.Wait(ms) ? kWaitEnded : kWaitTimeout;
}

unsigned CThread::GetThreadId() const {
    return m_handle.GetId();
}

bool CThread::IsCurrentThread() const {
    const unsigned id = m_handle.GetId();
    return id != 0 && id == GetCurrentThreadId();
}

unsigned CThread::GetCurrentThreadId() {
    return GetCurrentNativeThreadId();
}

void CThread::WaitForThreadToFinish(unsigned threadId) {
    WaitForNativeThread(threadId);
}

unsigned CThread::GetProcessorsCount() {
    return GetNativeProcessorsCount();
}

ENativeThreadPriority CThread::PriorityFromLevel(float level) {
    // The negated test also catches NaN, which would otherwise pass both comparisons and reach the
    // integer cast, where its result is undefined.
    if (!(level > 0.0f))
        return ENativeThreadPriority::Idle;
    if (level >= 1.0f)
        return ENativeThreadPriority::TimeCritical;
    // Here the level lies strictly between 0 and 1, so the result is 0 to 5: 0.4 gives 2.4, hence
    // 2.
    return static_cast<ENativeThreadPriority>(static_cast<int>(level * 6.0f));
}

bool CThread::SetPriority(const CNativeThread& thread, float level) {
    return thread.SetPriority(PriorityFromLevel(level));
}

unsigned CThread::ThreadProc(void* thread) {
    auto* self = static_cast<CThread*>(thread);
    if (!self || !self->m_function)
        return 0;
    return self->m_function(self->m_userData) ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------

CCommandThread::CCommandThread(Tovik::Core::ICommand* command, int owned, bool startNow)
    : CThread(&CCommandThread::RunCommand, this, false)
    , m_command(command, owned == 1) {
    // The base constructor was told not to start, because m_command did not exist yet; from here
    // the new thread can read it.
    if (startNow)
        CCommandThread::Start(-1.0f);
}

CCommandThread::~CCommandThread() = default;

bool CCommandThread::RunCommand(void* thread) {
    auto* self = static_cast<CCommandThread*>(thread);
    if (self && self->m_command.Get())
        self->m_command->Execute();
    return false;
}

} // namespace Tovik::System
