#pragma once

// A hosted VST2 plug-in's parameters as the framework's writable parameter capture objects: one
// CVSTHostParamAdapter per VST2 parameter, gathered by CVSTHostParamsAdapter, which the VST2 audio
// processor owns and hands out as its parameters.

#include "core/CharString.h"
#include "core/ContainerInterfaces.h"
#include "core/EventProvider.h"
#include "core/MTEventProvider.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/PositionMapper.h"
#include "vst/Vst2.h"

namespace Tovik::Audio::PluginHost {
class CHostedRecordRefusal;
} // namespace Tovik::Audio::PluginHost

#include <atomic>
#include <memory>
#include <vector>

namespace Tovik::Audio::VSTHost {

// Repairs a text that a plug-in handed out: an empty or valid UTF-8 text is kept; any other is
// read as Windows-1252 (the system's ANSI code page) and converted to UTF-8, and what is still
// not valid UTF-8 has each bad sequence replaced by U+FFFD. Allocates.
Core::CCharString RepairPluginText(const char* text);

class CVSTHostParamAdapter;

// The description of one hosted parameter: a real value from 0 to 1 whose name and unit come from
// the plug-in. Values are shown and read as percentages, unless the plug-in formats and parses
// them itself through the display extension (then the unit is the plug-in's label). Also its own
// value-to-text converter. Refreshed by its parameter on the thread that binds it or switches the
// extension on; read from any thread afterwards.
class CVSTParamInfoAdapter : public virtual DataModel::Objects::IConstParamInfo,
                             public virtual DataModel::Objects::IParamValueToText {
public:
    explicit CVSTParamInfoAdapter(CVSTHostParamAdapter* owner);
    CVSTParamInfoAdapter(const CVSTParamInfoAdapter&) = delete;
    CVSTParamInfoAdapter& operator=(const CVSTParamInfoAdapter&) = delete;

    const char* GetName() const override { return m_name; }
    const char* GetComment() const override { return m_comment; }
    const Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const override {
        return nullptr;
    }
    Core::IEventProvider& GetInfoChangedEvent() const override { return m_infoChanged; }

    int GetType() const override { return 2; }
    const char* GetUnit() const override { return m_unit; }
    const DataModel::Objects::IParamValueToText* GetValueToText() const override { return this; }
    const DataModel::Objects::IParamPositionMapper* GetPositionMapper() const override {
        return &m_mapper;
    }
    double GetMin() const override { return 0.0; }
    double GetDefault() const override { return 0.0; }
    double GetMax() const override { return 1.0; }

    char* ValueToText(double value, char*& text) const override;
    bool TextToValue(const char* text, double& value) const override;
    // A converter on the same parameter in its first state: it formats and parses percentages.
    DataModel::Objects::IParamValueToText* Clone() const override;

    bool HasDisplayExtension() const noexcept { return m_displayExtension; }
    void SetDisplayExtension(bool extension) noexcept { m_displayExtension = extension; }
    // Reads name and unit from the plug-in again (nothing without an effect).
    void Refresh();

private:
    bool m_displayExtension = false;
    CVSTHostParamAdapter* m_owner;
    Core::CCharString m_unit;
    Core::CCharString m_name;
    Core::CCharString m_comment;
    mutable Core::CEventProvider m_infoChanged;
    DataModel::Objects::CLinearPositionMapper m_mapper{2, 0.0, 1.0};
    bool m_percentage = true;
};

// One VST2 parameter as a writable parameter capture object. Its value is the plug-in's own
// (getParameter and setParameter, called from the calling thread); its events fire when the
// plug-in reports a change or a gesture through the host callback (OnPluginAutomate,
// OnPluginBeginEdit, OnPluginEndEdit), on the thread the plug-in reports from, so the framework's
// own changes and gestures go through the host callback too and reach the same listeners.
// The events never allocate when they notify and, on a thread inside a
// CMTEventProvider::CNeverWaitScope (the processor's audio thread), never wait.
class CVSTHostParamAdapter : public virtual DataModel::ICaptureParam {
public:
    CVSTHostParamAdapter() = default;
    CVSTHostParamAdapter(const CVSTHostParamAdapter&) = delete;
    CVSTHostParamAdapter& operator=(const CVSTHostParamAdapter&) = delete;

    // Binds the adapter to parameter index of the effect and reads its description and label.
    void Bind(AEffect* effect, audioMasterCallback hostCallback, VstInt32 index);
    AEffect* GetEffect() const noexcept { return m_effect; }
    VstInt32 GetIndex() const noexcept { return m_index; }

    double GetValue() const override;
    // Sends the value to the plug-in only when it differs from the plug-in's (as a float; NaN
    // counts as equal), then reports it through the host callback: the host's own change, which
    // lifts a refused record.
    void SetValue(double value) override;
    // Sends the value without comparing or reporting: the processor's own parameter writes.
    void SetValueFromProcessor(double value);

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCapture; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCapture; }
    bool IsCapturing() const override { return m_capturing.load(); }
    void BeginCapture() override;
    void EndCapture() override;

    const DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_info; }
    const DataModel::Objects::IConstParamInfo& GetInfo() override { return m_info; }
    // The plug-in's display text followed by its label, or the value as a percentage.
    char* GetValueAsText() const override;
    // The plug-in reads the text, or else it is read as a percentage (limited to 0..1).
    void SetValueFromText(const char* text) override;

    // What the host callback calls for this parameter.
    void OnPluginAutomate();
    void OnPluginBeginEdit();
    void OnPluginEndEdit();

    // Whether the plug-in formats and parses values itself; refreshes the description on a change.
    void SetDisplayExtension(bool extension);
    // What the host's changes tell of the plug-in's refused record (null: nothing).
    void SetRecordRefusal(PluginHost::CHostedRecordRefusal* refusal) noexcept {
        m_refusal = refusal;
    }

private:
    VstInt32 m_index = 0;
    AEffect* m_effect = nullptr;
    mutable System::CMTEventProvider m_valueChanged;
    mutable System::CMTEventProvider m_beginCapture;
    mutable System::CMTEventProvider m_endCapture;
    // Written by the plug-in's editor thread and the host's threads.
    std::atomic<bool> m_capturing{false};
    audioMasterCallback m_hostCallback = nullptr;
    CVSTParamInfoAdapter m_info{this};
    Core::CCharString m_label;
    PluginHost::CHostedRecordRefusal* m_refusal = nullptr;
};

// Every parameter of a hosted VST2 plug-in, counted once when built from the count the host
// checked (a plug-in that changes its parameter count later keeps that count here). A plug-in
// that clears getParameter or setParameter reads as 0 and takes no value while it lacks them.
class CVSTHostParamsAdapter : public virtual Containers::IVector<DataModel::ICaptureParam> {
public:
    CVSTHostParamsAdapter(AEffect* effect, audioMasterCallback hostCallback, int paramCount);
    CVSTHostParamsAdapter(const CVSTHostParamsAdapter&) = delete;
    CVSTHostParamsAdapter& operator=(const CVSTHostParamsAdapter&) = delete;

    int GetCount() const override { return static_cast<int>(m_params.size()); }
    const DataModel::ICaptureParam* GetItem(int index) const override {
        return m_params[static_cast<std::size_t>(index)].get();
    }
    DataModel::ICaptureParam* GetItem(int index) override {
        return m_params[static_cast<std::size_t>(index)].get();
    }
    // The parameter, or null for an index outside 0..count-1.
    CVSTHostParamAdapter* GetParam(int index) noexcept;
    // Every parameter's (see CVSTHostParamAdapter::SetRecordRefusal).
    void SetRecordRefusal(PluginHost::CHostedRecordRefusal* refusal) noexcept;

private:
    std::vector<std::unique_ptr<CVSTHostParamAdapter>> m_params;
};

} // namespace Tovik::Audio::VSTHost
