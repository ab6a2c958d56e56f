// A hosted VST2 plug-in's parameters as parameter capture objects, over the gain test plug-in
// hosted with a host callback that forwards automation and gestures to them.

#include "VSTTestHost.h"
#include "support/FunctionCommand.h"

#include "core/EventProvider.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Tovik::Audio::VSTHost::CVSTHostParamAdapter;
using Tovik::Testing::CFunctionCommand;
using Tovik::Testing::CVstHostedPlugin;
namespace Vst2 = Tovik::Testing::Vst2;

std::string VstParamsTakeText(char* text) {
    std::string result = text != nullptr ? text : "<null>";
    delete[] text;
    return result;
}

// Plug-in settings made before the processor is built, then what the first parameter shows.
struct SVstParamTextCase {
    const char* what;
    const char* name;          // effGetParamName (null: the plug-in's own)
    const char* label;         // effGetParamLabel
    const char* display;       // effGetParamDisplay ("": the plug-in's own number)
    VstIntPtr extensionAnswer; // 0: no display extension
    const char* expectedName;  // null: not checked
    const char* expectedUnit;
    double value;                    // ValueToText of this value...
    const char* expectedValueText;   // ...gives this
    const char* parsed;              // TextToValue of this text...
    double expectedParsed;           // ...gives this
    const char* expectedCurrentText; // GetValueAsText at the value 0.5
};

TEST(VSTHostParamsAdapter, TextsComeFromThePluginOrArePercentages) {
    const std::string longName(300, 'n');
    const SVstParamTextCase cases[] = {
        {"percentages", nullptr, "", "", 0, "Gain", "%", 0.5, "50", "25", 0.25, "0.500"},
        {"display and label", nullptr, "dB", "-6.0", 0, "Gain", "%", 0.25, "25", "50", 0.5,
         "-6.0 dB"},
        {"Windows-1252 name", "Gain \xB1", "", "", 0, "Gain \xC2\xB1", "%", 1.0, "100", "10", 0.1,
         "0.500"},
        {"name filling its buffer", longName.c_str(), "", "", 0, nullptr, "%", 0.0, "0", "0", 0.0,
         "0.500"},
        {"display extension", nullptr, "dB", "", 0xBEEF, "Gain", "dB", 0.5, "V5.0", "3", 0.3,
         "0.500 dB"},
        {"display extension unhandled", nullptr, "dB", "", 0xBEEE, "Gain", "%", 0.5, "50", "25",
         0.25, "0.500 dB"},
    };
    for (const SVstParamTextCase& test : cases) {
        SCOPED_TRACE(test.what);
        CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
        ASSERT_NE(host.effect, nullptr);
        if (test.name != nullptr)
            host.Control(Vst2::kControlParameterName, 0, 0, test.name);
        host.Control(Vst2::kControlParameterLabel, 0, 0, test.label);
        host.Control(Vst2::kControlParameterDisplay, 0, 0, test.display);
        if (test.extensionAnswer != 0) {
            host.Control(Vst2::kControlCanDo, 0, 1, "hasCockosExtensions");
            host.Control(Vst2::kControlExtensionAnswer, 0, test.extensionAnswer);
        }
        auto& params = host.Open().GetParamsAdapter();
        ASSERT_EQ(params.GetCount(), 2);
        const auto& info = params.GetItem(0)->GetInfo();
        if (test.expectedName != nullptr)
            EXPECT_STREQ(info.GetName(), test.expectedName);
        else
            EXPECT_EQ(std::string(info.GetName()), longName.substr(0, 256));
        EXPECT_STREQ(info.GetUnit(), test.expectedUnit);
        EXPECT_EQ(info.GetType(), 2);
        EXPECT_EQ(info.GetMax(), 1.0);
        char* text = nullptr;
        info.GetValueToText()->ValueToText(test.value, text);
        EXPECT_EQ(VstParamsTakeText(text), test.expectedValueText);
        double parsed = -1.0;
        EXPECT_TRUE(info.GetValueToText()->TextToValue(test.parsed, parsed));
        EXPECT_NEAR(parsed, test.expectedParsed, 1e-9);
        EXPECT_EQ(VstParamsTakeText(params.GetItem(0)->GetValueAsText()), test.expectedCurrentText);
        // A clone formats percentages whatever the plug-in offers.
        std::unique_ptr<Tovik::DataModel::Objects::IParamValueToText> clone(
            info.GetValueToText()->Clone());
        clone->ValueToText(0.5, text);
        EXPECT_EQ(VstParamsTakeText(text), "50");
    }
}

TEST(VSTHostParamsAdapter, SetValueFromTextLetsThePluginReadACopyElsePercentages) {
    CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(host.effect, nullptr);
    auto& param = *host.Open().GetParams()->GetItem(0);
    param.SetValueFromText("0.75"); // the plug-in reads it
    EXPECT_FLOAT_EQ(static_cast<float>(param.GetValue()), 0.75f);

    // A plug-in that refuses the text and writes into it: the text here is read-only, and is
    // then read as a percentage, limited to the range.
    host.Control(Vst2::kControlRefuseTexts, 0, 1);
    static const char kText[] = "150";
    param.SetValueFromText(kText);
    EXPECT_EQ(param.GetValue(), 1.0);
    param.SetValueFromText("-20");
    EXPECT_EQ(param.GetValue(), 0.0);
    param.SetValueFromText("loud");
    EXPECT_EQ(param.GetValue(), 0.0);
}

TEST(VSTHostParamsAdapter, SetValueSendsOnlyChangesAndReportsThemThroughTheHostCallback) {
    CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(host.effect, nullptr);
    auto& param = *host.Open().GetParams()->GetItem(0);
    int changes = 0;
    CFunctionCommand counter([&] { ++changes; });
    param.GetValueChangedEvent().AddListener(&counter);
    host.TakeLog();

    param.SetValue(0.5); // the unity program's value already
    EXPECT_TRUE(CVstHostedPlugin::Calls(host.TakeLog(), Vst2::kCallSetParameter).empty());
    EXPECT_EQ(changes, 0);

    param.SetValue(0.125);
    const auto sets = CVstHostedPlugin::Calls(host.TakeLog(), Vst2::kCallSetParameter);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].opt, 0.125f);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(param.GetValue(), 0.125);

    // The processor's own writes neither compare nor report.
    host.processor->SetParamValue(0, 0.125);
    host.processor->SetParamValue(7, 0.5);
    EXPECT_EQ(CVstHostedPlugin::Calls(host.TakeLog(), Vst2::kCallSetParameter).size(), 1u);
    EXPECT_EQ(changes, 1);
    param.GetValueChangedEvent().RemoveListener(&counter);
}

TEST(VSTHostParamsAdapter, HostGesturesReachTheListenersThroughTheHostCallback) {
    CVstHostedPlugin host(TOVIK_TEST_VST2_GAIN);
    ASSERT_NE(host.effect, nullptr);
    auto& param = *host.Open().GetParams()->GetItem(1);
    int begins = 0;
    int ends = 0;
    bool capturingInBegin = false;
    CFunctionCommand beginCounter([&] {
        ++begins;
        capturingInBegin = param.IsCapturing();
    });
    CFunctionCommand endCounter([&] { ++ends; });
    param.GetBeginCaptureEvent().AddListener(&beginCounter);
    param.GetEndCaptureEvent().AddListener(&endCounter);

    param.BeginCapture();
    param.BeginCapture(); // already capturing: nothing
    EXPECT_EQ(begins, 1);
    EXPECT_TRUE(capturingInBegin);
    EXPECT_TRUE(param.IsCapturing());
    param.EndCapture();
    param.EndCapture();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(param.IsCapturing());

    // The plug-in's own gestures notify every time.
    auto& adapter = *host.processor->GetParamsAdapter().GetParam(1);
    adapter.OnPluginBeginEdit();
    adapter.OnPluginBeginEdit();
    EXPECT_EQ(begins, 3);
    EXPECT_TRUE(param.IsCapturing());
    EXPECT_EQ(host.processor->GetParamsAdapter().GetParam(2), nullptr);
    param.GetBeginCaptureEvent().RemoveListener(&beginCounter);
    param.GetEndCaptureEvent().RemoveListener(&endCounter);
}

} // namespace
