/*
 * Checks what a link from one capture parameter to another passes on, both values and begin/end
 * gestures. The fixture supplies a source, a target, a disabled link between them and counters on
 * the target; the tests then change the source, the link's state or its ends and read the target
 * back. Values and gestures flow from source to target while the link is enabled and not paused.
 * The link is given raw pointers, so an end that dies before the link has to be disconnected
 * first.
 */
#include "datamodel/capture/links/CaptureObjectLink.h"

#include "datamodel/capture/CaptureString.h"

#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using Tovik::DataModel::ICaptureParam;
using Tovik::DataModel::IConstCaptureParam;
using Tovik::DataModel::TCaptureObjectLink;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCaptureString;
using Tovik::DataModel::Objects::CCaptureStringLink;
using Tovik::Testing::CGestureCounter;
using Tovik::Testing::CListener;
using Tovik::Testing::MakeParam;

namespace {

using CParamCopyLink = TCaptureObjectLink<IConstCaptureParam, ICaptureParam>;

// Source at 0.2 and target at 0.9, both over 0..1, and a link built with both.
struct LinkFixture : ::testing::Test {
    std::unique_ptr<CCaptureParam> source = MakeParam(0.0, 1.0, 0.2);
    std::unique_ptr<CCaptureParam> target = MakeParam(0.0, 1.0, 0.9);
    // Members are destroyed in reverse order, so the link, declared after both parameters, goes
    // while they still exist.
    CParamCopyLink link{source.get(), target.get()};
    // Attached after MakeParam has set 0.9, so that write is not counted and the count starts at
    // zero.
    CListener targetWrites{target->GetValueChangedEvent()};
    CGestureCounter targetGestures{*target};
};

} // namespace

TEST_F(LinkFixture, WritesNothingUntilEnabledThenCopiesTheSource) {
    EXPECT_FALSE(link.IsEnabled());
    source->SetValue(0.3);
    EXPECT_EQ(target->GetValue(), 0.9);
    CListener enabledChanges(link.GetEnabledChangedEvent());
    link.SetEnabled(true);
    EXPECT_EQ(target->GetValue(), 0.3);
    EXPECT_EQ(enabledChanges.GetCount(), 1);
    // Enabling an enabled link is no change, so the count stays at 1.
    link.SetEnabled(true);
    EXPECT_EQ(enabledChanges.GetCount(), 1);
    source->SetValue(0.7);
    EXPECT_EQ(target->GetValue(), 0.7);
}

TEST_F(LinkFixture, TriggerOnModificationWritesOnlyWhenTheSourceChanges) {
    // With this flag set, enabling, setting the target and resuming write nothing, although each
    // of them copies the source in the default mode.
    link.m_triggerOnModificationOnly = true;
    link.SetEnabled(true);
    link.SetTarget(target.get());
    link.SetPaused(true);
    link.SetPaused(false);
    EXPECT_EQ(targetWrites.GetCount(), 0);
    source->SetValue(0.4);
    EXPECT_EQ(target->GetValue(), 0.4);
}

TEST_F(LinkFixture, PausedLinkIgnoresTheSourceAndResumingCopiesOnce) {
    link.SetEnabled(true);
    link.SetPaused(true);
    source->SetValue(0.5);
    source->SetValue(0.6);
    source->BeginCapture();
    // Still the 0.2 copied on enabling: neither 0.5 nor 0.6 passed, and the gesture begun during
    // the pause is held back too.
    EXPECT_EQ(target->GetValue(), 0.2);
    EXPECT_EQ(targetGestures.Begins(), 0);
    const int writes = targetWrites.GetCount();
    link.SetPaused(false);
    EXPECT_EQ(target->GetValue(), 0.6);
    EXPECT_EQ(targetWrites.GetCount(), writes + 1);
    // The gesture in progress is forwarded when the link resumes.
    EXPECT_TRUE(target->IsCapturing());
}

TEST_F(LinkFixture, ChangingTheSourceReEnablesAndFollowsTheNewOne) {
    link.SetEnabled(true);
    CListener enabledChanges(link.GetEnabledChangedEvent());
    auto other = MakeParam(0.0, 1.0, 0.45);
    link.SetSource(other.get());
    // Replacing the source of an enabled link switches it off and on again, hence two
    // notifications and a fresh copy of 0.45.
    EXPECT_EQ(enabledChanges.GetCount(), 2);
    EXPECT_TRUE(link.IsEnabled());
    EXPECT_EQ(target->GetValue(), 0.45);
    source->SetValue(0.1);
    EXPECT_EQ(target->GetValue(), 0.45);
    other->SetValue(0.55);
    EXPECT_EQ(target->GetValue(), 0.55);
    // The local parameter is destroyed before the fixture's link, so the link has to let go of it
    // here.
    link.Disconnect();
}

TEST_F(LinkFixture, DisablingEndsTheForwardedGestureAndEnablingReopensIt) {
    link.SetEnabled(true);
    source->BeginCapture();
    EXPECT_TRUE(target->IsCapturing());
    link.SetEnabled(false);
    EXPECT_FALSE(target->IsCapturing());
    link.SetEnabled(true);
    EXPECT_TRUE(target->IsCapturing());
    source->EndCapture();
    EXPECT_FALSE(target->IsCapturing());
    // One pair comes from the source's begin and the disabling, the other from re-enabling during
    // the gesture and the source's end.
    EXPECT_EQ(targetGestures.Begins(), 2);
    EXPECT_EQ(targetGestures.Ends(), 2);
}

TEST_F(LinkFixture, NeverEndsAGestureItDidNotBegin) {
    struct Case {
        bool forwardCapture;
        bool disableDuringGesture;
    };
    for (const Case& c :
         {Case{true, false}, Case{true, true}, Case{false, false}, Case{false, true}}) {
        // These names hide the fixture's members, so each case starts with fresh parameters and a
        // link of its own.
        auto source = MakeParam(0.0, 1.0, 0.2);
        auto target = MakeParam(0.0, 1.0, 0.2);
        CParamCopyLink link(source.get(), target.get());
        link.m_forwardCapture = c.forwardCapture;
        link.SetEnabled(true);
        target->BeginCapture(); // the user's drag
        source->BeginCapture();
        if (c.disableDuringGesture)
            link.SetEnabled(false);
        else
            source->EndCapture();
        EXPECT_TRUE(target->IsCapturing()) << c.forwardCapture << c.disableDuringGesture;
    }
}

TEST_F(LinkFixture, TwoLinksOnOneTargetEndOnlyTheirOwnGesture) {
    auto second = MakeParam(0.0, 1.0, 0.2);
    CParamCopyLink other(second.get(), target.get());
    link.SetEnabled(true);
    other.SetEnabled(true);
    source->BeginCapture();
    second->BeginCapture();
    // The target was already capturing through the first link when this source began, so its end
    // must leave that gesture open.
    second->EndCapture();
    EXPECT_TRUE(target->IsCapturing());
    other.SetEnabled(false);
    EXPECT_TRUE(target->IsCapturing());
    source->EndCapture();
    EXPECT_FALSE(target->IsCapturing());
}

TEST_F(LinkFixture, ReplacingTheTargetMovesTheGesture) {
    link.SetEnabled(true);
    source->BeginCapture();
    auto other = MakeParam(0.0, 1.0, 0.0);
    link.SetTarget(other.get());
    EXPECT_FALSE(target->IsCapturing());
    EXPECT_TRUE(other->IsCapturing());
    EXPECT_EQ(other->GetValue(), 0.2);
    source->EndCapture();
    EXPECT_FALSE(other->IsCapturing());
    link.Disconnect();
}

TEST_F(LinkFixture, DestroyingALinkEndsItsGesture) {
    auto temporary = std::make_unique<CParamCopyLink>(source.get(), target.get());
    temporary->SetEnabled(true);
    source->BeginCapture();
    EXPECT_TRUE(target->IsCapturing());
    temporary.reset();
    EXPECT_FALSE(target->IsCapturing());
    // The fixture's own link is disabled, so nothing carries 0.8 once the temporary link is gone;
    // the target keeps the 0.2 from enabling.
    source->SetValue(0.8);
    EXPECT_EQ(target->GetValue(), 0.2);
}

TEST_F(LinkFixture, DisconnectKeepsTheLinkEnabledForTheNextConnection) {
    link.SetEnabled(true);
    link.Disconnect();
    EXPECT_TRUE(link.IsEnabled());
    source->SetValue(0.6);
    EXPECT_EQ(target->GetValue(), 0.2);
    auto other = MakeParam(0.0, 1.0, 0.0);
    // Both ends have to be set again after Disconnect. The link is still enabled, so 0.6 arrives
    // as soon as it has both, without another SetEnabled call.
    link.SetSource(source.get());
    link.SetTarget(other.get());
    EXPECT_EQ(other->GetValue(), 0.6);
    source->SetValue(0.65);
    EXPECT_EQ(other->GetValue(), 0.65);
    link.Disconnect();
}

TEST(CaptureStringLink, TargetKeepsItsOwnCopyOfTheText) {
    CCaptureString source("first");
    CCaptureString target("other");
    CCaptureStringLink link(&source, &target);
    link.SetEnabled(true);
    EXPECT_STREQ(target.GetValue(), "first");
    // Compares the two pointers, not the characters: equal text held in separate buffers.
    EXPECT_NE(target.GetValue(), source.GetValue());
    link.SetEnabled(false);
    source.SetValue("second");
    EXPECT_STREQ(target.GetValue(), "first");
}
