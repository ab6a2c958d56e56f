/*
 * Opens, relocates and shows the hosted plug-in: dialogs choose a plug-in or preset file, and the
 * editor window is kept in step with parameters for visibility and position. A chosen plug-in
 * becomes a new value of the writable property, while presets go straight to the plug-in's own
 * loader or saver. The slot or the plug-in may vanish while a file dialog is open, so a mark taken
 * before it is compared afterwards. Parameters are written with the matching reaction switched
 * off, since window and parameters would otherwise answer each other. The window object outlives
 * its native window and is reused.
 */
#include "audio/pluginhost/actions/LoadAudioPluginAction.h"

#include "audio/plugin/AudioPlugin.h"
#include "audio/plugingui/editor/GenericPluginEditor.h"
#include "audio/pluginhost/HostedPluginMessages.h"
#include "audio/pluginhost/scan/PluginScanner.h"
#include "audio/pluginhost/vst/VSTPluginPropertyValue.h"
#include "audio/pluginhost/vst3/VST3PluginPropertyValue.h"
#include "audio/pluginhost/windows/PluginEditorWindow.h"
#include "core/files/FileLoader.h"
#include "core/files/Files.h"
#include "core/files/FolderPaths.h"
#include "core/log/MemMessageLog.h"
#include "core/runtime/DynamicPropertyValueLoader.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/CustomPropertyFiles.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "gui/WidgetInterfaces.h"
#include "gui/dialogs/FileDialog.h"
#include "gui/windows/MessageBoxes.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowPlacement.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace Tovik::Audio::PluginHost {

namespace {

// A position parameter's value as a screen coordinate: rounded half away from zero; a value
// that is not finite or leaves the int range means no position.
int LoadPluginEditorCoordinate(const DataModel::ICaptureParam& param) {
    const double value = param.GetValue();
    // Checked before the cast, because converting a NaN, an infinity or a double beyond the int
    // range to int is undefined behaviour in C++.
    if (!std::isfinite(value) || value < double(INT_MIN) || value > double(INT_MAX))
        return CLoadAudioPluginAction::kNoEditorPosition;
    // For example 100.5 becomes 101 and -100.5 becomes -101, where a bare cast would cut them to
    // 100 and -100.
    const double rounded = std::round(value);
    if (rounded < double(INT_MIN) || rounded > double(INT_MAX))
        return CLoadAudioPluginAction::kNoEditorPosition;
    return static_cast<int>(rounded);
}

constexpr const char* kPresetNotSavedText =
    "The preset file was not saved: the plug-in was closed while the file was chosen.";

// Why a preset file the plug-in's saver did not write is not there: what the file system tells
// of its place first, else the plug-in's part (the saver writes whatever state it is given).
std::string PresetSaveFailureReason(const char* path) {
    namespace fs = std::filesystem;
    // Passing an error code keeps the file system queries from throwing; a query that fails simply
    // answers false.
    std::error_code error;
    const fs::path file(path);
    // A bare file name such as "lead.fxp" has no parent path, so the current folder is the one
    // examined.
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (fs::is_directory(file, error))
        return "A folder of that name is in the way.";
    if (!fs::is_directory(folder, error))
        return "Its folder does not exist.";
    // Creating a file in a folder takes both write and search permission on it, hence the two
    // flags together.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "Its folder cannot be written.";
    return "The plug-in did not give a state to save.";
}

// Why a preset file the plug-in's loader did not take was refused.
std::string PresetLoadFailureReason(const char* path) {
    // Called after the loader has already failed, so the file system is asked first and the
    // plug-in is named as the cause only when the file is there and readable.
    if (!System::IsRegularFile(path) || ::access(path, R_OK) != 0)
        return "The file cannot be read.";
    return "The file is no preset of this plug-in, or the plug-in refused it.";
}

// The path a file dialog answered, deleted with this object; empty when it was cancelled.
class CLoadPluginChosenPath {
public:
    bool Ask(GUI::Dialogs::CFileDialog& dialog, const GUI::IWidget* owner) {
        char* path = nullptr;
        const bool chosen = dialog.Show(owner, path);
        // Ownership is taken whether or not the dialog was confirmed, so a path handed out with a
        // cancelled dialog is freed too. Asking again frees the previous path, and Get() stays
        // valid as long as this object lives.
        m_path.reset(path);
        return chosen && path;
    }
    const char* Get() const { return m_path.get(); }

private:
    std::unique_ptr<char[]> m_path;
};

} // namespace

// Loading.

void CLoadAudioPluginAction::OpenVSTPluginFile() {
    // The named local keeps the folder's characters alive for as long as the dialog uses the
    // pointer.
    const Core::CCharString folder = GetFirstVSTFolder();
    OpenPluginFile(folder, "*.dll", "VST");
}

void CLoadAudioPluginAction::OpenVST3PluginFile() {
    OpenPluginFile(VST3Host::GetDefaultVST3Folder(), "*.vst3", "VST3");
}

Core::CCharString CLoadAudioPluginAction::GetFirstVSTFolder() const {
    System::FolderList folders;
    // The user's path string takes precedence and the default folder stands in when there is no
    // such string. The list is split at ';', so with two folders given the dialog starts in the
    // first; an empty list gives an empty folder name.
    System::AddFoldersFromList(
        folders, m_vstPathString ? m_vstPathString->GetValue() : VSTHost::GetDefaultVST2Folder(),
        ';');
    return folders.empty() ? Core::CCharString() : folders.front();
}

// Lets the user choose a plug-in file, turns it into a property value through the loader
// registered for its extension, and writes that value to the property. The settings that belonged
// to the previous plug-in are reset just before the write. Without a writable property there is
// nothing to load into, so no dialog appears.
void CLoadAudioPluginAction::OpenPluginFile(const char* folder, const char* pattern,
                                            const char* typeName) {
    if (!m_propertyWritable)
        return;
    GUI::Dialogs::CFileOpenDialog dialog;
    std::string title = std::string("Open ") + typeName + " (64-bit)";
    dialog.SetTitle(title.c_str());
    dialog.SetFileMustExist(true);
    dialog.SetInitialDirectory(folder);
    dialog.AddFileType((std::string(typeName) + " Plug-In").c_str(), pattern);
    CLoadPluginChosenPath path;
    // Remembered before the dialog, whose modal loop lets other code run; a different mark
    // afterwards means that the members used below may no longer belong to the same slot.
    const unsigned link = m_linkMark;
    // Unlinked inside the dialog: the slot it would load into went.
    if (!path.Ask(dialog, m_hostWidget) || m_linkMark != link)
        return;

    // The loader is named after the file name's extension, as for every custom property file.
    DataModel::TCustomPropertyFileHandler<DataModel::Objects::IDynamicPropertyValueLoader> loader(
        m_propertyWritable->GetInfo(), path.Get(), "_file_loader");
    if (!loader)
        return;
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(loader->Load(path.Get()));
    // Choosing the plug-in that is already loaded stops here, so its mapping, bypass, custom name
    // and colours are not reset.
    if (!value || value->IsEqual(m_propertyWritable->GetValue()))
        return;

    // From here to the colours the old plug-in's settings are cleared, ahead of the new value. A
    // custom name left standing would win over the new product name in UpdatePluginName.
    MapParameter(-1);
    if (m_bypassParam && IsAlive()) {
        m_bypassParam->BeginCapture();
        m_bypassParam->SetValue(0.0);
        m_bypassParam->EndCapture();
    }
    if (m_customNameString)
        m_customNameString->SetValue("");
    // Entries may be null, so the loop skips them; the others go back to the default their own
    // info gives.
    for (DataModel::ICaptureParam* color : m_colorParams) {
        if (!color)
            continue;
        color->BeginCapture();
        color->SetValue(color->GetInfo().GetDefault());
        color->EndCapture();
    }
    m_propertyWritable->BeginCapture();
    m_propertyWritable->SetValue(*value);
    m_propertyWritable->EndCapture();
    // A window that exists by now shows that the new plug-in loaded and opened its editor.
    // Otherwise ReportLoadError tries to open the editor and, when no plug-in is there, shows the
    // message box.
    if (!m_editorWindow || !m_editorWindow->IsCreated())
        ReportLoadError(true, true);
}

// Relocation.

template <class Value>
void CLoadAudioPluginAction::RelocatePlugin(const char* folder, const char* typeName,
                                            const char* pattern) {
    if (!m_propertyWritable)
        return;
    const auto* current = static_cast<const Value*>(
        m_propertyWritable->GetValue().GetConstInterface(Value::ClassGUID));
    if (!current)
        return;
    // Relocation is tried on a copy, so refused files leave the property untouched; it is written
    // once, after a file was accepted.
    Value copy(*current);
    const std::string name = std::string(copy.GetPluginName()) + " (64-bit)";
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.SetTitle(("Locate " + name).c_str());
    dialog.SetFileMustExist(true);
    dialog.SetInitialDirectory(folder);
    dialog.AddFileType((std::string(typeName) + " Plug-In (64-bit)").c_str(), pattern);
    const std::string error =
        "Could not reload \"" + name + "\" from this file.\n\nPlease select a compatible plug-in.";
    // Unlinked inside the dialog or the box: the slot it would relocate went.
    const unsigned link = m_linkMark;
    for (;;) {
        CLoadPluginChosenPath path;
        if (!path.Ask(dialog, m_hostWidget) || m_linkMark != link)
            return;
        if (copy.Relocate(path.Get()))
            break;
        // The box runs a modal loop of its own, which is why the mark is compared again after it
        // and not just after the dialog.
        if (m_hostWidget)
            GUI::ShowErrorMessage(GetMessageOwner(), error.c_str(), "Error Relocating the Plug-In");
        if (m_linkMark != link)
            return;
    }
    m_propertyWritable->BeginCapture();
    m_propertyWritable->SetValue(copy);
    m_propertyWritable->EndCapture();
}

void CLoadAudioPluginAction::RelocateVSTPlugin() {
    const Core::CCharString folder = GetFirstVSTFolder();
    RelocatePlugin<VSTHost::CVSTPluginPropertyValue>(folder, "VST", "*.dll");
}

void CLoadAudioPluginAction::RelocateVST3Plugin() {
    RelocatePlugin<VST3Host::CVST3PluginPropertyValue>(VST3Host::GetDefaultVST3Folder(), "VST3",
                                                       "*.vst3");
}

// Preset files.

Plugin::IAudioPlugin* CLoadAudioPluginAction::GetValuePlugin() const {
    if (!m_property)
        return nullptr;
    const auto* value = static_cast<const IAudioPluginPropertyValue*>(
        m_property->GetValue().GetConstInterface(IAudioPluginPropertyValue::InterfaceGUID));
    PluginItem* holder = value ? value->GetPlugin() : nullptr;
    return holder ? holder->Get() : nullptr;
}

namespace {

// The dialog's start (the last preset file while it exists, else the handler's folder) and the
// handler's file type.
void LoadPluginPrepareDialog(GUI::Dialogs::CFileDialog& dialog, const Core::CCharString& last,
                             const char* filter, const char* folder) {
    // The remembered file is tested each time because it may have been deleted or moved since;
    // then the dialog falls back to the default folder.
    if (!last.IsEmpty() && System::FileExists(last))
        dialog.SetFileName(last);
    else
        dialog.SetInitialDirectory(folder);
    // The pattern serves as its own label, so a filter "*.fxp" is also what the user reads in the
    // type list.
    if (filter)
        dialog.AddFileType(filter, filter);
}

} // namespace

// Hands a chosen file to the loader that the plug-in supplies; a plug-in without one gets no
// dialog. The undo step is recorded after a successful load, so a refused file leaves none behind.
void CLoadAudioPluginAction::OpenPresetFile() {
    Plugin::IAudioPlugin* plugin = GetValuePlugin();
    System::IFileLoader* loader = plugin ? plugin->GetPresetFileLoader() : nullptr;
    if (!loader)
        return;
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.SetTitle("Open Preset File");
    dialog.SetFileMustExist(true);
    LoadPluginPrepareDialog(dialog, m_lastPresetFilePath, loader->GetFileFilter(),
                            loader->GetDefaultFolder());
    CLoadPluginChosenPath path;
    // ReleasePlugin raises this mark, so an unchanged value after the dialog means that plugin and
    // loader still point to living objects.
    const unsigned held = m_pluginMark;
    // The loader is the plug-in's: let go inside the dialog, it went with it.
    if (!path.Ask(dialog, m_hostWidget) || m_pluginMark != held)
        return;
    // The file is the one to start from, loaded or not.
    m_lastPresetFilePath = path.Get();
    if (loader->Load(path.Get())) {
        RecordChoiceUndoStep();
        return;
    }
    const std::string text = std::string("Could not load the preset file\n") + path.Get() + "\n\n" +
                             PresetLoadFailureReason(path.Get());
    GUI::ShowErrorMessage(GetMessageOwner(), text.c_str(), "Load Preset Error");
}

// The counterpart of OpenPresetFile, with one difference: when the plug-in goes away during the
// dialog, a confirmed save is answered with a message, while a cancelled one stays silent.
void CLoadAudioPluginAction::SavePresetFile() {
    Plugin::IAudioPlugin* plugin = GetValuePlugin();
    System::IFileSaver* saver = plugin ? plugin->GetPresetFileSaver() : nullptr;
    if (!saver)
        return;
    GUI::Dialogs::CFileSaveDialog dialog;
    dialog.SetTitle("Save Preset File");
    const char* filter = saver->GetFileFilter();
    if (filter) {
        // Derives the default extension from the first pattern: "*.fxp;*.fxb" is cut at the ';' to
        // "*.fxp" and then loses its "*." to give "fxp". Without a ';' the whole filter is kept,
        // and a pattern that does not begin with "*." passes unchanged.
        std::string extension(filter);
        extension = extension.substr(0, extension.find(';'));
        if (extension.rfind("*.", 0) == 0)
            extension.erase(0, 2);
        dialog.SetDefaultExtension(extension.c_str());
    }
    LoadPluginPrepareDialog(dialog, m_lastPresetFilePath, filter, saver->GetDefaultFolder());
    CLoadPluginChosenPath path;
    const unsigned held = m_pluginMark;
    // Tested apart from the mark below, so that a cancelled dialog ends without any message.
    if (!path.Ask(dialog, m_hostWidget))
        return;
    // The saver is the plug-in's: let go inside the dialog, it went with it, and the user who
    // confirmed a save is told that nothing was written.
    if (m_pluginMark != held) {
        GUI::ShowErrorMessage(GetMessageOwner(), kPresetNotSavedText, "Save Preset Error");
        return;
    }
    m_lastPresetFilePath = path.Get();
    if (saver->Save(path.Get()))
        return;
    const std::string text = std::string("Could not save the preset file\n") + path.Get() + "\n\n" +
                             PresetSaveFailureReason(path.Get());
    GUI::ShowErrorMessage(GetMessageOwner(), text.c_str(), "Save Preset Error");
}

// The load error.

Platform::Win::HWND CLoadAudioPluginAction::GetMessageOwner() const {
    return m_hostWidget ? GUI::GetTopLevelWindowHandle(*m_hostWidget) : nullptr;
}

// Shows or hides the editor first and ends there if a plug-in is loaded. Otherwise the property's
// value supplies the name and path for the message. The box needs a host widget, and a property
// without a hosted plug-in value has nothing to report.
void CLoadAudioPluginAction::ReportLoadError(bool show, bool updateShowParam) {
    ShowPluginEditor(show, updateShowParam);
    if (m_plugin && m_plugin->Get())
        return;
    const IAudioPluginPropertyValue* value =
        m_property ? static_cast<const IAudioPluginPropertyValue*>(
                         m_property->GetValue().GetConstInterface(
                             IAudioPluginPropertyValue::InterfaceGUID))
                   : nullptr;
    if (!value || !m_hostWidget)
        return;
    const std::string name(value->GetPluginName());
    const std::string caption = "Error Loading " + name;
    std::string text;
    const char* file = nullptr;
    const DataModel::Objects::IDynamicPropertyValue& stored = m_property->GetValue();
    // The value's class decides the wording: a VST value names its library path and mentions the
    // directory preference, while other kinds name the plug-in. VST3 values still supply their
    // module path, which the scanner lookup below needs.
    if (const auto* vst = static_cast<const VSTHost::CVSTPluginPropertyValue*>(
            stored.GetConstInterface(VSTHost::CVSTPluginPropertyValue::ClassGUID))) {
        file = vst->GetLibraryPath();
        text = std::string("Could not load the following plug-in:\n") + (file ? file : "") +
               "\n\nPlease check that your VST plug-in is properly installed and " + "64-bit " +
               "Intel " +
               "compatible.\n\nYou may also want to verify your VST plug-ins directory in the "
               "preferences.";
    } else {
        if (const auto* vst3 = static_cast<const VST3Host::CVST3PluginPropertyValue*>(
                stored.GetConstInterface(VST3Host::CVST3PluginPropertyValue::ClassGUID)))
            file = vst3->GetModulePath();
        text = "Could not load the following plug-in:\n" + name +
               "\n\nPlease check that your plug-in is properly installed and " + "64-bit " +
               "Intel " + "compatible.\n";
    }
    // A library that the scanner refused says why.
    std::string reason;
    // With no path, or an empty one, the scanner is not asked, and a refusal without a reason adds
    // nothing to the text.
    if (file && *file && CPluginScanner::Get().IsRefused(file, &reason) && !reason.empty())
        text += "\n\n" + reason;
    GUI::ShowInformationMessage(GetMessageOwner(), text.c_str(), caption.c_str());
}

void CLoadAudioPluginAction::ShowHostedPluginMessages() {
    IHostedPluginMessages* source = GetHostedPluginMessages(m_plugin ? m_plugin->Get() : nullptr);
    if (!source)
        return;
    CoreUtilities::CMemMessageLog log;
    source->TakeHostedPluginMessages(log);
    std::string text;
    // The separator goes in front of later messages only, so two messages "A" and "B" become "A",
    // a blank line, then "B".
    for (const auto& message : log.GetMessages())
        text += (text.empty() ? "" : "\n\n") + std::string(message.text);
    // Taken before the box: a timer tick inside its modal loop finds nothing more to show.
    if (!text.empty())
        GUI::ShowErrorMessage(GetMessageOwner(), text.c_str(), "Error Processing the Plug-In");
}

// The editor window.

void CLoadAudioPluginAction::ShowPluginEditor(bool show, bool updateShowParam) {
    const bool loaded = m_plugin && m_plugin->Get();
    if (loaded) {
        if (show && m_hostWidget)
            OpenEditorWindow();
        else if (m_editorWindow)
            m_editorWindow->DestroySystemObject();
    }
    if (m_showEditorParam && updateShowParam)
        WriteShowEditorParam(show && loaded ? 1.0 : 0.0);
}

// Turns the reaction off during the write, so OnShowEditorParamChanged returns early instead of
// opening or closing the window again. The former state is put back rather than plain true, which
// keeps nested writes quiet. The caller must have checked that m_showEditorParam is not null.
void CLoadAudioPluginAction::WriteShowEditorParam(double value) {
    const bool reaction = m_showEditorReaction;
    m_showEditorReaction = false;
    m_showEditorParam->BeginCapture();
    m_showEditorParam->SetValue(value);
    m_showEditorParam->EndCapture();
    m_showEditorReaction = reaction;
}

void CLoadAudioPluginAction::OpenEditorWindow() {
    Plugin::IAudioPlugin* plugin = m_plugin ? m_plugin->Get() : nullptr;
    if (!plugin)
        return;
    // Listeners are attached once, together with the creation of the object; DeleteEditorWindow
    // takes them off. Later openings reuse the object and just give it an editor again.
    if (!m_editorWindow) {
        m_editorWindow = new CPluginEditorWindow(m_hostWidget);
        m_editorWindow->GetClosedByUserEvent().AddListener(&m_editorClosedListener);
        m_editorWindow->GetMovedEvent().AddListener(&m_editorMovedListener);
        m_editorWindow->SetTitlePrefix(m_displayPrefix);
    }
    ShowEditorInWindow(*plugin);
}

// Fills the existing window object with the plug-in's editor and brings it up. The window is
// hidden while editor, order, position and title change, so the user does not see the steps
// between. m_editorWindow must not be null.
void CLoadAudioPluginAction::ShowEditorInWindow(Plugin::IAudioPlugin& plugin) {
    m_editorWindow->SetVisible(false);
    bool autoScale = false;
    if (m_propertyWritable) {
        if (const auto* scaling = static_cast<const IPluginEditorScaling*>(
                m_propertyWritable->GetValue().GetConstInterface(
                    IPluginEditorScaling::InterfaceGUID)))
            autoScale = scaling->IsAutoScaleEditor();
    }
    // Moves caused by setting the editor or raising the window are not the user's, and
    // OnEditorWindowMoved would store them as the position. The listener returns before
    // UpdateEditorPosition, which does its own removing and adding.
    m_editorWindow->GetMovedEvent().RemoveListener(&m_editorMovedListener);
    if (m_hostWidget)
        m_editorWindow->SetEditor(GetPluginEditor(&plugin), plugin.GetProductInfo(), *m_hostWidget,
                                  autoScale);
    else
        m_editorWindow->SetEditor(GetPluginEditor(&plugin), plugin.GetProductInfo(), nullptr,
                                  autoScale);
    ApplyAlwaysOnTop();
    m_editorWindow->GetMovedEvent().AddListener(&m_editorMovedListener);
    UpdateEditorPosition();
    // Without a custom name the window keeps the title prefix it already has.
    if (m_customNameString) {
        const char* custom = m_customNameString->GetValue();
        if (custom && *custom)
            SetEditorTitle();
    }
    m_editorWindow->SetVisible(IsAlive());
}

// Any value other than 0 counts as on; without the parameter the window is merely brought to the
// front. Callers make sure that the window exists.
void CLoadAudioPluginAction::ApplyAlwaysOnTop() {
    if (m_alwaysOnTopParam && m_alwaysOnTopParam->GetValue() != 0.0)
        m_editorWindow->MakeTopMost();
    else
        m_editorWindow->BringToFront();
}

void CLoadAudioPluginAction::SetEditorTitle() {
    if (!m_editorWindow)
        return;
    // Starts from the display prefix each time, so repeated calls do not pile up names. With the
    // prefix "Rack: " and the custom name "Lead" the result is "Rack: Lead / ".
    Core::CCharString title(m_displayPrefix);
    if (m_customNameString) {
        const char* custom = m_customNameString->GetValue();
        if (custom && *custom) {
            title.Append(custom);
            title.Append(" / ");
        }
    }
    m_editorWindow->SetTitlePrefix(title);
}

// Prefers the plug-in's own editor. The generic one needs a skin file, so without a skin path the
// answer is null. It is built on first use and kept until ReleasePlugin deletes it, so it does not
// carry over to the next plug-in.
Plugin::IPluginEditor* CLoadAudioPluginAction::GetPluginEditor(Plugin::IAudioPlugin* plugin) {
    if (!plugin)
        return nullptr;
    if (Plugin::IPluginEditor* own = plugin->GetEditor())
        return own;
    if (m_genericEditorSkinPath.IsEmpty())
        return nullptr;
    if (!m_genericEditor) {
        // A zoom that is no finite factor above 0 leaves the generic editor at its own scale.
        const double zoom = m_zoom ? m_zoom->GetValue() / 100.0 : 1.0;
        m_genericEditor = new Plugin::CGenericPluginEditor(plugin, zoom);
        m_genericEditor->SetSkinFile(m_genericEditorSkinPath);
    }
    return &m_genericEditor->GetEditor();
}

void CLoadAudioPluginAction::DeleteEditorWindow() {
    if (!m_editorWindow)
        return;
    // Both listeners come off before the native window goes, so that tearing it down cannot write
    // position or visibility parameters. The pointer is cleared at the end, and OpenEditorWindow
    // then builds a new object.
    m_editorWindow->GetClosedByUserEvent().RemoveListener(&m_editorClosedListener);
    m_editorWindow->GetMovedEvent().RemoveListener(&m_editorMovedListener);
    m_editorWindow->DestroySystemObject();
    delete m_editorWindow;
    m_editorWindow = nullptr;
}

// The editor window's position.

void CLoadAudioPluginAction::UpdateEditorPosition() {
    if (!m_editorWindow || !IsAlive())
        return;
    const Core::C2DPoint current = m_editorWindow->GetPosition();
    Core::C2DPoint target = current;
    if (m_editorHPositionParam)
        target.x = LoadPluginEditorCoordinate(*m_editorHPositionParam);
    if (m_editorVPositionParam)
        target.y = LoadPluginEditorCoordinate(*m_editorVPositionParam);
    // Fitting to the screen is left out while a coordinate is unknown, as kNoEditorPosition is a
    // marker and not a place.
    if (m_editorHPositionParam && target.x != kNoEditorPosition &&
        (!m_editorVPositionParam || target.y != kNoEditorPosition))
        target = GUI::ConstrainToScreen(Core::C2DRectangle(target, m_editorWindow->GetSize()));
    if (target == current)
        return;
    // With the listener off, a position that was fitted to the screen is not written back, so the
    // parameters keep the values they had.
    m_editorWindow->GetMovedEvent().RemoveListener(&m_editorMovedListener);
    if (target.x == kNoEditorPosition || target.y == kNoEditorPosition)
        GUI::CenterWindow(*m_editorWindow);
    else
        m_editorWindow->SetPosition(target);
    m_editorWindow->GetMovedEvent().AddListener(&m_editorMovedListener);
}

void CLoadAudioPluginAction::OnEditorWindowMoved() {
    if (!m_editorWindow)
        return;
    const Core::C2DPoint position = m_editorWindow->GetPosition();
    // Detached while writing, so that the window is not moved back.
    const std::pair<DataModel::ICaptureParam*, int> writes[2] = {
        {m_editorHPositionParam, position.x}, {m_editorVPositionParam, position.y}};
    // Both parameters are detached before the first write and attached again after the last.
    // Otherwise the window could be moved to a new horizontal position paired with the old
    // vertical one.
    for (const auto& [param, value] : writes)
        if (param)
            param->GetValueChangedEvent().RemoveListener(&m_positionListener);
    for (const auto& [param, value] : writes) {
        if (!param)
            continue;
        param->BeginCapture();
        param->SetValue(value);
        param->EndCapture();
    }
    for (const auto& [param, value] : writes)
        if (param)
            param->GetValueChangedEvent().AddListener(&m_positionListener);
}

void CLoadAudioPluginAction::OnEditorWindowClosed() {
    if (!m_showEditorParam)
        return;
    // The window is already closing, so the reaction to the parameter stays off during this write
    // and then returns to its former state. The bracket, where there is one, opens before the
    // parameter's capture and ends after it, enclosing the whole change.
    const bool reaction = m_showEditorReaction;
    m_showEditorReaction = false;
    if (m_editorChangeBracket)
        m_editorChangeBracket->BeginCapture();
    m_showEditorParam->BeginCapture();
    m_showEditorParam->SetValue(0.0);
    m_showEditorParam->EndCapture();
    if (m_editorChangeBracket)
        m_editorChangeBracket->EndCapture();
    m_showEditorReaction = reaction;
}

void CLoadAudioPluginAction::OnShowEditorParamChanged() {
    // Writes made by this class come with the reaction off and end here. Without a loaded plug-in
    // there is no editor to open or close.
    if (!m_showEditorParam || !m_showEditorReaction || !m_plugin || !m_plugin->Get())
        return;
    if (m_showEditorParam->GetValue() != 0.0 && m_hostWidget)
        OpenEditorWindow();
    else if (m_editorWindow)
        m_editorWindow->DestroySystemObject();
}

// The host widget's native window.

void CLoadAudioPluginAction::OnHostWindowCreated() {
    Plugin::IAudioPlugin* plugin = m_plugin ? m_plugin->Get() : nullptr;
    // Refills a window object that already exists; a first opening goes through OpenEditorWindow
    // instead.
    if (m_editorWindow && m_hostWidget && IsEditorRequested() && plugin)
        ShowEditorInWindow(*plugin);
}

// Destroys just the native window. The object stays and the show parameter is not written here, so
// OnHostWindowCreated still has a window to fill.
void CLoadAudioPluginAction::OnHostWindowDestroyed() {
    if (m_editorWindow)
        m_editorWindow->DestroySystemObject();
}

void CLoadAudioPluginAction::OnHostWindowChanged() {
    const bool open = m_editorWindow && m_editorWindow->IsCreated();
    // An editor that is wanted but not open is opened now, and the parameter then tells whether a
    // plug-in was there to show. The rest of the method deals with a window that is already open.
    if (IsEditorRequested() && !open) {
        const bool loaded = m_plugin && m_plugin->Get();
        if (loaded) {
            if (m_hostWidget)
                OpenEditorWindow();
            else if (m_editorWindow)
                m_editorWindow->DestroySystemObject();
        }
        if (m_showEditorParam)
            WriteShowEditorParam(loaded ? 1.0 : 0.0);
        return;
    }
    if (!open || !m_hostWidget)
        return;
    Platform::Win::HWND parent = m_hostWidget->GetParentHandle();
    if (!parent)
        return;
    // Gives the open window its new owner. As in ShowEditorInWindow, the moved listener is off
    // while owner and order change, and back on before the position is applied.
    m_editorWindow->GetMovedEvent().RemoveListener(&m_editorMovedListener);
    m_editorWindow->SetOwnerHandle(parent);
    ApplyAlwaysOnTop();
    m_editorWindow->GetMovedEvent().AddListener(&m_editorMovedListener);
    UpdateEditorPosition();
    m_editorWindow->SetVisible(IsAlive());
}

} // namespace Tovik::Audio::PluginHost
