#include "aax/EntryPoints.h"
#include "aax/RecordingDescription.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "ext/aax/PluginDefinition.h"
#include "products/wah/WahProduct.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tovik::Platform::AAXHost;

namespace {

// The wah registers itself while the library loads: nothing in this test sets a definition.
TEST(WahAAXRegistrationTest, TheAdapterFindsTheWahsDefinitionAtLoad) {
    const auto* definition = TovikExt::AAXPlugin::GetPluginDefinition();
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(&definition->getProductInfo(), &Tovik::Products::Wah::GetPluginProductInfo());
    EXPECT_STREQ(definition->getBundleIdentifier(), "com.orvalis-audio");
    Tovik::Audio::Plugin::AudioPluginOptions options;
    options.undoHistorySize = 1;
    options.editorOption2 = false;
    definition->getPluginOptions(options);
    EXPECT_EQ(options.undoHistorySize, 128);
    EXPECT_TRUE(options.editorOption2);
}

// Components carry their properties with the process procedure, which the adapter's processing
// part registers; this one stands in for it.
void Process(AAX_SAlgorithmContext* const*, AAX_SAlgorithmContext* const*) {}

TEST(WahAAXRegistrationTest, TheHostSeesTheWahWithAComponentPerLayout) {
    CRecordingCollection collection;
    CRecordingHostServices services{collection.Log()};
    const AAX_ProcessProc previous = TovikExt::AAXPlugin::GetProcessProc();
    TovikExt::AAXPlugin::SetProcessProc(&Process);
    ACFStartup(&services);
    const AAX_Result result = ACFRegisterPlugin(&collection);
    ACFShutdown();
    TovikExt::AAXPlugin::SetProcessProc(previous);
    ASSERT_EQ(result, AAX_SUCCESS);
    ASSERT_EQ(collection.Effects().size(), 1u);
    const auto& effect = collection.Effects()[0];
    // The maker's identifier, then the file name of the library that holds the wah.
    EXPECT_EQ(effect.identifier.rfind("com.orvalis-audio.lib", 0), 0u) << effect.identifier;
    EXPECT_EQ(collection.ManufacturerName(), "Orvalis Audio");
    ASSERT_FALSE(effect.descriptor->Names().empty());
    EXPECT_EQ(effect.descriptor->Names()[0], "Orvalis's Fenno Wah");
    // Mono and stereo, each with the maker's and the product's codes.
    ASSERT_EQ(effect.descriptor->Components().size(), 2u);
    for (const auto* component : effect.descriptor->Components()) {
        const auto* properties = component->ProcessProperties();
        ASSERT_NE(properties, nullptr);
        EXPECT_EQ(properties->Find(11), static_cast<std::int32_t>(AAX_FourCC("orvl")));
        EXPECT_EQ(properties->Find(12), static_cast<std::int32_t>(AAX_FourCC("FnWh")));
    }
}

} // namespace
