#pragma once

#include "core/Command.h"
#include "core/threads/ThreadInvoker.h"

#include <deque>
#include <limits>
#include <mutex>
#include <utility>

namespace Tovik::Testing {

// The GUI thread's invoker: any thread posts, the test runs the queue.
class CListenerTestInvoker : public System::IThreadInvoker {
public:
    ~CListenerTestInvoker() override { RunQueue(); }
    bool InvokeSync(Core::ICommand* command, bool deleteAfter) override {
        command->Execute();
        if (deleteAfter)
            delete command;
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteAfter) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.emplace_back(command, deleteAfter);
        return true;
    }
    bool IsInvokerThread() const override { return false; }
    // Runs commands until the queue is empty, or until limit ran (a queue refilled as fast as it
    // runs); how many ran.
    int RunQueue(int limit = std::numeric_limits<int>::max()) {
        int count = 0;
        while (count < limit) {
            std::pair<Core::ICommand*, bool> next;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_queue.empty())
                    return count;
                next = m_queue.front();
                m_queue.pop_front();
            }
            next.first->Execute();
            if (next.second)
                delete next.first;
            ++count;
        }
        return count;
    }
    std::size_t GetQueuedCount() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_queue.size();
    }

private:
    std::mutex m_mutex;
    std::deque<std::pair<Core::ICommand*, bool>> m_queue;
};

} // namespace Tovik::Testing
