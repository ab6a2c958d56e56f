/*
 * Checks what the wah's library offers to a plug-in host: CreateFilter, which makes a separate
 * filter on each call, and the product's description, codes and display refresh rate, which are
 * fixed.
 */
#include "products/wah/WahProduct.h"

#include "audio/dsp/FilterProductInfo.h"
#include "audio/dsp/filter/Filter.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "datamodel/info/ParamInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace Tovik::Products::Wah;

namespace {

TEST(WahProductTest, CreateFilterGivesIndependentStereoWahs) {
    // The caller owns what CreateFilter returns, so both filters go straight into a unique_ptr.
    const std::unique_ptr<Tovik::Audio::DSP::IFilter> a(CreateFilter());
    const std::unique_ptr<Tovik::Audio::DSP::IFilter> b(CreateFilter());
    ASSERT_NE(a.get(), b.get());
    for (const auto* filter : {a.get(), b.get()}) {
        EXPECT_EQ(filter->GetProcessInfo()->GetInputs().GetCount(), 2);
        EXPECT_EQ(filter->GetInputParamsInfo().GetCount(), 22);
    }
    // Item 8 is "Lo Freq". The names are compared as text, so the filters may share the string or
    // hold their own.
    EXPECT_STREQ(a->GetInputParamsInfo().GetItem(8)->GetName(),
                 b->GetInputParamsInfo().GetItem(8)->GetName());
}

TEST(WahProductTest, ProductIsDescribed) {
    const auto& info = GetPluginProductInfo();
    EXPECT_STREQ(info.GetShortName(), "OV Fenno Wah");
    EXPECT_STREQ(info.GetName(), "Orvalis's Fenno Wah");
    EXPECT_STREQ(info.GetVersion(), "1.01");
    EXPECT_EQ(info.GetCategory(), 6);
    // Repeated calls must give the same object, since callers may compare descriptions by address.
    EXPECT_EQ(&info, &GetPluginProductInfo());
    // Each code packs four ASCII letters with the first in the highest byte, so 0x6F is the 'o'.
    EXPECT_EQ(GetManufacturerCode(), 0x6F72766Cu); // 'orvl'
    EXPECT_EQ(GetProductCode(), 0x466E5768u);      // 'FnWh'
    EXPECT_EQ(GetPluginOutputRefreshRate(), 50.0);
    EXPECT_GT(std::strlen(GetBundleIdentifier()), 0u);
}

} // namespace
