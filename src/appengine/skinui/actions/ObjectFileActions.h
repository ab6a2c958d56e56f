#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"
#include "core/Disconnect.h"
#include "core/files/FolderPaths.h"
#include "datamodel/capture/Forward.h"

#include <cstddef>

namespace Tovik::AppEngine::GUIActions {

// The largest object document read: checked before reading, so a huge file, a pipe or a device
// never gets read whole.
inline constexpr std::size_t kMaxObjectDocumentBytes = 16u << 20;

// Looks up any object; a missing one is reported ("<id>: Unknown identifier (object does not
// exist).") to the log when there is one.
Runtime::IDynamicObject* FindModelObject(IAppModelConnect& model, const char* identifier,
                                         Core::IMessageLog* log);

// Loads a file into one target object: the file's path itself into a string in the
// "system::filepath" mode, else through the target's own file loader, else as an "Export"
// object document whose "applicative_type" and "data_type" (when present) must match. A refused
// or unreadable document leaves the target as it was. Shared by the load actions and file drop
// targets, which set the target. Target and "alive" parameter are borrowed. The model's thread.
class CObjectFileLoader : public virtual Core::IDisconnect {
public:
    CObjectFileLoader(const char* applicativeType, const char* loadContext);

    void SetTargetObject(Runtime::IDynamicObject* target) { m_target = target; }
    void SetAliveParameter(DataModel::ICaptureParam* alive) { m_alive = alive; }
    bool LoadFromFile(const char* path);
    void Disconnect() override;
    bool HasTarget() const { return m_target != nullptr; }

private:
    bool LoadDocument(const char* path);

    Core::CCharString m_applicativeType;
    Core::CCharString m_loadContext;
    Runtime::IDynamicObject* m_target = nullptr;
    DataModel::ICaptureParam* m_alive = nullptr;
};

// Writes the object's state to a file: through the object's own file saver when it has one,
// else as an "Export" object document. A failed write is shown to the user ("Save File Error").
bool SaveObjectToFile(Runtime::IDynamicObject& object, const char* path,
                      const char* applicativeType, const char* saveContext);

// Where a load or save action finds its file: "file_path" (normalised), replaced at each run by
// the linked "file_path_string_id" string's path, a relative path resolved below the
// "root_path" folders, the "root_path_index_param_id" parameter's folder first. The linked
// objects are borrowed from the model.
class CObjectFileLocation {
public:
    explicit CObjectFileLocation(const char* filePathStringId);

    void SetFilePath(const char* path);
    void SetRootFolders(const char* list, const char* rootIndexParamId);
    // Looks up the string and the parameter (when named); false when one is missing.
    bool Link(IAppModelConnect& model, Core::IMessageLog* log);
    void Unlink();
    // The path of this run; mustExist: only an existing candidate below a root folder is taken.
    Core::CCharString Resolve(bool mustExist) const;

private:
    Core::CCharString m_filePath;
    Core::CCharString m_rootIndexParamId;
    System::FolderList m_rootFolders;
    const DataModel::IConstCaptureString* m_filePathString = nullptr;
    const DataModel::IConstCaptureParam* m_rootIndexParam = nullptr;
    Core::CCharString m_filePathStringId;
};

// "LoadObject": loads the located file into "object_id". A failed load is shown to the user
// ("Load File Error"). The model's thread; completes within Execute.
class CLoadObjectAction : public CBaseCustomAction {
public:
    CLoadObjectAction(const char* objectId, const char* filePathStringId,
                      const char* applicativeType, const char* loadContext);

    CObjectFileLocation& GetLocation() { return m_location; }
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override { Load(); }
    // Execute's work; true when the file was loaded.
    bool Load();
    CObjectFileLoader& GetLoader() { return m_loader; }
    bool HasTarget() const { return m_loader.HasTarget(); }

private:
    CObjectFileLocation m_location;
    CObjectFileLoader m_loader;
    Core::CCharString m_objectId;
};

// "SaveObject": writes "object_id" to the located file (missing files allowed). The model's
// thread; completes within Execute.
class CSaveObjectAction : public CBaseCustomAction {
public:
    CSaveObjectAction(const char* objectId, const char* filePathStringId,
                      const char* applicativeType, const char* saveContext);

    CObjectFileLocation& GetLocation() { return m_location; }
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override { Save(); }
    // Execute's work; true when the file was written.
    bool Save();
    bool HasObject() const { return m_object != nullptr; }

private:
    Core::CCharString m_applicativeType;
    Core::CCharString m_saveContext;
    CObjectFileLocation m_location;
    Runtime::IDynamicObject* m_object = nullptr;
    Core::CCharString m_objectId;
};

// The attributes the object dialogs share: "file_types" (default "*"), "title", "default_path"
// (created when missing) and "open_bundles" (kept, no effect).
struct SObjectDialogSettings {
    explicit SObjectDialogSettings(const Containers::IConstNamedAttributes& attributes);
    Core::CCharString fileTypes;
    Core::CCharString title;
    Core::CCharString defaultPath;
    bool openBundles = true;
};

// The first ";"-separated file type without its "*." parts ("*.wav;*.aif" gives "wav").
Core::CCharString GetDefaultExtension(const char* fileTypes);

// "DisplayObjectSaveDialog": asks for a file name, then saves "object_id" there. The result
// parameter takes 1 when a file was chosen and written, else 0. An object that went while the
// dialog was up (the skin unlinked) is saved nowhere, and the user is told so.
class CLaunchObjectSaveDialogAction : public CBaseCustomAction {
public:
    CLaunchObjectSaveDialogAction(const Containers::IConstNamedAttributes& attributes);

    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;

private:
    SObjectDialogSettings m_settings;
    Core::CCharString m_resultParamId;
    CSaveObjectAction m_save;
    Core::CCharString m_defaultExtension;
    DataModel::ICaptureParam* m_resultParam = nullptr;
};

// "DisplayObjectLoadDialog": asks for an existing file, then loads it into "object_id". The
// result parameter takes 1 when a file was chosen, else 0. A target that went while the dialog
// was up loads nothing, and the file is not called bad.
class CLaunchObjectLoadDialogAction : public CBaseCustomAction {
public:
    CLaunchObjectLoadDialogAction(const Containers::IConstNamedAttributes& attributes);

    bool Link(IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;

private:
    SObjectDialogSettings m_settings;
    Core::CCharString m_resultParamId;
    CLoadObjectAction m_load;
    DataModel::ICaptureParam* m_resultParam = nullptr;
};

// The factories never fail and log nothing.
class CLoadObjectActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CLoadObjectActionFactory(); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

class CSaveObjectActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CSaveObjectActionFactory(); }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

class CLaunchObjectSaveDialogActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override {
        return new CLaunchObjectSaveDialogActionFactory();
    }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

class CLaunchObjectLoadDialogActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override {
        return new CLaunchObjectLoadDialogActionFactory();
    }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Tovik::AppEngine::GUIActions
