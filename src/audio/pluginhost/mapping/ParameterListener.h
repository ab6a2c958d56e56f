#pragma once

#include "core/Command.h"
#include "datamodel/capture/Forward.h"

#include <atomic>
#include <memory>

namespace Tovik::System {
class IThreadInvoker;
}

namespace Tovik::Audio::PluginHost {

// Watches one hosted parameter and moves its gestures and value changes to the GUI thread: the
// three event operations run on whatever thread fired the event (the audio thread among them)
// and post the matching follow-up (OnBeginCapture, OnValueChanged, OnEndCapture) to the invoker.
// Value changes that come while their follow-up is still queued are merged into it.
//
// Threads: construct, Disconnect and SetEnabled on the invoker's thread. A thread inside a
// never-wait scope (the audio thread) posts nothing, because a post locks and allocates: it hands
// the event to RecordUnposted instead, which must neither lock nor allocate. The enabled flag is
// tested when posting and again when the follow-up runs, so a follow-up queued before the
// listener was disabled does nothing. After Disconnect no event reaches the listener; commands
// already queued for it still run, so it must be deleted through PostListenerDeletion.
class CParameterListener {
public:
    CParameterListener(System::IThreadInvoker* invoker, DataModel::ICaptureParam* parameter);
    CParameterListener(const CParameterListener&) = delete;
    CParameterListener& operator=(const CParameterListener&) = delete;

    // Removes the listener from the parameter's three events and forgets the parameter.
    virtual void Disconnect();
    virtual ~CParameterListener();

    virtual void OnBeginCaptureEvent();
    virtual void OnValueChangedEvent();
    virtual void OnEndCaptureEvent();

    // On the invoker's thread, only while enabled; nothing in the base.
    virtual void OnBeginCapture() {}
    virtual void OnValueChanged() {}
    virtual void OnEndCapture() {}

    void SetEnabled(bool enabled) { m_enabled.store(enabled); }
    bool IsEnabled() const { return m_enabled.load(); }
    DataModel::ICaptureParam* GetParameter() const { return m_parameter; }

protected:
    enum class EEvent { kBeginCapture, kValueChanged, kEndCapture };
    // An event that came on a thread that must not wait; nothing in the base (the event is lost).
    virtual void RecordUnposted(EEvent /*event*/) {}

private:
    class CValueFollowUp;
    // gestureFollowUp: the follow-up of a gesture's edge; null for a value change.
    void OnEvent(EEvent event, Core::ICommand* gestureFollowUp);
    void RunBeginCapture();
    void RunValueChanged();
    void RunEndCapture();

    DataModel::ICaptureParam* m_parameter;
    std::atomic<bool> m_enabled{true};
    Core::TCommand<CParameterListener> m_beginCaptureEvent;
    Core::TCommand<CParameterListener> m_valueChangedEvent;
    Core::TCommand<CParameterListener> m_endCaptureEvent;
    Core::TCommand<CParameterListener> m_beginCapture;
    // Whether a value change's follow-up is queued; shared with it, which may outlive the listener.
    const std::shared_ptr<std::atomic<bool>> m_valuePending =
        std::make_shared<std::atomic<bool>>(false);
    Core::TCommand<CParameterListener> m_endCapture;
    System::IThreadInvoker* m_invoker;
};

// Disconnects the listener and deletes it on the invoker's thread after every command already
// queued for it (at once without an invoker).
void PostListenerDeletion(System::IThreadInvoker* invoker,
                          std::unique_ptr<CParameterListener> listener);

} // namespace Tovik::Audio::PluginHost
