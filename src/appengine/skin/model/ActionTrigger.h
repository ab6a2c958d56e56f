#pragma once

#include "core/Command.h"
#include "datamodel/capture/links/LinkInterfaces.h"

#include <atomic>
#include <memory>

namespace Tovik::Core {
class ICapture;
class IEventProvider;
template <class T>
class TIConstValue;
} // namespace Tovik::Core

namespace Tovik::System {
class IThreadInvoker;
} // namespace Tovik::System

namespace Tovik::AppEngine {

// Runs an action each time an event fires (a skin's ACTION_TRIGGER). A condition whose value is
// 0 or not a number holds the firing back; while paused, firings collapse into one that runs on
// resume. When a user gesture is under way on the UI capture, the firing opens one more capture
// of its own and closes it after the action ran, so that what the action changes joins the
// gesture. An asynchronous trigger posts the action to the invoker's thread; a posted firing that
// arrives after Disconnect or destruction does nothing.
//
// Ownership: the event, the action, the condition and the capture are borrowed; the trigger's
// listener command is its own. Threads: the model's thread (the invoker's); the capture is opened
// on the notifying thread and closed on the invoker's. Not for the audio thread.
class CActionTrigger : public virtual DataModel::IDisconnectAndPause,
                       public virtual Core::ICommand {
public:
    CActionTrigger(System::IThreadInvoker* invoker, Core::ICapture* uiCapture);
    ~CActionTrigger() override;

    CActionTrigger(const CActionTrigger&) = delete;
    CActionTrigger& operator=(const CActionTrigger&) = delete;

    // Stops listening to the previous event; listens to the new one (null: none).
    void SetEvent(Core::IEventProvider* event);
    void SetAction(Core::ICommand* action) { m_action = action; }
    void SetCondition(const Core::TIConstValue<double>* condition) { m_condition = condition; }
    void SetAsynchronous(bool asynchronous) { m_asynchronous = asynchronous; }

    // One notification of the event.
    void Execute() override;
    void SetPaused(bool paused) override;
    // Stops listening, forgets the event and the action and closes the captures it opened.
    void Disconnect() override;

private:
    // What a posted firing holds: it reaches the trigger only while the trigger is connected.
    using Token = std::shared_ptr<std::atomic<CActionTrigger*>>;
    class CPostedFiring;

    void Fire();
    void EndOpenCapture();
    void Invalidate();

    Core::IEventProvider* m_event = nullptr;
    Core::ICommand* m_action = nullptr;
    System::IThreadInvoker* m_invoker;
    const Core::TIConstValue<double>* m_condition = nullptr;
    Core::ICapture* m_uiCapture;
    Core::TCommand<CActionTrigger> m_listener;
    Token m_token;
    int m_openCaptures = 0;
    bool m_paused = false;
    bool m_pending = false;
    bool m_asynchronous = false;
};

} // namespace Tovik::AppEngine
