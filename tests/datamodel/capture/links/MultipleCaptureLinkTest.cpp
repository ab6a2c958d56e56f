/*
 * Covers links that join several sources to several targets, for parameters, curves and strings.
 * The sources are combined, by a mux function, a function aggregate or a separator, and the result
 * goes to the targets; a parameter link can also pass on the source that moved. Enabling or
 * resuming brings the targets up to date, while a changed setting writes only through an enabled
 * link. The switch group makes each parameter both source and target, which relies on reversal, a
 * trigger threshold and not writing back to the sender.
 */
#include "datamodel/capture/links/MultipleCaptureCurveLink.h"
#include "datamodel/capture/links/MultipleCaptureParamLink.h"
#include "datamodel/capture/links/MultipleCaptureStringLink.h"

#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/CaptureString.h"
#include "math/functions/FunctionsAggregate.h"

#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using Tovik::DataModel::Objects::CCaptureCurve;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCaptureString;
using Tovik::DataModel::Objects::CMultipleCaptureCurveLink;
using Tovik::DataModel::Objects::CMultipleCaptureParamLink;
using Tovik::DataModel::Objects::CMultipleCaptureStringLink;
using Tovik::DataModel::Objects::GetParamMuxFunction;
using Tovik::Testing::CCountedFunction;
using Tovik::Testing::CListener;
using Tovik::Testing::MakeParam;

namespace {

// Three switches (0/1), each a source and a target of one link that keeps at most one on.
struct SwitchGroup : ::testing::Test {
    SwitchGroup() {
        for (auto& s : switches) {
            s = MakeParam(0.0, 1.0, 0.0);
            s->m_info.SetType(0);
        }
        // A switch that goes to 1 is passed on as 0 + 1 - 1 = 0, which turns the others off.
        link.SetReverse(true);
        link.SetTriggerMinEnabled(true);
        // A switch going to 0 stays below this threshold and is not passed on. Reversed, it would
        // otherwise turn the others on.
        link.SetTriggerMin(1.0);
        for (auto& s : switches) {
            link.AddSource(s.get());
            link.AddTarget(s.get());
        }
    }
    // Declared before the link, so the switches outlive the pointers it was given.
    std::unique_ptr<CCaptureParam> switches[3];
    CMultipleCaptureParamLink link;
};

// Takes exactly three parameters by array reference, so a whole group can be compared in one
// expectation.
std::vector<double> Values(const std::unique_ptr<CCaptureParam> (&params)[3]) {
    return {params[0]->GetValue(), params[1]->GetValue(), params[2]->GetValue()};
}

} // namespace

TEST_F(SwitchGroup, SwitchingOneOnTurnsTheOthersOff) {
    link.SetEnabled(true);
    switches[0]->SetValue(1.0);
    // The reversed 0 reaches switches 0 and 2 but not the sender, which stays at 1.
    switches[1]->SetValue(1.0);
    EXPECT_EQ(Values(switches), (std::vector<double>{0.0, 1.0, 0.0}));
    switches[1]->SetValue(0.0); // fails the trigger: nothing else moves
    EXPECT_EQ(Values(switches), (std::vector<double>{0.0, 0.0, 0.0}));
}

TEST_F(SwitchGroup, EnablingKeepsTheSwitchesThatAreOn) {
    switches[0]->SetValue(1.0);
    switches[2]->SetValue(1.0);
    link.SetEnabled(true);
    // Enabling does not enforce the limit of one. It takes effect when a switch is turned on
    // through an enabled link.
    EXPECT_EQ(Values(switches), (std::vector<double>{1.0, 0.0, 1.0}));
}

TEST_F(SwitchGroup, PausedOrDisabledWritesNothingAndResumingResynchronises) {
    link.SetEnabled(true);
    link.SetPaused(true);
    switches[0]->SetValue(1.0);
    switches[1]->SetValue(1.0);
    EXPECT_EQ(Values(switches), (std::vector<double>{1.0, 1.0, 0.0}));
    CListener enabledChanges(link.GetEnabledChangedEvent());
    // Resuming switches the link off and on again, hence two notifications, and as with enabling
    // both switches stay on.
    link.SetPaused(false);
    EXPECT_EQ(enabledChanges.GetCount(), 2);
    EXPECT_EQ(Values(switches), (std::vector<double>{1.0, 1.0, 0.0}));
    link.SetEnabled(false);
    switches[2]->SetValue(1.0);
    EXPECT_EQ(Values(switches), (std::vector<double>{1.0, 1.0, 1.0}));
}

// What the targets missed while the link was paused, or while it was off, reaches them when it
// resumes; a changed setting writes only through an enabled link.
TEST(MultipleCaptureParamLink, ResumingAndSettingsResynchroniseOnlyAnEnabledLink) {
    auto source = MakeParam(0.0, 1.0, 0.2);
    // The range reaches down to -1 so that the negated mean is not clipped.
    auto target = MakeParam(-1.0, 1.0, 0.0);
    CMultipleCaptureParamLink link;
    link.SetMuxFunction(GetParamMuxFunction("mean"));
    link.AddSource(source.get());
    link.AddTarget(target.get());
    link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(target->GetValue(), 0.2);

    link.SetPaused(true);
    source->SetValue(0.6);
    EXPECT_DOUBLE_EQ(target->GetValue(), 0.2) << "paused: nothing written";
    link.SetPaused(false);
    EXPECT_DOUBLE_EQ(target->GetValue(), 0.6) << "resumed: the targets follow at once";

    link.SetEnabled(false);
    // The setting is kept although nothing is written, and takes effect on the next enabling as
    // -0.6.
    link.SetMuxFunction(GetParamMuxFunction("-mean"));
    EXPECT_DOUBLE_EQ(target->GetValue(), 0.6) << "a disabled link's setting writes nothing";
    link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(target->GetValue(), -0.6);
    link.SetMuxFunction(GetParamMuxFunction("mean"));
    EXPECT_DOUBLE_EQ(target->GetValue(), 0.6) << "an enabled link's setting writes at once";
}

TEST(MultipleCaptureParamLink, MuxFunctionsCombineTheSources) {
    struct Case {
        const char* mux;
        std::vector<double> values;
        double expected;
    };
    // Comparisons take the sources in the order they were added and give 1 or 0: 0.2 < 0.6 is 1. A
    // single source satisfies "<". An unknown or null name falls back to the mean, 0.4.
    const Case cases[] = {
        {"mean", {0.2, 0.6}, 0.4},  {"-mean", {0.2, 0.6}, -0.4}, {"max", {0.2, 0.6}, 0.6},
        {"-min", {0.2, 0.6}, -0.2}, {"<", {0.2, 0.6}, 1.0},      {">", {0.2, 0.6}, 0.0},
        {"<=", {0.2, 0.2}, 1.0},    {">=", {0.6, 0.2}, 1.0},     {"=", {0.2, 0.2}, 1.0},
        {"=", {0.2, 0.6}, 0.0},     {"<", {0.2}, 1.0},           {"unknown", {0.2, 0.6}, 0.4},
        {nullptr, {0.2, 0.6}, 0.4}, {"-max", {0.2, 0.6}, -0.6},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CCaptureParam>> sources;
        // No case expects 0.5, so a link that writes nothing fails each of them.
        auto target = MakeParam(-1.0, 1.0, 0.5);
        CMultipleCaptureParamLink link;
        link.SetMuxFunction(GetParamMuxFunction(c.mux));
        // The link gets the address of the parameter, not of its unique_ptr, so it stays valid
        // when the vector grows.
        for (double value : c.values)
            link.AddSource(sources.emplace_back(MakeParam(0.0, 1.0, value)).get());
        link.AddTarget(target.get());
        link.SetEnabled(true);
        EXPECT_DOUBLE_EQ(target->GetValue(), c.expected) << (c.mux ? c.mux : "(null)");
    }
}

TEST(MultipleCaptureParamLink, NormalisedModeWritesPositionsOfEachTargetRange) {
    auto first = MakeParam(0.0, 10.0, 5.0);
    auto second = MakeParam(100.0, 200.0, 150.0);
    auto low = MakeParam(0.0, 2.0, 0.0);
    auto high = MakeParam(20.0, 40.0, 20.0);
    CMultipleCaptureParamLink link;
    link.SetNormalized(true);
    link.AddSource(first.get());
    link.AddSource(second.get());
    link.AddTarget(low.get());
    link.AddTarget(high.get());
    link.SetEnabled(true);
    // Both sources stand in the middle of their ranges, so each target goes to its own middle: 1
    // in 0..2 and 30 in 20..40.
    EXPECT_DOUBLE_EQ(low->GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(high->GetValue(), 30.0);
    link.SetReverse(true);
    second->SetValue(200.0);
    // The second source is now at position 1, reversed to 0. Averaging it with the first's 0.5
    // would give 0.25 and so 0.5 here; no mux function is set.
    EXPECT_DOUBLE_EQ(low->GetValue(), 0.0);
}

TEST(MultipleCaptureParamLink, ForwardsGesturesAndEndsOnlyItsOwn) {
    auto source = MakeParam(0.0, 1.0, 0.0);
    auto free = MakeParam(0.0, 1.0, 0.0);
    auto dragged = MakeParam(0.0, 1.0, 0.0);
    CMultipleCaptureParamLink link;
    link.AddSource(source.get());
    link.AddTarget(free.get());
    link.AddTarget(dragged.get());
    link.SetEnabled(true);
    dragged->BeginCapture(); // the user's drag
    source->BeginCapture();
    EXPECT_TRUE(free->IsCapturing());
    link.SetEnabled(false);
    // The gesture on this target came from the link and ends with it, while the dragged one had
    // its own before the source began.
    EXPECT_FALSE(free->IsCapturing());
    EXPECT_TRUE(dragged->IsCapturing());
    // The source is still capturing, so enabling opens the forwarded gesture again.
    link.SetEnabled(true);
    EXPECT_TRUE(free->IsCapturing());
    source->EndCapture();
    EXPECT_FALSE(free->IsCapturing());
    EXPECT_TRUE(dragged->IsCapturing());
    // Gives Disconnect an open gesture to end.
    source->BeginCapture();
    link.Disconnect();
    EXPECT_FALSE(free->IsCapturing());
}

TEST(MultipleCaptureParamLink, ARemovedEndEndsTheGesturesOfTheLinkAndIsNoLongerFollowed) {
    auto source = MakeParam(0.0, 1.0, 0.0);
    auto other = MakeParam(0.0, 1.0, 0.0);
    auto first = MakeParam(0.0, 1.0, 0.0);
    auto second = MakeParam(0.0, 1.0, 0.0);
    CMultipleCaptureParamLink link;
    link.AddSource(source.get());
    link.AddSource(other.get());
    link.AddTarget(first.get());
    link.AddTarget(second.get());
    link.SetEnabled(true);
    source->BeginCapture();
    // Stops the test here on failure: if no gesture was forwarded, the checks for its end would
    // prove nothing.
    ASSERT_TRUE(first->IsCapturing());

    // The target goes: the gesture the link began on it ends there, the others keep theirs.
    link.RemoveTarget(first.get());
    EXPECT_FALSE(first->IsCapturing());
    EXPECT_TRUE(second->IsCapturing());
    // The source goes in its gesture: the link's gestures end, its moves are no longer heard.
    link.RemoveSource(source.get());
    EXPECT_FALSE(second->IsCapturing());
    // Neither this move nor the end of the gesture may reach a target, since the source has been
    // removed.
    source->SetValue(1.0);
    source->EndCapture();
    EXPECT_EQ(second->GetValue(), 0.0);
    EXPECT_EQ(first->GetValue(), 0.0);
    // The remaining source still drives the remaining target; the removed target stays at 0.
    other->SetValue(0.5);
    EXPECT_EQ(second->GetValue(), 0.5);
    EXPECT_EQ(first->GetValue(), 0.0);
}

TEST(MultipleCaptureCurveLink, TargetsTakeTheCombinationOfTheSources) {
    const int before = CCountedFunction::s_alive;
    {
        // The curve takes over the function passed to it, which the count at the end of the test
        // confirms.
        CCaptureCurve first(new CCountedFunction(2.0));
        CCaptureCurve second(new CCountedFunction(3.0));
        CCaptureCurve target;
        CMultipleCaptureCurveLink link;
        link.AddSource(&first);
        link.AddSource(&second);
        link.AddTarget(&target);
        link.SetEnabled(true);
        // Sources are added unless another combination is set: 2 * 1.5 + 3 * 1.5 = 7.5.
        EXPECT_DOUBLE_EQ(target.GetValue().Evaluate(1.5), 7.5);
        std::unique_ptr<Tovik::Math::TNFunctionsAggregate<Tovik::Math::IFunction>> product(
            Tovik::DataModel::Objects::CreateCurveCombination("*"));
        // Changing the combination rewrites the target at once: 2 * 3 = 6 at 1.0. The aggregate
        // itself belongs to the unique_ptr here.
        link.SetCombination(*product);
        EXPECT_DOUBLE_EQ(target.GetValue().Evaluate(1.0), 6.0);
        // The temporary dies at the end of this statement, so the curve has to keep its own copy.
        // The product becomes 4 * 3 = 12.
        first.SetValue(CCountedFunction(4.0));
        EXPECT_DOUBLE_EQ(target.GetValue().Evaluate(1.0), 12.0);
        link.Disconnect();
    }
    EXPECT_EQ(CCountedFunction::s_alive, before);
}

TEST(MultipleCaptureStringLink, JoinsTheSourcesWithTheSeparator) {
    CCaptureString a("a"), b("b"), c("c"), target;
    CMultipleCaptureStringLink link;
    // The order of adding is the order in the joined text.
    for (CCaptureString* source : {&a, &b, &c})
        link.AddSource(source);
    link.AddTarget(&target);
    link.SetEnabled(true);
    EXPECT_STREQ(target.GetValue(), "abc");
    // Rewrites the target at once through the enabled link. The same call further down, on a
    // disabled link, leaves the text as it is.
    link.SetSeparator(", ");
    EXPECT_STREQ(target.GetValue(), "a, b, c");
    b.SetValue("x");
    EXPECT_STREQ(target.GetValue(), "a, x, c");
    link.SetEnabled(false);
    link.SetSeparator("-");
    EXPECT_STREQ(target.GetValue(), "a, x, c");
}
