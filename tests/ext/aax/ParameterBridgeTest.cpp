/*
 * Tests the objects that tie a framework parameter to a host parameter: an adapter on the
 * framework side, a host parameter with its taper and display delegates, and an automation
 * delegate that records requests. CBridge builds one such set and counts the value changes the
 * adapter announces. Values travel both ways: SetNormalizedValue on the parameter reaches the
 * adapter, while SetValue on the adapter posts a request to the automation delegate or, without
 * one, stores the value in the parameter. The count of changes shows that a value coming back to
 * where it started is not announced twice.
 */
#include "ext/aax/ParameterDelegates.h"
#include "ext/aax/PluginParamAdapter.h"
#include "ext/aax/PluginParameter.h"

#include "aax/RecordingController.h"
#include "audio/plugin/MIDICCSetting.h"
#include "core/Collection.h"
#include "core/Command.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/PositionMapper.h"
#include "math/functions/UnaryFunctions.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using namespace TovikExt::AAXPlugin;
using Tovik::Audio::Plugin::CInputMIDICCSetting;
using Tovik::DataModel::Objects::CLogPositionMapper;
using Tovik::DataModel::Objects::CParamInfo;
using Tovik::DataModel::Objects::CParamValueToText;
using Tovik::DataModel::Objects::IConstParamInfo;
using Tovik::Platform::AAXHost::CCallLog;
using Tovik::Platform::AAXHost::CRecordingAutomationDelegate;

using CParamInfos =
    Tovik::CoreUtilities::TCollection<CParamInfo, IConstParamInfo,
                                      Tovik::Containers::IConstVector<IConstParamInfo>>;

// Counts the notifications of one event.
struct SCounter {
    int count = 0;
    void Count() { ++count; }
};

// One framework parameter with its automation setting over the whole range, its adapter and its
// host parameter, as the effect-parameters object builds them.
class CBridge {
public:
    // The adapter and the parameter are declared before m_info and m_setting, so they can't be set
    // up in the initializer list; the body does it once the info and the setting exist.
    explicit CBridge(const CParamInfo& info, const char* prefix = "")
        : m_info(info) {
        // The limits come from positions 0 and 1 and not from the info's minimum and maximum,
        // which keeps the direction of a reversed mapping: one from 23 to 0 starts at 23.
        m_setting.SetMin(m_info.GetPositionMapper()->PositionToValue(0.0));
        m_setting.SetMax(m_info.GetPositionMapper()->PositionToValue(1.0));
        adapter.Init(m_info, prefix);
        parameter = std::make_unique<CAAXPluginParameter>(adapter, Framework(), prefix);
        // Attached last, so nothing that happens while the bridge is built counts as a change.
        adapter.GetValueChangedEvent().AddListener(&m_changed);
    }
    // m_changed is declared after the adapter and destroyed before it, so the listener must come
    // off while both still exist.
    ~CBridge() { adapter.GetValueChangedEvent().RemoveListener(&m_changed); }

    SAAXFrameworkParam Framework() const { return {m_info, m_setting}; }
    int Changes() const { return m_counter.count; }
    // Gives out the setting itself, not a copy: limits changed after construction act on the taper
    // of the finished parameter.
    CInputMIDICCSetting& Setting() { return m_setting; }

    CAAXPluginParamAdapter adapter;
    std::unique_ptr<CAAXPluginParameter> parameter;

private:
    CParamInfo m_info;
    CInputMIDICCSetting m_setting;
    SCounter m_counter;
    Tovik::Core::TCommand<SCounter> m_changed{&m_counter, &SCounter::Count};
};

CParamInfo Frequency() {
    // The mapper repeats the range of the info, and CBridge reads the range from the mapper, so
    // the two must agree.
    CParamInfo info(2, 20.0, 20000.0, 1000.0, "Frequency", "Hz", nullptr,
                    new CParamValueToText("%.1f"), new CLogPositionMapper(2, 20.0, 20000.0));
    return info;
}

TEST(ParameterBridge, StepsAndKindFollowTheParameterType) {
    // Whole-number parameters have one step per value, in either direction: 3 down to -2 makes 6.
    // Types 0 and 3 make 2 here, type 2 has 1024 whatever its range, and a range too wide for an
    // int stops at INT_MAX.
    struct SCase {
        CParamInfo info;
        std::int32_t steps;
        AAX_EParameterType type;
    } cases[] = {
        {CParamInfo(1, 0, 127, 64, "Note"), 128, AAX_eParameterType_Discrete},
        {CParamInfo(1, 3, -2, 0, "Down"), 6, AAX_eParameterType_Discrete},
        {CParamInfo(0, 0, 1, 0, "On"), 2, AAX_eParameterType_Discrete},
        {CParamInfo(3, 0, 1, 0, "Two"), 2, AAX_eParameterType_Discrete},
        {CParamInfo(2, 0, 10, 5, "Mix"), 1024, AAX_eParameterType_Continuous},
        {CParamInfo(1, -1e300, 1e300, 0, "Huge"), INT_MAX, AAX_eParameterType_Discrete},
    };
    for (const SCase& c : cases) {
        CBridge bridge(c.info);
        EXPECT_EQ(bridge.parameter->NumberOfSteps(), c.steps) << c.info.GetName();
        EXPECT_EQ(bridge.parameter->GetType(), c.type) << c.info.GetName();
        EXPECT_EQ(bridge.parameter->Identifier(), std::string(c.info.GetName()));
        EXPECT_TRUE(bridge.parameter->Automatable());
    }
}

TEST(ParameterBridge, ValuesRoundTripThroughTheTaper) {
    CBridge bridge(Frequency());
    const AAX_ITaperDelegate<double>& taper = bridge.parameter->TaperDelegate();
    EXPECT_DOUBLE_EQ(taper.Minimum(), 20.0);
    EXPECT_DOUBLE_EQ(taper.Maximum(), 20000.0);
    // Logarithmic positions: 632.46 Hz lies half way between 20 Hz and 20 kHz.
    EXPECT_NEAR(taper.RealToNormalized(632.455532), 0.5, 1e-9);
    // The tolerance grows with the value, since the range spans three decades and a fixed one
    // would be too strict or too loose at one end.
    for (const double value : {20.0, 100.0, 1000.0, 19999.0})
        EXPECT_NEAR(taper.NormalizedToReal(taper.RealToNormalized(value)), value, value * 1e-12);
    // Values outside the range land on its ends and are not extrapolated.
    EXPECT_EQ(taper.RealToNormalized(1e6), 1.0);
    EXPECT_EQ(taper.RealToNormalized(1.0), 0.0);
    EXPECT_NEAR(bridge.parameter->GetNormalizedDefaultValue(), taper.RealToNormalized(1000.0),
                1e-15);

    // The automation setting narrows what the host's range covers.
    bridge.Setting().SetMin(100.0);
    bridge.Setting().SetMax(10000.0);
    // The taper was fetched before the limits changed, so it must read them at each call. Half way
    // between 100 and 10000 is sqrt(100 * 10000) = 1000, and 50, inside the old range, now lies
    // below the minimum.
    EXPECT_NEAR(taper.NormalizedToReal(0.5), 1000.0, 1e-9);
    EXPECT_EQ(taper.RealToNormalized(50.0), 0.0);

    CBridge whole(CParamInfo(1, 0, 127, 64, "Note"));
    // Constrain rounds to a whole number: 63.5 goes up to 64, and 0.6 on the toggle becomes 1.
    EXPECT_EQ(whole.parameter->TaperDelegate().Constrain(63.5), 64.0);
    EXPECT_EQ(whole.parameter->TaperDelegate().Constrain(200.0), 200.0); // snapped, not limited
    CBridge toggle(CParamInfo(0, 0, 1, 0, "On"));
    EXPECT_EQ(toggle.parameter->TaperDelegate().Constrain(0.6), 1.0);
}

// A value the host sets through its normalized value comes back as it was typed: logarithmic,
// curved and reversed mappings alike.
TEST(ParameterBridge, AValueSetThroughItsNormalizedValueComesBackExactly) {
    CBridge frequency(Frequency());
    CBridge attack(CParamInfo(2, 0.1, 2000.0, 10.0, "Attack", "ms", nullptr,
                              new CParamValueToText("%.1f"),
                              new Tovik::DataModel::Objects::CFunctionPositionMapper(
                                  2, 0.1, 2000.0, Tovik::Math::GetNormExp3Function().Clone(),
                                  Tovik::Math::GetNormLog3Function().Clone())));
    // The info runs from 0 to 23 but its mapper from 23 to 0, so normalized 0 stands for 23.
    CBridge reversed(
        CParamInfo(2, 0.0, 23.0, 13.0, "Down", "", nullptr, nullptr,
                   new Tovik::DataModel::Objects::CLinearPositionMapper(2, 23.0, 0.0)));
    struct SCase {
        // A reference, because a bridge holds a unique_ptr and can't be copied.
        CBridge& bridge;
        std::vector<double> values;
    } cases[] = {
        {frequency, {20.0, 333.3, 400.0, 401.0, 1000.0, 2200.0, 12345.678, 20000.0}},
        {attack, {0.1, 0.5, 10.0, 333.3, 1000.0, 1999.9}},
        {reversed, {0.0, 1.0, 9.0, 13.0, 22.5, 23.0}},
    };
    for (SCase& c : cases) {
        const AAX_ITaperDelegate<double>& taper = c.bridge.parameter->TaperDelegate();
        for (const double value : c.values) {
            const double normalized = taper.RealToNormalized(value);
            // Checked separately, since a normalized value slightly outside 0 to 1 could still
            // convert back to the right number.
            EXPECT_GE(normalized, 0.0);
            EXPECT_LE(normalized, 1.0);
            // Compared exactly, unlike the round trip in the test before, which allows a small
            // relative error.
            EXPECT_EQ(taper.NormalizedToReal(normalized), value)
                << c.bridge.parameter->Name() << " " << value;
        }
    }
    // Any value of up to 14 significant digits.
    const AAX_ITaperDelegate<double>& taper = frequency.parameter->TaperDelegate();
    // The sum in hundredths is a whole number that a double holds exactly, so the one division
    // gives the same double as the typed decimal. ASSERT stops at the first miss instead of
    // reporting up to 1001.
    for (int i = 0; i <= 1000; ++i) {
        const double value = (2000.0 + i * 1998.0) / 100.0; // 20, 39.98, ... 20000
        ASSERT_EQ(taper.NormalizedToReal(taper.RealToNormalized(value)), value) << value;
    }
}

TEST(ParameterBridge, DisplayTextsCarryTheUnitAndReadTheConvertersNumbers) {
    CBridge bridge(Frequency());
    AAX_CString text;
    // The position of 1000 Hz on the logarithmic range: ln 50 / ln 1000, about 0.566 and not 0.5.
    const double half = bridge.parameter->TaperDelegate().RealToNormalized(1000.0);
    // A length of 0 sets no limit; with 4 the unit and the decimals are dropped, as "1000.0 Hz"
    // needs 9 characters.
    ASSERT_TRUE(bridge.parameter->GetNormalizedValueText(half, 0, &text));
    EXPECT_EQ(text, "1000.0 Hz");
    ASSERT_TRUE(bridge.parameter->GetNormalizedValueText(half, 4, &text));
    EXPECT_EQ(text, "1000");
    EXPECT_LE(text.size(), 4u);

    // Outside 0 to 1, so a result that was never written would fail the comparison.
    double normalized = -1.0;
    ASSERT_TRUE(bridge.parameter->GetNormalizedValueFromText("1000", &normalized));
    EXPECT_NEAR(normalized, half, 1e-12);
    EXPECT_FALSE(bridge.parameter->GetNormalizedValueFromText("loud", &normalized));

    // With a null first argument ValueToText reports success but leaves the string alone, hence
    // the "kept" put in beforehand; TextToValue reports failure.
    const CAAXPluginDisplayDelegate silent(nullptr, "Hz");
    text = "kept";
    EXPECT_TRUE(silent.ValueToText(1.0, &text));
    EXPECT_EQ(text, "kept");
    double value = 0.0;
    EXPECT_FALSE(silent.TextToValue("1", &value));

    // The caller owns the clone, which must carry the number format and the unit along.
    const std::unique_ptr<AAX_IDisplayDelegate<double>> copy(
        bridge.parameter->DisplayDelegate().Clone());
    EXPECT_TRUE(copy->ValueToText(20.0, &text));
    EXPECT_EQ(text, "20.0 Hz");
}

TEST(ParameterBridge, HostValuesReachTheFrameworkOnlyWhenTheyMeanAnotherValue) {
    CBridge bridge(Frequency());
    CAAXPluginParamAdapter& adapter = bridge.adapter;
    EXPECT_EQ(adapter.GetValue(), 1000.0);

    bridge.parameter->SetNormalizedValue(1.0);
    EXPECT_DOUBLE_EQ(adapter.GetValue(), 20000.0);
    EXPECT_EQ(bridge.Changes(), 1);

    // A different double with the same 32-bit image is the same value.
    bridge.parameter->SetNormalizedValue(1.0 - 1e-12);
    EXPECT_EQ(bridge.Changes(), 1);
    // The image starts at -2147483648 for 0 and spreads 0 to 1 over 32 bits, so one step is about
    // 2.3e-10; a shift of 1e-12 disappears in it.
    EXPECT_EQ(CAAXPluginParamAdapter::IntegerImage(1.0 - 1e-12),
              CAAXPluginParamAdapter::IntegerImage(1.0));
    EXPECT_EQ(CAAXPluginParamAdapter::IntegerImage(0.0), -2147483648LL);
    // Values above 1 are limited to the largest image and do not wrap around.
    EXPECT_EQ(CAAXPluginParamAdapter::IntegerImage(2.0), 2147483647LL);

    bridge.parameter->SetNormalizedValue(0.0);
    EXPECT_DOUBLE_EQ(adapter.GetValue(), 20.0);
    EXPECT_EQ(bridge.Changes(), 2);
    // Sent while the value is 20, so that a fall back to the default 1000 would show as well as a
    // stored NaN.
    bridge.parameter->SetNormalizedValue(std::nan(""));
    EXPECT_DOUBLE_EQ(adapter.GetValue(), 20.0);
    EXPECT_EQ(bridge.Changes(), 2);
}

TEST(ParameterBridge, FrameworkValuesAndGesturesAreSentToTheHost) {
    CCallLog log;
    CRecordingAutomationDelegate automation(log);
    CBridge bridge(CParamInfo(2, 0, 10, 5, "Mix"));
    bridge.parameter->SetAutomationDelegate(&automation);

    // Gestures are passed on one by one, without counting how deep they nest: two begins and two
    // ends give two touches and two releases.
    bridge.adapter.BeginCapture();
    bridge.adapter.BeginCapture();
    bridge.adapter.SetValue(7.5);
    // The same value again sends nothing, so the log holds a single request, 7.5 / 10 = 0.75.
    bridge.adapter.SetValue(7.5);
    bridge.adapter.EndCapture();
    bridge.adapter.EndCapture();
    EXPECT_EQ(log.Entries(),
              (std::vector<std::string>{"PostTouchRequest(Mix)", "PostTouchRequest(Mix)",
                                        "PostSetValueRequest(Mix, 0.75)", "PostReleaseRequest(Mix)",
                                        "PostReleaseRequest(Mix)"}));
    // The adapter takes the new value at once and does not wait for the host's answer.
    EXPECT_EQ(bridge.adapter.GetValue(), 7.5);
    EXPECT_EQ(bridge.Changes(), 1);
    // The host answers the request: the value is the adapter's already, nothing is announced.
    bridge.parameter->SetNormalizedValue(automation.TakeSetValueRequests().at(0).normalizedValue);
    EXPECT_EQ(bridge.Changes(), 1);

    // Without an automation delegate the value is stored for the host.
    bridge.parameter->SetAutomationDelegate(nullptr);
    // Cleared first, so the mark checked below can only come from the SetValue that follows.
    bridge.parameter->ClearNotificationMark();
    bridge.adapter.SetValue(2.5);
    EXPECT_DOUBLE_EQ(bridge.parameter->GetNormalizedValue(), 0.25);
    EXPECT_TRUE(bridge.parameter->IsMarkedForNotification());
    EXPECT_EQ(bridge.Changes(), 2);
}

TEST(ParameterBridge, WithoutAHostParameterTheAdapterStaysStill) {
    CParamInfo info(2, 0, 10, 5, "Mix", "%");
    CAAXPluginParamAdapter adapter;
    adapter.Init(info, "OUT:");
    EXPECT_STREQ(adapter.GetIdentifier(), "OUT:Mix");
    EXPECT_STREQ(adapter.GetInfo().GetUnit(), "%");
    // With no host parameter attached both writes are dropped and the value stays at the default
    // 5, while the begun gesture is still remembered.
    adapter.SetValue(1.0);
    adapter.SetOutputValue(2.0);
    adapter.BeginCapture();
    EXPECT_EQ(adapter.GetValue(), 5.0);
    EXPECT_TRUE(adapter.IsCapturing());
    // The text is a new[] array that the caller must free with delete[], which unique_ptr<char[]>
    // does.
    const std::unique_ptr<char[]> text(adapter.GetValueAsText());
    EXPECT_STREQ(text.get(), "5.00 %");

    // Either side may go first.
    auto bridge = std::make_unique<CBridge>(info);
    // Destroying the parameter must clear the adapter's pointer to it; otherwise the SetValue
    // below would reach a dead object.
    bridge->parameter.reset();
    EXPECT_EQ(bridge->adapter.GetAAXParameter(), nullptr);
    bridge->adapter.SetValue(1.0);
    EXPECT_EQ(bridge->adapter.GetValue(), 5.0);
}

TEST(ParameterBridge, OutputValuesReachTheHostWithoutAutomation) {
    CCallLog log;
    CRecordingAutomationDelegate automation(log);
    CBridge bridge(CParamInfo(2, 0, 10, 0, "Level"), "OUT:");
    bridge.parameter->SetAutomationDelegate(&automation);
    // Goes to the host parameter directly (4 of 10 is 0.4) and is announced to listeners, but
    // posts no touch, value or release request.
    bridge.adapter.SetOutputValue(4.0);
    EXPECT_DOUBLE_EQ(bridge.parameter->GetNormalizedValue(), 0.4);
    EXPECT_EQ(bridge.adapter.GetValue(), 4.0);
    EXPECT_EQ(bridge.Changes(), 1);
    EXPECT_TRUE(log.Entries().empty());
    // The delegate must still be attached after the write, even though the write went past it.
    EXPECT_EQ(bridge.parameter->GetAutomationDelegate(), &automation);
    EXPECT_STREQ(bridge.parameter->Identifier(), "OUT:Level");
    EXPECT_EQ(bridge.parameter->Name(), "OUT:Level");
}

TEST(ParameterBridge, DisplayNamesAreShortenedForTheHostsFields) {
    CBridge bridge(CParamInfo(2, 0, 1, 0, "Resonance Amount"));
    CAAXPluginParameter& parameter = *bridge.parameter;
    EXPECT_EQ(parameter.Name(), "Resonance Amount");
    // The name has exactly 16 characters, so it fits unchanged; the limits 8 and 4 force it to be
    // abbreviated.
    EXPECT_EQ(parameter.ShortenedName(16), "Resonance Amount");
    EXPECT_EQ(parameter.ShortenedName(8), "RsncAmnt");
    EXPECT_EQ(parameter.ShortenedName(4), "RscA");

    parameter.SetDisplayName("Pedal Position", "OUT:");
    EXPECT_EQ(parameter.Name(), "OUT:Pedal Position");
    // "OUT:Pedal Position" has 18 characters, so even the 16-character name has to be shortened.
    EXPECT_LE(parameter.ShortenedName(16).size(), 16u);
    EXPECT_EQ(parameter.ShortenedName(16).substr(0, 4), "OUTP"); // of the full name
    // The prefix would take up too much of the short fields, so the names for 8 and 4 characters
    // leave it out.
    EXPECT_EQ(parameter.ShortenedName(8).find("OUT"), std::string::npos);
    EXPECT_EQ(parameter.ShortenedName(4), "PdlP");

    // The prefix is part of the name: the same name under another prefix is a new name.
    parameter.SetDisplayName("Pedal Position", "IN:");
    EXPECT_EQ(parameter.Name(), "IN:Pedal Position");
    EXPECT_EQ(parameter.ShortenedName(16).substr(0, 2), "IN");
    // The same as under "OUT:", because the prefix does not enter the shortest name.
    EXPECT_EQ(parameter.ShortenedName(4), "PdlP");
}

TEST(ParameterBridge, CollectionsFillOneAdapterPerParameter) {
    const CParamInfo source[] = {CParamInfo(0, 0, 1, 0, "Bypass"), CParamInfo(2, 0, 10, 3, "Mix")};
    const CParamInfos infos(2, source);
    CAAXPluginParamsAdapter inputs;
    inputs.Fill(infos, "");
    CAAXPluginConstParamsAdapter outputs;
    outputs.Fill(infos, "OUT:");
    // Stops on a wrong count, since the checks below index up to 1.
    ASSERT_EQ(inputs.GetCount(), 2);
    ASSERT_EQ(outputs.GetCount(), 2);
    EXPECT_STREQ(inputs.GetAt(1).GetIdentifier(), "Mix");
    EXPECT_EQ(inputs.GetItem(1)->GetValue(), 3.0);
    EXPECT_STREQ(outputs.GetAt(0).GetIdentifier(), "OUT:Bypass");
    // The prefix goes into the identifier; the name in the adapter's info stays as it was given.
    EXPECT_STREQ(outputs.GetItem(1)->GetInfo().GetName(), "Mix");
}

} // namespace
