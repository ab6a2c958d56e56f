/*
 * Binds a skin action that hosts an audio plug-in to the model it is shown in. Configure reads ids
 * from the attributes, Link turns them into model objects and attaches listeners, and Unlink takes
 * this apart in an order that keeps callbacks from meeting dead objects. Reports from the hosted
 * plug-in may come on other threads: they pass through Dispatch, which runs the follow-up at once,
 * posts it, or leaves a flag for OnTimer. Actions with the same presets key share one directory
 * menu through a reference-counted registry.
 */
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"

#include "appengine/skinui/actions/ObjectClipboardActions.h"
#include "appengine/skinui/actions/ObjectFileActions.h"
#include "appengine/skinui/menus/DirectoryMenuBuilder.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/plugingui/editor/GenericPluginEditor.h"
#include "audio/pluginhost/windows/AudioPluginIOWindow.h"
#include "audio/pluginhost/windows/PluginEditorWindow.h"
#include "core/MTEventProvider.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/NamedAttributes.h"
#include "core/text/StringTokenizer.h"
#include "core/threads/ThreadInvoker.h"
#include "core/threads/TimerProvider.h"
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CustomPropertyDelayLoadHandler.h"
#include "datamodel/capture/ProxyPoster.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "gui/WidgetInterfaces.h"
#include "gui/menus/Menu.h"

#include <cctype>
#include <climits>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace Tovik::Audio::PluginHost {

namespace {

constexpr const char* kLoadPluginKind = "object";
constexpr const char* kLoadSavePrefix = "load_save_";
constexpr const char* kExtraDataType = "AudioPluginExtraData";

// What a presets-directory key shares: the builder and the menu it fills, which the holder owns
// with it (the builder does not own its menu).
class CPresetsMenuHolder {
public:
    // The builder gets the raw menu pointer, so the menu must be set up first. The order in which
    // the members are declared ensures this, not the order of this list; with the declarations
    // swapped, m_menu would be read before it is built.
    explicit CPresetsMenuHolder(std::unique_ptr<GUI::CMenu> menu)
        : m_menu(std::move(menu))
        , m_builder(std::make_unique<AppEngine::CDirectoryMenuBuilder>(m_menu.get())) {}
    ~CPresetsMenuHolder() {
        m_builder.reset();
        m_menu.reset();
    }
    CPresetsMenuHolder(const CPresetsMenuHolder&) = delete;
    CPresetsMenuHolder& operator=(const CPresetsMenuHolder&) = delete;

    operator AppEngine::CDirectoryMenuBuilder*() const { return m_builder.get(); }

private:
    std::unique_ptr<GUI::CMenu> m_menu;
    std::unique_ptr<AppEngine::CDirectoryMenuBuilder> m_builder;
};

using PresetsMenuHolderItem =
    Core::RefCountItem<AppEngine::CDirectoryMenuBuilder*, CPresetsMenuHolder>;

// The menu pointer is borrowed from the holder inside builder and lives as long as that does. It
// is kept here because the item's Get yields just the builder, and a later action with the same
// key needs both.
struct SPresetsMenuEntry {
    PresetsMenuItem* builder;
    GUI::IMenu* menu;
};

// Builders by presets key, each holding one reference of its own; the GUI thread only. The map
// is never destroyed, so an action deleted while the process exits still finds it.
std::unordered_map<std::string, SPresetsMenuEntry>& PresetsMenuRegistry() {
    static auto* registry = new std::unordered_map<std::string, SPresetsMenuEntry>;
    return *registry;
}

// Every field of a ';'-separated list, empty ones included; an empty text has none.
std::vector<Core::CCharString> SplitLoadPluginList(const char* text) {
    std::vector<Core::CCharString> fields;
    // A missing attribute arrives as null and reads as an empty text, so it gives no fields.
    // "a;;b" gives three, the middle one empty, which keeps lists that belong together aligned by
    // index.
    const Core::CCharString source(text ? text : "");
    Core::CStringTokenizer tokenizer(source, ';');
    for (tokenizer.First(); !tokenizer.IsEnd(); tokenizer.Next())
        fields.push_back(tokenizer.GetToken());
    return fields;
}

// The fallback stands in for a missing attribute, not for one that is present but empty. Configure
// therefore tests the sample rate and block size ids for emptiness before it sets their defaults.
Core::CCharString LoadPluginAttributeOr(const Containers::IConstNamedAttributes& attributes,
                                        const char* name, const char* fallback) {
    const char* value = attributes.GetAttribute(name);
    return Core::CCharString(value ? value : fallback);
}

} // namespace

// Reads an optional sign and the digits after it, and ignores what follows: "12ab" gives 12, "+3"
// gives 3 and "-0" gives 0. Null, a text without a digit there (a leading space included), a
// negative number or one above INT_MAX gives -1, the value Configure also uses for an absent
// index.
int ReadMappingIndex(const char* text) {
    if (!text)
        return -1;
    const char* at = text;
    bool negative = false;
    if (*at == '+' || *at == '-')
        negative = *at++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*at)))
        return -1;
    long long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*at)); ++at) {
        value = value * 10 + (*at - '0');
        if (value > INT_MAX)
            return -1; // no slot has such an index
    }
    return negative && value != 0 ? -1 : static_cast<int>(value);
}

AppEngine::ICustomAction*
CLoadAudioPluginActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    auto* action = new CLoadAudioPluginAction(m_editorChangeBracket, m_pluginStateNotifier);
    action->Configure(attributes, GetMessageLog());
    return action;
}

// Both pointers are borrowed: the destructor leaves them alone, so they must outlive the action.
// Either may be null; NotifyPluginStateChanged and RecordUndoStep test for it.
CLoadAudioPluginAction::CLoadAudioPluginAction(Core::ICapture* editorChangeBracket,
                                               Core::ICommand* pluginStateNotifier)
    : m_editorChangeBracket(editorChangeBracket)
    , m_pluginStateNotifier(pluginStateNotifier) {}

// Stores ids and settings without looking up any model object; Link does that, so this has to run
// first. The ids survive Unlink, which lets the action be linked again.
void CLoadAudioPluginAction::Configure(const Containers::IConstNamedAttributes& attributes,
                                       Core::IMessageLog* log) {
    m_propertyId = LoadPluginAttributeOr(attributes, "plugin_property_id", "");
    m_sampleRateId = LoadPluginAttributeOr(attributes, "sample_rate_param_id", "");
    if (m_sampleRateId.IsEmpty())
        m_sampleRateId = "dsp.sample_rate";
    m_maxBlockSizeId = LoadPluginAttributeOr(attributes, "max_block_size_param_id", "");
    if (m_maxBlockSizeId.IsEmpty())
        m_maxBlockSizeId = "dsp.max_block_size";
    m_mappingIndex = attributes.GetIntAttribute("plugin_param_mapping_index", -1);
    m_nameStringId = LoadPluginAttributeOr(attributes, "plugin_name_string_id", "");
    m_customNameStringId = LoadPluginAttributeOr(attributes, "plugin_custom_name_string_id", "");
    m_errorParamId = LoadPluginAttributeOr(attributes, "plugin_error_param_id", "");
    m_bypassParamId = LoadPluginAttributeOr(attributes, "plugin_bypass_param_id", "");
    m_showEditorParamId = LoadPluginAttributeOr(attributes, "plugin_show_editor_param_id", "");
    m_editorHPositionParamId =
        LoadPluginAttributeOr(attributes, "plugin_editor_h_position_param_id", "");
    m_editorVPositionParamId =
        LoadPluginAttributeOr(attributes, "plugin_editor_v_position_param_id", "");
    m_loadedParamId = LoadPluginAttributeOr(attributes, "plugin_loaded_param_id", "");
    m_trackUndoParamId = LoadPluginAttributeOr(attributes, "track_plugin_undo_param_id", "");
    m_colorId = LoadPluginAttributeOr(attributes, "plugin_color_id", "");
    m_alwaysOnTopParamId = LoadPluginAttributeOr(attributes, "always_on_top_param_id", "");
    m_vstPathStringId = LoadPluginAttributeOr(attributes, "vst_path_string_id", "");
    m_messageStringId = LoadPluginAttributeOr(attributes, "message_string_id", "");
    m_mappingPropertyId = LoadPluginAttributeOr(attributes, "param_mapping_property_id", "");
    m_midiRoutingPropertyId = LoadPluginAttributeOr(attributes, "midi_routing_property_id", "");
    m_displayPrefix = LoadPluginAttributeOr(attributes, "display_prefix", "");
    m_genericEditorSkinPath = LoadPluginAttributeOr(attributes, "generic_editor_skin_path", "");
    m_copyPaste = !attributes.IsAttributeFalse("enable_copy_paste");
    m_extraDataObjectId = LoadPluginAttributeOr(attributes, "copy_paste_extra_object_id", "");
    m_extraMenuActionIds = LoadPluginAttributeOr(attributes, "extra_menu_actions_ids", "");
    m_extraMenuCheckedIds = LoadPluginAttributeOr(attributes, "extra_menu_checked_params_ids", "");
    m_noPluginText = LoadPluginAttributeOr(attributes, "no_plugin_string", "No Plug-in");
    m_mappingControlIds = SplitLoadPluginList(attributes.GetAttribute("mapping_parameters_ids"));
    m_mappingNameIds =
        SplitLoadPluginList(attributes.GetAttribute("mapping_parameters_names_strings_ids"));
    m_mappingEnabledIds = SplitLoadPluginList(attributes.GetAttribute("mapping_enabled_param_ids"));
    m_midiInputPorts = SplitLoadPluginList(attributes.GetAttribute("midi_input_ports"));
    m_midiOutputPorts = SplitLoadPluginList(attributes.GetAttribute("midi_output_ports"));
    if (attributes.GetAttribute("load_save_object_id"))
        BuildSubObjects(attributes, log);
}

void CLoadAudioPluginAction::BuildSubObjects(const Containers::IConstNamedAttributes& attributes,
                                             Core::IMessageLog* log) {
    Containers::CNamedAttributes set;
    attributes.ExtractPrefixedAttributes(set, kLoadSavePrefix);
    AppEngine::GUIActions::CLaunchObjectSaveDialogActionFactory saveFactory;
    saveFactory.SetMessageLog(log);
    m_saveAction = saveFactory.CreateAction(set);
    AppEngine::GUIActions::CLoadObjectActionFactory loadFactory;
    loadFactory.SetMessageLog(log);
    m_loadAction = loadFactory.CreateAction(set);

    // Actions whose attributes give the same key share one menu. The first of them creates and
    // configures the builder; later ones just add a reference and leave its settings alone.
    m_presetsKey = AppEngine::CDirectoryMenuBuilder::MakeCacheKey(set);
    auto& registry = PresetsMenuRegistry();
    auto found = registry.find(static_cast<const char*>(m_presetsKey));
    if (found != registry.end()) {
        found->second.builder->AddRef();
        m_presetsBuilder = found->second.builder;
        m_presetsMenu = found->second.menu;
        return;
    }
    auto menu = std::make_unique<GUI::CMenu>("Select");
    GUI::IMenu* menuView = menu.get();
    auto* item = new PresetsMenuHolderItem(std::move(menu));
    AppEngine::CDirectoryMenuBuilder* builder = item->Get();
    builder->Configure(set);
    builder->SetMarkSelection(false);
    // The registry keeps the first reference; the action adds its own.
    registry.emplace(static_cast<const char*>(m_presetsKey), SPresetsMenuEntry{item, menuView});
    item->AddRef();
    m_presetsBuilder = item;
    m_presetsMenu = menuView;
}

CLoadAudioPluginAction::~CLoadAudioPluginAction() {
    // The owner unlinks first; a hosted plug-in still held would call into a freed action.
    DeleteRenameDialog();
    DeleteEditorWindow();
    if (m_plugin)
        ReleasePlugin();
    delete m_genericEditor;
    m_genericEditor = nullptr;
    // A call still queued for this action does nothing from here on.
    m_poster.reset();
    delete m_saveAction;
    if (m_presetsBuilder) {
        // With the registry's reference and this action's own, a count of 2 means no other action
        // uses the menu. Two actions make 3: the first to go releases one and leaves the entry,
        // the second finds 2, erases the entry and releases both. The erase comes before the
        // releases, so the registry does not point at a freed item.
        if (m_presetsBuilder->GetRefCount() < 3) {
            auto& registry = PresetsMenuRegistry();
            auto found = registry.find(static_cast<const char*>(m_presetsKey));
            if (found != registry.end() && found->second.builder == m_presetsBuilder) {
                registry.erase(found);
                m_presetsBuilder->Release();
            }
        }
        m_presetsBuilder->Release();
    }
    delete m_loadAction;
    delete m_extraDataProvider;
    delete m_extraDataReceiver;
}

AppEngine::CDirectoryMenuBuilder* CLoadAudioPluginAction::GetPresetsMenuBuilder() const {
    return m_presetsBuilder ? m_presetsBuilder->Get() : nullptr;
}

// Takes off the registry's own reference: two actions on one key make a count of 3, so 2 users. An
// unknown key gives 0, and null is looked up as an empty key.
int CLoadAudioPluginAction::GetPresetsMenuUsers(const char* key) {
    auto& registry = PresetsMenuRegistry();
    auto found = registry.find(key ? key : "");
    return found == registry.end() ? 0 : found->second.builder->GetRefCount() - 1;
}

Core::IMessageLog* CLoadAudioPluginAction::SetMessageLog(Core::IMessageLog* log) {
    if (m_saveAction)
        m_saveAction->SetMessageLog(log);
    if (m_loadAction)
        m_loadAction->SetMessageLog(log);
    return CBaseCustomAction::SetMessageLog(log);
}

bool CLoadAudioPluginAction::Link(AppEngine::IAppModelConnect& model) {
    // Starting from an unlinked state lets Link be called twice in a row: no listener is attached
    // a second time, and the vectors filled by push_back below begin empty.
    Unlink();
    Core::IMessageLog* log = GetMessageLog();
    const char* kind = kLoadPluginKind;

    System::IThreadInvoker* invoker = model.GetThreadInvoker();
    // Held as an atomic because Dispatch reads it on whichever thread the plug-in reports from.
    // With no invoker there is no poster either, and Dispatch drops the report.
    m_invoker.store(invoker);
    m_contextTimers = model.GetTimerProvider();
    if (invoker)
        m_poster = std::make_unique<DataModel::CProxyPoster>(invoker);

    m_propertyWritable =
        model.GetTypedObject<DataModel::ICaptureCustomProperty>(m_propertyId, nullptr, kind);
    m_property =
        model.GetTypedObject<DataModel::IConstCaptureCustomProperty>(m_propertyId, log, kind);
    if (m_propertyWritable)
        m_delayLoadHandler = std::make_unique<DataModel::Objects::CCustomPropertyDelayLoadHandler>(
            m_propertyWritable, invoker);
    // Drops the stem wherever it occurs and reads the rest as the index: "dsp.input_property2"
    // leaves "2" and gives 2, while "dsp.input_property" leaves nothing and keeps -1. An index
    // from the attributes wins unless it is -1. Unlink does not reset a derived index, so later
    // links keep it.
    if (m_mappingIndex == -1) {
        std::string rest = static_cast<const char*>(m_propertyId);
        const std::string stem = "dsp.input_property";
        for (auto at = rest.find(stem); at != std::string::npos; at = rest.find(stem))
            rest.erase(at, stem.size());
        m_mappingIndex = ReadMappingIndex(rest.c_str());
    }

    using ConstParam = DataModel::IConstCaptureParam;
    m_sampleRate = model.GetTypedObject<ConstParam>(m_sampleRateId, log, kind);
    m_maxBlockSize = model.GetTypedObject<ConstParam>(m_maxBlockSizeId, log, kind);
    m_connectedInputs = model.GetTypedObject<ConstParam>("dsp.connected_inputs_count", log, kind);
    m_connectedOutputs = model.GetTypedObject<ConstParam>("dsp.connected_outputs_count", log, kind);
    m_inputBusses = model.GetTypedObject<ConstParam>("dsp.input_busses_count", log, kind);
    m_outputBusses = model.GetTypedObject<ConstParam>("dsp.output_busses_count", log, kind);
    m_alive = model.GetTypedObject<ConstParam>("alive", log, kind);
    m_hostWidget = model.GetTypedObject<GUI::IWidget>("tovikUI.widget", log, kind);
    m_global = model.GetTypedObject<Runtime::INamedObjectsFactory>("global", log, kind);
    m_zoom = model.GetTypedObject<ConstParam>("gui.zoom", nullptr, kind);

    // Takes the interface to ask for from the pointer's own type. An empty id leaves the pointer
    // null, as Unlink set it, and reports nothing, since these objects are optional.
    const auto lookUp = [&](auto*& target, const Core::CCharString& id) {
        using T =
            std::remove_cv_t<std::remove_pointer_t<std::remove_reference_t<decltype(target)>>>;
        if (!id.IsEmpty())
            target = model.GetTypedObject<T>(id, log, kind);
    };
    lookUp(m_nameString, m_nameStringId);
    lookUp(m_customNameString, m_customNameStringId);
    lookUp(m_errorParam, m_errorParamId);
    lookUp(m_loadedParam, m_loadedParamId);
    lookUp(m_bypassParam, m_bypassParamId);
    lookUp(m_showEditorParam, m_showEditorParamId);
    lookUp(m_editorHPositionParam, m_editorHPositionParamId);
    lookUp(m_editorVPositionParam, m_editorVPositionParamId);
    lookUp(m_trackUndoParam, m_trackUndoParamId);
    // One id stands for three parameters: "tint" looks up "tint.r", "tint.g" and "tint.b".
    if (!m_colorId.IsEmpty()) {
        const char* suffixes[3] = {".r", ".g", ".b"};
        for (int i = 0; i < 3; ++i) {
            Core::CCharString id(m_colorId);
            id.Append(suffixes[i]);
            m_colorParams[i] = model.GetTypedObject<DataModel::ICaptureParam>(id, log, kind);
        }
    }
    lookUp(m_alwaysOnTopParam, m_alwaysOnTopParamId);
    lookUp(m_vstPathString, m_vstPathStringId);
    lookUp(m_mappingProperty, m_mappingPropertyId);
    lookUp(m_midiRoutingProperty, m_midiRoutingPropertyId);
    lookUp(m_messageString, m_messageStringId);

    // Empty entries are looked up too: the skin's author sees them reported.
    for (const Core::CCharString& id : m_mappingControlIds)
        m_mappingControls.push_back(model.GetTypedObject<DataModel::ICaptureParam>(id, log, kind));
    // A failed lookup is pushed as null too, so position i in the vector still belongs to field i
    // of its list.
    for (const Core::CCharString& id : m_mappingNameIds)
        m_mappingNames.push_back(model.GetTypedObject<DataModel::ICaptureString>(id, log, kind));
    for (const Core::CCharString& id : m_mappingEnabledIds)
        m_mappingEnabled.push_back(model.GetTypedObject<DataModel::ICaptureParam>(id, log, kind));

    // These two come after the lookups above because AddListeners does more than attach: it runs
    // some handlers at once, and they need the pointers in place.
    LinkParameterMapping();
    AddListeners();

    // Each Link stands to the left of && so that it still runs when an earlier one failed; with ok
    // first, a failure would leave the later actions unlinked.
    bool ok = true;
    if (m_saveAction)
        ok = m_saveAction->Link(model) && ok;
    if (m_loadAction)
        ok = m_loadAction->Link(model) && ok;

    if (!m_extraDataObjectId.IsEmpty()) {
        if (Runtime::IDynamicObject* object = model.GetObject(m_extraDataObjectId)) {
            m_extraDataProvider =
                new AppEngine::CObjectDataProvider(kExtraDataType, kExtraDataType);
            m_extraDataProvider->SetTargetObject(object);
            m_extraDataReceiver =
                new AppEngine::GUIActions::CObjectDataReceiver(kExtraDataType, kExtraDataType);
            m_extraDataReceiver->SetTargetObject(object);
        }
    }

    LinkExtraMenu(model);

    // The capture action gets the ids with the defaults already applied, so it works with the same
    // property, sample rate and block size as this action. They have to be set before its Link.
    m_captureAction.SetPluginPropertyId(m_propertyId);
    m_captureAction.SetSampleRateId(m_sampleRateId);
    m_captureAction.SetBlockSizeId(m_maxBlockSizeId);
    ok = m_captureAction.Link(model) && ok;

    // Of the objects looked up here, the plug-in property, the sample rate and "alive" are
    // required; a missing block size, say, is logged but does not fail the link. A failed
    // sub-action does. On false, what was attached stays attached until Unlink.
    return m_property && m_sampleRate && m_alive && ok;
}

// Builds two vectors of equal length, so index i gives an action and its checked parameter.
// Actions "a;;b" with checked "x" give a with x, then a pair of nulls, then b with null: an empty
// action field keeps its place, and its checked field is ignored.
void CLoadAudioPluginAction::LinkExtraMenu(AppEngine::IAppModelConnect& model) {
    if (m_extraMenuActionIds.IsEmpty())
        return;
    Core::IMessageLog* log = GetMessageLog();
    const std::vector<Core::CCharString> actions = SplitLoadPluginList(m_extraMenuActionIds);
    const std::vector<Core::CCharString> checked = SplitLoadPluginList(m_extraMenuCheckedIds);
    for (std::size_t i = 0; i < actions.size(); ++i) {
        const DataModel::Objects::IConstAction* action = nullptr;
        const DataModel::IConstCaptureParam* param = nullptr;
        if (!actions[i].IsEmpty()) {
            action = model.GetTypedObject<DataModel::Objects::IConstAction>(actions[i], log,
                                                                            kLoadPluginKind);
            if (i < checked.size() && !checked[i].IsEmpty())
                param = model.GetTypedObject<DataModel::IConstCaptureParam>(checked[i], log,
                                                                            kLoadPluginKind);
        }
        m_extraMenuActions.push_back(action);
        m_extraMenuChecked.push_back(param);
    }
}

// The plug-in property, the mapping property and the custom name are also handled at once, since
// the values they already hold would raise no change event. The other listeners wait for the next
// event.
void CLoadAudioPluginAction::AddListeners() {
    if (m_property) {
        m_property->GetValueChangedEvent().AddListener(&m_propertyListener);
        OnPluginPropertyChanged();
    }
    if (m_mappingProperty) {
        m_mappingProperty->GetValueChangedEvent().AddListener(&m_mappingPropertyListener);
        OnMappingPropertyChanged();
    }
    if (m_customNameString) {
        m_customNameString->GetValueChangedEvent().AddListener(&m_customNameListener);
        UpdatePluginName();
    }
    if (m_alive)
        m_alive->GetValueChangedEvent().AddListener(&m_aliveListener);
    // Not run now: the tracking flag keeps its value until the parameter changes.
    if (m_trackUndoParam)
        m_trackUndoParam->GetValueChangedEvent().AddListener(&m_trackUndoListener);
    if (m_bypassParam)
        m_bypassParam->GetValueChangedEvent().AddListener(&m_bypassListener);
    if (m_showEditorParam)
        m_showEditorParam->GetValueChangedEvent().AddListener(&m_showEditorListener);
    if (m_editorHPositionParam)
        m_editorHPositionParam->GetValueChangedEvent().AddListener(&m_positionListener);
    if (m_editorVPositionParam)
        m_editorVPositionParam->GetValueChangedEvent().AddListener(&m_positionListener);
    if (m_hostWidget) {
        m_hostWidget->GetParentChangedEvent().AddListener(&m_hostChangedListener);
        m_hostWidget->GetCreatedEvent().AddListener(&m_hostCreatedListener);
        m_hostWidget->GetDestroyedEvent().AddListener(&m_hostDestroyedListener);
    }
}

// Mirrors AddListeners except for the host widget, whose three listeners Unlink removes itself
// beforehand. It reads the model pointers, so it must run before they are cleared.
void CLoadAudioPluginAction::RemoveListeners() {
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&m_propertyListener);
    if (m_mappingProperty)
        m_mappingProperty->GetValueChangedEvent().RemoveListener(&m_mappingPropertyListener);
    if (m_customNameString)
        m_customNameString->GetValueChangedEvent().RemoveListener(&m_customNameListener);
    if (m_alive)
        m_alive->GetValueChangedEvent().RemoveListener(&m_aliveListener);
    if (m_trackUndoParam)
        m_trackUndoParam->GetValueChangedEvent().RemoveListener(&m_trackUndoListener);
    if (m_bypassParam)
        m_bypassParam->GetValueChangedEvent().RemoveListener(&m_bypassListener);
    if (m_showEditorParam)
        m_showEditorParam->GetValueChangedEvent().RemoveListener(&m_showEditorListener);
    if (m_editorHPositionParam)
        m_editorHPositionParam->GetValueChangedEvent().RemoveListener(&m_positionListener);
    if (m_editorVPositionParam)
        m_editorVPositionParam->GetValueChangedEvent().RemoveListener(&m_positionListener);
}

// The order matters: dialogs and listeners go first, then the model pointers, then the editor
// window and the plug-in, and after them the poster and the host widget. Link calls this too, so
// it has to work when nothing is linked.
void CLoadAudioPluginAction::Unlink() {
    ++m_linkMark;
    // Its window is a gesture on the custom name, which may go with the skin's model.
    DeleteRenameDialog();
    // It shows the hosted processor, which goes below; its loop ends and writes nothing.
    if (m_ioWindow)
        m_ioWindow->DestroySystemObject();
    if (m_hostWidget) {
        m_hostWidget->GetParentChangedEvent().RemoveListener(&m_hostChangedListener);
        m_hostWidget->GetCreatedEvent().RemoveListener(&m_hostCreatedListener);
        m_hostWidget->GetDestroyedEvent().RemoveListener(&m_hostDestroyedListener);
    }
    if (m_saveAction)
        m_saveAction->Unlink();
    if (m_loadAction)
        m_loadAction->Unlink();
    m_captureAction.Unlink();
    delete m_extraDataProvider;
    m_extraDataProvider = nullptr;
    delete m_extraDataReceiver;
    m_extraDataReceiver = nullptr;
    RemoveListeners();

    // The hosted plug-in's handlers are gone once ReleasePlugin returns; only then may the
    // poster go, so that none of them posts through a poster being replaced.
    m_invoker.store(nullptr);
    m_delayLoadHandler.reset();
    // The model pointers are cleared before the plug-in goes, so a follow-up that still runs finds
    // nothing to write: UpdateBypassParam, for one, does nothing without its parameter.
    m_property = nullptr;
    m_propertyWritable = nullptr;
    m_sampleRate = nullptr;
    m_maxBlockSize = nullptr;
    m_connectedInputs = nullptr;
    m_connectedOutputs = nullptr;
    m_inputBusses = nullptr;
    m_outputBusses = nullptr;
    m_alive = nullptr;
    m_zoom = nullptr;
    m_global = nullptr;
    m_nameString = nullptr;
    m_customNameString = nullptr;
    m_errorParam = nullptr;
    m_loadedParam = nullptr;
    m_bypassParam = nullptr;
    m_showEditorParam = nullptr;
    m_editorHPositionParam = nullptr;
    m_editorVPositionParam = nullptr;
    m_trackUndoParam = nullptr;
    for (auto*& param : m_colorParams)
        param = nullptr;
    m_alwaysOnTopParam = nullptr;
    m_vstPathString = nullptr;
    m_mappingProperty = nullptr;
    m_midiRoutingProperty = nullptr;
    m_messageString = nullptr;
    DeleteEditorWindow();
    // ReleasePlugin still needs the host widget's timer provider.
    ReleasePlugin();
    m_mapping.reset();
    m_hostWidget = nullptr;
    m_contextTimers = nullptr;
    m_poster.reset();
    m_mappingControls.clear();
    m_mappingNames.clear();
    m_mappingEnabled.clear();
    m_extraMenuActions.clear();
    m_extraMenuChecked.clear();
}

bool CLoadAudioPluginAction::HasPluginPropertyValue() const {
    return m_property &&
           m_property->GetValue().GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID);
}

// The parameter decides when there is one, even if no window exists yet. Without it, an editor
// counts as requested while its window is created.
bool CLoadAudioPluginAction::IsEditorRequested() const {
    if (m_showEditorParam)
        return m_showEditorParam->GetValue() != 0.0;
    return m_editorWindow && m_editorWindow->IsCreated();
}

// With no "alive" parameter linked, which includes the time after Unlink, the action counts as
// alive.
bool CLoadAudioPluginAction::IsAlive() const {
    return !m_alive || m_alive->GetValue() != 0.0;
}

Plugin::IAudioProcessor* CLoadAudioPluginAction::GetProcessor() const {
    Plugin::IAudioPlugin* plugin = m_plugin ? m_plugin->Get() : nullptr;
    return plugin ? plugin->GetAudioProcessor() : nullptr;
}

// Hosted bypass.

void CLoadAudioPluginAction::OnBypassParamChanged() {
    Plugin::IAudioProcessor* processor = GetProcessor();
    if (m_bypassParam && processor)
        processor->SetBypass(m_bypassParam->GetValue() != 0.0);
}

void CLoadAudioPluginAction::OnPluginBypassChanged() {
    Dispatch(m_bypassDue, &CLoadAudioPluginAction::UpdateBypassParam,
             &CLoadAudioPluginAction::RunDueBypass);
}

// Reads the state anew instead of taking it from the report, so several reports merged into one
// follow-up still write the latest bypass. Nothing is written while the model is not alive.
void CLoadAudioPluginAction::UpdateBypassParam() {
    Plugin::IAudioProcessor* processor = GetProcessor();
    if (m_bypassParam && IsAlive() && processor)
        m_bypassParam->SetValue(processor->IsBypassed() ? 1.0 : 0.0);
}

// Undo tracking of hosted parameter changes.

void CLoadAudioPluginAction::OnHostedParamBeginEdit() {
    // A count and not a flag, because gestures on several parameters may overlap.
    m_gestureCount.fetch_add(1);
}

void CLoadAudioPluginAction::OnHostedParamEndEdit() {
    // The loop subtracts one but stops at 0, so an end without a begin cannot make the count
    // negative. A failed exchange reloads count; after success it holds the value from before. So
    // 2 means another gesture is still open, and 1 means the last one has ended. A stray end at 0
    // passes the test below as well.
    int count = m_gestureCount.load();
    while (!m_gestureCount.compare_exchange_weak(count, count > 0 ? count - 1 : 0)) {
    }
    if (count <= 1 && m_undoTracking.load())
        Dispatch(m_undoStepDue, &CLoadAudioPluginAction::RecordUndoStep,
                 &CLoadAudioPluginAction::RunDueUndoStep);
}

void CLoadAudioPluginAction::OnHostedParamChanged() {
    // Without an invoker nothing is followed up, so nothing is marked either.
    if (!m_invoker.load())
        return;
    // The first change after the flag was cleared sends a notice and later ones do not, so a long
    // drag does not flood the notifier. The flag also tells RecordUndoStep that something changed;
    // that method and RecordChoiceUndoStep clear it.
    if (!m_changePending.exchange(true))
        Dispatch(m_notificationDue, &CLoadAudioPluginAction::NotifyPluginStateChanged,
                 &CLoadAudioPluginAction::RunDueNotification);
}

void CLoadAudioPluginAction::NotifyPluginStateChanged() {
    if (m_pluginStateNotifier)
        m_pluginStateNotifier->Execute();
}

void CLoadAudioPluginAction::RecordUndoStep() {
    // Tested again because tracking may have been switched off between the report and this call.
    if (!m_undoTracking.load())
        return;
    const bool pending = m_changePending.exchange(false);
    if (!pending || m_gestureCount.load() != 0)
        return;
    if (m_editorChangeBracket)
        m_editorChangeBracket->BeginCapture();
    NotifyPluginStateChanged();
    if (m_editorChangeBracket)
        m_editorChangeBracket->EndCapture();
}

void CLoadAudioPluginAction::RecordChoiceUndoStep() {
    // The choice may have moved the whole state, told or not by the plug-in: its own step,
    // whatever the tracking of gestures, as an option change is. What the plug-in tells of it
    // later is in this step already.
    m_changePending.store(false);
    OpenChangeBracket();
    NotifyPluginStateChanged();
    CloseChangeBracket();
}

void CLoadAudioPluginAction::OnTrackUndoChanged() {
    if (m_trackUndoParam)
        m_undoTracking.store(m_trackUndoParam->GetValue() != 0.0);
}

// Takes one follow-up in two forms: follow acts directly, while posted is its RunDue twin, which
// acts if due is still set. On the invoker's thread follow runs at once and the flag is not
// touched. Elsewhere the flag is set, and whichever comes first, the posted call or OnTimer,
// clears it and does the work. Without an invoker the report is dropped.
void CLoadAudioPluginAction::Dispatch(std::atomic<bool>& due,
                                      void (CLoadAudioPluginAction::*follow)(),
                                      void (CLoadAudioPluginAction::*posted)()) {
    System::IThreadInvoker* invoker = m_invoker.load();
    if (!invoker)
        return;
    if (invoker->IsInvokerThread()) {
        (this->*follow)();
        return;
    }
    // In such a scope nothing is posted; the flag alone is set, and OnTimer picks it up.
    if (System::CMTEventProvider::CNeverWaitScope::IsActive()) {
        due.store(true);
        return;
    }
    // One call per pending follow-up; a refused post leaves it to the timer.
    if (!due.exchange(true) && m_poster)
        m_poster->Post(this, posted);
}

// The exchange clears the flag before the work, so the posted call and the timer cannot both do it
// for one report. A report that arrives during the work sets the flag again and gets a run of its
// own. The two methods below work alike.
void CLoadAudioPluginAction::RunDueBypass() {
    if (m_bypassDue.exchange(false))
        UpdateBypassParam();
}

void CLoadAudioPluginAction::RunDueNotification() {
    if (m_notificationDue.exchange(false))
        NotifyPluginStateChanged();
}

void CLoadAudioPluginAction::RunDueUndoStep() {
    if (m_undoStepDue.exchange(false))
        RecordUndoStep();
}

void CLoadAudioPluginAction::OnTimer() {
    // When polling is on, each tick compares the processor's bypass with the parameter and writes
    // just a difference, so an unchanged state does not set the parameter again.
    if (m_pollsBypass) {
        Plugin::IAudioProcessor* processor = GetProcessor();
        if (m_bypassParam && processor) {
            const double bypassed = processor->IsBypassed() ? 1.0 : 0.0;
            if (m_bypassParam->GetValue() != bypassed)
                m_bypassParam->SetValue(bypassed);
        }
    }
    // These pick up flags set in a never-wait scope or left by a refused post. Where the posted
    // call came first, the flag is already clear and nothing happens.
    RunDueBypass();
    RunDueNotification();
    RunDueUndoStep();
    if (m_mapping)
        m_mapping->DeliverRecorded();
    ShowHostedPluginMessages();
}

// "alive".

void CLoadAudioPluginAction::OnAliveChanged() {
    const bool alive = IsAlive();
    // Turning alive places the editor anew and shows it, unless the show-editor parameter is
    // linked, its reaction is on and it reads 0. With that parameter at 1, or absent, the window
    // becomes visible. Turning not alive leaves the window as it is here; the mapping is told
    // either way.
    if (m_editorWindow && alive) {
        UpdateEditorPosition();
        if (!(m_showEditorParam && m_showEditorReaction && m_showEditorParam->GetValue() == 0.0))
            m_editorWindow->SetVisible(true);
    }
    if (m_mapping)
        m_mapping->OnAliveChanged();
}

} // namespace Tovik::Audio::PluginHost
