// The hosted plug-in menu: built from the linked objects and the hosted plug-in at every showing,
// shown at the mouse over the host widget, destroyed after it closes; and the operations of its
// entries that the other parts of the action do not hold.

#include "appengine/skinui/actions/ObjectFileActions.h"
#include "appengine/skinui/menus/DirectoryMenuBuilder.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/plugin/AudioProcessingOptions.h"
#include "audio/plugin/PresetsManager.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"
#include "audio/pluginhost/mapping/ParamsMappingTable.h"
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"
#include "audio/pluginhost/vst3/VST3PluginPropertyValue.h"
#include "audio/pluginhost/windows/PluginEditorWindow.h"
#include "core/clipboard/Clipboard.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"
#include "datamodel/info/Action.h"
#include "datamodel/wrappers/ActionWrapper.h"
#include "gui/WidgetInterfaces.h"
#include "gui/dialogs/FolderColorDialogs.h"
#include "gui/menus/Menu.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowPlacement.h"
#include "serialization/clipboard/ObjectClipboard.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tovik::Audio::PluginHost {

namespace {

using LoadPluginMenuWrapper = DataModel::Objects::TActionWrapper<CLoadAudioPluginAction>;

// Lists of up to 20 stay flat; longer ones are split into sub-menus, so 45 presets become groups
// of 20, 20 and 5.
constexpr int kLoadPluginMenuGroupSize = 20;
// Lists longer than this are cut: a menu of more entries is of no use to anyone.
constexpr int kLoadPluginMenuMaxEntries = 8000;
// The clipboard category whose presence enables "Paste with Map".
constexpr const char* kLoadPluginParamsMapCategory = "PluginParamsMap";

// The fixed entries of one showing: built every time, whether or not they are added.
struct SLoadPluginMenuEntries {
    // The entries are locals of Execute and the menu only borrows them, so they must outlive the
    // menu.
    explicit SLoadPluginMenuEntries(CLoadAudioPluginAction& a)
        : editor(&a, &CLoadAudioPluginAction::ToggleEditor)
        , relocateVST(&a, &CLoadAudioPluginAction::RelocateVSTPlugin)
        , relocateVST3(&a, &CLoadAudioPluginAction::RelocateVST3Plugin)
        , center(&a, &CLoadAudioPluginAction::CenterEditor)
        , bypass(&a, &CLoadAudioPluginAction::ToggleBypass)
        , loadVST(&a, &CLoadAudioPluginAction::OpenVSTPluginFile)
        , loadVST3(&a, &CLoadAudioPluginAction::OpenVST3PluginFile)
        , loadPreset(&a, &CLoadAudioPluginAction::OpenPresetFile)
        , savePreset(&a, &CLoadAudioPluginAction::SavePresetFile)
        , cut(&a, &CLoadAudioPluginAction::CutPlugin)
        , copy(&a, &CLoadAudioPluginAction::CopyPlugin)
        , paste(&a, &CLoadAudioPluginAction::PastePlugin)
        , pasteWithMap(&a, &CLoadAudioPluginAction::PastePluginWithMap)
        , remove(&a, &CLoadAudioPluginAction::RemovePlugin)
        , rename(&a, &CLoadAudioPluginAction::RenamePlugin)
        , color(&a, &CLoadAudioPluginAction::SelectPluginColor)
        , trackUndo(&a, &CLoadAudioPluginAction::ToggleTrackUndo)
        , audioIO(&a, &CLoadAudioPluginAction::ShowAudioIOWindow)
        , suspend(&a, &CLoadAudioPluginAction::ToggleSuspendOnSilence)
        , autoScale(&a, &CLoadAudioPluginAction::ToggleAutoScaleEditor) {}

    LoadPluginMenuWrapper editor, relocateVST, relocateVST3, center, bypass, loadVST, loadVST3,
        loadPreset, savePreset, cut, copy, paste, pasteWithMap, remove, rename, color, trackUndo,
        audioIO, suspend, autoScale;
};

void NameLoadPluginEntry(LoadPluginMenuWrapper& entry, const char* caption, bool enabled = true) {
    entry.GetEditableInfo().SetName(caption);
    entry.SetEnabled(enabled);
}

// A generated entry over a command it owns (or borrows).
DataModel::Objects::CAction*
NewLoadPluginMenuAction(Core::ICommand* command, const std::string& caption, bool owned = true) {
    // Pass false for owned when the command belongs to someone else, as the linked save action
    // does. The returned action itself is the caller's to hand on, and here it goes to a menu that
    // takes ownership.
    auto* action = new DataModel::Objects::CAction(command, owned);
    action->GetActionInfo().SetName(caption.c_str());
    return action;
}

Core::ICommand* NewLoadPluginMenuCommand(CLoadAudioPluginAction& action,
                                         void (CLoadAudioPluginAction::*method)()) {
    return new Core::TCommand<CLoadAudioPluginAction>(&action, method);
}

// The argument is bound when the entry is built, which is how one method can serve a whole list of
// parameters, ratios or qualities.
template <class A>
Core::ICommand* NewLoadPluginMenuCommand(CLoadAudioPluginAction& action,
                                         void (CLoadAudioPluginAction::*method)(A), A argument) {
    return new Core::TArgCommandWrapper<Core::TArgCommand<CLoadAudioPluginAction, A>>(
        &action, method, argument);
}

// Building a std::string from a null pointer is undefined, so a missing name becomes an empty
// caption.
std::string LoadPluginMenuText(const char* text) {
    return text ? text : "";
}

// printf formatting of one number, whatever its size.
std::string FormatLoadPluginCaption(const char* format, double value) {
    // The first call writes nothing and only measures: "2x (%.0f Hz)" with 88200 gives 13. The
    // format must take exactly one double.
    const int length = std::snprintf(nullptr, 0, format, value);
    // A negative length reports a formatting error; like a length of zero, it gives an empty
    // caption.
    if (length <= 0)
        return {};
    // One byte more than measured, because snprintf also writes a terminator; the resize below
    // cuts it off again.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A colour parameter's value as the dialog's component byte. The limits alone would let a NaN
// through to the conversion: a value that is not finite starts at 0.
unsigned char LoadPluginColorByte(double value) {
    if (!std::isfinite(value))
        return 0;
    // Narrowed within range first, so that the single-precision product is always defined.
    float component = 255.0f * static_cast<float>(std::clamp(value, -1.0, 2.0));
    component = std::min(component, 255.0f);
    component = std::max(component, 0.0f);
    // Adding a half before the cut to an integer rounds to the nearest byte: 0.5 gives 127.5 and
    // then 128, while 2.0 gives 510, which was limited to 255 above.
    return static_cast<unsigned char>(static_cast<int>(component + 0.5f));
}

// Receives every colour the user picks and writes it into the three colour parameters, while
// the action keeps the links it had when the dialog opened (the parameters go with the skin's
// model).
class CLoadPluginColorCallback : public GUI::Dialogs::IColorDialogCallback {
public:
    // Takes the link mark at construction, so build it while the action is still linked to these
    // parameters. The pointers are borrowed.
    CLoadPluginColorCallback(const CLoadAudioPluginAction& action,
                             DataModel::ICaptureParam* const (&params)[3])
        : m_action(action)
        , m_link(action.GetLinkMark())
        , m_params{params[0], params[1], params[2]} {}
    // A mark that differs means the action was unlinked or linked anew, and then the stored
    // parameter pointers must not be used.
    bool IsLinked() const { return m_action.GetLinkMark() == m_link; }
    void OnColorSelected(const unsigned char rgb[3]) override {
        if (!IsLinked())
            return;
        // The factor is 1/255, the way back from LoadPluginColorByte: 255 becomes 1.0 and 128
        // about 0.502.
        for (int i = 0; i < 3; ++i)
            m_params[i]->SetValue(static_cast<float>(rgb[i]) * 0.003921569f);
    }
    // Closes the brackets that SelectPluginColor opened before the dialog, one for each component.
    void EndCapture() {
        if (!IsLinked())
            return;
        for (DataModel::ICaptureParam* color : m_params)
            color->EndCapture();
    }

private:
    const CLoadAudioPluginAction& m_action;
    const unsigned m_link;
    DataModel::ICaptureParam* const m_params[3];
};

// A preset entry: the preset's own load, whose failure the plug-in reports itself, one undo step
// once it loaded. The preset belongs to the plug-in the menu was built for: once the action let
// that one go, nothing runs.
class CLoadPluginPresetCommand : public Core::ICommand {
public:
    // Keeps a reference to a preset it does not own, together with the mark of the plug-in that
    // owns it.
    CLoadPluginPresetCommand(CLoadAudioPluginAction& action, Plugin::IPreset& preset)
        : m_action(action)
        , m_plugin(action.GetPluginMark())
        , m_preset(preset) {}
    void Execute() override {
        // The order matters: the mark is compared before the preset is touched, since the preset
        // may be gone with its plug-in. A load that fails records no undo step.
        if (m_action.GetPluginMark() == m_plugin && m_preset.Load())
            m_action.RecordChoiceUndoStep();
    }

private:
    CLoadAudioPluginAction& m_action;
    const unsigned m_plugin;
    Plugin::IPreset& m_preset;
};

} // namespace

// The menu.

void CLoadAudioPluginAction::Execute() {
    // An entry, or work posted while the menu is tracked, may execute the action again: the
    // menu being shown stays the only one.
    if (!m_property || !m_sampleRate || m_menuShown)
        return;
    // Being a destructor, the reset also covers an early return or an exception. Declared before
    // the menu and its entries, the flag is destroyed after them and so stays set until they are
    // gone.
    struct SShownFlag {
        explicit SShownFlag(bool& flag)
            : shown(flag) {
            shown = true;
        }
        ~SShownFlag() { shown = false; }
        bool& shown;
    } shownFlag(m_menuShown);

    const DataModel::Objects::IDynamicPropertyValue& stored = m_property->GetValue();
    const auto* value = static_cast<const IAudioPluginPropertyValue*>(
        stored.GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID));
    // A value can be present while no plug-in is running, for example after a failed load. That
    // state gets "More Info" and "Relocate..." in place of the entries that need a live plug-in.
    const bool valuePresent = value != nullptr;
    const bool loaded = m_plugin && m_plugin->Get();

    Serialization::CObjectClipboard clipboard(System::GetClipboard());
    const bool canPaste =
        clipboard.CanPasteTypedObject(IAudioPluginPropertyValue::InterfaceGUID, nullptr);

    SLoadPluginMenuEntries entries(*this);
    // The states are tried in order: a value without a plug-in asks for the load error, and
    // otherwise the caption follows whether the editor is requested.
    NameLoadPluginEntry(entries.editor,
                        valuePresent && !loaded ? "More Info"
                        : IsEditorRequested()   ? "Hide Editor"
                                                : "Show Editor",
                        valuePresent);
    // One element has to name std::pair so that the type of the list can be deduced; the others
    // are converted to it. These entries are enabled whenever they are added; the ones named below
    // depend on the state.
    for (const auto& [entry, caption] : {std::pair{&entries.relocateVST, "Relocate..."},
                                         {&entries.relocateVST3, "Relocate..."},
                                         {&entries.center, "Center Editor"},
                                         {&entries.loadVST, "Load VST..."},
                                         {&entries.loadVST3, "Load VST3..."},
                                         {&entries.loadPreset, "Load Preset..."},
                                         {&entries.savePreset, "Save Preset As..."},
                                         {&entries.cut, "Cut"},
                                         {&entries.copy, "Copy"},
                                         {&entries.remove, "Remove Plug-in"},
                                         {&entries.rename, "Rename..."},
                                         {&entries.color, "Select Color..."},
                                         {&entries.trackUndo, "Track Undo"},
                                         {&entries.audioIO, "Audio I/O..."},
                                         {&entries.suspend, "Suspend On Silence"},
                                         {&entries.autoScale, "Auto Scale Plugin Window"}})
        NameLoadPluginEntry(*entry, caption);
    NameLoadPluginEntry(entries.bypass, "Bypass", loaded);
    NameLoadPluginEntry(entries.paste, "Paste", canPaste);
    // Needs both a plug-in that can be pasted and a parameter map beside it on the clipboard.
    NameLoadPluginEntry(entries.pasteWithMap, "Paste with Map",
                        canPaste && HasClipboardParamsMap());

    // Declared after the entries: the menu goes first, with what it owns.
    auto menu = std::make_unique<GUI::CPopupMenu>();
    // Stays -1 when the entry is not added, which the check mark step further down tests.
    int bypassIndex = -1;

    if (valuePresent && m_propertyWritable) {
        menu->AddItem(&entries.editor, false, nullptr);
        if (!loaded) {
            // The stored value's own class tells which plug-in format it describes and thus which
            // of the two file choices fits.
            if (stored.GetConstInterface(VSTHost::CVSTPluginPropertyValue::ClassGUID))
                menu->AddItem(&entries.relocateVST, false, nullptr);
            if (stored.GetConstInterface(VST3Host::CVST3PluginPropertyValue::ClassGUID))
                menu->AddItem(&entries.relocateVST3, false, nullptr);
        }
        // Added here to keep its place near the top; its check mark follows once the processor has
        // been looked up.
        bypassIndex = menu->AddItem(&entries.bypass, false, nullptr);
    }

    if (loaded) {
        if (value)
            AddPresetsMenu(*menu, &entries.loadPreset, &entries.savePreset);
        if (m_propertyWritable)
            menu->AddItem(&entries.cut, false, nullptr);
        if (m_copyPaste)
            menu->AddItem(&entries.copy, false, nullptr);
        // The new action goes to the menu, but the save command inside it stays the skin's, hence
        // the false for the command and the true for the entry.
        if (m_saveAction)
            menu->AddItem(NewLoadPluginMenuAction(m_saveAction, "Save As...", false), true,
                          nullptr);
        if (m_showEditorParam)
            menu->AddItem(&entries.center, false, nullptr);
    }

    AppEngine::CDirectoryMenuBuilder* builder = GetPresetsMenuBuilder();
    // Remembers that the listener and the path string were attached, so that the end of the
    // showing detaches exactly what was attached.
    bool presetsMenuBound = false;
    if (m_propertyWritable) {
        if (valuePresent)
            menu->AddSeparator();
        if (builder && m_presetsMenu) {
            // Rebuilt before it is added, so that the item count that enables it below is current.
            builder->Rebuild();
            // The sub-menu is borrowed: it is used again at the next showing and must not be
            // destroyed with this menu.
            const int index = menu->AddSubMenu(m_presetsMenu, false);
            // The builder gets m_currentFile as its path string for this showing;
            // OnPresetFileChosen loads from that same string.
            builder->SetFilePathString(&m_currentFile);
            m_presetsMenu->GetItemCommandEvent().AddListener(&m_presetFileChosenListener);
            presetsMenuBound = true;
            menu->SetItemEnabled(index, m_presetsMenu->GetItemCount() > 0);
        }
        // Offered without a value too, as this is how an empty slot gets its first plug-in.
        menu->AddItem(&entries.loadVST, false, nullptr);
        menu->AddItem(&entries.loadVST3, false, nullptr);
        if (m_copyPaste) {
            menu->AddItem(&entries.paste, false, nullptr);
            if (m_mappingProperty)
                menu->AddItem(&entries.pasteWithMap, false, nullptr);
        }
        if (valuePresent)
            menu->AddItem(&entries.remove, false, nullptr);
    }

    menu->AddSeparator();

    if (loaded) {
        // AddParamsMapMenu uses the mapping property without testing it, so this condition has to
        // stay in front of the call.
        if (m_mappingProperty && m_mappingIndex != -1 && value)
            AddParamsMapMenu(*menu);
        if (m_midiRoutingProperty && m_mappingIndex != -1)
            AddMIDIRoutingMenus(*menu);
        if (m_propertyWritable) {
            menu->AddItem(&entries.audioIO, false, nullptr);
            if (value)
                AddOversamplingMenu(*menu, *value);
            if (const auto* options =
                    Runtime::QueryConstInterface<Plugin::IAudioProcessingOptions>(stored)) {
                const int index = menu->AddItem(&entries.suspend, false, nullptr);
                // The option is stored the other way round: an infinite tail means that processing
                // is not suspended, so the check mark shows the negated flag.
                menu->SetItemChecked(index, !options->IsInfiniteTail());
            }
        }
        menu->AddSeparator();
        // The entry exists only for a writable property with a value. A plug-in without a
        // processor shows as not bypassed.
        if (bypassIndex >= 0) {
            Plugin::IAudioPlugin* plugin = GetValuePlugin();
            Plugin::IAudioProcessor* processor = plugin ? plugin->GetAudioProcessor() : nullptr;
            menu->SetItemChecked(bypassIndex, processor && processor->IsBypassed());
        }
        if (m_customNameString && m_nameString)
            menu->AddItem(&entries.rename, false, nullptr);
        // SelectPluginColor needs all three components, so a partly linked colour offers no entry.
        if (m_colorParams[0] && m_colorParams[1] && m_colorParams[2])
            menu->AddItem(&entries.color, false, nullptr);
    }

    // Outside the loaded branch, because undo tracking is a setting of the action and can be
    // changed with no plug-in loaded.
    menu->SetItemChecked(menu->AddItem(&entries.trackUndo, false, nullptr), IsUndoTracking());

    // Scaling is offered only when the thread is DPI aware and the stored value implements the
    // scaling interface.
    if (loaded && m_propertyWritable && GUI::IsThreadDpiAware()) {
        if (const auto* scaling = static_cast<const IPluginEditorScaling*>(
                stored.GetConstInterface(IPluginEditorScaling::InterfaceGUID))) {
            menu->AddSeparator();
            const int index = menu->AddItem(&entries.autoScale, false, nullptr);
            menu->SetItemChecked(index, scaling->IsAutoScaleEditor());
        }
    }

    for (std::size_t i = 0; i < m_extraMenuActions.size(); ++i) {
        // A null in the list is not an error but the skin's way to place a separator.
        const DataModel::Objects::IConstAction* extra = m_extraMenuActions[i];
        if (!extra) {
            menu->AddSeparator();
            continue;
        }
        // The skin's action, borrowed: the menu only runs it.
        const int index =
            menu->AddItem(const_cast<DataModel::Objects::IConstAction*>(extra), false, nullptr);
        // The list of check parameters may be shorter than the list of actions or hold nulls; such
        // actions simply get no check mark.
        const DataModel::IConstCaptureParam* checked =
            i < m_extraMenuChecked.size() ? m_extraMenuChecked[i] : nullptr;
        // Anything above the minimum counts as on: in a range of 0 to 1, a value of 0.2 is checked
        // and 0 is not.
        if (checked)
            menu->SetItemChecked(index, checked->GetValue() > checked->GetInfo().GetMin());
    }

    if (m_hostWidget) {
        // Kept in a member because RenamePlugin opens its dialog at the same place.
        m_menuPosition = GUI::GetMouseScreenPosition();
        // What changes while Show runs falls inside this bracket, so it must be closed as soon as
        // Show returns.
        OpenChangeBracket();
        menu->Show(*m_hostWidget, m_menuPosition);
        CloseChangeBracket();
    }

    if (presetsMenuBound) {
        // The preset sub-menu outlives this showing. Left attached, the listener would be added a
        // second time at the next one.
        m_presetsMenu->GetItemCommandEvent().RemoveListener(&m_presetFileChosenListener);
        builder->SetFilePathString(nullptr);
    }
}

// Adds to the current group, or directly to the menu when groupSize is not positive. The group
// variable carries the state from call to call: start it at null and pass the same one for the
// whole list. The returned position counts within the group when group is set, and within the menu
// otherwise.
int CLoadAudioPluginAction::AddGroupedMenuItem(GUI::IMenu& menu,
                                               DataModel::Objects::IConstAction* entry, bool owned,
                                               GUI::IMenu*& group, int groupSize) {
    if (groupSize <= 0) {
        group = nullptr;
        return menu.AddItem(entry, owned, nullptr);
    }
    // With a size of 20, the twenty-first entry finds the group full and opens the next one.
    if (group && group->GetItemCount() >= groupSize)
        group = nullptr;
    if (!group) {
        // A group is titled after its first entry, so a group that starts with "Attack" reads
        // "Attack ...".
        const std::string title =
            LoadPluginMenuText(entry ? entry->GetInfo().GetName() : nullptr) + " ...";
        auto* created = new GUI::CMenu(title.c_str());
        // The menu owns the sub-menu from here on; group is only a borrowed pointer into it.
        menu.AddSubMenu(created, true);
        group = created;
    }
    return group->AddItem(entry, owned, nullptr);
}

void CLoadAudioPluginAction::AddPresetsMenu(GUI::IMenu& menu,
                                            DataModel::Objects::IConstAction* loadPreset,
                                            DataModel::Objects::IConstAction* savePreset) {
    Plugin::IAudioPlugin* plugin = GetValuePlugin();
    auto presetsMenu = std::make_unique<GUI::CMenu>("Presets");
    // Notes whether a file entry was added: it decides on the separator and keeps the sub-menu
    // enabled for a plug-in without presets of its own.
    bool fileEntry = false;
    if (plugin && plugin->GetPresetFileLoader()) {
        presetsMenu->AddItem(loadPreset, false, nullptr);
        fileEntry = true;
    }
    if (plugin && plugin->GetPresetFileSaver()) {
        presetsMenu->AddItem(savePreset, false, nullptr);
        fileEntry = true;
    }
    Containers::IVector<Plugin::IPreset>* presets = plugin ? plugin->GetPresets() : nullptr;
    // A missing list and a negative count are both treated as empty.
    const int count = presets ? std::max(presets->GetCount(), 0) : 0;
    if (fileEntry && count >= 1)
        presetsMenu->AddSeparator();
    // Exactly 20 presets stay flat; 21 are split into groups of 20 and 1.
    const int groupSize = count > kLoadPluginMenuGroupSize ? kLoadPluginMenuGroupSize : 0;
    GUI::IMenu* group = nullptr;
    for (int i = 0; i < std::min(count, kLoadPluginMenuMaxEntries); ++i) {
        Plugin::IPreset* preset = presets->GetItem(i);
        if (!preset)
            continue;
        // The command holds the preset by reference and checks the plug-in mark before use, so an
        // entry chosen after the plug-in changed does nothing.
        AddGroupedMenuItem(*presetsMenu,
                           NewLoadPluginMenuAction(new CLoadPluginPresetCommand(*this, *preset),
                                                   LoadPluginMenuText(preset->GetName())),
                           true, group, groupSize);
    }
    const int index = menu.AddSubMenu(presetsMenu.release(), true);
    // With neither presets nor file entries the sub-menu still appears, but greyed, which keeps
    // the layout of the menu steady.
    menu.SetItemEnabled(index, count >= 1 || fileEntry);
}

void CLoadAudioPluginAction::AddParamsMapMenu(GUI::IMenu& menu) {
    Plugin::IAudioPlugin* plugin = GetValuePlugin();
    Plugin::IAudioProcessor* processor = plugin ? plugin->GetAudioProcessor() : nullptr;
    Plugin::IAudioPluginParams* params = processor ? processor->GetParams() : nullptr;
    const int count = params ? std::max(params->GetCount(), 0) : 0;

    // The control that holds each hosted parameter; the first control naming one wins.
    std::vector<int> assigned(static_cast<std::size_t>(count), -1);
    bool someAssigned = false;
    if (const auto* table = static_cast<const CParamsMappingTable*>(
            m_mappingProperty->GetValue().GetConstInterface(CParamsMappingTable::ClassGUID))) {
        for (std::size_t control = 0; control < table->GetEntryCount(); ++control) {
            for (const CParamsMappingTable::PluginParamIndex& record :
                 table->GetEntry(control).records) {
                // Skipped are records of other plug-ins, positions outside this plug-in's
                // parameters, and parameters already taken. If controls 2 and 5 both name
                // parameter 7, the scan meets control 2 first and it stays.
                const int param = record.paramIndex;
                if (record.pluginPropIndex != m_mappingIndex || param < 0 || param >= count ||
                    assigned[static_cast<std::size_t>(param)] != -1)
                    continue;
                assigned[static_cast<std::size_t>(param)] = static_cast<int>(control);
                someAssigned = true;
            }
        }
    }

    auto mapMenu = std::make_unique<GUI::CMenu>("Params Map");
    mapMenu->AddItem(NewLoadPluginMenuAction(
                         NewLoadPluginMenuCommand(*this, &CLoadAudioPluginAction::MapAllParameters),
                         "Map All Params"),
                     true, nullptr);
    const bool learning = IsLearnMode();
    const int learn = mapMenu->AddItem(
        NewLoadPluginMenuAction(
            NewLoadPluginMenuCommand(*this, &CLoadAudioPluginAction::ToggleLearnMode),
            learning ? "Learn Mode (On)" : "Learn Mode (Off)"),
        true, nullptr);
    mapMenu->SetItemChecked(learn, learning);
    mapMenu->AddItem(
        NewLoadPluginMenuAction(
            NewLoadPluginMenuCommand(*this, &CLoadAudioPluginAction::OnAssignParameterCommand, -1),
            "Reset All Assignments"),
        true, nullptr);
    mapMenu->AddSeparator();

    // Grouping follows the full count, while the loop below stops at the limit.
    const int groupSize = count > kLoadPluginMenuGroupSize ? kLoadPluginMenuGroupSize : 0;
    const int listed = std::min(count, kLoadPluginMenuMaxEntries);
    GUI::IMenu* group = nullptr;
    for (int i = 0; i < listed; ++i) {
        const DataModel::ICaptureParam* param = params->GetItem(i);
        std::string caption = LoadPluginMenuText(param ? param->GetInfo().GetName() : nullptr);
        const int control = assigned[static_cast<std::size_t>(i)];
        if (control != -1) {
            // A table entry may lie beyond the linked controls or meet a null one. The caption
            // then gives the position, as in "Cutoff (Assign # 5)", and not the control's name.
            const DataModel::ICaptureParam* mapped =
                control < static_cast<int>(m_mappingControls.size())
                    ? m_mappingControls[static_cast<std::size_t>(control)]
                    : nullptr;
            caption += mapped ? " (" + LoadPluginMenuText(mapped->GetInfo().GetName()) + ")"
                              : " (Assign # " + std::to_string(control) + ")";
        }
        const int index =
            AddGroupedMenuItem(*mapMenu,
                               NewLoadPluginMenuAction(
                                   NewLoadPluginMenuCommand(
                                       *this, &CLoadAudioPluginAction::OnAssignParameterCommand, i),
                                   caption),
                               true, group, groupSize);
        if (control == -1)
            continue;
        // The position belongs to whichever menu received the entry, so the check mark has to go
        // to that same one.
        if (group) {
            group->SetItemChecked(index, true);
            // The current group was the last thing added to the map menu, so the last position is
            // its sub-menu. Checking it shows from outside that the group holds an assigned
            // parameter.
            mapMenu->SetItemChecked(mapMenu->GetItemCount() - 1, true);
        } else {
            mapMenu->SetItemChecked(index, true);
        }
    }
    // Tells the user that the list was cut; parameters past the limit can still be reached through
    // learn mode.
    if (listed < count)
        mapMenu->AddTextItem("More Params Available... Use learn!", nullptr);

    const int index = menu.AddSubMenu(mapMenu.release(), true);
    // Without parameters the sub-menu is greyed as a whole, and its fixed entries become
    // unreachable with it.
    menu.SetItemEnabled(index, count >= 1);
    menu.SetItemChecked(index, someAssigned);
}

void CLoadAudioPluginAction::AddOversamplingMenu(GUI::IMenu& menu,
                                                 const IAudioPluginPropertyValue& value) {
    static constexpr struct {
        const char* format;
        double ratio;
    } kRatios[] = {{"None (%.0f Hz)", 1.0},
                   {"2x (%.0f Hz)", 2.0},
                   {"4x (%.0f Hz)", 4.0},
                   {"8x (%.0f Hz)", 8.0},
                   {"16x (%.0f Hz)", 16.0}};
    static constexpr struct {
        const char* caption;
        int quality;
    } kQualities[] = {{"Fast Oversampling", 0}, {"Normal Quality", 1}, {"Best Quality", 2}};

    // Serves only the captions: at 44100 the third choice reads "4x (176400 Hz)".
    const double rate = m_sampleRate ? m_sampleRate->GetValue() : 0.0;
    const double ratio = value.GetOversamplingRatio();
    const int quality = value.GetOversamplingQuality();
    auto oversampling = std::make_unique<GUI::CMenu>("Oversampling");
    for (const auto& choice : kRatios) {
        const int index = oversampling->AddItem(
            NewLoadPluginMenuAction(
                NewLoadPluginMenuCommand(*this, &CLoadAudioPluginAction::SelectOversamplingRatio,
                                         choice.ratio),
                FormatLoadPluginCaption(choice.format, rate * choice.ratio)),
            true, nullptr);
        // Exact comparison works because the listed ratios are powers of two, which a double holds
        // without error. A stored ratio outside the list leaves all five unchecked.
        oversampling->SetItemChecked(index, ratio == choice.ratio);
    }
    oversampling->AddSeparator();
    for (const auto& choice : kQualities) {
        const int index = oversampling->AddItem(
            NewLoadPluginMenuAction(
                NewLoadPluginMenuCommand(*this, &CLoadAudioPluginAction::SelectOversamplingQuality,
                                         choice.quality),
                choice.caption),
            true, nullptr);
        oversampling->SetItemChecked(index, quality == choice.quality);
    }
    const int index = menu.AddSubMenu(oversampling.release(), true);
    // The check mark speaks of the ratio alone; the chosen quality does not affect it, since at
    // 1.0 no oversampling takes place.
    menu.SetItemChecked(index, ratio != 1.0);
}

// Opens its own view of the clipboard and only asks whether the category is there; nothing is read
// out.
bool CLoadAudioPluginAction::HasClipboardParamsMap() {
    Serialization::CObjectClipboard clipboard(System::GetClipboard());
    return clipboard.HasObject(nullptr, kLoadPluginParamsMapCategory);
}

// The entries' operations.

void CLoadAudioPluginAction::ToggleEditor() {
    // Shows the load error too when the value holds no plug-in: what "More Info" is for.
    ReportLoadError(!IsEditorRequested(), true);
}

void CLoadAudioPluginAction::ToggleBypass() {
    Plugin::IAudioPlugin* plugin = GetValuePlugin();
    Plugin::IAudioProcessor* processor = plugin ? plugin->GetAudioProcessor() : nullptr;
    if (!processor)
        return;
    // The new state comes from the processor and not from the linked parameter, so the toggle is
    // right even if the two had drifted apart. The parameter is then set to match.
    const bool bypassed = !processor->IsBypassed();
    processor->SetBypass(bypassed);
    if (m_bypassParam)
        m_bypassParam->SetValue(bypassed ? 1.0 : 0.0);
}

void CLoadAudioPluginAction::CenterEditor() {
    if (!m_editorWindow || !m_editorWindow->IsVisible())
        ShowPluginEditor(true, true);
    // Tested again because the call above may have ended without creating a window.
    if (!m_editorWindow)
        return;
    GUI::CenterWindow(*m_editorWindow);
    ApplyAlwaysOnTop();
}

void CLoadAudioPluginAction::RenamePlugin() {
    // The dialog of a rename in progress stays in use until its loop returns.
    if (!m_customNameString || !m_hostWidget || m_renaming)
        return;
    // Removes the dialog left from an earlier rename, which stays allocated after it closes.
    DeleteRenameDialog();
    m_renameDialog = new DataModel::GUIWidgets::CGUISysStringFineEditDialog(*m_customNameString);
    m_renameDialog->SetEditWidth(120);
    // When the dialog cannot be shown, it remains in m_renameDialog and the next rename or
    // explicit deletion removes it.
    if (!DataModel::GUIWidgets::ShowFineEditDialog(*m_renameDialog, m_hostWidget->GetHandle(),
                                                   m_menuPosition))
        return;
    // Taken before the modal loop, because the action can be unlinked while the loop runs.
    const unsigned link = m_linkMark;
    // While this is set, DeleteRenameDialog only closes the dialog: deleting it would pull the
    // object out from under the RunModal call still on the stack.
    m_renaming = true;
    m_renameDialog->RunModal(false);
    m_renaming = false;
    // Unlinked meanwhile: the string it edits may go with the skin's model.
    if (m_linkMark != link)
        DeleteRenameDialog();
}

void CLoadAudioPluginAction::DeleteRenameDialog() {
    if (!m_renameDialog)
        return;
    if (m_renaming) {
        // Its window's end ends the gesture on the string and the loop; RenamePlugin deletes it.
        m_renameDialog->Close();
        return;
    }
    // Reached only with no modal loop running. The pointer is cleared so that a second call does
    // nothing.
    delete m_renameDialog;
    m_renameDialog = nullptr;
}

void CLoadAudioPluginAction::SelectPluginColor() {
    if (!m_colorParams[0] || !m_colorParams[1] || !m_colorParams[2])
        return;
    unsigned char initial[3];
    for (int i = 0; i < 3; ++i)
        initial[i] = LoadPluginColorByte(m_colorParams[i]->GetValue());
    GUI::Dialogs::CColorDialog dialog;
    dialog.SetInitialColor(initial);
    // Opened before the dialog, so that the many colours tried while it is open end up in a single
    // gesture on each parameter.
    for (DataModel::ICaptureParam* color : m_colorParams)
        color->BeginCapture();
    CLoadPluginColorCallback callback(*this, m_colorParams);
    // Colours already picked were written straight to the parameters, so when Show returns false
    // the colour from the start is written back. The callback drops it if the action was unlinked
    // meanwhile.
    if (!dialog.Show(m_hostWidget ? m_hostWidget->GetHandle() : nullptr, callback))
        callback.OnColorSelected(initial);
    // Unlinked inside the dialog: the brackets went with the parameters.
    callback.EndCapture();
}

void CLoadAudioPluginAction::ToggleTrackUndo() {
    const bool tracking = !m_undoTracking.load();
    // Stored before the parameter test, so tracking also toggles when no parameter is linked; the
    // parameter only mirrors the flag.
    m_undoTracking.store(tracking);
    if (!m_trackUndoParam)
        return;
    m_trackUndoParam->BeginCapture();
    m_trackUndoParam->SetValue(tracking ? 1.0 : 0.0);
    m_trackUndoParam->EndCapture();
}

void CLoadAudioPluginAction::OnPresetFileChosen() {
    // The cast gives null for a missing load action as well as for one of another type, and both
    // end the call below.
    auto* load = dynamic_cast<AppEngine::GUIActions::CLoadObjectAction*>(m_loadAction);
    if (!m_presetsBuilder || !load)
        return;
    // The path has to be in place before Execute, which loads from this location.
    load->GetLocation().SetFilePath(m_currentFile.GetValue());
    load->Execute();
    MapParameter(-1);
    if (m_bypassParam && IsAlive()) {
        // A preset file starts out heard: bypass is cleared in a bracket of its own, after the
        // load.
        m_bypassParam->BeginCapture();
        m_bypassParam->SetValue(0.0);
        m_bypassParam->EndCapture();
    }
    // An editor window that already exists is left as it is; only without one does the call below
    // request the editor and report a load error.
    if (m_editorWindow && m_editorWindow->IsCreated())
        return;
    ReportLoadError(true, true);
}

} // namespace Tovik::Audio::PluginHost
