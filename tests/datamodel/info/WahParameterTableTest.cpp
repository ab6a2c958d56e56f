// The effect's parameter table expressed with the description classes: the mappers, texts and
// lists its parameters are built from.

#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/PositionMapper.h"
#include "datamodel/info/ValueTexts.h"
#include "math/functions/UnaryFunctions.h"

#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Tovik::DataModel::Objects;

// The 24 entries are indexed from 0 to 23 by their place, and the sync rate parameter's values are
// those indexes: inserting an entry would shift the ones after it.
constexpr const char* kSyncRates = "1/64T;1/64;1/32T;1/64 dot;1/32;1/16T;1/32 dot;1/16;1/8T;"
                                   "1/16 dot;1/8;1/4T;1/8 dot;1/4;1/2T;1/4 dot;1/2;1/1T;1/2 dot;"
                                   "1/1;1/1 dot;2x;3x;4x";

// The exponential turns positions into values and the logarithm is its inverse. The caller
// receives ownership of the new mapper.
IParamPositionMapper* CurveMapper(double min, double max) {
    return new CFunctionPositionMapper(2, min, max, Tovik::Math::GetNormExp3Function().Clone(),
                                       Tovik::Math::GetNormLog3Function().Clone());
}

// Three digits are kept even when they are zeros, so 2200 shows as "2.20 k"; the dropping removes
// just the zeros beyond them.
CParamValueToText FrequencyText() {
    CParamValueToText converter("%.2f", true, "{value}");
    converter.SetSignificantDigits(3);
    converter.SetDropTrailingZeros(true);
    converter.SetAddSpaceAfterValue(true);
    return converter;
}

using Tovik::Testing::Text;

// Gives the value together with its unit, unlike Text, which gives the value alone. The array
// returned is copied into the string before it is released.
std::string Display(const IConstParamInfo& info, double value) {
    char* text = Tovik::DataModel::ParamValueToText(value, info);
    std::string result = text;
    delete[] text;
    return result;
}

TEST(WahParameterTableTest, CurveMappersPlaceTheTimeAndRateDefaults) {
    // The mapper runs to 2000 although the parameter ends at 1000. The largest attack therefore
    // sits near 0.9, and position 1 leads to 2000, past the parameter's own maximum.
    const CParamInfo attack(2, 0.1, 1000, 10, "Attack", "ms", "", new CParamValueToText("%.1f"),
                            CurveMapper(0.1, 2000));
    const CParamInfo release(2, 30, 2000, 500, "Release", "ms", "", new CParamValueToText("%.1f"),
                             CurveMapper(30, 2000));
    const CParamInfo rate(2, 0, 10, 0.5, "Rate", "Hz", "", new CParamValueToText("%.2f"),
                          CurveMapper(0, 10));
    EXPECT_NEAR(attack.GetPositionMapper()->ValueToPosition(1000), 0.8998, 5e-5);
    EXPECT_NEAR(attack.GetPositionMapper()->PositionToValue(1), 2000, 1e-9);
    EXPECT_NEAR(release.GetPositionMapper()->ValueToPosition(500), 0.7930, 5e-5);
    // 0.5 is 0.05 of the range 0 to 10, and the curve lifts it to about 0.57, leaving more than
    // half of the travel to the slowest rates.
    EXPECT_NEAR(rate.GetPositionMapper()->ValueToPosition(0.5), 0.5691, 5e-5);
    for (const CParamInfo* info : {&attack, &release, &rate}) {
        const double value = info->GetDefault();
        const IParamPositionMapper& mapper = *info->GetPositionMapper();
        EXPECT_NEAR(mapper.PositionToValue(mapper.ValueToPosition(value)), value, 1e-9);
    }
    EXPECT_EQ(Display(attack, 1000), "1000.0 ms");
}

TEST(WahParameterTableTest, FrequencyTextShowsThreeSignificantDigits) {
    const CParamValueToText frequencyText = FrequencyText();
    // Both parameters get a converter of their own from Clone, as the local one is gone when the
    // test ends.
    const CParamInfo loFreq(2, 20, 22000, 400, "Lo Freq", "Hz", "", frequencyText.Clone(),
                            new CLogPositionMapper(2, 20, 22000));
    const CParamInfo loBandwidth(2, 0.01, 5, 1, "Lo BW", "Oct", "", frequencyText.Clone(),
                                 new CLogPositionMapper(2, 0.01, 5));
    // 938.08 rounds to 938 and keeps the blank though it has no letter. 0.05 scales to 50 with "m"
    // and shows its third digit as "50.0 m".
    const struct {
        const CParamInfo* info;
        double value;
        const char* text;
    } cases[] = {
        {&loFreq, 938.08, "938 "},      {&loFreq, 2200, "2.20 k"}, {&loFreq, 400, "400 "},
        {&loFreq, 22000, "22.0 k"},     {&loFreq, 20, "20.0 "},    {&loBandwidth, 1, "1.00 "},
        {&loBandwidth, 0.05, "50.0 m"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(*c.info, c.value), c.text) << c.value;
    EXPECT_EQ(Display(loFreq, 2200), "2.20 k Hz");
    EXPECT_EQ(Display(loFreq, 400), "400 Hz"); // one blank between the value and its unit

    double value = 0;
    // The blank before the letter does not stop the reading, so displayed text can be typed back
    // in.
    ASSERT_TRUE(loFreq.GetValueToText()->TextToValue("2.20 k", value));
    EXPECT_DOUBLE_EQ(value, 2200);
    // The middle of a geometric range is the root of 20 times 22000.
    EXPECT_NEAR(loFreq.GetPositionMapper()->PositionToValue(0.5), 663.3249580710799, 1e-9);
}

TEST(WahParameterTableTest, SyncRateWalksItsListBackwards) {
    // The mapper's bounds are swapped against the parameter's, so position 0 is entry 23, "4x",
    // and position 1 is entry 0, "1/64T".
    const CParamInfo syncRate(1, 0, 23, 13, "Sync Rate", "", "", new CEnumToText(kSyncRates, 0),
                              new CLinearPositionMapper(1, 23, 0));
    EXPECT_EQ(Text(syncRate, 13), "1/4");
    EXPECT_EQ(Text(syncRate, 23), "4x");
    EXPECT_EQ(Text(syncRate, 18), "1/2 dot");
    // An index one past the last entry gives a fixed text instead of reading beyond the list.
    EXPECT_EQ(Text(syncRate, 24), "Out Of Bounds");
    EXPECT_DOUBLE_EQ(syncRate.GetPositionMapper()->ValueToPosition(0), 1);
    EXPECT_DOUBLE_EQ(syncRate.GetPositionMapper()->ValueToPosition(23), 0);
    EXPECT_DOUBLE_EQ(syncRate.GetPositionMapper()->PositionToValue(0.5), 12); // 11.5 rounds up
    double value = 0;
    // Letter case is ignored when an entry is looked up: "1/16 DOT" finds "1/16 dot" at index 9.
    ASSERT_TRUE(syncRate.GetValueToText()->TextToValue("1/16 DOT", value));
    EXPECT_EQ(value, 9);
}

TEST(WahParameterTableTest, SwitchesAndGainsUseTheirOwnTexts) {
    // No mapper is passed here, yet one is available below: it follows the type and bounds, so 0.7
    // switches to 1.
    const CParamInfo autoMode(0, 0, 1, 0, "Auto Mode", "", "", new CEnumToText("Off;On", 0));
    const CParamInfo inGain(2, -20, 20, 0, "In Gain", "dB", "", new CParamValueToText("%+.1f"));
    const CParamInfo autoType(1, 0, 1, 0, "Auto Type", "", "",
                              new CEnumToText("Auto Wah;LFO Wah", 0));
    EXPECT_EQ(Text(autoMode, 1), "On");
    EXPECT_DOUBLE_EQ(autoMode.GetPositionMapper()->PositionToValue(0.7), 1);
    // 3.25 is exact in binary and lies halfway between two results; printf rounds it to the even
    // digit and gives 3.2, not 3.3.
    EXPECT_EQ(Display(inGain, 3.25), "+3.2 dB");
    EXPECT_EQ(Display(inGain, -20), "-20.0 dB");
    EXPECT_DOUBLE_EQ(inGain.GetPositionMapper()->ValueToPosition(0), 0.5);
    EXPECT_EQ(Text(autoType, 1), "LFO Wah");
}

} // namespace
