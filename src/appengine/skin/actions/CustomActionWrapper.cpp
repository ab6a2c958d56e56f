#include "appengine/skin/actions/CustomActionWrapper.h"

#include "appengine/skin/actions/CustomAction.h"
#include "core/EventProvider.h"

namespace Tovik::AppEngine {

CCustomActionWrapper::CCustomActionWrapper(ICustomAction* action)
    : m_action(action)
    , m_executeCommand(this, &CCustomActionWrapper::OnExecute) {
    SetTarget(&m_executeCommand, false);
}

CCustomActionWrapper::~CCustomActionWrapper() {
    Disconnect();
    delete m_action;
}

void CCustomActionWrapper::OnExecute() {
    if (!m_action)
        return;
    Core::IEventProvider* event = m_action->GetCompletionEvent();
    if (event && !m_completionListener) {
        m_completionListener =
            new Core::TCommand<CCustomActionWrapper>(this, &CCustomActionWrapper::OnCompletion);
        event->AppendListener(m_completionListener);
        m_completionEvent = event;
    }
    // The share is taken before the action runs: an action that starts no background work
    // notifies its completion from inside Execute, which settles this very share.
    const bool shared = event && event == m_completionEvent;
    if (shared) {
        ++m_pendingShares;
        HoldExecution();
    }
    try {
        m_action->Execute();
    } catch (...) {
        if (shared)
            OnCompletion();
        throw;
    }
}

void CCustomActionWrapper::OnCompletion() {
    if (!m_completionListener || m_pendingShares == 0)
        return;
    --m_pendingShares;
    ReleaseExecution();
}

void CCustomActionWrapper::DetachCompletionListener() {
    if (!m_completionListener)
        return;
    Core::ICommand* listener = m_completionListener;
    m_completionListener = nullptr;
    m_completionEvent->DetachListener(listener, true);
    m_completionEvent = nullptr;
}

void CCustomActionWrapper::Disconnect() {
    if (!m_action)
        return;
    DetachCompletionListener();
    // Nothing will settle the shares any more: the action stops counting as executing.
    while (m_pendingShares > 0) {
        --m_pendingShares;
        ReleaseExecution();
    }
    m_action->Unlink();
}

} // namespace Tovik::AppEngine
