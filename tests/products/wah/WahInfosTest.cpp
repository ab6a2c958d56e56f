/*
 * Checks the static description of the wah's parameters: names, types, units, ranges and defaults,
 * the texts shown for values, and the places of values on a control. The tests read the same table
 * from GetWahInfos and index its inputs by parameter number, so the order of the table is part of
 * what they hold fixed.
 */
#include "products/wah/WahInfos.h"

#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/PositionMapper.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

using namespace Tovik::Audio::DSP::Filters;
using Tovik::DataModel::Objects::IConstParamInfo;

namespace {

// The converter hands back a new character array through the reference, and the caller has to free
// it. The unique_ptr does so after the returned string has been copied from it, and a null text
// becomes an empty string.
std::string Text(const IConstParamInfo& info, double value) {
    char* text = nullptr;
    info.GetValueToText()->ValueToText(value, text);
    const std::unique_ptr<char[]> owned(text);
    return text != nullptr ? text : "";
}

TEST(WahInfosTest, TableHoldsTheParametersInOrderWithTheirRangesAndDefaults) {
    const SWahInfos& infos = GetWahInfos();
    // A row's place is its parameter number. Type 0 goes with the on/off switches here, 1 with
    // numbered choices and 2 with continuous values.
    const struct {
        const char* name;
        int type;
        const char* unit;
        double min;
        double max;
        double defaultValue;
    } rows[] = {
        {"In Gain", 2, "dB", -20, 20, 0},
        {"Out Gain", 2, "dB", -20, 20, 0},
        {"Position", 2, "%", 0, 100, 0},
        {"Auto Mode", 0, "", 0, 1, 0},
        {"Depth", 2, "%", -100, 100, 0},
        {"Sensitivity", 2, "%", 0, 100, 50},
        {"Attack", 2, "ms", 0.1, 1000, 10},
        {"Release", 2, "ms", 30, 2000, 500},
        {"Lo Freq", 2, "Hz", 20, 22000, 400},
        {"Lo BW", 2, "Oct", 0.01, 5, 1},
        {"Lo Peak", 2, "dB", -40, 40, 0},
        {"Lo Gain", 2, "dB", -40, 40, 0},
        {"Hi Freq", 2, "Hz", 20, 22000, 2200},
        {"Hi BW", 2, "Oct", 0.01, 5, 1},
        {"Hi Peak", 2, "dB", -40, 40, 0},
        {"Hi Gain", 2, "dB", -40, 40, 0},
        {"Auto Type", 1, "", 0, 1, 0},
        {"Rate", 2, "Hz", 0, 10, 0.5},
        {"Sync Rate", 1, "", 0, 23, 13},
        {"Swing", 2, "%", -100, 100, 0},
        {"Sync", 0, "", 0, 1, 0},
        {"Phase", 2, "%", 0, 100, 0},
    };
    // This has to stop the test before the loop, which would otherwise read past the rows once a
    // parameter is added.
    ASSERT_EQ(static_cast<int>(std::size(rows)), kWahParamCount);
    for (int param = 0; param < kWahParamCount; ++param) {
        const auto& row = rows[param];
        const IConstParamInfo& info = infos.inputs[param];
        EXPECT_STREQ(info.GetName(), row.name) << param;
        EXPECT_EQ(info.GetType(), row.type) << row.name;
        EXPECT_STREQ(info.GetUnit(), row.unit) << row.name;
        EXPECT_EQ(info.GetMin(), row.min) << row.name;
        EXPECT_EQ(info.GetMax(), row.max) << row.name;
        EXPECT_EQ(info.GetDefault(), row.defaultValue) << row.name;
    }
    EXPECT_STREQ(infos.pedalPosition.GetName(), "Pedal Position");
    EXPECT_STREQ(infos.curves[1].GetName(), "Current Pos Response");
    EXPECT_STREQ(infos.curves[2].GetXAxis().GetName(), "Frequency");
    EXPECT_EQ(infos.curves[0].GetYAxis().GetMin(), -40.0);
}

TEST(WahInfosTest, TextsFollowTheirConverters) {
    const SWahInfos& infos = GetWahInfos();
    // The sync rate is an index into a list of note lengths, and its default 13 reads as a quarter
    // note.
    EXPECT_EQ(Text(infos.inputs[kWahSyncRate], 13.0), "1/4");
    EXPECT_EQ(Text(infos.inputs[kWahSyncRate], 23.0), "4x");
    EXPECT_EQ(Text(infos.inputs[kWahSyncRate], 18.0), "1/2 dot");
    EXPECT_EQ(Text(infos.inputs[kWahAutoType], 1.0), "LFO Wah");
    // Gains show their plus sign, and frequencies in the thousands are shortened, as 2200 to "2.20
    // k" below.
    EXPECT_EQ(Text(infos.inputs[kWahInGain], 3.0), "+3.0");
    EXPECT_EQ(Text(infos.inputs[kWahRate], 0.5), "0.50");
    EXPECT_EQ(Text(infos.inputs[kWahHiFreq], 2200.0), "2.20 k");
}

TEST(WahInfosTest, MappersPlaceValuesOnTheControl) {
    const SWahInfos& infos = GetWahInfos();
    // The sync rate runs backwards: index 0 sits at the top of the control and 23 at the bottom.
    // Position is linear, so 25 % sits at 0.25.
    const struct {
        int param;
        double value;
        double position;
    } cases[] = {
        {kWahAttack, 1000.0, 0.8998}, {kWahRelease, 500.0, 0.7930}, {kWahRate, 0.5, 0.5691},
        {kWahSyncRate, 0.0, 1.0},     {kWahSyncRate, 23.0, 0.0},    {kWahLoFreq, 20.0, 0.0},
        {kWahPosition, 25.0, 0.25},
    };
    for (const auto& c : cases) {
        const auto* mapper = infos.inputs[c.param].GetPositionMapper();
        // The expected positions are rounded to four decimals, hence half a unit of the fourth as
        // tolerance.
        EXPECT_NEAR(mapper->ValueToPosition(c.value), c.position, 5e-5) << c.param;
    }
    // The scale of the attack control runs on to 2000 ms although the parameter ends at 1000,
    // which is why 1000 sits at 0.8998 above and not at 1.
    EXPECT_NEAR(infos.inputs[kWahAttack].GetPositionMapper()->PositionToValue(1.0), 2000.0, 1e-9);
    EXPECT_NEAR(infos.inputs[kWahHiBW].GetPositionMapper()->PositionToValue(1.0), 5.0, 1e-12);
}

} // namespace
