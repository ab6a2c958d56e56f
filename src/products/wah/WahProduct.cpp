/*
 * Supplies the wah's identity and its filter through free functions, so that calling code needs no
 * knowledge of the concrete filter class. CreateFilter makes a new object on each call, whereas
 * the product information is one shared constant.
 */
#include "products/wah/WahProduct.h"

#include "audio/dsp/FilterProductInfo.h"
#include "products/wah/FennoWah.h"

namespace Tovik::Products::Wah {

namespace {

// The array type admits only four-character literals plus the terminator. Going through unsigned
// char keeps a negative char from spreading its sign into the higher bytes; "FnWh" gives
// 0x466E5768.
constexpr std::uint32_t FourCharCode(const char (&code)[5]) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
}

// Built while the library loads, before any host call.
const Audio::DSP::CFilterProductInfo g_pluginProductInfo("Orvalis Audio", "Orvalis's Fenno Wah",
                                                         "1.01", "Copyright (c) Orvalis Audio", "",
                                                         6, "OV Fenno Wah");

} // namespace

Audio::DSP::IFilter* CreateFilter() {
    return new Audio::DSP::Filters::CStereoFennoWah();
}

std::uint32_t GetManufacturerCode() {
    return FourCharCode("orvl");
}

std::uint32_t GetProductCode() {
    return FourCharCode("FnWh");
}

const char* GetBundleIdentifier() {
    return "com.orvalis-audio";
}

double GetPluginOutputRefreshRate() {
    return 50.0;
}

const Audio::DSP::IConstFilterProductInfo& GetPluginProductInfo() {
    return g_pluginProductInfo;
}

} // namespace Tovik::Products::Wah
