/*
 * Exercises the two text views of one captured string: a read-only one, and an editable one that
 * opens an edit dialog on a left click and restores the default on a right press. Mouse events are
 * handed straight to the widget's target, while the dialogs are real windows that receive typed
 * text through the driver. Text typed there goes into the string, whose change then redraws and
 * resizes the views connected to it. The last test covers widgets with no string.
 */
#include "datamodel/guiwidgets/GUIStringViewers.h"

#include "GraphTestSupport.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/controls/ControlsTestSupport.h"
#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"
#include "gui/controls/ControlTestSupport.h"
#include "gui/lightwidgets/LightWidgetTestSupport.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

namespace Controls = Tovik::DataModel::Controls;
namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
namespace Objects = Tovik::DataModel::Objects;
namespace Win = Tovik::Platform::Win;
using Controls::CEventLog;
using ControlTest::CControlFixture;
using GUIWidgets::CGUIStringEditableViewer;
using GUIWidgets::CGUIStringViewer;
using GUIWidgets::SRedrawCounter;
using LightWidgetTest::CMouseEvent;
using Tovik::Core::C2DPoint;

// Logs the mouse notifications that reach it.
struct CRecordingTarget : Tovik::GUI::CMouseTarget {
    void OnLeftClick(const Tovik::GUI::IMouseEvent&) override { Add("click"); }
    void OnLeftDoubleClick(const Tovik::GUI::IMouseEvent&) override { Add("double"); }
    void OnRightButtonDown(const Tovik::GUI::IMouseEvent&) override { Add("right-down"); }
    void OnRightButtonUp(const Tovik::GUI::IMouseEvent&) override { Add("right-up"); }
    // Names are joined by single spaces, so one comparison checks the order, the number and the
    // absence of notifications.
    void Add(const char* name) { log += log.empty() ? name : std::string(" ") + name; }
    std::string log;
};

// An editable viewer hosted in a real window, whose dialogs are real tool windows, and a
// read-only viewer of the same string.
class GUIStringViewers : public CControlFixture {
protected:
    void SetUp() override {
        MakeParent();
        // The window must be active for the text typed later to reach a dialog's box.
        driver.Activate(top);
        // The widget's dialogs take their owner window from this host, which the first test checks
        // through GW_OWNER.
        hostWidget.handle = top;
        // Differs from the initial "abc", so a reset to the default is visible.
        string.m_info.SetDefault("preset");
        editable = std::make_unique<CGUIStringEditableViewer>(&string, true, true);
        editable->SetHost(&hostWidget, &input);
        // A position away from the corner makes a dialog placed without the widget's own offset
        // show up as wrong.
        editable->SetPosition({30, 40});
    }
    // The dialogs go with their widget, before the window that owns them.
    void TearDown() override {
        editable->SetHost(nullptr, nullptr);
        // The fixture's members outlive TearDown, so without this the widget and its dialog would
        // still exist when the base class tears down.
        editable.reset();
        CControlFixture::TearDown();
    }
    // Turns a click, given relative to the widget's corner, into the screen point where the dialog
    // is expected.
    C2DPoint ScreenOf(C2DPoint click) const {
        const C2DPoint origin = editable->GetScreenPosition();
        return {origin.x + click.x, origin.y + click.y};
    }
    // Null until a click has opened a dialog. A later click may replace the object, so ask again
    // after each event and do not keep the pointer.
    GUIWidgets::CGUISysStringFineEditDialog* Dialog() {
        return editable->GetMouseEvents().GetEditDialog();
    }

    Objects::CCaptureString string{"abc"};
    LightWidgetTest::CFakeHostWidget hostWidget;
    LightWidgetTest::CFakeInputManager input;
    std::unique_ptr<CGUIStringEditableViewer> editable;
};

TEST_F(GUIStringViewers, EachClickReplacesTheDialogAtTheClickAndADoubleClickOpensNoOther) {
    auto& target = editable->GetMouseTarget();
    target.OnLeftClick(CMouseEvent({3, 4}));
    ASSERT_NE(Dialog(), nullptr);
    // The handle is kept as a plain value because it is still needed after the dialog has been
    // replaced.
    const Win::HWND first = Dialog()->GetHandle();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Dialog()->GetPosition(), ScreenOf({3, 4}));
    EXPECT_EQ(Win::GetWindow(first, Win::GW_OWNER), top);

    target.OnLeftDoubleClick(CMouseEvent({3, 4}));
    // The same handle shows that the double click neither closed the dialog nor opened another.
    EXPECT_EQ(Dialog()->GetHandle(), first);

    target.OnLeftClick(CMouseEvent({7, 1}));
    // The messages still waiting are handled before the first window is looked for.
    driver.Pump();
    EXPECT_FALSE(Win::IsWindow(first));
    ASSERT_NE(Dialog()->GetHandle(), nullptr);
    EXPECT_EQ(Dialog()->GetPosition(), ScreenOf({7, 1}));
}

TEST_F(GUIStringViewers, TypingInTheDialogRedrawsEveryViewOfTheStringAtOnce) {
    CGUIStringViewer viewer(&string, true, true);
    SRedrawCounter editableRedraws;
    SRedrawCounter viewerRedraws;
    editable->GetDrawer().GetInvalidateEvent().AppendListener(&editableRedraws);
    viewer.GetDrawer().GetInvalidateEvent().AppendListener(&viewerRedraws);
    const auto before = viewer.GetSize();

    editable->GetMouseTarget().OnLeftClick(CMouseEvent({3, 4}));
    ASSERT_NE(Dialog(), nullptr);
    driver.TypeText("a longer text");
    // The whole text is replaced although nothing was selected here, since the dialog opens with
    // its text selected.
    EXPECT_STREQ(string.GetValue(), "a longer text");
    EXPECT_NE(Dialog()->GetHandle(), nullptr); // still open
    EXPECT_GT(editableRedraws.redraws, 0);
    EXPECT_GT(viewerRedraws.redraws, 0);
    // Both views share the string, so the read-only one grows from "abc" to the longer text
    // without being touched itself.
    EXPECT_GT(viewer.GetSize().width, before.width);
    EXPECT_STREQ(viewer.GetViewer().GetValue(), "a longer text");

    viewer.GetDrawer().GetInvalidateEvent().RemoveListener(&viewerRedraws);
    editable->GetDrawer().GetInvalidateEvent().RemoveListener(&editableRedraws);
}

TEST_F(GUIStringViewers, ARightPressResetsInAGestureAndIsNotForwarded) {
    CEventLog log;
    log.Watch(string.GetBeginCaptureEvent(), "begin");
    log.Watch(string.GetValueChangedEvent(), "changed");
    log.Watch(string.GetEndCaptureEvent(), "end");
    CRecordingTarget next;
    // A separate handler on the same widget, with the recording target behind it, so that what is
    // passed on can be seen.
    CGUIStringEditableViewer::CMouseEvents handler(&next, *editable);

    handler.OnRightButtonDown(CMouseEvent());
    handler.OnRightButtonUp(CMouseEvent());
    EXPECT_STREQ(string.GetValue(), "preset");
    EXPECT_EQ(log.Take(), "begin changed end");
    handler.OnRightButtonDown(CMouseEvent()); // already the default: still a gesture
    // Writing "preset" over "preset" raises no change, so only the two ends of the gesture are
    // logged.
    EXPECT_EQ(log.Take(), "begin end");

    // Each click reaches the next target once, the one that opened the dialog too.
    handler.OnLeftClick(CMouseEvent({1, 1}));
    handler.OnLeftDoubleClick(CMouseEvent({1, 1}));
    EXPECT_NE(handler.GetEditDialog(), nullptr);
    // The two right presses are missing from the log because the handler keeps them; the release
    // is passed on.
    EXPECT_EQ(next.log, "right-up click double");
}

TEST(GUIStringViewersUnconnected, ShowNoTextAndEditNothing) {
    CGUIStringViewer viewer;
    CGUIStringEditableViewer editable;
    // No string gives a null pointer, not an empty text, so callers must check before they read
    // it.
    EXPECT_EQ(viewer.GetViewer().GetValue(), nullptr);
    editable.GetMouseTarget().OnLeftClick(CMouseEvent({1, 1}));
    editable.GetMouseTarget().OnRightButtonDown(CMouseEvent({1, 1}));
    EXPECT_EQ(editable.GetMouseEvents().GetEditDialog(), nullptr);
    // The editable view takes the mouse even while it has nothing to edit.
    EXPECT_TRUE(editable.IsMouseSensitive());

    // Connected later, the text shows.
    Objects::CCaptureString string("late");
    SRedrawCounter redraws;
    viewer.GetDrawer().GetInvalidateEvent().AppendListener(&redraws);
    viewer.GetViewer().Connect(&string);
    EXPECT_STREQ(viewer.GetViewer().GetValue(), "late");
    EXPECT_EQ(redraws.redraws, 1);
    viewer.GetDrawer().GetInvalidateEvent().RemoveListener(&redraws);
    // The string was declared after the viewer and is destroyed before it, so the connection has
    // to end here.
    viewer.GetViewer().Disconnect();
}

} // namespace
