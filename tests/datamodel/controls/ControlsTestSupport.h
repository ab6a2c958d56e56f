#pragma once

#include "core/EventProvider.h"

#include <memory>
#include <string>
#include <vector>

namespace Tovik::DataModel::Controls {

// Records which events fired, in order, as one space-separated line. Declare it after the
// objects it watches: it unsubscribes when it goes.
class CEventLog {
public:
    CEventLog() = default;
    CEventLog(const CEventLog&) = delete;
    CEventLog& operator=(const CEventLog&) = delete;
    ~CEventLog() {
        for (auto& listener : m_listeners)
            listener->event.RemoveListener(listener.get());
    }

    void Watch(Core::IEventProvider& event, const char* name) {
        m_listeners.push_back(std::make_unique<CListener>(event, name, m_line));
        event.AppendListener(m_listeners.back().get());
    }

    // The events since the last call.
    std::string Take() {
        std::string line;
        line.swap(m_line);
        return line;
    }

private:
    struct CListener : Core::ICommand {
        CListener(Core::IEventProvider& e, const char* n, std::string& l)
            : event(e)
            , name(n)
            , line(l) {}
        void Execute() override {
            if (!line.empty())
                line += ' ';
            line += name;
        }
        Core::IEventProvider& event;
        std::string name;
        std::string& line;
    };

    std::string m_line;
    std::vector<std::unique_ptr<CListener>> m_listeners;
};

} // namespace Tovik::DataModel::Controls
