#pragma once

#include "aax/Context.h"
#include "aax/Description.h"

#include <cstdint>

namespace Tovik::Audio::DSP {
class IFilter;
class IConstFilterProductInfo;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::Plugin {
class IPluginGUI;
class IPackageInfo;
struct AudioPluginOptions;
} // namespace Tovik::Audio::Plugin

namespace Tovik::AppEngine {
class CSkinModelFactory;
} // namespace Tovik::AppEngine

namespace TovikExt::AAXPlugin {

// The switches of the product's plug-in options that shape its description to the host (the
// options the plug-in core only hands on).
struct SAAXDescribeOptions {
    // Components carry a type identifier (property 13) ...
    bool firstIdentifier = true;
    // ... and a second one (property 14).
    bool secondIdentifier = true;
    // Leaves out property 110 that would otherwise come with the second identifier.
    bool suppressProperty110 = true;
    // Identifiers as plain numbers instead of four decimal characters.
    bool rawIdentifiers = false;
    // Asks the host to run the plug-in's main-thread work on its own thread (property 308).
    bool hostThread = false;
};

SAAXDescribeOptions DescribeOptionsOf(const Tovik::Audio::Plugin::AudioPluginOptions& options);

// What the product gives the adapter to describe and create it: the functions of its plug-in
// definition. The product registers one when the library loads (SetPluginDefinition); the adapter
// never includes the product. Every function down to getPluginOptions must be set; the ones after
// it may be null (no editor, no package information, the default refresh rate, no model setup).
struct SAAXPluginDefinition {
    // A new filter of the product, owned by the caller.
    Tovik::Audio::DSP::IFilter* (*createFilter)() = nullptr;
    // Vendor, names, version and category of the plug-in; lives until unload.
    const Tovik::Audio::DSP::IConstFilterProductInfo& (*getProductInfo)() = nullptr;
    // The maker's reverse-domain identifier, the start of the effect identifier.
    const char* (*getBundleIdentifier)() = nullptr;
    // Four-character codes, first character in the highest byte.
    std::uint32_t (*getManufacturerCode)() = nullptr;
    std::uint32_t (*getProductCode)() = nullptr;
    // Fills the record with the product's plug-in options.
    void (*getPluginOptions)(Tovik::Audio::Plugin::AudioPluginOptions& options) = nullptr;
    // A new plug-in editor owned by the caller, or null (the instance runs without one).
    Tovik::Audio::Plugin::IPluginGUI* (*createGUI)() = nullptr;
    // Vendor and product names of the package; lives until unload.
    const Tovik::Audio::Plugin::IPackageInfo& (*getPackageInfo)() = nullptr;
    // Outputs refreshed for the editor per second by default.
    double (*getPluginOutputRefreshRate)() = nullptr;
    // Adds the product's own objects to the factory of a plug-in model document.
    void (*modelSetup)(Tovik::AppEngine::CSkinModelFactory& factory, const char* path) = nullptr;
};

// Registers the product's definition (null unregisters); the definition must live until it is
// replaced. Any thread; the product calls it during the library's static initialisation.
void SetPluginDefinition(const SAAXPluginDefinition* definition);
// The registered definition, or null.
const SAAXPluginDefinition* GetPluginDefinition();

// The procedures the description offers the host, each registered at library load by the part
// of the adapter that provides it: the effect-parameters object, the effect GUI (which comes with
// the windowing layer) and the components' process procedure. A procedure not registered is not
// offered. Any thread.
void SetCreateEffectParametersProc(AAX_CreateEffectParametersProc proc);
AAX_CreateEffectParametersProc GetCreateEffectParametersProc();
void SetCreateEffectGUIProc(AAX_CreateEffectGUIProc proc);
AAX_CreateEffectGUIProc GetCreateEffectGUIProc();
void SetProcessProc(AAX_ProcessProc proc);
AAX_ProcessProc GetProcessProc();

} // namespace TovikExt::AAXPlugin
