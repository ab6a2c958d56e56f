#include "audio/pluginhost/mapping/ParameterListener.h"

#include "core/MTEventProvider.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include <utility>

namespace Tovik::Audio::PluginHost {

namespace {} // namespace

// The follow-up of value changes, one at a time per listener: changes that come while it waits
// in the queue are merged into it (it reads the value as it is when it runs), so that a thread
// reporting changes without pause queues no more than one. It is owned by the queue: one
// dropped unrun (the queue cleared) lets the next change post again.
class CParameterListener::CValueFollowUp : public Core::ICommand {
public:
    CValueFollowUp(CParameterListener& listener, std::shared_ptr<std::atomic<bool>> pending)
        : m_listener(listener)
        , m_pending(std::move(pending)) {}
    ~CValueFollowUp() override {
        if (!m_ran)
            m_pending->store(false);
    }
    CValueFollowUp(const CValueFollowUp&) = delete;
    CValueFollowUp& operator=(const CValueFollowUp&) = delete;

    void Execute() override {
        m_ran = true;
        // Cleared first: a change made while the value is read posts again.
        m_pending->store(false);
        m_listener.RunValueChanged();
    }

private:
    CParameterListener& m_listener;
    const std::shared_ptr<std::atomic<bool>> m_pending;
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
    , m_beginCapture(this, &CParameterListener::RunBeginCapture)
    , m_endCapture(this, &CParameterListener::RunEndCapture)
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
    OnEvent(EEvent::kBeginCapture, &m_beginCapture);
}

void CParameterListener::OnValueChangedEvent() {
    OnEvent(EEvent::kValueChanged, nullptr);
}

void CParameterListener::OnEndCaptureEvent() {
    OnEvent(EEvent::kEndCapture, &m_endCapture);
}

void CParameterListener::OnEvent(EEvent event, Core::ICommand* gestureFollowUp) {
    if (!m_enabled.load())
        return;
    if (System::CMTEventProvider::CNeverWaitScope::IsActive()) {
        RecordUnposted(event);
        return;
    }
    if (!m_invoker)
        return;
    if (gestureFollowUp != nullptr) {
        // A change after a gesture's edge is not merged into one queued before it.
        m_valuePending->store(false);
        m_invoker->InvokeAsync(gestureFollowUp, false);
        return;
    }
    if (m_valuePending->exchange(true))
        return;
    auto* followUp = new CValueFollowUp(*this, m_valuePending);
    if (!m_invoker->InvokeAsync(followUp, true))
        delete followUp;
}

void CParameterListener::RunBeginCapture() {
    if (m_enabled.load())
        OnBeginCapture();
}

void CParameterListener::RunValueChanged() {
    if (m_enabled.load())
        OnValueChanged();
}

void CParameterListener::RunEndCapture() {
    if (m_enabled.load())
        OnEndCapture();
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
