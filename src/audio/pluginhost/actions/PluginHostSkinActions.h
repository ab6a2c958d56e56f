#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "datamodel/capture/Forward.h"

#include <memory>

namespace Tovik::DataModel {
class CProxyPoster;
} // namespace Tovik::DataModel

namespace Tovik::System {
class IThreadInvoker;
} // namespace Tovik::System

namespace Tovik::AppEngine {
class ISkinUI;
} // namespace Tovik::AppEngine

namespace Tovik::Audio::PluginHost {

// Every lookup of the hosting skin actions names its objects with this kind word.
inline constexpr const char* kHostSkinActionKind = "object";

// The attribute's text; "" when the element lacks it.
const char* HostSkinAttribute(const Containers::IConstNamedAttributes& attributes,
                              const char* name);

// The index of a hosted parameter that a skin parameter's value selects: the nearest integer,
// halves away from zero; -1 for a value that is not finite or lies beyond the int range, which no
// parameter list accepts.
int HostedParamIndexOf(double value);

// The input parameters of the plug-in held by the value of a plug-in property; null when the
// property, its value, the plug-in or its processor is missing.
Plugin::IAudioPluginParams* HostedParamsOf(const DataModel::IConstCaptureCustomProperty* property);

// Registers the eight plug-in hosting action types in the editor's order, each factory owned by
// the registry: the load-plugin action twice ("load_plugin_action", "PluginHost::ShowPluginMenu",
// both given the skin's capture as the editor change bracket and the model refresh as the state
// notifier), then the skin actions of this file, then learning and assigning. Filled into the
// plug-in editor's hook while the library loads.
void RegisterPluginHostActionFactories(AppEngine::ICustomAppModel& registry,
                                       AppEngine::ISkinUI& skinUI, Core::ICommand& modelRefresh);

// "PluginHost::LoadPluginPreset": loads the preset file named by a string into the hosted
// plug-in (only plug-ins with a presets manager, the built-in ones, take presets this way) and,
// with sync path, keeps the string following the plug-in's current preset file, whoever loaded
// it.
//
// Ownership: linked objects are borrowed; the tracked plug-in holder is add-referenced while
// held. Threads: the skin's GUI thread, except OnPresetLoaded, which may run on any thread and
// only posts the update through a poster that Unlink and the destructor revoke.
class CLoadPluginPresetAction : public AppEngine::CBaseCustomAction {
public:
    CLoadPluginPresetAction(const char* propertyId, const char* pathStringId, bool syncPath);
    ~CLoadPluginPresetAction() override;
    CLoadPluginPresetAction(const CLoadPluginPresetAction&) = delete;
    CLoadPluginPresetAction& operator=(const CLoadPluginPresetAction&) = delete;

    void Execute() override;
    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;

private:
    void OnPluginPropertyChanged();
    void OnPresetLoaded();
    void UpdatePresetPathString();
    void ReleaseTracked();

    Core::CCharString m_propertyId;
    Core::CCharString m_pathStringId;
    bool m_syncPath;
    System::IThreadInvoker* m_invoker = nullptr;
    std::unique_ptr<DataModel::CProxyPoster> m_poster;
    PluginItem* m_tracked = nullptr;
    const DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::ICaptureString* m_pathString = nullptr;
    Core::TCommand<CLoadPluginPresetAction> m_propertyListener{
        this, &CLoadPluginPresetAction::OnPluginPropertyChanged};
    Core::TCommand<CLoadPluginPresetAction> m_presetListener{
        this, &CLoadPluginPresetAction::OnPresetLoaded};
};

// "PluginHost::ListPluginParameters": the hosted plug-in's parameter names joined with ';' (a ';'
// inside a name becomes a space) in a string; with sync, rewritten whenever the property
// changes. The skin's GUI thread only.
class CListPluginParametersAction : public AppEngine::CBaseCustomAction {
public:
    CListPluginParametersAction(const char* propertyId, const char* listStringId, bool sync)
        : m_propertyId(propertyId)
        , m_listStringId(listStringId)
        , m_sync(sync) {}
    CListPluginParametersAction(const CListPluginParametersAction&) = delete;
    CListPluginParametersAction& operator=(const CListPluginParametersAction&) = delete;

    void Execute() override;
    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;

private:
    void OnPluginPropertyChanged();

    Core::CCharString m_propertyId;
    Core::CCharString m_listStringId;
    bool m_sync;
    const DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::ICaptureString* m_listString = nullptr;
    Core::TCommand<CListPluginParametersAction> m_propertyListener{
        this, &CListPluginParametersAction::OnPluginPropertyChanged};
};

// What both converters between a skin position and a hosted parameter's text share: the four
// identifiers, the sync flag and the text of the hosted parameter at the skin position.
class CPluginParameterConverterAction : public AppEngine::CBaseCustomAction {
public:
    struct SIds {
        const char* property;
        const char* index;
        const char* position;
        const char* valueString;
    };
    CPluginParameterConverterAction(const SIds& ids, bool sync)
        : m_propertyId(ids.property)
        , m_indexId(ids.index)
        , m_positionId(ids.position)
        , m_valueStringId(ids.valueString)
        , m_sync(sync) {}
    CPluginParameterConverterAction(const CPluginParameterConverterAction&) = delete;
    CPluginParameterConverterAction& operator=(const CPluginParameterConverterAction&) = delete;

protected:
    // Looks up the plug-in property and the index parameter, both followed by the listener.
    void LinkPropertyAndIndex(AppEngine::IAppModelConnect& model, Core::ICommand& listener);
    // Forgets every object, after removing the listener from the property and the index.
    void UnlinkAll(Core::ICommand& listener);
    // The hosted parameter the index parameter selects, null when none.
    DataModel::ICaptureParam* SelectedParam(Plugin::IAudioPluginParams& params) const;
    // Writes the hosted parameter's text (with its unit) at the position parameter's position
    // into the value string; "" when the parameter or its text is missing.
    void WriteValueText(DataModel::ICaptureParam* hosted,
                        const DataModel::IConstCaptureParam& position);

    Core::CCharString m_propertyId;
    Core::CCharString m_indexId;
    Core::CCharString m_positionId;
    Core::CCharString m_valueStringId;
    bool m_sync;
    const DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    const DataModel::IConstCaptureParam* m_index = nullptr;
    DataModel::ICaptureString* m_valueString = nullptr;
    bool m_busy = false;
};

// "PluginHost::PluginParameterPositionToString": shows the hosted parameter chosen by an index
// parameter, at the position a skin parameter holds, as text. The skin's GUI thread only.
class CPluginParameterValueToStringAction : public CPluginParameterConverterAction {
public:
    using CPluginParameterConverterAction::CPluginParameterConverterAction;

    void Execute() override;
    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;

private:
    void OnInputChanged();

    const DataModel::IConstCaptureParam* m_position = nullptr;
    Core::TCommand<CPluginParameterValueToStringAction> m_inputListener{
        this, &CPluginParameterValueToStringAction::OnInputChanged};
};

// "PluginHost::PluginParameterStringToPosition": parses a text as the hosted parameter's value
// and stores its position in a skin parameter; with sync, every edit of the text converts, an
// edit gesture on the text is one on the position, and a text that does not parse is replaced
// by the text of the unchanged position. The skin's GUI thread only.
class CPluginParameterStringToValueAction : public CPluginParameterConverterAction {
public:
    using CPluginParameterConverterAction::CPluginParameterConverterAction;

    void Execute() override;
    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;

private:
    void OnInputChanged();
    void OnStringBeginCapture();
    void OnStringEndCapture();

    DataModel::ICaptureParam* m_position = nullptr;
    Core::TCommand<CPluginParameterStringToValueAction> m_inputListener{
        this, &CPluginParameterStringToValueAction::OnInputChanged};
    Core::TCommand<CPluginParameterStringToValueAction> m_beginListener{
        this, &CPluginParameterStringToValueAction::OnStringBeginCapture};
    Core::TCommand<CPluginParameterStringToValueAction> m_endListener{
        this, &CPluginParameterStringToValueAction::OnStringEndCapture};
};

// The hosting skin actions' factories: they read the element's attributes and keep only the log.
template <class TFactory>
class THostSkinActionFactory : public AppEngine::CBaseCustomActionFactory {
public:
    AppEngine::ICustomActionFactory* Clone() const override { return new TFactory; }
};

class CLoadPluginPresetActionFactory
    : public THostSkinActionFactory<CLoadPluginPresetActionFactory> {
public:
    AppEngine::ICustomAction*
    CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

class CListPluginParametersActionFactory
    : public THostSkinActionFactory<CListPluginParametersActionFactory> {
public:
    AppEngine::ICustomAction*
    CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

class CPluginParameterValueToStringActionFactory
    : public THostSkinActionFactory<CPluginParameterValueToStringActionFactory> {
public:
    AppEngine::ICustomAction*
    CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

class CPluginParameterStringToValueActionFactory
    : public THostSkinActionFactory<CPluginParameterStringToValueActionFactory> {
public:
    AppEngine::ICustomAction*
    CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Tovik::Audio::PluginHost
