/*
 * Exercises a two-way connection between two parameters, where a change on either side is
 * converted and written to the other. The first parameter leads: enabling or resuming copies it
 * into the second, except in diff mode, where only later movements are transferred. Settings such
 * as reverse, normalized, response curve and constraint shape the transfer, and the way back
 * applies the inverse. Gestures are forwarded in both directions, and the connection ends just
 * those it began.
 */
#include "datamodel/capture/links/CaptureParamConnection.h"

#include "LinkTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCaptureParamConnection;
using Tovik::Testing::CListener;
using Tovik::Testing::MakeParam;

namespace {

// A first and a second parameter with a connection built in the constructor's order (second
// first), disabled.
struct Connection {
    Connection(double firstMax, double secondMax, double firstValue = 0.0, double secondValue = 0.0)
        : first(MakeParam(0.0, firstMax, firstValue))
        , second(MakeParam(0.0, secondMax, secondValue)) {}
    std::unique_ptr<CCaptureParam> first;
    std::unique_ptr<CCaptureParam> second;
    // Declared after both parameters, so it is destroyed before them. The listeners below start
    // counting after the initial values are set.
    CCaptureParamConnection connection{second.get(), first.get()};
    CListener firstWrites{first->GetValueChangedEvent()};
    CListener secondWrites{second->GetValueChangedEvent()};
};

} // namespace

TEST(CaptureParamConnection, EachSideMovesTheOtherWithoutEcho) {
    Connection c(1.0, 1.0);
    c.connection.SetEnabled(true);
    c.first->SetValue(0.3);
    EXPECT_EQ(c.second->GetValue(), 0.3);
    // Each side is written once per step, by the test or by the connection. A value returning to
    // its sender would raise that sender's count.
    EXPECT_EQ(c.firstWrites.GetCount(), 1);
    c.second->SetValue(0.8);
    EXPECT_EQ(c.first->GetValue(), 0.8);
    EXPECT_EQ(c.firstWrites.GetCount(), 2);
    EXPECT_EQ(c.secondWrites.GetCount(), 2);
}

TEST(CaptureParamConnection, EnablingCopiesTheFirstIntoTheSecondOnlyInNormalMode) {
    for (bool diff : {false, true}) {
        Connection c(1.0, 1.0, 0.25, 0.75);
        c.connection.SetDiffMode(diff);
        c.connection.SetEnabled(true);
        EXPECT_EQ(c.first->GetValue(), 0.25);
        // In diff mode the two values may differ from the start, so enabling leaves 0.75 alone;
        // otherwise the first's 0.25 replaces it.
        EXPECT_DOUBLE_EQ(c.second->GetValue(), diff ? 0.75 : 0.25) << diff;
    }
}

TEST(CaptureParamConnection, ReverseMapsValuesOrPositionsAndInvertsExactly) {
    for (bool normalized : {false, true}) {
        Connection c(1.0, 100.0);
        c.connection.SetReverse(true);
        c.connection.SetNormalized(normalized);
        c.connection.SetEnabled(true);
        c.first->SetValue(0.25);
        // Values are mirrored in the second's range, 0 + 100 - 0.25 = 99.75. Normalized, position
        // 0.25 becomes 0.75, which is 75 in 0..100.
        EXPECT_DOUBLE_EQ(c.second->GetValue(), normalized ? 75.0 : 99.75);
        c.second->SetValue(normalized ? 70.0 : 99.7);
        // The way back mirrors in the same range: 100 - 99.7, or position 1 - 0.7. The subtraction
        // is not exact in doubles, hence the tolerance.
        EXPECT_NEAR(c.first->GetValue(), 0.3, 1e-12) << normalized;
    }
}

TEST(CaptureParamConnection, ResponseCurveRunsForwardAndItsInverseBack) {
    Connection c(1.0, 1.0);
    c.connection.SetResponseCurve(Tovik::DataModel::Objects::kParamValueCurveSquare);
    c.connection.SetEnabled(true);
    c.first->SetValue(0.5);
    EXPECT_DOUBLE_EQ(c.second->GetValue(), 0.25);
    // Backwards the square becomes a square root, so 0.81 gives 0.9.
    c.second->SetValue(0.81);
    EXPECT_DOUBLE_EQ(c.first->GetValue(), 0.9);
}

TEST(CaptureParamConnection, ConstraintPushesTheLimitedValueBack) {
    Connection c(10.0, 5.0);
    c.connection.SetConstraint(true);
    c.connection.SetEnabled(true);
    // The second ends at 5, so 8 is limited there and the constraint then pulls the first back
    // from 8 to 5.
    c.first->SetValue(8.0);
    EXPECT_EQ(c.second->GetValue(), 5.0);
    EXPECT_EQ(c.first->GetValue(), 5.0);
}

TEST(CaptureParamConnection, DiffModeMovesByTheChangeWithinTheRange) {
    Connection c(1.0, 1.0, 0.2, 0.7);
    c.connection.SetDiffMode(true);
    c.connection.SetEnabled(true);
    c.first->SetValue(0.4);
    // The first moved by +0.2, so 0.7 becomes 0.9. The next move of +0.4 would give 1.3 and stops
    // at the maximum, 1.0.
    EXPECT_DOUBLE_EQ(c.second->GetValue(), 0.9);
    c.first->SetValue(0.8);
    EXPECT_DOUBLE_EQ(c.second->GetValue(), 1.0);
    c.second->SetValue(0.9);
    // The change is measured from the limited 1.0, not from 1.3: -0.1 takes the first from 0.8 to
    // 0.7.
    EXPECT_DOUBLE_EQ(c.first->GetValue(), 0.7);
}

TEST(CaptureParamConnection, PausedTransfersNothingButForwardsGestures) {
    Connection c(1.0, 1.0);
    c.connection.SetEnabled(true);
    c.connection.SetPaused(true);
    c.first->SetValue(0.6);
    // Changing a setting during a pause must not write either; the second receives 0.6 on
    // resuming.
    c.connection.SetNormalized(true);
    EXPECT_EQ(c.second->GetValue(), 0.0);
    c.second->BeginCapture();
    EXPECT_TRUE(c.first->IsCapturing());
    c.second->EndCapture();
    EXPECT_FALSE(c.first->IsCapturing());
    c.connection.SetPaused(false);
    EXPECT_EQ(c.second->GetValue(), 0.6);
}

TEST(CaptureParamConnection, DisabledConnectionWritesNothing) {
    Connection c(1.0, 1.0, 0.4, 0.1);
    c.connection.SetReverse(true);
    c.connection.SetResponseCurve(Tovik::DataModel::Objects::kParamValueCurveSquare);
    c.first->SetValue(0.5);
    EXPECT_EQ(c.secondWrites.GetCount(), 0);
}

TEST(CaptureParamConnection, AttachesOnlyWithBothParameters) {
    auto first = MakeParam(0.0, 1.0, 0.4);
    auto second = MakeParam(0.0, 1.0, 0.0);
    CCaptureParamConnection connection;
    connection.SetFirstParam(first.get());
    connection.SetEnabled(true);
    first->SetValue(0.5);
    EXPECT_EQ(second->GetValue(), 0.0);
    CListener enabledChanges(connection.GetEnabledChangedEvent());
    // With one parameter there is nothing to transfer. Supplying the other to an enabled
    // connection switches it off and on, which gives two notifications and copies the first's
    // current 0.5.
    connection.SetSecondParam(second.get());
    EXPECT_EQ(second->GetValue(), 0.5);
    EXPECT_EQ(enabledChanges.GetCount(), 2);
    second->SetValue(0.7);
    EXPECT_EQ(first->GetValue(), 0.7);
    connection.Disconnect();
    EXPECT_TRUE(connection.IsEnabled());
    first->SetValue(0.1);
    EXPECT_EQ(second->GetValue(), 0.7);
}

TEST(CaptureParamConnection, EndsOnlyTheGesturesItBegan) {
    Connection c(1.0, 1.0);
    c.connection.SetEnabled(true);
    c.first->BeginCapture();
    EXPECT_TRUE(c.second->IsCapturing());
    c.first->EndCapture();
    EXPECT_FALSE(c.second->IsCapturing());
    // The user drags the second while the first has a gesture of its own.
    c.second->BeginCapture();
    c.first->BeginCapture();
    c.first->EndCapture();
    EXPECT_TRUE(c.second->IsCapturing());
    // Disabling may end just what the connection opened: the user's drag on the second goes on,
    // and no gesture is left on the first.
    c.connection.SetEnabled(false);
    EXPECT_TRUE(c.second->IsCapturing());
    EXPECT_FALSE(c.first->IsCapturing());
    // A forwarded gesture ends when the connection is disabled.
    c.connection.SetEnabled(true);
    // With the user's drag over, the gesture the second gets next is the forwarded one, which the
    // connection has to end. The first began its own and keeps it.
    c.second->EndCapture();
    c.first->BeginCapture();
    c.connection.SetEnabled(false);
    EXPECT_FALSE(c.second->IsCapturing());
    EXPECT_TRUE(c.first->IsCapturing());
}
