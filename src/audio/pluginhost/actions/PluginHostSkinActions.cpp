/*
 * Provides the skin actions around a hosted plug-in: loading a preset file, listing parameter
 * names, and converting between a parameter's position and its text. A factory builds each action
 * from skin attributes. Link then resolves the ids to model objects and attaches listeners,
 * Execute does the work, and Unlink detaches everything. With the sync attribute set, change
 * events run the list and converter actions without an explicit Execute, while the preset action
 * uses its flag to mirror the current preset's path into a string. Hosted objects are looked up
 * again from the property's current value on each run, because that value can be replaced at any
 * time.
 */
#include "audio/pluginhost/actions/PluginHostSkinActions.h"

#include "appengine/skinui/widget/SkinUI.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/plugin/PresetsManager.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"
#include "audio/pluginhost/actions/PluginParamLearnActions.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/ProxyPoster.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/PositionMapper.h"

#include <climits>
#include <cmath>
#include <string>

namespace Tovik::Audio::PluginHost {

namespace {

// Gives null for a null holder, a holder without a plug-in or a plug-in without a manager, so
// callers need just one test.
Plugin::IPresetsManager* HostSkinPresetsManager(PluginItem* holder) {
    Plugin::IAudioPlugin* plugin = holder ? holder->Get() : nullptr;
    return plugin ? plugin->GetPresetsManager() : nullptr;
}

} // namespace

// An absent attribute becomes an empty string, so the action constructors are not handed a null
// id.
const char* HostSkinAttribute(const Containers::IConstNamedAttributes& attributes,
                              const char* name) {
    const char* value = attributes.GetAttribute(name);
    return value ? value : "";
}

// Rounds to the nearest integer with halves going away from zero: 2.5 gives 3, -0.4 gives 0 and
// -0.5 gives -1. The result -1 also stands for values that have no index, which works because
// SelectedParam rejects every negative index.
int HostedParamIndexOf(double value) {
    if (!std::isfinite(value))
        return -1;
    const double rounded = std::trunc(value >= 0.0 ? value + 0.5 : value - 0.5);
    // The range is tested while the value is still a double, since casting a double that does not
    // fit an int is undefined behaviour.
    if (rounded < static_cast<double>(INT_MIN) || rounded > static_cast<double>(INT_MAX))
        return -1;
    return static_cast<int>(rounded);
}

// Walks from the property's value to the holder, the plug-in, its processor and its parameters,
// giving null at the first missing link. No reference is taken on the holder here, so use the
// result at once and do not store it.
Plugin::IAudioPluginParams* HostedParamsOf(const DataModel::IConstCaptureCustomProperty* property) {
    if (!property)
        return nullptr;
    const auto* value = static_cast<const IAudioPluginPropertyValue*>(
        property->GetValue().GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID));
    PluginItem* holder = value ? value->GetPlugin() : nullptr;
    Plugin::IAudioPlugin* plugin = holder ? holder->Get() : nullptr;
    Plugin::IAudioProcessor* processor = plugin ? plugin->GetAudioProcessor() : nullptr;
    return processor ? processor->GetParams() : nullptr;
}

// Load preset.

CLoadPluginPresetAction::CLoadPluginPresetAction(const char* propertyId, const char* pathStringId,
                                                 bool syncPath)
    : m_propertyId(propertyId)
    , m_pathStringId(pathStringId)
    , m_syncPath(syncPath) {}

CLoadPluginPresetAction::~CLoadPluginPresetAction() {
    // A queued path update does nothing from here on; a plug-in still tracked (the owner did
    // not unlink) must not call into the freed action.
    ReleaseTracked();
    m_poster.reset();
}

// Undoes what OnPluginPropertyChanged set up. The listener has to go before Release, because the
// manager is reached through the holder and this may be the last reference to it. Calling it with
// nothing tracked does nothing.
void CLoadPluginPresetAction::ReleaseTracked() {
    if (!m_tracked)
        return;
    if (Plugin::IPresetsManager* manager = HostSkinPresetsManager(m_tracked))
        manager->GetProgramChangedEvent().RemoveListener(&m_presetListener);
    m_tracked->Release();
    m_tracked = nullptr;
}

bool CLoadPluginPresetAction::Link(AppEngine::IAppModelConnect& model) {
    // Starting from the unlinked state keeps a second Link from adding the listeners twice or
    // leaking the tracked reference.
    Unlink();
    Core::IMessageLog* log = GetMessageLog();
    m_invoker = model.GetThreadInvoker();
    // The poster has to exist before a plug-in is tracked below, as OnPresetLoaded drops the
    // notification without one.
    if (m_invoker)
        m_poster = std::make_unique<DataModel::CProxyPoster>(m_invoker);
    m_property = model.GetTypedObject<DataModel::IConstCaptureCustomProperty>(m_propertyId, log,
                                                                              kHostSkinActionKind);
    if (m_property)
        m_property->GetValueChangedEvent().AddListener(&m_propertyListener);
    m_pathString =
        model.GetTypedObject<DataModel::ICaptureString>(m_pathStringId, log, kHostSkinActionKind);
    // No change event has fired yet for the current value, so the plug-in already in the property
    // is picked up by hand. Without path syncing nothing gets tracked, and the next call then
    // leaves the string alone.
    OnPluginPropertyChanged();
    UpdatePresetPathString();
    // A false result does not undo the link: whatever was found stays attached until Unlink.
    return m_property && m_pathString;
}

void CLoadPluginPresetAction::Unlink() {
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&m_propertyListener);
    // The manager's listener is gone before the poster is revoked, so that no notification posts
    // through a poster being replaced.
    ReleaseTracked();
    m_poster.reset();
    m_property = nullptr;
    m_pathString = nullptr;
}

void CLoadPluginPresetAction::Execute() {
    if (!m_property || !m_pathString)
        return;
    const char* path = m_pathString->GetValue();
    if (!path || !*path)
        return;
    const auto* value = static_cast<const IAudioPluginPropertyValue*>(
        m_property->GetValue().GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID));
    // Hosted VST plug-ins have no presets manager: nothing to do for them.
    if (Plugin::IPresetsManager* manager =
            HostSkinPresetsManager(value ? value->GetPlugin() : nullptr)) {
        const std::string file(path); // the load may rewrite the string it came from
        manager->LoadPresetFile(file.c_str(), nullptr);
    }
}

// Moves the preset listener from the previously tracked plug-in to the one now in the property. It
// does nothing unless path syncing is on.
void CLoadPluginPresetAction::OnPluginPropertyChanged() {
    if (!m_syncPath || !m_property)
        return;
    const auto* value = static_cast<const IAudioPluginPropertyValue*>(
        m_property->GetValue().GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID));
    PluginItem* holder = value ? value->GetPlugin() : nullptr;
    // A new property value can carry the same holder, for instance after an option change; the
    // listener is already in place then, and adding it again would double it.
    if (holder == m_tracked)
        return;
    ReleaseTracked();
    if (!holder)
        return;
    // The reference keeps the holder alive after the property has dropped it, so that
    // ReleaseTracked can still reach the manager to remove the listener.
    holder->AddRef();
    m_tracked = holder;
    // A holder without a manager stays tracked too, which lets the comparison above recognise it
    // next time.
    if (Plugin::IPresetsManager* manager = HostSkinPresetsManager(holder))
        manager->GetProgramChangedEvent().AddListener(&m_presetListener);
}

// The string is written by a queued call and not from inside the manager's notification. Resetting
// the poster in Unlink or the destructor revokes a call that is still waiting.
void CLoadPluginPresetAction::OnPresetLoaded() {
    if (m_syncPath && m_poster)
        m_poster->Post(this, &CLoadPluginPresetAction::UpdatePresetPathString);
}

// Without a tracked manager the string keeps its text. With a manager but no current preset file,
// the string is emptied.
void CLoadPluginPresetAction::UpdatePresetPathString() {
    Plugin::IPresetsManager* manager = HostSkinPresetsManager(m_tracked);
    if (!manager || !m_pathString)
        return;
    // The returned array belongs to the caller and is freed with delete[] by this pointer.
    std::unique_ptr<char[]> path(manager->GetCurrentPresetFilePath());
    m_pathString->SetValue(path ? path.get() : "");
}

// List parameters.

bool CListPluginParametersAction::Link(AppEngine::IAppModelConnect& model) {
    Unlink();
    Core::IMessageLog* log = GetMessageLog();
    m_property = model.GetTypedObject<DataModel::IConstCaptureCustomProperty>(m_propertyId, log,
                                                                              kHostSkinActionKind);
    if (m_property)
        m_property->GetValueChangedEvent().AddListener(&m_propertyListener);
    m_listString =
        model.GetTypedObject<DataModel::ICaptureString>(m_listStringId, log, kHostSkinActionKind);
    // Only the property is tested because Execute checks the list string itself.
    if (m_property && m_sync)
        Execute();
    return m_property && m_listString;
}

void CListPluginParametersAction::Unlink() {
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&m_propertyListener);
    m_property = nullptr;
    m_listString = nullptr;
}

// Joins the names with semicolons so that an entry's place in the list equals the parameter's
// index. Parameters named "Gain", none and "Mix" give "Gain;;Mix": the nameless one keeps an empty
// entry, so the later ones do not shift. Without hosted parameters the string is emptied.
void CListPluginParametersAction::Execute() {
    if (!m_property || !m_listString)
        return;
    std::string text;
    if (Plugin::IAudioPluginParams* params = HostedParamsOf(m_property)) {
        const int count = params->GetCount();
        for (int i = 0; i < count; ++i) {
            const DataModel::ICaptureParam* param = params->GetItem(i);
            const char* name = param ? param->GetInfo().GetName() : nullptr;
            // A semicolon inside a name would split it into two entries and shift all later
            // indices, so it becomes a space: "A;B" is written as "A B".
            for (const char* at = name ? name : ""; *at; ++at)
                text += *at == ';' ? ' ' : *at;
            if (i + 1 < count)
                text += ';';
        }
    }
    m_listString->SetValue(text.c_str());
}

void CListPluginParametersAction::OnPluginPropertyChanged() {
    if (m_sync && m_property)
        Execute();
}

// Both converters.

void CPluginParameterConverterAction::LinkPropertyAndIndex(AppEngine::IAppModelConnect& model,
                                                           Core::ICommand& listener) {
    Core::IMessageLog* log = GetMessageLog();
    const char* kind = kHostSkinActionKind;
    m_property =
        model.GetTypedObject<DataModel::IConstCaptureCustomProperty>(m_propertyId, log, kind);
    // Both converters pass in their own input listener, and the property and the index share it,
    // so a change of either one reruns the same conversion.
    if (m_property)
        m_property->GetValueChangedEvent().AddListener(&listener);
    m_index = model.GetTypedObject<DataModel::IConstCaptureParam>(m_indexId, log, kind);
    if (m_index)
        m_index->GetValueChangedEvent().AddListener(&listener);
}

// Needs the same listener that was given to LinkPropertyAndIndex. It also clears the value string,
// so a converter that listens to that string must detach from it before calling this.
void CPluginParameterConverterAction::UnlinkAll(Core::ICommand& listener) {
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&listener);
    if (m_index)
        m_index->GetValueChangedEvent().RemoveListener(&listener);
    m_property = nullptr;
    m_index = nullptr;
    m_valueString = nullptr;
}

// The index parameter must be linked; both Execute methods check that first. With three
// parameters, values rounding to 0, 1 or 2 select one, and anything else gives null.
DataModel::ICaptureParam*
CPluginParameterConverterAction::SelectedParam(Plugin::IAudioPluginParams& params) const {
    const int index = HostedParamIndexOf(m_index->GetValue());
    return index >= 0 && index < params.GetCount() ? params.GetItem(index) : nullptr;
}

// Shows the text the hosted parameter would have at the skin parameter's position, using only the
// hosted parameter's info and never its current value. The position is the common scale between
// the two ranges. If both map linearly, a skin value of 0.5 in 0 to 1 is position 0.5, which is
// 100 for a hosted range of 0 to 200. The value string must be linked.
void CPluginParameterConverterAction::WriteValueText(
    DataModel::ICaptureParam* hosted, const DataModel::IConstCaptureParam& position) {
    if (hosted) {
        const DataModel::Objects::IConstParamInfo& skinInfo = position.GetInfo();
        const DataModel::Objects::IConstParamInfo& hostedInfo = hosted->GetInfo();
        const double at = skinInfo.GetPositionMapper()->ValueToPosition(position.GetValue());
        const double value = hostedInfo.GetPositionMapper()->PositionToValue(at);
        char* raw = nullptr;
        std::unique_ptr<char[]> text(hostedInfo.GetValueToText()->ValueToText(value, raw));
        if (text) {
            std::string shown(text.get());
            const char* unit = hostedInfo.GetUnit();
            // The separating space is added only together with a unit, so unitless values do not
            // end in a blank.
            if (unit && *unit)
                shown.append(" ").append(unit);
            m_valueString->SetValue(shown.c_str());
            return;
        }
    }
    // Reached with no selected parameter or no text for the value; clearing keeps the previous
    // parameter's text from staying on display.
    m_valueString->SetValue("");
}

// Position to string.

bool CPluginParameterValueToStringAction::Link(AppEngine::IAppModelConnect& model) {
    Unlink();
    Core::IMessageLog* log = GetMessageLog();
    const char* kind = kHostSkinActionKind;
    LinkPropertyAndIndex(model, m_inputListener);
    m_position = model.GetTypedObject<DataModel::IConstCaptureParam>(m_positionId, log, kind);
    if (m_position)
        m_position->GetValueChangedEvent().AddListener(&m_inputListener);
    m_valueString = model.GetTypedObject<DataModel::ICaptureString>(m_valueStringId, log, kind);
    // Execute tests all four links itself, so an incomplete link is harmless here.
    if (m_sync)
        Execute();
    return m_property && m_index && m_position && m_valueString;
}

// The position is detached here because UnlinkAll knows only the property and the index.
void CPluginParameterValueToStringAction::Unlink() {
    if (m_position)
        m_position->GetValueChangedEvent().RemoveListener(&m_inputListener);
    m_position = nullptr;
    UnlinkAll(m_inputListener);
}

void CPluginParameterValueToStringAction::Execute() {
    // Writing the string can set off other listeners that lead back here, for example through a
    // converter working in the other direction; the busy flag ends such a loop.
    if (m_busy || !m_property || !m_index || !m_position || !m_valueString)
        return;
    m_busy = true;
    // Without hosted parameters the string keeps its text, whereas an index outside the list makes
    // WriteValueText clear it.
    if (Plugin::IAudioPluginParams* params = HostedParamsOf(m_property))
        WriteValueText(SelectedParam(*params), *m_position);
    m_busy = false;
}

void CPluginParameterValueToStringAction::OnInputChanged() {
    if (m_sync)
        Execute();
}

// String to position.

bool CPluginParameterStringToValueAction::Link(AppEngine::IAppModelConnect& model) {
    Unlink();
    Core::IMessageLog* log = GetMessageLog();
    const char* kind = kHostSkinActionKind;
    LinkPropertyAndIndex(model, m_inputListener);
    // The position is only written by this converter, so no listener is attached to it: moving it
    // does not change the text from here.
    m_position = model.GetTypedObject<DataModel::ICaptureParam>(m_positionId, log, kind);
    m_valueString = model.GetTypedObject<DataModel::ICaptureString>(m_valueStringId, log, kind);
    if (m_valueString) {
        m_valueString->GetValueChangedEvent().AddListener(&m_inputListener);
        // Only in sync mode do text edits move the position by themselves, so only then are the
        // string's capture brackets passed on to it.
        if (m_sync) {
            m_valueString->GetBeginCaptureEvent().AddListener(&m_beginListener);
            m_valueString->GetEndCaptureEvent().AddListener(&m_endListener);
        }
    }
    // In sync mode linking already applies the string, so text that parses overrides the
    // position's present value.
    if (m_sync)
        Execute();
    return m_property && m_index && m_position && m_valueString;
}

void CPluginParameterStringToValueAction::Unlink() {
    // The string's listeners go first, since UnlinkAll sets the string pointer to null.
    if (m_valueString) {
        m_valueString->GetValueChangedEvent().RemoveListener(&m_inputListener);
        m_valueString->GetBeginCaptureEvent().RemoveListener(&m_beginListener);
        m_valueString->GetEndCaptureEvent().RemoveListener(&m_endListener);
    }
    m_position = nullptr;
    UnlinkAll(m_inputListener);
}

// Runs the conversion of WriteValueText backwards: text to hosted value, to position, to skin
// value. With linear ranges of 0 to 200 hosted and 0 to 1 in the skin, "50" parses to 50, which is
// position 0.25 and skin value 0.25.
void CPluginParameterStringToValueAction::Execute() {
    if (m_busy || !m_property || !m_index || !m_position || !m_valueString)
        return;
    Plugin::IAudioPluginParams* params = HostedParamsOf(m_property);
    DataModel::ICaptureParam* hosted = params ? SelectedParam(*params) : nullptr;
    // This return comes before the busy flag is set. A return added between setting and clearing
    // the flag would block every later run.
    if (!hosted)
        return;
    m_busy = true;
    const DataModel::Objects::IConstParamInfo& hostedInfo = hosted->GetInfo();
    double parsed = 0.0;
    const char* text = m_valueString->GetValue();
    // Text that does not parse leaves the position as it was.
    if (hostedInfo.GetValueToText()->TextToValue(text ? text : "", parsed)) {
        const double at = hostedInfo.GetPositionMapper()->ValueToPosition(parsed);
        m_position->SetValue(m_position->GetInfo().GetPositionMapper()->PositionToValue(at));
    }
    // Rewrites the text from the position just reached, so an entry takes the hosted parameter's
    // own format and unit, and unparsable text is replaced by that of the unchanged position. This
    // write changes the string being listened to, and the busy flag keeps it from starting another
    // conversion.
    if (m_sync)
        WriteValueText(hosted, *m_position);
    m_busy = false;
}

void CPluginParameterStringToValueAction::OnInputChanged() {
    if (m_sync)
        Execute();
}

// Opens a bracket on the position when one opens on the string, so that position changes made
// during a text edit fall within one capture. OnStringEndCapture closes it.
void CPluginParameterStringToValueAction::OnStringBeginCapture() {
    if (m_sync && m_position)
        m_position->BeginCapture();
}

void CPluginParameterStringToValueAction::OnStringEndCapture() {
    if (m_sync && m_position)
        m_position->EndCapture();
}

// Factories.

AppEngine::ICustomAction*
CLoadPluginPresetActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return new CLoadPluginPresetAction(HostSkinAttribute(attributes, "plugin_property_id"),
                                       HostSkinAttribute(attributes, "preset_path_string_id"),
                                       attributes.IsAttributeTrue("sync_path"));
}

AppEngine::ICustomAction* CListPluginParametersActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes) {
    return new CListPluginParametersAction(HostSkinAttribute(attributes, "plugin_property_id"),
                                           HostSkinAttribute(attributes, "params_list_string_id"),
                                           attributes.IsAttributeTrue("sync"));
}

namespace {

// Both converters read the same four attributes, so a skin can describe either direction with the
// same ids. The order here must match that of SIds.
CPluginParameterConverterAction::SIds
HostSkinConverterIds(const Containers::IConstNamedAttributes& attributes) {
    return {HostSkinAttribute(attributes, "plugin_property_id"),
            HostSkinAttribute(attributes, "param_index_param_id"),
            HostSkinAttribute(attributes, "param_position_param_id"),
            HostSkinAttribute(attributes, "param_value_string_id")};
}

} // namespace

AppEngine::ICustomAction* CPluginParameterValueToStringActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes) {
    return new CPluginParameterValueToStringAction(HostSkinConverterIds(attributes),
                                                   attributes.IsAttributeTrue("sync"));
}

AppEngine::ICustomAction* CPluginParameterStringToValueActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes) {
    return new CPluginParameterStringToValueAction(HostSkinConverterIds(attributes),
                                                   attributes.IsAttributeTrue("sync"));
}

// The editor's hook.

void RegisterPluginHostActionFactories(AppEngine::ICustomAppModel& registry,
                                       AppEngine::ISkinUI& skinUI, Core::ICommand& modelRefresh) {
    // The same kind of action is registered under two names, each with a factory instance of its
    // own, so skins using either name work.
    registry.AddCustomActionFactory(
        "load_plugin_action", new CLoadAudioPluginActionFactory(&skinUI, &modelRefresh), true);
    registry.AddCustomActionFactory("PluginHost::ShowPluginMenu",
                                    new CLoadAudioPluginActionFactory(&skinUI, &modelRefresh),
                                    true);
    registry.AddCustomActionFactory("PluginHost::LoadPluginPreset",
                                    new CLoadPluginPresetActionFactory, true);
    registry.AddCustomActionFactory("PluginHost::ListPluginParameters",
                                    new CListPluginParametersActionFactory, true);
    registry.AddCustomActionFactory("PluginHost::PluginParameterPositionToString",
                                    new CPluginParameterValueToStringActionFactory, true);
    registry.AddCustomActionFactory("PluginHost::PluginParameterStringToPosition",
                                    new CPluginParameterStringToValueActionFactory, true);
    registry.AddCustomActionFactory("PluginHost::TogglePluginParamLearn",
                                    new CLearnPluginParameterActionFactory, true);
    registry.AddCustomActionFactory("PluginHost::TogglePluginParamsAssign",
                                    new CAssignPluginParametersActionFactory, true);
}

namespace {

// The editor sits below this floor: it learns of the hosting actions as this library loads.
const bool g_pluginHostActionsRegistered = [] {
    // Only the function is handed over at load time. The factories are created when it is called,
    // since it needs the model registry, the skin UI and the refresh command as arguments.
    Plugin::CAudioPluginSkinGUI::SetPluginHostActionFactoriesRegistrar(
        &RegisterPluginHostActionFactories);
    // The result itself carries no information; initialising the constant is what makes the lambda
    // run.
    return true;
}();

} // namespace

} // namespace Tovik::Audio::PluginHost
