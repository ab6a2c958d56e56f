/*
 * Turns the plug-in's connections table into named text variables. One template decides the names,
 * their order and their values, and passes each pair to a callable. The two public overloads
 * differ only in that callable, so named attributes and a skin loader receive the same set.
 * Nothing is kept between calls: a later change in the table shows only after another call.
 */
#include "audio/plugingui/export/PluginVariables.h"

#include "appengine/skin/loader/CustomActionFactories.h"
#include "audio/dsp/FilterProductInfo.h"
#include "audio/dsp/IntToString.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/AudioEngineControl.h"
#include "audio/plugin/AudioPluginDataPath.h"
#include "audio/plugin/GUIConnections.h"
#include "core/CharString.h"
#include "core/text/NamedAttributes.h"

namespace Tovik::Audio::Plugin {

namespace {

// The digits live in a local string that goes when this returns, so the pointer handed to set is
// valid only during that call.
template <class Set>
void SetCount(Set& set, const char* name, int count) {
    Core::CCharString text;
    DSP::IntToString(count, text);
    set(name, static_cast<const char*>(text));
}

// A template because the table's collections are of different types; all it needs of them is
// GetCount.
template <class Collection>
int CountOf(const Collection* collection) {
    return collection != nullptr ? collection->GetCount() : 0;
}

// Walks the table in the variables' order; set(name, value) stores one variable.
template <class Set>
void DefineVariables(const IPluginGUIConnections& connections, Set set) {
    const PluginGUITable& table = connections.GetTable();
    // The three sources down to the data paths are optional and tested one by one, so a missing
    // one leaves out its own variables and not those of the others.
    if (const DSP::IProcessInfo* io = table.ioConfigurations) {
        SetCount(set, "PLUGIN_AUDIO_INPUTS_COUNT", io->GetInputs().GetCount());
        SetCount(set, "PLUGIN_AUDIO_OUTPUTS_COUNT", io->GetOutputs().GetCount());
    }
    if (const DSP::IConstFilterProductInfo* product = table.productInfo) {
        set("PLUGIN_NAME", product->GetName());
        set("PLUGIN_VERSION", product->GetVersion());
        set("PLUGIN_COPYRIGHT", product->GetCopyright());
        set("PLUGIN_MANUFACTURER", product->GetVendor());
    }
    if (const IAudioPluginDataPath* paths = table.dataPaths) {
        set("PLUGIN_USER_DOCUMENTS_PATH", paths->GetUserDocumentsFolder());
        set("PLUGIN_USER_DATA_PATH", paths->GetUserDataFolder());
        set("PLUGIN_DATA_PATH", paths->GetDataFolder());
    }
    // From here on every variable is set on each call, so these replace values left by an earlier
    // plug-in even when the table has nothing to offer.
    SetCount(set, "PLUGIN_INPUT_PARAMS_COUNT", CountOf(table.inputParams));
    SetCount(set, "PLUGIN_INPUT_STRINGS_COUNT", CountOf(table.inputStrings));
    SetCount(set, "PLUGIN_INPUT_CURVES_COUNT", CountOf(table.inputCurves));
    SetCount(set, "PLUGIN_INPUT_SURFACES_COUNT", CountOf(table.inputSurfaces));
    SetCount(set, "PLUGIN_INPUT_CUSTOM_PROPERTIES_COUNT", CountOf(table.inputProperties));
    SetCount(set, "PLUGIN_OUTPUT_PARAMS_COUNT", CountOf(table.outputParams));
    SetCount(set, "PLUGIN_PRIVATE_OUTPUT_PARAMS_COUNT", CountOf(table.privateOutputParams));
    SetCount(set, "PLUGIN_OUTPUT_STRINGS_COUNT", CountOf(table.outputStrings));
    SetCount(set, "PLUGIN_OUTPUT_CURVES_COUNT", CountOf(table.outputCurves));
    SetCount(set, "PLUGIN_OUTPUT_SURFACES_COUNT", CountOf(table.outputSurfaces));
    SetCount(set, "PLUGIN_OUTPUT_CUSTOM_PROPERTIES_COUNT", CountOf(table.outputProperties));
    set("PLUGIN_FORMAT", connections.GetHostName());
    set("PLUGIN_HAS_CPU_METER", table.cpuLoad != nullptr ? "1" : "0");
    // The order of the tests matters: the status is checked before it is asked for its transport.
    // A status without a transport control gives "0", just as no status does.
    const bool hasTransport = table.processingStatus != nullptr &&
                              table.processingStatus->GetTransportControl() != nullptr;
    set("PLUGIN_HAS_TRANSPORT_CONTROL", hasTransport ? "1" : "0");
    set("PLUGIN_HAS_AUDIO_IO_CONFIG", table.ioConfigurationParam != nullptr ? "1" : "0");
}

} // namespace

void DefinePluginVariables(const IPluginGUIConnections& connections,
                           Containers::INamedAttributes& variables) {
    // Capturing by reference is enough because DefineVariables uses the callable only before it
    // returns.
    DefineVariables(connections, [&variables](const char* name, const char* value) {
        variables.SetAttribute(name, value);
    });
}

void DefinePluginVariables(const IPluginGUIConnections& connections,
                           AppEngine::ICustomAppModel& loader) {
    DefineVariables(connections, [&loader](const char* name, const char* value) {
        loader.SetVariable(name, value);
    });
}

} // namespace Tovik::Audio::Plugin
