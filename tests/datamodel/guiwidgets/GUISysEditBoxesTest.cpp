/*
 * Types into real edit boxes bound to a string and to a parameter, and checks when the text
 * reaches the model. Both open a gesture when they get the focus and close it when they lose it;
 * in between, the string box writes at each keystroke, while the parameter box waits for Enter or
 * the loss of focus. The fixture logs the events of both models in one sequence, so the order of
 * writes and gesture ends is compared as a single text. Moving the focus to the button is how a
 * test commits.
 */
#include "datamodel/guiwidgets/GUISysEditBoxes.h"

#include "datamodel/capture/CaptureParam.h"
#include "datamodel/capture/CaptureString.h"
#include "datamodel/controls/ControlsTestSupport.h"
#include "gui/controls/Button.h"
#include "gui/controls/ControlTestSupport.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace Win = Tovik::Platform::Win;
using ControlTest::CControlFixture;
using Tovik::DataModel::Controls::CEventLog;
using Tovik::DataModel::GUIWidgets::CGUISysParamTextEditBox;
using Tovik::DataModel::GUIWidgets::CGUISysStringEditBox;
using Tovik::DataModel::Objects::CCaptureParam;
using Tovik::DataModel::Objects::CCaptureString;
using Tovik::DataModel::Objects::CParamInfo;

// An integer parameter over 0..10.
struct CEditBoxParam : CCaptureParam {
    explicit CEditBoxParam(double value) {
        m_info.Set(CParamInfo(1, 0, 10));
        SetValue(value);
    }
};

// Both boxes in one parent, on a logged string and parameter, with a button to take the focus.
class GUISysEditBoxes : public CControlFixture {
protected:
    // The log is connected before the boxes are created, so a write made while creating them would
    // show up in the first comparison.
    void SetUp() override {
        MakeParent();
        log.Watch(string.GetValueChangedEvent(), "string");
        log.Watch(string.GetBeginCaptureEvent(), "string-begin");
        log.Watch(string.GetEndCaptureEvent(), "string-end");
        log.Watch(param.GetValueChangedEvent(), "param");
        log.Watch(param.GetBeginCaptureEvent(), "param-begin");
        log.Watch(param.GetEndCaptureEvent(), "param-end");
        log.Watch(paramBox.GetEnterEvent(), "enter");
    }
    // Kept out of SetUp so that a test can configure a box before its control exists, or leave
    // these boxes uncreated.
    void CreateAll() {
        Create(stringBox);
        Create(paramBox, {10, 40});
        Create(other, {100, 10});
    }
    // Asks the system control for its text and not the box object, so it sees what the user would
    // see. Texts beyond 63 characters are cut.
    static std::string Text(Tovik::GUI::CWidget& box) {
        char text[64] = {};
        Win::GetWindowTextA(box.GetHandle(), text, sizeof text);
        return text;
    }
    // Taking the focus starts the gesture, and selecting everything makes the typed text replace
    // the old one instead of adding to it.
    void SelectAllAndType(Tovik::GUI::Widgets::CTextEditBoxBase& box, const char* text) {
        Focus(box);
        box.SelectAll();
        driver.TypeText(text);
    }
    void Enter(Tovik::GUI::CWidget& box) {
        // Sent, not posted, so the box has handled Enter when this returns and the result can be
        // checked at once.
        Win::SendMessageW(box.GetHandle(), Win::WM_CHAR, u'\r', 0);
    }

    // The order matters on destruction, which runs backwards: the log goes first, then the boxes,
    // and last the string and the parameter they are bound to.
    CCaptureString string{"abc"};
    CEditBoxParam param{3};
    CGUISysStringEditBox stringBox{&string};
    CGUISysParamTextEditBox paramBox{&param};
    Tovik::GUI::Widgets::CButton other;
    CEventLog log;
};

TEST_F(GUISysEditBoxes, TheStringBoxWritesEveryKeystrokeWithinOneGesturePerFocus) {
    CreateAll();
    EXPECT_EQ(Text(stringBox), "abc");
    EXPECT_EQ(stringBox.GetSize().width, 75);
    EXPECT_EQ(stringBox.GetSize().height, 23);
    SelectAllAndType(stringBox, "xy");
    EXPECT_STREQ(string.GetValue(), "xy");
    // The model's refresh finds its own text and leaves the control alone.
    EXPECT_EQ(Text(stringBox), "xy");
    Focus(other);
    // Two characters give two writes, "x" and then "xy", inside the one gesture that lasts from
    // focus to focus loss.
    EXPECT_EQ(log.Take(), "string-begin string string string-end");
}

TEST_F(GUISysEditBoxes, TheParamBoxWritesOnlyOnEnterOrFocusLossAndOnlyWhenTyped) {
    CreateAll();
    EXPECT_EQ(Text(paramBox), "3");
    Focus(paramBox);
    Focus(other); // no typing: nothing written
    EXPECT_EQ(log.Take(), "param-begin param-end");

    SelectAllAndType(paramBox, "7");
    // The 7 stands in the control only; the parameter gets it with the focus change below.
    EXPECT_EQ(param.GetValue(), 3);
    Focus(other);
    EXPECT_EQ(param.GetValue(), 7);
    EXPECT_EQ(log.Take(), "param-begin param param-end");

    // Enter twice: one write, two Enter events, the gesture restarted each time.
    SelectAllAndType(paramBox, "5");
    Enter(paramBox);
    Enter(paramBox);
    EXPECT_EQ(param.GetValue(), 5);
    // The focus gives the first begin. The first Enter writes 5, ends that gesture, starts a new
    // one and then raises its event; the second does the same without a write, as nothing was
    // typed since. The last gesture is still open because the box keeps the focus.
    EXPECT_EQ(log.Take(), "param-begin param param-end param-begin enter param-end "
                          "param-begin enter");
}

TEST_F(GUISysEditBoxes, TheParamBoxShowsWhatTheParameterTook) {
    CreateAll();
    struct Case {
        const char* typed;
        double value;
        const char* shown;
    };
    // The rows share one parameter and build on each other: "abc" expects 10 because the row
    // before it left 10 there.
    const Case cases[] = {
        {"12", 10, "10"},  // limited to the range
        {"abc", 10, "10"}, // not a value: the parameter's text comes back
        {"4", 4, "4"},
    };
    for (const Case& c : cases) {
        SelectAllAndType(paramBox, c.typed);
        Enter(paramBox);
        EXPECT_EQ(param.GetValue(), c.value) << c.typed;
        EXPECT_EQ(Text(paramBox), c.shown) << c.typed;
    }
}

// A paste, a cut or a drop is an edit like typing: without live update it is written on commit.
TEST_F(GUISysEditBoxes, PastedTextIsWrittenOnCommitWithoutLiveUpdate) {
    // Switches the string box from writing at each edit to writing on commit, as the parameter box
    // does.
    stringBox.SetChangeOnType(false);
    CreateAll();
    for (Tovik::GUI::Widgets::CTextEditBoxBase* box :
         {static_cast<Tovik::GUI::Widgets::CTextEditBoxBase*>(&stringBox),
          static_cast<Tovik::GUI::Widgets::CTextEditBoxBase*>(&paramBox)}) {
        Focus(*box);
        box->SelectAll();
        // EM_REPLACESEL changes the text without any key message, so the edit has to be noticed
        // from the control's change and not from typing.
        Win::SendMessageW(box->GetHandle(), Win::EM_REPLACESEL, 0,
                          reinterpret_cast<Win::LPARAM>(u"9"));
    }
    EXPECT_STREQ(string.GetValue(), "9"); // when the focus moved on to the param box
    // The parameter box still has the focus here, so its 9 is not committed yet.
    EXPECT_EQ(param.GetValue(), 3);
    Focus(other);
    EXPECT_EQ(param.GetValue(), 9);
    Focus(stringBox);
    stringBox.SelectAll();
    Win::SendMessageW(stringBox.GetHandle(), Win::EM_REPLACESEL, 0,
                      reinterpret_cast<Win::LPARAM>(u"8"));
    // The new 8 waits in the control until Enter, and the string keeps the 9 from before.
    EXPECT_STREQ(string.GetValue(), "9");
    Enter(stringBox);
    EXPECT_STREQ(string.GetValue(), "8");
}

TEST_F(GUISysEditBoxes, ABoxWithoutObjectShowsNothingAndWritesNowhere) {
    CGUISysStringEditBox lone;
    CGUISysParamTextEditBox loneParam;
    Create(lone);
    Create(loneParam, {10, 40});
    EXPECT_EQ(Text(lone), "");
    EXPECT_EQ(Text(loneParam), "");
    Focus(lone);
    driver.TypeText("q");
    Focus(loneParam);
    driver.TypeText("1");
    Enter(loneParam);
    // The fixture's string and parameter are still being logged, so this also shows that the
    // unbound boxes did not reach them.
    EXPECT_EQ(log.Take(), "");
}

} // namespace
