#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/PluginStateDocument.h"
#include "audio/plugin/PresetsManager.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "core/ScopedLock.h"
#include "core/clipboard/Clipboard.h"
#include "core/files/Files.h"
#include "core/files/FolderPaths.h"
#include "core/files/Path.h"
#include "core/log/MemMessageLog.h"
#include "gui/dialogs/FileDialog.h"
#include "gui/windows/MessageBoxes.h"
#include "serialization/clipboard/ObjectClipboard.h"
#include "serialization/history/HistoryManager.h"

#include <memory>
#include <string>

namespace Tovik::Audio::Plugin {

namespace {

constexpr const char* kEditorPresetFilesDescription = "Presets Files (*.preset)";
constexpr const char* kEditorPresetFilesPattern = "*.preset";

// A dialog's proposed file: the save path, else the user presets folder joined with the name.
// Nothing without data paths.
void ProposeEditorPresetFile(GUI::Dialogs::CFileDialog& dialog, const IAudioPluginDataPath* paths,
                             const char* savePath, const char* name) {
    if (paths == nullptr)
        return;
    if (savePath != nullptr && savePath[0] != '\0') {
        dialog.SetFileName(savePath);
        return;
    }
    System::CPath proposed(paths->GetUserPresetsFolder());
    proposed.Append(name);
    dialog.SetFileName(proposed.GetString());
}

// Drops what earlier reads left in the presets log (a host's restore, a program change), so
// that the box after a load of the editor's shows that load's messages alone.
void DropEarlierPresetsMessages(IPresetsMessages* source) {
    if (source == nullptr)
        return;
    CoreUtilities::CMemMessageLog earlier;
    source->TakePresetsMessages(earlier);
}

} // namespace

void CAudioPluginSkinGUI::NamePresetActions() {
    m_savePresetAction.GetEditableInfo().SetName("Save");
    m_savePresetAsAction.GetEditableInfo().SetName("Save As...");
    m_saveAsUserDefaultAction.GetEditableInfo().SetName("Save As User Default");
    m_clearUserDefaultAction.GetEditableInfo().SetName("Clear User Default");
    m_copyPresetAction.GetEditableInfo().SetName("Copy");
    m_pastePresetAction.GetEditableInfo().SetName("Paste");
    // Nothing to save to until a preset says where.
    m_savePresetAction.SetEnabled(false);
}

void CAudioPluginSkinGUI::CreatePresetObjects(AppEngine::CGUISkinWidget& widget) {
    System::IThreadInvoker* invoker = &widget.GetThreadInvoker();
    Core::ICapture* capture = widget.GetSkinUI();
    const auto makeAction = [&](void (CAudioPluginSkinGUI::*method)(), const char* name) {
        auto action =
            std::make_unique<CPresetAsyncAction>(invoker, this, method, nullptr, nullptr, capture);
        action->GetEditableInfo().SetName(name);
        return action;
    };
    m_loadPresetAction = makeAction(&CAudioPluginSkinGUI::LoadPresetCommand, "Load...");
    m_nextPresetAction = makeAction(&CAudioPluginSkinGUI::NextPresetCommand, "Next Preset");
    m_previousPresetAction =
        makeAction(&CAudioPluginSkinGUI::PreviousPresetCommand, "Previous Preset");
    m_revertPresetAction = makeAction(&CAudioPluginSkinGUI::RevertPresetCommand, "Revert");
    m_revertPresetAction->SetEnabledValue(false, false);
    m_presetRefresh = std::make_unique<System::CTimerCommandAdapter>(
        &widget.GetTimerProvider(),
        new Core::TCommand<CAudioPluginSkinGUI>(this, &CAudioPluginSkinGUI::OnPresetsChanged), 1);
    m_presetRefreshTarget = m_presetRefresh.get();
    widget.GetModelChangedEvent().AddListener(&m_skinModelChangedCommand);
    widget.GetSkinStateEvent().AddListener(&m_skinStateChangedCommand);
    widget.GetSkinData().GetEndCaptureEvent().AddListener(&m_skinGestureEndedCommand);
    m_modifiedChanged.AddListener(&m_revertStateCommand);
    CreatePresetsMenuAction(widget);
}

void CAudioPluginSkinGUI::DetachPresetHandlers() {
    m_presetRefreshTarget = nullptr;
    m_modifiedChanged.RemoveListener(&m_revertStateCommand);
    if (!m_skinWidget)
        return;
    m_skinWidget->GetModelChangedEvent().RemoveListener(&m_skinModelChangedCommand);
    m_skinWidget->GetSkinStateEvent().RemoveListener(&m_skinStateChangedCommand);
    m_skinWidget->GetSkinData().GetEndCaptureEvent().RemoveListener(&m_skinGestureEndedCommand);
}

void CAudioPluginSkinGUI::ConnectPresetsManager(IPresetsManager* manager) {
    if (manager == m_presetsSource)
        return;
    if (m_presetsSource)
        m_presetsSource->GetProgramChangedEvent().RemoveListener(&m_presetsNotifiedCommand);
    m_presetsSource = manager;
    if (m_presetsSource)
        m_presetsSource->GetProgramChangedEvent().AddListener(&m_presetsNotifiedCommand);
}

void CAudioPluginSkinGUI::OnPresetsNotified() {
    if (System::CTimerCommandAdapter* refresh = m_presetRefreshTarget.load())
        refresh->Execute();
}

DataModel::Objects::IConstAction* CAudioPluginSkinGUI::GetPresetAction(EPresetAction action) {
    switch (action) {
    case EPresetAction::kLoad:
        return m_loadPresetAction.get();
    case EPresetAction::kNext:
        return m_nextPresetAction.get();
    case EPresetAction::kPrevious:
        return m_previousPresetAction.get();
    case EPresetAction::kRevert:
        return m_revertPresetAction.get();
    case EPresetAction::kSave:
        return &m_savePresetAction;
    case EPresetAction::kSaveAs:
        return &m_savePresetAsAction;
    case EPresetAction::kSaveAsUserDefault:
        return &m_saveAsUserDefaultAction;
    case EPresetAction::kClearUserDefault:
        return &m_clearUserDefaultAction;
    case EPresetAction::kCopy:
        return &m_copyPresetAction;
    case EPresetAction::kPaste:
        return &m_pastePresetAction;
    }
    return nullptr;
}

// The load bracket: the load's changes are no gesture of the user's, and the flag cleared for
// the load comes back when the load fails, so that a failure never hides unsaved edits.
template <class TLoad>
bool CAudioPluginSkinGUI::RunLoadBracket(TLoad&& load, bool refreshModel) {
    IPresetsManager* manager = m_connections.GetTable().presetsManager;
    if (manager == nullptr)
        return false;
    const bool wasModified = m_modified;
    SetModified(false);
    m_presetLoading = true;
    // The widget the commands came from, reached without the editor's lock when it exists (a
    // skin's queue may hold its own lock here).
    AppEngine::CGUISkinWidget& widget = m_skinWidget ? *m_skinWidget : GetSkinWidget();
    // The same user interface ends the capture even when the load asked for another skin (that
    // reload is posted, never run inside this command).
    AppEngine::ISkinUI* skinUI = widget.GetSkinUI();
    skinUI->BeginCapture();
    bool loaded = false;
    DropEarlierPresetsMessages(m_connections.GetTable().presetsMessages);
    ++m_ownStateLoads;
    try {
        loaded = load(*manager);
    } catch (...) {
        --m_ownStateLoads;
        skinUI->EndCapture();
        m_presetLoading = false;
        throw;
    }
    --m_ownStateLoads;
    if (refreshModel) {
        widget.GetValueChangeCommand().Execute();
        widget.GetChangeCountCommand().Execute();
    }
    m_changeCountAtLoad = widget.GetChangeCounter();
    skinUI->EndCapture();
    m_presetLoading = false;
    if (!loaded)
        SetModified(wasModified);
    ShowPresetMessages("Load Preset");
    return loaded;
}

bool CAudioPluginSkinGUI::LoadPresetFile(const char* path, const char* context) {
    const CCommandScope scope(*this);
    return RunLoadBracket(
        [path, context](IPresetsManager& manager) { return manager.LoadPresetFile(path, context); },
        true);
}

bool CAudioPluginSkinGUI::LoadPreset(IPreset* preset) {
    if (preset == nullptr)
        return false;
    const CCommandScope scope(*this);
    return RunLoadBracket([preset](IPresetsManager&) { return preset->Load(); }, true);
}

bool CAudioPluginSkinGUI::LoadListedPreset(int index, const char* name) {
    const CCommandScope scope(*this);
    return RunLoadBracket(
        [index, name](IPresetsManager& manager) { return manager.LoadListedPreset(index, name); },
        true);
}

void CAudioPluginSkinGUI::LoadPresetCommand() {
    const CCommandScope scope(*this);
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.SetTitle("Load Preset");
    ProposeEditorPresetFile(dialog, m_connections.GetTable().dataPaths, m_presetSavePath,
                            "Preset File");
    dialog.AddFileType(kEditorPresetFilesDescription, kEditorPresetFilesPattern);
    char* chosen = nullptr;
    if (!RunPresetDialog(dialog, chosen))
        return;
    const Core::CCharString path(chosen, true);
    // The load's message box may have seen the editor go.
    if (!LoadPresetFile(path, nullptr) && !scope.IsEditorGone())
        ShowPresetError("Could not load preset file. Invalid preset file.", "Load Preset Error");
}

void CAudioPluginSkinGUI::NextPresetCommand() {
    StepPreset(&IPresetsManager::SelectNextPreset);
}

void CAudioPluginSkinGUI::PreviousPresetCommand() {
    StepPreset(&IPresetsManager::SelectPreviousPreset);
}

// The manager chooses the preset (and what an empty range gives); the editor brackets the load.
void CAudioPluginSkinGUI::StepPreset(void (IPresetsManager::*step)()) {
    const CCommandScope scope(*this);
    RunLoadBracket(
        [step](IPresetsManager& manager) {
            (manager.*step)();
            return true;
        },
        true);
}

void CAudioPluginSkinGUI::RevertPresetCommand() {
    const CCommandScope scope(*this);
    if (m_presetFile.IsEmpty())
        return;
    const Core::CCharString file = m_presetFile;
    const bool loaded = RunLoadBracket(
        [&file](IPresetsManager& manager) { return manager.LoadPresetFile(file, nullptr); }, false);
    if (!loaded && !scope.IsEditorGone() && m_connections.GetTable().presetsManager)
        ShowPresetError("Could not load preset file.", "Load Preset Error");
}

// Clears the flag before the write, so that the file stores the preset unchanged; a failed
// write gives the flag back, the edits being still unsaved, and says so (the editor may go
// inside that box: the caller's scope tells).
bool CAudioPluginSkinGUI::SavePresetTo(const char* path) {
    IPresetsManager* manager = m_connections.GetTable().presetsManager;
    if (manager == nullptr)
        return false;
    const bool wasModified = m_modified;
    SetModified(false);
    IPresetsMessages* messages = m_connections.GetTable().presetsMessages;
    DropEarlierPresetsMessages(messages);
    if (manager->SavePresetFile(path, nullptr))
        return true;
    SetModified(wasModified);
    // The save's reason follows the plain words.
    std::string text = "Could not save preset file.";
    if (messages != nullptr) {
        CoreUtilities::CMemMessageLog log;
        messages->TakePresetsMessages(log);
        for (const auto& message : log.GetMessages())
            text += std::string("\n") + static_cast<const char*>(message.text);
    }
    ShowPresetError(text.c_str(), "Save Preset Error");
    return false;
}

void CAudioPluginSkinGUI::SavePresetCommand() {
    const CCommandScope scope(*this);
    if (m_presetSavePath.IsEmpty())
        return;
    const Core::CCharString path = m_presetSavePath;
    SavePresetTo(path);
}

void CAudioPluginSkinGUI::SavePresetAsCommand() {
    const CCommandScope scope(*this);
    if (m_connections.GetTable().presetsManager == nullptr)
        return;
    GUI::Dialogs::CFileSaveDialog dialog;
    dialog.SetTitle("Save Preset As");
    ProposeEditorPresetFile(dialog, m_connections.GetTable().dataPaths, m_presetSavePath,
                            m_presetName);
    dialog.AddFileType(kEditorPresetFilesDescription, kEditorPresetFilesPattern);
    dialog.SetDefaultExtension("preset");
    char* chosen = nullptr;
    if (!RunPresetDialog(dialog, chosen,
                         "The preset file was not saved: the plug-in was closed while the file "
                         "was chosen."))
        return;
    const Core::CCharString path(chosen, true);
    SavePresetTo(path);
    if (!scope.IsEditorGone())
        RecordUndoPoint();
}

void CAudioPluginSkinGUI::SaveAsUserDefaultCommand() {
    const CCommandScope scope(*this);
    IPresetsManager* manager = m_connections.GetTable().presetsManager;
    if (manager == nullptr)
        return;
    const bool wasModified = m_modified;
    SetModified(false);
    if (!manager->SaveUserDefaultPreset()) {
        SetModified(wasModified);
        ShowPresetError(UserDefaultSaveError().c_str(), "Save As User Default Error");
    }
    // The box may have seen the editor go.
    if (!scope.IsEditorGone())
        RecordUndoPoint();
}

std::string CAudioPluginSkinGUI::UserDefaultSaveError() const {
    std::string text = "Could not save the user default preset";
    const IAudioPluginDataPath* paths = m_connections.GetTable().dataPaths;
    if (paths == nullptr)
        return text + ".";
    const char* folder = paths->GetUserPresetsFolder();
    System::CPath file(folder);
    file.Append(StateDocument::kDefaultPresetFile);
    text += std::string(" to\n") + file.GetString() + "\n\n";
    if (!System::IsFolder(folder))
        return text + "Its folder does not exist and could not be made.";
    if (System::IsFolder(file.GetString()))
        return text + "A folder of that name is in the way.";
    return text + "The file or its folder cannot be written.";
}

void CAudioPluginSkinGUI::ClearUserDefaultCommand() {
    const CCommandScope scope(*this);
    if (IPresetsManager* manager = m_connections.GetTable().presetsManager)
        manager->DeleteUserDefaultPreset();
}

void CAudioPluginSkinGUI::CopyPresetCommand() {
    const CCommandScope scope(*this);
    Serialization::ISerializable* state = m_connections.GetTable().pluginState;
    if (state == nullptr)
        return;
    Core::CCharString category;
    GetPresetClipboardCategory(category);
    Serialization::CObjectClipboard clipboard(System::GetClipboard());
    clipboard.Clear();
    if (!clipboard.CopyObject(*state, nullptr, category))
        ShowPresetError("Failed to copy preset to clipboard.", "Copy Preset Error");
}

void CAudioPluginSkinGUI::PastePresetCommand() {
    const CCommandScope scope(*this);
    Serialization::ISerializable* state = m_connections.GetTable().pluginState;
    if (state == nullptr)
        return;
    Core::CCharString category;
    GetPresetClipboardCategory(category);
    Serialization::CObjectClipboard clipboard(System::GetClipboard());
    DropEarlierPresetsMessages(m_connections.GetTable().presetsMessages);
    ++m_ownStateLoads;
    const bool pasted = clipboard.PasteObject(*state, nullptr, category);
    --m_ownStateLoads;
    if (!pasted)
        ShowPresetError("Could not paste preset from clipboard.", "Paste Preset Error");
    else
        ShowPresetMessages("Paste Preset");
    if (!scope.IsEditorGone())
        RecordUndoPoint();
}

bool CAudioPluginSkinGUI::CanPastePreset() {
    if (m_connections.GetTable().pluginState == nullptr)
        return false;
    Core::CCharString category;
    GetPresetClipboardCategory(category);
    Serialization::CObjectClipboard clipboard(System::GetClipboard());
    return clipboard.HasObject(nullptr, category);
}

void CAudioPluginSkinGUI::GetPresetClipboardCategory(Core::CCharString& category) const {
    const PluginGUITable& table = m_connections.GetTable();
    category = "Preset_";
    if (table.dataPaths != nullptr) {
        category.Append(table.dataPaths->GetProductIdentifier());
    } else if (table.productInfo != nullptr) {
        category.Append(table.productInfo->GetVendor());
        category.Append("_");
        category.Append(table.productInfo->GetShortName());
        category.Append("_");
    }
}

// The boxes and dialogs of the preset commands run their loops without the editor's lock: the
// host may delete the editor in one of its other windows meanwhile. Each command's scope tells
// afterwards whether the editor is still there.
bool CAudioPluginSkinGUI::RunPresetDialog(GUI::Dialogs::CFileDialog& dialog, char*& chosen,
                                          const char* notSavedText) {
    CModalLock lock(*this);
    Platform::Win::HWND__* owner = GetWindowHandle();
    bool confirmed = false;
    const bool stayed = lock.RunModal([&] { confirmed = dialog.Show(owner, chosen); });
    if (!stayed || !confirmed) {
        delete[] chosen;
        chosen = nullptr;
        // The editor went (its instance closed): nothing of it is touched, but a confirmed save
        // is never dropped unsaid. The box has no owner: the editor's window went too.
        if (!stayed && confirmed && notSavedText != nullptr)
            GUI::ShowErrorMessage(nullptr, notSavedText, "Save Preset Error");
        return false;
    }
    return true;
}

void CAudioPluginSkinGUI::ShowPresetError(const char* text, const char* caption) {
    CModalLock lock(*this);
    Platform::Win::HWND__* owner = GetWindowHandle();
    lock.RunModal([owner, text, caption] { GUI::ShowErrorMessage(owner, text, caption); });
}

void CAudioPluginSkinGUI::ShowPresetMessages(const char* caption) {
    IPresetsMessages* source = m_connections.GetTable().presetsMessages;
    if (source == nullptr)
        return;
    CoreUtilities::CMemMessageLog log;
    source->TakePresetsMessages(log);
    const auto& messages = log.GetMessages();
    if (messages.empty())
        return;
    // A damaged preset may hold many: the box stays readable.
    constexpr std::size_t kShownMessages = 20;
    std::string text = "The preset holds values that were not stored as they are:";
    for (std::size_t i = 0; i < messages.size() && i < kShownMessages; ++i) {
        text += "\n";
        text += static_cast<const char*>(messages[i].text);
    }
    if (messages.size() > kShownMessages)
        text += "\n(" + std::to_string(messages.size() - kShownMessages) + " more)";
    CModalLock lock(*this);
    Platform::Win::HWND__* owner = GetWindowHandle();
    lock.RunModal(
        [owner, &text, caption] { GUI::ShowWarningMessage(owner, text.c_str(), caption); });
}

// The job is the window's alone: the window's invoker runs what is pending as the window goes,
// which may be inside the editor's destruction, so the job holds no part of the editor but its
// token, and records only while the window lives.
void CAudioPluginSkinGUI::RecordUndoPoint() {
    System::CScopedLock lock(m_lock);
    if (m_skinWidget && m_skinWidget->IsCreated())
        PostEditorJob(&CAudioPluginSkinGUI::RunUndoPoint);
}

void CAudioPluginSkinGUI::RunUndoPoint() {
    System::CScopedLock lock(m_lock);
    if (HasWindowOnThisThread())
        RecordUndoState();
}

void CAudioPluginSkinGUI::OnPresetsChanged() {
    System::CScopedLock lock(m_lock);
    const PluginGUITable& table = m_connections.GetTable();
    IPresetsManager* manager = table.presetsManager;
    m_presetSavePath.Clear();
    m_presetFile = manager ? Core::CCharString(manager->GetCurrentPresetFilePath(), true)
                           : Core::CCharString();
    m_relativePresetPath.Clear();
    if (!m_presetFile.IsEmpty()) {
        System::FolderList folders;
        if (const IAudioPluginDataPath* paths = table.dataPaths) {
            for (const char* folder :
                 {paths->GetFactoryPresetsFolder(), paths->GetUserPresetsFolder()}) {
                System::CPath normalized(folder);
                normalized.Normalize();
                folders.emplace_back(normalized.GetString());
            }
        }
        m_relativePresetPath = m_presetFile;
        const int folder = System::MakeRelativeToFolders(folders, m_relativePresetPath);
        if (folder < 0)
            m_relativePresetPath = m_presetFile;
        // A factory preset is never overwritten: "Save As..." proposes a user file instead.
        if (folder != 0)
            m_presetSavePath = m_presetFile;
    }
    m_savePresetAction.SetEnabled(table.guiSettings.stateEnabled && !m_presetSavePath.IsEmpty());
    UpdateRevertEnabled();
    const Core::CCharString name =
        manager ? Core::CCharString(manager->GetProgramName(), true) : Core::CCharString();
    if (name != m_presetName) {
        m_presetName = name;
        m_presetNameChanged.Notify();
    }
    m_presetsChanged.Notify();
}

void CAudioPluginSkinGUI::UpdateRevertEnabled() {
    if (!m_revertPresetAction)
        return;
    // Only a regular file can be loaded again: a folder, pipe or device of that name cannot.
    const bool enabled =
        !m_presetFile.IsEmpty() && m_modified && System::IsRegularFile(m_presetFile);
    m_revertPresetAction->SetEnabledValue(enabled, true);
}

// The two handlers run inside the skin's notifications, under the locks of the objects that
// notify: they reach the widget they listen to without the editor's lock, which the editor holds
// while it loads skins (a lock-order inversion otherwise).
void CAudioPluginSkinGUI::OnSkinModelChanged() {
    if (!m_skinWidget)
        return;
    RequestSkinStateRefresh();
    Serialization::IHistoryManager* history = m_connections.GetTable().historyManager;
    const AppEngine::ISkinUI* skinUI = m_skinWidget->GetSkinUI();
    if (skinUI->IsCapturing() && (history == nullptr || !history->IsRestoringState()) &&
        !m_presetLoading && !m_modified)
        SetModified(true);
    m_stateChanged.Notify();
}

void CAudioPluginSkinGUI::OnSkinStateChanged() {
    if (!m_skinWidget)
        return;
    if (!m_presetLoading && m_skinWidget->GetChangeCounter() > m_changeCountAtLoad && !m_modified)
        SetModified(true);
    m_changeCountAtLoad = 0;
}

} // namespace Tovik::Audio::Plugin
