#pragma once

// What the window system reads of a live test driver: its idle steps, time policy, stall
// handler, failure reporter and message trace. Shared between the driver (which owns it) and
// every thread that reaches it through the desktop; its own mutex guards it, and no lock is
// held while a step or handler runs.

#include "win/Driver.h"

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::Platform::Win::Impl {

class CDriverState {
public:
    explicit CDriverState(DWORD threadId, CTestDriver::FailureReporter reporter);

    const DWORD threadId; // the GUI thread: idle steps run only there

    void Report(const std::string& failure) const;

    // Runs the next idle step when queue belongs to the driver's thread; false when none ran.
    bool RunIdleStep(DWORD queueThreadId);
    void AddIdleStep(std::function<void()> step);
    // A step for the request numbered index from now on (CTestDriver::OnRequest).
    void AddRequestStep(int index, std::function<void()> step);
    // Counts a request opened on the queue's thread (none but the driver's counts); the steps
    // due at it, in the order they were added.
    std::vector<std::function<void()>> OpenRequest(DWORD queueThreadId);
    // Queues steps ahead of those already queued, keeping their order.
    void AddIdleStepsFirst(std::vector<std::function<void()>> steps);
    bool AutoAdvance() const;
    void SetAutoAdvance(bool on);
    long long IdleBoundMs() const;
    void SetIdleBoundMs(long long bound);
    void SetStallHandler(CTestDriver::StallHandler handler);
    // The first stall in a test goes to the stall handler; a second one aborts with the dump.
    void OnStall(const std::string& dump);

    void StartTrace(HWND hwnd, std::vector<UINT> messages);
    void StopTrace();
    // Index of the new entry, or -1 when the trace does not take it.
    long Record(STraceEntry::EKind kind, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void SetResult(long index, LRESULT result);
    std::vector<STraceEntry> TakeTrace();

private:
    mutable std::mutex m_mutex;
    CTestDriver::FailureReporter m_reporter;
    std::deque<std::function<void()>> m_idleSteps;
    // Each with the number of requests still to pass before its own.
    std::vector<std::pair<int, std::function<void()>>> m_requestSteps;
    bool m_autoAdvance = false;
    long long m_idleBoundMs;
    CTestDriver::StallHandler m_stallHandler;
    int m_stalls = 0;
    bool m_tracing = false;
    HWND m_traceWindow = nullptr;
    std::vector<UINT> m_traceMessages;
    std::vector<STraceEntry> m_trace;
};

// The process-lifetime hand-driven clock (10^9 ticks per second), made on first use.
class CHandClock;
CHandClock& HandClock() noexcept;
bool HandClockInUse() noexcept;
void AdvanceHandClockTo(long long ms) noexcept;

// The real-time bound of a blocking call without a live driver.
long long DefaultIdleBoundMs() noexcept;

} // namespace Tovik::Platform::Win::Impl
