/*
 * Checks how a template with placeholders turns a parameter into text, and how a link keeps a
 * string object in step with that text. The converter tests compare results directly; the link
 * tests connect a parameter to a string, then change value, description and template in turn. What
 * gets written depends on whether the link is enabled and on its trigger flag, so the order of
 * calls matters.
 */
#include "datamodel/capture/links/ParamDataToText.h"
#include "datamodel/capture/links/CaptureParamToStringLink.h"

#include "datamodel/capture/CaptureString.h"

#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCaptureParamToStringLink;
using Tovik::DataModel::Objects::CCaptureString;
using Tovik::DataModel::Objects::CParamDataToText;
using Tovik::Testing::CListener;
using Tovik::Testing::MakeParam;
using Tovik::Testing::TakeText;

namespace {

// ToText hands its buffer out through the second argument and TakeText turns it into a
// std::string, so the cases can compare by content.
std::string Text(const CParamDataToText& converter, const CCaptureParam& param) {
    char* text = nullptr;
    converter.ToText(param, text);
    return TakeText(text);
}

} // namespace

TEST(ParamDataToText, ReplacesThePlaceholders) {
    auto param = MakeParam(0.0, 100.0, 3.0);
    param->m_info.SetUnit("dB");
    param->m_info.SetName("Gain");
    param->m_info.SetComment("Input gain");
    param->m_info.SetDefault(50.0);
    struct Case {
        const char* format;
        const char* content;
        const char* expected;
    };
    // The format shapes {value}, {min}, {max} and {default}, while {text_value} and {as_string}
    // give 3.00 even with %.0f. A doubled opening brace yields one literal brace; unknown names
    // and unclosed braces pass through unchanged.
    const Case cases[] = {
        {"%.1f", "{value}", "3.0"},
        {"%.1f", "Gain: {value} {unit}", "Gain: 3.0 dB"},
        {"%.1f", "{{value}}", "{value}}"},
        {"%.1f", "a{b", "a{b"},
        {"%.1f", "{foo} x", "{foo} x"},
        {"%.0f", "{min}..{max} ({default})", "0..100 (50)"},
        {"%.0f", "{name}/{display_name}: {comment}", "Gain/Gain: Input gain"},
        {"%.0f", "{text_value} | {as_string}", "3.00 | 3.00 dB"},
        {"%.0f", "", ""},
        {"%.0f", nullptr, ""},
    };
    for (const Case& c : cases) {
        CParamDataToText converter(c.format, false, c.content);
        EXPECT_EQ(Text(converter, *param), c.expected) << (c.content ? c.content : "(null)");
    }
}

TEST(ParamDataToText, NotifiesChangesOfTheTemplateAndTheConverter) {
    CParamDataToText converter("%.1f", false, "{value}");
    CListener changes(converter.GetChangedEvent());
    converter.SetContent("{value}");
    EXPECT_EQ(changes.GetCount(), 0);
    converter.SetContent("{unit}");
    converter.m_valueConverter.SetFormat("%.3f");
    EXPECT_EQ(changes.GetCount(), 2);
}

TEST(CaptureParamToStringLink, FollowsValueDescriptionAndTemplate) {
    auto param = MakeParam(0.0, 10.0, 2.0);
    param->m_info.SetUnit("ms");
    CCaptureString text;
    CCaptureParamToStringLink link(param.get(), &text);
    // Attaching the source writes the text even before the link is enabled.
    EXPECT_STREQ(text.GetValue(), "2.00 ms");
    // {value} goes through the link's own converter, which prints one decimal, so 2.00 becomes
    // 2.0.
    link.m_converter.SetContent("{value} {unit}");
    EXPECT_STREQ(text.GetValue(), "2.0 ms");
    param->m_info.SetUnit("s");
    EXPECT_STREQ(text.GetValue(), "2.0 s");
    // A disabled link still follows the description and the template but not the value; enabling
    // it writes the value it missed.
    param->SetValue(3.0);
    EXPECT_STREQ(text.GetValue(), "2.0 s");
    link.SetEnabled(true);
    EXPECT_STREQ(text.GetValue(), "3.0 s");
    param->SetValue(4.0);
    EXPECT_STREQ(text.GetValue(), "4.0 s");
}

TEST(CaptureParamToStringLink, TriggerOnModificationWritesOnlyOnValueChanges) {
    auto param = MakeParam(0.0, 10.0, 2.0);
    CCaptureString text("unchanged");
    CCaptureParamToStringLink link;
    // Has to be set before SetSource, which otherwise writes the text at once, as the test above
    // shows.
    link.m_triggerOnModificationOnly = true;
    link.SetSource(param.get());
    link.SetTarget(&text);
    link.SetEnabled(true);
    param->m_info.SetUnit("s");
    link.m_converter.SetContent("{value}");
    EXPECT_STREQ(text.GetValue(), "unchanged");
    param->SetValue(5.0);
    EXPECT_STREQ(text.GetValue(), "5.0");
    link.Disconnect();
    param->m_info.SetUnit("ms"); // the link has left the description
    EXPECT_STREQ(text.GetValue(), "5.0");
}
