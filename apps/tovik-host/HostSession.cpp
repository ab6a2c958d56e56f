/*
 * Runs one instance of the effect in both of a host's roles. The constructor picks the component
 * for the channel layout, sets up the controller, creates and initialises the parameters object
 * and builds the algorithm instance on top. After that Process pushes blocks through the instance,
 * and Idle carries the plug-in's own parameter requests from the controller to the parameters
 * object.
 */
#include "tovik-host/HostSession.h"

#include "tovik-host/HostError.h"

namespace Tovik::Host {

using Platform::AAXHost::CRecordingComponentDescriptor;
using Platform::AAXHost::CRecordingEffectDescriptor;

// Input and output must both have the stem format, so a mono-to-stereo component serves neither
// layout.
const CRecordingComponentDescriptor* FindComponent(const CRecordingEffectDescriptor& effect,
                                                   std::int32_t stem) {
    for (const CRecordingComponentDescriptor* component : effect.Components()) {
        const auto* properties = component->ProcessProperties();
        if (properties && component->ProcessProc() &&
            properties->Find(kInputStemProperty) == stem &&
            properties->Find(kOutputStemProperty) == stem)
            return component;
    }
    return nullptr;
}

void CHostSession::SUninitialize::operator()(AAX_IEffectParameters* parameters) const {
    parameters->Uninitialize();
    delete parameters;
}

CHostSession::CHostSession(const CRecordingEffectDescriptor& effect, double sampleRate,
                           int channels, AAX_ITransport* transport)
    : m_controller(m_log) {
    m_log.SetEnabled(false);
    if (channels != 1 && channels != 2)
        throw CHostError(EExitStatus::kInput, "the host runs mono and stereo audio, not " +
                                                  std::to_string(channels) + " channels");
    const std::int32_t stem = channels == 1 ? kMonoStem : kStereoStem;
    const CRecordingComponentDescriptor* component = FindComponent(effect, stem);
    if (!component)
        throw CHostError(EExitStatus::kPlugin, std::string("the effect has no ") +
                                                   (channels == 1 ? "mono" : "stereo") +
                                                   " component");

    // The controller is set up before Initialize, which receives it and may already ask for the
    // rate, layout or transport.
    m_controller.SetSampleRate(sampleRate);
    m_controller.SetStemFormats(stem, stem);
    m_controller.SetTransport(transport);

    AAX_IEffectParameters* created = effect.CreateEffectParameters();
    if (!created)
        throw CHostError(EExitStatus::kPlugin, "the effect creates no effect-parameters object");
    if (const AAX_Result result = created->Initialize(&m_controller); result != AAX_SUCCESS) {
        // m_parameters does not own the object yet, so a failure has to undo it by hand.
        created->Uninitialize();
        delete created;
        throw CHostError(EExitStatus::kPlugin,
                         "the effect failed to initialise (result " + std::to_string(result) + ")");
    }
    m_parameters.reset(created);
    m_instance = std::make_unique<Platform::AAXHost::CHostInstance>(*component, m_controller);
    // Packets posted during initialisation reach the algorithm before its first block.
    m_instance->DeliverPackets();
}

CHostSession::~CHostSession() = default;

void CHostSession::Process(const float* const* inputs, float* const* outputs, int frames) {
    // try_lock does not wait, so a busy main thread cannot hold up the audio. The calling thread
    // must not hold the mutex itself, since std::mutex leaves that undefined.
    if (m_mainThread.try_lock()) {
        m_instance->DeliverPackets();
        m_mainThread.unlock();
    }
    m_instance->SetAudio(inputs, outputs, frames);
    m_instance->Process();
}

void CHostSession::Idle() {
    // Requests are granted first, so TimerWakeup runs with the new values in place.
    for (const auto& request : m_controller.Automation().TakeSetValueRequests())
        m_parameters->SetParameterNormalizedValue(request.identifier.c_str(),
                                                  request.normalizedValue);
    m_parameters->TimerWakeup();
}

} // namespace Tovik::Host
