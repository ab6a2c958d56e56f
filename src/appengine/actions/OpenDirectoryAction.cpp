/*
 * Opens a folder through the shell, taken from a fixed path or from a model string. The factory
 * reads both and the root folders from the action's attributes. Link looks the string up, and
 * Execute reads its value afresh on each run, so a change in the model takes effect without
 * linking again.
 */
#include "appengine/actions/OpenDirectoryAction.h"

#include "core/files/Files.h"
#include "core/files/Path.h"
#include "core/files/Shell.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"

#include <utility>

namespace Tovik::AppEngine::GUIActions {

COpenDirectoryAction::COpenDirectoryAction(const char* path, const char* pathStringId,
                                           System::FolderList rootFolders)
    : m_path(path)
    , m_pathStringId(pathStringId)
    , m_rootFolders(std::move(rootFolders)) {}

bool COpenDirectoryAction::Link(IAppModelConnect& model) {
    m_pathString = nullptr;
    if (!m_pathStringId.IsEmpty())
        m_pathString = model.GetTypedObject<DataModel::IConstCaptureString>(
            m_pathStringId, GetMessageLog(), "string");
    // Succeeds whatever the lookup gave: with a null pointer the stored path is used.
    return true;
}

void COpenDirectoryAction::Unlink() {
    m_pathString = nullptr;
}

Core::CCharString COpenDirectoryAction::GetFolderToOpen() {
    // Overwrites the stored path, so after Unlink the last value read remains the one used.
    if (m_pathString)
        m_path = m_pathString->GetValue();
    System::CPath normalized(m_path);
    normalized.Normalize();
    Core::CCharString path(normalized.GetString());
    // The second lookup, with the flag false, runs only when the first returns a negative result.
    if (!System::IsEmpty(m_rootFolders) &&
        System::ResolveInFolders(m_rootFolders, path, true, -1) < 0)
        System::ResolveInFolders(m_rootFolders, path, false, -1);
    if (path.IsEmpty() || System::IsFolder(path))
        return path;
    // A file or a missing entry: its folder, when that is a folder indeed. A parent that is a
    // file (".../tool/x" where tool is a program) opens nothing.
    System::CPath parent(path);
    parent.GoUp();
    // For "/docs/a.txt" this gives "/docs" if that is a folder; otherwise the empty result makes
    // Execute do nothing.
    return System::IsFolder(parent.GetString()) ? parent.GetString() : "";
}

void COpenDirectoryAction::Execute() {
    const Core::CCharString folder = GetFolderToOpen();
    if (!folder.IsEmpty())
        System::ShellOpen(folder, nullptr);
}

ICustomAction*
COpenDirectoryActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    System::FolderList roots;
    System::AddFoldersFromList(roots, attributes.GetAttribute("root_path"), ';');
    return new COpenDirectoryAction(attributes.GetAttribute("url"),
                                    attributes.GetAttribute("url_string_id"), std::move(roots));
}

} // namespace Tovik::AppEngine::GUIActions
