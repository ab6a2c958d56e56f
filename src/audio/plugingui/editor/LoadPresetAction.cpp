/*
 * Keeps what a skin's attributes say about a preset and turns it into a path as late as possible.
 * The constructor copies and normalises the attribute values, and Link supplies the invoker that
 * Execute needs to queue the member command. When that command runs, Load asks GetFileToLoad for
 * the path and passes it to the editor together with the context.
 */
#include "audio/plugingui/editor/LoadPresetAction.h"

#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "core/files/Path.h"
#include "core/text/NamedAttributes.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

namespace Tovik::Audio::Plugin {

namespace {

// Null counts as an empty path, so callers may pass an absent attribute straight in.
Core::CCharString NormalizedPresetPath(const char* path) {
    System::CPath normalized(path != nullptr ? path : "");
    normalized.Normalize();
    return normalized.GetString();
}

} // namespace

CLoadPresetAction::CLoadPresetAction(CAudioPluginSkinGUI& editor,
                                     const Containers::IConstNamedAttributes& attributes)
    : m_loadCommand(this, &CLoadPresetAction::Load)
    , m_editor(editor) {
    m_filePathObjectId = attributes.GetAttribute("file_path_string_id");
    const char* context = attributes.GetAttribute("load_context");
    m_loadContext = context != nullptr ? context : "Preset";
    // Split first: normalising the whole list could let ".." of one folder cancel another.
    System::AddFoldersFromList(m_rootFolders, attributes.GetAttribute("root_path"), ';');
    m_filePath = NormalizedPresetPath(attributes.GetAttribute("file_path"));
}

bool CLoadPresetAction::Link(AppEngine::IAppModelConnect& model) {
    m_invoker = model.GetThreadInvoker();
    m_filePathObject = nullptr;
    // Without an identifier the fixed m_filePath serves, so there is nothing to look up and
    // linking succeeds.
    if (m_filePathObjectId.IsEmpty())
        return true;
    m_filePathObject = model.GetTypedObject<DataModel::IConstCaptureString>(
        m_filePathObjectId, GetMessageLog(), "object");
    return m_filePathObject != nullptr;
}

void CLoadPresetAction::Unlink() {
    m_filePathObject = nullptr;
    m_invoker = nullptr;
}

void CLoadPresetAction::Execute() {
    // Not deleted after running: the command is the action's, and the model's invoker runs or
    // drops it before the action is unlinked.
    if (m_invoker != nullptr)
        m_invoker->InvokeAsync(&m_loadCommand, false);
}

Core::CCharString CLoadPresetAction::GetFileToLoad() const {
    // A linked string takes precedence over m_filePath. It is read here and not in Execute, so a
    // change made while the command waits in the queue still counts.
    Core::CCharString path = NormalizedPresetPath(
        m_filePathObject ? m_filePathObject->GetValue() : static_cast<const char*>(m_filePath));
    if (!System::IsEmpty(m_rootFolders))
        System::ResolveInFolders(m_rootFolders, path, true, -1);
    return path;
}

void CLoadPresetAction::Load() {
    const Core::CCharString path = GetFileToLoad();
    m_editor.LoadPresetFileFromSkin(path, m_loadContext);
}

AppEngine::ICustomAction*
CLoadPresetActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return new CLoadPresetAction(m_editor, attributes);
}

} // namespace Tovik::Audio::Plugin
