#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"
#include "core/files/FolderPaths.h"
#include "datamodel/capture/Forward.h"

namespace Tovik::AppEngine::GUIActions {

// Shows a folder in the desktop's file browser: a folder path opens that folder, the path of a
// file (or of a missing entry) opens the folder that holds it. Only an existing folder is ever
// handed to the desktop, so "open" never starts a program that a path happens to name.
//
// The path is "url", replaced at each run by the value of the string "url_string_id" names when
// it is linked. A relative path is looked up below the "root_path" folders: the first one that
// holds it, else the first folder. Completes within Execute (no completion event).
//
// The linked string is borrowed from the model. The model's thread only.
class COpenDirectoryAction : public CBaseCustomAction {
public:
    // Built directly, an action opens the given path (no string, no root folders).
    explicit COpenDirectoryAction(const char* path, const char* pathStringId = nullptr,
                                  System::FolderList rootFolders = {});

    // Always true; an unknown string is reported and the "url" path used instead.
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;

    // The folder Execute opens now, "" for none; the linked string's value becomes the path.
    Core::CCharString GetFolderToOpen();

private:
    Core::CCharString m_path;
    Core::CCharString m_pathStringId;
    System::FolderList m_rootFolders;
    const DataModel::IConstCaptureString* m_pathString = nullptr;
};

// Makes open-directory actions from "url", "url_string_id" and "root_path" (registered under
// "OpenDirectory"); never fails. The loading thread only.
class COpenDirectoryActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new COpenDirectoryActionFactory(); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Tovik::AppEngine::GUIActions
