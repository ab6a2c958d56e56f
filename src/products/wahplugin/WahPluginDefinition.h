#pragma once

namespace Tovik::Audio::Plugin {
class IPluginGUI;
class IPackageInfo;
struct AudioPluginOptions;
} // namespace Tovik::Audio::Plugin

// The wah's plug-in definition on the plug-in core's side: the editor, the package information
// and the plug-in options that a host adapter hands, with the filter and the product information
// (products/wah/WahProduct.h), to each new plug-in instance. The package information is built
// while the library loads and lives until unload; every call returns the same object. Any thread
// may call these functions; none is for the audio thread.
namespace Tovik::Products::Wah {

// A new plug-in editor, owned by the caller; null while the editor layer is not loaded, and the
// instance then runs without an editor.
Audio::Plugin::IPluginGUI* CreateGUI();

// Vendor "Orvalis Audio", name "Orvalis's Fenno Wah", no additional text.
const Audio::Plugin::IPackageInfo& GetPackageInfo();

// Writes every field of the wah's plug-in options into the record and returns it.
Audio::Plugin::AudioPluginOptions& GetPluginOptions(Audio::Plugin::AudioPluginOptions& options);

} // namespace Tovik::Products::Wah
