// The plug-in core's model documents, made of skin models and read by the model loader, and the
// lender of multi-thread proxy factories over a model's objects: both registered with the
// plug-in core while the library loads, since the plug-in core sits below the skin floor.
#include "audio/plugin/PluginModelDocuments.h"

#include "appengine/skin/loader/ModelFile.h"
#include "appengine/skin/model/SkinModel.h"
#include "audio/dsp/HostGlue.h"
#include "datamodel/capture/NamedObjectsMTProxyFactory.h"
#include "datamodel/capture/ObjectsGroup.h"

#include <memory>

namespace Tovik::AppEngine {

namespace {

// A skin model as the plug-in model sees it; the model thread only.
class CPluginSkinModel : public virtual Audio::Plugin::IPluginSkinModel {
public:
    CPluginSkinModel(System::IThreadInvoker& invoker, System::ITimerProvider& timers,
                     DataModel::Objects::ICustomPropertyInitFactory* host)
        : m_model(&timers, &invoker, host, nullptr) {}

    ISkinModel* GetSkinModel() override { return &m_model; }
    const char* GetName() const override { return m_model.GetName(); }
    Core::IEventProvider& GetChangedEvent() override {
        return *m_model.GetPersistentChangedEvent();
    }
    Core::IEventProvider& GetFlaggedChangedEvent() override {
        return *m_model.GetTrackedChangedEvent();
    }
    Core::IEventProvider& GetEnabledChangedEvent() override {
        return m_model.GetEnabledChangedEvent();
    }
    bool IsEnabled() const override { return m_model.IsEnabled(); }
    void SetEnabled(bool enabled) override { m_model.SetEnabled(enabled); }
    void AddOwnedObject(Core::IDestroy* object) override { m_model.AddOwnedObject(object); }
    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        return m_model.Serialize(stream);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        return m_model.DeSerialize(stream);
    }

private:
    CSkinModel m_model;
};

// Another model's objects seen as a group named after that model, so that a plug-in model file
// reaches them as "<model name>.<object>". Only read while the file loads: it reports no changes
// and no gestures of its own.
class CModelObjectsGroup : public virtual DataModel::IConstObjectsGroup {
public:
    explicit CModelObjectsGroup(ISkinModel& model)
        : m_model(model)
        , m_info(model.GetName()) {}

    const DataModel::IConstObjectInfo& GetInfo() const override { return m_info; }
    DataModel::IObjectInfo& GetInfo() override { return m_info; }
    const Runtime::IConstDynamicObjectsDictionary& GetObjects() const override {
        return m_model.GetObjects();
    }
    Core::IEventProvider& GetValueChangedEvent() const override { return m_quiet; }
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_quiet; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_quiet; }
    bool IsCapturing() const override { return false; }
    void Disconnect() override {}

private:
    ISkinModel& m_model;
    DataModel::CObjectInfo m_info;
    mutable Core::CEventProvider m_quiet;
};

// The group of a model that has a skin model, else none.
std::unique_ptr<CModelObjectsGroup> GroupOf(Audio::Plugin::IPluginSkinModel* model) {
    ISkinModel* skinModel = model ? model->GetSkinModel() : nullptr;
    return skinModel ? std::make_unique<CModelObjectsGroup>(*skinModel) : nullptr;
}

class CSkinPluginModelDocuments : public Audio::Plugin::IPluginModelDocuments {
public:
    Audio::Plugin::IPluginSkinModel*
    CreateModel(System::IThreadInvoker& invoker, System::ITimerProvider& timers,
                DataModel::Objects::ICustomPropertyInitFactory* host) override {
        return new CPluginSkinModel(invoker, timers, host);
    }

    bool LoadModelDocument(const char* path, Audio::Plugin::IPluginSkinModel& model,
                           Core::IMessageLog& log, Audio::Plugin::PluginModelSetup setup) override {
        ISkinModel* skinModel = model.GetSkinModel();
        return skinModel && LoadModelFile(path, *skinModel, &log, setup);
    }

    // The plug-in's own objects and the shared and global models join the document through the
    // editor layer's loader; without that layer (or without connections) the document is read
    // as a model-only one.
    bool LoadPluginModelDocument(const char* path, Audio::Plugin::IPluginSkinModel& model,
                                 const Audio::Plugin::IPluginGUIConnections* connections,
                                 Core::IMessageLog& log, Core::ICommand* changeListener,
                                 Core::ICommand* flaggedChangeListener,
                                 Audio::Plugin::IPluginSkinModel* shared,
                                 Audio::Plugin::IPluginSkinModel* global,
                                 Audio::Plugin::PluginModelSetup setup) override {
        const Audio::Plugin::PluginModelFileLoader loader =
            Audio::Plugin::GetPluginModelFileLoader();
        ISkinModel* skinModel = model.GetSkinModel();
        if (!loader || !connections || !skinModel || !path)
            return LoadModelDocument(path, model, log, setup);
        const std::unique_ptr<CModelObjectsGroup> sharedGroup = GroupOf(shared);
        const std::unique_ptr<CModelObjectsGroup> globalGroup = GroupOf(global);
        return loader(path, *skinModel, *connections, log, changeListener, flaggedChangeListener,
                      sharedGroup.get(), globalGroup.get(), setup);
    }
};

// Proxies made by the lent factory fetch on demand (no client invoker): the caller's thread
// need not run commands.
void LendProxyFactory(ISkinModel& model,
                      Core::TIArgCommand<Runtime::INamedObjectsFactory&>& connect) {
    DataModel::Objects::CNamedObjectsMTProxyFactory factory(&model.GetObjects(),
                                                            model.GetThreadInvoker());
    connect.Execute(factory);
}

CSkinPluginModelDocuments g_documents;

const bool g_registered = [] {
    Audio::Plugin::SetPluginModelDocuments(&g_documents);
    Audio::DSP::SetModelProxyFactoryLender(&LendProxyFactory);
    return true;
}();

} // namespace

} // namespace Tovik::AppEngine
