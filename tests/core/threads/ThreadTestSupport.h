#pragma once

// Small doubles for the thread, timer and invoker tests: commands from lambdas, a hand-driven
// clock, a timer provider ticked by hand and an invoker whose queue the test runs itself.

#include "core/Command.h"
#include "core/threads/Event.h"
#include "core/threads/MessageLoop.h"
#include "core/threads/ThreadInvoker.h"
#include "core/threads/TimerProvider.h"
#include "system/Clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Tovik::Test {

// Runs a function; counts its own destruction when given a counter.
class CLambdaCommand : public Tovik::Core::ICommand {
public:
    explicit CLambdaCommand(std::function<void()> run, std::atomic<int>* destroyed = nullptr)
        : m_run(std::move(run))
        , m_destroyed(destroyed) {}
    ~CLambdaCommand() override {
        if (m_destroyed)
            ++*m_destroyed;
    }
    void Execute() override {
        if (m_run)
            m_run();
    }

private:
    std::function<void()> m_run;
    std::atomic<int>* m_destroyed;
};

// A clock that moves only when told to (and, optionally, by a fixed step at every read).
class CManualClock : public Tovik::System::IClock {
public:
    explicit CManualClock(long long frequency = 10'000'000, long long stepPerRead = 0)
        : m_frequency(frequency)
        , m_step(stepPerRead) {}
    long long GetCounter() const noexcept override { return m_counter.fetch_add(m_step); }
    long long GetFrequency() const noexcept override { return m_frequency; }
    void Advance(long long ticks) { m_counter.fetch_add(ticks); }

private:
    mutable std::atomic<long long> m_counter{1'000'000};
    long long m_frequency;
    long long m_step;
};

// Puts a clock in place for a scope.
class CScopedClock {
public:
    explicit CScopedClock(Tovik::System::IClock& clock)
        : m_previous(Tovik::System::SetClock(&clock)) {}
    ~CScopedClock() { Tovik::System::SetClock(m_previous); }

private:
    Tovik::System::IClock* m_previous;
};

// A timer provider that records registrations and ticks when the test says so.
class CFakeTimerProvider : public Tovik::System::ITimerProvider {
public:
    void AddTimer(int periodMs, Tovik::Core::ICommand* command) override {
        ++adds;
        for (auto& timer : timers) {
            if (timer.first == command) {
                timer.second = periodMs;
                return;
            }
        }
        timers.emplace_back(command, periodMs);
    }
    void RemoveTimer(Tovik::Core::ICommand* command, bool deleteCommand) override {
        ++removes;
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->first == command) {
                timers.erase(it);
                break;
            }
        }
        if (deleteCommand)
            delete command;
    }
    // The period of the command's timer, -1 when it has none.
    int PeriodOf(const Tovik::Core::ICommand* command) const {
        for (const auto& timer : timers)
            if (timer.first == command)
                return timer.second;
        return -1;
    }
    void TickAll() {
        std::vector<Tovik::Core::ICommand*> commands;
        for (const auto& timer : timers)
            commands.push_back(timer.first);
        for (Tovik::Core::ICommand* command : commands)
            command->Execute();
    }

    std::vector<std::pair<Tovik::Core::ICommand*, int>> timers;
    int adds = 0;
    int removes = 0;
};

// An invoker whose asynchronous queue runs only when the test calls RunAll; synchronous calls run
// at once. Thread-safe, so other threads may post to it.
class CQueueInvoker : public Tovik::System::IThreadInvoker {
public:
    ~CQueueInvoker() override {
        for (auto& [command, owned] : m_queue)
            if (owned)
                delete command;
    }
    bool InvokeSync(Tovik::Core::ICommand* command, bool deleteAfter) override {
        command->Execute();
        if (deleteAfter)
            delete command;
        return true;
    }
    bool InvokeAsync(Tovik::Core::ICommand* command, bool deleteAfter) override {
        std::lock_guard lock(m_mutex);
        if (m_refusing)
            return false;
        m_queue.emplace_back(command, deleteAfter);
        m_changed.notify_all();
        return true;
    }
    bool IsInvokerThread() const override { return true; }

    // Runs the queue, including what is queued meanwhile; returns how many commands ran.
    int RunAll() {
        int ran = 0;
        while (true) {
            std::pair<Tovik::Core::ICommand*, bool> next;
            {
                std::lock_guard lock(m_mutex);
                if (m_queue.empty())
                    return ran;
                next = m_queue.front();
                m_queue.pop_front();
            }
            next.first->Execute();
            if (next.second)
                delete next.first;
            ++ran;
        }
    }
    int Count() const {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_queue.size());
    }
    // Waits (5 s at most) until at least count commands are queued.
    bool WaitForCount(int count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(5),
                                  [&] { return static_cast<int>(m_queue.size()) >= count; });
    }
    void SetRefusing(bool refusing) {
        std::lock_guard lock(m_mutex);
        m_refusing = refusing;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::pair<Tovik::Core::ICommand*, bool>> m_queue;
    bool m_refusing = false;
};

// Waits for an event that a working system sets quickly. A time-out means a hang (a deadlock):
// the process stops at once, since unwinding would wait on the stuck threads for ever.
inline void WaitOrDie(Tovik::System::CEvent& event, const char* what) {
    if (!event.Wait(10'000)) {
        std::fprintf(stderr, "timed out waiting for: %s\n", what);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

// Returns once the loop has scanned its timers after this call and has run every timer that was
// due then: a timer with period 0 is due at every scan; its second run comes after the pass that
// ran the timers found due together with its first.
inline void SettleLoop(Tovik::System::CMessageLoop& loop) {
    class CBarrier : public Tovik::Core::ICommand {
    public:
        explicit CBarrier(Tovik::System::CMessageLoop& loop)
            : m_loop(loop) {}
        void Execute() override {
            if (++m_runs == 2) {
                m_loop.RemoveTimer(this, false); // from inside its own command
                done.Set();
            }
        }
        Tovik::System::CEvent done{false};

    private:
        Tovik::System::CMessageLoop& m_loop;
        int m_runs = 0; // loop thread only
    };
    CBarrier barrier(loop);
    loop.AddPreciseTimer(0.0, &barrier);
    WaitOrDie(barrier.done, "the message loop to settle");
}

} // namespace Tovik::Test
