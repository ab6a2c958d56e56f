#include "gui/windows/ThreadInvokers.h"

#include "core/Command.h"
#include "core/Ownership.h"
#include "core/RunScope.h"
#include "core/ScopedLock.h"
#include "core/files/Module.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadWaits.h"
#include "gui/windows/WindowClassManager.h"
#include "gui/windows/WindowState.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tovik::GUI {

namespace Win = Platform::Win;

struct CWin32ThreadInvokerBase::SJob {
    enum EState { kPending, kRan, kDropped };

    SJob(Core::ICommand* command, bool owned, bool synchronous)
        : command(command, owned)
        , synchronous(synchronous) {}

    Core::TOwnership<Core::ICommand> command;
    const bool synchronous;
    std::atomic<int> state{kPending};
};

struct CWin32ThreadInvokerBase::SState {
    Win::HWND target = nullptr;
    unsigned targetThread = 0; // the framework's id of the target's thread; 0 unknown
    std::set<SJob*> pending;
    System::CCriticalSection setLock;
    System::CCriticalSection executionLock;
};

CWin32ThreadInvokerBase::CWin32ThreadInvokerBase()
    : m_state(std::make_shared<SState>()) {}

CWin32ThreadInvokerBase::~CWin32ThreadInvokerBase() {
    CancelAll();
}

Win::HWND CWin32ThreadInvokerBase::GetTarget() const {
    System::CScopedLock lock(m_state->setLock);
    return m_state->target;
}

void CWin32ThreadInvokerBase::SetHandle(Win::HWND window) {
    // The owner sets the window on the window's thread; the framework id of that thread lets
    // synchronous callers see a wait that would close a circle.
    const bool onWindowThread =
        window != nullptr &&
        Win::GetWindowThreadProcessId(window, nullptr) == Win::GetCurrentThreadId();
    System::CScopedLock lock(m_state->setLock);
    m_state->target = window;
    m_state->targetThread = onWindowThread ? System::CThread::GetCurrentThreadId() : 0;
}

bool CWin32ThreadInvokerBase::IsInvokerThread() const {
    Win::HWND target = GetTarget();
    return target != nullptr &&
           Win::GetWindowThreadProcessId(target, nullptr) == Win::GetCurrentThreadId();
}

void CWin32ThreadInvokerBase::Settle(SJob* job, bool ran) {
    // A synchronous job's sender reads the state and deletes the job; others end here.
    if (job->synchronous)
        job->state.store(ran ? SJob::kRan : SJob::kDropped, std::memory_order_release);
    else
        delete job;
}

CWin32ThreadInvokerBase::SJob* CWin32ThreadInvokerBase::AddJob(Core::ICommand* command,
                                                               bool deleteAfter, bool synchronous,
                                                               Win::HWND& target) {
    target = GetTarget();
    if (target == nullptr || Win::IsWindow(target) != 1)
        return nullptr;
    auto* job = new SJob(command, deleteAfter, synchronous);
    System::CScopedLock lock(m_state->setLock);
    m_state->pending.insert(job);
    return job;
}

bool CWin32ThreadInvokerBase::InvokeSync(Core::ICommand* command, bool deleteAfter) {
    // A thread that waits, directly or through others, on the caller could never serve the job:
    // the call fails at once instead of blocking both threads.
    unsigned targetThread = 0;
    if (!IsInvokerThread()) {
        System::CScopedLock lock(m_state->setLock);
        targetThread = m_state->targetThread;
    }
    System::CScopedThreadWait wait(targetThread, System::CScopedThreadWait::EWaitKind::WindowSend);
    if (!wait.IsAllowed())
        return false;
    Win::HWND target = nullptr;
    SJob* job = AddJob(command, deleteAfter, true, target);
    if (job == nullptr)
        return false;
    // The job may delete this invoker's owner: only the shared state is used after the send.
    const std::shared_ptr<SState> state = m_state;
    Win::SendMessageW(target, kInvokeMessage, reinterpret_cast<Win::WPARAM>(job), kInvokeTag);
    {
        // An unserved job (the window went, the send failed) is withdrawn so that it never runs
        // later at an unexpected time.
        System::CScopedLock lock(state->setLock);
        state->pending.erase(job);
    }
    const bool ran = job->state.load(std::memory_order_acquire) == SJob::kRan;
    if (!ran)
        job->command.Set(job->command.Get(), false); // unrun: the caller's
    delete job;                                      // an owned command that ran goes with it
    return ran;
}

bool CWin32ThreadInvokerBase::InvokeAsync(Core::ICommand* command, bool deleteAfter) {
    Win::HWND target = nullptr;
    SJob* job = AddJob(command, deleteAfter, false, target);
    if (job == nullptr)
        return false;
    if (Win::PostMessageW(target, kInvokeMessage, reinterpret_cast<Win::WPARAM>(job), kInvokeTag))
        return true;
    bool withdrawn = false;
    {
        System::CScopedLock lock(m_state->setLock);
        withdrawn = m_state->pending.erase(job) != 0;
    }
    if (!withdrawn)
        return true;                             // run or cancelled meanwhile: accepted after all
    job->command.Set(job->command.Get(), false); // refused: the command stays the caller's
    delete job;
    return false;
}

bool CWin32ThreadInvokerBase::HandleInvokeMessage(Win::WPARAM jobAddress, Win::LPARAM tag) {
    if (tag != kInvokeTag || jobAddress == 0)
        return false;
    auto* job = reinterpret_cast<SJob*>(jobAddress);
    // The job may delete this invoker's owner: the locks it leaves live in the shared state.
    const std::shared_ptr<SState> state = m_state;
    System::CScopedLock execution(state->executionLock);
    bool pending = false;
    {
        // Looked up before it is touched: a job no longer pending may be freed already.
        System::CScopedLock lock(state->setLock);
        pending = state->pending.erase(job) != 0;
    }
    if (pending) {
        if (Core::ICommand* command = job->command.Get())
            command->Execute();
        Settle(job, true);
    }
    return true;
}

void CWin32ThreadInvokerBase::FinishPending(EFinish finish) {
    const std::shared_ptr<SState> state = m_state; // a job run here may delete the owner
    System::CScopedLock execution(state->executionLock);
    std::vector<SJob*> jobs;
    {
        System::CScopedLock lock(state->setLock);
        jobs.assign(state->pending.begin(), state->pending.end());
        state->pending.clear();
    }
    for (SJob* job : jobs) {
        const bool run = finish == EFinish::Run && job->command.Get() != nullptr;
        if (run)
            job->command->Execute();
        Settle(job, finish == EFinish::Run);
    }
}

void CWin32ThreadInvokerBase::Detach() {
    SetHandle(nullptr);
    FinishPending(EFinish::Run);
}

void CWin32ThreadInvokerBase::CancelAll() {
    FinishPending(EFinish::Drop);
}

Win::LRESULT InvokerWindowProc(Win::HWND window, Win::UINT message, Win::WPARAM wParam,
                               Win::LPARAM lParam) {
    // A job may tear down what posted it: that waits until the job has returned.
    const Core::CRunScope scope;
    if (message == Win::WM_CREATE) {
        const auto* create = reinterpret_cast<const Win::CREATESTRUCTW*>(lParam);
        Win::SetWindowLongPtrW(window, Win::GWLP_USERDATA,
                               reinterpret_cast<Win::LONG_PTR>(create->lpCreateParams));
    } else if (message == kInvokeMessage) {
        auto* invoker = reinterpret_cast<CWin32ThreadInvokerBase*>(
            Win::GetWindowLongPtrW(window, Win::GWLP_USERDATA));
        if (invoker != nullptr)
            invoker->HandleInvokeMessage(wParam, lParam);
    }
    return Win::DefWindowProcW(window, message, wParam, lParam);
}

namespace {

void* ModuleHandle() {
    static void* const handle = System::CModule().GetHandle();
    return handle;
}

// Registers the class once per name (a second registration is refused harmlessly).
std::string RegisterInvokerClass(const char* suffix) {
    std::string name = MakeModuleScopedName(ModuleHandle(), suffix);
    Win::WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &InvokerWindowProc;
    windowClass.hInstance = static_cast<Win::HINSTANCE>(ModuleHandle());
    windowClass.lpszClassName = name.c_str();
    GetWindowClassManager().RegisterClass(windowClass);
    return name;
}

enum class EInvokerWindow { Owned, MessageOnly };

Win::HWND CreateInvokerWindow(EInvokerWindow kind, Win::DWORD style, Win::HWND parent,
                              void* invoker) {
    static const std::string threadInvokerClass =
        RegisterInvokerClass("_Tovik_GUI_ThreadInvokerWindow64_");
    static const std::string mainInvokerClass =
        RegisterInvokerClass("_Tovik_GUI_MainThreadInvokerWindow_");
    const std::string& name =
        kind == EInvokerWindow::MessageOnly ? mainInvokerClass : threadInvokerClass;
    return Win::CreateWindowExA(0, name.c_str(), nullptr, style, 0, 0, 0, 0, parent, nullptr,
                                static_cast<Win::HINSTANCE>(ModuleHandle()), invoker);
}

// Only the owning thread may destroy a window: from another thread the window is cut off from
// the invoker and asked to close on its own thread.
void DestroyInvokerWindow(Win::HWND window) {
    if (window == nullptr)
        return;
    Win::SetWindowLongPtrW(window, Win::GWLP_USERDATA, 0);
    if (Win::GetWindowThreadProcessId(window, nullptr) == Win::GetCurrentThreadId())
        Win::DestroyWindow(window);
    else
        Win::PostMessageW(window, Win::WM_CLOSE, 0, 0);
}

} // namespace

CWin32ThreadInvoker::CWin32ThreadInvoker(Win::HWND parent) {
    SetParent(parent);
}

CWin32ThreadInvoker::~CWin32ThreadInvoker() {
    SetParent(nullptr);
}

void CWin32ThreadInvoker::SetParent(Win::HWND parent) {
    if (parent == nullptr) {
        SetHandle(nullptr);
        DestroyInvokerWindow(m_window);
        m_window = nullptr;
        return;
    }
    if (m_window != nullptr)
        return;
    m_window = CreateInvokerWindow(EInvokerWindow::Owned, Win::WS_DISABLED, parent,
                                   static_cast<CWin32ThreadInvokerBase*>(this));
    SetHandle(m_window);
}

CMainThreadInvoker::CMainThreadInvoker() = default;

CMainThreadInvoker::~CMainThreadInvoker() {
    SetHandle(nullptr);
    DestroyInvokerWindow(m_window);
}

void CMainThreadInvoker::AttachToCurrentThread() {
    if (m_window != nullptr && IsInvokerThread())
        return;
    DestroyInvokerWindow(m_window);
    m_window = CreateInvokerWindow(EInvokerWindow::MessageOnly, 0, Win::HWND_MESSAGE,
                                   static_cast<CWin32ThreadInvokerBase*>(this));
    Detach();
    SetHandle(m_window);
}

bool CMainThreadInvoker::HasWindow() const {
    return m_window != nullptr;
}

} // namespace Tovik::GUI
