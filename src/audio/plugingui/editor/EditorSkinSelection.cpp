#include "audio/plugin/AudioPluginDefaultSettings.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "audio/plugingui/editor/GUISettingsDocument.h"
#include "core/ScopedLock.h"
#include "core/files/Files.h"
#include "gui/dialogs/FileDialog.h"
#include "gui/windows/MessageBoxes.h"

namespace Tovik::Audio::Plugin {

namespace {

constexpr const char* kSkinSelectionLoadFailed =
    "Could not load skin. Please choose a valid skin file or cancel to load default.";
constexpr const char* kSkinSelectionChoiceFailed =
    "Could not load skin. Please choose a valid skin file or cancel.";
constexpr const char* kSkinSelectionFactoryFailed =
    "Could not load factory default skin. Please reinstall the software.";

} // namespace

bool CAudioPluginSkinGUI::LoadSkin() {
    CModalLock lock(*this);
    if (!CanBuildSkinNow()) {
        DeferSkinCommand([this] { LoadSkin(); });
        return false;
    }
    // The boxes and dialogs below run the window's messages: a reload posted meanwhile waits
    // for this load instead of building inside it. A host window may delete the editor there:
    // after each, nothing of it is touched once it has gone.
    const CSkinCommandScope scope(*this);
    // A skin standing in for one that failed stays until the user chooses, reloads, zooms back
    // to where the skin it stands for loaded, or the editor opens again.
    if (!m_standIn &&
        (m_useGlobalSkin || m_skinFile.IsEmpty() || !System::FileExists(m_skinFile))) {
        GetGlobalSkinFile(m_skinFile);
        m_useGlobalSkin = true;
    }
    // A zoom or reload of the skin shown: should it fail, whatever stands in for it is for now,
    // not the user's global choice.
    const bool reload = GetSkinWidget().IsSkinPathLoaded(m_skinFile);
    std::unique_ptr<SStandIn> failing;
    if (reload && !m_standIn) {
        failing = std::make_unique<SStandIn>();
        failing->useGlobalSkin = m_useGlobalSkin;
        failing->skinFile = m_skinFile;
        failing->loadedScale = GetSkinWidget().GetZoom();
        GetSkinWidget().GetSkinData().GetModel().GetState(failing->state, nullptr, false);
    }
    // A build's report of a skin that does not load, as each box here, lets the host's windows
    // delete the editor, or close it: the fallbacks then stop with its window, which they would
    // load into and which owns their boxes.
    if (BuildAndLoadSkin(m_parentWindow))
        return true;
    if (lock.IsEditorGone() || !ShowSkinSelectionError(lock, kSkinSelectionLoadFailed))
        return false;
    bool loaded = ChooseSkinFile();
    if (lock.IsEditorGone() || !GetSkinWidget().IsCreated())
        return false;
    const bool chosen = loaded;
    if (!loaded && !m_useGlobalSkin) {
        m_useGlobalSkin = true;
        GetGlobalSkinFile(m_skinFile);
        loaded = BuildAndLoadSkin(m_parentWindow);
    }
    if (lock.IsEditorGone() || (!loaded && !GetSkinWidget().IsCreated()))
        return false;
    if (!loaded) {
        GetFactoryDefaultSkinFile(m_skinFile);
        if (!BuildAndLoadSkin(m_parentWindow)) {
            if (!lock.IsEditorGone())
                ShowSkinSelectionError(lock, kSkinSelectionFactoryFailed);
            return false;
        }
    }
    if (m_useGlobalSkin && (chosen || (!reload && !m_standIn))) {
        // A choice made while following the global skin, or the fallback that replaced a broken
        // global skin at the open, is the global skin from now on.
        Core::CCharString global;
        GetGlobalSkinFile(global);
        if (global != m_skinFile)
            SetGlobalSkinFile(m_skinFile);
    }
    if (!chosen && (failing || m_standIn)) {
        System::CScopedLock settings(m_lock);
        if (failing)
            m_standIn = std::move(failing);
        m_standIn->shownFile = m_skinFile;
    }
    return true;
}

bool CAudioPluginSkinGUI::ChooseSkinFile() {
    CModalLock lock(*this);
    if (!CanBuildSkinNow()) {
        DeferSkinCommand([this] { ChooseSkinFile(); });
        return false;
    }
    const CSkinCommandScope scope(*this);
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.AddFileType("Skin Files (*.xml)", "*.xml");
    for (;;) {
        dialog.SetTitle(m_useGlobalSkin ? "Choose global skin" : "Choose skin for current preset");
        const bool offerFile = !m_skinFile.IsEmpty() && System::FileExists(m_skinFile);
        dialog.SetFileName(offerFile ? static_cast<const char*>(m_skinFile) : nullptr);
        char* chosen = nullptr;
        bool confirmed = false;
        Platform::Win::HWND__* owner = GetSkinWidget().GetHandle();
        if (!lock.RunModal([&] { confirmed = dialog.Show(owner, chosen); })) {
            delete[] chosen;
            return false;
        }
        if (!confirmed)
            return false;
        m_skinFile = GUISettingsDocument::NormalizedSkinPath(Core::CCharString(chosen, true));
        if (BuildAndLoadSkin(m_parentWindow))
            return true;
        if (lock.IsEditorGone() || !ShowSkinSelectionError(lock, kSkinSelectionChoiceFailed))
            return false;
    }
}

Core::CCharString CAudioPluginSkinGUI::GetSkinFile() const {
    System::CScopedLock lock(m_lock);
    return m_skinFile;
}

const char* CAudioPluginSkinGUI::GetSkinFileForSkin() const {
    System::CScopedLock lock(m_lock);
    m_skinFileForSkin = m_skinFile;
    return m_skinFileForSkin;
}

void CAudioPluginSkinGUI::DropStandIn() {
    System::CScopedLock lock(m_lock);
    m_standIn.reset();
}

void CAudioPluginSkinGUI::RetryStoodInSkin() {
    System::CScopedLock lock(m_lock);
    m_skinFile = m_standIn->skinFile;
    m_useGlobalSkin = m_standIn->useGlobalSkin;
    // Rebuilt even where the file shown is that one: the build applies the kept values.
    m_forceFullReload = true;
}

void CAudioPluginSkinGUI::SetGlobalSkinFile(const char* path) {
    System::CScopedLock lock(m_lock);
    if (IAudioPluginDefaultSettings* settings = m_connections.GetTable().defaultSettings) {
        settings->SetSkinFile(path);
        settings->Save();
    }
}

void CAudioPluginSkinGUI::SelectSkinFile(const char* path) {
    CModalLock lock(*this);
    const Core::CCharString file = GUISettingsDocument::NormalizedSkinPath(path);
    if (!CanBuildSkinNow()) {
        DeferSkinCommand([this, file] { SelectSkinFile(file); });
        return;
    }
    const CSkinCommandScope scope(*this);
    // The skin a stand-in stands for, chosen again: tried with its kept values. The preset's
    // choice changes only where it followed the global skin.
    if (m_standIn && m_standIn->skinFile == file) {
        const bool choiceChanged = m_standIn->useGlobalSkin;
        RetryStoodInSkin();
        m_useGlobalSkin = false;
        if (!LoadSkin() || lock.IsEditorGone() || !choiceChanged)
            return;
        SetModified(true);
        RecordUndoState();
        return;
    }
    DropStandIn();
    if (!m_useGlobalSkin && m_skinFile == file && m_skinWidget &&
        m_skinWidget->IsSkinLoaded(file, GetSkinLoadScale()))
        return;
    m_skinFile = file;
    m_useGlobalSkin = false;
    if (!LoadSkin() || lock.IsEditorGone())
        return;
    SetModified(true);
    RecordUndoState();
}

void CAudioPluginSkinGUI::LoadSkinFromDialog() {
    CModalLock lock(*this);
    if (!CanBuildSkinNow()) {
        DeferSkinCommand([this] { LoadSkinFromDialog(); });
        return;
    }
    const CSkinCommandScope scope(*this);
    DropStandIn();
    const Core::CCharString rememberedFile = m_skinFile;
    const bool rememberedUseGlobal = m_useGlobalSkin;
    m_useGlobalSkin = false;
    const bool chosen = ChooseSkinFile();
    if (lock.IsEditorGone())
        return;
    if (chosen) {
        m_useGlobalSkin = false;
        SetModified(true);
        RecordUndoState();
        return;
    }
    // Cancelled: the preset keeps its choice. A failed choice unloaded the skin shown, which
    // comes back.
    m_useGlobalSkin = rememberedUseGlobal;
    if (m_skinFile != rememberedFile) {
        m_skinFile = rememberedFile;
        LoadSkin();
    }
}

void CAudioPluginSkinGUI::UseGlobalSkin() {
    CModalLock lock(*this);
    // A stand-in follows the global skin for now only: the preset's choice may be its own skin.
    if (m_useGlobalSkin && !m_standIn)
        return;
    if (!CanBuildSkinNow()) {
        DeferSkinCommand([this] { UseGlobalSkin(); });
        return;
    }
    const CSkinCommandScope scope(*this);
    // Standing in for the global skin: that skin tried again, with its kept values.
    if (m_standIn && m_standIn->useGlobalSkin) {
        RetryStoodInSkin();
        LoadSkin();
        return;
    }
    const bool stoodIn = m_standIn != nullptr;
    DropStandIn();
    m_useGlobalSkin = true;
    const Core::CCharString before = m_skinFile;
    GetGlobalSkinFile(m_skinFile);
    if (m_skinFile == before && !stoodIn)
        return;
    if (m_skinFile != before)
        LoadSkin();
    if (lock.IsEditorGone())
        return;
    SetModified(true);
    RecordUndoState();
}

void CAudioPluginSkinGUI::SaveAsGlobalSkin() {
    System::CScopedLock lock(m_lock);
    IAudioPluginDefaultSettings* settings = m_connections.GetTable().defaultSettings;
    if (settings == nullptr)
        return;
    m_standIn.reset();
    // Only leaving the preset's own skin changes the preset: a preset that follows the global
    // skin already keeps the mark it has.
    if (!m_useGlobalSkin)
        SetModified(true);
    m_useGlobalSkin = true;
    char* stored = nullptr;
    settings->GetSkinFile(stored);
    if (m_skinFile != Core::CCharString(stored, true)) {
        settings->SetSkinFile(m_skinFile);
        settings->Save();
    }
}

void CAudioPluginSkinGUI::ReloadSkin() {
    System::CScopedLock lock(m_lock);
    // A reload is of the skin the user chose: the one a stand-in stands for, with its values.
    if (m_standIn)
        RetryStoodInSkin();
    m_forceFullReload = true;
    ScheduleSkinReload();
}

void CAudioPluginSkinGUI::ChangeSkinFile(const char* path) {
    System::CScopedLock lock(m_lock);
    if (ReplaceSkinFile(path))
        RecordUndoState();
}

bool CAudioPluginSkinGUI::ReplaceSkinFile(const char* path) {
    const Core::CCharString file = GUISettingsDocument::NormalizedSkinPath(path);
    if (m_skinFile == file)
        return false;
    m_standIn.reset();
    m_skinFile = file;
    m_useGlobalSkin = false;
    SetModified(true);
    return true;
}

// Called only while the editor is there (its callers check the lock first: a member call on an
// editor that went is itself the fault).
bool CAudioPluginSkinGUI::ShowSkinSelectionError(CModalLock& lock, const char* text) {
    // A build that failed because the host closed the window says nothing of the skin.
    if (lock.IsEditorGone() || !GetSkinWidget().IsCreated())
        return false;
    Platform::Win::HWND__* owner = GetSkinWidget().GetHandle();
    return lock.RunModal([owner, text] { GUI::ShowErrorMessage(owner, text, "Error"); }) &&
           GetSkinWidget().IsCreated();
}

} // namespace Tovik::Audio::Plugin
