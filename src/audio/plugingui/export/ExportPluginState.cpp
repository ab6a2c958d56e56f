/*
 * Turns the plug-in's rates, counts, I/O choice, transport, loads and MIDI assignments into
 * parameters of the skin model. ExportProcessing and ExportMIDI go through the table and skip what
 * is null there. Most values pass through ExportConstValue or ExportValue, which call a make
 * function to wrap the source, hand the wrapper to the model and register a timer proxy over it.
 * For the I/O choice and the MIDI assignments, the returned proxy is then used to connect the
 * run's commands.
 */
#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "appengine/skinui/widget/BorrowingObject.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/DSPStateProperty.h"
#include "audio/plugin/GUIConnections.h"
#include "audio/plugingui/export/ExportValueWrappers.h"
#include "audio/plugingui/export/PluginExport.h"
#include "audio/pluginsettings/MIDICCMessageTimerProxy.h"
#include "core/Disconnect.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "datamodel/capture/CaptureParamTimerProxy.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <string>

namespace Tovik::Audio::Plugin {

namespace {

using DataModel::Objects::CCaptureParamTimerProxy;
using DataModel::Objects::CConstCaptureParamTimerProxy;
using DataModel::Objects::CEnumToText;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CParamValueToText;
using DataModel::Objects::IConstParamInfo;

constexpr int kIntegerType = 1;
constexpr int kContinuousType = 2;

// A range of 0 to 1 starting at 0. The texts are separated by ';' and begin with the one for 0, so
// "Off;On" shows "Off" for 0 and "On" for 1; without texts no converter is given.
CParamInfo SwitchInfo(const char* name, const char* texts = nullptr) {
    return CParamInfo(kExportSwitchType, 0, 1, 0, name, nullptr, nullptr,
                      texts ? new CEnumToText(texts, 0) : nullptr);
}

// A whole number shown without decimals.
CParamInfo CountInfo(const char* name, double min, double max, double defaultValue = 0,
                     const char* unit = nullptr) {
    return CParamInfo(kIntegerType, min, max, defaultValue, name, unit, nullptr,
                      new CParamValueToText("%.0f", false, "{value}"));
}

// A plain member of the plug-in made a parameter: its wrapper (made only when the filter accepts
// the identifier) handed to the model before the proxy that listens to it, so that the proxy
// goes first when the model is cleared. always: sources without a change event, followed by
// reading them on every tick.
template <class TMake>
CConstCaptureParamTimerProxy* ExportConstValue(CPluginExport& run, const char* id,
                                               const IConstParamInfo& info, TMake make,
                                               bool always = false) {
    if (!run.Accepts(id))
        return nullptr;
    DataModel::IConstCaptureParam* wrapper = make(info);
    AppEngine::HandOverObject(run.model, wrapper);
    auto* proxy = new CConstCaptureParamTimerProxy(wrapper, run.model.GetTimerProvider());
    // Either reason is enough: a source without a change event is polled even when the run as a
    // whole does not poll.
    proxy->SetPolling(always || run.polling);
    return run.Registered(proxy, run.model.AddConstParamTimerProxy(id, proxy, run.filter, true));
}

// The writable counterpart of ExportConstValue, with the same order of steps. Here make has to
// return an ICaptureParam. The result is null when the filter or the model refuses the identifier,
// so a caller must test it before connecting commands.
template <class TMake>
CCaptureParamTimerProxy* ExportValue(CPluginExport& run, const char* id,
                                     const IConstParamInfo& info, TMake make, bool always = false) {
    if (!run.Accepts(id))
        return nullptr;
    DataModel::ICaptureParam* wrapper = make(info);
    AppEngine::HandOverObject(run.model, wrapper);
    auto* proxy = new CCaptureParamTimerProxy(wrapper, run.model.GetTimerProvider());
    proxy->SetPolling(always || run.polling);
    return run.Registered(proxy, run.model.AddParamTimerProxy(id, proxy, run.filter, true));
}

// "Auto", then per alternative configuration its name with its channels in brackets, or the
// channels alone. A ';' of a name would split the entry in two and shift every later one
// against the range, so names show it as ','.
std::string ConfigurationsText(const DSP::IProcessInfo& process) {
    // "Auto" takes the first place, which the caller maps to -1. One configuration named "A;B"
    // with two inputs and two outputs gives "Auto;A,B (2 in-2 out)".
    std::string text = "Auto";
    const auto& configurations = process.GetIOConfigurations();
    for (int i = 0; i < configurations.GetCount(); ++i) {
        const DSP::IIOConfiguration* configuration = configurations.GetItem(i);
        std::string channels;
        if (configuration)
            channels = std::to_string(configuration->GetInputs().GetCount()) + " in-" +
                       std::to_string(configuration->GetOutputs().GetCount()) + " out";
        const char* name = configuration ? configuration->GetName() : nullptr;
        // The separator is added for a null configuration too, which leaves an empty entry. That
        // keeps configuration i at place i + 1 of the text, in step with the parameter's range.
        text += ';';
        if (name && *name) {
            std::string shown = name;
            std::replace(shown.begin(), shown.end(), ';', ',');
            text += shown + " (" + channels + ")";
        } else {
            text += channels;
        }
    }
    return text;
}

// The most busses of the main configuration and of every alternative.
template <class TBusses>
int MostBusses(const DSP::IProcessInfo& process, TBusses busses) {
    // The process description is itself usable as a configuration, so the same member pointer
    // reads the main one and the alternatives. Starting from the main one gives a result even
    // without alternatives: 1 there and 2 and 3 in the alternatives gives 3.
    int most = (process.*busses)().GetCount();
    const auto& configurations = process.GetIOConfigurations();
    for (int i = 0; i < configurations.GetCount(); ++i)
        if (const DSP::IIOConfiguration* configuration = configurations.GetItem(i))
            most = std::max(most, (configuration->*busses)().GetCount());
    return most;
}

void ExportIOConfiguration(CPluginExport& run, const PluginGUITable& table) {
    const DSP::IProcessInfo* process = table.ioConfigurations;
    // Both are needed: the parameter holds the selection, and the process description supplies its
    // range and texts.
    if (!table.ioConfigurationParam || !process)
        return;
    const int count = process->GetIOConfigurations().GetCount();
    // Values are indices of alternative configurations, with -1 for "Auto" as minimum and default.
    // Three alternatives give the range -1 to 2, and the converter starts at -1 so that its four
    // texts line up with it.
    const CParamInfo info(kIntegerType, -1, count - 1, -1, "DSP Audio I/O Config", nullptr, nullptr,
                          new CEnumToText(ConfigurationsText(*process).c_str(), -1));
    Core::TIValue<int>* selected = table.ioConfigurationParam;
    if (CCaptureParamTimerProxy* proxy =
            ExportValue(run, "dsp.audio_io_configuration", info,
                        [selected](const auto& i) { return NewWritableValue(selected, i); })) {
        // No persistence test is made here, unlike for the filter's inputs: the I/O choice belongs
        // to what the plug-in saves, so a change runs both commands.
        run.Connect(proxy->GetValueChangedEvent(), run.changeCommand);
        run.Connect(proxy->GetValueChangedEvent(), run.valueChangeCommand);
    }
}

void ExportCounts(CPluginExport& run, const PluginGUITable& table) {
    const DSP::IProcessInfo* process = table.ioConfigurations;
    using DSP::IIOConfiguration;
    // The upper limits come from the process description; without one they are INT_MAX, which
    // leaves the range open. The bus limits cover the alternative configurations as well, so that
    // switching to a larger one stays within range.
    struct Row {
        const char* id;
        const char* name;
        Core::TIConstValue<int>* value;
        int max;
    } rows[] = {
        {"dsp.connected_inputs_count", "Connected Audio Inputs", table.connectedInputsCount,
         process ? process->GetInputs().GetCount() : INT_MAX},
        {"dsp.connected_outputs_count", "Connected Audio Outputs", table.connectedOutputsCount,
         process ? process->GetOutputs().GetCount() : INT_MAX},
        {"dsp.input_busses_count", "Audio Input Busses", table.inputBussesCount,
         process ? MostBusses(*process, &IIOConfiguration::GetInputBusses) : INT_MAX},
        {"dsp.output_busses_count", "Audio Output Busses", table.outputBussesCount,
         process ? MostBusses(*process, &IIOConfiguration::GetOutputBusses) : INT_MAX},
    };
    // Capturing row by reference is sound because make is called inside ExportConstValue and not
    // kept for later. A count the plug-in does not provide is left out without affecting the
    // others.
    for (const Row& row : rows)
        if (row.value)
            ExportConstValue(run, row.id, CountInfo(row.name, 0, row.max),
                             [&row](const auto& info) { return NewValueView(row.value, info); });
    if (Core::TIConstValue<int>* latency = table.latency)
        ExportConstValue(run, "dsp.latency", CountInfo("Latency", 0, INT_MAX, 0, "spl"),
                         [latency](const auto& info) { return NewValueView(latency, info); });
}

void ExportEngine(CPluginExport& run, IAudioEngineControl* engine) {
    if (!engine)
        return;
    // Returns a make function for one switch. The inner lambda copies row, because the outer
    // call's parameter is gone by the time the export helper calls it.
    auto make = [engine](EAudioEngineSwitch row) {
        return [engine, row](const auto& info) {
            return NewAudioEngineValue(engine, row, info);
        };
    };
    // Published as read-only, while the sync and output switches below are writable.
    ExportConstValue(run, "dsp.running", SwitchInfo("DSP Running"),
                     make(EAudioEngineSwitch::running));
    ExportValue(run, "dsp.transport.mtc_sync", SwitchInfo("MTC Sync"),
                make(EAudioEngineSwitch::mtcSync));
    ExportValue(run, "dsp.transport.midiclock_sync", SwitchInfo("MIDI Clock Sync"),
                make(EAudioEngineSwitch::midiClockSync));
    ExportValue(run, "dsp.transport.mtc_output", SwitchInfo("MTC Output"),
                make(EAudioEngineSwitch::mtcOutput));
    ExportValue(run, "dsp.transport.midiclock_output", SwitchInfo("MIDI Clock Output"),
                make(EAudioEngineSwitch::midiClockOutput));

    ITransportControl* transport = engine->GetTransportControl();
    // The switches above come from the engine itself and stay published when it has no transport.
    if (!transport)
        return;
    // The description is held by value in its row, so it lives until the loop below has passed it
    // on.
    struct Row {
        const char* id;
        CParamInfo info;
        ETransportValue value;
        bool always;
    } rows[] = {
        {"dsp.transport.playing", SwitchInfo("Play", "Paused;Playing"), ETransportValue::playing,
         false},
        {"dsp.transport.recording", SwitchInfo("Record", "Off;Recording"),
         ETransportValue::recording, false},
        {"dsp.transport.record_on_play", SwitchInfo("Record On Play", "Off;On"),
         ETransportValue::recordOnPlay, false},
        // The position has no change event.
        {"dsp.transport.position", CParamInfo(kIntegerType, 0, DBL_MAX, 0, "Position", "spl"),
         ETransportValue::position, true},
        {"dsp.transport.bpm", CParamInfo(kIntegerType, 1, 400, 100, "BPM", "bpm"),
         ETransportValue::bpm, false},
        {"dsp.transport.timesig.top", CParamInfo(kIntegerType, 1, 32, 0, "Time Signature Top"),
         ETransportValue::timeSigTop, false},
        {"dsp.transport.timesig.bottom",
         CParamInfo(kIntegerType, 1, 32, 0, "Time Signature Bottom"),
         ETransportValue::timeSigBottom, false},
    };
    // The whole table goes through ExportValue, so these are registered as writable parameters.
    // The returned proxies are not used: starting playback or changing the tempo runs none of the
    // editor's commands.
    for (const Row& row : rows)
        ExportValue(
            run, row.id, row.info,
            [transport, &row](const auto& info) {
                return NewTransportValue(transport, row.value, info);
            },
            row.always);
}

// Loads have no change event: always read on every tick.
void ExportLoads(CPluginExport& run, ICpuMeter* meter) {
    // A plug-in without a meter publishes neither load.
    if (!meter)
        return;
    const CParamInfo load(kContinuousType, 0, 4, 0, "DSP Load");
    const CParamInfo maxLoad(kContinuousType, 0, 4, 0, "Max DSP Load");
    ExportConstValue(
        run, "dsp.load", load,
        [meter](const auto& info) { return NewCpuMeterValue(meter, ECpuMeterValue::load, info); },
        true);
    ExportConstValue(
        run, "dsp.max_load", maxLoad,
        [meter](const auto& info) {
            return NewCpuMeterValue(meter, ECpuMeterValue::maxLoad, info);
        },
        true);
}

// The five fields of the MIDI assignment of one parameter, named after the parameter; each runs
// the editor's commands and the assignment's own when it changes.
void ExportCCSetting(CPluginExport& run, const std::string& prefix, IMIDICCSetting* setting,
                     const IConstParamInfo& param, Core::ICommand* midiCommand) {
    // A parameter without a name counts as having an empty one, since a std::string must not be
    // built from null.
    const std::string name = param.GetName() ? param.GetName() : "";
    // Both limits start as copies of the parameter's description, so that they are expressed in
    // its own range, and then get their own names: "Gain" leads to "Gain min" and "Gain max".
    CParamInfo min(param);
    min.SetName((name + " min").c_str());
    CParamInfo max(param);
    max.SetName((name + " max").c_str());
    struct Row {
        const char* field;
        CParamInfo info;
        EMIDICCSettingValue value;
    } rows[] = {
        {".channel", CountInfo((name + " Channel").c_str(), 0, 16), EMIDICCSettingValue::channel},
        {".cc", CountInfo((name + " CC").c_str(), 0, 127, 65), EMIDICCSettingValue::number},
        {".min", min, EMIDICCSettingValue::min},
        {".max", max, EMIDICCSettingValue::max},
        {".enabled", SwitchInfo((name + " Enabled").c_str(), "Off;On"),
         EMIDICCSettingValue::midiEnabled},
    };
    for (const Row& row : rows) {
        // The field is appended to the indexed prefix: "midi.input3" and ".cc" give
        // "midi.input3.cc".
        const std::string id = prefix + row.field;
        CCaptureParamTimerProxy* proxy =
            ExportValue(run, id.c_str(), row.info, [setting, &row](const auto& info) {
                return NewMIDICCSettingValue(setting, row.value, info);
            });
        // A refusal concerns this one field, so the remaining fields of the assignment are still
        // tried.
        if (!proxy)
            continue;
        // Assignments are saved with the plug-in, so both general commands are connected without a
        // persistence test.
        run.Connect(proxy->GetValueChangedEvent(), run.changeCommand);
        run.Connect(proxy->GetValueChangedEvent(), run.valueChangeCommand);
        // The caller passes the command for inputs or the one for outputs, which is how one
        // function serves both sides.
        run.Connect(proxy->GetValueChangedEvent(), midiCommand);
    }
}

// Assignment i belongs to parameter i; an assignment without its parameter is not shown.
void ExportCCSettings(CPluginExport& run, const char* prefix, IMIDICCSettings& settings,
                      ICaptureParams* params, Core::ICommand* midiCommand) {
    for (int i = 0; i < settings.GetCount(); ++i) {
        IMIDICCSetting* setting = settings.GetItem(i);
        // The index is checked against the parameters because the two collections may differ in
        // length: with ten assignments and eight parameters, assignments 8 and 9 get null here and
        // are left out.
        DataModel::ICaptureParam* param =
            params && i < params->GetCount() ? params->GetItem(i) : nullptr;
        if (setting && param)
            ExportCCSetting(run, IndexedId(prefix, i), setting, param->GetInfo(), midiCommand);
    }
}

// Lets the last message's proxy go of the instance's controller and the timer provider when the
// skin unlinks: a skin torn down while its code runs keeps the proxy past the instance.
class CLastMessageDisconnect : public Core::IDisconnect {
public:
    explicit CLastMessageDisconnect(CConstMIDICCMessageTimerProxy& proxy)
        : m_proxy(proxy) {}
    void Disconnect() override { m_proxy.Disconnect(); }

private:
    // A reference, because the model owns the proxy; this object just passes the disconnect on.
    CConstMIDICCMessageTimerProxy& m_proxy;
};

} // namespace

// Publishes everything except the filter's objects and the MIDI part. The blocks do not depend on
// one another, so a null entry in the table drops its own identifiers and nothing else.
void CPluginExport::ExportProcessing(const PluginGUITable& table) {
    if (Core::TIConstValue<double>* rate = table.sampleRate)
        ExportConstValue(*this, "dsp.sample_rate",
                         CParamInfo(kContinuousType, 0, DBL_MAX, 0, "Sample Rate", "Hz"),
                         [rate](const auto& info) { return NewValueView(rate, info); });
    if (Core::TIConstValue<double>* size = table.maxBlockSize)
        ExportConstValue(*this, "dsp.max_block_size",
                         CParamInfo(kContinuousType, 0, DBL_MAX, 0, "Max Block Size", "samples"),
                         [size](const auto& info) { return NewValueView(size, info); });
    ExportIOConfiguration(*this, table);
    ExportCounts(*this, table);
    // The filter is asked before the property is created, so a refused "dsp.state" creates none.
    // The property is registered directly, without a timer proxy, and a null result from
    // CreateCustomProperty publishes nothing.
    if (table.dspStateProperty && Accepts("dsp.state"))
        if (DataModel::ICaptureCustomProperty* state =
                table.dspStateProperty->CreateCustomProperty())
            model.AddProperty("dsp.state", state, filter, true);
    ExportEngine(*this, table.processingStatus);
    ExportLoads(*this, table.cpuLoad);
}

void CPluginExport::ExportMIDI(const PluginGUITable& table, Core::ICommand* midiInputCommand,
                               Core::ICommand* midiOutputCommand) {
    IMIDIController* controller = table.midiController;
    // Without a controller nothing of this part is published, the controller's metadata included,
    // even if midiControllerInfo is set.
    if (!controller)
        return;
    if (table.midiControllerInfo && Accepts("dsp.controller")) {
        // Descriptions hand out their metadata as const; publishing reads and watches it only.
        auto* metadata = const_cast<Runtime::IClonableNamedObjectsFactory*>(
            table.midiControllerInfo->GetObjectsFactory());
        if (metadata)
            model.ExposeMetadata("dsp.controller", metadata, filter);
    }

    // Made whatever the filter says: a skin sets its period through the dictionary's object.
    auto* last =
        new CConstMIDICCMessageTimerProxy(&controller->GetLastMessage(), model.GetTimerProvider());
    // The model takes the proxy before anything else refers to it: the disconnect object, the
    // dictionary entry and the two message values below all use it without owning it.
    AppEngine::HandOverObject(model, last);
    model.AddDisconnectableObject(new CLastMessageDisconnect(*last), true);
    // The dictionary gets a borrowing object that shows the proxy as an IRefreshTime, the
    // interface through which its period is set. If the name is already taken, the proxy is
    // treated like one whose registration was refused.
    if (!model.GetObjects().AddObject(
            "midi.last_message", AppEngine::NewBorrowingObject<Core::IRefreshTime>(last), true))
        Registered(last, false);
    // Reads from the shared proxy and therefore needs no timer proxy of its own; the same holds
    // for the controller number below. The channel counts from 1 to 16, the number from 0 to 127.
    if (Accepts("midi.last_message.channel"))
        model.AddConstParam("midi.last_message.channel",
                            NewMIDICCMessageValue(last, EMIDICCMessageValue::channel,
                                                  CountInfo("Channel", 1, 16, 1)),
                            filter, true);
    if (Accepts("midi.last_message.cc"))
        model.AddConstParam(
            "midi.last_message.cc",
            NewMIDICCMessageValue(last, EMIDICCMessageValue::number, CountInfo("CC", 0, 127)),
            filter, true);

    // Assignments are paired by index with the same collections that the filter export uses, so
    // "midi.input2.cc" belongs to the parameter published as "dsp.input2". The outputs follow the
    // same rule with their own parameters and command.
    ExportCCSettings(*this, "midi.input", controller->GetInputCCSettings(), table.inputParams,
                     midiInputCommand);
    ExportCCSettings(*this, "midi.output", controller->GetOutputCCSettings(), table.outputParams,
                     midiOutputCommand);
}

} // namespace Tovik::Audio::Plugin
