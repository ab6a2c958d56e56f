/*
 * Loads small model snippets and checks the curves, surfaces, recorders, value params and links
 * they produce. Load feeds the elements to the factory, which fills the fixture's model; the tests
 * then fetch objects by id with Find and evaluate them or inspect their axis infos. Settings
 * published beside an object, such as its pause switch or value texts, are found under the
 * object's id plus a suffix, and writing to them must change the object itself. Failing loads are
 * judged by the exact list of level 0 messages, which ends with one fatal line.
 */
#include "appengine/skin/loader/LoaderTestSupport.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/time/OverTimeRecorder.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/SurfaceInfo.h"
#include "math/functions/Function.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tovik;
using namespace Tovik::AppEngine;
using namespace Tovik::AppEngine::Testing;
using DataModel::Objects::CCaptureSurfaceFromCurveOverTime;
using DataModel::Objects::CCurveFromParamOverTime;
using DataModel::Objects::SOverTimeLimits;

TEST(CurveElements, CurvesAndSurfacesStartAtTheirValueAxisDefault) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    ASSERT_TRUE(Load(f, factory,
                     "<CURVE id='c' y_default='0.5' y_max='1' x_max='10' name='Env'/>"
                     "<SURFACE id='s' z_default='0.5' z_max='1'/>"
                     "<SURFACE id='t' z_min='0.25' z_max='1'/>"));
    auto* curve = Find<DataModel::ICaptureCurve>(f.model, "c");
    ASSERT_NE(curve, nullptr);
    // A curve with no source is constant at y_default, so the x passed to Evaluate is arbitrary;
    // the surface below behaves the same with z_default.
    EXPECT_EQ(curve->GetValue().Evaluate(7), 0.5);
    EXPECT_EQ(curve->GetInfo().GetXInfo().GetMax(), 10.0);
    EXPECT_STREQ(curve->GetInfo().GetName(), "Env");
    EXPECT_EQ(Find<DataModel::ICaptureSurface>(f.model, "s")->GetValue().Evaluate(3, 4), 0.5);
    // Without z_default, the z axis's default after its range was read.
    auto* t = Find<DataModel::ICaptureSurface>(f.model, "t");
    // Compared with the axis's own default instead of a number, so the test holds whatever default
    // a range of 0.25 to 1 leads to.
    EXPECT_EQ(t->GetValue().Evaluate(0, 0), t->GetInfo().GetZInfo().GetDefault());

    CLoaderFixture g;
    CSkinModelFactory other(&g.log, &g.reader, &g.model, nullptr);
    // The second error shows that parsing goes on after the first bad element. The recorder
    // without an id adds no message of its own; the last line belongs to the load as a whole.
    EXPECT_FALSE(Load(g, other, "<CURVE/><SURFACE id=''/><SURFACE_FROM_CURVE_OVER_TIME/>"));
    EXPECT_EQ(g.Messages(0), (std::vector<std::string>{"Cannot create curve, id field is empty.",
                                                       "Cannot create surface, id field is empty.",
                                                       "Fatal error: model parsing failed"}));
}

TEST(CurveElements, RecordersKeepTheirLimitsAndPublishTheirPause) {
    struct Case {
        const char* element;
        const char* attributes;
        int duration;
        int period;
    };
    // Without attributes a recorder keeps 5000 ms, refreshed every 50 ms for a curve and every 100
    // ms for a surface. Out-of-range values are clamped, not refused: 99999999999, too big for a
    // 32-bit int, ends at kMaxDurationMs, a refresh of 0 rises to kMinPeriodMs, and a duration of
    // -5 becomes 0.
    const Case cases[] = {
        {"CURVE_FROM_PARAM_OVER_TIME param_id='p'", "", 5000, 50},
        {"CURVE_FROM_PARAM_OVER_TIME param_id='p'",
         " duration_ms='99999999999' refresh_time_ms='0' paused='true'",
         SOverTimeLimits::kMaxDurationMs, SOverTimeLimits::kMinPeriodMs},
        {"SURFACE_FROM_CURVE_OVER_TIME curve_id='c'", "", 5000, 100},
        {"SURFACE_FROM_CURVE_OVER_TIME curve_id='c'", " duration_ms='-5' paused='1'", 0, 100},
    };
    for (const Case& c : cases) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        // Both possible sources are loaded with the recorder, so one document serves the param
        // rows and the curve rows.
        ASSERT_TRUE(Load(f, factory,
                         std::string("<PARAM id='p'/><CURVE id='c'/><") + c.element + " id='r'" +
                             c.attributes + "/>"))
            << c.attributes;
        // No row expects -1, so the duration check fails if "r" turns out to be neither kind of
        // recorder.
        int duration = -1;
        bool paused = false;
        // The element decides the interface "r" is found under, so the curve recorder is tried
        // first and then the surface recorder. The casts reach the concrete classes, which have
        // the duration and pause getters.
        if (auto* curve = dynamic_cast<CCurveFromParamOverTime*>(
                Find<DataModel::IConstCaptureCurve>(f.model, "r"))) {
            duration = curve->GetDuration();
            paused = curve->IsPaused();
        } else if (auto* surface = dynamic_cast<CCaptureSurfaceFromCurveOverTime*>(
                       Find<DataModel::IConstCaptureSurface>(f.model, "r"))) {
            duration = surface->GetDuration();
            paused = surface->IsPaused();
        }
        EXPECT_EQ(duration, c.duration) << c.element << c.attributes;
        EXPECT_EQ(Find<DataModel::ICaptureParam>(f.model, "r.refresh_time_ms")->GetValue(),
                  c.period);
        auto* pausedParam = Find<DataModel::ICaptureParam>(f.model, "r.paused");
        ASSERT_NE(pausedParam, nullptr);
        EXPECT_EQ(pausedParam->GetValue(), paused ? 1.0 : 0.0);
        // Writing the published switch pauses or resumes the recording.
        pausedParam->SetValue(paused ? 0 : 1);
        EXPECT_EQ(pausedParam->GetValue(), paused ? 0.0 : 1.0);
        // Asks the recorder itself, not the published param, whether its state has flipped. A
        // surface recorder is not found as a curve, so the inner cast yields null and the second
        // branch is taken.
        EXPECT_NE(paused, dynamic_cast<Core::IRefreshTime*>(
                              Find<DataModel::IConstCaptureCurve>(f.model, "r"))
                              ? dynamic_cast<CCurveFromParamOverTime*>(
                                    Find<DataModel::IConstCaptureCurve>(f.model, "r"))
                                    ->IsPaused()
                              : dynamic_cast<CCaptureSurfaceFromCurveOverTime*>(
                                    Find<DataModel::IConstCaptureSurface>(f.model, "r"))
                                    ->IsPaused());
    }
}

TEST(CurveElements, ValueParamsKeepWhatWasQueuedBeforeAMissingId) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // "v" lacks x_param_id and is the sole cause of the failure. The elements after it are still
    // built and connected, which the checks on "w" and "z" rely on.
    EXPECT_FALSE(
        Load(f, factory,
             "<CURVE id='c' y_max='7' y_default='3'/><PARAM id='x' max='10' default='2'/>"
             "<CURVE_VALUE_PARAM id='v' curve_id='c'/>"
             "<CURVE_VALUE_PARAM id='w' curve_id='c' x_param_id='x'/>"
             "<SURFACE id='s' z_default='4' z_max='5'/>"
             "<SURFACE_VALUE_PARAM id='z' surface_id='s' x_param_id='x' y_param_id='x'/>"));
    EXPECT_EQ(f.Messages(0),
              (std::vector<std::string>{"Cannot create curve, an id field is missing.",
                                        "Fatal error: model parsing failed"}));
    // Connected to its curve only: described by the curve's y axis.
    auto* v = Find<DataModel::IConstCaptureParam>(f.model, "v");
    ASSERT_NE(v, nullptr);
    // 7 is the curve's y_max, so the link to the curve was made even though the x id was missing.
    EXPECT_EQ(v->GetInfo().GetMax(), 7.0);
    // The curve is constant, so "w" shows its y_default of 3 wherever x stands; "z" likewise shows
    // the surface's 4, with the same param feeding both of its inputs.
    EXPECT_EQ(Find<DataModel::IConstCaptureParam>(f.model, "w")->GetValue(), 3.0);
    EXPECT_EQ(Find<DataModel::IConstCaptureParam>(f.model, "z")->GetValue(), 4.0);
}

TEST(CurveElements, CurveLinksAndMultiLinks) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    // The sources are constants 1 and 2, which tells the operations apart: a sum gives 3 where a
    // maximum would give 2. "later" starts at 5, so an early copy from "b" would show as 2.
    ASSERT_TRUE(
        Load(f, factory,
             "<CURVE id='a' y_default='1' y_max='9'/><CURVE id='b' y_default='2' y_max='9'/>"
             "<CURVE id='sum' y_max='9'/><CURVE id='copy' y_max='9'/>"
             "<CURVE id='later' y_max='9' y_default='5'/>"
             "<CURVE_MULTI_LINK from='a;b' to='sum' mux_function='max'/>"
             "<CURVE_LINK from='a' to='copy'/>"
             "<CURVE_LINK from='b' to='later' trigger_condition='modify'/>"));
    // Only "+", "-", "*" and "/" combine curves: "max" keeps the sum.
    EXPECT_EQ(Find<DataModel::ICaptureCurve>(f.model, "sum")->GetValue().Evaluate(0.5), 3.0);
    // A link without a trigger condition copies its source during the load, with no change to "a"
    // needed.
    EXPECT_EQ(Find<DataModel::ICaptureCurve>(f.model, "copy")->GetValue().Evaluate(0.5), 1.0);
    // A "modify" link waits for the source's first change.
    EXPECT_EQ(Find<DataModel::ICaptureCurve>(f.model, "later")->GetValue().Evaluate(0.5), 5.0);
}

TEST(CurveElements, ExposedObjectsWithAndWithoutPreParse) {
    // The list must work on both load paths. "q" has no element in the document, so exposing a
    // name does not depend on an object of that name.
    for (const bool preParse : {false, true}) {
        CLoaderFixture f;
        CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
        ASSERT_TRUE(
            Load(f, factory, "<PARAM id='p'/><EXPOSED_OBJECTS object_ids='p;q'/>", preParse));
        EXPECT_TRUE(factory.GetExposedObjects().IsExposed("p")) << preParse;
        EXPECT_TRUE(factory.GetExposedObjects().IsExposed("q")) << preParse;
    }
}

TEST(CurveElements, AxesFollowTheirPublishedValueTexts) {
    CLoaderFixture f;
    CSkinModelFactory factory(&f.log, &f.reader, &f.model, nullptr);
    ASSERT_TRUE(Load(f, factory,
                     "<CURVE id='c' x_type='enumeration' x_enum_values='A;B' y_max='1'/>"
                     "<FORMULA_SURFACE id='s' formula='x+y' z_type='enumeration' "
                     "z_enum_values='lo;mid;hi'/>"));
    auto* curve = Find<DataModel::ICaptureCurve>(f.model, "c");
    ASSERT_NE(curve, nullptr);
    // Two texts number the axis 0 and 1, so its max follows from the list without an x_max
    // attribute.
    EXPECT_EQ(curve->GetInfo().GetXInfo().GetMax(), 1.0);
    auto* texts = Find<DataModel::ICaptureString>(f.model, "c.x_enum_values");
    ASSERT_NE(texts, nullptr);
    texts->SetValue("A;B;C;D");
    // Four texts raise the max to 3. It is read again through the same curve, so the existing axis
    // info was updated in place.
    EXPECT_EQ(curve->GetInfo().GetXInfo().GetMax(), 3.0);
    // Formula surfaces handle their z axis in the same way: three texts give 2.
    EXPECT_EQ(Find<DataModel::IConstCaptureSurface>(f.model, "s")->GetInfo().GetZInfo().GetMax(),
              2.0);
}
