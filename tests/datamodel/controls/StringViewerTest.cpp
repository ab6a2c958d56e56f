/*
 * Checks how a string viewer and a string control follow a connected CCaptureString. Events are
 * recorded in a CEventLog whose Take returns the names logged since the previous call, so a check
 * covers just the steps before it. The control also writes to its string and wraps the string's
 * capture events in its own.
 */
#include "datamodel/controls/StringViewer.h"

#include "datamodel/capture/CaptureString.h"
#include "datamodel/controls/ControlsTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Tovik::DataModel::Controls {
namespace {

using Objects::CCaptureString;

TEST(StringViewer, NotifiesWhenTheShownTextChanges) {
    CCaptureString abc("abc");
    CCaptureString otherAbc("abc");
    CCaptureString x("x");
    CCaptureString empty;
    CStringViewer viewer;
    CEventLog log;
    log.Watch(viewer.GetValueChangedEvent(), "changed");

    viewer.Connect(&empty); // "" after nothing: no change
    EXPECT_EQ(log.Take(), "");
    viewer.Connect(&abc);
    EXPECT_EQ(log.Take(), "changed");
    // The text decides, not the object: a second string that also holds "abc" raises no event.
    viewer.Connect(&otherAbc);
    EXPECT_EQ(log.Take(), "");
    viewer.Connect(&x);
    EXPECT_EQ(log.Take(), "changed");
    x.SetValue("y");
    abc.SetValue("other"); // no longer connected
    EXPECT_EQ(log.Take(), "changed");
    EXPECT_STREQ(viewer.GetValue(), "y");
    // The caller owns the returned array, so the unique_ptr<char[]> releases it with delete[].
    std::unique_ptr<char[]> text(viewer.GetValueAsText());
    EXPECT_STREQ(text.get(), "y");

    x.m_info.SetName("label");
    EXPECT_STREQ(viewer.GetInfo().GetName(), "label");
    // Going from "y" to no value raises no event, and GetInfo still returns an info, now with an
    // empty name.
    viewer.Disconnect();
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(viewer.GetValue(), nullptr);
    EXPECT_EQ(viewer.GetValueAsText(), nullptr);
    EXPECT_STREQ(viewer.GetInfo().GetName(), "");
    EXPECT_FALSE(viewer.IsCapturing());
}

TEST(StringControl, WritesThroughTheStringAndBracketsItsGesture) {
    CCaptureString string("old");
    CStringControl control(&string);
    CEventLog log;
    log.Watch(control.GetValueChangedEvent(), "changed");
    log.Watch(control.GetBeginCaptureEvent(), "control-begin");
    log.Watch(string.GetBeginCaptureEvent(), "string-begin");
    log.Watch(string.GetEndCaptureEvent(), "string-end");
    log.Watch(control.GetEndCaptureEvent(), "control-end");

    control.SetValue("new");
    EXPECT_EQ(log.Take(), "changed");
    EXPECT_STREQ(string.GetValue(), "new");
    control.SetValueFromText("typed");
    EXPECT_STREQ(control.GetValue(), "typed");
    log.Take();

    // Nested gestures collapse into one: two begins and two ends log a single pair for the
    // control, with the string's pair inside it.
    control.BeginCapture();
    control.BeginCapture();
    control.EndCapture();
    control.EndCapture();
    EXPECT_EQ(log.Take(), "control-begin string-begin string-end control-end");

    // Without a string a write is dropped, while a gesture still runs on the control alone.
    control.Disconnect();
    control.SetValue("lost");
    control.BeginCapture();
    EXPECT_STREQ(string.GetValue(), "typed");
    EXPECT_FALSE(string.IsCapturing());
    EXPECT_TRUE(control.IsCapturing());
    control.EndCapture();
    EXPECT_EQ(log.Take(), "control-begin control-end");
}

} // namespace
} // namespace Tovik::DataModel::Controls
