// Copying and pasting the hosted plug-in through the process's clipboard: the property value
// with its state, the custom name, this plug-in's mapped parameters and the skin's extra object.

#include "appengine/skinui/actions/ObjectClipboardActions.h"
#include "audio/dsp/AudioInit.h"
#include "audio/dsp/HostGlue.h"
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"
#include "audio/pluginhost/mapping/ParamsMappingTable.h"
#include "audio/pluginhost/windows/PluginEditorWindow.h"
#include "core/clipboard/Clipboard.h"
#include "core/clipboard/ConstBuffer.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CustomPropertyDelayLoadHandler.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "math/functions/DynamicPropertyValue.h"
#include "serialization/ContainerSerializer.h"
#include "serialization/clipboard/ObjectClipboard.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Audio::PluginHost {

namespace {

constexpr const char* kPluginNameClipboardType = "{A4DF3AE3-ED5B-4804-9290-FDBC9350A708}";
constexpr const char* kPluginNameClipboardCategory = "PluginName";
constexpr const char* kPluginParamsMapCategory = "PluginParamsMap";

Core::CCharString PluginNameClipboardFormat() {
    Core::CCharString name;
    Serialization::MakeClipboardFormatName(kPluginNameClipboardType, kPluginNameClipboardCategory,
                                           name);
    return name;
}

} // namespace

std::string ReadPluginNameClipboardText(const Core::IConstBuffer* data) {
    if (data == nullptr || data->GetData() == nullptr || data->GetSize() <= 0)
        return {};
    // Any writer of the clipboard may have put this data there: the text ends at the buffer's
    // end, or at its first zero byte.
    const char* text = static_cast<const char*>(data->GetData());
    const std::size_t size = static_cast<std::size_t>(data->GetSize());
    const void* zero = std::memchr(text, '\0', size);
    return std::string(text, zero != nullptr ? static_cast<const char*>(zero) - text : size);
}

void CLoadAudioPluginAction::CopyPlugin() {
    if (m_property == nullptr)
        return;
    const DataModel::Objects::IDynamicPropertyValue& value = m_property->GetValue();
    if (value.GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID) == nullptr)
        return;
    System::IClipboard* system = System::GetClipboard();
    Serialization::CObjectClipboard clipboard(system);
    clipboard.Clear();
    clipboard.CopyTypedObject(value, IAudioPluginPropertyValue::InterfaceGUID, nullptr);
    if (m_customNameString != nullptr && system != nullptr) {
        if (const char* name = m_customNameString->GetValue()) {
            // With its terminating zero: an empty name is one zero byte.
            system->SetData(name, static_cast<int>(std::strlen(name)) + 1,
                            PluginNameClipboardFormat());
        }
    }
    // This plug-in's mapped parameters, entry by entry: order alone says which control held one.
    const auto* table =
        m_mappingProperty != nullptr
            ? static_cast<const CParamsMappingTable*>(
                  m_mappingProperty->GetValue().GetConstInterface(CParamsMappingTable::ClassGUID))
            : nullptr;
    if (table != nullptr) {
        std::vector<int> parameters;
        for (std::size_t entry = 0; entry < table->GetEntryCount(); ++entry)
            for (const CParamsMappingTable::PluginParamIndex& record :
                 table->GetEntry(entry).records)
                if (record.pluginPropIndex == m_mappingIndex && record.paramIndex >= 0)
                    parameters.push_back(record.paramIndex);
        if (!parameters.empty())
            clipboard.CopyObject(
                Serialization::TStdContainerSerializer<std::vector<int>>(parameters, "item"),
                nullptr, kPluginParamsMapCategory);
    }
    if (m_extraDataProvider != nullptr && system != nullptr)
        m_extraDataProvider->ProvideData(*system, m_extraDataProvider->GetTypeName());
}

void CLoadAudioPluginAction::PastePlugin() {
    if (m_propertyWritable == nullptr)
        return;
    System::IClipboard* system = System::GetClipboard();
    Serialization::CObjectClipboard clipboard(system);
    // The registry makes the object as the interface it was asked for; only that pointer may be
    // converted to the value's other bases.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> pasted(
        static_cast<IAudioPluginPropertyValue*>(
            clipboard.PasteTypedObject(IAudioPluginPropertyValue::InterfaceGUID, nullptr)));
    if (!pasted)
        return;
    DSP::CAudioSettingsRecord record;
    GetAudioInitRecord(record);
    DSP::ConnectDynamicObject(*pasted, &m_propertyWritable->GetInfo(), m_global, &record);
    if (!clipboard.PasteObject(*pasted, IAudioPluginPropertyValue::InterfaceGUID, nullptr))
        return;
    // Even the same plug-in pasted back starts without assignments.
    MapParameter(-1);
    if (m_customNameString != nullptr) {
        const std::unique_ptr<Core::IConstBuffer> data(
            system != nullptr ? system->GetData(PluginNameClipboardFormat()) : nullptr);
        m_customNameString->SetValue(ReadPluginNameClipboardText(data.get()).c_str());
    }
    if (m_extraDataReceiver != nullptr && system != nullptr)
        m_extraDataReceiver->ReceiveData(*system);
    m_propertyWritable->SetValue(*pasted);
    // The handler follows the value the property holds: its own copy, not the pasted one that
    // goes at the end of this call.
    if (m_delayLoadHandler)
        m_delayLoadHandler->SetValue(&m_propertyWritable->GetValue());
    if ((!m_delayLoadHandler || !m_delayLoadHandler->IsLoadPending()) &&
        (m_editorWindow == nullptr || !m_editorWindow->IsCreated()))
        ReportLoadError(true, true);
}

void CLoadAudioPluginAction::PastePluginWithMap() {
    PastePlugin();
    if (m_mappingProperty == nullptr || !m_mapping)
        return;
    // The list reader refuses a negative count and makes items only as far as the data holds
    // them; a map that does not read assigns nothing.
    std::vector<int> parameters;
    Serialization::TStdContainerDeSerializer<int, std::vector<int>> reader(parameters, "item");
    Serialization::CObjectClipboard clipboard(System::GetClipboard());
    if (!clipboard.PasteObject(reader, nullptr, kPluginParamsMapCategory))
        return;
    m_mapping->MapParameterList(parameters);
}

void CLoadAudioPluginAction::RemovePlugin() {
    if (m_propertyWritable == nullptr)
        return;
    MapParameter(-1);
    if (m_customNameString != nullptr)
        m_customNameString->SetValue("");
    for (DataModel::ICaptureParam* color : m_colorParams) {
        if (color == nullptr)
            continue;
        color->BeginCapture();
        color->SetValue(color->GetInfo().GetDefault());
        color->EndCapture();
    }
    // The description's default is the empty value: the action lets the plug-in go.
    m_propertyWritable->BeginCapture();
    m_propertyWritable->SetValue(m_propertyWritable->GetInfo().GetDefault());
    m_propertyWritable->EndCapture();
}

void CLoadAudioPluginAction::CutPlugin() {
    CopyPlugin();
    RemovePlugin();
}

} // namespace Tovik::Audio::PluginHost
