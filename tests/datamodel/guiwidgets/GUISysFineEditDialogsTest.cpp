/*
 * Opens the small edit dialogs for a parameter and for a string as owned tool windows, types into
 * them and closes them in the ways a user or an opener can. The parameter dialog works through a
 * parameter control: it holds a gesture on that control from opening to closing and writes its
 * text when it closes. The string dialog writes at each keystroke, so closing adds nothing.
 * Closing may be queued, so tests pump the messages before they look at the result, and the
 * destroyed event shows that a window went once.
 */
#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"

#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "datamodel/controls/ControlsTestSupport.h"
#include "datamodel/controls/ParamControl.h"
#include "gui/controls/Button.h"
#include "gui/controls/ControlTestSupport.h"
#include "win/Styles.h"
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
using GUIWidgets::CGUISysFineEditDialogBase;
using GUIWidgets::CGUISysParamFineEditDialog;
using GUIWidgets::CGUISysStringFineEditDialog;
using Objects::CParamInfo;

// An integer parameter over 0..10 with a name.
struct CDialogParam : Objects::CCaptureParam {
    // The name goes into the information before it is copied to the parameter, as it is what the
    // dialog shows for its title.
    CDialogParam(const char* name, double value) {
        CParamInfo info(1, 0, 10);
        info.SetName(name);
        m_info.Set(info);
        SetValue(value);
    }
};

// The opener's window with a button in it to click outside the dialog, and the logged model.
class FineEditDialogs : public CControlFixture {
protected:
    void SetUp() override {
        MakeParent();
        Create(other, {100, 10});
        log.Watch(param.GetValueChangedEvent(), "param");
        // The dialog's own gesture on the control; the box's gestures go to the parameter.
        log.Watch(control.GetBeginCaptureEvent(), "begin");
        log.Watch(control.GetEndCaptureEvent(), "end");
        log.Watch(string.GetValueChangedEvent(), "string");
    }
    // As every opener shows a dialog.
    void Open(CGUISysFineEditDialogBase& dialog) {
        driver.Activate(top);
        dialog.SetVisible(false);
        ASSERT_TRUE(dialog.Create(top));
        dialog.SetPosition({200, 150});
        dialog.MakeTopMost();
        dialog.SetVisible(true);
        driver.Pump();
    }
    std::string Title(CGUISysFineEditDialogBase& dialog) { return dialog.GetTitle(); }
    static std::string Text(Tovik::GUI::CWidget& box) {
        char text[64] = {};
        Win::GetWindowTextA(box.GetHandle(), text, sizeof text);
        return text;
    }
    // Moves the focus to the opener's button, as a click there would; no mouse message is sent.
    void ClickOutside() { Focus(other); }

    // The control is bound to the parameter and so is declared after it; the log comes last and is
    // destroyed before the objects it watches.
    CDialogParam param{"Cutoff", 3};
    Controls::CParamControl control{&param};
    Objects::CCaptureString string{"abc"};
    Tovik::GUI::Widgets::CButton other;
    CEventLog log;
};

TEST_F(FineEditDialogs, TheParamDialogOpensAsAToolWindowSizedToItsSelectedFocusedBox) {
    CGUISysParamFineEditDialog dialog(control);
    Open(dialog);
    ASSERT_NE(dialog.GetHandle(), nullptr);
    EXPECT_EQ(Win::GetWindow(dialog.GetHandle(), Win::GW_OWNER), top);
    EXPECT_NE(Win::GetWindowLongPtrW(dialog.GetHandle(), Win::GWL_EXSTYLE) & Win::WS_EX_TOOLWINDOW,
              0);
    EXPECT_EQ(dialog.GetPosition(), (Tovik::Core::C2DPoint{200, 150}));
    EXPECT_EQ(Title(dialog), "Cutoff");

    auto& box = dialog.GetEditBox();
    EXPECT_EQ(box.GetPosition(), (Tovik::Core::C2DPoint{0, 0}));
    EXPECT_EQ(box.GetSize(), (Tovik::Core::C2DSize{110, 23}));
    // The window's client area, inside its frame, is the box.
    EXPECT_EQ(dialog.GetClientSize(), (Tovik::Core::C2DSize{110, 23}));
    EXPECT_EQ(Text(box), "3");
    const auto selection = Win::SendMessageW(box.GetHandle(), Win::EM_GETSEL, 0, 0);
    // EM_GETSEL packs the start into the low word and the end into the high word. "3" has one
    // character, so the selection 0 to 1 reads as 1 << 16, which is 65536.
    EXPECT_EQ(selection, 1 << 16); // 0 to 1: all of it
    EXPECT_EQ(Win::GetFocus(), box.GetHandle());
    // The dialog's gesture is already open, and opening has written nothing.
    EXPECT_EQ(log.Take(), "begin");
}

TEST_F(FineEditDialogs, AParamDisplayNameIsTheTitle) {
    Objects::CMTSharedMetadata metadata;
    metadata.AddConstString("display_name",
                            Objects::CStringInfo("display_name", nullptr, "Cutoff Frequency"));
    // The parameter is still named "Cutoff", so the title below shows that the display name goes
    // before the name.
    param.m_info.SetObjectsFactory(&metadata);
    CGUISysParamFineEditDialog dialog(control);
    Open(dialog);
    EXPECT_EQ(Title(dialog), "Cutoff Frequency");
}

// Every way of closing ends the one gesture of the window; what was typed is written however
// the dialog closes, and nothing is written when nothing was typed.
TEST_F(FineEditDialogs, TheParamDialogWritesWhatWasTypedAndClosesOnEachCause) {
    // The ways to close: two keys, the focus leaving for the opener's window, and a direct call
    // from the opener.
    enum class EClose { kEnter, kClickOutside, kEscape, kByOpener };
    struct Case {
        const char* name;
        const char* typed;
        EClose close;
        const char* log;
        double value;
    };
    // The first row types nothing and so expects no "param" entry and the old value 3. In the
    // others the write comes between begin and end, so it belongs to the gesture.
    const Case cases[] = {
        {"enter untyped", "", EClose::kEnter, "begin end", 3},
        {"enter", "7", EClose::kEnter, "begin param end", 7},
        {"click outside", "8", EClose::kClickOutside, "begin param end", 8},
        {"escape", "9", EClose::kEscape, "begin param end", 9},
        {"closed by the opener", "4", EClose::kByOpener, "begin param end", 4},
    };
    for (const Case& c : cases) {
        // Brings the parameter back to 3 for the row; the log is emptied afterwards so that this
        // change is not counted.
        param.SetValue(3);
        log.Take();
        CGUISysParamFineEditDialog dialog(control);
        // Declared after the dialog, so it stops watching before the dialog's event is gone.
        CEventLog destroyed;
        destroyed.Watch(dialog.GetDestroyedEvent(), "destroyed");
        Open(dialog);
        driver.TypeText(c.typed);
        EXPECT_EQ(param.GetValue(), 3) << c.name; // nothing while typing
        switch (c.close) {
        case EClose::kEnter:
            driver.PressKey(Win::VK_RETURN);
            break;
        case EClose::kClickOutside:
            ClickOutside();
            break;
        case EClose::kEscape:
            driver.PressKey(Win::VK_ESCAPE);
            break;
        case EClose::kByOpener:
            dialog.Close();
            break;
        }
        driver.Pump();
        EXPECT_EQ(dialog.GetHandle(), nullptr) << c.name;
        EXPECT_EQ(destroyed.Take(), "destroyed") << c.name;
        EXPECT_EQ(log.Take(), c.log) << c.name;
        EXPECT_EQ(param.GetValue(), c.value) << c.name;
        // The later closing requests find no window.
        dialog.Close();
        dialog.CloseIfUnfocused();
        driver.Pump();
        // The earlier Take emptied this log, so an empty text means that closing again raised no
        // second event.
        EXPECT_EQ(destroyed.Take(), "") << c.name;
    }
}

TEST_F(FineEditDialogs, LosingTheWindowFocusClosesLaterAndOnce) {
    CGUISysParamFineEditDialog dialog(control);
    CEventLog destroyed;
    destroyed.Watch(dialog.GetDestroyedEvent(), "destroyed");
    Open(dialog);
    dialog.CloseIfUnfocused(); // the box, not the window, has the focus: queued
    // The window is still there because the request waits in the message queue.
    EXPECT_NE(dialog.GetHandle(), nullptr);
    dialog.Close(); // a second cause first
    driver.Pump();
    // By now the window is closed and the queued request has been handled too, yet there is one
    // destroyed event and one end of the gesture.
    EXPECT_EQ(destroyed.Take(), "destroyed");
    EXPECT_EQ(log.Take(), "begin end");
}

TEST_F(FineEditDialogs, DeletingAnOpenDialogEndsItsGesture) {
    // On the heap so that the test can choose the moment of deletion, while the window is still
    // open.
    auto* dialog = new CGUISysParamFineEditDialog(control);
    Open(*dialog);
    driver.TypeText("6");
    delete dialog;
    driver.Pump();
    // Deleting takes the same path as closing: the typed 6 is written first and then the gesture
    // ends.
    EXPECT_EQ(log.Take(), "begin param end");
    EXPECT_EQ(param.GetValue(), 6);
}

TEST_F(FineEditDialogs, TheParamDialogFollowsTheControlsParameter) {
    CGUISysParamFineEditDialog dialog(control);
    Open(dialog);
    CDialogParam next("Resonance", 5);
    control.Connect(&next);
    EXPECT_EQ(Text(dialog.GetEditBox()), "5");
    // The box follows the control to the new parameter, but the title stays as it was when the
    // dialog opened.
    EXPECT_EQ(Title(dialog), "Cutoff");
    // Selects again after the switch, so that the 2 replaces the 5 and is not added to it.
    dialog.GetEditBox().SelectAll();
    driver.TypeText("2");
    driver.PressKey(Win::VK_RETURN);
    EXPECT_EQ(next.GetValue(), 2);
    // The value typed went to the parameter connected at the time of writing, not to the one the
    // dialog was opened with.
    EXPECT_EQ(param.GetValue(), 3);
    control.Connect(&param); // before next goes
}

// A skin lets go of its model before its widgets: the open dialog's box lets go of the
// parameter when the control is disconnected, so nothing touches it once it has gone.
TEST_F(FineEditDialogs, AnOpenDialogLetsGoOfTheParameterWithItsControl) {
    // Held by a pointer so that it can be destroyed in the middle of the test, with the dialog
    // still open.
    auto next = std::make_unique<CDialogParam>("Resonance", 5);
    control.Connect(next.get());
    auto* dialog = new CGUISysParamFineEditDialog(control);
    Open(*dialog);
    // This edit is left uncommitted on purpose: deleting the dialog would write it, and by then
    // there must be no parameter to write to.
    driver.TypeText("2");
    control.Disconnect();
    EXPECT_EQ(dialog->GetEditBox().GetParamTextControl().GetWritableParam(), nullptr);
    next.reset();
    delete dialog; // its box loses the focus
    driver.Pump();
    // Binds the control to the fixture's own parameter again, as it was after construction.
    control.Connect(&param);
}

TEST_F(FineEditDialogs, AControlWithoutParameterLeavesTheDialogEmptyUntilItGetsOne) {
    Controls::CParamControl empty;
    CGUISysParamFineEditDialog dialog(empty);
    Open(dialog);
    EXPECT_EQ(Title(dialog), "");
    EXPECT_EQ(Text(dialog.GetEditBox()), "");
    empty.Connect(&param);
    // The box picks up the late parameter at once, without the dialog being opened again.
    EXPECT_EQ(Text(dialog.GetEditBox()), "3");
    dialog.Close();
    empty.Disconnect();
}

TEST_F(FineEditDialogs, TheStringDialogWritesEachKeystrokeAndOnlyClosesOnEnterOrEscape) {
    for (int key : {Win::VK_RETURN, Win::VK_ESCAPE}) {
        string.SetValue("abc");
        log.Take();
        CGUISysStringFineEditDialog dialog(string);
        // Set before opening, since the window is sized around the box: 120 wide here, against the
        // 110 of the parameter dialog.
        dialog.SetEditWidth(120);
        Open(dialog);
        EXPECT_EQ(dialog.GetEditBox().GetSize(), (Tovik::Core::C2DSize{120, 23}));
        EXPECT_EQ(dialog.GetClientSize(), (Tovik::Core::C2DSize{120, 23}));
        // The fixture logs only the changes of the string, so its gesture is checked through this
        // state instead.
        EXPECT_TRUE(string.IsCapturing());
        driver.TypeText("xy");
        EXPECT_STREQ(string.GetValue(), "xy");
        driver.PressKey(key);
        driver.Pump();
        EXPECT_EQ(dialog.GetHandle(), nullptr);
        EXPECT_STREQ(string.GetValue(), "xy");
        EXPECT_FALSE(string.IsCapturing()) << key;
        // One entry for each of the two characters; neither key adds a write or takes the text
        // back.
        EXPECT_EQ(log.Take(), "string string") << key;
    }
}

} // namespace
