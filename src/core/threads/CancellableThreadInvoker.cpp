#include "core/threads/CancellableThreadInvoker.h"

#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/Ownership.h"
#include "core/ScopedLock.h"

#include <algorithm>

namespace Tovik::System {

using Tovik::Core::ICommand;

// The lock and the owner link of an invoker's commands. Shared, so that a command delivered after
// its invoker is gone still finds a valid lock and learns that it has no owner any more.
struct CCancellableThreadInvoker::CShared {
    CCriticalSection lock;
    CCancellableThreadInvoker* owner; // null once the invoker is destroyed
};

// A command on its way to the wrapped invoker's thread. References: the pending list's and the
// delivering wrapper's; the last one to let go deletes it.
class CCancellableThreadInvoker::CCancellableCommand : public ICommand {
public:
    CCancellableCommand(std::shared_ptr<CShared> shared, ICommand* command, bool owned)
        : m_shared(std::move(shared))
        , m_command(command, owned) {}

    // Delivery: runs the command unless FlushPending claimed it first.
    void Execute() override {
        bool releaseListReference = false;
        {
            CScopedLock lock(m_shared->lock);
            if (!Claim())
                return;
            if (m_inList && m_shared->owner) {
                m_shared->owner->m_pending.remove(this);
                m_inList = false;
                releaseListReference = true;
            }
        }
        if (ICommand* command = m_command.Get())
            command->Execute();
        if (releaseListReference)
            Release(); // the delivering wrapper still holds one
    }

    // Under the shared lock: cancels the other path. True for the caller that gets to run it.
    bool Claim() { return !m_cancelled.exchange(true, std::memory_order_acq_rel); }

    void AddRef() { m_references.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (m_references.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // The caller keeps the command (a refused invocation).
    void Disown() { m_command.Set(m_command.Get(), false); }

    ICommand* GetCommand() const { return m_command.Get(); }

    std::atomic<bool> m_inList{true}; // on the owner's pending list; changed under the shared lock

private:
    ~CCancellableCommand() override = default;

    std::shared_ptr<CShared> m_shared;
    Tovik::Core::TOwnership<ICommand> m_command;
    std::atomic<bool> m_cancelled{false};
    std::atomic<int> m_references{1}; // the pending list's
};

namespace {

// What the wrapped invoker runs and deletes: one reference to the cancellable command.
class CCancellableCommandWrapper : public ICommand {
public:
    explicit CCancellableCommandWrapper(CCancellableThreadInvoker::CCancellableCommand* command)
        : m_command(command) {
        m_command->AddRef();
    }
    ~CCancellableCommandWrapper() override { m_command->Release(); }

    CCancellableCommandWrapper(const CCancellableCommandWrapper&) = delete;
    CCancellableCommandWrapper& operator=(const CCancellableCommandWrapper&) = delete;

    void Execute() override { m_command->Execute(); }

private:
    CCancellableThreadInvoker::CCancellableCommand* m_command;
};

} // namespace

CCancellableThreadInvoker::CCancellableThreadInvoker(IThreadInvoker* invoker)
    : m_invoker(invoker)
    , m_shared(std::make_shared<CShared>()) {
    m_shared->owner = this;
}

CCancellableThreadInvoker::~CCancellableThreadInvoker() {
    std::list<CCancellableCommand*> pending;
    {
        CScopedLock lock(m_shared->lock);
        m_shared->owner = nullptr;
        for (CCancellableCommand* command : m_pending)
            command->m_inList = false;
        pending.swap(m_pending);
    }
    for (CCancellableCommand* command : pending)
        command->Release();
}

bool CCancellableThreadInvoker::InvokeSync(ICommand* command, bool deleteAfter) {
    return m_invoker && m_invoker->InvokeSync(command, deleteAfter);
}

bool CCancellableThreadInvoker::InvokeAsync(ICommand* command, bool deleteAfter) {
    if (!command || !m_invoker)
        return false;
    CCancellableCommand* cancellable;
    {
        CScopedLock lock(m_shared->lock);
        if (!m_accepting.load(std::memory_order_acquire))
            return false;
        cancellable = new CCancellableCommand(m_shared, command, deleteAfter);
        m_pending.push_back(cancellable);
    }
    auto* wrapper = new CCancellableCommandWrapper(cancellable);
    if (m_invoker->InvokeAsync(wrapper, true))
        return true;

    // Refused. Unless FlushPending ran it meanwhile, forget the command without running or
    // deleting it.
    bool ran;
    {
        CScopedLock lock(m_shared->lock);
        ran = !cancellable->Claim();
    }
    if (!ran)
        cancellable->Disown();
    RemoveCommand(cancellable);
    delete wrapper;
    return ran;
}

bool CCancellableThreadInvoker::IsInvokerThread() const {
    return m_invoker && m_invoker->IsInvokerThread();
}

void CCancellableThreadInvoker::SetAccepting(bool accepting) {
    CScopedLock lock(m_shared->lock);
    m_accepting.store(accepting, std::memory_order_release);
}

void CCancellableThreadInvoker::FlushPending() {
    CScopedLock lock(m_shared->lock);
    // A command run here may queue more; they are flushed too.
    while (!m_pending.empty()) {
        CCancellableCommand* command = m_pending.front();
        m_pending.pop_front();
        command->m_inList = false;
        if (command->Claim()) {
            if (ICommand* inner = command->GetCommand())
                inner->Execute();
        }
        command->Release();
    }
}

void CCancellableThreadInvoker::RemoveCommand(CCancellableCommand* command) {
    if (!command)
        return;
    bool listed = false;
    {
        CScopedLock lock(m_shared->lock);
        auto it = std::find(m_pending.begin(), m_pending.end(), command);
        if (it != m_pending.end()) {
            m_pending.erase(it);
            command->m_inList = false;
            listed = true;
        }
    }
    if (listed)
        command->Release();
}

int CCancellableThreadInvoker::GetPendingCount() const {
    CScopedLock lock(m_shared->lock);
    return static_cast<int>(m_pending.size());
}

} // namespace Tovik::System
