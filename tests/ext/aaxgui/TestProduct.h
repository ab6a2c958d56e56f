/*
 * Builds a plugin definition around CTestFilter, so that a test need only supply its options
 * callback and, if it wants an editor, a GUI maker. The definition is a set of callbacks; the one
 * for filters makes a new instance on each call, which the caller receives as a bare pointer.
 */
#pragma once

#include "aax/Types.h"
#include "audio/dsp/filter/TestFilter.h"
#include "audio/plugin/AudioPluginDescription.h"
#include "ext/aax/PluginDefinition.h"

namespace Tovik::Testing {

// A product around the test filter, with the given options and editor maker (may be null).
inline TovikExt::AAXPlugin::SAAXPluginDefinition
TestProductDefinition(void (*options)(Audio::Plugin::AudioPluginOptions&),
                      Audio::Plugin::IPluginGUI* (*createGUI)() = nullptr) {
    TovikExt::AAXPlugin::SAAXPluginDefinition definition;
    definition.createFilter = []() -> Audio::DSP::IFilter* {
        return new CTestFilter();
    };
    definition.getProductInfo = []() -> const Audio::DSP::IConstFilterProductInfo& {
        // Static, so a reference into the filter stays valid after the callback returns.
        static const CTestFilter filter;
        return filter.GetProductInfo();
    };
    definition.getBundleIdentifier = [] {
        return "com.example";
    };
    definition.getManufacturerCode = [] {
        return static_cast<std::uint32_t>(AAX_FourCC("orvl"));
    };
    definition.getProductCode = [] {
        return static_cast<std::uint32_t>(AAX_FourCC("Test"));
    };
    definition.getPluginOptions = options;
    definition.createGUI = createGUI;
    return definition;
}

} // namespace Tovik::Testing
