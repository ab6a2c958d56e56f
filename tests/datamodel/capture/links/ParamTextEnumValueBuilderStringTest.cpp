/*
 * Checks the builder that turns a semicolon-separated text into names for the values of an integer
 * parameter. Setting the text numbers the entries upward from the minimum and moves the maximum to
 * the last one; an empty text brings the numeric converter back. Results are mostly read through
 * the parameter, because the builder works by changing the parameter's description.
 */
#include "datamodel/capture/links/ParamTextEnumValueBuilderString.h"

#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CParamTextEnumValueBuilderString;
using Tovik::DataModel::Objects::CParamValueToText;
using Tovik::Testing::CListener;
using Tovik::Testing::MakeParam;
using Tovik::Testing::TakeText;

namespace {

std::string ValueText(CCaptureParam& param, double value) {
    param.SetValue(value);
    return TakeText(param.GetValueAsText());
}

// An integer parameter from min to 10 with a builder over its description.
struct EnumFixture : ::testing::Test {
    std::unique_ptr<CCaptureParam> MakeIntegerParam() {
        auto result = MakeParam(0.0, 10.0, 0.0);
        result->m_info.SetType(1);
        return result;
    }
    // Declared before the builder and so destroyed after it, since the builder is given a pointer
    // into this description.
    std::unique_ptr<CCaptureParam> param = MakeIntegerParam();
    std::unique_ptr<CParamTextEnumValueBuilderString> builder =
        std::make_unique<CParamTextEnumValueBuilderString>(&param->m_info,
                                                           new CParamValueToText("%.1f"));
};

} // namespace

TEST_F(EnumFixture, NamesTheValuesFromTheMinimum) {
    for (double min : {0.0, 1.0}) {
        param->m_info.SetMin(min);
        builder->SetValue("Low;Mid;High");
        EXPECT_EQ(param->GetInfo().GetMax(), min + 2.0);
        EXPECT_EQ(ValueText(*param, min), "Low");
        EXPECT_EQ(ValueText(*param, min + 1.0), "Mid");
        EXPECT_EQ(ValueText(*param, min + 2.0), "High");
        // Makes the text of the second pass a change again. Setting an equal text does nothing, so
        // the maximum would stay at 2 instead of moving to 1 + 2 = 3.
        builder->SetValue("");
    }
}

TEST_F(EnumFixture, EmptyTextRestoresTheNumericConverterAndKeepsTheMaximum) {
    builder->SetValue("A;B;C;D");
    builder->SetValue("");
    // Four names from 0 put the maximum at 3; clearing the text does not bring back the initial
    // 10.
    EXPECT_EQ(param->GetInfo().GetMax(), 3.0);
    EXPECT_EQ(ValueText(*param, 2.0), "2.0");
}

TEST_F(EnumFixture, TheSameTextChangesNothing) {
    builder->SetValue("A;B");
    CListener changes(builder->GetValueChangedEvent());
    CListener infoChanges(param->GetInfo().GetInfoChangedEvent());
    builder->SetValue("A;B");
    EXPECT_EQ(changes.GetCount(), 0);
    EXPECT_EQ(infoChanges.GetCount(), 0);
}

TEST_F(EnumFixture, ListenersSeeTheRebuiltEnumeration) {
    std::string seen;
    CListener changes(builder->GetValueChangedEvent(),
                      [&] { seen = TakeText(param->GetValueAsText()); });
    // Value 1 is the second name. Reading "On" inside the callback proves that the enumeration is
    // rebuilt before the event goes out.
    param->SetValue(1.0);
    builder->SetValue("Off;On");
    EXPECT_EQ(seen, "On");
}

TEST_F(EnumFixture, RaisingTheMinimumRenumbersButKeepsTheMaximum) {
    builder->SetValue("A;B;C");
    param->m_info.SetMin(5.0);
    EXPECT_EQ(param->GetInfo().GetMax(), 2.0);
    // The minimum of 5 now lies above the maximum of 2, so clipping must be off for the parameter
    // to take 5.
    param->m_clipValue = false;
    EXPECT_EQ(ValueText(*param, 5.0), "A");
    // The trailing separator adds a fourth, empty name: 5 + 4 - 1 = 8.
    builder->SetValue("A;B;C;");
    EXPECT_EQ(param->GetInfo().GetMax(), 8.0);
}

TEST_F(EnumFixture, TrailingSeparatorCountsAndOutOfBoundsTextAppliesAtOnce) {
    builder->SetValue("A;B;");
    EXPECT_EQ(param->GetInfo().GetMax(), 2.0);
    param->m_clipValue = false;
    builder->SetOutOfBoundsText("none");
    EXPECT_EQ(ValueText(*param, 7.0), "none");
}

TEST_F(EnumFixture, TheParameterKeepsItsTextsWhenTheBuilderGoesFirst) {
    for (const char* text : {"Off;On", ""}) {
        auto param = MakeIntegerParam();
        auto builder = std::make_unique<CParamTextEnumValueBuilderString>(
            &param->m_info, new CParamValueToText("%.1f"));
        builder->SetValue(text);
        builder.reset();
        EXPECT_EQ(ValueText(*param, 1.0), *text ? "On" : "1.0");
    }
}
