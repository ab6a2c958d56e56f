#include "appengine/skin/model/ModelImport.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugin/AudioPluginModel.h"
#include "audio/plugin/PresetsManager.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/plugingui/editor/EditorValueFactories.h"
#include "audio/plugingui/export/ExportPluginObjects.h"
#include "core/Enable.h"
#include "core/Ownership.h"
#include "core/ScopedLock.h"
#include "core/files/Files.h"
#include "core/files/FolderPaths.h"
#include "core/files/Path.h"
#include "core/log/MessageLog.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/NamedObjectsMTProxyFactory.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/NamedObjectsFactoryAggregate.h"
#include "datamodel/info/ParamValueToText.h"
#include "gui/windows/DpiConversion.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Tovik::Audio::Plugin {

// Steps between the pre-parse and the load; the window exists or the parent stands for it.
bool CAudioPluginSkinGUI::BuildSkinModel(Platform::Win::HWND__* parent, double scale) {
    AppEngine::CGUISkinWidget& widget = GetSkinWidget();
    AppEngine::ISkinModel& model = widget.GetSkinData().GetModel();
    // Each step is announced in the model's log, as the loader announces its own: the load's
    // report lists them, and whoever watches that log can tell where an open's time goes.
    const auto announce = [&model](const char* step) {
        if (Core::IMessageLog* log = model.GetObjects().GetMessageLog())
            log->LogMessage(2, step, 0);
    };
    announce("Building the editor's model...");
    AppEngine::ISkinModelExposure* used = widget.PreParseSkinFile(m_skinFile);
    if (used == nullptr)
        return false;
    const PluginGUITable& table = m_connections.GetTable();

    std::vector<AppEngine::ISkinModel*> customModels;
    if (m_pluginConnected && table.model != nullptr) {
        for (AppEngine::ISkinModel* custom :
             {table.model->GetModel(), table.model->GetSharedModel(),
              table.model->GetGlobalModel()})
            if (custom != nullptr)
                customModels.push_back(custom);
    }
    announce("Adding the editor's objects...");
    SkinActionsMap actions;
    AddSkinActions(*used, actions);
    RegisterPresetObjects(model, *used);
    RegisterEditorObjects(model, *used);
    // The editor's names and the plug-in's ("dsp.", "midi.") never meet: the actions may join
    // before the export.
    RegisterSkinActions(model, *used, actions);

    announce("Exporting the plug-in's objects...");
    if (m_pluginConnected)
        ExportPluginObjects(m_connections, model, used, &widget.GetChangeCountCommand(),
                            &widget.GetValueChangeCommand(), &m_midiInputOwnCommand,
                            &m_midiOutputOwnCommand, m_valuePolling);
    // The plug-in model's models live on its own thread: the skin reaches them through
    // proxies its model owns, never directly from the window's thread.
    for (AppEngine::ISkinModel* custom : customModels)
        AppEngine::ExposeWorkerModel(model, *custom, used);
    AddGlobalFactory(model, m_pluginConnected && table.model != nullptr
                                ? table.model->GetGlobalModel()
                                : nullptr);

    announce("Loading the editor's skin...");
    Platform::Win::HWND__* window = widget.IsCreated() ? widget.GetHandle() : parent;
    widget.SetScreenScaleFactor(GUI::GetWindowScaleFactor(window));
    return widget.LoadSkinFile(m_skinFile, scale);
}

void CAudioPluginSkinGUI::AddGlobalFactory(AppEngine::ISkinModel& model,
                                           AppEngine::ISkinModel* globalModel) {
    // "global" is the editor's named-objects factory, which the hosting actions look up by that
    // name: the global model exposes itself under it when it has that name; otherwise the
    // factory reaches the global model's objects, or none when the plug-in has no global model.
    static constexpr char kGlobalName[] = "global";
    if (model.GetObjects().GetObject(kGlobalName) != nullptr)
        return;
    Runtime::INamedObjectsFactory* factory = nullptr;
    if (globalModel != nullptr)
        factory = new DataModel::Objects::CNamedObjectsMTProxyFactory(
            &globalModel->GetObjects(), globalModel->GetThreadInvoker());
    else
        factory = new DataModel::Objects::CNamedObjectsFactoryAggregate;
    auto entry = std::make_unique<Runtime::CDynamicObject>(1);
    entry->AddInterface(new Core::TOwnership<Runtime::INamedObjectsFactory>(factory, true),
                        Runtime::TTypeInfoTraits<Runtime::INamedObjectsFactory>::GUID);
    model.GetObjects().AddObject(kGlobalName, entry.release(), true);
}

void CAudioPluginSkinGUI::AddSkinActions(const AppEngine::ISkinModelExposure& used,
                                         SkinActionsMap& actions) {
    // Each action of the editor joins here, under its skin name, once the editor has it.
    actions["OpenPresetsMenu"] = m_presetsMenuAction.get();
    actions["OpenPresetSettings"] = &m_presetSettingsAction;
    actions["OpenGlobalSettings"] = &m_globalSettingsAction;
    actions["ResetPresetMIDISettings"] = &m_useGlobalControlSettingsAction;
    actions["SavePresetMIDISettingsAsGlobal"] = &m_saveAsGlobalControlSettingsAction;
    if (m_connections.GetTable().presetsManager != nullptr) {
        actions["LoadPreset"] = m_loadPresetAction.get();
        actions["SavePreset"] = &m_savePresetAsAction;
        actions["SaveCurrentPreset"] = &m_savePresetAction;
        actions["RevertCurrentPreset"] = m_revertPresetAction.get();
        actions["SaveAsDefaultPreset"] = &m_saveAsUserDefaultAction;
        actions["NextPreset"] = m_nextPresetAction.get();
        actions["PreviousPreset"] = m_previousPresetAction.get();
    }
    // Offered with the MIDI setup actions, which a MIDI controller brings.
    if (m_connections.GetTable().midiController != nullptr)
        actions["gui.Reload"] = &m_reloadSkinAction;
    AddMIDISetupActions(used, actions);
    actions["OpenMenu"] = m_openMenuAction.get();
    actions["DisplayAbout"] = m_aboutAction.get();
    actions["OpenManual"] = &m_manualAction;
    actions["OpenWebsite"] = &m_websiteAction;
    if (m_undoAction)
        actions["Undo"] = m_undoAction.get();
    if (m_redoAction)
        actions["Redo"] = m_redoAction.get();
}

void CAudioPluginSkinGUI::RegisterSkinActions(AppEngine::ISkinModel& model,
                                              AppEngine::ISkinModelExposure& used,
                                              const SkinActionsMap& actions) {
    for (const auto& [name, action] : actions) {
        if (action == nullptr || !used.IsExposed(name.c_str()))
            continue;
        model.AddAction(name.c_str(), action, &used, false);
        const std::string enabledName = name + ".enabled";
        if (!used.IsExposed(enabledName.c_str()))
            continue;
        const DataModel::Objects::CParamInfo info(
            0, 0, 1, action->IsEnabled() ? 1 : 0, enabledName.c_str(), nullptr, nullptr,
            new DataModel::Objects::CEnumToText("disabled;enabled"));
        const Core::IConstEnable* state = action;
        model.AddConstParam(enabledName.c_str(),
                            CreateEditorBoolView<const Core::IConstEnable>(
                                state, &Core::IConstEnable::IsEnabled,
                                &Core::IConstEnable::GetEnabledChangedEvent, info,
                                enabledName.c_str())
                                .release(),
                            &used, true);
    }
}

void CAudioPluginSkinGUI::RegisterEditorObjects(AppEngine::ISkinModel& model,
                                                AppEngine::ISkinModelExposure& used) {
    if (used.IsExposed("gui.zoom")) {
        const DataModel::Objects::CParamInfo info(
            2, 70, 200, 100, "Zoom", "%", nullptr,
            new DataModel::Objects::CParamValueToText("%.0f", false, "{value}"));
        model.AddParam("gui.zoom",
                       CreateEditorDoubleValue<CAudioPluginSkinGUI>(
                           this, &CAudioPluginSkinGUI::GetZoomPercent,
                           &CAudioPluginSkinGUI::SetZoomPercent, nullptr, info, "gui.zoom")
                           .release(),
                       &used, true);
    }
    if (used.IsExposed("gui.skin_file")) {
        Core::CCharString globalSkin;
        GetGlobalSkinFile(globalSkin);
        const DataModel::Objects::CStringInfo info("Skin File", nullptr, globalSkin);
        model.AddString("gui.skin_file",
                        CreateEditorStringValue<CAudioPluginSkinGUI>(
                            this, &CAudioPluginSkinGUI::GetSkinFileForSkin,
                            &CAudioPluginSkinGUI::SetSkinFile, nullptr, info, "gui.skin_file")
                            .release(),
                        &used, true);
    }
}

void CAudioPluginSkinGUI::RegisterPresetObjects(AppEngine::ISkinModel& model,
                                                AppEngine::ISkinModelExposure& used) {
    if (m_connections.GetTable().presetsManager == nullptr)
        return;
    using Self = CAudioPluginSkinGUI;
    if (used.IsExposed("current_preset.name")) {
        const DataModel::Objects::CStringInfo info("Preset Name", nullptr, "No Name");
        model.AddConstString("current_preset.name",
                             CreateEditorStringView<Self>(this, &Self::GetCurrentPresetName,
                                                          &Self::GetPresetNameChangedEvent, info,
                                                          "current_preset.name")
                                 .release(),
                             &used, true);
    }
    // The preset's file, absolute or as found in the preset folders.
    const DataModel::Objects::CStringInfo pathInfo("Preset Path", nullptr, "");
    const struct {
        const char* name;
        const char* (Self::*get)() const;
        void (Self::*set)(const char*);
    } paths[] = {
        {"current_preset.absolute_path", &Self::GetCurrentPresetFile, &Self::SetCurrentPresetFile},
        {"current_preset.path", &Self::GetRelativePresetPath, &Self::SetRelativePresetPath}};
    for (const auto& path : paths)
        if (used.IsExposed(path.name))
            model.AddString(path.name,
                            CreateEditorStringValue<Self>(this, path.get, path.set,
                                                          &Self::GetPresetsChangedEvent, pathInfo,
                                                          path.name)
                                .release(),
                            &used, true);
    if (used.IsExposed("current_preset.modified")) {
        const DataModel::Objects::CParamInfo info(0, 0, 1, 0, "Preset Modified");
        model.AddConstParam("current_preset.modified",
                            CreateEditorBoolView<Self>(this, &Self::IsModified,
                                                       &Self::GetModifiedChangedEvent, info,
                                                       "current_preset.modified")
                                .release(),
                            &used, true);
    }
}

void CAudioPluginSkinGUI::SetCurrentPresetFile(const char* path) {
    System::CScopedLock lock(m_lock);
    IPresetsManager* manager = m_connections.GetTable().presetsManager;
    if (manager == nullptr)
        return;
    System::CPath normalized(path);
    normalized.Normalize();
    manager->SetCurrentPresetFilePath(normalized.GetString());
    // The manager tells nobody: the fields (relative path, save path, "Save", "Revert") follow
    // it now, and a skin showing the flag sees it change.
    OnPresetsChanged();
    SetModified(true);
}

void CAudioPluginSkinGUI::SetRelativePresetPath(const char* path) {
    System::CScopedLock lock(m_lock);
    const IAudioPluginDataPath* paths = m_connections.GetTable().dataPaths;
    if (paths == nullptr)
        return;
    Core::CCharString resolved(path);
    // Joined to a folder, an empty path would name the folder itself.
    if (!resolved.IsEmpty()) {
        const System::FolderList folders = {Core::CCharString(paths->GetFactoryPresetsFolder()),
                                            Core::CCharString(paths->GetUserPresetsFolder())};
        // Outside both folders a relative path would name a file relative to wherever the
        // process runs: refused.
        if (System::ResolveInFolders(folders, resolved, true, -1) < 0 &&
            !System::CPath(resolved).IsAbsolute())
            return;
    }
    SetCurrentPresetFile(resolved);
}

double CAudioPluginSkinGUI::GetZoomPercent() const {
    return m_skinZoom * 100.0;
}

void CAudioPluginSkinGUI::SetZoomPercent(double percent) {
    System::CScopedLock lock(m_lock);
    // Skins, links and scripts write unchecked: a zoom that cannot scale anything is refused.
    const double zoom = percent * 0.01;
    if (!std::isfinite(zoom) || zoom <= 0.0 || zoom == m_skinZoom)
        return;
    m_skinZoom = zoom;
    ScheduleSkinReload();
    // Recorded once the skin's gesture that wrote it has ended.
    RecordUndoPoint();
}

void CAudioPluginSkinGUI::SetSkinFile(const char* path) {
    System::CScopedLock lock(m_lock);
    if (!ReplaceSkinFile(path != nullptr ? path : ""))
        return;
    ScheduleSkinReload();
    // Recorded once the skin's gesture that wrote it has ended, as the zoom is.
    RecordUndoPoint();
}

void CAudioPluginSkinGUI::OnMIDIInputOwnSettings() {
    if (Core::TIValue<bool>* value = m_connections.GetTable().midiInputDefault)
        value->SetValue(false);
}

void CAudioPluginSkinGUI::OnMIDIOutputOwnSettings() {
    if (Core::TIValue<bool>* value = m_connections.GetTable().midiOutputDefault)
        value->SetValue(false);
}

} // namespace Tovik::Audio::Plugin
