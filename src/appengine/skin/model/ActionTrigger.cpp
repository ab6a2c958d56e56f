/*
 * Turns event notifications into runs of an action, either at once or posted through an invoker.
 * Execute takes each notification, applies the pause and the condition and may open a capture;
 * Fire runs the action and closes one capture. Posted firings reach the trigger through a shared
 * token, which is cleared on disconnection and destruction.
 */
#include "appengine/skin/model/ActionTrigger.h"

#include "core/EventProvider.h"
#include "core/RunScope.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/ValueInterfaces.h"

#include <cmath>

namespace Tovik::AppEngine {

class CActionTrigger::CPostedFiring : public Core::ICommand {
public:
    explicit CPostedFiring(Token token)
        : m_token(std::move(token)) {}
    void Execute() override {
        if (CActionTrigger* trigger = m_token->load())
            trigger->Fire();
    }

private:
    Token m_token;
};

CActionTrigger::CActionTrigger(System::IThreadInvoker* invoker, Core::ICapture* uiCapture)
    : m_invoker(invoker)
    , m_uiCapture(uiCapture)
    , m_listener(this, &CActionTrigger::Execute)
    , m_token(std::make_shared<std::atomic<CActionTrigger*>>(this)) {}

CActionTrigger::~CActionTrigger() {
    // A firing still queued on the invoker must not reach a deleted trigger.
    Invalidate();
}

void CActionTrigger::Invalidate() {
    m_token->store(nullptr);
}

void CActionTrigger::SetEvent(Core::IEventProvider* event) {
    if (m_event)
        m_event->RemoveListener(&m_listener);
    m_event = event;
    if (m_event)
        m_event->AppendListener(&m_listener);
}

void CActionTrigger::Execute() {
    if (m_paused) {
        m_pending = true;
        return;
    }
    // A firing replayed by SetPaused passes here too, so the condition is judged at resume, not
    // when the event came.
    if (m_condition) {
        const double value = m_condition->GetValue();
        if (value == 0.0 || std::isnan(value))
            return;
    }
    if (m_uiCapture && m_uiCapture->IsCapturing()) {
        ++m_openCaptures;
        m_uiCapture->BeginCapture();
    }
    if (m_asynchronous && m_invoker) {
        auto* posted = new CPostedFiring(m_token);
        if (m_invoker->InvokeAsync(posted, true))
            return;
        delete posted;
        if (m_uiCapture && m_uiCapture->IsCapturing())
            EndOpenCapture();
        return;
    }
    Fire();
}

void CActionTrigger::Fire() {
    // The action may tear the skin down (a host closing the editor from a box it shows): the
    // trigger is touched after it.
    const Core::CRunScope scope;
    // A posted firing can arrive after the trigger was paused, so the pause is tested again here.
    if (m_paused) {
        m_pending = true;
        return;
    }
    if (m_action)
        m_action->Execute();
    if (m_openCaptures > 0)
        EndOpenCapture();
}

// From a count of 1 the decrement gives 0 and EndCapture is called; from 0 it gives -1, nothing is
// ended and the count goes back to 0.
void CActionTrigger::EndOpenCapture() {
    if (--m_openCaptures >= 0 && m_uiCapture)
        m_uiCapture->EndCapture();
    if (m_openCaptures < 0)
        m_openCaptures = 0;
}

void CActionTrigger::SetPaused(bool paused) {
    if (paused == m_paused)
        return;
    m_paused = paused;
    if (!paused && m_pending) {
        // Three events during a pause set the same flag, so resuming calls Execute once.
        m_pending = false;
        Execute();
    }
}

void CActionTrigger::Disconnect() {
    SetEvent(nullptr);
    m_action = nullptr;
    // The posted firings of the past connection are void; a new token serves a later one.
    Invalidate();
    m_token = std::make_shared<std::atomic<CActionTrigger*>>(this);
    // The voided firings will not reach Fire, so the captures still counted for them are closed
    // here.
    for (; m_openCaptures > 0; --m_openCaptures) {
        if (m_uiCapture)
            m_uiCapture->EndCapture();
    }
}

} // namespace Tovik::AppEngine
