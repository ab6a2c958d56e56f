#pragma once

#include "core/Command.h"
#include "core/EventProvider.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/ValueInterfaces.h"

#include <functional>
#include <string>
#include <utility>

namespace Tovik::Testing {

// Writes one letter into a shared log each time an event fires, and may run an action after;
// attached for its lifetime.
class CLetterListener : public Core::ICommand {
public:
    CLetterListener(Core::IEventProvider& event, std::string& log, char letter,
                    std::function<void()> action = {})
        : m_event(event)
        , m_log(log)
        , m_letter(letter)
        , m_action(std::move(action)) {
        m_event.AddListener(this);
    }
    ~CLetterListener() override { m_event.RemoveListener(this); }
    CLetterListener(const CLetterListener&) = delete;
    CLetterListener& operator=(const CLetterListener&) = delete;

    void Execute() override {
        m_log += m_letter;
        if (m_action)
            m_action();
    }

private:
    Core::IEventProvider& m_event;
    std::string& m_log;
    char m_letter;
    std::function<void()> m_action;
};

// The value and gesture events of one object as letters: 'b' begin, 'v' value changed, 'e' end.
class CObjectEventLog {
public:
    // Declared first: the listeners write into it.
    std::string text;

    template <class TObject>
    explicit CObjectEventLog(const TObject& object)
        : m_begin(object.GetBeginCaptureEvent(), text, 'b')
        , m_value(object.GetValueChangedEvent(), text, 'v')
        , m_end(object.GetEndCaptureEvent(), text, 'e') {}

    // The letters since the last call.
    std::string Take() { return std::exchange(text, std::string()); }

private:
    CLetterListener m_begin;
    CLetterListener m_value;
    CLetterListener m_end;
};

} // namespace Tovik::Testing
