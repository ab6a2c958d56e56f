#pragma once

#include "core/Command.h"
#include "core/threads/ThreadInvoker.h"
#include "core/threads/TimerProvider.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace Tovik::Testing {

// An owner thread that runs no more commands: every call is refused unrun, as a message loop
// that is being destroyed answers.
class CStoppedInvoker : public System::IThreadInvoker {
public:
    bool InvokeSync(Core::ICommand*, bool) override {
        ++refused;
        return false;
    }
    bool InvokeAsync(Core::ICommand*, bool) override {
        ++refused;
        return false;
    }
    bool IsInvokerThread() const override { return false; }

    int refused = 0;
};

// An invoker that runs commands at once until it is stopped, then refuses them.
class CStoppableInvoker : public System::IThreadInvoker {
public:
    bool InvokeSync(Core::ICommand* command, bool deleteAfter) override {
        if (stopped)
            return false;
        command->Execute();
        if (deleteAfter)
            delete command;
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteAfter) override {
        return InvokeSync(command, deleteAfter);
    }
    bool IsInvokerThread() const override { return true; }

    bool stopped = false;
};

// Timers that tick when the test says so; the period of each is kept for inspection.
class CManualTimers : public System::ITimerProvider {
public:
    void AddTimer(int periodMs, Core::ICommand* command) override {
        m_timers.emplace_back(command, periodMs);
    }
    void RemoveTimer(Core::ICommand* command, bool deleteCommand) override {
        std::erase_if(m_timers, [command](const auto& timer) { return timer.first == command; });
        if (deleteCommand)
            delete command;
    }
    void Tick() {
        const auto timers = m_timers;
        for (const auto& timer : timers)
            timer.first->Execute();
    }
    int GetCount() const { return static_cast<int>(m_timers.size()); }
    // The period of the only timer, -1 when there is not exactly one.
    int GetPeriod() const { return m_timers.size() == 1 ? m_timers.front().second : -1; }

private:
    std::vector<std::pair<Core::ICommand*, int>> m_timers;
};

} // namespace Tovik::Testing
