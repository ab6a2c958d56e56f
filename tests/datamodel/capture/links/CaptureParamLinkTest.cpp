/*
 * Checks how a one-way parameter link turns a source value into a target value: by value or by
 * position in the range, reversed, through a response curve or a mapping function, or as a
 * movement in diff mode. The helper struct joins a source and a target, and the tests choose
 * settings, enable the link, move the source and compare the target. Further tests cover when
 * settings and changes of the target's range trigger a new write, and who deletes a mapping
 * function. The last one reads curve and parameter type names from attributes.
 */
#include "datamodel/capture/links/CaptureParamLink.h"

#include "core/text/NamedAttributes.h"
#include "datamodel/capture/links/LinkAttributes.h"

#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using Tovik::Containers::CNamedAttributes;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCaptureParamLink;
using Tovik::DataModel::Objects::EParamValueCurve;
using Tovik::Testing::CCountedFunction;
using Tovik::Testing::CListener;
using Tovik::Testing::MakeParam;

namespace {

// An enabled link from a source over 0..1 to a non-clipping target over [min, max].
struct ParamLink {
    // Connects both ends but leaves the link disabled, so a test can choose its settings before
    // the first copy.
    ParamLink(double min, double max, double sourceValue = 0.0, double targetValue = 0.0)
        : source(MakeParam(0.0, 1.0, sourceValue))
        , target(MakeParam(min, max, targetValue)) {
        target->m_clipValue = false;
        // MakeParam set the value while clipping was on. Setting it again lets it lie outside the
        // range, such as 0 over 20..20000.
        target->SetValue(targetValue);
        link.SetSource(source.get());
        link.SetTarget(target.get());
    }
    // Both parameters are declared before the link, so they outlive it.
    std::unique_ptr<CCaptureParam> source;
    std::unique_ptr<CCaptureParam> target;
    CCaptureParamLink link;
};

} // namespace

TEST(CaptureParamLink, MapsValuesAndPositions) {
    struct Case {
        double min, max;
        bool normalized, reversed;
        double source, expected;
    };
    // In order: 0.5 passes as a value although it lies below 20; position 0.5 gives 20 + 0.5 *
    // 19980 = 10010; reversing mirrors in the target's range, 0 + 10 - 3 = 7; position 0.25
    // reversed is 0.75, so 7.5.
    const Case cases[] = {
        {20.0, 20000.0, false, false, 0.5, 0.5},
        {20.0, 20000.0, true, false, 0.5, 10010.0},
        {0.0, 10.0, false, true, 3.0, 7.0},
        {0.0, 10.0, true, true, 0.25, 7.5},
    };
    for (const Case& c : cases) {
        ParamLink p(c.min, c.max);
        // The third case needs a source value of 3, outside the source's 0..1.
        p.source->m_clipValue = false;
        p.link.SetNormalized(c.normalized);
        p.link.SetReverse(c.reversed);
        p.link.SetEnabled(true);
        p.source->SetValue(c.source);
        EXPECT_DOUBLE_EQ(p.target->GetValue(), c.expected) << c.normalized << c.reversed;
    }
}

TEST(CaptureParamLink, ClippingTargetAppliesItsOwnRange) {
    ParamLink p(20.0, 20000.0);
    p.target->m_clipValue = true;
    p.link.SetEnabled(true);
    p.source->SetValue(0.5);
    // The link delivers 0.5 and the target raises it to its own minimum.
    EXPECT_EQ(p.target->GetValue(), 20.0);
}

TEST(CaptureParamLink, ResponseCurvesShapeTheValue) {
    struct Case {
        EParamValueCurve curve;
        double source, expected;
    };
    const Case cases[] = {
        {Tovik::DataModel::Objects::kParamValueCurveSquare, 0.5, 0.25},
        {Tovik::DataModel::Objects::kParamValueCurveSquareRoot, 0.25, 0.5},
        {Tovik::DataModel::Objects::kParamValueCurveLinear, 0.3, 0.3},
    };
    for (const Case& c : cases) {
        ParamLink p(0.0, 1.0);
        p.link.SetEnabled(true);
        p.link.SetResponseCurve(c.curve);
        p.source->SetValue(c.source);
        EXPECT_DOUBLE_EQ(p.target->GetValue(), c.expected) << c.curve;
    }
}

TEST(CaptureParamLink, DiffModeMovesTheTargetByTheSourceMovementWithinItsRange) {
    ParamLink p(0.0, 1.0, 0.2, 0.9);
    p.link.SetDiffMode(true);
    p.link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(p.target->GetValue(), 0.9);
    p.source->SetValue(0.5);
    // The move of +0.3 would give 1.2. The target does not clip here, so the limit is the link's
    // own.
    EXPECT_EQ(p.target->GetValue(), 1.0);
    p.source->SetValue(0.2);
    // Moving back by -0.3 starts from the limited 1.0, so the target ends at 0.7 and not at its
    // earlier 0.9.
    EXPECT_DOUBLE_EQ(p.target->GetValue(), 0.7);
    // Switching diff mode off re-synchronises the target to the source.
    p.link.SetDiffMode(false);
    EXPECT_DOUBLE_EQ(p.target->GetValue(), 0.2);
}

TEST(CaptureParamLink, InactiveDiffLinkNeverAppliesMissedMovements) {
    ParamLink p(0.0, 1.0, 0.2, 0.5);
    p.link.SetDiffMode(true);
    p.link.SetEnabled(true);
    p.link.SetEnabled(false);
    p.source->SetValue(0.6);
    p.link.SetNormalized(true);
    p.link.SetReverse(true);
    EXPECT_DOUBLE_EQ(p.target->GetValue(), 0.5);
    // Undone before enabling, so the movement below keeps its sign.
    p.link.SetReverse(false);
    p.link.SetEnabled(true);
    EXPECT_DOUBLE_EQ(p.target->GetValue(), 0.5);
    p.source->SetValue(0.7);
    // Enabling took 0.6 as the new reference, so just +0.1 is added to 0.5. Measured from the old
    // 0.2 the move would be +0.5 and give 1.0.
    EXPECT_DOUBLE_EQ(p.target->GetValue(), 0.6);
}

TEST(CaptureParamLink, SettingsResynchroniseEvenADisabledOrPausedLink) {
    for (bool paused : {false, true}) {
        ParamLink p(0.0, 10.0, 0.3, 5.0);
        if (paused) {
            p.link.SetEnabled(true);
            p.link.SetPaused(true);
        }
        p.source->SetValue(0.4);
        CListener reverseChanges(p.link.GetReverseChangedEvent());
        // A changed setting writes at once, even here: 0 + 10 - 0.4 = 9.6. Setting the same value
        // again is no change and raises no event.
        p.link.SetReverse(true);
        EXPECT_DOUBLE_EQ(p.target->GetValue(), 9.6) << paused;
        EXPECT_EQ(reverseChanges.GetCount(), 1);
        p.link.SetReverse(true);
        EXPECT_EQ(reverseChanges.GetCount(), 1);
        // Source changes still do not pass.
        p.source->SetValue(0.5);
        EXPECT_DOUBLE_EQ(p.target->GetValue(), 9.6) << paused;
    }
}

TEST(CaptureParamLink, TriggerOnModificationSkipsUnchangedSourceValues) {
    ParamLink p(0.0, 1.0, 0.4, 0.9);
    p.link.m_triggerOnModificationOnly = true;
    p.link.SetEnabled(true);
    p.link.SetResponseCurve(Tovik::DataModel::Objects::kParamValueCurveSquare);
    p.link.SetReverse(true);
    EXPECT_EQ(p.target->GetValue(), 0.9);
    p.source->SetValue(0.5);
    // The curve runs before the reversal: 0.5 squared is 0.25, mirrored to 0.75. The other order
    // would give 0.25.
    EXPECT_DOUBLE_EQ(p.target->GetValue(), 0.75);
}

TEST(CaptureParamLink, WatchesTheTargetDescriptionAlsoWhenGivenToTheConstructor) {
    for (bool byConstructor : {true, false}) {
        auto source = MakeParam(0.0, 1.0, 3.0);
        source->m_clipValue = false;
        // The first 3.0 was clipped to the source's 0..1, so it is set again with clipping off.
        source->SetValue(3.0);
        auto target = MakeParam(0.0, 10.0, 0.0);
        CCaptureParamLink link(source.get(), byConstructor ? target.get() : nullptr);
        if (!byConstructor)
            link.SetTarget(target.get());
        // Reversing makes the result depend on the target's maximum: 10 - 3 = 7, and 20 - 3 = 17
        // once the range grows. Without it the value would stay 3 and a missed range change would
        // not show.
        link.SetReverse(true);
        link.SetEnabled(true);
        EXPECT_EQ(target->GetValue(), 7.0);
        target->m_info.SetMax(20.0);
        EXPECT_EQ(target->GetValue(), 17.0) << byConstructor;
    }
}

TEST(CaptureParamLink, LeavesTheTargetDescriptionWhenReplacedOrDestroyed) {
    auto source = MakeParam(0.0, 1.0, 0.5);
    auto target = MakeParam(0.0, 1.0, 0.0);
    auto other = MakeParam(0.0, 1.0, 0.0);
    {
        CCaptureParamLink link(source.get(), target.get());
        link.SetEnabled(true);
        link.SetTarget(other.get());
        // The link copies 0.5, so a value other than that reveals a write by a link still
        // listening to the old target's range.
        target->SetValue(0.1);
        target->m_info.SetMax(2.0);
        EXPECT_EQ(target->GetValue(), 0.1);
    }
    other->SetValue(0.0);
    other->m_info.SetMax(2.0); // no listener of the destroyed link may run
    EXPECT_EQ(other->GetValue(), 0.0);
}

TEST(CaptureParamLink, OwnsAMappingFunctionHandedOverAsOwned) {
    // The counter is static and shared, so the test compares with its value at the start.
    const int before = CCountedFunction::s_alive;
    {
        ParamLink p(0.0, 10.0);
        p.link.SetEnabled(true);
        // The second argument hands over ownership. The function multiplies, so 0.5 becomes 2.0.
        p.link.SetMappingFunction(new CCountedFunction(4.0), true);
        p.source->SetValue(0.5);
        EXPECT_EQ(p.target->GetValue(), 2.0);
        // Replacing an owned function deletes it, which leaves one alive, and writes the target
        // anew.
        p.link.SetMappingFunction(new CCountedFunction(2.0), true);
        EXPECT_EQ(CCountedFunction::s_alive, before + 1);
        EXPECT_EQ(p.target->GetValue(), 1.0);
        // Without a function the value passes unchanged, and the previous one is deleted.
        p.link.SetMappingFunction(nullptr, false);
        EXPECT_EQ(CCountedFunction::s_alive, before);
        EXPECT_EQ(p.target->GetValue(), 0.5);
        // Left in place on purpose: the link's destructor has to delete it.
        p.link.SetMappingFunction(new CCountedFunction(3.0), true);
    }
    EXPECT_EQ(CCountedFunction::s_alive, before);
}

TEST(LinkAttributes, ResponseCurveAndParameterTypeTexts) {
    CNamedAttributes attributes;
    attributes.SetAttribute("a", "square_root");
    attributes.SetAttribute("b", "Log");
    attributes.SetAttribute("c", "exp3");
    attributes.SetAttribute("boolean", "boolean");
    attributes.SetAttribute("enumeration", "enumeration");
    attributes.SetAttribute("integer", "integer");
    attributes.SetAttribute("real", "real");
    using Tovik::AppEngine::GetParamTypeAttribute;
    using Tovik::AppEngine::GetResponseCurveAttribute;
    EXPECT_EQ(GetResponseCurveAttribute(attributes, "a"), 4);
    EXPECT_EQ(GetResponseCurveAttribute(attributes, "b"), 6);
    EXPECT_EQ(GetResponseCurveAttribute(attributes, "c"), 12);
    EXPECT_EQ(GetResponseCurveAttribute(attributes, "missing"), 6);
    // The fallback 2 differs from the expected 0 and 1, so these results can come only from the
    // text. A missing attribute returns the fallback itself.
    EXPECT_EQ(GetParamTypeAttribute(attributes, "boolean", 2), 0);
    EXPECT_EQ(GetParamTypeAttribute(attributes, "enumeration", 2), 1);
    EXPECT_EQ(GetParamTypeAttribute(attributes, "integer", 2), 1);
    EXPECT_EQ(GetParamTypeAttribute(attributes, "real", 3), 3);
    EXPECT_EQ(GetParamTypeAttribute(attributes, "missing", 2), 2);
}
