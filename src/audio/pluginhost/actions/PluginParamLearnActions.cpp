/*
 * Turns touches on a hosted plug-in's parameters into writes to the skin's model. Execute flips
 * the learning state, StartLearning hangs a learner on the hosted parameters, and a touched one
 * comes back through OnParameterLearned, where one action writes two index parameters and the
 * other adds a record to a mapping table. Linking must come first, since Execute does nothing
 * without the plug-in property. A change of that property rebuilds the learners while the learning
 * state stays as it was.
 */
#include "audio/pluginhost/actions/PluginParamLearnActions.h"

#include "audio/plugin/AudioPlugin.h"
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"
#include "audio/pluginhost/mapping/ParamsMappingTable.h"
#include "core/log/MessageLog.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ParamInfo.h"
#include "gui/windows/MessageBoxes.h"

#include <algorithm>
#include <cstddef>
#include <string>

namespace Tovik::Audio::PluginHost {

namespace {

// True when the metadata makes a read-only parameter of that name whose value is not 0; the
// parameter made for the question is given back at once.
bool ParamLearnMetadataFlag(const Runtime::IClonableNamedObjectsFactory* metadata,
                            const char* name) {
    // Descriptions hand out their metadata as const; asking it for an item changes nothing.
    auto* factory = const_cast<Runtime::IClonableNamedObjectsFactory*>(metadata);
    // An object described without metadata counts as having the flag unset.
    if (!factory)
        return false;
    const char* guid = Runtime::TTypeInfoTraits<DataModel::IConstCaptureParam>::GUID;
    auto* flag = static_cast<DataModel::IConstCaptureParam*>(factory->CreateObject(name, guid));
    if (!flag)
        return false;
    // The value is copied out before the parameter goes back to its factory, because the pointer
    // must not be used after DestroyObject.
    const bool set = flag->GetValue() != 0.0;
    factory->DestroyObject(flag, guid);
    return set;
}

// Sets a skin parameter as one gesture.
void ParamLearnWrite(DataModel::ICaptureParam& param, double value) {
    param.BeginCapture();
    param.SetValue(value);
    param.EndCapture();
}

} // namespace

// For example, "dsp.input_property2" leaves "2" for ReadMappingIndex. The search restarts at the
// beginning after each erase, so a stem formed by the joined remains goes too; each pass shortens
// the text by 18 characters, so the loop ends. A null identifier is read as an empty one.
int MappingIndexOfPropertyId(const char* propertyId) {
    std::string rest = propertyId ? propertyId : "";
    const std::string stem = "dsp.input_property";
    for (auto at = rest.find(stem); at != std::string::npos; at = rest.find(stem))
        rest.erase(at, stem.size());
    return ReadMappingIndex(rest.c_str());
}

// Every negative index is folded into -1, the one value that LinkFrame and StartLearning test for.
CPluginParamLearningAction::CPluginParamLearningAction(const char* propertyId, const char* statusId,
                                                       int mappingIndex)
    : m_propertyId(propertyId)
    , m_statusId(statusId)
    , m_mappingIndex(mappingIndex < 0 ? -1 : mappingIndex) {}

// The derived part is already destroyed here, so the base cleans up through its own UnlinkFrame
// and not through the virtual Unlink. It removes the property listener and disables the learners,
// which hold a reference to this action.
CPluginParamLearningAction::~CPluginParamLearningAction() {
    UnlinkFrame();
}

bool CPluginParamLearningAction::LinkFrame(AppEngine::IAppModelConnect& model) {
    // This is the virtual Unlink, so it also clears the pointers of the derived action. A derived
    // Link must therefore call LinkFrame before its own lookups, or they would be wiped.
    Unlink();
    Core::IMessageLog* log = GetMessageLog();
    const char* kind = kHostSkinActionKind;
    m_invoker = model.GetThreadInvoker();
    m_property =
        model.GetTypedObject<DataModel::IConstCaptureCustomProperty>(m_propertyId, log, kind);
    if (m_property)
        m_property->GetValueChangedEvent().AddListener(&m_propertyListener);
    // An index found here is kept across later links; the identifier is read again only while the
    // index is still -1.
    if (m_mappingIndex == -1)
        m_mappingIndex = MappingIndexOfPropertyId(m_propertyId);
    using Action = DataModel::Objects::IConstAction;
    m_beginCapture = model.GetTypedObject<Action>("gui.BeginCapture", log, kind);
    m_endCapture = model.GetTypedObject<Action>("gui.EndCapture", log, kind);
    // A false result leaves whatever was found linked, including the property listener, until
    // Unlink or the destructor.
    return m_property && m_beginCapture && m_endCapture;
}

void CPluginParamLearningAction::LinkStatus(AppEngine::IAppModelConnect& model) {
    if (!m_statusId.IsEmpty())
        m_status = model.GetTypedObject<DataModel::ICaptureParam>(m_statusId, GetMessageLog(),
                                                                  kHostSkinActionKind);
}

// The order matters: StopLearning posts the learners' deletion through the invoker, so the invoker
// is forgotten last.
void CPluginParamLearningAction::UnlinkFrame() {
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&m_propertyListener);
    m_property = nullptr;
    m_beginCapture = nullptr;
    m_endCapture = nullptr;
    m_status = nullptr;
    m_learning = false;
    StopLearning();
    m_invoker = nullptr;
}

// Defined here because the header, whose InUserCapture template calls it, only forward-declares
// the action interface.
void CPluginParamLearningAction::ExecuteCaptureAction(DataModel::Objects::IConstAction& action) {
    action.Execute();
}

void CPluginParamLearningAction::Execute() {
    if (!m_property)
        return;
    // The state flips even when no plug-in is hosted. Learning is then on without learners, and
    // the next property change tries again to create them.
    m_learning = !m_learning;
    if (m_status) {
        const DataModel::Objects::IConstParamInfo& info = m_status->GetInfo();
        ParamLearnWrite(*m_status, m_learning ? info.GetMax() : info.GetMin());
    }
    // Learners go whatever the property holds now; they come only for a hosted plug-in.
    if (m_learning)
        StartLearning();
    else
        StopLearning();
}

void CPluginParamLearningAction::ReleaseTracked() {
    if (m_tracked)
        m_tracked->Release();
    m_tracked = nullptr;
}

void CPluginParamLearningAction::StartLearning() {
    // A holder still tracked means learning was already started, so a second call changes nothing;
    // StopLearning has to run first. Without a mapping index no learners are made, though the
    // status may show learning as on.
    if (m_tracked || !m_property || m_mappingIndex == -1)
        return;
    const auto* value = static_cast<const IAudioPluginPropertyValue*>(
        m_property->GetValue().GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID));
    PluginItem* holder = value ? value->GetPlugin() : nullptr;
    if (!holder)
        return;
    // From here the holder stays referenced even if the parameters turn out to be missing;
    // StopLearning gives the reference back.
    holder->AddRef();
    m_tracked = holder;
    Plugin::IAudioPluginParams* params = HostedParamsOf(m_property);
    if (!params)
        return;

    // A plug-in hosting itself leaves out its macro parameters: they drive its own mapping.
    const bool self =
        ParamLearnMetadataFlag(m_property->GetInfo().GetObjectsFactory(), "self_plugin");
    const int count = std::max(params->GetCount(), 0);
    // One slot per hosted parameter keeps slot number and parameter index equal. With five
    // parameters of which number 2 is skipped, the learner count is 5 and slot 2 stays null.
    m_learners.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        DataModel::ICaptureParam* param = params->GetItem(i);
        if (!param ||
            (self && ParamLearnMetadataFlag(param->GetInfo().GetObjectsFactory(), "is_macro")))
            continue;
        m_learners[static_cast<std::size_t>(i)] =
            std::make_unique<CParamLearner>(m_invoker, param, *this, i);
    }
}

void CPluginParamLearningAction::StopLearning() {
    // Notifications already queued for a learner find it disabled; its deletion is queued behind
    // them, which also lets a learner end learning from inside its own notification.
    for (auto& learner : m_learners) {
        if (!learner)
            continue;
        learner->SetEnabled(false);
        PostListenerDeletion(m_invoker, std::move(learner));
    }
    m_learners.clear();
    ReleaseTracked();
}

void CPluginParamLearningAction::OnPluginPropertyChanged() {
    if (!m_property)
        return;
    // The old learners must go first: they watch the previous plug-in, and StartLearning returns
    // at once while a holder is tracked.
    StopLearning();
    if (m_learning)
        StartLearning();
}

// Learn.

bool CLearnPluginParameterAction::Link(AppEngine::IAppModelConnect& model) {
    const bool frame = LinkFrame(model);
    Core::IMessageLog* log = GetMessageLog();
    const char* kind = kHostSkinActionKind;
    m_pluginIndex = model.GetTypedObject<DataModel::ICaptureParam>(m_pluginIndexId, log, kind);
    m_paramIndex = model.GetTypedObject<DataModel::ICaptureParam>(m_paramIndexId, log, kind);
    LinkStatus(model);
    // The plug-in index and status parameters are optional; a skin lacking them still links, and
    // their writes are skipped.
    return frame && m_paramIndex;
}

void CLearnPluginParameterAction::Unlink() {
    UnlinkFrame();
    m_pluginIndex = nullptr;
    m_paramIndex = nullptr;
}

void CLearnPluginParameterAction::OnParameterLearned(int index) {
    // Both writes share one user capture, with the plug-in index written before the parameter
    // index. Learning stays on, so the next touch overwrites both.
    InUserCapture([&] {
        if (m_pluginIndex)
            ParamLearnWrite(*m_pluginIndex, GetPluginMappingIndex());
        if (m_paramIndex)
            ParamLearnWrite(*m_paramIndex, index);
    });
}

// Assign.

bool CAssignPluginParametersAction::Link(AppEngine::IAppModelConnect& model) {
    const bool frame = LinkFrame(model);
    Core::IMessageLog* log = GetMessageLog();
    const char* kind = kHostSkinActionKind;
    m_mappingProperty =
        model.GetTypedObject<DataModel::ICaptureCustomProperty>(m_mappingPropertyId, log, kind);
    LinkStatus(model);
    const char* learnOnceId = m_learnOnceId;
    // The learn-once parameter is optional and does not affect the result of Link; without it,
    // learning goes on after the first touch.
    if (learnOnceId && *learnOnceId)
        m_learnOnce = model.GetTypedObject<DataModel::IConstCaptureParam>(m_learnOnceId, log, kind);
    return frame && m_mappingProperty;
}

void CAssignPluginParametersAction::Unlink() {
    UnlinkFrame();
    m_mappingProperty = nullptr;
    m_learnOnce = nullptr;
}

void CAssignPluginParametersAction::OnParameterLearned(int index) {
    // A touch reported after learning was switched off must not alter the table.
    if (!IsLearning())
        return;
    bool full = false;
    InUserCapture([&] {
        if (m_mappingProperty) {
            const auto* stored = static_cast<const CParamsMappingTable*>(
                m_mappingProperty->GetValue().GetConstInterface(CParamsMappingTable::ClassGUID));
            m_mappingProperty->BeginCapture();
            // The stored table is const, so the record is added to a copy, starting from an empty
            // table when the property holds none. The copy is stored only if a record was really
            // added, so otherwise the property keeps its value.
            CParamsMappingTable table = stored ? *stored : CParamsMappingTable();
            const CParamsMappingTable::EAdded added = table.AddRecord(
                static_cast<std::size_t>(m_mappedParameterIndex), GetPluginMappingIndex(), index);
            if (added == CParamsMappingTable::EAdded::kAdded)
                m_mappingProperty->SetValue(table);
            // A table beyond what its read takes back would save, then reload empty.
            full = added == CParamsMappingTable::EAdded::kFull;
            m_mappingProperty->EndCapture();
        }
        // The outcome of AddRecord is not asked here: a touch that added nothing ends learning
        // too. Execute toggles, and it runs inside the user capture, so the status write belongs
        // to the same capture.
        if (m_learnOnce && m_learnOnce->GetValue() == m_learnOnce->GetInfo().GetMax())
            Execute();
    });
    // The message waits until the user capture has been closed, so the capture is not held open
    // while the box is shown.
    if (!full)
        return;
    // Learning ends (its status shows it) and the user is told why, once.
    if (IsLearning())
        Execute();
    // Parameter indices count from 0 but the text counts from 1, so index 0 is reported as
    // "Parameter 1".
    const std::string text = "Parameter " + std::to_string(index + 1) +
                             " is not assigned: the mapping table holds at most " +
                             std::to_string(CParamsMappingTable::kMaxRecords) +
                             " assignments. Learning has stopped.";
    GUI::ShowErrorMessage(nullptr, text.c_str(), "Parameter Not Assigned");
}

// Factories.

AppEngine::ICustomAction* CLearnPluginParameterActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes) {
    // A missing mapping index becomes -1, which makes LinkFrame derive it from the property
    // identifier.
    return new CLearnPluginParameterAction(
        {HostSkinAttribute(attributes, "plugin_property_id"),
         HostSkinAttribute(attributes, "plugin_index_param_id"),
         HostSkinAttribute(attributes, "param_index_param_id"),
         HostSkinAttribute(attributes, "learning_status_param_id")},
        attributes.GetIntAttribute("plugin_param_mapping_index", -1));
}

AppEngine::ICustomAction* CAssignPluginParametersActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes) {
    // The default of -1 sends a missing attribute into the same refusal as a negative one.
    // Accepted values run from 0 to kMaxCount - 1, which is what lets OnParameterLearned cast the
    // index to an unsigned size.
    const int mapped = attributes.GetStrictIntAttribute("mapped_parameter_index", -1);
    // The table grows to the control's entry: it must stay within what a stored table may hold.
    if (mapped < 0 || mapped >= CParamsMappingTable::kMaxCount) {
        if (Core::IMessageLog* log = GetMessageLog())
            log->LogMessage(0,
                            "cannot create action: mapped_parameter_index attribute should be a "
                            "valid positive integer value",
                            0);
        return nullptr;
    }
    return new CAssignPluginParametersAction(
        {HostSkinAttribute(attributes, "plugin_property_id"),
         HostSkinAttribute(attributes, "param_mapping_property_id"),
         HostSkinAttribute(attributes, "learning_status_param_id"),
         HostSkinAttribute(attributes, "learn_once_param_id")},
        mapped, attributes.GetIntAttribute("plugin_param_mapping_index", -1));
}

} // namespace Tovik::Audio::PluginHost
