/*
 * Checks the gesture state on its own in CCapture and then together with a text value in
 * CCaptureText. A gesture is either open or closed, and only a switch between the two notifies,
 * after the state has been updated. The text, in contrast, notifies at every set, whether or not
 * it differs.
 */
#include "datamodel/capture/Capture.h"
#include "datamodel/capture/CaptureText.h"

#include "TestValues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tovik::Core::CCapture;
using Tovik::DataModel::CCaptureText;
using Tovik::Testing::CListener;

TEST(Capture, GestureIsAFlagNotACount) {
    struct Case {
        const char* calls; // 'b' begin, 'e' end
        int begins;
        int ends;
        bool capturing;
    };
    // In "ebbeb" the first e finds nothing open, b opens, the second b is absorbed, e closes and
    // the last b opens again: two begins, one end, still capturing.
    const Case cases[] = {
        {"", 0, 0, false},    {"e", 0, 0, false},    {"b", 1, 0, true},     {"bbe", 1, 1, false},
        {"bee", 1, 1, false}, {"bebe", 2, 2, false}, {"ebbeb", 2, 1, true},
    };
    for (const Case& c : cases) {
        CCapture capture;
        CListener begin(capture.GetBeginCaptureEvent());
        CListener end(capture.GetEndCaptureEvent());
        for (const char* call = c.calls; *call; ++call)
            *call == 'b' ? capture.BeginCapture() : capture.EndCapture();
        EXPECT_EQ(begin.GetCount(), c.begins) << c.calls;
        EXPECT_EQ(end.GetCount(), c.ends) << c.calls;
        EXPECT_EQ(capture.IsCapturing(), c.capturing) << c.calls;
    }
}

TEST(Capture, ListenersSeeTheNewState) {
    CCapture capture;
    std::vector<bool> seen;
    CListener begin(capture.GetBeginCaptureEvent(), [&] { seen.push_back(capture.IsCapturing()); });
    CListener end(capture.GetEndCaptureEvent(), [&] { seen.push_back(capture.IsCapturing()); });
    capture.BeginCapture();
    capture.EndCapture();
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(Capture, BeginListenerThatEndsTheGestureLeavesItClosed) {
    CCapture capture;
    // The gesture is closed from inside its own begin notification. BeginCapture must not set the
    // flag again once its listeners have run, or the gesture would stay open after its end was
    // announced.
    CListener begin(capture.GetBeginCaptureEvent(), [&] { capture.EndCapture(); });
    CListener end(capture.GetEndCaptureEvent());
    capture.BeginCapture();
    EXPECT_FALSE(capture.IsCapturing());
    EXPECT_EQ(end.GetCount(), 1);
    capture.BeginCapture(); // a new gesture starts normally
    EXPECT_EQ(begin.GetCount(), 2);
}

TEST(CaptureText, EverySetNotifiesAndNullReadsEmpty) {
    CCaptureText text(nullptr);
    EXPECT_STREQ(text.GetValue(), "");
    std::vector<std::string> seen;
    CListener listener(text.GetValueChangedEvent(), [&] { seen.emplace_back(text.GetValue()); });

    text.SetValue("label");
    text.SetValue("label");
    // The argument points into the storage about to be replaced, so the new copy has to be made
    // before the old buffer is released.
    text.SetValue(text.GetValue()); // its own buffer
    text.SetValue(nullptr);
    // Null is stored as empty text, so readers get a valid pointer; the listener above relies on
    // this when it builds a std::string.
    ASSERT_NE(text.GetValue(), nullptr);
    EXPECT_EQ(seen, (std::vector<std::string>{"label", "label", "label", ""}));

    CListener begin(text.GetBeginCaptureEvent());
    text.BeginCapture();
    text.BeginCapture();
    EXPECT_TRUE(text.IsCapturing());
    text.EndCapture();
    EXPECT_FALSE(text.IsCapturing());
    EXPECT_EQ(begin.GetCount(), 1);
}
