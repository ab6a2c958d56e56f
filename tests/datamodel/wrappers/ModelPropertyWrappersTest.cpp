/*
 * Binds the ready-made property wrappers to model objects and checks how each kind of setting
 * appears as a number or text: switches as 0 or 1, counts and periods as integers, a format as a
 * string. Writes go through the wrapper into the object, and the tests then look at the object
 * itself, at the wrapper's reading or at both. Where the object's own event is passed in,
 * notifications follow the object's changes; otherwise the wrapper reports its writes itself.
 */
#include "datamodel/wrappers/ModelPropertyWrappers.h"

#include "datamodel/info/InfoTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace Tovik::DataModel;
using Tovik::Core::CCapture;
using Tovik::Core::CEnable;
using Tovik::Core::ICapture;
using Tovik::Core::IEnable;
using Tovik::Core::IRefreshTime;
using Tovik::DataModel::Objects::CCaptureActionWrapper;
using Tovik::DataModel::Objects::CCaptureParamConnection;
using Tovik::DataModel::Objects::CCaptureParamLink;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::DataModel::Objects::CParamValueToText;
using Tovik::Testing::CNotificationCounter;

// A collection count that the collection may adjust (here: never above 10).
class CTestCount : public Tovik::Containers::ICount {
public:
    int GetCount() const override { return m_count; }
    // Returns the count really stored, which may differ from the one asked for: 25 gives 10.
    int SetCount(int count) override { return m_count = count > 10 ? 10 : count; }

private:
    int m_count = 0;
};

// Stores any period unchecked, so a limited value seen in a test must come from the wrapper's
// description.
class CTestRefreshTime : public IRefreshTime {
public:
    void SetRefreshTime(int ms) override { period = ms; }
    int GetRefreshTime() const override { return period; }
    int period = 100;
};

TEST(ModelPropertyWrappers, AnEnabledStateIsReportedByTheObjectsOwnEvent) {
    CEnable enable;
    CEnabledPropertyWrapper wrapper(&enable, &IEnable::IsEnabled, &IEnable::SetEnabled,
                                    &enable.GetEnabledChangedEvent());
    CNotificationCounter changes(wrapper.GetValueChangedEvent());
    EXPECT_EQ(wrapper.GetValue(), 1.0);
    wrapper.SetValue(0.0);
    // Negative zero is also off. The state does not change the second time, so the object's event
    // fires once for the two writes.
    wrapper.SetValue(-0.0);
    EXPECT_FALSE(enable.IsEnabled());
    EXPECT_EQ(changes.count, 1);
    // Changed directly on the object, yet heard through the wrapper, because both share one event.
    enable.SetEnabled(true);
    EXPECT_EQ(wrapper.GetValue(), 1.0);
    EXPECT_EQ(changes.count, 2);
}

TEST(ModelPropertyWrappers, CountsAndPeriodsAreIntegers) {
    CTestCount collection;
    CCountPropertyWrapper count(&collection, &Tovik::Containers::ICount::GetCount,
                                &Tovik::Containers::ICount::SetCount);
    CConstCountPropertyWrapper constCount(&collection, &Tovik::Containers::IConstCount::GetCount);
    // The fraction is dropped, not rounded: 4.9 is stored as 4. The second, read-only wrapper sees
    // it at once, as both read the same collection.
    count.SetValue(4.9);
    EXPECT_EQ(constCount.GetValue(), 4.0);
    count.SetValue(25.0);
    // The wrapper shows the count the collection settled on, not the 25 that was written.
    EXPECT_EQ(count.GetValue(), 10.0);

    CTestRefreshTime timer;
    CRefreshTimePropertyWrapper period(&timer, &IRefreshTime::GetRefreshTime,
                                       &IRefreshTime::SetRefreshTime);
    period.GetEditableInfo().Set(CParamInfo(1, 10.0, 1000.0, 100.0));
    // Text is clamped to the description's 10 to 1000 before the setter is called, so 5 arrives as
    // 10.
    period.SetValueFromText("5");
    EXPECT_EQ(timer.period, 10);
}

TEST(ModelPropertyWrappers, ACaptureStateIsPublishedAsItsCapturingFlag) {
    CCapture capture;
    // The begin event serves as the value-changed event, so beginning a gesture is what the
    // counter below hears. The end is checked by reading the flag.
    CCapturingPropertyWrapper capturing(&capture, &Tovik::Core::IConstCapture::IsCapturing,
                                        &capture.GetBeginCaptureEvent());
    CNotificationCounter changes(capturing.GetValueChangedEvent());

    // The gesture itself, as the pair of actions a skin runs.
    CCaptureActionWrapper begin(&capture, &ICapture::BeginCapture);
    CCaptureActionWrapper end(&capture, &ICapture::EndCapture);
    begin.Execute();
    EXPECT_EQ(capturing.GetValue(), 1.0);
    EXPECT_EQ(changes.count, 1);
    end.Execute();
    EXPECT_EQ(capturing.GetValue(), 0.0);
}

TEST(ModelPropertyWrappers, AValueFormatIsATextProperty) {
    CParamValueToText converter;
    CValueFormatPropertyWrapper format(&converter, &CParamValueToText::GetValueFormat,
                                       &CParamValueToText::SetValueFormat);
    format.SetValueFromText(".3");
    // The property holds the short form ".3", from which the converter builds the complete printf
    // format.
    EXPECT_STREQ(converter.GetFormat(), "%.3f");
    EXPECT_STREQ(format.GetValue(), ".3");
    Tovik::Testing::CNotificationCounter changes(format.GetValueChangedEvent());
    // The same format again still notifies: no event was passed in, so the wrapper reports the
    // write without comparing.
    format.SetValue(".3");
    EXPECT_EQ(changes.count, 1);
}

TEST(ModelPropertyWrappers, LinkSettingsAreSwitches) {
    CCaptureParamLink link;
    CReversePropertyWrapper reverse(&link, &IReverse::IsReversed, &IReverse::SetReverse,
                                    &link.GetReverseChangedEvent());
    CNotificationCounter reverseChanges(reverse.GetValueChangedEvent());
    reverse.SetValue(1.0);
    EXPECT_TRUE(link.IsReversed());
    EXPECT_EQ(reverseChanges.count, 1);

    CParamLinkModePropertyWrapper linkMode(&link, &CCaptureParamLink::IsDiffMode,
                                           &CCaptureParamLink::SetDiffMode);
    // Half counts as on. Cutting it to an integer first would give 0 and switch the mode off.
    linkMode.SetValue(0.5);
    EXPECT_TRUE(link.IsDiffMode());

    CCaptureParamConnection connection;
    CParamConnectionModePropertyWrapper connectionMode(
        &connection, &CCaptureParamConnection::IsDiffMode, &CCaptureParamConnection::SetDiffMode);
    // Switched on first, so that the NaN below has something to change.
    connectionMode.SetValue(1.0);
    EXPECT_EQ(connectionMode.GetValue(), 1.0);
    // NaN must mean off. A plain C++ conversion to bool would make it true, since NaN is not equal
    // to zero.
    connectionMode.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(connection.IsDiffMode());
}

// A setting that keeps a response curve, set by its number (as a MIDI control setting does).
struct SCurveSetting {
    Objects::EParamValueCurve GetCurve() const { return curve; }
    // Casts any number without a check, so an invalid curve can only be stopped by the wrapper
    // before this call.
    void SetCurve(int value) { curve = static_cast<Objects::EParamValueCurve>(value); }
    Objects::EParamValueCurve curve = Objects::kParamValueCurveLinear;
};

TEST(ModelPropertyWrappers, AResponseCurveTakesOnlyTheShapesThatExist) {
    SCurveSetting setting;
    // The getter returns the enumeration but the setter takes an int, hence the separate third
    // type argument.
    TParamValueWrapper<SCurveSetting, Objects::EParamValueCurve, int> wrapper(
        &setting, &SCurveSetting::GetCurve, &SCurveSetting::SetCurve);
    // 13 is the first number past the last shape, as 12 is accepted below. Each refused write must
    // leave the starting curve in place.
    for (double refused : {13.0, -1.0, 100.0})
        wrapper.SetValue(refused);
    EXPECT_EQ(setting.curve, Objects::kParamValueCurveLinear);
    wrapper.SetValue(12.0);
    EXPECT_EQ(setting.curve, Objects::kParamValueCurveExp3);
    wrapper.SetValue(0.0);
    EXPECT_EQ(wrapper.GetValue(), 0.0);
}

} // namespace
