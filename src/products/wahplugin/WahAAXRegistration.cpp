#include "audio/plugin/AudioPluginDescription.h"
#include "ext/aax/PluginDefinition.h"
#include "products/wah/WahProduct.h"
#include "products/wahplugin/WahPluginDefinition.h"

// Makes this library the wah to an AAX host: the adapter describes and creates whatever product
// registered its definition while the library loaded, and never includes the product itself.
namespace Tovik::Products::Wah {

namespace {

void FillPluginOptions(Audio::Plugin::AudioPluginOptions& options) {
    GetPluginOptions(options);
}

// Constant-initialised, so it exists before any unit's dynamic initialisation runs.
constinit const TovikExt::AAXPlugin::SAAXPluginDefinition kAAXDefinition{
    .createFilter = &CreateFilter,
    .getProductInfo = &GetPluginProductInfo,
    .getBundleIdentifier = &GetBundleIdentifier,
    .getManufacturerCode = &GetManufacturerCode,
    .getProductCode = &GetProductCode,
    .getPluginOptions = &FillPluginOptions,
    .createGUI = &CreateGUI,
    .getPackageInfo = &GetPackageInfo,
    .getPluginOutputRefreshRate = &GetPluginOutputRefreshRate,
    // The wah adds nothing of its own to the plug-in model.
    .modelSetup = nullptr,
};

const bool g_aaxRegistered = (TovikExt::AAXPlugin::SetPluginDefinition(&kAAXDefinition), true);

} // namespace

} // namespace Tovik::Products::Wah
