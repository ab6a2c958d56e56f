#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "core/files/FolderPaths.h"
#include "datamodel/capture/Forward.h"

namespace Tovik::Containers {
class IConstNamedAttributes;
} // namespace Tovik::Containers

namespace Tovik::Audio::Plugin {

class CAudioPluginSkinGUI;

// A skin's "LoadPresetFile" action: loads a preset file into the plug-in through the editor, on
// the skin model's thread. The file is "file_path", or the value that the string named by
// "file_path_string_id" holds when the action runs; a relative path is looked up below the
// "root_path" folders (';'-separated), the first that holds it winning. "load_context" ("Preset"
// when absent) goes to the presets manager with the file. A failed load reports nothing.
//
// The load is queued only on the model's invoker, which runs or drops what is queued when the
// skin closes, before the actions are unlinked and deleted; Unlink forgets the invoker, so an
// action unlinked queues nothing more.
//
// Ownership: the editor and the linked string are borrowed. Threads: the model's.
class CLoadPresetAction : public AppEngine::CBaseCustomAction {
public:
    CLoadPresetAction(CAudioPluginSkinGUI& editor,
                      const Containers::IConstNamedAttributes& attributes);
    CLoadPresetAction(const CLoadPresetAction&) = delete;
    CLoadPresetAction& operator=(const CLoadPresetAction&) = delete;

    // Queues the load on the model's thread; nothing while unlinked.
    void Execute() override;
    // Finds the string "file_path_string_id" names (reported and false when it is missing or
    // not a string); the model's invoker is kept in every case.
    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;

    // The file the load would read now.
    Core::CCharString GetFileToLoad() const;

private:
    void Load();

    Core::CCharString m_filePath;
    Core::CCharString m_loadContext;
    Core::CCharString m_filePathObjectId;
    System::FolderList m_rootFolders;
    Core::TCommand<CLoadPresetAction> m_loadCommand;
    const DataModel::IConstCaptureString* m_filePathObject = nullptr;
    System::IThreadInvoker* m_invoker = nullptr;
    CAudioPluginSkinGUI& m_editor;
};

// Makes the editor's "LoadPresetFile" actions; never fails. The loading thread only.
class CLoadPresetActionFactory : public AppEngine::CBaseCustomActionFactory {
public:
    explicit CLoadPresetActionFactory(CAudioPluginSkinGUI& editor)
        : m_editor(editor) {}
    AppEngine::ICustomActionFactory* Clone() const override {
        return new CLoadPresetActionFactory(m_editor);
    }
    AppEngine::ICustomAction*
    CreateAction(const Containers::IConstNamedAttributes& attributes) override;

private:
    CAudioPluginSkinGUI& m_editor;
};

} // namespace Tovik::Audio::Plugin
