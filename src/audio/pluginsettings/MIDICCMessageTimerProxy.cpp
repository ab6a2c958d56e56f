#include "audio/pluginsettings/MIDICCMessageTimerProxy.h"

#include "core/Command.h"

namespace Tovik::Audio::Plugin {

CConstMIDICCMessageTimerProxy::CConstMIDICCMessageTimerProxy(IConstMIDICCMessage* source,
                                                             System::ITimerProvider* timers)
    : m_source(source)
    , m_timer(timers, this, &CConstMIDICCMessageTimerProxy::OnTimer) {
    using Command = Core::TCommand<CConstMIDICCMessageTimerProxy>;
    m_receivedListener = new Command(this, &CConstMIDICCMessageTimerProxy::OnSourceReceived);
    m_changedListener = new Command(this, &CConstMIDICCMessageTimerProxy::OnSourceChanged);
    m_source->GetReceivedEvent().AppendListener(m_receivedListener);
    m_source->GetChangedEvent().AppendListener(m_changedListener);
    // Read after listening: a message stored meanwhile is still announced to the first tick.
    m_message = m_source->GetRecord();
}

CConstMIDICCMessageTimerProxy::~CConstMIDICCMessageTimerProxy() {
    Disconnect();
}

void CConstMIDICCMessageTimerProxy::Disconnect() {
    m_timer.Stop();
    if (m_source == nullptr)
        return;
    // Once detached, no listener runs on the storing thread any more: nothing it could reach
    // goes away under it.
    m_source->GetReceivedEvent().DetachListener(m_receivedListener, true);
    m_source->GetChangedEvent().DetachListener(m_changedListener, true);
    m_source = nullptr;
}

void CConstMIDICCMessageTimerProxy::OnTimer() {
    if (m_timer.IsPaused())
        return;
    // The flags are cleared before the message is read: a store that comes after the read sets
    // them again, and the next tick reports it.
    const bool received = m_receivedPending.exchange(false, std::memory_order_acq_rel);
    const bool changed = m_changedPending.exchange(false, std::memory_order_acq_rel);
    if ((!received && !changed) || m_source == nullptr)
        return;
    m_message = m_source->GetRecord();
    if (received)
        m_receivedEvent.Notify();
    if (changed)
        m_changedEvent.Notify();
}

} // namespace Tovik::Audio::Plugin
