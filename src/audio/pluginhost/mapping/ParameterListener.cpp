#include "audio/pluginhost/mapping/ParameterListener.h"

#include "core/MTEventProvider.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include <utility>

namespace Tovik::Audio::PluginHost {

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
    , m_valueChanged(this, &CParameterListener::RunValueChanged)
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
    OnEvent(EEvent::kBeginCapture, m_beginCapture);
}

void CParameterListener::OnValueChangedEvent() {
    OnEvent(EEvent::kValueChanged, m_valueChanged);
}

void CParameterListener::OnEndCaptureEvent() {
    OnEvent(EEvent::kEndCapture, m_endCapture);
}

void CParameterListener::OnEvent(EEvent event, Core::ICommand& followUp) {
    if (!m_enabled.load())
        return;
    if (System::CMTEventProvider::CNeverWaitScope::IsActive()) {
        RecordUnposted(event);
        return;
    }
    if (m_invoker)
        m_invoker->InvokeAsync(&followUp, false);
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
