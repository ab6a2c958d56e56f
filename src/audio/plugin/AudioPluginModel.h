#pragma once

#include "audio/plugin/GUIConnections.h"
#include "core/Command.h"
#include "core/CriticalSection.h"
#include "core/MTEventProvider.h"
#include "core/SingletonInstance.h"
#include "core/threads/MessageLoop.h"
#include "serialization/Serialize.h"

#include <string>

namespace Tovik::AppEngine {
class ISkinModel;
} // namespace Tovik::AppEngine

namespace Tovik::Audio::Plugin {

class IPluginSkinModel;

// The plug-in's data models written in the skin language, seen by the plug-in internals and
// their editor.
class IAudioPluginModel {
public:
    virtual AppEngine::ISkinModel* GetModel() = 0;
    virtual AppEngine::ISkinModel* GetSharedModel() = 0;
    virtual AppEngine::ISkinModel* GetGlobalModel() = 0;
    virtual Core::IEventProvider& GetStateChangedEvent() = 0;
    virtual Core::IEventProvider& GetFlaggedStateChangedEvent() = 0;
    virtual Core::IEventProvider& GetEnabledChangedEvent() = 0;
    virtual bool IsEnabled() = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual ~IAudioPluginModel() = default;
};

// Up to three model documents of the plug-in's data folder: the instance's own ("model.model",
// part of the plug-in state, deciding whether the plug-in model counts as enabled), one shared by
// every instance of the process that loads the same file ("shared.model"), and one global model
// ("global.model") that also keeps its state in the user data folder. A missing file means no
// model. Documents are made by the skin subsystems (IPluginModelDocuments); without them there
// are no models.
//
// Threads: every operation runs its work on one message-loop thread shared by all plug-in models
// of the process, and waits for it; the shared-model table is touched only there. The events are
// thread-safe and fire on the thread where the model reports the change. Not for the audio
// thread.
class CAudioPluginModel : public virtual IAudioPluginModel,
                          public virtual Serialization::ISerializable {
public:
    explicit CAudioPluginModel(PluginModelSetup modelSetup);
    ~CAudioPluginModel() override;

    CAudioPluginModel(const CAudioPluginModel&) = delete;
    CAudioPluginModel& operator=(const CAudioPluginModel&) = delete;

    // Copies the connections; then loads the global, shared and instance models, or with null
    // unloads the instance, shared and global models.
    void Connect(const IPluginGUIConnections* connections);
    void UnloadInstanceAndSharedModels();

    AppEngine::ISkinModel* GetModel() override;
    AppEngine::ISkinModel* GetSharedModel() override;
    AppEngine::ISkinModel* GetGlobalModel() override;
    Core::IEventProvider& GetStateChangedEvent() override { return m_stateChanged; }
    Core::IEventProvider& GetFlaggedStateChangedEvent() override { return m_flaggedStateChanged; }
    Core::IEventProvider& GetEnabledChangedEvent() override { return m_enabledChanged; }
    bool IsEnabled() override;
    void SetEnabled(bool enabled) override;

    // The instance model as the object entry named after it ("model" without a name).
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The name of the global model's state file for a model name: its plain file-name part, so
    // that a document cannot place the file outside the user data folder; the global model
    // file's name when that leaves nothing usable.
    static std::string GetGlobalStateFileName(const char* modelName, const char* modelFilePath);

protected:
    // The model files; "" when the connections give no data paths.
    virtual void GetModelFilePath(std::string& path) const;
    virtual void GetSharedModelFilePath(std::string& path) const;
    virtual void GetGlobalModelFilePath(std::string& path) const;
    virtual void GetUserDataFolder(std::string& path) const;

private:
    using LoopThread = Core::TSingletonInstance<System::CMessageLoopThread, CAudioPluginModel,
                                                System::CCriticalSection>;

    void RunOnModelThread(Core::ICommand& work) const;
    void LoadGlobalModel();
    void LoadSharedModel();
    void LoadInstanceModel();
    void UnloadInstanceModel();
    void UnloadSharedModel(IPluginSkinModel*& model, std::string& path);
    IPluginSkinModel* LoadTableModel(const std::string& path);

    void FireStateChanged() { m_stateChanged.Notify(); }
    void FireFlaggedStateChanged() { m_flaggedStateChanged.Notify(); }
    void FireEnabledChanged() { m_enabledChanged.Notify(); }

    IPluginSkinModel* m_instanceModel = nullptr;
    IPluginSkinModel* m_sharedModel = nullptr;
    IPluginSkinModel* m_globalModel = nullptr;
    CGUIConnections m_connections;
    mutable LoopThread m_loopThread;
    std::string m_instanceModelPath;
    std::string m_sharedModelPath;
    std::string m_globalModelPath;
    System::CMTEventProvider m_stateChanged;
    Core::TCommand<CAudioPluginModel> m_stateChangedRelay{this,
                                                          &CAudioPluginModel::FireStateChanged};
    System::CMTEventProvider m_flaggedStateChanged;
    Core::TCommand<CAudioPluginModel> m_flaggedStateChangedRelay{
        this, &CAudioPluginModel::FireFlaggedStateChanged};
    System::CMTEventProvider m_enabledChanged;
    Core::TCommand<CAudioPluginModel> m_enabledChangedRelay{this,
                                                            &CAudioPluginModel::FireEnabledChanged};
    PluginModelSetup m_modelSetup;
};

} // namespace Tovik::Audio::Plugin
