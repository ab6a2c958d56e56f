#pragma once

namespace Tovik::Core {
class ICommand;
class IEventProvider;
} // namespace Tovik::Core

namespace Tovik::CoreUtilities {

// Keeps a command connected as a listener of an event for the helper's lifetime: appended when
// built, removed (not deleted) when destroyed. Owns neither: the owner keeps the event and the
// command alive at least as long as the helper. Built and destroyed on a thread the event
// allows for adding and removing listeners.
class CCallbackHelper {
public:
    CCallbackHelper(Core::IEventProvider& event, Core::ICommand& command);
    virtual ~CCallbackHelper();

    CCallbackHelper(const CCallbackHelper&) = delete;
    CCallbackHelper& operator=(const CCallbackHelper&) = delete;

private:
    Core::IEventProvider& m_event;
    Core::ICommand& m_command;
};

} // namespace Tovik::CoreUtilities
