#pragma once

#include "audio/plugin/ThreadUpdateNotifier.h"
#include "audio/pluginhost/HostedPluginMessages.h"
#include "audio/pluginhost/PluginCallGuard.h"
#include "core/ContainerInterfaces.h"
#include "core/MTEventProvider.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "vst/vst3/Controller.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Audio::VST3Host {

class CVST3HostParamsAdapter;

// One parameter of a hosted VST3 plug-in as a writable parameter capture object: values in the
// plug-in's plain units, texts, parsing and positions through the plug-in's own conversions.
// The plug-in and the collection's value cache work with normalized values.
//
// Threads: SetValue may be called from any thread; the value reaches the edit controller at once
// only on the notifier's update thread, else at the owner's next FlushPendingValues there. The
// events are thread-safe providers; listeners run on the thread that changed the value.
class CVST3HostParamAdapter : public virtual DataModel::ICaptureParam {
public:
    // The description, answered through the plug-in's conversions. Clones of it and of its
    // position mapper point to the same parameter: valid only while its collection lives.
    class CVST3PositionMapper : public virtual DataModel::Objects::IParamPositionMapper {
    public:
        explicit CVST3PositionMapper(const CVST3HostParamAdapter* owner)
            : m_owner(owner) {}
        double ValueToPosition(double value) const override;
        double PositionToValue(double position) const override;
        IParamPositionMapper* Clone() const override { return new CVST3PositionMapper(m_owner); }

    private:
        const CVST3HostParamAdapter* m_owner;
    };

    class CVST3ParamInfoAdapter : public virtual DataModel::Objects::IConstParamInfo,
                                  public virtual DataModel::Objects::IParamValueToText {
    public:
        explicit CVST3ParamInfoAdapter(const CVST3HostParamAdapter* owner);

        const char* GetName() const override { return m_name.c_str(); }
        const char* GetComment() const override { return m_comment.c_str(); }
        const Runtime::IClonableNamedObjectsFactory* GetObjectsFactory() const override {
            return nullptr;
        }
        Core::IEventProvider& GetInfoChangedEvent() const override { return m_infoChanged; }

        int GetType() const override;
        const char* GetUnit() const override { return m_unit.c_str(); }
        const IParamValueToText* GetValueToText() const override { return this; }
        const DataModel::Objects::IParamPositionMapper* GetPositionMapper() const override {
            return &m_mapper;
        }
        double GetMin() const override;
        double GetDefault() const override;
        double GetMax() const override;

        char* ValueToText(double value, char*& text) const override;
        bool TextToValue(const char* text, double& value) const override;
        IParamValueToText* Clone() const override;

    private:
        const CVST3HostParamAdapter* m_owner;
        std::string m_unit;
        std::string m_name;
        std::string m_comment;
        mutable System::CMTEventProvider m_infoChanged;
        CVST3PositionMapper m_mapper;
    };

    CVST3HostParamAdapter(Steinberg::Vst::IEditController* controller, int index,
                          std::atomic<double>* valueSlot);
    CVST3HostParamAdapter(const CVST3HostParamAdapter&) = delete;
    CVST3HostParamAdapter& operator=(const CVST3HostParamAdapter&) = delete;

    double GetValue() const override;
    void SetValue(double plainValue) override;
    // The audio processor's write: no comparison with the plug-in's value and no notification.
    void SetValueFromProcessor(double plainValue);

    Core::IEventProvider& GetValueChangedEvent() const override { return m_valueChanged; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCapture; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCapture; }
    bool IsCapturing() const override { return m_capturing.load() == 1; }
    void BeginCapture() override;
    void EndCapture() override;

    const DataModel::Objects::IConstParamInfo& GetInfo() const override { return m_info; }
    const DataModel::Objects::IConstParamInfo& GetInfo() override { return m_info; }
    char* GetValueAsText() const override;
    void SetValueFromText(const char* text) override;

    int GetIndex() const { return m_index; }
    Steinberg::Vst::ParamID GetParamId() const { return m_paramInfo.id; }
    const Steinberg::Vst::ParameterInfo& GetParameterInfo() const { return m_paramInfo; }

private:
    friend class CVST3HostParamsAdapter;

    void SetUpdateNotifier(Plugin::IThreadUpdateNotifier* notifier) { m_notifier = notifier; }
    void Detach();
    // A call into the controller through the plug-in's guard.
    template <class R, class Fn>
    R Hosted(PluginHost::EHostedCall kind, R fallback, const Fn& call) const {
        return PluginHost::CallHosted(m_guard, kind, fallback, call);
    }
    void FlushPendingValue();
    // Stores v and hands it to the controller, now or through the notifier.
    void StoreAndSend(double normalized);
    // Notifies the value-changed event unless a SetValue of this parameter is running.
    void NotifyUnlessReentered();
    void OnUserChange() const noexcept;
    double ToPlain(double normalized) const;

    int m_index;
    Steinberg::Vst::ParameterInfo m_paramInfo{};
    Steinberg::Vst::IEditController* m_controller;         // borrowed from the collection
    PluginHost::CHostedPluginGuard* m_guard = nullptr;     // the collection's
    PluginHost::CHostedRecordRefusal* m_refusal = nullptr; // the collection's
    mutable System::CMTEventProvider m_valueChanged;
    mutable System::CMTEventProvider m_beginCapture;
    mutable System::CMTEventProvider m_endCapture;
    std::atomic<int> m_capturing{0};
    std::atomic<int> m_reentry{0};
    CVST3ParamInfoAdapter m_info;
    std::atomic<double>* m_valueSlot;
    Plugin::IThreadUpdateNotifier* m_notifier = nullptr; // borrowed
    std::atomic<int> m_pending{0};
    // A value the plug-in reported, waiting in the cache for the controller and the listeners.
    std::atomic<int> m_fromPlugin{0};
};

// The parameters of a hosted VST3 plug-in, built once from its edit controller. Only the
// parameters up to the last automatable one are listed (GetCount); every described parameter
// has a slot in the normalized value cache, which the audio processor reads each block.
class CVST3HostParamsAdapter : public virtual Containers::IVector<DataModel::ICaptureParam> {
public:
    // More parameters than this are not taken: the plug-in adapter refuses such a plug-in.
    static constexpr int kMaxParameters = 65536;

    // checkedCount: the parameter count as the host checked it, which the plug-in may have
    // raised since (-1: asked here); either way at most kMaxParameters.
    explicit CVST3HostParamsAdapter(Steinberg::Vst::IEditController* controller,
                                    int checkedCount = -1);
    ~CVST3HostParamsAdapter() override;
    CVST3HostParamsAdapter(const CVST3HostParamsAdapter&) = delete;
    CVST3HostParamsAdapter& operator=(const CVST3HostParamsAdapter&) = delete;

    int GetCount() const override { return m_exposedCount; }
    const DataModel::ICaptureParam* GetItem(int index) const override {
        return m_elements[static_cast<std::size_t>(index)].get();
    }
    DataModel::ICaptureParam* GetItem(int index) override {
        return m_elements[static_cast<std::size_t>(index)].get();
    }
    // Every parameter the plug-in has, listed or not.
    int GetParameterCount() const { return static_cast<int>(m_elements.size()); }
    CVST3HostParamAdapter& GetParam(int index) {
        return *m_elements[static_cast<std::size_t>(index)];
    }

    int FindAutomatableIndex(Steinberg::Vst::ParamID id) const;
    int FindIndex(Steinberg::Vst::ParamID id) const;
    // -1 (as an id) when the plug-in did not describe the index.
    Steinberg::Vst::ParamID GetParamId(int index) const {
        return m_ids[static_cast<std::size_t>(index)];
    }
    // The cached normalized value of the parameter at index: lock-free, never allocates.
    double GetNormalizedValue(int index) const {
        return m_values[static_cast<std::size_t>(index)].load(std::memory_order_relaxed);
    }

    // The plug-in's editor changed a parameter (the component handler's performEdit).
    void OnPerformEdit(Steinberg::Vst::ParamID id, double normalizedValue);
    void SetUpdateNotifier(Plugin::IThreadUpdateNotifier* notifier);
    // The plug-in's processing reported the parameter at index (audio thread: lock-free, never
    // allocates): the value waits in the cache until the next FlushPendingValues gives it to the
    // controller and announces it.
    void SetValueFromPlugin(int index, double normalizedValue);
    // On the update thread: hands every pending value to the controller.
    void FlushPendingValues();
    // Takes every value from the controller into the cache, as a state given to the plug-in left
    // them.
    void ReadValuesFromController();
    // Cuts every link to the plug-in before it is unloaded.
    void Detach();
    // The plug-in's guard, through which the parameters call the controller (null: none).
    void SetGuard(PluginHost::CHostedPluginGuard* guard) noexcept;
    // What a change the user makes (a gesture or a new value from the host, an edit in the
    // plug-in's editor) tells of the plug-in's refused record (null: nothing). Set before use.
    void SetRecordRefusal(PluginHost::CHostedRecordRefusal* refusal) noexcept;

private:
    std::vector<std::unique_ptr<CVST3HostParamAdapter>> m_elements;
    std::unique_ptr<std::atomic<double>[]> m_values;
    std::vector<Steinberg::Vst::ParamID> m_ids;
    Steinberg::Vst::IEditController* m_controller;
    PluginHost::CHostedPluginGuard* m_guard = nullptr;
    PluginHost::CHostedRecordRefusal* m_refusal = nullptr;
    std::map<Steinberg::Vst::ParamID, int> m_automatableIndex;
    std::map<Steinberg::Vst::ParamID, int> m_index;
    int m_exposedCount = 0;
};

} // namespace Tovik::Audio::VST3Host
