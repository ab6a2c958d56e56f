#pragma once

#include "audio/plugin/MIDIController.h"
#include "core/EventProvider.h"
#include "core/RefreshTime.h"
#include "core/threads/RefreshTimer.h"

#include <atomic>

namespace Tovik::Audio::Plugin {

// The last control change of a plug-in instance (stored by the audio thread) seen on the thread
// of a timer provider (the editor's GUI thread), where the settings panes, the setup dialogs, the
// MIDI learners and the skin's view of the last message read it. The source's listeners only set
// a flag each; every refresh period (50 ms at first) a tick reads the source's message whole and
// then notifies, at most once each and in this order, the received event (the source stored
// messages since the last tick) and the changed event (a store was forced or changed a field).
// The getters answer the message read at the last tick that delivered something (or at
// construction), so a channel and a number always belong to one message; a message stored after
// a tick's read is reported by the next tick.
//
// Ownership: the source and the timer provider are borrowed and outlive the proxy, or its
// Disconnect.
// Threads: construct, destroy, read, tick and switch on the timer provider's thread. The source
// may notify on any thread, the audio thread included: its listeners store one atomic flag each,
// without lock or allocation. The proxy's own events run their listeners on the timer's thread.
class CConstMIDICCMessageTimerProxy : public virtual IConstMIDICCMessage,
                                      public virtual Core::IRefreshTime {
public:
    // Reads the source's message at once and notifies nothing until the first tick.
    CConstMIDICCMessageTimerProxy(IConstMIDICCMessage* source, System::ITimerProvider* timers);
    ~CConstMIDICCMessageTimerProxy() override;

    CConstMIDICCMessageTimerProxy(const CConstMIDICCMessageTimerProxy&) = delete;
    CConstMIDICCMessageTimerProxy& operator=(const CConstMIDICCMessageTimerProxy&) = delete;

    // The timer's step; does nothing while paused.
    virtual void OnTimer();

    MIDICCRecord GetRecord() const override { return m_message; }
    int GetChannel() const override { return m_message.channel; }
    int GetNumber() const override { return m_message.number; }
    int GetValue() const override { return m_message.value; }
    Core::IEventProvider& GetChangedEvent() override { return m_changedEvent; }
    Core::IEventProvider& GetReceivedEvent() override { return m_receivedEvent; }

    // Replaces the timer, even with the same period. A period of 0 or below is refused: the
    // proxy keeps its timer and period.
    void SetRefreshTime(int ms) override { m_timer.SetPeriod(ms); }
    int GetRefreshTime() const override { return m_timer.GetPeriod(); }

    bool IsPaused() const { return m_timer.IsPaused(); }
    // A paused proxy delivers nothing on its ticks; what arrived meanwhile comes with the first
    // tick after resuming. Returns the new running state.
    bool SetPaused(bool paused) { return m_timer.SetPaused(paused); }
    // Lets go of the source and the timer provider before they go (the owner of both is
    // destroyed while something that reads the proxy still holds it): the proxy keeps its last
    // message and delivers nothing more.
    void Disconnect();

private:
    // The source's listeners, on its storing thread.
    void OnSourceReceived() { m_receivedPending.store(true, std::memory_order_release); }
    void OnSourceChanged() { m_changedPending.store(true, std::memory_order_release); }

    IConstMIDICCMessage* m_source;
    MIDICCRecord m_message;
    Core::CEventProvider m_receivedEvent;
    Core::CEventProvider m_changedEvent;
    std::atomic<bool> m_receivedPending{false};
    std::atomic<bool> m_changedPending{false};
    Core::ICommand* m_receivedListener = nullptr;
    Core::ICommand* m_changedListener = nullptr;
    System::TRefreshTimer<CConstMIDICCMessageTimerProxy> m_timer;
};

} // namespace Tovik::Audio::Plugin
