#pragma once

#include "core/Command.h"
#include "core/threads/ThreadInvoker.h"
#include "support/FunctionCommand.h"

#include <deque>
#include <functional>
#include <utility>

namespace Tovik::Testing {

// An invoker for a client thread that the test drives by hand: posted commands wait until the
// test runs the queue; synchronous calls run at once. It reports the calling thread as someone
// else's, so that proxies post to it.
class CQueueInvoker : public System::IThreadInvoker {
public:
    ~CQueueInvoker() override {
        for (auto& [command, owned] : m_queue)
            if (owned)
                delete command;
    }

    bool InvokeSync(Core::ICommand* command, bool deleteAfter) override {
        command->Execute();
        if (deleteAfter)
            delete command;
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteAfter) override {
        m_queue.emplace_back(command, deleteAfter);
        return true;
    }
    bool IsInvokerThread() const override { return false; }

    // Runs what is queued, including what the commands queue meanwhile; returns how many ran.
    int RunQueue() {
        int count = 0;
        while (!m_queue.empty()) {
            auto [command, owned] = m_queue.front();
            m_queue.pop_front();
            command->Execute();
            if (owned)
                delete command;
            ++count;
        }
        return count;
    }
    int GetQueuedCount() const { return static_cast<int>(m_queue.size()); }

private:
    std::deque<std::pair<Core::ICommand*, bool>> m_queue;
};

// Runs a function on an invoker's thread and returns after it ran.
inline void RunOn(System::IThreadInvoker& invoker, std::function<void()> run) {
    CFunctionCommand command(std::move(run));
    invoker.InvokeSync(&command, false);
}

} // namespace Tovik::Testing
