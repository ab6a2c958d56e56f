// The processing options of the hosted plug-in: its I/O map, oversampling, suspend-on-silence and
// editor auto-scaling. The property's value is never changed in place: each change writes a new
// value (a clone, or a value restored from the old one's state) inside one capture bracket, so
// it is one undoable step and the property's listeners see a new value.

#include "audio/dsp/AudioInit.h"
#include "audio/dsp/HostGlue.h"
#include "audio/dsp/io/ProcessorIOMap.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/plugin/AudioProcessingOptions.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"
#include "audio/pluginhost/windows/AudioPluginIOWindow.h"
#include "core/runtime/ObjectsFactory.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CustomPropertyDelayLoadHandler.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "math/functions/DynamicPropertyValue.h"
#include "serialization/MemDataObject.h"

#include <algorithm>
#include <memory>
#include <string>

namespace Tovik::Audio::PluginHost {

namespace {

using CPluginOptionsValue = std::unique_ptr<DataModel::Objects::IDynamicPropertyValue>;

// The editor-scaling interface of the values of plug-ins loaded from files.
constexpr const char* kPluginOptionsScalingGUID = "{14377BD3-DEBC-4D60-BB7D-88B3D99E4930}";

// The integer part of a parameter's value plus one half, 0 without the parameter.
int PluginOptionsRoundedCount(const DataModel::IConstCaptureParam* param) {
    const double value = param != nullptr ? param->GetValue() + 0.5 : 0.0;
    if (!(value > 0.0))
        return 0;
    return value >= DSP::CProcessorIOMap::kMaxChannels ? DSP::CProcessorIOMap::kMaxChannels
                                                       : static_cast<int>(value);
}

// Writes the new value into the property as one step, when it answers the interface the change
// needs; the new value goes in every case (the property keeps a copy of its own, which the
// delay-load handler then follows).
template <class TInterface, class TChange>
void CommitPluginOption(DataModel::ICaptureCustomProperty& property,
                        DataModel::Objects::CCustomPropertyDelayLoadHandler* handler,
                        CPluginOptionsValue value, const char* interfaceGUID, TChange change) {
    if (!value)
        return;
    auto* options = static_cast<TInterface*>(value->GetInterface(interfaceGUID));
    if (options == nullptr)
        return;
    change(*options);
    property.BeginCapture();
    property.SetValue(*value);
    if (handler != nullptr)
        handler->SetValue(&property.GetValue());
    property.EndCapture();
}

// An oversampling choice: written into a clone of a hosted plug-in value.
template <class TChange>
void ChangePluginOversampling(DataModel::ICaptureCustomProperty* property,
                              DataModel::Objects::CCustomPropertyDelayLoadHandler* handler,
                              TChange change) {
    if (property == nullptr)
        return;
    const DataModel::Objects::IDynamicPropertyValue& value = property->GetValue();
    if (value.GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID) == nullptr)
        return;
    CommitPluginOption<IAudioPluginPropertyValue>(*property, handler,
                                                  CPluginOptionsValue(value.Clone()),
                                                  IAudioPluginPropertyValue::InterfaceGUID, change);
}

} // namespace

DSP::CAudioSettingsRecord&
CLoadAudioPluginAction::GetAudioInitRecord(DSP::CAudioSettingsRecord& record) const {
    // The capture sub-action is linked to the same parameters as this action.
    return m_captureAction.GetAudioInitRecord(record);
}

DataModel::Objects::IDynamicPropertyValue* CLoadAudioPluginAction::RebuildPluginValue() const {
    if (m_property == nullptr)
        return nullptr;
    const DataModel::Objects::IDynamicPropertyValue& value = m_property->GetValue();
    Serialization::CMemDataObject state;
    if (!value.Serialize(state))
        return nullptr;
    CPluginOptionsValue rebuilt(
        static_cast<DataModel::Objects::IDynamicPropertyValue*>(Runtime::CreateObject(
            value.GetClassGUID(), DataModel::Objects::IDynamicPropertyValue::InterfaceGUID)));
    if (!rebuilt)
        return nullptr;
    DSP::CAudioSettingsRecord record;
    GetAudioInitRecord(record);
    DSP::ConnectDynamicObject(*rebuilt, &m_property->GetInfo(), m_global, &record);
    rebuilt->DeSerialize(state);
    return rebuilt.release();
}

void CLoadAudioPluginAction::ShowAudioIOWindow() {
    if (m_propertyWritable == nullptr || m_connectedInputs == nullptr ||
        m_connectedOutputs == nullptr)
        return;
    const auto* value = static_cast<const IAudioPluginPropertyValue*>(
        m_propertyWritable->GetValue().GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID));
    if (value == nullptr)
        return;
    DSP::CProcessorIOMap map(value->GetIOMap());
    const int channels = std::max(PluginOptionsRoundedCount(m_connectedInputs),
                                  PluginOptionsRoundedCount(m_connectedOutputs));
    PluginItem* item = value->GetPlugin();
    Plugin::IAudioPlugin* plugin = item != nullptr ? item->Get() : nullptr;
    CAudioPluginIOWindow window(&map, plugin != nullptr ? plugin->GetAudioProcessor() : nullptr,
                                channels, channels);
    const char* customName = m_customNameString != nullptr ? m_customNameString->GetValue() : "";
    std::string title = customName != nullptr && *customName != '\0'
                            ? std::string(customName)
                            : std::string(static_cast<const char*>(value->GetPluginName()));
    title += " Audio I/O";
    window.SetTitle(title.c_str());
    const unsigned held = m_pluginMark;
    m_ioWindow = &window;
    const bool confirmed = window.RunDialog(m_hostWidget);
    m_ioWindow = nullptr;
    // The map was made for the plug-in the window showed: unlinked or given another one
    // meanwhile, it is written nowhere. The value itself may have been replaced.
    if (!confirmed || m_pluginMark != held || m_propertyWritable == nullptr)
        return;
    value = static_cast<const IAudioPluginPropertyValue*>(
        m_propertyWritable->GetValue().GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID));
    if (value == nullptr || map == value->GetIOMap())
        return;
    CommitPluginOption<IAudioPluginPropertyValue>(
        *m_propertyWritable, m_delayLoadHandler.get(), CPluginOptionsValue(RebuildPluginValue()),
        IAudioPluginPropertyValue::InterfaceGUID,
        [&map](IAudioPluginPropertyValue& rebuilt) { rebuilt.SetIOMap(map); });
}

void CLoadAudioPluginAction::SelectOversamplingRatio(double ratio) {
    ChangePluginOversampling(m_propertyWritable, m_delayLoadHandler.get(),
                             [ratio](IAudioPluginPropertyValue& clone) {
                                 clone.SetOversampling(ratio, clone.GetOversamplingQuality());
                             });
}

void CLoadAudioPluginAction::SelectOversamplingQuality(int quality) {
    ChangePluginOversampling(m_propertyWritable, m_delayLoadHandler.get(),
                             [quality](IAudioPluginPropertyValue& clone) {
                                 clone.SetOversampling(clone.GetOversamplingRatio(), quality);
                             });
}

void CLoadAudioPluginAction::ToggleSuspendOnSilence() {
    if (m_propertyWritable == nullptr)
        return;
    // The bracket opens and closes even when there is nothing to change.
    m_propertyWritable->BeginCapture();
    const DataModel::Objects::IDynamicPropertyValue& value = m_propertyWritable->GetValue();
    if (const auto* options =
            Runtime::QueryConstInterface<Plugin::IAudioProcessingOptions>(value)) {
        const bool infinite = options->IsInfiniteTail();
        CPluginOptionsValue clone(value.Clone());
        if (auto* cloned = clone != nullptr
                               ? Runtime::QueryInterface<Plugin::IAudioProcessingOptions>(*clone)
                               : nullptr) {
            cloned->SetInfiniteTail(!infinite);
            m_propertyWritable->SetValue(*clone);
        }
    }
    m_propertyWritable->EndCapture();
}

void CLoadAudioPluginAction::ToggleAutoScaleEditor() {
    if (m_propertyWritable == nullptr)
        return;
    const auto* scaling = static_cast<const IPluginEditorScaling*>(
        m_propertyWritable->GetValue().GetConstInterface(kPluginOptionsScalingGUID));
    if (scaling == nullptr)
        return;
    const bool autoScale = scaling->IsAutoScaleEditor();
    CommitPluginOption<IPluginEditorScaling>(
        *m_propertyWritable, m_delayLoadHandler.get(), CPluginOptionsValue(RebuildPluginValue()),
        kPluginOptionsScalingGUID,
        [autoScale](IPluginEditorScaling& rebuilt) { rebuilt.SetAutoScaleEditor(!autoScale); });
}

} // namespace Tovik::Audio::PluginHost
