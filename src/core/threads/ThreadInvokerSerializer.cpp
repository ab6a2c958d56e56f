#include "core/threads/ThreadInvokerSerializer.h"

#include "core/ScopedLock.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <mutex>
#include <thread>

namespace Tovik::System {

using Tovik::Core::ICommand;

struct CThreadInvokerSerializer::CFlushTarget {
    std::recursive_mutex mutex; // held while a posted flush runs (which may post and run another)
    // Held while any flush runs. It lives here, not in the serializer, so that a flush whose
    // command destroyed the serializer still has it to release.
    CCriticalSection runLock;
    // Null once the serializer is destroyed.
    std::atomic<CThreadInvokerSerializer*> serializer{nullptr};
    // The thread of the flush in progress (none without one).
    std::atomic<std::thread::id> flushThread{};
};

namespace {

// A flush handed to the wrapped invoker. It refers to the serializer through the shared target,
// which the serializer's destructor clears, so a flush delivered late does nothing.
class CPostedFlush : public ICommand {
public:
    explicit CPostedFlush(std::shared_ptr<CThreadInvokerSerializer::CFlushTarget> target)
        : m_target(std::move(target)) {}

    void Execute() override {
        std::lock_guard lock(m_target->mutex);
        if (CThreadInvokerSerializer* serializer = m_target->serializer.load())
            serializer->Flush();
    }

private:
    std::shared_ptr<CThreadInvokerSerializer::CFlushTarget> m_target;
};

} // namespace

CThreadInvokerSerializer::CThreadInvokerSerializer(IThreadInvoker* invoker,
                                                   ITimerProvider* provider, int refreshMs)
    : m_provider(provider)
    , m_invoker(invoker)
    , m_refreshTime(refreshMs)
    , m_flushTarget(std::make_shared<CFlushTarget>()) {
    m_flushTarget->serializer = this;
}

CThreadInvokerSerializer::~CThreadInvokerSerializer() {
    {
        std::lock_guard lock(m_flushTarget->mutex); // waits for a posted flush in progress
        m_flushTarget->serializer = nullptr;
    }
    Stop();
    Clear();
}

bool CThreadInvokerSerializer::InvokeSync(ICommand* command, bool deleteAfter) {
    return m_invoker && m_invoker->InvokeSync(command, deleteAfter);
}

bool CThreadInvokerSerializer::InvokeAsync(ICommand* command, bool deleteAfter) {
    if (!command)
        return false;
    bool wasEmpty;
    {
        CScopedLock lock(m_queueLock);
        if (!m_accepting.load(std::memory_order_acquire))
            return false;
        wasEmpty = m_queue.empty();
        m_queue.push_back(
            std::make_unique<Tovik::Core::TOwnership<ICommand>>(command, deleteAfter));
    }
    if (wasEmpty && !HasTimer())
        PostFlush();
    return true;
}

bool CThreadInvokerSerializer::IsFlushing() const {
    return m_flushTarget->flushThread.load() == std::this_thread::get_id();
}

bool CThreadInvokerSerializer::IsInvokerThread() const {
    return m_invoker && m_invoker->IsInvokerThread();
}

void CThreadInvokerSerializer::PostFlush() {
    if (!m_invoker)
        return;
    auto* flush = new CPostedFlush(m_flushTarget);
    if (!m_invoker->InvokeAsync(flush, true))
        delete flush;
}

// Start and Stop change the running flag under the run lock, which waits for a flush in
// progress, but call the provider and the wrapped invoker only after releasing it: a provider may
// wait for a tick that is about to flush (a message loop removing a running timer), and an
// invoker may run the flush at once on another thread that holds its own lock.
void CThreadInvokerSerializer::Start() {
    bool queued = false;
    {
        CScopedLock run(m_flushTarget->runLock);
        m_running.store(true, std::memory_order_release);
        if (!HasTimer()) {
            CScopedLock lock(m_queueLock);
            queued = !m_queue.empty();
        }
    }
    if (HasTimer())
        m_provider->AddTimer(GetRefreshTime(), this);
    else if (queued)
        PostFlush();
}

void CThreadInvokerSerializer::Stop() {
    {
        CScopedLock run(m_flushTarget->runLock);
        m_running.store(false, std::memory_order_release);
    }
    if (HasTimer())
        m_provider->RemoveTimer(this, false);
}

void CThreadInvokerSerializer::Flush() {
    // A command may destroy the serializer (its owner goes while one of its commands runs): the
    // flush then ends without touching it again.
    const std::shared_ptr<CFlushTarget> target = m_flushTarget;
    CScopedLock run(target->runLock);
    if (!m_running.load(std::memory_order_acquire))
        return;
    // A flush that a command runs inside this one leaves the mark to the outer one.
    struct SFlushMark {
        CFlushTarget& target;
        std::thread::id outer = target.flushThread.exchange(std::this_thread::get_id());
        ~SFlushMark() { target.flushThread.store(outer); }
    } mark{*target};
    // Only what was queued when the flush began: what is queued meanwhile (by these commands or
    // by a thread that queues without pause) waits for the next flush, so the thread that runs
    // flushes always gets back to its other work.
    std::deque<Record> batch;
    {
        CScopedLock lock(m_queueLock);
        batch.swap(m_queue);
    }
    while (!batch.empty() && target->serializer.load() == this) {
        if (!m_running.load(std::memory_order_acquire)) {
            // Stopped by one of its commands: the rest waits, ahead of what came since.
            CScopedLock lock(m_queueLock);
            std::move(m_queue.begin(), m_queue.end(), std::back_inserter(batch));
            m_queue.swap(batch);
            break;
        }
        Record record = std::move(batch.front());
        batch.pop_front();
        if (ICommand* command = record->Get())
            command->Execute();
        record.reset(); // deletes an owned command, outside the queue lock
    }
}

void CThreadInvokerSerializer::Clear() {
    std::deque<Record> discarded;
    CScopedLock run(m_flushTarget->runLock);
    {
        CScopedLock lock(m_queueLock);
        discarded.swap(m_queue);
    }
    discarded.clear(); // a command's destructor may queue again: the queue lock is not held
}

void CThreadInvokerSerializer::FlushAndClear() {
    m_accepting.store(false, std::memory_order_release);
    Flush();
    Clear();
    m_accepting.store(true, std::memory_order_release);
}

void CThreadInvokerSerializer::SetRefreshTime(int ms) {
    if (ms == GetRefreshTime())
        return;
    // Stopped with the old period, so that its timer is the one removed.
    const bool running = m_running.load(std::memory_order_acquire);
    if (running)
        Stop();
    m_refreshTime.store(ms, std::memory_order_release);
    if (running)
        Start();
}

} // namespace Tovik::System
