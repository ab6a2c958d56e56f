#pragma once

#include <cstdint>

namespace Tovik::Audio::DSP {
class IFilter;
class IConstFilterProductInfo;
} // namespace Tovik::Audio::DSP

// What makes the library this product: the free functions a host adapter calls to create the
// DSP filter and to describe the product. The plug-in product information is built during the
// library's static initialisation and lives until unload; every call returns the same object.
// Any thread may call these functions.
//
// The editor, the package information and the plug-in options, whose types the plug-in core
// defines, are in products/wahplugin/WahPluginDefinition.h.
namespace Tovik::Products::Wah {

// A new stereo wah (CStereoFennoWah) as its IFilter; the caller owns it.
Audio::DSP::IFilter* CreateFilter();

// Four-character codes, the first character in the most significant byte.
std::uint32_t GetManufacturerCode(); // 'orvl'
std::uint32_t GetProductCode();      // 'FnWh'

// The maker's reverse-domain identifier, the beginning of the effect identifiers; the host
// adapter appends "." and the library's file name.
const char* GetBundleIdentifier();

// The default rate (per second) at which outputs are refreshed for the editor.
double GetPluginOutputRefreshRate();

// Vendor "Orvalis Audio", name "Orvalis's Fenno Wah", version "1.01", category 6, short name
// "OV Fenno Wah".
const Audio::DSP::IConstFilterProductInfo& GetPluginProductInfo();

} // namespace Tovik::Products::Wah
