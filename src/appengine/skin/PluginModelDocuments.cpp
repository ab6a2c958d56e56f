// The plug-in core's model documents, made of skin models and read by the model loader, and the
// lender of multi-thread proxy factories over a model's objects: both registered with the
// plug-in core while the library loads, since the plug-in core sits below the skin floor.
#include "audio/plugin/PluginModelDocuments.h"

#include "appengine/skin/loader/ModelFile.h"
#include "appengine/skin/model/SkinModel.h"
#include "audio/dsp/HostGlue.h"
#include "datamodel/capture/NamedObjectsMTProxyFactory.h"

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

    // The plug-in's own objects and the shared and global models join the document with the
    // plug-in editor's loader; until then the document is read as a model-only one.
    bool LoadPluginModelDocument(const char* path, Audio::Plugin::IPluginSkinModel& model,
                                 const Audio::Plugin::IPluginGUIConnections*,
                                 Core::IMessageLog& log, Core::ICommand*, Core::ICommand*,
                                 Audio::Plugin::IPluginSkinModel*, Audio::Plugin::IPluginSkinModel*,
                                 Audio::Plugin::PluginModelSetup setup) override {
        return LoadModelDocument(path, model, log, setup);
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
