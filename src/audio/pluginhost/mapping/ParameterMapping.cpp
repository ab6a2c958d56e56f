/*
 * Edits a table that says which hosted parameter drives which control, and keeps the listeners in
 * step with it. Each edit copies the stored table, changes the copy and writes it back whole
 * inside the mapping property's capture bracket. Entry j of the table belongs to control j, name
 * string j and enabled parameter j. A change of the property goes to OnMappingPropertyChanged,
 * which drops the mapped parameters and builds them anew from the stored table, or puts that off
 * while alive is zero. SetObjects and the hosted parameter list have to come first, since edits
 * and rebuilds read what they left.
 */
#include "audio/pluginhost/mapping/ParameterMapping.h"

#include "audio/plugin/AudioPlugin.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ObjectInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

namespace Tovik::Audio::PluginHost {

namespace {

// The single write gets its own begin and end, so it reaches the object as a complete gesture.
// Strings and parameters offer the same three calls, hence one template for both.
template <class TObject, class T>
void SetParameterMappingGesture(TObject& object, T value) {
    object.BeginCapture();
    object.SetValue(value);
    object.EndCapture();
}

// A null name is a control without a name string and is passed over. The default doubles as the
// mark of an unnamed control: RebuildMappedParameters writes a hosted parameter's name only over a
// string that equals it.
void ResetParameterMappingName(DataModel::ICaptureString* name) {
    if (name)
        SetParameterMappingGesture(*name, name->GetInfo().GetDefault());
}

} // namespace

CParameterMapping::CParameterMapping(IParameterMappingOwner& owner, System::IThreadInvoker* invoker)
    : m_owner(owner)
    , m_invoker(invoker) {}

// Releasing still reads the mapping property and may write enabled parameters, so the objects
// given to SetObjects must live until here, or have been replaced by an empty set.
CParameterMapping::~CParameterMapping() {
    ReleasePlugin();
}

// Replaces the list and nothing else: learners and mapped parameters built on the earlier list
// stay until they are deleted, so ReleasePlugin has to run before the old plug-in goes. Without a
// plug-in the list ends empty whatever was passed.
void CParameterMapping::SetHostedParameters(bool holdsPlugin,
                                            std::vector<DataModel::ICaptureParam*> parameters) {
    m_holdsPlugin = holdsPlugin;
    m_hosted = holdsPlugin ? std::move(parameters) : std::vector<DataModel::ICaptureParam*>();
}

// Walks from the value to the plug-in, its processor and its parameters, and stops at the first
// null. A plug-in without processor or parameters still counts as held, with an empty list.
void CParameterMapping::SetHostedPlugin(const DataModel::Objects::IDynamicPropertyValue* value) {
    const auto* pluginValue =
        value ? static_cast<const IAudioPluginPropertyValue*>(
                    value->GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID))
              : nullptr;
    PluginItem* item = pluginValue ? pluginValue->GetPlugin() : nullptr;
    Plugin::IAudioPlugin* plugin = item ? item->Get() : nullptr;
    std::vector<DataModel::ICaptureParam*> parameters;
    Plugin::IAudioProcessor* processor = plugin ? plugin->GetAudioProcessor() : nullptr;
    if (Plugin::IAudioPluginParams* params = processor ? processor->GetParams() : nullptr) {
        // Items are taken as they come, so position k in the list stays parameter index k, which
        // is what the table's records store.
        for (int i = 0; i < params->GetCount(); ++i)
            parameters.push_back(params->GetItem(i));
    }
    SetHostedParameters(plugin != nullptr, std::move(parameters));
}

// A record's index comes from stored data and may be negative or past the end of this plug-in's
// list; both give null.
DataModel::ICaptureParam* CParameterMapping::GetHosted(int index) const {
    return index >= 0 ? Slot(m_hosted, static_cast<std::size_t>(index)) : nullptr;
}

// Null when there is no property or its value is not a mapping table; the edits then start from an
// empty one. The pointer looks into the property's present value, so the edits copy the table
// before SetValue replaces that value.
const CParamsMappingTable* CParameterMapping::GetStoredTable() const {
    if (!m_objects.mappingProperty)
        return nullptr;
    return static_cast<const CParamsMappingTable*>(
        m_objects.mappingProperty->GetValue().GetConstInterface(CParamsMappingTable::ClassGUID));
}

// NaN counts as off, just like 0.0. Without an alive parameter mapping is on.
bool CParameterMapping::IsAliveOff() const {
    if (!m_objects.alive)
        return false;
    const double alive = m_objects.alive->GetValue();
    return alive == 0.0 || std::isnan(alive);
}

std::string CParameterMapping::MappingFailure(const char* what) const {
    const std::string reason = m_tableFull ? "the mapping table holds at most " +
                                                 std::to_string(CParamsMappingTable::kMaxRecords) +
                                                 " assignments."
                                           : std::string("all controls are already assigned.");
    return std::string(what) + ": " + reason;
}

// Works on the caller's table and stores nothing. A negative index frees this plug-in's records
// and succeeds even if there were none. Otherwise the parameter is taken out of the entries that
// hold it, and added only if none did: the same call made twice assigns and then frees. Records of
// other plug-in indexes stay.
bool CParameterMapping::ToggleParameterMapping(CParamsMappingTable& table, int index) {
    const int plugin = m_objects.pluginIndex;
    m_tableFull = false;
    if (index < 0) {
        for (std::size_t j = 0; j < table.GetEntryCount(); ++j) {
            auto& entry = table.GetEntry(j);
            // Tested before RemoveAll, while the record can still be looked at. An entry shared
            // with another plug-in keeps its name, as its control stays in use.
            if (entry.records.size() == 1 && entry.records[0].pluginPropIndex == plugin)
                ResetParameterMappingName(Slot(m_objects.nameStrings, j));
            entry.RemoveAll(plugin);
        }
        return true;
    }
    bool found = false;
    for (std::size_t j = 0; j < table.GetEntryCount(); ++j) {
        auto& entry = table.GetEntry(j);
        // The loop goes on after a hit, because AddParameterMapping can put one parameter on two
        // controls and a toggle has to free both.
        if (entry.Remove(plugin, index)) {
            found = true;
            if (entry.IsEmpty())
                ResetParameterMappingName(Slot(m_objects.nameStrings, j));
        }
    }
    return found || AddParameterMapping(table, index);
}

bool CParameterMapping::AddParameterMapping(CParamsMappingTable& table, int index) {
    const int plugin = m_objects.pluginIndex;
    m_tableFull = false;
    // The entry count stands for "no empty entry" and is also the index at which the table would
    // grow. With 4 controls and 3 occupied entries it stays 3 and AddRecord appends entry 3. With
    // 4 occupied entries the method returns false and m_tableFull stays false, which is later
    // reported as a lack of controls.
    std::size_t freeEntry = table.GetEntryCount();
    for (std::size_t j = 0; j < table.GetEntryCount() && freeEntry == table.GetEntryCount(); ++j)
        if (table.GetEntry(j).IsEmpty())
            freeEntry = j;
    const std::size_t controls = m_objects.controls.size();
    if (freeEntry == table.GetEntryCount() && table.GetEntryCount() >= controls)
        return false;
    // Within what a read of the table takes back: a table beyond it would reload empty.
    if (table.AddRecord(freeEntry, plugin, index) == CParamsMappingTable::EAdded::kFull) {
        m_tableFull = true;
        return false;
    }
    // The control takes the hosted parameter's present position at once instead of waiting for its
    // next change. If either slot is null the record still stands, without value or message.
    DataModel::ICaptureParam* control = Slot(m_objects.controls, freeEntry);
    DataModel::ICaptureParam* hosted = m_holdsPlugin ? GetHosted(index) : nullptr;
    if (control && hosted) {
        SetParameterMappingGesture(
            *control, CMappedParameter::ValueAt(*control, CMappedParameter::PositionOf(*hosted)));
        if (m_objects.messageString) {
            // Either name may come back null, which std::string cannot be built from, so an empty
            // text takes its place.
            const char* hostedName = hosted->GetInfo().GetName();
            const char* controlName = control->GetInfo().GetName();
            const std::string text = std::string(hostedName ? hostedName : "") + " mapped to " +
                                     (controlName ? controlName : "");
            SetParameterMappingGesture(*m_objects.messageString, text.c_str());
        }
    }
    return true;
}

bool CParameterMapping::MapParameter(int index) {
    if (!m_objects.mappingProperty || m_objects.pluginIndex == -1)
        return false;
    const CParamsMappingTable* stored = GetStoredTable();
    // Opened before the toggle, because the toggle itself writes names, control values and
    // messages, which so fall within this gesture. A failed toggle stores nothing, yet the bracket
    // is still closed.
    m_objects.mappingProperty->BeginCapture();
    CParamsMappingTable copy = stored ? *stored : CParamsMappingTable();
    const bool result = ToggleParameterMapping(copy, index);
    if (result)
        m_objects.mappingProperty->SetValue(copy);
    m_objects.mappingProperty->EndCapture();
    return result;
}

void CParameterMapping::OnAssignParameterCommand(int index) {
    // Without a mapping property the command is ignored silently rather than reported as a
    // failure.
    if (m_objects.mappingProperty && !MapParameter(index))
        m_owner.ShowMappingMessageBox(IParameterMappingOwner::EBox::kError,
                                      MappingFailure("Could not map parameter").c_str(),
                                      "Parameter Mapping Failed");
}

bool CParameterMapping::MapParameterList(const std::vector<int>& indexes) {
    if (!m_objects.mappingProperty || m_objects.pluginIndex == -1)
        return true;
    const CParamsMappingTable* stored = GetStoredTable();
    CParamsMappingTable copy = stored ? *stored : CParamsMappingTable();
    m_objects.mappingProperty->BeginCapture();
    bool assigned = false;
    bool failed = false;
    for (const int index : indexes) {
        if (index < 0)
            continue;
        // The first failure ends the loop: nothing in this run frees a record, so a later index
        // would find no more room.
        if (!AddParameterMapping(copy, index)) {
            failed = true;
            break;
        }
        assigned = true;
    }
    // With indexes 5, 6, 7 and two free controls, 5 and 6 are stored, 7 fails and the result is
    // false. If none was assigned, the property is not written.
    if (assigned)
        m_objects.mappingProperty->SetValue(copy);
    m_objects.mappingProperty->EndCapture();
    if (failed)
        m_owner.ShowMappingMessageBox(IParameterMappingOwner::EBox::kError,
                                      MappingFailure("Could not map all parameters").c_str(),
                                      "Incomplete Parameter Mapping");
    return !failed;
}

// Maps from scratch: frees this plug-in's records, then gives parameters 0, 1, 2 and so on the
// free controls, passing over entries that other plug-ins occupy. The table is stored even when no
// assignment succeeded, since the freeing is a change in itself.
void CParameterMapping::MapAllParameters() {
    if (!m_objects.mappingProperty)
        return;
    const CParamsMappingTable* stored = GetStoredTable();
    CParamsMappingTable copy = stored ? *stored : CParamsMappingTable();
    m_objects.mappingProperty->BeginCapture();
    ToggleParameterMapping(copy, -1);
    bool failed = false;
    // With the plugin's assignments all gone, each parameter is added without looking for it in
    // every entry first (a plugin of thousands of parameters would take their square).
    if (m_holdsPlugin && m_objects.pluginIndex != -1) {
        for (std::size_t k = 0; k < m_hosted.size() && !failed; ++k)
            failed = !AddParameterMapping(copy, static_cast<int>(k));
    }
    if (failed && m_objects.messageString)
        SetParameterMappingGesture(*m_objects.messageString,
                                   m_tableFull ? "The mapping table is full: not every "
                                                 "parameter is mapped."
                                               : "Not enough controls for all parameters.");
    // Kept in a local, so the text outlives this mapping should the owner let it go while the box
    // is open.
    const std::string warning =
        m_tableFull ? MappingFailure("All parameters could not be mapped")
                    : "All parameters could not be mapped: not enough controls available.";
    m_objects.mappingProperty->SetValue(copy);
    m_objects.mappingProperty->EndCapture();
    // The box comes last, its bracket closed: the owner may let this mapping go inside it.
    if (failed && !m_objects.messageString)
        m_owner.ShowMappingMessageBox(IParameterMappingOwner::EBox::kWarning, warning.c_str(),
                                      "Not Enough Controls for All Parameters");
}

// The mode changes even when there is no plug-in to build learners for; OnPluginTakenUp makes them
// once one arrives.
void CParameterMapping::ToggleLearnMode() {
    m_learnMode = !m_learnMode;
    if (m_learnMode)
        CreateLearners();
    else
        DeleteLearners();
}

// Builds one learner per hosted parameter in the same order, so learner k belongs to parameter k;
// RebuildMappedParameters disarms learners by that index. Existing learners make it return at
// once, so repeated calls do not double them.
void CParameterMapping::CreateLearners() {
    if (!m_learners.empty() || !m_holdsPlugin || !m_objects.mappingProperty ||
        m_objects.pluginIndex == -1)
        return;
    const int count = static_cast<int>(m_hosted.size());
    std::vector<bool> assigned(m_hosted.size(), false);
    if (const CParamsMappingTable* table = GetStoredTable()) {
        for (std::size_t j = 0; j < table->GetEntryCount(); ++j) {
            for (const auto& record : table->GetEntry(j).records) {
                // The stored table may name parameters that this plug-in lacks; such an index
                // would write outside the vector.
                if (record.pluginPropIndex == m_objects.pluginIndex && record.paramIndex >= 0 &&
                    record.paramIndex < count) {
                    assigned[static_cast<std::size_t>(record.paramIndex)] = true;
                    break;
                }
            }
        }
    }
    // The target interface is a private base, so the conversion has to be made here, within a
    // member; std::make_unique has no access to it.
    IParamLearnerTarget& target = *this;
    for (int k = 0; k < count; ++k) {
        auto learner = std::make_unique<CParamLearner>(
            m_invoker, m_hosted[static_cast<std::size_t>(k)], target, k);
        // Learning goes through the toggle, which would free a parameter that is already assigned.
        // Learners of assigned parameters therefore start disarmed.
        learner->SetArmed(!assigned[static_cast<std::size_t>(k)]);
        learner->SetTicked(true);
        m_learners.push_back(std::move(learner));
    }
}

void CParameterMapping::DeleteLearners() {
    // Touches already queued for a learner must assign nothing once learning is off.
    for (auto& learner : m_learners) {
        learner->SetEnabled(false);
        learner->SetArmed(false);
        // Ownership passes on and leaves a null pointer in the vector, which is cleared right
        // after the loop.
        PostListenerDeletion(m_invoker, std::move(learner));
    }
    m_learners.clear();
}

// The owner's bracket encloses the table change and the failure message, so both belong to one
// change. A failure goes to the message string, not to a box; without that string only the result
// tells of it.
bool CParameterMapping::LearnParameter(int parameterIndex) {
    m_owner.OpenChangeBracket();
    // MapParameter can return before anything resets this flag, namely without a property or
    // plug-in index, so the value of an earlier edit is dropped here.
    m_tableFull = false;
    const bool result = MapParameter(parameterIndex);
    // A table at its bound says so: free controls may well be left.
    if (!result && m_objects.messageString)
        SetParameterMappingGesture(*m_objects.messageString,
                                   m_tableFull ? MappingFailure("Mapping failed").c_str()
                                               : "Mapping failed: no control available.");
    m_owner.CloseChangeBracket();
    return result;
}

void CParameterMapping::ClearMappedParameters() {
    // With no parameter followed any more, each learner is armed again; a rebuild then disarms
    // those whose parameters it finds assigned.
    for (auto& learner : m_learners)
        learner->SetArmed(true);
    for (auto& mapped : m_mapped) {
        // Disabled first, so a follow-up already queued does nothing when it runs ahead of the
        // deletion.
        mapped->SetEnabled(false);
        PostListenerDeletion(m_invoker, std::move(mapped));
    }
    m_mapped.clear();
    if (!m_objects.mappingProperty)
        return;
    const CParamsMappingTable* table = GetStoredTable();
    for (std::size_t i = 0; i < m_objects.controls.size(); ++i) {
        DataModel::ICaptureParam* enabled = Slot(m_objects.enabledParams, i);
        // Only a control whose entry is missing or empty is switched off. One that still has
        // records, of this plug-in or another, keeps its value, so a rebuild does not turn it off
        // and on again.
        if (enabled && (!table || i >= table->GetEntryCount() || table->GetEntry(i).IsEmpty()))
            SetParameterMappingGesture(*enabled, 0.0);
    }
}

// Starts from nothing each time, so running it twice does not double the listeners. It reads the
// table as stored, so an edit shows up here only after its SetValue.
void CParameterMapping::RebuildMappedParameters() {
    ClearMappedParameters();
    const CParamsMappingTable* table = GetStoredTable();
    if (!m_holdsPlugin || !table || m_objects.pluginIndex == -1)
        return;
    const bool enabled = !m_objects.alive || m_objects.alive->GetValue() != 0.0;
    // The table may be shorter or longer than the list of controls; only positions that both have
    // can be followed.
    const std::size_t entries = std::min(m_objects.controls.size(), table->GetEntryCount());
    for (std::size_t j = 0; j < entries; ++j) {
        const auto& records = table->GetEntry(j).records;
        DataModel::ICaptureParam* control = m_objects.controls[j];
        // An entry can hold several records, so one control may follow several hosted parameters,
        // each through its own object.
        for (const auto& record : records) {
            DataModel::ICaptureParam* hosted = GetHosted(record.paramIndex);
            if (record.pluginPropIndex != m_objects.pluginIndex || !hosted || !control)
                continue;
            auto mapped = std::make_unique<CMappedParameter>(m_invoker, hosted, control, record.min,
                                                             record.max);
            mapped->SetEnabled(enabled);
            mapped->SetTicked(true);
            m_mapped.push_back(std::move(mapped));
            // The size test also covers an empty learner list, and GetHosted has already ruled out
            // a negative index.
            if (static_cast<std::size_t>(record.paramIndex) < m_learners.size())
                m_learners[static_cast<std::size_t>(record.paramIndex)]->SetArmed(false);
            // The hosted name is written only if the entry has a single record and the string
            // still equals its default, so a name given in another way survives the rebuild.
            DataModel::ICaptureString* name = Slot(m_objects.nameStrings, j);
            if (records.size() == 1 && name &&
                Core::StringUtils::AreEqual(name->GetValue(), name->GetInfo().GetDefault()))
                SetParameterMappingGesture(*name, hosted->GetInfo().GetName());
            if (DataModel::ICaptureParam* enabledParam = Slot(m_objects.enabledParams, j))
                SetParameterMappingGesture(*enabledParam, 1.0);
        }
    }
}

void CParameterMapping::OnMappingPropertyChanged() {
    if (IsAliveOff()) {
        ClearMappedParameters();
        // The flag only notes that a rebuild is due. Several changes while alive is off thus cost
        // one rebuild, which reads the table as it is by then.
        m_restorePending = true;
    } else {
        RebuildMappedParameters();
    }
}

// The new parameter list must be set by now, and learners of an earlier plug-in deleted, as
// CreateLearners would otherwise return without building any.
void CParameterMapping::OnPluginTakenUp() {
    if (m_learnMode)
        CreateLearners();
    OnMappingPropertyChanged();
}

void CParameterMapping::OnAliveChanged() {
    const bool alive = !IsAliveOff();
    for (auto& mapped : m_mapped)
        mapped->SetEnabled(alive);
    if (m_restorePending && alive) {
        // Lowered before the rebuild, which writes parameters: a call that came back here
        // meanwhile would find nothing pending.
        m_restorePending = false;
        RebuildMappedParameters();
    }
}

void CParameterMapping::ReleasePlugin() {
    m_learnMode = false;
    // Learners go first, because ClearMappedParameters arms those that are still there.
    DeleteLearners();
    ClearMappedParameters();
}

// Both kinds of listener are set ticked when built. Without this call, events held for the tick
// would stay undelivered and keep their listener from posting new ones.
void CParameterMapping::DeliverRecorded() {
    for (auto& mapped : m_mapped) {
        mapped->DeliverRecorded();
        mapped->DeliverHeld();
    }
    for (auto& learner : m_learners)
        learner->DeliverHeld();
}

} // namespace Tovik::Audio::PluginHost
