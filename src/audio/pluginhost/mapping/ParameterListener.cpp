#include "audio/pluginhost/mapping/ParameterListener.h"

#include "core/MTEventProvider.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include <utility>

namespace Tovik::Audio::PluginHost {

// The one follow-up of a listener: events that come while it is queued are merged into it. It is
// owned by the queue: one dropped unrun (the queue cleared) lets the next event post again.
class CParameterListener::CFollowUp : public Core::ICommand {
public:
    CFollowUp(CParameterListener& listener, std::shared_ptr<SPending> pending)
        : m_listener(listener)
        , m_pending(std::move(pending)) {}
    ~CFollowUp() override {
        if (!m_ran)
            m_pending->queued.store(false);
    }
    CFollowUp(const CFollowUp&) = delete;
    CFollowUp& operator=(const CFollowUp&) = delete;

    void Execute() override {
        m_ran = true;
        m_listener.RunFollowUp();
    }

private:
    CParameterListener& m_listener;
    const std::shared_ptr<SPending> m_pending;
    bool m_ran = false;
};

namespace {

class CDeleteParameterListenerCommand : public Core::ICommand {
public:
    explicit CDeleteParameterListenerCommand(std::unique_ptr<CParameterListener> listener)
        : m_listener(std::move(listener)) {}
    void Execute() override { m_listener.reset(); }

private:
    std::unique_ptr<CParameterListener> m_listener;
};

} // namespace

CParameterListener::CParameterListener(System::IThreadInvoker* invoker,
                                       DataModel::ICaptureParam* parameter)
    : m_parameter(parameter)
    , m_beginCaptureEvent(this, &CParameterListener::OnBeginCaptureEvent)
    , m_valueChangedEvent(this, &CParameterListener::OnValueChangedEvent)
    , m_endCaptureEvent(this, &CParameterListener::OnEndCaptureEvent)
    , m_invoker(invoker) {
    if (!m_parameter)
        return;
    m_parameter->GetBeginCaptureEvent().AddListener(&m_beginCaptureEvent);
    m_parameter->GetValueChangedEvent().AddListener(&m_valueChangedEvent);
    m_parameter->GetEndCaptureEvent().AddListener(&m_endCaptureEvent);
}

CParameterListener::~CParameterListener() {
    CParameterListener::Disconnect();
}

void CParameterListener::Disconnect() {
    if (!m_parameter)
        return;
    m_parameter->GetBeginCaptureEvent().RemoveListener(&m_beginCaptureEvent);
    m_parameter->GetValueChangedEvent().RemoveListener(&m_valueChangedEvent);
    m_parameter->GetEndCaptureEvent().RemoveListener(&m_endCaptureEvent);
    m_parameter = nullptr;
}

void CParameterListener::OnBeginCaptureEvent() {
    OnEvent(EEvent::kBeginCapture);
}

void CParameterListener::OnValueChangedEvent() {
    OnEvent(EEvent::kValueChanged);
}

void CParameterListener::OnEndCaptureEvent() {
    OnEvent(EEvent::kEndCapture);
}

void CParameterListener::OnEvent(EEvent event) {
    if (!m_enabled.load())
        return;
    if (System::CMTEventProvider::CNeverWaitScope::IsActive()) {
        RecordUnposted(event);
        return;
    }
    if (!m_invoker)
        return;
    // Noted before the follow-up is claimed: one that is already queued, or is running and has
    // taken what came before, still finds it.
    m_pending->events.fetch_or(1u << static_cast<unsigned>(event));
    if (!m_pending->queued.exchange(true))
        Post();
}

void CParameterListener::Post() {
    auto* followUp = new CFollowUp(*this, m_pending);
    if (!m_invoker->InvokeAsync(followUp, true))
        delete followUp;
}

void CParameterListener::OnEvents(const SEvents& events) {
    if (events.began)
        OnBeginCapture();
    if (events.changed)
        OnValueChanged();
    if (events.ended)
        OnEndCapture();
}

void CParameterListener::RunFollowUp() {
    const unsigned taken = m_pending->events.exchange(0);
    const auto has = [taken](EEvent event) {
        return (taken & (1u << static_cast<unsigned>(event))) != 0;
    };
    if (taken != 0 && m_enabled.load())
        OnEvents(
            {has(EEvent::kBeginCapture), has(EEvent::kValueChanged), has(EEvent::kEndCapture)});
    // Events that came while this ran: their thread keeps up with this one. Posting again now
    // would run again at once, for as long as it keeps reporting; the owner's tick takes them.
    if (m_ticked && m_pending->events.load() != 0) {
        m_pending->held = true;
        return;
    }
    m_pending->queued.store(false);
    // An event noted between the test and the release found the follow-up still claimed and
    // posted nothing: it is posted here, unless its thread posted one since.
    if (m_pending->events.load() != 0 && !m_pending->queued.exchange(true))
        Post();
}

void CParameterListener::DeliverHeld() {
    if (!m_pending->held)
        return;
    m_pending->held = false;
    RunFollowUp();
}

void PostListenerDeletion(System::IThreadInvoker* invoker,
                          std::unique_ptr<CParameterListener> listener) {
    if (!listener)
        return;
    listener->Disconnect();
    if (!invoker)
        return;
    auto* command = new CDeleteParameterListenerCommand(std::move(listener));
    if (!invoker->InvokeAsync(command, true))
        delete command;
}

} // namespace Tovik::Audio::PluginHost
