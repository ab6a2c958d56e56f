// The test driver: the hand-driven clock, per-test reset, pumping, idle steps and the trace.
#include "win/Driver.h"

#include "win/Bitmaps.h"
#include "win/Errors.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"
#include "win/impl/Com.h"
#include "win/impl/Dpi.h"
#include "win/impl/DriverState.h"
#include "win/impl/InputQueue.h"
#include "win/impl/Internal.h"
#include "win/impl/Menu.h"
#include "win/impl/Paint.h"
#include "win/impl/Text.h"

#include "system/Clock.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace Tovik::Platform::Win {

namespace Impl {

// Lets a test run the window system by hand: CTestDriver holds a shared CDriverState, publishes it
// as desktop.driver when built and withdraws it when destroyed. Time moves only through
// AdvanceHandClockTo, which also wakes the queues, and RunFor alternates between pumping messages
// and jumping to the next deadline. The constructor notes the windows and menus already alive, so
// that the destructor can remove and report what was added since. Both report failures after
// releasing the desktop lock, because the reporter is the test's own code.
class CHandClock final : public System::IClock {
public:
    long long GetCounter() const noexcept override { return m_ns.load(std::memory_order_acquire); }
    long long GetFrequency() const noexcept override { return 1'000'000'000LL; }
    // Moves the clock forward, never back. A failed exchange reloads current, so if another thread
    // has already passed ns the loop ends and the later time stays: at 50, AdvanceTo(30) changes
    // nothing.
    void AdvanceTo(long long ns) noexcept {
        long long current = m_ns.load();
        while (current < ns && !m_ns.compare_exchange_weak(current, ns)) {
        }
    }

private:
    std::atomic<long long> m_ns{0};
};

CHandClock& HandClock() noexcept {
    static CHandClock* const clock = new CHandClock; // outlives every object built on it
    return *clock;
}

bool HandClockInUse() noexcept {
    return &System::GetClock() == &HandClock();
}

// Takes an absolute time, not a step, and converts it to nanosecond ticks: 250 becomes
// 250,000,000. The queues are woken after the clock is set, so a thread that wakes reads the new
// time.
void AdvanceHandClockTo(long long ms) noexcept {
    HandClock().AdvanceTo(ms * 1'000'000);
    WakeAllQueues();
}

CDriverState::CDriverState(DWORD thread, CTestDriver::FailureReporter reporter)
    : threadId(thread)
    , m_reporter(std::move(reporter))
    , m_idleBoundMs(10'000) {}

// Without a reporter a failure ends the process, so code after a Report call runs only when a
// reporter was given and returned.
void CDriverState::Report(const std::string& failure) const {
    if (m_reporter) {
        m_reporter(failure);
        return;
    }
    std::fprintf(stderr, "%s\n", failure.c_str());
    std::abort();
}

bool CDriverState::RunIdleStep(DWORD queueThreadId) {
    std::function<void()> step;
    {
        std::lock_guard lock(m_mutex);
        if (queueThreadId != threadId || m_idleSteps.empty())
            return false;
        // The step leaves the queue before it runs, and runs without the lock. It can therefore
        // add steps of its own or enter a loop that runs the next one, without deadlock or running
        // twice.
        step = std::move(m_idleSteps.front());
        m_idleSteps.pop_front();
    }
    step();
    return true;
}

void CDriverState::AddIdleStep(std::function<void()> step) {
    std::lock_guard lock(m_mutex);
    m_idleSteps.push_back(std::move(step));
}

void CDriverState::AddRequestStep(int index, std::function<void()> step) {
    std::lock_guard lock(m_mutex);
    m_requestSteps.push_back({index, std::move(step)});
}

std::vector<std::function<void()>> CDriverState::OpenRequest(DWORD queueThreadId) {
    std::vector<std::function<void()>> due;
    std::lock_guard lock(m_mutex);
    if (queueThreadId != threadId)
        return due;
    for (auto step = m_requestSteps.begin(); step != m_requestSteps.end();) {
        // The test reads the count before lowering it. A step added with index 2 sees 2 and then 1
        // at the next two requests and is due at the third; index 0 is due at the very next one.
        if (step->first-- > 0) {
            ++step;
            continue;
        }
        due.push_back(std::move(step->second));
        step = m_requestSteps.erase(step);
    }
    return due;
}

void CDriverState::AddIdleStepsFirst(std::vector<std::function<void()>> steps) {
    std::lock_guard lock(m_mutex);
    // Inserting the whole range at once keeps its order: with c queued, adding a and b gives a, b,
    // c. Pushing them to the front one by one would reverse them.
    m_idleSteps.insert(m_idleSteps.begin(), std::make_move_iterator(steps.begin()),
                       std::make_move_iterator(steps.end()));
}

bool CDriverState::AutoAdvance() const {
    std::lock_guard lock(m_mutex);
    return m_autoAdvance;
}

void CDriverState::SetAutoAdvance(bool on) {
    std::lock_guard lock(m_mutex);
    m_autoAdvance = on;
}

long long CDriverState::IdleBoundMs() const {
    std::lock_guard lock(m_mutex);
    return m_idleBoundMs;
}

void CDriverState::SetIdleBoundMs(long long bound) {
    std::lock_guard lock(m_mutex);
    // A negative bound is stored as 0.
    m_idleBoundMs = std::max(bound, 0LL);
}

void CDriverState::SetStallHandler(CTestDriver::StallHandler handler) {
    std::lock_guard lock(m_mutex);
    m_stallHandler = std::move(handler);
}

void CDriverState::OnStall(const std::string& dump) {
    CTestDriver::StallHandler handler;
    {
        std::lock_guard lock(m_mutex);
        // The count is never reset, so it covers the life of this state object, which each
        // CTestDriver creates afresh.
        if (++m_stalls > 1) {
            std::fprintf(stderr, "%sa second stall in one test: aborting\n", dump.c_str());
            std::abort();
        }
        // The handler is copied, not moved, and called after the lock is released, so it may call
        // back into this object. Without one the dump goes to Report, which aborts if there is no
        // reporter either.
        handler = m_stallHandler;
    }
    if (handler)
        handler(dump);
    else
        Report(dump);
}

// A null hwnd traces every window and an empty list traces every message. Entries already recorded
// are kept; only TakeTrace removes them.
void CDriverState::StartTrace(HWND hwnd, std::vector<UINT> messages) {
    std::lock_guard lock(m_mutex);
    m_tracing = true;
    m_traceWindow = hwnd;
    m_traceMessages = std::move(messages);
}

void CDriverState::StopTrace() {
    std::lock_guard lock(m_mutex);
    m_tracing = false;
}

long CDriverState::Record(STraceEntry::EKind kind, HWND hwnd, UINT message, WPARAM wParam,
                          LPARAM lParam) {
    std::lock_guard lock(m_mutex);
    // An entry must pass both filters. The -1 for a refused message can be handed straight to
    // SetResult, which ignores it.
    if (!m_tracing || (m_traceWindow && hwnd != m_traceWindow) ||
        (!m_traceMessages.empty() && std::find(m_traceMessages.begin(), m_traceMessages.end(),
                                               message) == m_traceMessages.end()))
        return -1;
    // The result stays 0 until SetResult fills it in, so a message still being handled shows 0.
    m_trace.push_back(STraceEntry{kind, hwnd, message, wParam, lParam, 0, GetCurrentThreadId()});
    return static_cast<long>(m_trace.size() - 1);
}

void CDriverState::SetResult(long index, LRESULT result) {
    std::lock_guard lock(m_mutex);
    if (index >= 0 && static_cast<std::size_t>(index) < m_trace.size())
        m_trace[static_cast<std::size_t>(index)].result = result;
}

std::vector<STraceEntry> CDriverState::TakeTrace() {
    std::lock_guard lock(m_mutex);
    // Leaves an empty trace but does not stop tracing, so indexes start again from 0.
    return std::exchange(m_trace, {});
}

namespace {

// The caller holds desktop.mutex; each queue's own mutex is taken inside it, and code that needs
// both must keep that order.
void ClearQueuesLocked(CDesktop& desktop) {
    for (auto& queue : desktop.threads) {
        std::vector<std::shared_ptr<SSendRecord>> unserved;
        {
            std::lock_guard lock(queue->mutex);
            // The waiting sends are taken out under the queue lock but completed after it is
            // released, so that waking a sender does not happen while its target queue is locked.
            unserved = TakeIncomingLocked(*queue, nullptr);
            queue->posted.clear();
            queue->input.clear();
            queue->quit = false;
            queue->stalled = false;
        }
        for (auto& send : unserved) // no sender is left waiting across tests
            CompleteSend(*send, 0, ERROR_INVALID_WINDOW_HANDLE);
    }
}

} // namespace

} // namespace Impl

using namespace Impl;

CTestDriver::CTestDriver(FailureReporter reporter)
    : m_state(std::make_shared<CDriverState>(GetCurrentThreadId(), std::move(reporter))) {
    static std::once_flag installed;
    // The clock is installed once per process and stays when a driver is destroyed. Its time is
    // not reset, so a later test starts at the time the previous one reached; tests should measure
    // from Now().
    std::call_once(installed, [] { System::SetClock(&HandClock()); });
    CurrentQueue(); // the GUI thread's queue exists from now on
    bool second = false;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        // Read before this driver replaces the pointer, and reported only at the end. If the
        // reporter returns, the newer driver is the one in force.
        second = desktop.driver != nullptr;
        // Windows alive at this point belong to the baseline, and the destructor neither reports
        // nor removes them.
        desktop.handles.ForEach(EHandleKind::Window, [&](void* object) {
            m_baseline.push_back(static_cast<CWindowRecord*>(object)->handle);
        });
        desktop.handles.ForEach(EHandleKind::Menu, [&](void* object) {
            m_baselineMenus.push_back(static_cast<SMenuRecord*>(object)->handle);
        });
        ClearQueuesLocked(desktop);
        ResetInputLocked(desktop);
        ResetDpiStateLocked();
        desktop.driver = m_state;
    }
    ResetComForTest();
    SetUserAgent(&m_agent);
    if (second)
        m_state->Report("a test driver was made while another one is alive");
}

CTestDriver::~CTestDriver() {
    std::string leaks;
    std::string menuLeaks;
    // The agent is a member of this object, so the global pointer to it must be cleared before the
    // member is destroyed.
    SetUserAgent(nullptr);
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        auto inBaseline = [&](HWND hwnd) {
            return std::find(m_baseline.begin(), m_baseline.end(), hwnd) != m_baseline.end();
        };
        std::vector<CWindowRecord*> leaked;
        desktop.handles.ForEach(EHandleKind::Window, [&](void* object) {
            auto* window = static_cast<CWindowRecord*>(object);
            if (!inBaseline(window->handle))
                leaked.push_back(window);
        });
        // Descriptions are made before anything is removed, while the records and their parent
        // links are still intact.
        for (CWindowRecord* window : leaked)
            leaks += "  " + DescribeWindowLocked(*window) + "\n";
        // Remove the topmost leaked windows; their descendants go with them.
        std::vector<HWND> tops;
        for (CWindowRecord* window : leaked) {
            // A leaked window is a top when it has no parent, its parent has no handle, or its
            // parent was there before the test. For a leaked dialog with two leaked buttons, only
            // the dialog is listed.
            if (!window->parent || !window->parent->handle || inBaseline(window->parent->handle))
                tops.push_back(window->handle);
        }
        for (HWND hwnd : tops) {
            // Looked up again by handle, since removing an earlier window may have taken this one
            // along and a kept record pointer would dangle.
            if (CWindowRecord* window = static_cast<CWindowRecord*>(desktop.handles.Find(
                    reinterpret_cast<std::uintptr_t>(hwnd), EHandleKind::Window)))
                RemoveWindowLocked(*window);
        }
        std::vector<HMENU> leakedMenus;
        desktop.handles.ForEach(EHandleKind::Menu, [&](void* object) {
            auto* menu = static_cast<SMenuRecord*>(object);
            if (std::find(m_baselineMenus.begin(), m_baselineMenus.end(), menu->handle) ==
                m_baselineMenus.end()) {
                // Only handles are collected here; destroying menus during the walk would change
                // the table being walked.
                leakedMenus.push_back(menu->handle);
                menuLeaks += "  " + DescribeMenuLocked(*menu) + "\n";
            }
        });
        for (HMENU handle : leakedMenus) {
            // The second lookup skips a menu that went away with one destroyed earlier in this
            // loop.
            if (SMenuRecord* menu = static_cast<SMenuRecord*>(desktop.handles.Find(
                    reinterpret_cast<std::uintptr_t>(handle), EHandleKind::Menu)))
                DestroyMenuLocked(*menu);
        }
        ClearQueuesLocked(desktop);
        // If a later driver has taken over, its state must stay in place.
        if (desktop.driver == m_state)
            desktop.driver = nullptr;
    }
    if (!leaks.empty())
        m_state->Report("windows left alive by the test (removed without their procedures):\n" +
                        leaks);
    if (!menuLeaks.empty())
        m_state->Report("menus left alive by the test (destroyed):\n" + menuLeaks);
    if (const std::size_t unused = m_agent.UnusedAnswers())
        m_state->Report(std::to_string(unused) +
                        " answers queued on the scripted agent were never asked for");
}

long long CTestDriver::Now() const noexcept {
    // Rounds down to whole milliseconds.
    return HandClock().GetCounter() / 1'000'000;
}

// Zero and negative steps are ignored. Nothing is pumped here, so timers that fall due are handled
// by a later Pump or RunFor.
void CTestDriver::AdvanceTime(long long ms) {
    if (ms > 0)
        AdvanceHandClockTo(Now() + ms);
}

void CTestDriver::Pump() {
    // Enough for any sane burst; a procedure that posts to itself for ever is a test failure.
    constexpr int kMaxMessages = 100'000;
    if (DragLoopRunningOnThisThread())
        return; // the drag loop takes the input itself, as it takes a Drag's later steps
    for (int count = 0; count < kMaxMessages; ++count) {
        MSG msg;
        if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            return;
        if (msg.message == WM_QUIT) {
            // The peek has removed the quit message, so it is posted again with the same exit code
            // and pumping stops. Carrying on would fetch it again on the next turn.
            PostQuitMessage(static_cast<int>(msg.wParam)); // it belongs to the caller's loop
            return;
        }
        TranslateMessage(&msg); // as an application's message loop does
        DispatchMessageW(&msg);
    }
    m_state->Report("Pump: messages keep arriving; a window posts to itself without end");
}

// Stops at each deadline on the way instead of jumping to the end. With a 30 ms timer and
// RunFor(100) from time 0, it pumps at 30, 60 and 90, sees 120 beyond the end, then moves to 100
// and pumps once more.
void CTestDriver::RunFor(long long ms) {
    const long long end = Now() + std::max(ms, 0LL);
    std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    for (;;) {
        Pump();
        std::optional<long long> next;
        if (queue) {
            std::lock_guard lock(queue->mutex);
            next = NextDeadlineLocked(*queue);
        }
        // A deadline that is still not in the future after Pump would not move the clock, so
        // without the last test the loop would never end.
        if (!next || *next > end || *next <= Now())
            break;
        AdvanceHandClockTo(*next);
    }
    AdvanceHandClockTo(end);
    Pump();
}

void CTestDriver::SetAutoAdvance(bool on) {
    m_state->SetAutoAdvance(on);
}

void CTestDriver::OnIdle(std::function<void()> step) {
    m_state->AddIdleStep(std::move(step));
}

void CTestDriver::OnRequest(int index, std::function<void()> step) {
    m_state->AddRequestStep(index, std::move(step));
}

std::optional<SAgentRequest> CTestDriver::OpenMenu() const {
    const Impl::SOpenMenu* open = Impl::OpenMenuOfThisThread();
    if (!open)
        return std::nullopt;
    SAgentRequest request;
    request.kind = SAgentRequest::EKind::Menu;
    request.owner = open->owner;
    request.menu = *open->view;
    request.screen = open->screen;
    return request;
}

void CTestDriver::SetStallHandler(StallHandler handler) {
    m_state->SetStallHandler(std::move(handler));
}

void CTestDriver::SetIdleBound(long long ms) {
    m_state->SetIdleBoundMs(ms);
}

// Handles are gathered under the lock and the predicate runs without it, so the predicate may call
// window functions.
HWND CTestDriver::FindWindow(const std::function<bool(HWND)>& predicate) const {
    std::vector<HWND> all;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        desktop.handles.ForEach(EHandleKind::Window, [&](void* object) {
            all.push_back(static_cast<CWindowRecord*>(object)->handle);
        });
    }
    for (HWND hwnd : all) {
        // An earlier predicate call may have destroyed a window in the list, hence the IsWindow
        // check.
        if (IsWindow(hwnd) && predicate(hwnd))
            return hwnd;
    }
    return nullptr;
}

namespace {
// Unlike FindWindow, this calls matches with desktop.mutex held, so matches must only read the
// record. The walk visits all windows, and the test on found keeps the first match.
HWND FindByRecord(const std::function<bool(const CWindowRecord&)>& matches) {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    HWND found = nullptr;
    desktop.handles.ForEach(EHandleKind::Window, [&](void* object) {
        auto* window = static_cast<CWindowRecord*>(object);
        if (!found && matches(*window))
            found = window->handle;
    });
    return found;
}
} // namespace

HWND CTestDriver::FindWindowByClass(const char* className) const {
    return FindByRecord([&](const CWindowRecord& window) {
        return className && EqualsAsciiNoCase(window.windowClass->name, className);
    });
}

HWND CTestDriver::FindWindowByTitle(const char* title) const {
    // The title must match exactly, including case, whereas the class search ignores ASCII case.
    const std::u16string wide = Utf8ToUtf16(title);
    return FindByRecord([&](const CWindowRecord& window) { return window.text == wide; });
}

std::optional<BYTE> CTestDriver::GetLayeredAlpha(HWND hwnd) const {
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CWindowRecord* window = FindWindowLocked(hwnd);
    // An empty result means an unknown window or one without the layered style, which keeps both
    // apart from a real alpha of 0.
    if (!window || !(window->exStyle & WS_EX_LAYERED))
        return std::nullopt;
    return window->layeredAlpha;
}

std::size_t CTestDriver::GetGdiObjectCount(UINT kind) const {
    EHandleKind handleKind = EHandleKind::None;
    switch (kind) {
    case OBJ_BRUSH:
        handleKind = EHandleKind::Brush;
        break;
    case OBJ_PEN:
        handleKind = EHandleKind::Pen;
        break;
    case OBJ_FONT:
        handleKind = EHandleKind::Font;
        break;
    case OBJ_BITMAP:
        handleKind = EHandleKind::Bitmap;
        break;
    case OBJ_REGION:
        handleKind = EHandleKind::Region;
        break;
    case OBJ_DC:
    case OBJ_MEMDC:
        handleKind = EHandleKind::Dc;
        break;
    default:
        return 0;
    }
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    std::size_t count = 0;
    desktop.handles.ForEach(handleKind, [&](void* object) {
        if (handleKind == EHandleKind::Dc) {
            const bool memory = static_cast<CDeviceContext*>(object)->kind == EDcKind::Memory;
            // Both kinds of device context share one handle kind, so each is sorted by its record.
            // With one memory context and two others, OBJ_MEMDC gives 1 and OBJ_DC gives 2.
            count += memory == (kind == OBJ_MEMDC);
        } else {
            ++count;
        }
    });
    return count;
}

void CTestDriver::Trace(HWND hwnd, std::vector<UINT> messages) {
    m_state->StartTrace(hwnd, std::move(messages));
}

void CTestDriver::StopTrace() {
    m_state->StopTrace();
}

std::vector<STraceEntry> CTestDriver::TakeTrace() {
    return m_state->TakeTrace();
}

} // namespace Tovik::Platform::Win
