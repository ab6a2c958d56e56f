/*
 * Documents with parameters, strings, properties and animators are loaded here, and the resulting
 * objects are checked for their values, their published sub-objects and the lists they belong to.
 * Attributes become the object's description, which then governs later writes through clamping,
 * defaults and resets. Change scripts run through a fake engine that has to be handed to the
 * factory before loading. Several documents mix valid and faulty elements on purpose, since a
 * faulty element fails the load but does not stop its neighbours from being built.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "support/FakeScriptEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;

TEST(ParamElements, ParametersClampUnlessClipValueIsFalse) {
    struct Case {
        const char* clip;
        double stored;
    };
    // Only the exact text "false" turns clamping off, so 12 is stored as it is. "0" and "False" do
    // not count as false here, and the value is clamped to the maximum of 10.
    const Case cases[] = {{nullptr, 10}, {"false", 12}, {"0", 10}, {"False", 10}};
    for (const Case& c : cases) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        std::string element = "<PARAM id='p' min='0' max='10' default='5'";
        // The attribute is left out entirely for the null case, which tests the default and not an
        // empty value.
        if (c.clip)
            element += std::string(" clip_value='") + c.clip + "'";
        ASSERT_TRUE(Load(f, factory, element + "/>"));
        auto* param = Find<DataModel::ICaptureParam>(f.model, "p");
        ASSERT_NE(param, nullptr);
        EXPECT_EQ(param->GetValue(), 5.0);
        param->SetValue(12);
        EXPECT_EQ(param->GetValue(), c.stored) << (c.clip ? c.clip : "none");
    }
}

TEST(ParamElements, StringsPropertiesAndMissingIds) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // An empty id is treated like a missing one. The animator does have an id but no param_id, and
    // either gap is enough to refuse it.
    EXPECT_FALSE(Load(f, factory,
                      "<STRING id='s' default='hello' name='Greeting'/><STRING id='t'/>"
                      "<PROPERTY id='prop' comment='c'/>"
                      "<PARAM/><STRING id=''/><PROPERTY/><PARAM_ANIMATOR id='a'/>"
                      "<PARAM id='q' on_value_changed_script='x = 1;'/>"));
    auto* s = Find<DataModel::ICaptureString>(f.model, "s");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetValue(), "hello");
    EXPECT_STREQ(s->GetInfo().GetName(), "Greeting");
    ASSERT_NE(Find<DataModel::ICaptureString>(f.model, "t"), nullptr);
    EXPECT_STREQ(Find<DataModel::ICaptureString>(f.model, "t")->GetValue(), "");
    EXPECT_NE(Find<DataModel::ICaptureCustomProperty>(f.model, "prop"), nullptr);
    // Without a script engine the script is ignored silently.
    EXPECT_NE(Find<DataModel::ICaptureParam>(f.model, "q"), nullptr);
    // Comparing the whole list also proves that the script on q caused no message, and that each
    // refused element reported once, in document order.
    EXPECT_EQ(f.Messages(0),
              (std::vector<std::string>{"Cannot create parameter, id field is empty.",
                                        "Cannot create string, id field is empty.",
                                        "Cannot create property, id field is empty.",
                                        "Cannot create parameter animator, id or param_id field is "
                                        "empty.",
                                        "Fatal error: model parsing failed"}));
}

TEST(ParamElements, AnimatorNamingAStringStaysUnconnected) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // a names a string where a parameter is needed. It still exists afterwards, only without a
    // target, while b is connected normally to p.
    EXPECT_FALSE(Load(f, factory,
                      "<STRING id='s'/><PARAM id='p' max='10'/>"
                      "<PARAM_ANIMATOR id='a' param_id='s' type='Boolean' duration_ms='40'/>"
                      "<PARAM_ANIMATOR id='b' param_id='p' type='boolean' enabled='0' "
                      "refresh_time_ms='0'/>"));
    EXPECT_EQ(f.Messages(0).front(), "s: Unknown parameter identifier (wrong object type).");
    auto* a = Find<DataModel::ICaptureParam>(f.model, "a");
    auto* b = Find<DataModel::ICaptureParam>(f.model, "b");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetInfo().GetType(), 0);
    // "b" is off: the target takes its values at once.
    b->SetValue(1.0);
    EXPECT_EQ(Find<DataModel::ICaptureParam>(f.model, "p")->GetValue(), 1.0);
    EXPECT_TRUE(f.model.IsEnabled());
    // Its period never reaches its timer as 0, however it is written.
    auto* period = Find<DataModel::ICaptureParam>(f.model, "b.refresh_time_ms");
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->GetValue(), 1.0);
    // The values cover a negative number, NaN, a very large number and a fraction below 1. Each
    // has to read back as at least 1.
    for (const double written : {-1.0, std::nan(""), 1e10, 0.5}) {
        period->SetValue(written);
        EXPECT_GE(period->GetValue(), 1.0) << written;
    }
}

TEST(ParamElements, PreParsedBuildCreatesExactlyTheRequiredObjects) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // In a pre-parsed build an object needs a reason to exist: a is exposed, b is persistent and d
    // is listed as required. The list stands after d in the document, so it has to be collected
    // before the build pass. c and e have no such reason and are left out.
    ASSERT_TRUE(Load(f, factory,
                     "<PARAM id='a' exposed='true'/><PARAM id='b' persistent='1'/>"
                     "<PARAM id='c'/><STRING id='d'/><STRING id='e'/>"
                     "<REQUIRED_OBJECTS object_ids='d'/>",
                     true));
    for (const auto& [name, exists] : std::vector<std::pair<const char*, bool>>{
             {"a", true}, {"b", true}, {"c", false}, {"d", true}, {"e", false}})
        EXPECT_EQ(f.model.GetObjects().GetObject(name) != nullptr, exists) << name;
    // Being exported and being persistent are separate: each attribute puts its object into its
    // own list and not into the other.
    EXPECT_NE(f.model.GetExportedObjects().GetObject("a"), nullptr);
    EXPECT_EQ(f.model.GetExportedObjects().GetObject("b"), nullptr);
    EXPECT_NE(f.model.GetPersistentObjects().GetObject("b"), nullptr);
    EXPECT_EQ(f.model.GetPersistentObjects().GetObject("a"), nullptr);
}

TEST(ParamElements, ValueChangedScriptsRunOnceCompiledUnlessTheDescriptionFailed) {
    CLoaderFixture f;
    Tovik::Testing::CFakeScriptEngineFactory engines;
    int runs = 0;
    // The fake engine runs this lambda for the script text under which it is registered, so the
    // text has to match the attribute in the document.
    engines.script->commands["changed();"] = [&] {
        ++runs;
    };
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    factory.SetScriptEngineFactory(&engines);
    // The maximum "1/0" gives no usable bound, so the description of q fails. The script of p is
    // connected all the same.
    EXPECT_FALSE(
        Load(f, factory,
             "<PARAM id='p' max='10' on_value_changed_script='changed();'/>"
             "<PARAM id='q' max='1/0' persistent='1' on_value_changed_script='changed();'/>"));
    auto* p = Find<DataModel::ICaptureParam>(f.model, "p");
    auto* q = Find<DataModel::ICaptureParam>(f.model, "q");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(q, nullptr); // added and kept persistent, but the element failed
    EXPECT_NE(f.model.GetPersistentObjects().GetObject("q"), nullptr);
    p->SetValue(3);
    q->SetValue(3);
    // Both parameters were written, but only p runs its script. A count of 2 would mean that the
    // failed element had connected its script too.
    EXPECT_EQ(runs, 1);
}

TEST(ParamElements, SubObjectsArePublishedFromTheDescription) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The pattern dsp.* also matches the published dsp.gain.min, dsp.gain.max and
    // dsp.gain.default. A reset of the group therefore reaches the bounds themselves and not just
    // the gain.
    ASSERT_TRUE(Load(f, factory,
                     "<PARAM id='dsp.gain' name='Gain' min='0' max='2' default='1.5' "
                     "locked='always'/><GROUP id='dsp.all' object_ids='dsp.*'/>"));
    struct Case {
        const char* name;
        const char* displayName;
        double value;
    };
    const Case cases[] = {{"dsp.gain.min", "Gain Min", 0},
                          {"dsp.gain.max", "Gain Max", 2},
                          {"dsp.gain.default", "Gain Default", 1.5}};
    for (const Case& c : cases) {
        auto* bound = Find<DataModel::ICaptureParam>(f.model, c.name);
        ASSERT_NE(bound, nullptr) << c.name;
        EXPECT_STREQ(bound->GetInfo().GetName(), c.displayName);
        EXPECT_EQ(bound->GetValue(), c.value) << c.name;
        // The default of each sub-object has to equal its own value, because a reset writes that
        // default back. With another default, resetting dsp.gain.max could change the 2 and with
        // it the range of the gain.
        EXPECT_EQ(bound->GetInfo().GetDefault(), c.value) << c.name;
    }
    // The description's metadata is published with the parameter.
    EXPECT_NE(Find<DataModel::IConstCaptureParam>(f.model, "dsp.gain.meta.locked"), nullptr);

    // A reset of the whole group leaves the description as it was read.
    auto* gain = Find<DataModel::ICaptureParam>(f.model, "dsp.gain");
    ASSERT_NE(gain, nullptr);
    // 0.25 differs from the default of 1.5, so the final check can tell that the reset really
    // happened.
    gain->SetValue(0.25);
    auto* reset = Find<DataModel::Objects::IConstAction>(f.model, "dsp.all.ResetValue");
    ASSERT_NE(reset, nullptr);
    reset->Execute();
    EXPECT_EQ(gain->GetInfo().GetMin(), 0.0);
    EXPECT_EQ(gain->GetInfo().GetMax(), 2.0);
    EXPECT_EQ(gain->GetInfo().GetDefault(), 1.5);
    EXPECT_EQ(gain->GetValue(), 1.5);
}
