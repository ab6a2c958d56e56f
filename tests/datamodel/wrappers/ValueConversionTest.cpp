/*
 * Checks how a double written through a wrapper is converted for setters of six number types, and
 * how the stored value reads back as a double. The table test builds a new source and a new set of
 * wrappers for a row, writes one number through all of them, then looks at the source's public
 * fields and at the wrappers' readings. Looking at both sides tells a wrong write from a wrong
 * read. The remaining tests cover float widening, a NaN written where the default is NaN too, and
 * texts that pass as bare pointers.
 */
#include "datamodel/wrappers/CaptureValueWrapper.h"

#include "datamodel/wrappers/WrapperTestSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Tovik::DataModel::TParamValueWrapper;
using Tovik::DataModel::TStringValueWrapper;
using Tovik::Testing::CWrapperTestSource;
using Tovik::Testing::ETestLayout;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kRefused = -100; // the enumeration column: the write reaches no setter

// Equal as stored bits would be: NaN equals NaN, and -0.0 differs from 0.0.
bool Same(double a, double b) {
    // Has to come first: a NaN compares unequal even to itself, so the comparison below would fail
    // the NaN row.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // == takes -0.0 and 0.0 as equal; the sign bits make the -0.0 row demand a stored -0.0.
    return a == b && std::signbit(a) == std::signbit(b);
}

// One written number and what each setter must receive. There is no double column because a double
// must arrive as written, NaN and infinity included.
struct SConversionRow {
    double written;
    int asInt;
    long long asLong;
    bool asBool;
    float asFloat;
    int asLayout;
};

// Every number property of one source, each behind its wrapper, all with the default 2.5 (what a
// NaN stands for).
struct SNumberWrappers {
    // The wrappers read and write through the source's address, so the source must outlive them.
    explicit SNumberWrappers(CWrapperTestSource& source)
        : intWrapper(&source, &CWrapperTestSource::GetInt, &CWrapperTestSource::SetInt)
        , longWrapper(&source, &CWrapperTestSource::GetLong, &CWrapperTestSource::SetLong)
        , boolWrapper(&source, &CWrapperTestSource::GetBool, &CWrapperTestSource::SetBool)
        , floatWrapper(&source, &CWrapperTestSource::GetFloat, &CWrapperTestSource::SetFloat)
        , doubleWrapper(&source, &CWrapperTestSource::GetDouble, &CWrapperTestSource::SetDouble)
        , layoutWrapper(&source, &CWrapperTestSource::GetLayout, &CWrapperTestSource::SetLayout) {
        // The default shows in the NaN row alone: 2.5 is cut to 2 for int, long long and layout,
        // while bool gets false and float and double keep the NaN.
        for (auto* info : {&intWrapper.GetEditableInfo(), &longWrapper.GetEditableInfo(),
                           &boolWrapper.GetEditableInfo(), &floatWrapper.GetEditableInfo(),
                           &doubleWrapper.GetEditableInfo(), &layoutWrapper.GetEditableInfo()})
            info->SetDefault(2.5);
    }

    TParamValueWrapper<CWrapperTestSource, int> intWrapper;
    TParamValueWrapper<CWrapperTestSource, long long> longWrapper;
    TParamValueWrapper<CWrapperTestSource, bool> boolWrapper;
    TParamValueWrapper<CWrapperTestSource, float> floatWrapper;
    TParamValueWrapper<CWrapperTestSource, double> doubleWrapper;
    // The third argument is the type the setter takes: SetLayout wants an int although GetLayout
    // returns the enumeration.
    TParamValueWrapper<CWrapperTestSource, ETestLayout, int> layoutWrapper;
};

TEST(ValueConversion, WritesReachTheSetterConvertedAndReadBackAsStored) {
    constexpr int kIntMax = std::numeric_limits<int>::max();
    constexpr int kIntMin = std::numeric_limits<int>::min();
    constexpr long long kLongMax = std::numeric_limits<long long>::max();
    constexpr long long kLongMin = std::numeric_limits<long long>::min();
    constexpr float kFloatMax = std::numeric_limits<float>::max();
    // Whole numbers are cut toward zero (2.7 gives 2, -0.5 gives 0) and limited to the type's
    // range, so 3e9 becomes kIntMax but fits a long long. A bool looks at the number before
    // cutting: 0.5 is true although its int is 0. A float limits 1e300 to kFloatMax but keeps
    // infinity. A layout must be 0 to 2 after cutting, so -0.5 passes as 0 and -1.0 is refused.
    const SConversionRow rows[] = {
        {2.7, 2, 2, true, 2.7f, 2},
        {-2.7, -2, -2, true, -2.7f, kRefused},
        {0.5, 0, 0, true, 0.5f, 0},
        {-0.5, 0, 0, true, -0.5f, 0},
        {-0.0, 0, 0, false, -0.0f, 0},
        {0.1, 0, 0, true, 0.1f, 0},
        {kNaN, 2, 2, false, std::numeric_limits<float>::quiet_NaN(), 2},
        {1e300, kIntMax, kLongMax, true, kFloatMax, kRefused},
        {-1e300, kIntMin, kLongMin, true, -kFloatMax, kRefused},
        {3e9, kIntMax, 3'000'000'000LL, true, 3e9f, kRefused},
        {9.3e18, kIntMax, kLongMax, true, 9.3e18f, kRefused},
        {HUGE_VAL, kIntMax, kLongMax, true, HUGE_VALF, kRefused},
        {7.0, 7, 7, true, 7.0f, kRefused},
        {-1.0, -1, -1, true, -1.0f, kRefused},
    };
    for (const SConversionRow& row : rows) {
        SCOPED_TRACE(row.written);
        // A new source for each row, since the checks below count on sets starting at 0 and layout
        // at kVertical.
        CWrapperTestSource source;
        SNumberWrappers wrappers(source);

        wrappers.intWrapper.SetValue(row.written);
        wrappers.longWrapper.SetValue(row.written);
        wrappers.boolWrapper.SetValue(row.written);
        wrappers.floatWrapper.SetValue(row.written);
        wrappers.doubleWrapper.SetValue(row.written);
        wrappers.layoutWrapper.SetValue(row.written);

        EXPECT_EQ(source.intValue, row.asInt);
        EXPECT_EQ(source.longValue, row.asLong);
        EXPECT_EQ(source.boolValue, row.asBool);
        EXPECT_TRUE(Same(source.floatValue, row.asFloat)) << source.floatValue;
        EXPECT_TRUE(Same(source.doubleValue, row.written)) << source.doubleValue;
        // A refused write leaves the initial kVertical, which is 1. No accepted row expects 1, so
        // a lost write can't pass for a good one.
        const int expectedLayout = row.asLayout == kRefused ? 1 : row.asLayout;
        EXPECT_EQ(static_cast<int>(source.layout), expectedLayout);
        // One call per wrapper, less the refused layout. The count also proves that a setter is
        // called when the converted value equals the stored one, as with the int 0 from 0.5.
        EXPECT_EQ(source.sets, row.asLayout == kRefused ? 5 : 6);

        EXPECT_EQ(wrappers.intWrapper.GetValue(), static_cast<double>(row.asInt));
        // kLongMax has no exact double; both sides round it to 2^63.
        EXPECT_EQ(wrappers.longWrapper.GetValue(), static_cast<double>(row.asLong));
        EXPECT_EQ(wrappers.boolWrapper.GetValue(), row.asBool ? 1.0 : 0.0);
        EXPECT_TRUE(Same(wrappers.floatWrapper.GetValue(), static_cast<double>(row.asFloat)));
        EXPECT_TRUE(Same(wrappers.doubleWrapper.GetValue(), row.written));
        EXPECT_EQ(wrappers.layoutWrapper.GetValue(), static_cast<double>(expectedLayout));
    }
}

TEST(ValueConversion, AFloatReadsWidenedNotAsItsDecimalText) {
    CWrapperTestSource source;
    source.floatValue = 0.1f;
    TParamValueWrapper<CWrapperTestSource, float> wrapper(&source, &CWrapperTestSource::GetFloat,
                                                          &CWrapperTestSource::SetFloat);
    // The float nearest to 0.1 lies slightly above it, and widening keeps that difference.
    EXPECT_EQ(wrapper.GetValue(), 0.10000000149011612);
    EXPECT_NE(wrapper.GetValue(), 0.1);
}

TEST(ValueConversion, ANaNFallsBackToZeroWhenTheDefaultIsNaNToo) {
    CWrapperTestSource source;
    // Starts at 5 so that a written 0 differs from no write at all.
    source.intValue = 5;
    TParamValueWrapper<CWrapperTestSource, int> wrapper(&source, &CWrapperTestSource::GetInt,
                                                        &CWrapperTestSource::SetInt);
    wrapper.GetEditableInfo().SetDefault(kNaN);
    wrapper.SetValue(kNaN);
    EXPECT_EQ(source.intValue, 0);
}

TEST(ValueConversion, ATextPassesAsTheSamePointerBothWays) {
    CWrapperTestSource source;
    TStringValueWrapper<CWrapperTestSource> wrapper(&source, &CWrapperTestSource::GetText,
                                                    &CWrapperTestSource::SetText);
    const char written[] = "left";
    wrapper.SetValue(written);
    // Compares addresses, not characters: a copy with the same text would fail here.
    EXPECT_EQ(source.text, written);
    EXPECT_EQ(wrapper.GetValue(), written);

    // The wrapper keeps no copy: the text follows the source's buffer.
    char buffer[] = "abc";
    source.text = buffer;
    buffer[0] = 'x';
    EXPECT_STREQ(wrapper.GetValue(), "xbc");
}

} // namespace
