/*
 * Runs DefinePluginVariables over the connections of a test plug-in instance and compares the text
 * variables it writes as whole maps. A first run with every source present gives the baseline.
 * Each case then copies the instance's connections, removes or replaces a source in the copy's
 * table, and lists just the variables that should move away from the baseline. The paths and
 * engine doubles are declared ahead of those copies because the tables hold plain pointers to
 * them.
 */
#include "audio/plugingui/export/PluginVariables.h"

#include "audio/plugin/AudioPluginFilePaths.h"
#include "audio/plugin/GUIConnections.h"
#include "audio/plugin/PluginTestHost.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/Value.h"
#include "support/PluginEditorDouble.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;

namespace {

using CVariables = std::map<std::string, std::string>;

// Walks the names and values iterators in step and tests only the names for the end, so it relies
// on both giving the same count in the same order. The map sorts by name, which keeps comparisons
// independent of the order of definition. A null value becomes "(null)" and stays distinct from
// empty text.
CVariables Read(const Containers::CNamedAttributes& attributes) {
    CVariables read;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        attributes.CreateNamesIterator());
    std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
        attributes.CreateValuesIterator());
    for (names->First(), values->First(); !names->IsEnd(); names->Next(), values->Next())
        read[names->GetValue()] = values->GetValue() ? values->GetValue() : "(null)";
    return read;
}

// Data folders with the texts a test gives.
class CTestPaths : public CAudioPluginFilePathsBase {
public:
    // Only the data folder varies; the user folders are fixed so that their variables have a value
    // in the baseline and can be seen to vanish when the paths are removed.
    explicit CTestPaths(const char* data) {
        m_dataFolder.Assign(data);
        m_userDataFolder.Assign("/user/data/");
        m_userDocumentsFolder.Assign("/user/documents/");
    }
};

// Turns on the CPU meter and the selectable configuration, so that the baseline reports "1" for
// both and a case can show the change to "0".
AudioPluginOptions Metered() {
    AudioPluginOptions options;
    options.hasCpuMeter = true;
    options.ioConfigurationSelectable = true;
    return options;
}

// Separates an engine that is present but offers no transport from a missing engine; both must
// give "0".
class CEngineWithoutTransport : public Tovik::Testing::CEngineDouble {
public:
    ITransportControl* GetTransportControl() override { return nullptr; }
};

} // namespace

// Each case changes the test instance's connections and names the variables it expects to see
// differ from the full set (absent ones as "-").
TEST(PluginVariables, EachSourceMissingOrPresent) {
    Tovik::Testing::CPluginTestHost host(Metered());
    Tovik::Testing::CHostParams outputs(host.internals->GetOutputParamsInfo());
    const CGUIConnections& instance =
        host.internals->GetGUIConnections(host.params.get(), &outputs);
    CTestPaths paths("/data");
    Tovik::Testing::CEngineDouble engine;
    CEngineWithoutTransport engineWithoutTransport;
    Core::TValue<int> configuration;

    // The baseline starts from empty variables, so it holds only what DefinePluginVariables itself
    // writes.
    const CVariables full = [&] {
        CGUIConnections connections(instance);
        connections.GetTable().processingStatus = &engine;
        connections.GetTable().dataPaths = &paths;
        Containers::CNamedAttributes variables;
        DefinePluginVariables(connections, variables);
        return Read(variables);
    }();
    // Pins the size of the full set: a variable added to or dropped from DefinePluginVariables
    // changes this count even if no case names it.
    EXPECT_EQ(full.size(), 24u);
    EXPECT_EQ(full.at("PLUGIN_AUDIO_INPUTS_COUNT"), "2");
    EXPECT_EQ(full.at("PLUGIN_AUDIO_OUTPUTS_COUNT"), "2");
    EXPECT_EQ(full.at("PLUGIN_INPUT_PARAMS_COUNT"), "4");
    EXPECT_EQ(full.at("PLUGIN_OUTPUT_PARAMS_COUNT"), "1");
    EXPECT_EQ(full.at("PLUGIN_FORMAT"), "AAX");
    EXPECT_EQ(full.at("PLUGIN_DATA_PATH"), "/data");
    EXPECT_EQ(full.at("PLUGIN_HAS_AUDIO_IO_CONFIG"), "1");
    EXPECT_EQ(full.at("PLUGIN_HAS_TRANSPORT_CONTROL"), "1");
    EXPECT_EQ(full.at("PLUGIN_HAS_CPU_METER"), "1");

    struct SCase {
        const char* name;
        std::function<void(PluginGUITable&)> change;
        CVariables differ;
    };
    const SCase cases[] = {
        {"no configuration value",
         [](PluginGUITable& t) { t.ioConfigurationParam = nullptr; },
         {{"PLUGIN_HAS_AUDIO_IO_CONFIG", "0"}}},
        {"a configuration value without process information",
         [&](PluginGUITable& t) {
             // The flag and the counts have separate sources: with a value but no process
             // information the flag stays "1", while both channel counts are left undefined rather
             // than set to "0".
             t.ioConfigurations = nullptr;
             t.ioConfigurationParam = &configuration;
         },
         {{"PLUGIN_AUDIO_INPUTS_COUNT", "-"},
          {"PLUGIN_AUDIO_OUTPUTS_COUNT", "-"},
          {"PLUGIN_HAS_AUDIO_IO_CONFIG", "1"}}},
        {"missing collections",
         [](PluginGUITable& t) {
             // Unlike the channel counts, a missing parameter collection counts as empty: the
             // variables remain, with the value "0".
             t.inputParams = nullptr;
             t.outputParams = nullptr;
         },
         {{"PLUGIN_INPUT_PARAMS_COUNT", "0"}, {"PLUGIN_OUTPUT_PARAMS_COUNT", "0"}}},
        {"no engine control",
         [](PluginGUITable& t) { t.processingStatus = nullptr; },
         {{"PLUGIN_HAS_TRANSPORT_CONTROL", "0"}}},
        {"an engine control without transport",
         [&](PluginGUITable& t) { t.processingStatus = &engineWithoutTransport; },
         {{"PLUGIN_HAS_TRANSPORT_CONTROL", "0"}}},
        {"no data paths",
         [](PluginGUITable& t) { t.dataPaths = nullptr; },
         {{"PLUGIN_USER_DOCUMENTS_PATH", "-"},
          {"PLUGIN_USER_DATA_PATH", "-"},
          {"PLUGIN_DATA_PATH", "-"}}},
        {"no CPU meter",
         [](PluginGUITable& t) { t.cpuLoad = nullptr; },
         {{"PLUGIN_HAS_CPU_METER", "0"}}},
        {"no product information",
         [](PluginGUITable& t) { t.productInfo = nullptr; },
         {{"PLUGIN_NAME", "before"},
          {"PLUGIN_VERSION", "before"},
          {"PLUGIN_COPYRIGHT", "before"},
          {"PLUGIN_MANUFACTURER", "before"}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CGUIConnections connections(instance);
        connections.GetTable().processingStatus = &engine;
        connections.GetTable().dataPaths = &paths;
        // The change comes after the engine and the paths are set, otherwise those assignments
        // would undo a case that clears them.
        c.change(connections.GetTable());
        Containers::CNamedAttributes variables;
        // Values set beforehand show what happens to names already in use: product information
        // overwrites them, and without it they keep "before" instead of being erased or blanked.
        for (const char* earlier :
             {"PLUGIN_NAME", "PLUGIN_VERSION", "PLUGIN_COPYRIGHT", "PLUGIN_MANUFACTURER"})
            variables.SetAttribute(earlier, "before");
        // Twice into the same variables is the same as once.
        DefinePluginVariables(connections, variables);
        DefinePluginVariables(connections, variables);
        CVariables expected = full;
        for (const auto& [name, value] : c.differ) {
            if (value == "-")
                expected.erase(name);
            else
                expected[name] = value;
        }
        // Comparing whole maps also catches a variable that changed without being listed in the
        // case.
        EXPECT_EQ(Read(variables), expected);
    }
}
