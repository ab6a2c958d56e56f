/*
 * Splits each timer between two threads. On the provider's thread an adapter's tick posts an
 * invocation to the invoker; on the invoker's thread that invocation finds its owner through a
 * shared pointer slot, looks the command up, marks the adapter ready and runs the command. The
 * ready flag and the skip count limit how many invocations pile up.
 */
#include "core/threads/TimerWithThreadSynchronization.h"

#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/ScopedLock.h"

namespace Tovik::System {

using Tovik::Core::ICommand;

namespace {

// One invocation of a timer's command, posted to the invoker and deleted by it.
class CTimerInvocation : public ICommand {
public:
    CTimerInvocation(CTimerWithThreadSynchronization::SelfRef owner, ICommand* command)
        : m_owner(std::move(owner))
        , m_command(command) {}

    void Execute() override {
        // The slot outlives the owner because each invocation shares it; it reads null once the
        // owner is destroyed.
        if (CTimerWithThreadSynchronization* owner = m_owner->load(std::memory_order_acquire))
            owner->OnTimer(m_command);
    }

private:
    CTimerWithThreadSynchronization::SelfRef m_owner;
    ICommand* m_command;
};

constexpr int kMaxSkippedTicks = 16;

} // namespace

// One timer, registered on the underlying provider; its execution is the tick.
class CTimerWithThreadSynchronization::CThreadSyncCommandAdapter : public ICommand {
public:
    CThreadSyncCommandAdapter(ICommand* command, IThreadInvoker* invoker, SelfRef owner)
        : m_command(command)
        , m_invoker(invoker)
        , m_owner(std::move(owner)) {}

    void Execute() override {
        {
            CScopedLock lock(m_lock);
            // Skips 0 to 15 each drop a tick; at 16 the test fails and the tick posts, so a timer
            // whose invocation never arrives still resumes.
            if (!m_ready.load(std::memory_order_acquire) && m_skipped < kMaxSkippedTicks) {
                ++m_skipped;
                return;
            }
            // Cleared before posting, because the invocation may run on the other thread before
            // InvokeAsync returns; clearing it afterwards could overwrite its SetReady.
            m_ready.store(false, std::memory_order_release);
            m_skipped = 0;
        }
        auto* invocation = new CTimerInvocation(m_owner, m_command);
        if (!m_invoker || !m_invoker->InvokeAsync(invocation, true)) {
            // Refused: nothing is outstanding, so the next tick tries again.
            delete invocation;
            m_ready.store(true, std::memory_order_release);
        }
    }

    // An invocation arrived: the next tick may post again.
    void SetReady() {
        CScopedLock lock(m_lock);
        m_ready.store(true, std::memory_order_release);
    }

private:
    ICommand* m_command;
    IThreadInvoker* m_invoker;
    SelfRef m_owner;
    std::atomic<bool> m_ready{true}; // no invocation outstanding
    CCriticalSection m_lock;
    int m_skipped = 0; // ticks dropped in a row, under the lock
};

CTimerWithThreadSynchronization::CTimerWithThreadSynchronization(ITimerProvider* provider,
                                                                 IThreadInvoker* invoker)
    : m_provider(provider)
    , m_invoker(invoker)
    , m_self(std::make_shared<std::atomic<CTimerWithThreadSynchronization*>>(this)) {}

CTimerWithThreadSynchronization::~CTimerWithThreadSynchronization() {
    // Emptied before the adapters are freed, so an invocation delivered later stops at the null
    // slot.
    m_self->store(nullptr, std::memory_order_release);
    for (auto& [command, adapter] : m_adapters)
        delete adapter;
    m_adapters.clear();
}

void CTimerWithThreadSynchronization::AddTimer(int periodMs, ICommand* command) {
    if (!command)
        return;
    // A new key starts with a null adapter; a command added again keeps its adapter and its ready
    // state.
    CThreadSyncCommandAdapter*& adapter = m_adapters[command];
    if (!adapter)
        adapter = new CThreadSyncCommandAdapter(command, m_invoker, m_self);
    if (m_provider)
        m_provider->AddTimer(periodMs, adapter);
}

void CTimerWithThreadSynchronization::RemoveTimer(ICommand* command, bool deleteCommand) {
    auto it = m_adapters.find(command);
    if (it != m_adapters.end()) {
        CThreadSyncCommandAdapter* adapter = it->second;
        // Once the entry is gone, an invocation already posted finds no adapter and does not run
        // the command.
        m_adapters.erase(it);
        if (m_provider)
            m_provider->RemoveTimer(adapter, true);
        else
            delete adapter;
    }
    if (deleteCommand && command)
        delete command;
}

void CTimerWithThreadSynchronization::OnTimer(ICommand* command) {
    if (!command)
        return;
    // The command may already be deleted here, so the pointer serves only as a lookup key until an
    // entry is found.
    auto it = m_adapters.find(command);
    if (it == m_adapters.end())
        return;
    // Marked ready first, because the command may remove its own timer and so free the adapter. It
    // also lets ticks post again while a long command runs.
    it->second->SetReady();
    command->Execute();
}

} // namespace Tovik::System
