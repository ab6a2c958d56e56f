#pragma once

#include "audio/pluginhost/mapping/MappedParameter.h"
#include "audio/pluginhost/mapping/ParamLearner.h"
#include "audio/pluginhost/mapping/ParamsMappingTable.h"

#include <memory>
#include <string>
#include <vector>

namespace Tovik::Audio::PluginHost {

// The model objects a load-plugin action maps onto, as its linking resolved them; the three lists
// are index-aligned with the controls, and a null slot is an identifier without object (a
// control slot still counts and can hold records).
struct SParameterMappingObjects {
    int pluginIndex = -1; // "plugin_param_mapping_index": -1 turns mapping off
    DataModel::ICaptureCustomProperty* mappingProperty = nullptr;
    std::vector<DataModel::ICaptureParam*> controls;
    std::vector<DataModel::ICaptureString*> nameStrings;
    std::vector<DataModel::ICaptureParam*> enabledParams;
    DataModel::ICaptureString* messageString = nullptr;
    const DataModel::IConstCaptureParam* alive = nullptr;
};

// What the mapping needs of the action that owns it.
class IParameterMappingOwner {
public:
    enum class EBox { kError, kWarning };
    // A modal box owned by the skin widget's window; false (and nothing shown) without a widget.
    virtual bool ShowMappingMessageBox(EBox box, const char* text, const char* caption) = 0;
    // The action's change bracket around a learner's assignment.
    virtual void OpenChangeBracket() = 0;
    virtual void CloseChangeBracket() = 0;
    virtual ~IParameterMappingOwner() = default;
};

// The assignment of a hosted plug-in's parameters to a skin's mapping controls, on behalf of one
// load-plugin action: edits the table of the mapping property (a copy, stored as a whole),
// keeps the controls' names, "enabled" parameters and the status message up to date, makes each
// control follow its hosted parameter (CMappedParameter) and learns by touch (CParamLearner).
//
// Threads: the GUI thread (the invoker's) only. The hosted parameters are borrowed from the
// hosted plug-in; the action calls SetHostedParameters whenever it takes one up or releases it,
// and ReleasePlugin before the plug-in (or the action) goes.
class CParameterMapping : private IParamLearnerTarget {
public:
    CParameterMapping(IParameterMappingOwner& owner, System::IThreadInvoker* invoker);
    ~CParameterMapping() override;
    CParameterMapping(const CParameterMapping&) = delete;
    CParameterMapping& operator=(const CParameterMapping&) = delete;

    void SetObjects(const SParameterMappingObjects& objects) { m_objects = objects; }
    const SParameterMappingObjects& GetObjects() const { return m_objects; }
    // holdsPlugin: the plug-in property holds a plug-in; parameters: its input parameters.
    void SetHostedParameters(bool holdsPlugin, std::vector<DataModel::ICaptureParam*> parameters);
    // The same from the plug-in property's value: it holds a plug-in when it answers
    // IAudioPluginPropertyValue with a plug-in; the parameters are its processor's input ones.
    void SetHostedPlugin(const DataModel::Objects::IDynamicPropertyValue* value);

    // Toggles the assignment of hosted parameter index (-1: frees every one of this plug-in);
    // false when no control is free (or without a mapping property or plug-in index).
    bool MapParameter(int index);
    bool ToggleParameterMapping(CParamsMappingTable& table, int index);
    // Assigns hosted parameter index (not negative) to the first free control, even when
    // another control holds it too; false when none is free or the table is full.
    bool AddParameterMapping(CParamsMappingTable& table, int index);
    void OnAssignParameterCommand(int index);
    // Assigns hosted parameters of a pasted map in order, as one change of the table (stored
    // when one was assigned), and stops at the first that finds no control free: that one is
    // reported in an error box and false returned. A parameter listed twice (two controls held
    // it) takes two controls. Negative indexes, which no copied map holds, are passed over
    // rather than freeing every assignment. Without a mapping property or plug-in index nothing
    // happens (true).
    bool MapParameterList(const std::vector<int>& indexes);
    void MapAllParameters();

    void ToggleLearnMode();
    bool IsLearnMode() const { return m_learnMode; }
    void CreateLearners();
    void DeleteLearners();

    void RebuildMappedParameters();
    void ClearMappedParameters();
    // A change of the mapping property's value (and the first run at linking): rebuilds, or
    // while "alive" is 0 clears and defers the rebuild.
    void OnMappingPropertyChanged();
    // A hosted plug-in taken up: learners when learning, then as OnMappingPropertyChanged.
    void OnPluginTakenUp();
    // "alive" changed: enables the mapped parameters and runs a deferred rebuild.
    void OnAliveChanged();
    // Learn mode off, learners and mapped parameters gone (the plug-in or the action goes).
    void ReleasePlugin();
    // The action's timer: hands the mapped parameters what came on threads that must not wait,
    // and the mapped parameters and learners the events held from a thread that kept reporting.
    void DeliverRecorded();

    std::size_t GetMappedParameterCount() const { return m_mapped.size(); }
    const CMappedParameter& GetMappedParameter(std::size_t i) const { return *m_mapped[i]; }
    std::size_t GetLearnerCount() const { return m_learners.size(); }
    const CParamLearner& GetLearner(std::size_t i) const { return *m_learners[i]; }
    bool IsRestorePending() const { return m_restorePending; }

private:
    bool LearnParameter(int parameterIndex) override;
    // The failure's text: what failed, then why (the last toggle found the table full, or no
    // control free).
    std::string MappingFailure(const char* what) const;
    const CParamsMappingTable* GetStoredTable() const;
    bool IsAliveOff() const;
    DataModel::ICaptureParam* GetHosted(int index) const;
    template <class T>
    static T* Slot(const std::vector<T*>& list, std::size_t index) {
        return index < list.size() ? list[index] : nullptr;
    }

    IParameterMappingOwner& m_owner;
    System::IThreadInvoker* m_invoker;
    SParameterMappingObjects m_objects;
    bool m_holdsPlugin = false;
    std::vector<DataModel::ICaptureParam*> m_hosted;
    std::vector<std::unique_ptr<CMappedParameter>> m_mapped;
    std::vector<std::unique_ptr<CParamLearner>> m_learners;
    bool m_learnMode = false;
    bool m_restorePending = false;
    bool m_tableFull = false; // the last toggle stopped at the table's bounds
};

} // namespace Tovik::Audio::PluginHost
