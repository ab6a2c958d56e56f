/*
 * Publishes the filter's parameters, curves, strings, surfaces and custom properties in the skin
 * model. ExportFilterObjects goes through the table's collections, and for each item the templates
 * build an identifier, ask the filter, make a timer proxy, register it and add the pause
 * companion. Inputs also have the run's commands connected to their value and metadata changes.
 * The steps share the model, filter, commands and polling flag held by the run.
 */
#include "appengine/skin/model/ModelImport.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "audio/plugin/GUIConnections.h"
#include "audio/plugingui/export/ExportValueWrappers.h"
#include "audio/plugingui/export/PluginExport.h"
#include "datamodel/capture/CallbackHelper.h"
#include "datamodel/capture/CaptureObjectTimerProxy.h"
#include "datamodel/capture/CaptureParamTimerProxy.h"
#include "datamodel/capture/persistence/ValueMetadata.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"

namespace Tovik::Audio::Plugin {

namespace {

using AppEngine::ISkinModel;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;

// The second two-state kind: a momentary switch, whose value changes are not the user's edits.
constexpr int kMomentaryType = 3;

// The ".paused" companion of a registered proxy, a writable switch; its description is named
// after the companion, or after the proxy itself when namedAfterProxy.
template <class TProxy>
void ExportPauseCompanion(CPluginExport& run, const std::string& id, TProxy* proxy,
                          bool namedAfterProxy) {
    // The companion is put to the filter under its own identifier, so "dsp.input3" can be exposed
    // while "dsp.input3.paused" is refused.
    const std::string companionId = id + ".paused";
    if (!run.Accepts(companionId))
        return;
    const CParamInfo info(kExportSwitchType, 0, 1, 0,
                          namedAfterProxy ? id.c_str() : companionId.c_str());
    run.model.AddParam(companionId.c_str(), NewPauseValue(proxy, info), run.filter, true);
}

// The commands of an input: the value's own change when the state saves it, and every change of
// the metadata its description carries, saved or not.
void ConnectInputCommands(CPluginExport& run, Core::IEventProvider& changed,
                          const DataModel::IConstObjectInfo& info, bool valueChanges) {
    if (Serialization::MetadataIsPersistent(info)) {
        run.Connect(changed, run.changeCommand);
        // With valueChanges false, as for a saved parameter of kMomentaryType, a new value runs
        // the change command but not the value-change command.
        if (valueChanges)
            run.Connect(changed, run.valueChangeCommand);
    }
    AppEngine::ConnectMetadataChangeCommands(run.model, info, run.changeCommand,
                                             run.valueChangeCommand);
}

// One timer proxy over item index of a collection, registered under id through add; null when
// the filter refuses id or the model the registration.
template <class TProxy, class TSource, class TRegistered>
TProxy* ExportProxy(CPluginExport& run, const std::string& id, TSource* source,
                    bool (ISkinModel::*add)(const char*, TRegistered*, ISkinModel::Filter*, bool)) {
    // A null item is skipped here but keeps its index: if item 1 is null, the others still appear
    // under 0 and 2.
    if (!source || !run.Accepts(id))
        return nullptr;
    auto* proxy = new TProxy(source, run.model.GetTimerProvider());
    // The flag goes to proxy types that have SetPolling; for the others this branch is discarded
    // at compile time.
    if constexpr (requires { proxy->SetPolling(true); })
        proxy->SetPolling(run.polling);
    // Registration happens first and Registered receives its result. After a refusal the callers
    // see null and add neither companion nor commands.
    return run.Registered(proxy, (run.model.*add)(id.c_str(), proxy, run.filter, true));
}

// Every item of a collection, the count read again after each (a collection may change while
// its items are published).
template <class TCollection, class TExportItem>
void ForEachItem(TCollection* collection, TExportItem exportItem) {
    // A plug-in without this kind of object has a null collection and publishes nothing for it.
    if (!collection)
        return;
    for (int i = 0; i < collection->GetCount(); ++i)
        exportItem(i, collection->GetItem(i));
}

// The caller names the proxy type, while the collection and registered types are deduced from the
// arguments. One template thus serves parameters, curves, strings and surfaces, with add selecting
// the model's matching registration method.
template <class TProxy, class TCollection, class TRegistered>
void ExportInputs(CPluginExport& run, const char* prefix, TCollection* inputs,
                  bool (ISkinModel::*add)(const char*, TRegistered*, ISkinModel::Filter*, bool)) {
    ForEachItem(inputs, [&](int index, auto* source) {
        const std::string id = IndexedId(prefix, index);
        if (TProxy* proxy = ExportProxy<TProxy>(run, id, source, add)) {
            ExportPauseCompanion(run, id, proxy, false);
            bool valueChanges = true;
            // The type is asked of parameter proxies alone. Other kinds keep valueChanges true,
            // and the GetType call is not compiled for them.
            if constexpr (std::is_same_v<TProxy, DataModel::Objects::CCaptureParamTimerProxy>)
                valueChanges = proxy->GetInfo().GetType() != kMomentaryType;
            // The proxy's event is used and not the source's: a source may change on the audio
            // thread, while the commands belong to the model's thread.
            ConnectInputCommands(run, proxy->GetValueChangedEvent(), proxy->GetInfo(),
                                 valueChanges);
        }
    });
}

// Unlike ExportInputs this connects no command, so a new output value does not count as a change
// of what the plug-in saves.
template <class TProxy, class TCollection, class TRegistered>
void ExportOutputs(CPluginExport& run, const char* prefix, TCollection* outputs,
                   bool (ISkinModel::*add)(const char*, TRegistered*, ISkinModel::Filter*, bool),
                   bool companionNamedAfterProxy = false) {
    ForEachItem(outputs, [&](int index, auto* source) {
        const std::string id = IndexedId(prefix, index);
        if (TProxy* proxy = ExportProxy<TProxy>(run, id, source, add))
            ExportPauseCompanion(run, id, proxy, companionNamedAfterProxy);
    });
}

// A property that its description marks read-only shows read-only under its identifier and
// writable under ".rw"; the writable one carries the companion and the commands.
void ExportInputProperties(CPluginExport& run, IInputProperties* properties) {
    using CWritable = DataModel::CCaptureCustomPropertyTimerProxy;
    using CReadOnly = DataModel::CConstCaptureCustomPropertyTimerProxy;
    ForEachItem(properties, [&](int index, auto* source) {
        // Needed in addition to the null test in ExportProxy, because GetInfo is called on the
        // source before that test is reached.
        if (!source)
            return;
        const std::string id = IndexedId("dsp.input_property", index);
        std::string writableId = id;
        if (Serialization::MetadataIsReadOnly(source->GetInfo())) {
            // The returned proxy is dropped on purpose: the read-only view gets no companion and
            // no commands. Both views read the same source, so a read-only property 2 appears as
            // "dsp.input_property2" and "dsp.input_property2.rw".
            ExportProxy<CReadOnly>(run, id, source, &ISkinModel::AddConstPropertyTimerProxy);
            writableId += ".rw";
        }
        if (CWritable* proxy = ExportProxy<CWritable>(run, writableId, source,
                                                      &ISkinModel::AddPropertyTimerProxy)) {
            // The companion is built from id and not from writableId, so
            // "dsp.input_property2.paused" pauses the proxy registered as
            // "dsp.input_property2.rw".
            ExportPauseCompanion(run, id, proxy, false);
            ConnectInputCommands(run, proxy->GetValueChangedEvent(), proxy->GetInfo(), true);
        }
    });
}

} // namespace

// Joins without a separator and counts from 0: prefix "dsp.input" with index 3 gives "dsp.input3".
std::string IndexedId(const char* prefix, int index) {
    return prefix + std::to_string(index);
}

// Without a filter every identifier is accepted.
bool CPluginExport::Accepts(const std::string& id) const {
    return !filter || filter->IsExposed(id.c_str());
}

// A null command connects nothing, so callers can pass the optional commands without testing them.
// The helper that links event and command is handed to the model, which keeps the connection for
// as long as it holds the helper.
void CPluginExport::Connect(Core::IEventProvider& event, Core::ICommand* command) {
    if (command)
        AppEngine::HandOverObject(model, new CoreUtilities::CCallbackHelper(event, *command));
}

void CPluginExport::ExportFilterObjects(const PluginGUITable& table) {
    using namespace DataModel;
    using DataModel::Objects::CCaptureParamTimerProxy;
    using DataModel::Objects::CConstCaptureParamTimerProxy;
    ExportInputs<CCaptureParamTimerProxy>(*this, "dsp.input", table.inputParams,
                                          &ISkinModel::AddParamTimerProxy);
    // The last argument names the companion's description after the proxy: the switch
    // "dsp.output0.paused" is described as "dsp.output0". Curves, strings, surfaces and properties
    // leave it at false.
    ExportOutputs<CConstCaptureParamTimerProxy>(*this, "dsp.output", table.outputParams,
                                                &ISkinModel::AddConstParamTimerProxy, true);
    ExportOutputs<CConstCaptureParamTimerProxy>(*this, "dsp.private_output",
                                                table.privateOutputParams,
                                                &ISkinModel::AddConstParamTimerProxy, true);
    ExportInputs<CCaptureCurveTimerProxy>(*this, "dsp.input_curve", table.inputCurves,
                                          &ISkinModel::AddCurveTimerProxy);
    ExportOutputs<CConstCaptureCurveTimerProxy>(*this, "dsp.output_curve", table.outputCurves,
                                                &ISkinModel::AddConstCurveTimerProxy);
    ExportInputs<CCaptureStringTimerProxy>(*this, "dsp.input_string", table.inputStrings,
                                           &ISkinModel::AddStringTimerProxy);
    ExportOutputs<CConstCaptureStringTimerProxy>(*this, "dsp.output_string", table.outputStrings,
                                                 &ISkinModel::AddConstStringTimerProxy);
    ExportInputs<CCaptureSurfaceTimerProxy>(*this, "dsp.input_surface", table.inputSurfaces,
                                            &ISkinModel::AddSurfaceTimerProxy);
    ExportOutputs<CConstCaptureSurfaceTimerProxy>(*this, "dsp.output_surface", table.outputSurfaces,
                                                  &ISkinModel::AddConstSurfaceTimerProxy);
    // Input properties do not go through ExportInputs, because one item can need two
    // registrations.
    ExportInputProperties(*this, table.inputProperties);
    ExportOutputs<CConstCaptureCustomPropertyTimerProxy>(*this, "dsp.output_property",
                                                         table.outputProperties,
                                                         &ISkinModel::AddConstPropertyTimerProxy);
}

} // namespace Tovik::Audio::Plugin
