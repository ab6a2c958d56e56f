/*
 * Checks the variables a skin can read about its plug-in. The test builds a wah instance from the
 * product's definition, passes its GUI connections with a host parameter vector to
 * DefinePluginVariables, and compares the resulting attributes as text.
 */
#include "audio/dsp/FilterProductInfo.h"
#include "audio/plugin/AudioPluginInternals.h"
#include "audio/plugin/PluginTestHost.h"
#include "audio/plugingui/export/PluginVariables.h"
#include "core/text/NamedAttributes.h"
#include "products/wah/WahProduct.h"
#include "products/wahplugin/WahPluginDefinition.h"

#include <gtest/gtest.h>

using namespace Tovik;
using namespace Tovik::Audio::Plugin;
using namespace Tovik::Products::Wah;

// What a skin of the wah reads of its plug-in, the host's parameter vector given as the AAX
// adapter gives it.
TEST(WahPluginVariables, NameTheWahAndItsObjects) {
    AudioPluginDescription description;
    // No editor is set here: the variables are read from the instance's GUI connections.
    description.filter = CreateFilter();
    description.productInfo = &GetPluginProductInfo();
    description.packageInfo = &GetPackageInfo();
    GetPluginOptions(description.options);
    CAudioPluginInternalsBase instance(description, "AAX", nullptr);
    // Sized from the instance's own parameter list, from which the count of 23 below follows.
    Testing::CHostParams params(instance.GetParamsInfo());
    Containers::CNamedAttributes variables;
    DefinePluginVariables(instance.GetGUIConnections(&params), variables);
    const std::pair<const char*, const char*> expected[] = {
        {"PLUGIN_NAME", "Orvalis's Fenno Wah"},   {"PLUGIN_VERSION", "1.01"},
        {"PLUGIN_MANUFACTURER", "Orvalis Audio"}, {"PLUGIN_INPUT_PARAMS_COUNT", "23"},
        {"PLUGIN_OUTPUT_CURVES_COUNT", "3"},      {"PLUGIN_FORMAT", "AAX"},
    };
    // Expectations that don't stop the test, so one run reports each wrong variable by name.
    for (const auto& [name, value] : expected)
        EXPECT_STREQ(variables.GetAttribute(name), value) << name;
    instance.Shutdown();
}
