/*
 * Builds a plug-in instance's skin models from their files and forwards the shared and instance
 * models' change events to the instance's own events. Loading and unloading run as commands on one
 * model thread, and that alone protects the model table, which has no lock. Shared and global
 * models live in this table by file path with a use count, while the instance model is owned
 * directly. Connect stores the connections first, then loads global, shared and instance in that
 * order, because the instance document is handed the other two; unloading starts with the
 * instance. Serialize and DeSerialize carry only the instance model; the global model writes its
 * own state file on each change.
 */
#include "audio/plugin/AudioPluginModel.h"

#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/PluginModelDocuments.h"
#include "audio/plugin/PluginStateDocument.h"
#include "core/Ownership.h"
#include "core/files/Files.h"
#include "core/log/MemMessageLog.h"
#include "serialization/MemDataObject.h"
#include "serialization/xml/XmlDataObject.h"

#include <atomic>
#include <functional>
#include <map>

namespace Tovik::Audio::Plugin {

namespace {

// Borrowed pointer, never deleted here. The loaders read it once into a local, so the null test
// and the calls that follow see the same value even if it is replaced meanwhile.
std::atomic<IPluginModelDocuments*> s_documents{nullptr};
std::atomic<PluginModelFileLoader> s_modelFileLoader{nullptr};

class CFunctionCommand : public Core::ICommand {
public:
    explicit CFunctionCommand(std::function<void()> function)
        : m_function(std::move(function)) {}
    void Execute() override { m_function(); }

private:
    std::function<void()> m_function;
};

// The shared and global models of the process by file path; model thread only.
struct CModelHolder {
    // Owned by the table and deleted by ReleaseHolder; users only borrow it.
    IPluginSkinModel* model = nullptr;
    // One for each successful LoadTableModel call not yet matched by ReleaseHolder. Two instances
    // loading the same file give 2; the first release leaves 1 and the second deletes the model.
    int count = 0;
};
std::map<std::string, CModelHolder>& ModelTable() {
    static std::map<std::string, CModelHolder> table;
    return table;
}

void ReleaseHolder(const std::string& path) {
    auto& table = ModelTable();
    auto found = table.find(path);
    if (found == table.end())
        return;
    if (--found->second.count == 0) {
        delete found->second.model;
        table.erase(found);
    }
}

bool HasErrors(const CoreUtilities::CMemMessageLog& log) {
    return log.GetMessagesCount(0) > 0;
}

// Accepts both separators: "a/b\c.xml" gives "c.xml". Null and a path ending in a separator both
// give an empty string, which GetGlobalStateFileName tests for.
std::string FileNameOf(const char* path) {
    const std::string text = path ? path : "";
    const auto slash = text.find_last_of("/\\");
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Writing and reading must use the same entry name, or DeSerialize does not find what Serialize
// wrote.
const char* EntryName(IPluginSkinModel& model) {
    const char* name = model.GetName();
    return name && *name ? name : "model";
}

// Keeps the global model's state in a file of its own: read once when built, rewritten after
// every change of the model. Owned by the model (destroyed with it); model thread only.
class CGlobalModelAutoLoadSaveUtility : public Core::IDestroy {
public:
    // The entry is named after the state file without its ".xml": the model's (plain) name, or
    // the global model file's name when the model has none.
    CGlobalModelAutoLoadSaveUtility(IPluginSkinModel& model, std::string statePath)
        : m_model(model)
        , m_statePath(std::move(statePath))
        , m_objectName(FileNameOf(m_statePath.c_str())) {
        // Drops the four characters of ".xml", so "Foo.xml" becomes "Foo". The state path must
        // therefore end in that extension, as GetGlobalStateFileName guarantees.
        m_objectName.resize(m_objectName.size() - 4);
        Serialization::CXmlDataObject document("Global", 0);
        if (StateDocument::LoadDocumentFile(document, m_statePath.c_str()))
            document.ReadObject(m_objectName.c_str(), m_model);
        // Added only after the state was read; otherwise restoring the state could itself trigger
        // Save and rewrite the file just loaded.
        m_model.GetChangedEvent().AddListener(&m_listener);
    }
    ~CGlobalModelAutoLoadSaveUtility() override {
        m_model.GetChangedEvent().RemoveListener(&m_listener);
    }

private:
    void Save() {
        Serialization::CXmlDataObject document("Global", 0);
        // The document is built completely in memory first, so when the model cannot be written
        // the existing state file stays untouched.
        if (document.WriteObject(m_objectName.c_str(), m_model))
            document.SaveFile(m_statePath.c_str());
    }

    IPluginSkinModel& m_model;
    std::string m_statePath;
    std::string m_objectName;
    Core::TCommand<CGlobalModelAutoLoadSaveUtility> m_listener{
        this, &CGlobalModelAutoLoadSaveUtility::Save};
};

} // namespace

void SetPluginModelDocuments(IPluginModelDocuments* documents) {
    s_documents.store(documents);
}
IPluginModelDocuments* GetPluginModelDocuments() {
    return s_documents.load();
}

void SetPluginModelFileLoader(PluginModelFileLoader loader) {
    s_modelFileLoader.store(loader);
}
PluginModelFileLoader GetPluginModelFileLoader() {
    return s_modelFileLoader.load();
}

CAudioPluginModel::CAudioPluginModel(PluginModelSetup modelSetup)
    : m_modelSetup(modelSetup) {}

CAudioPluginModel::~CAudioPluginModel() {
    // Models are loaded only through RunOnModelThread, which acquires the thread; without a thread
    // there is nothing to unload. The instance model goes first because its document was loaded
    // with pointers to the connections and the other two models.
    if (m_loopThread.Get()) {
        CFunctionCommand work([this] {
            UnloadInstanceModel();
            UnloadSharedModel(m_sharedModel, m_sharedModelPath);
            UnloadSharedModel(m_globalModel, m_globalModelPath);
        });
        RunOnModelThread(work);
    }
    m_loopThread.Release();
    m_connections.Assign(nullptr);
}

// "a/b/Foo" gives "Foo.xml". For "..", or a null or empty name, the model file decides:
// "x/global.model" gives "global.model.xml", with its own extension kept.
std::string CAudioPluginModel::GetGlobalStateFileName(const char* modelName,
                                                      const char* modelFilePath) {
    std::string name = FileNameOf(modelName);
    if (name.empty() || name == "." || name == "..")
        name = FileNameOf(modelFilePath);
    return name + ".xml";
}

// The wait is what lets callers keep the command on their stack and capture locals by reference.
// The first call acquires the thread, so work running on it can rely on m_loopThread.Get() being
// set.
void CAudioPluginModel::RunOnModelThread(Core::ICommand& work) const {
    m_loopThread.Acquire()->InvokeSync(&work, false);
}

void CAudioPluginModel::GetModelFilePath(std::string& path) const {
    const auto* paths = m_connections.GetTable().dataPaths;
    path = paths ? paths->GetModelFilePath() : "";
}
void CAudioPluginModel::GetSharedModelFilePath(std::string& path) const {
    const auto* paths = m_connections.GetTable().dataPaths;
    path = paths ? paths->GetSharedModelFilePath() : "";
}
void CAudioPluginModel::GetGlobalModelFilePath(std::string& path) const {
    const auto* paths = m_connections.GetTable().dataPaths;
    path = paths ? paths->GetGlobalModelFilePath() : "";
}
// An empty folder does not stop the global model from loading; it only leaves it without a state
// file.
void CAudioPluginModel::GetUserDataFolder(std::string& path) const {
    const auto* paths = m_connections.GetTable().dataPaths;
    path = paths ? paths->GetUserDataFolder() : "";
}

void CAudioPluginModel::Connect(const IPluginGUIConnections* connections) {
    // Must come before the work, since the loaders take their paths from this table. On a repeated
    // Connect, global and shared models already loaded are kept, while the instance model is built
    // anew.
    m_connections.Assign(connections);
    CFunctionCommand work([this, connections] {
        if (connections) {
            LoadGlobalModel();
            LoadSharedModel();
            LoadInstanceModel();
        } else {
            UnloadInstanceModel();
            UnloadSharedModel(m_sharedModel, m_sharedModelPath);
            UnloadSharedModel(m_globalModel, m_globalModelPath);
        }
    });
    RunOnModelThread(work);
}

// The global model stays loaded and keeps its use count until Connect with null or destruction.
void CAudioPluginModel::UnloadInstanceAndSharedModels() {
    CFunctionCommand work([this] {
        UnloadInstanceModel();
        UnloadSharedModel(m_sharedModel, m_sharedModelPath);
    });
    RunOnModelThread(work);
}

// Each non-null result counts as one use and must be given back through UnloadSharedModel with the
// same path. The table is searched before the documents are needed, so a known model is returned
// even when none are set.
IPluginSkinModel* CAudioPluginModel::LoadTableModel(const std::string& path) {
    auto& table = ModelTable();
    if (auto found = table.find(path); found != table.end()) {
        ++found->second.count;
        return found->second.model;
    }
    IPluginModelDocuments* documents = GetPluginModelDocuments();
    if (!documents)
        return nullptr;
    System::CMessageLoopThread& loop = *m_loopThread.Get();
    IPluginSkinModel* model = documents->CreateModel(loop, loop, nullptr);
    if (!model)
        return nullptr;
    CoreUtilities::CMemMessageLog log;
    documents->LoadModelDocument(path.c_str(), *model, log, m_modelSetup);
    // A failed model never enters the table, so the next request for this path tries the file
    // again.
    if (HasErrors(log)) {
        delete model;
        return nullptr;
    }
    table[path] = CModelHolder{model, 1};
    return model;
}

void CAudioPluginModel::LoadGlobalModel() {
    if (m_globalModel)
        return;
    std::string path;
    GetGlobalModelFilePath(path);
    if (path.empty() || !System::FileExists(path.c_str()))
        return;
    // Has to be read before LoadTableModel, which adds the entry itself. A known model is taken as
    // already having its state file attached; a second utility would write the same file twice per
    // change.
    const bool known = ModelTable().count(path) > 0;
    m_globalModel = LoadTableModel(path);
    if (!m_globalModel)
        return;
    m_globalModelPath = path;
    if (known)
        return;
    std::string folder;
    GetUserDataFolder(folder);
    if (folder.empty())
        return;
    System::CreateFolderRecursive(folder.c_str());
    // "/u/data" and "/u/data/" both lead to "/u/data/Foo.xml".
    if (folder.back() != '/')
        folder += '/';
    const std::string statePath =
        folder + GetGlobalStateFileName(m_globalModel->GetName(), path.c_str());
    // The model owns the utility, so saving continues until the last user releases the model, even
    // if the instance that attached it is gone.
    m_globalModel->AddOwnedObject(new CGlobalModelAutoLoadSaveUtility(*m_globalModel, statePath));
}

void CAudioPluginModel::LoadSharedModel() {
    if (m_sharedModel)
        return;
    std::string path;
    GetSharedModelFilePath(path);
    if (path.empty() || !System::FileExists(path.c_str()))
        return;
    m_sharedModel = LoadTableModel(path);
    if (!m_sharedModel)
        return;
    m_sharedModelPath = path;
    // Every instance adds its own relays to the one shared model, so a change made through one
    // instance is reported by all of them. Enabled changes are not relayed, as only the instance
    // model decides that state.
    m_sharedModel->GetChangedEvent().AddListener(&m_stateChangedRelay);
    m_sharedModel->GetFlaggedChangedEvent().AddListener(&m_flaggedStateChangedRelay);
}

void CAudioPluginModel::LoadInstanceModel() {
    // Unloading first means that a missing file or a failed load leaves no instance model rather
    // than the previous one.
    UnloadInstanceModel();
    std::string path;
    GetModelFilePath(path);
    IPluginModelDocuments* documents = GetPluginModelDocuments();
    if (path.empty() || !System::FileExists(path.c_str()) || !documents)
        return;
    System::CMessageLoopThread& loop = *m_loopThread.Get();
    m_instanceModel =
        documents->CreateModel(loop, loop, m_connections.GetTable().customPropertyInitFactory);
    if (!m_instanceModel)
        return;
    m_instanceModelPath = path;
    CoreUtilities::CMemMessageLog log;
    documents->LoadPluginModelDocument(path.c_str(), *m_instanceModel, &m_connections, log,
                                       &m_stateChangedRelay, &m_flaggedStateChangedRelay,
                                       m_sharedModel, m_globalModel, m_modelSetup);
    // Deleted directly instead of through UnloadInstanceModel, because the relays below are not
    // attached yet.
    if (HasErrors(log)) {
        delete m_instanceModel;
        m_instanceModel = nullptr;
        m_instanceModelPath.clear();
        return;
    }
    m_instanceModel->GetFlaggedChangedEvent().AddListener(&m_flaggedStateChangedRelay);
    m_instanceModel->GetChangedEvent().AddListener(&m_stateChangedRelay);
    m_instanceModel->GetEnabledChangedEvent().AddListener(&m_enabledChangedRelay);
}

void CAudioPluginModel::UnloadInstanceModel() {
    if (!m_instanceModel)
        return;
    m_instanceModel->GetChangedEvent().RemoveListener(&m_stateChangedRelay);
    m_instanceModel->GetEnabledChangedEvent().RemoveListener(&m_enabledChangedRelay);
    m_instanceModel->GetFlaggedChangedEvent().RemoveListener(&m_flaggedStateChangedRelay);
    delete m_instanceModel;
    m_instanceModel = nullptr;
    m_instanceModelPath.clear();
}

// The relays must be removed before the release: the model may live on for other instances and
// would keep pointers into this object. The path is cleared last because ReleaseHolder looks the
// entry up by it.
void CAudioPluginModel::UnloadSharedModel(IPluginSkinModel*& model, std::string& path) {
    if (!model)
        return;
    model->GetChangedEvent().RemoveListener(&m_stateChangedRelay);
    model->GetFlaggedChangedEvent().RemoveListener(&m_flaggedStateChangedRelay);
    model = nullptr;
    ReleaseHolder(path);
    path.clear();
}

AppEngine::ISkinModel* CAudioPluginModel::GetModel() {
    return m_instanceModel ? m_instanceModel->GetSkinModel() : nullptr;
}
AppEngine::ISkinModel* CAudioPluginModel::GetSharedModel() {
    return m_sharedModel ? m_sharedModel->GetSkinModel() : nullptr;
}
AppEngine::ISkinModel* CAudioPluginModel::GetGlobalModel() {
    return m_globalModel ? m_globalModel->GetSkinModel() : nullptr;
}

bool CAudioPluginModel::IsEnabled() {
    // Stays true when there is no instance model, so a plug-in without one counts as enabled.
    bool enabled = true;
    CFunctionCommand work([this, &enabled] {
        if (m_instanceModel)
            enabled = m_instanceModel->IsEnabled();
    });
    RunOnModelThread(work);
    return enabled;
}

void CAudioPluginModel::SetEnabled(bool enabled) {
    CFunctionCommand work([this, enabled] {
        // Without an instance model the request is dropped, not remembered for a later load.
        if (m_instanceModel)
            m_instanceModel->SetEnabled(enabled);
    });
    RunOnModelThread(work);
}

bool CAudioPluginModel::Serialize(Serialization::IWriteDataStream& stream) const {
    // Having no instance model is a success with nothing written, so plug-ins without one can
    // still save their state.
    if (!m_instanceModel)
        return true;
    CFunctionCommand work(
        [this, &stream] { stream.WriteObject(EntryName(*m_instanceModel), *m_instanceModel); });
    RunOnModelThread(work);
    return true;
}

bool CAudioPluginModel::DeSerialize(const Serialization::IReadDataStream& stream) {
    if (!m_instanceModel)
        return true;
    CFunctionCommand work([this, &stream] {
        // An incremental stream without the entry leaves the model as it is, since absence there
        // means no change.
        if (stream.ReadObject(EntryName(*m_instanceModel), *m_instanceModel) ||
            stream.IsIncremental())
            return;
        // A full document without the model's entry resets the model to its defaults.
        Serialization::CMemDataObject empty(stream.GetMetadata());
        m_instanceModel->DeSerialize(empty);
    });
    RunOnModelThread(work);
    return true;
}

} // namespace Tovik::Audio::Plugin
