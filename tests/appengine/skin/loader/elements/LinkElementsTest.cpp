/*
 * These tests load documents in which elements link parameters, strings, surfaces and properties,
 * then write to a source and read the target back. The written value passes through the link's
 * mode, formula or combining function before it reaches the target, and the expected numbers
 * follow that path. Some links are already visible after loading, because the target has taken the
 * source's value before any write. Links with an id publish their switches as parameters such as
 * "l2.mode" or "an.enabled", which the tests read and write like other parameters. Faulty elements
 * are checked both by their messages and by what still works after the failed load.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/functions/Function.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

namespace {

DataModel::ICaptureParam& Param(CLoaderFixture& f, const char* name) {
    auto* param = Find<DataModel::ICaptureParam>(f.model, name);
    EXPECT_NE(param, nullptr) << name;
    static DataModel::ICaptureParam* none = nullptr;
    return param ? *param : *none;
}

// The caller owns the returned array and has to release it with delete[], so the text is copied
// first. A null result reads as an empty string.
std::string Text(const DataModel::IConstCaptureParam& param) {
    char* text = param.GetValueAsText();
    std::string result = text ? text : "";
    delete[] text;
    return result;
}

// c has ten times the range of a and b. This shows that links pass values on as they are: 0.25 in
// a arrives as 0.25 in c, not as 2.5.
const char* const kLinkParams = "<PARAM id='a' min='0' max='1'/><PARAM id='b' min='0' max='1'/>"
                                "<PARAM id='c' min='0' max='10'/>";

} // namespace

TEST(LinkElements, MissingEndsAreNamedAndCreateNothing) {
    struct Case {
        const char* element;
        const char* message;
    };
    // The target is checked before the source, so a PARAM_LINK without attributes reports only the
    // missing "to". An empty attribute counts as a missing one, as the STRING_LINK case shows.
    const Case cases[] = {
        {"<PARAM_LINK from='a'/>", ": invalid link, missing to attribute."},
        {"<PARAM_LINK to='a'/>", ": invalid link, missing from attribute."},
        {"<PARAM_LINK/>", ": invalid link, missing to attribute."},
        {"<STRING_LINK from='' to='a'/>", ": invalid link, missing from attribute."},
        {"<PARAM_CONNECTION id2='a'/>", ": invalid connection, missing id1 attribute."},
        {"<PARAM_MULTI_LINK from='a'/>", ": invalid link, missing to attribute."},
        {"<CURVE_LINK to='a'/>", ": invalid link, missing from attribute."},
    };
    for (const Case& c : cases) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        // The pre-parse pass reports too but goes on; the build pass fails the element.
        EXPECT_FALSE(Load(f, factory, std::string("<PARAM id='a'/>") + c.element, true))
            << c.element;
        const std::vector<std::string> errors = f.Messages(0);
        // One error comes from the pre-parse pass, the same one again from the build pass, and the
        // third is the final failure of the load.
        ASSERT_EQ(errors.size(), 3u) << c.element;
        EXPECT_EQ(errors[2], "Fatal error: model parsing failed");
        EXPECT_TRUE(errors[0].ends_with(c.message)) << errors[0];
        EXPECT_TRUE(errors[1].ends_with(c.message)) << errors[1];
    }
}

TEST(LinkElements, ParamLinkModeFormulaAndPublishedMode) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // With a at 0.3, the formula x*2 gives 0.6 in c. l2 has an id so that its mode is published as
    // l2.mode.
    ASSERT_TRUE(Load(f, factory,
                     std::string(kLinkParams) +
                         "<PARAM_LINK id='l1' from='a' to='c' formula='x*2' response_curve='exp'/>"
                         "<PARAM_LINK id='l2' from='a' to='b' mode='Diff'/>"));
    DataModel::ICaptureParam& a = Param(f, "a");
    a.SetValue(0.3);
    // The formula wins over the response curve.
    EXPECT_DOUBLE_EQ(Param(f, "c").GetValue(), 0.6);
    // "Diff" is not "diff": the link copies.
    EXPECT_DOUBLE_EQ(Param(f, "b").GetValue(), 0.3);
    DataModel::ICaptureParam& mode = Param(f, "l2.mode");
    EXPECT_EQ(mode.GetValue(), 0.0);
    EXPECT_EQ(Text(mode), "normal");

    // Written through the published switch, any value but 0 and NaN selects "diff".
    mode.SetValue(1);
    EXPECT_EQ(Text(mode), "diff");
    // In "diff" mode the target moves by the change of the source. b is set to 0.5, then a goes
    // from 0.3 to 0.4, so b becomes 0.5 + 0.1 = 0.6. A copying link would have given 0.4.
    Param(f, "b").SetValue(0.5);
    a.SetValue(0.4);
    EXPECT_NEAR(Param(f, "b").GetValue(), 0.6, 1e-12);
    // NaN is written while the mode is 1, so reading 0 proves that it switches the mode back. The
    // 7 is stored as 1, which keeps the parameter at two values.
    mode.SetValue(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(mode.GetValue(), 0.0);
    mode.SetValue(7);
    EXPECT_EQ(mode.GetValue(), 1.0);
}

TEST(LinkElements, InvalidResponseFormulaFailsTheElement) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    EXPECT_FALSE(
        Load(f, factory, std::string(kLinkParams) + "<PARAM_LINK from='a' to='c' formula='x*'/>"));
    const std::vector<std::string> errors = f.Messages(0);
    EXPECT_NE(
        std::find(errors.begin(), errors.end(), "Cannot create curve for link, invalid formula."),
        errors.end());
    // The link keeps its default response.
    Param(f, "a").SetValue(0.25);
    EXPECT_DOUBLE_EQ(Param(f, "c").GetValue(), 0.25);
}

TEST(LinkElements, ParamMultiLinkCombiningAndTriggerBounds) {
    struct Case {
        const char* attributes;
        double afterA; // a written 0.4 (b is 0.2)
        double afterB; // then b written 0.8
    };
    // The average is (0.4 + 0.2) / 2 = 0.3, then (0.4 + 0.8) / 2 = 0.6. With trigger_max at 0.5
    // the written 0.8 lies outside the range, so c stays at 0.4. With trigger_min at 0.5 the first
    // write of 0.4 is ignored and c stays at 0, until 0.8 passes.
    const Case cases[] = {
        {"mux_function='max'", 0.4, 0.8},
        {"mux_function='average'", 0.3, 0.6},
        {"mux_function='max' trigger_max='0.5'", 0.4, 0.4},
        {"mux_function='max' trigger_min='0.5'", 0.0, 0.8},
    };
    for (const Case& c : cases) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        ASSERT_TRUE(Load(f, factory,
                         "<PARAM id='a' min='0' max='1'/><PARAM id='b' min='0' max='1' "
                         "default='0.2'/><PARAM id='c' min='0' max='1'/>"
                         "<PARAM_MULTI_LINK from='a;b' to='c' trigger_condition='modify' " +
                             std::string(c.attributes) + "/>"))
            << c.attributes;
        Param(f, "a").SetValue(0.4);
        EXPECT_NEAR(Param(f, "c").GetValue(), c.afterA, 1e-12) << c.attributes;
        Param(f, "b").SetValue(0.8);
        EXPECT_NEAR(Param(f, "c").GetValue(), c.afterB, 1e-12) << c.attributes;
    }
}

TEST(LinkElements, BoundsThatAreNotNumbersCountAsAbsent) {
    // With a bound on, a full update leaves alone the targets that are sources within the range;
    // a NaN bound must not switch that on.
    for (const char* bound : {"trigger_min='nan'", "trigger_max='nan'"}) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        // b is both a source and the target. The update at loading writes max(0.4, 0.2) = 0.4 into
        // it. If the NaN bound were taken as active, b would be left at 0.2.
        ASSERT_TRUE(Load(f, factory,
                         "<PARAM id='a' max='1' default='0.4'/><PARAM id='b' max='1' "
                         "default='0.2'/><PARAM_MULTI_LINK from='a;b' to='b' mux_function='max' " +
                             std::string(bound) + "/>"));
        EXPECT_DOUBLE_EQ(Param(f, "b").GetValue(), 0.4) << bound;
    }
}

TEST(LinkElements, StringMultiLinkKeepsEmptyFieldsAndReportsThemAtLinking) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The empty middle field is looked up as an object with an empty name, which is why the
    // expected message has nothing before its colon.
    EXPECT_FALSE(Load(f, factory,
                      "<STRING id='a' default='one'/><STRING id='b' default='two'/><STRING id='c'/>"
                      "<STRING_MULTI_LINK from='a;;b' to='c' separator='+'/>"));
    EXPECT_EQ(f.Messages(0),
              (std::vector<std::string>{": Unknown identifier (object does not exist).",
                                        "Fatal error: model parsing failed"}));
    // The two valid sources are still linked, and the field that was not found adds no second
    // separator: the result is "one+two", not "one++two".
    EXPECT_STREQ(Find<DataModel::ICaptureString>(f.model, "c")->GetValue(), "one+two");
}

TEST(LinkElements, ConnectionsAndPlainLinksFollowTheirSources) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // Several independent links share this document. The animated link from a to c is disabled, so
    // writing a must not disturb the later check on c.
    ASSERT_TRUE(Load(
        f, factory,
        std::string("<PARAM id='a' max='1' default='0.1'/><PARAM id='b' max='1' default='0.6'/>"
                    "<PARAM id='c' max='10'/>") +
            "<PARAM_CONNECTION id='k' id1='a' id2='b' mode='diff'/>"
            "<STRING id='s'/><STRING id='t'/><STRING_LINK from='s' to='t'/>"
            "<PARAM_TO_STRING_LINK from='c' to='s' content='v={value}'/>"
            "<SURFACE id='u' z_default='2' z_max='5'/><SURFACE id='w' z_max='5'/>"
            "<SURFACE_LINK from='u' to='w'/>"
            "<PARAM_ANIMATED_LINK from='a' to='c' duration_ms='0' enabled='false' id='an'/>"
            "<PROPERTY id='p1'/><PROPERTY id='p2'/><PROPERTY_LINK id='pl' from='p1' to='p2'/>"));
    // In difference mode the connection moves each by the other's change, never aligning them.
    EXPECT_EQ(Param(f, "k.mode").GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(Param(f, "b").GetValue(), 0.6);
    // a rises by 0.1, so b goes from 0.6 to 0.7 and keeps its distance of 0.5.
    Param(f, "a").SetValue(0.2);
    EXPECT_NEAR(Param(f, "b").GetValue(), 0.7, 1e-12);
    // The value passes two links: c is formatted into s, and s is copied to t. Only the start
    // "v=3" is compared, which leaves the number of decimals open.
    Param(f, "c").SetValue(3);
    EXPECT_EQ(
        std::string(Find<DataModel::ICaptureString>(f.model, "t")->GetValue()).rfind("v=3", 0), 0u);
    // w has no z_default of its own, so the 2 can only have come from u through the link.
    EXPECT_EQ(Find<DataModel::ICaptureSurface>(f.model, "w")->GetValue().Evaluate(0.3, 0.7), 2.0);
    // The disabled animated link publishes 0. The property link has no "enabled" attribute and
    // publishes 1, so links are on by default.
    EXPECT_EQ(Param(f, "an.enabled").GetValue(), 0.0);
    EXPECT_EQ(Param(f, "pl.enabled").GetValue(), 1.0);
}
