#pragma once

#include "audio/pluginhost/actions/PluginHostSkinActions.h"
#include "audio/pluginhost/mapping/ParameterListener.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "datamodel/capture/Forward.h"

#include <memory>
#include <vector>

namespace Tovik::DataModel::Objects {
class IConstAction;
} // namespace Tovik::DataModel::Objects

namespace Tovik::Audio::PluginHost {

// The mapping index a plug-in property's identifier gives: what is left after every
// "dsp.input_property" is removed, read as ReadMappingIndex does. A skin naming the hosting
// plug-in's input property n thus hosts the plug-in of mapping index n; -1 without a number.
int MappingIndexOfPropertyId(const char* propertyId);

// What the learn and assign actions share: a toggle that, while on, watches every parameter of
// the plug-in hosted by a property with one learner each and reports the touched one to
// OnParameterLearned on the skin's thread, inside the model's user capture ("gui.BeginCapture",
// "gui.EndCapture").
//
// Ownership: linked objects are borrowed; the learners are owned; the tracked plug-in holder is
// add-referenced while learners exist, so their parameters outlive them. Threads: the skin's
// thread (the invoker's); a learner's events may fire on any thread and reach the action only
// through the invoker, never from a thread that must not wait (the audio thread replaying
// automation is not a touch).
class CPluginParamLearningAction : public AppEngine::CBaseCustomAction {
public:
    // Watches one hosted parameter for its action.
    class CParamLearner : public CParameterListener {
    public:
        CParamLearner(System::IThreadInvoker* invoker, DataModel::ICaptureParam* parameter,
                      CPluginParamLearningAction& action, int index)
            : CParameterListener(invoker, parameter)
            , m_action(action)
            , m_index(index) {}

    protected:
        // Only while enabled (the listener tests it on the invoker's thread); once for what one
        // follow-up merged.
        void OnEvents(const SEvents&) override { m_action.OnParameterLearned(m_index); }

    private:
        CPluginParamLearningAction& m_action;
        int m_index;
    };

    // mappingIndex: the plug-in's index in the mapping table, -1 to read it from the property id.
    CPluginParamLearningAction(const char* propertyId, const char* statusId, int mappingIndex);
    ~CPluginParamLearningAction() override;
    CPluginParamLearningAction(const CPluginParamLearningAction&) = delete;
    CPluginParamLearningAction& operator=(const CPluginParamLearningAction&) = delete;

    // Toggles learning; the status parameter shows its maximum while on, its minimum when off.
    void Execute() override;

    void StartLearning();
    void StopLearning();
    virtual void OnParameterLearned(int index) = 0;
    void OnPluginPropertyChanged();

    bool IsLearning() const { return m_learning; }
    int GetPluginMappingIndex() const { return m_mappingIndex; }
    // The learner of hosted parameter i; null for a skipped one or while not learning.
    const CParamLearner* GetLearner(std::size_t i) const {
        return i < m_learners.size() ? m_learners[i].get() : nullptr;
    }
    std::size_t GetLearnerCount() const { return m_learners.size(); }

protected:
    // Unlinks, then looks up the plug-in property, the capture actions and the status parameter;
    // true when the property and both capture actions were found.
    bool LinkFrame(AppEngine::IAppModelConnect& model);
    // Looks up the learning status parameter when the element names one.
    void LinkStatus(AppEngine::IAppModelConnect& model);
    // Forgets the frame's objects and stops learning; the status parameter is not written.
    void UnlinkFrame();
    // Runs a write of learning inside the model's user capture.
    template <class TWrite>
    void InUserCapture(TWrite&& write) {
        if (m_beginCapture)
            ExecuteCaptureAction(*m_beginCapture);
        write();
        if (m_endCapture)
            ExecuteCaptureAction(*m_endCapture);
    }

    DataModel::ICaptureParam* m_status = nullptr;

private:
    static void ExecuteCaptureAction(DataModel::Objects::IConstAction& action);
    void ReleaseTracked();

    Core::CCharString m_propertyId;
    Core::CCharString m_statusId;
    int m_mappingIndex;
    const DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    PluginItem* m_tracked = nullptr;
    DataModel::Objects::IConstAction* m_beginCapture = nullptr;
    DataModel::Objects::IConstAction* m_endCapture = nullptr;
    Core::TCommand<CPluginParamLearningAction> m_propertyListener{
        this, &CPluginParamLearningAction::OnPluginPropertyChanged};
    std::vector<std::unique_ptr<CParamLearner>> m_learners;
    System::IThreadInvoker* m_invoker = nullptr;
    bool m_learning = false;
};

// "PluginHost::TogglePluginParamLearn": while learning, every touch of a hosted parameter writes
// the plug-in's mapping index and the parameter's index into two skin parameters.
class CLearnPluginParameterAction : public CPluginParamLearningAction {
public:
    using CParamLearner = CPluginParamLearningAction::CParamLearner;

    struct SIds {
        const char* property;
        const char* pluginIndex;
        const char* paramIndex;
        const char* status;
    };
    CLearnPluginParameterAction(const SIds& ids, int mappingIndex)
        : CPluginParamLearningAction(ids.property, ids.status, mappingIndex)
        , m_pluginIndexId(ids.pluginIndex)
        , m_paramIndexId(ids.paramIndex) {}

    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;
    void OnParameterLearned(int index) override;

private:
    Core::CCharString m_pluginIndexId;
    Core::CCharString m_paramIndexId;
    DataModel::ICaptureParam* m_pluginIndex = nullptr;
    DataModel::ICaptureParam* m_paramIndex = nullptr;
};

// "PluginHost::TogglePluginParamsAssign": while learning, a touched hosted parameter joins the
// list of one mapping control in the mapping table; with learn-once at its maximum the first
// touch also ends learning.
class CAssignPluginParametersAction : public CPluginParamLearningAction {
public:
    using CParamLearner = CPluginParamLearningAction::CParamLearner;

    struct SIds {
        const char* property;
        const char* mappingProperty;
        const char* status;
        const char* learnOnce;
    };
    CAssignPluginParametersAction(const SIds& ids, int mappedParameterIndex, int mappingIndex)
        : CPluginParamLearningAction(ids.property, ids.status, mappingIndex)
        , m_mappingPropertyId(ids.mappingProperty)
        , m_learnOnceId(ids.learnOnce)
        , m_mappedParameterIndex(mappedParameterIndex) {}

    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;
    void OnParameterLearned(int index) override;

private:
    Core::CCharString m_mappingPropertyId;
    Core::CCharString m_learnOnceId;
    int m_mappedParameterIndex;
    DataModel::ICaptureCustomProperty* m_mappingProperty = nullptr;
    const DataModel::IConstCaptureParam* m_learnOnce = nullptr;
};

class CLearnPluginParameterActionFactory
    : public THostSkinActionFactory<CLearnPluginParameterActionFactory> {
public:
    AppEngine::ICustomAction*
    CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

// Refuses an element whose "mapped_parameter_index" is missing, not an integer, negative, or
// beyond the mapping table's last possible entry (so that no skin sizes the table without
// bound), with a message in its log.
class CAssignPluginParametersActionFactory
    : public THostSkinActionFactory<CAssignPluginParametersActionFactory> {
public:
    AppEngine::ICustomAction*
    CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Tovik::Audio::PluginHost
