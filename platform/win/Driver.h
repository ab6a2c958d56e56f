#pragma once

#include "win/Types.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Tovik::Platform::Win {

namespace Impl {
class CDriverState;
}

// One message seen by the driver's trace.
struct STraceEntry {
    enum class EKind { Sent, Posted, Dispatched };
    EKind kind;
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result; // 0 for posted messages and for calls still running
    DWORD threadId;
};

// Drives the window system for one test: time on a hand-driven clock, pumping, idle steps for
// code that blocks in a modal loop, a stall handler, a message trace, and a per-test reset.
//
// A test constructs one on the thread that will be its GUI thread; one may live at a time. The
// first driver of the process installs the hand-driven clock with Tovik::System::SetClock; it is
// never removed and only moves forward, so every test measures from Now(). Construction records
// the windows alive (those of process-wide objects stay out of the report) and clears stall marks
// and queued messages; destruction reports windows made since as failures, removes them without
// calling their procedures, and empties the thread queues. Classes, atoms and the clock are never
// reset. Without a live driver the clock stands still, no idle step runs, and a blocking call
// with nothing to wait for stalls after the real-time bound, writes the dump to stderr and aborts.
//
// The reporter receives every failure (leaks, stalls); the default writes it to stderr and aborts
// the process. Methods other than OnIdle, SetStallHandler, SetIdleBound and the trace belong to
// the driver's thread.
class CTestDriver {
public:
    using FailureReporter = std::function<void(const std::string& failure)>;
    using StallHandler = std::function<void(const std::string& dump)>;

    explicit CTestDriver(FailureReporter reporter = {});
    ~CTestDriver();
    CTestDriver(const CTestDriver&) = delete;
    CTestDriver& operator=(const CTestDriver&) = delete;

    // Time, in milliseconds of the hand-driven clock.
    long long Now() const noexcept;
    void AdvanceTime(long long ms);
    // Delivers everything deliverable now on this thread, never blocking. A WM_QUIT it meets
    // stays queued for the loop it belongs to.
    void Pump();
    // Advances to each deadline of this thread's timers in turn, pumping at each, then to the end.
    void RunFor(long long ms);
    // When on, a thread that would block moves the clock to its next timer deadline.
    void SetAutoAdvance(bool on);

    // Modal code: steps run, in order, when the driver's thread would block.
    void OnIdle(std::function<void()> step);
    // Default: report a failure with the dump.
    void SetStallHandler(StallHandler handler);
    // Real time a blocking call waits for a post, or a cross-thread send for its reply, before
    // it stalls (default 10 s).
    void SetIdleBound(long long ms);

    // Windows
    HWND FindWindow(const std::function<bool(HWND)>& predicate) const;
    HWND FindWindowByClass(const char* className) const;
    HWND FindWindowByTitle(const char* title) const;
    // The alpha set on a layered window, empty when none is set.
    std::optional<BYTE> GetLayeredAlpha(HWND hwnd) const;

    // Records sent, posted and dispatched messages of hwnd (null: every window), limited to
    // messages when that is not empty, until StopTrace.
    void Trace(HWND hwnd = nullptr, std::vector<UINT> messages = {});
    void StopTrace();
    std::vector<STraceEntry> TakeTrace();

private:
    std::shared_ptr<Impl::CDriverState> m_state;
    std::vector<HWND> m_baseline;
};

} // namespace Tovik::Platform::Win
