/*
 * Answers the hosting interface from the borrowed pointers in AudioPluginCore, giving null, false
 * or 0 where a needed one is missing. The wrapper and its inner processor each hold their own copy
 * of that struct, so the pointers are fixed at construction. Bypass runs both ways: SetBypass
 * stores the flag and then writes the parameter, while a change of the parameter comes back
 * through a listener that updates the same atomic flag. A separate process-wide pointer holds the
 * registered value maker.
 */
#include "audio/plugin/AudioPluginCoreWrapper.h"

#include "audio/dsp/filter/Filter.h"
#include "audio/plugin/PresetsManager.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include <atomic>

namespace Tovik::Audio::Plugin {

namespace {

std::atomic<SelfPluginValueMaker> g_selfPluginValueMaker{nullptr};

} // namespace

void SetSelfPluginValueMaker(SelfPluginValueMaker maker) {
    g_selfPluginValueMaker.store(maker);
}

SelfPluginValueMaker GetSelfPluginValueMaker() {
    return g_selfPluginValueMaker.load();
}

CAudioPluginCoreWrapper::CAudioPluginCoreWrapper(const AudioPluginCore& core)
    : m_core(core)
    , m_processor(core) {}

const DSP::IConstFilterProductInfo* CAudioPluginCoreWrapper::GetProductInfo() const {
    // Product information given explicitly in the core wins over the filter's own.
    if (m_core.productInfo)
        return m_core.productInfo;
    return m_core.filter ? &m_core.filter->GetProductInfo() : nullptr;
}

Containers::IVector<IPreset>* CAudioPluginCoreWrapper::GetPresets() {
    if (!m_core.presetsManager)
        return nullptr;
    // The manager lends its lists read-only for browsing; the lists themselves are not const,
    // and applying one of their presets is what the hosting menu does with them.
    return const_cast<IPresets*>(&m_core.presetsManager->GetFactoryPresets());
}

bool CAudioPluginCoreWrapper::Serialize(Serialization::IWriteDataStream& stream) const {
    return m_core.state && m_core.state->Serialize(stream);
}

bool CAudioPluginCoreWrapper::DeSerialize(const Serialization::IReadDataStream& stream) {
    return m_core.state && m_core.state->DeSerialize(stream);
}

CAudioPluginCoreWrapper::CAudioProcessor::CAudioProcessor(const AudioPluginCore& core)
    : m_core(core) {
    if (DataModel::ICaptureParam* bypass = GetBypassParam())
        bypass->GetValueChangedEvent().AppendListener(&m_bypassListener);
}

CAudioPluginCoreWrapper::CAudioProcessor::~CAudioProcessor() {
    // The parameter is looked up afresh, so the parameter list must still be alive and hold the
    // same item 0, or the listener is not taken off the event it was added to.
    if (DataModel::ICaptureParam* bypass = GetBypassParam())
        bypass->GetValueChangedEvent().RemoveListener(&m_bypassListener);
}

DataModel::ICaptureParam* CAudioPluginCoreWrapper::CAudioProcessor::GetBypassParam() const {
    if (!m_core.params || m_core.params->GetCount() < 1)
        return nullptr;
    return m_core.params->GetItem(0);
}

const DSP::IProcessInfo* CAudioPluginCoreWrapper::CAudioProcessor::GetProcessInfo() const {
    return m_core.filter ? m_core.filter->GetProcessInfo() : nullptr;
}

const DSP::IIOConfiguration*
CAudioPluginCoreWrapper::CAudioProcessor::GetCurrentIOConfiguration() const {
    return m_core.filter ? m_core.filter->GetCurrentIOConfiguration() : nullptr;
}

int CAudioPluginCoreWrapper::CAudioProcessor::GetTailSize() const {
    return m_core.filter ? m_core.filter->GetTailSize() : 0;
}

int CAudioPluginCoreWrapper::CAudioProcessor::GetLatency() const {
    return m_core.filter ? m_core.filter->GetLatency() : 0;
}

void CAudioPluginCoreWrapper::CAudioProcessor::SetBypass(bool bypass) {
    // Storing the flag before the parameter keeps the event single. From off, SetBypass(true) gets
    // old = false, the listener then exchanges true for true and stays silent, and the check at
    // the end notifies once. Without a parameter the flag still changes and notifies.
    const bool old = m_bypassed.exchange(bypass);
    // The parameter's listener then finds no difference.
    if (DataModel::ICaptureParam* param = GetBypassParam())
        param->SetValue(bypass ? 1.0 : 0.0);
    // The flag is read again, not taken from the argument, because the listener may have changed
    // it during SetValue.
    if (IsBypassed() != old)
        m_bypassChanged.Notify();
}

void CAudioPluginCoreWrapper::CAudioProcessor::SetParamValue(int index, double value) {
    if (m_core.params && index >= 0 && index < m_core.params->GetCount())
        m_core.params->GetItem(index)->SetValue(value);
}

void CAudioPluginCoreWrapper::CAudioProcessor::OnBypassParamChanged() {
    const DataModel::ICaptureParam* param = GetBypassParam();
    // Exactly 0.5 counts as off, and so does a missing parameter.
    const bool bypassed = param && param->GetValue() > 0.5;
    // Exchange compares and stores in one step, so two threads reporting the same new state notify
    // once between them.
    if (m_bypassed.exchange(bypassed) != bypassed)
        m_bypassChanged.Notify();
}

} // namespace Tovik::Audio::Plugin
