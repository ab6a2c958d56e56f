// PCProject and PCSynthesize through their factories, over an analysis held by the property.

#include "PCATestSupport.h"

#include "appengine/actions/PCProjectAction.h"
#include "appengine/actions/PCSynthesizeAction.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "math/functions/EmptyDynamicPropertyValue.h"
#include "math/geometry/PrincipalComponents.h"

#include <gtest/gtest.h>

#include <string>

namespace Tovik::Testing {
namespace {

using AppEngine::ModelActions::CPCADataPropertyValue;
using DataModel::Objects::CCaptureParam;

// Counts the gestures that begin and end on a parameter.
class CCaptureCounter {
public:
    // Registers two commands that point back to this object, so the counter must be destroyed
    // before the parameter; the destructor removes both.
    explicit CCaptureCounter(CCaptureParam& param)
        : m_param(param)
        , m_begin(this, &CCaptureCounter::OnBegin)
        , m_end(this, &CCaptureCounter::OnEnd) {
        param.GetBeginCaptureEvent().AppendListener(&m_begin);
        param.GetEndCaptureEvent().AppendListener(&m_end);
    }
    ~CCaptureCounter() {
        m_param.GetBeginCaptureEvent().RemoveListener(&m_begin);
        m_param.GetEndCaptureEvent().RemoveListener(&m_end);
    }
    void OnBegin() { ++begins; }
    void OnEnd() { ++ends; }

    int begins = 0;
    int ends = 0;

private:
    CCaptureParam& m_param;
    Core::TCommand<CCaptureCounter> m_begin;
    Core::TCommand<CCaptureCounter> m_end;
};

class PCNavigationTest : public ::testing::Test {
protected:
    // Builds the analysis in memory, so these tests need no files. The arguments of AddParam after
    // the name are minimum, maximum and default.
    PCNavigationTest() {
        params[0] = model.AddParam("pa");
        params[1] = model.AddParam("pb");
        params[2] = model.AddParam("pc");
        extra = model.AddParam("pd", 0, 1, 0.3);
        x = model.AddParam("x");
        y = model.AddParam("y");
        closest = model.AddParam("closest", -1, 100, 0);
        property = model.AddProperty("pca");

        CPCADataPropertyValue value;
        // Set before the first sample, because AddSample gets a bare pointer and cannot tell the
        // length of a row.
        value.GetModel().SetVariablesCount(3);
        for (const auto& file : kFiles)
            value.GetModel().AddSample(file);
        // Comes after the last sample and before the value goes to the property, so the property
        // receives an analysis that covers the four rows.
        value.Update();
        property->SetValue(value);
    }

    SLinkedAction Project(const char* paramIds = "pa;pb;pc") {
        return CreateAndLink(projectFactory,
                             MakeAttributes({{"property_id", "pca"},
                                             {"param_ids", paramIds},
                                             {"x_param_id", "x"},
                                             {"y_param_id", "y"}}),
                             model);
    }
    // By default it names four parameters for an analysis of three variables; pd is the surplus
    // one.
    SLinkedAction Synthesize(const char* paramIds = "pa;pb;pc;pd",
                             const char* ignoreLocked = "false") {
        return CreateAndLink(synthesizeFactory,
                             MakeAttributes({{"property_id", "pca"},
                                             {"param_ids", paramIds},
                                             {"x_param_id", "x"},
                                             {"y_param_id", "y"},
                                             {"closest_item_param_id", "closest"},
                                             {"ignore_locked_params", ignoreLocked}}),
                             model);
    }
    void SetParams(double a, double b, double c) {
        params[0]->SetValue(a);
        params[1]->SetValue(b);
        params[2]->SetValue(c);
    }

    // The origin and one step along each axis. The steps differ in length because equal ones would
    // make the two largest variances tie, leaving the axes undetermined.
    static constexpr double kFiles[4][3] = {{0, 0, 0}, {1.0 / 3, 0, 0}, {0, 2.0 / 3, 0}, {0, 0, 1}};

    CPCAModelFixture model;
    AppEngine::ModelActions::CPCProjectActionFactory projectFactory;
    AppEngine::ModelActions::CPCSynthesizeActionFactory synthesizeFactory;
    CCaptureParam* params[3] = {};
    CCaptureParam* extra = nullptr;
    CCaptureParam* x = nullptr;
    CCaptureParam* y = nullptr;
    CCaptureParam* closest = nullptr;
    DataModel::Objects::CCaptureCustomProperty* property = nullptr;
};

// The files do not lie in one plane, so x and y alone cannot give three values back by a plain
// linear inverse. At the position of a file the synthesis has to return that file's own values.
TEST_F(PCNavigationTest, ProjectingAFileAndSynthesizingThereGivesTheFileBack) {
    SLinkedAction project = Project();
    SLinkedAction synthesize = Synthesize();
    ASSERT_TRUE(project.linked && synthesize.linked) << model.LogText();
    extra->SetValue(0.9);

    for (int file = 0; file < 4; ++file) {
        SetParams(kFiles[file][0], kFiles[file][1], kFiles[file][2]);
        project.action->Execute();
        EXPECT_GE(x->GetValue(), 0.0);
        EXPECT_LE(x->GetValue(), 1.0);

        // Overwrites the inputs, so the values checked below must come from the synthesis and not
        // from the previous SetParams.
        SetParams(0.5, 0.5, 0.5);
        synthesize.action->Execute();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(params[i]->GetValue(), kFiles[file][i], 1e-9) << file << " " << i;
        // The index counts samples in the order the constructor added them.
        EXPECT_EQ(closest->GetValue(), file);
        // A parameter beyond the analysed ones goes back to its default.
        EXPECT_EQ(extra->GetValue(), 0.3);
    }
}

TEST_F(PCNavigationTest, SynthesizedPositionsSnapToTheEndsAndTheDefault) {
    // Each value lies 5e-11 beside a snap target: the lower end 0, the upper end 1, and the
    // default 0.3.
    const double file[3] = {5e-11, 1 - 5e-11, 0.3 + 5e-11};
    CPCADataPropertyValue value;
    value.GetModel().SetVariablesCount(3);
    // The fixture's analysis is replaced by one whose last row is the file above, which then has
    // index 3.
    for (const double* sample : {kFiles[0], kFiles[1], kFiles[2], file})
        value.GetModel().AddSample(sample);
    value.Update();
    property->SetValue(value);
    // Gives pc a target inside its range; the ends alone would not catch 0.3.
    params[2]->m_info.SetDefault(0.3);

    SLinkedAction project = Project();
    SLinkedAction synthesize = Synthesize();
    SetParams(file[0], file[1], file[2]);
    project.action->Execute();
    SetParams(0.5, 0.5, 0.5);
    synthesize.action->Execute();
    // Exact comparison, unlike the 1e-9 tolerance of the round trip: a result of 5e-11 would fail
    // here.
    EXPECT_EQ(params[0]->GetValue(), 0.0);
    EXPECT_EQ(params[1]->GetValue(), 1.0);
    EXPECT_EQ(params[2]->GetValue(), 0.3);
}

TEST_F(PCNavigationTest, SynthesizingOutsideThePlaneChangesNothing) {
    SLinkedAction synthesize = Synthesize();
    ASSERT_TRUE(synthesize.linked);
    SetParams(0.5, 0.5, 0.5);
    // No sample has index 7, as they run from 0 to 3, so a write to the parameter would show.
    closest->SetValue(7);
    // With clipping on, the parameter could not hold the 1.5 that lies outside the plane.
    x->m_clipValue = false;
    x->SetValue(1.5);
    synthesize.action->Execute();
    EXPECT_EQ(params[1]->GetValue(), 0.5);
    EXPECT_EQ(closest->GetValue(), 7);

    // Nor does a property holding another kind of value.
    x->SetValue(0.5);
    property->SetValue(DataModel::Objects::CEmptyDynamicPropertyValue());
    synthesize.action->Execute();
    EXPECT_EQ(params[1]->GetValue(), 0.5);
}

TEST_F(PCNavigationTest, OverlappingGesturesOnXAndYAreOneGestureOnTheTargets) {
    SLinkedAction synthesize = Synthesize();
    ASSERT_TRUE(synthesize.linked);
    // Trace for pa: x begins and opens the gesture, y begins and adds nothing, x ends while y
    // still holds it, y ends and closes it. This gives one begin and one end, however many runs
    // fall between.
    CCaptureCounter target(*params[0]);
    x->BeginCapture();
    y->BeginCapture();
    synthesize.action->Execute();
    x->EndCapture();
    EXPECT_EQ(target.ends, 0);
    synthesize.action->Execute();
    y->EndCapture();
    EXPECT_EQ(target.begins, 1);
    EXPECT_EQ(target.ends, 1);

    // Unlinked, the action no longer follows x.
    synthesize.action->Unlink();
    x->BeginCapture();
    x->EndCapture();
    EXPECT_EQ(target.begins, 1);
}

TEST_F(PCNavigationTest, LockedParametersAreLeftAloneWhenAsked) {
    DataModel::Objects::CMTSharedMetadata metadata;
    metadata.AddLockedParam(true);
    // Ties pb to the metadata with its locked entry; the other parameters stay unlocked.
    params[1]->m_info.SetObjectsFactory(&metadata);
    x->SetValue(1);
    y->SetValue(1);
    for (const char* ignore : {"true", "True"}) {
        // Set anew in each round, since the second round is expected to move it.
        params[1]->SetValue(0.5);
        SLinkedAction synthesize = Synthesize("pa;pb;pc;pd", ignore);
        ASSERT_TRUE(synthesize.linked);
        synthesize.action->Execute();
        // Works both ways: with "true" pb must still be 0.5, with "True" it must have changed,
        // because the attribute is matched by case and any other spelling leaves locked parameters
        // writable.
        EXPECT_EQ(params[1]->GetValue() == 0.5, std::string(ignore) == "true") << ignore;
    }
}

TEST_F(PCNavigationTest, MisspeltParameterIsReportedAndNothingRuns) {
    SLinkedAction synthesize = Synthesize("pa;pbb;pc");
    SLinkedAction project = Project("pa;pbb;pc");
    EXPECT_FALSE(synthesize.linked);
    EXPECT_FALSE(project.linked);
    EXPECT_EQ(model.LogText(), "pbb: Unknown identifier (object does not exist).\n"
                               "pbb: Unknown identifier (object does not exist).\n");
    // Values are set after the failed links, so a run that wrote to the parameters or to x would
    // be noticed.
    SetParams(0.5, 0.5, 0.5);
    x->SetValue(0.25);
    synthesize.action->Execute();
    project.action->Execute();
    EXPECT_EQ(params[0]->GetValue(), 0.5);
    EXPECT_EQ(x->GetValue(), 0.25);
}

} // namespace
} // namespace Tovik::Testing
