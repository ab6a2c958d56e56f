#include "gui/controls/TextEditBox.h"

#include "ControlTestSupport.h"
#include "core/Command.h"
#include "datamodel/capture/CaptureText.h"
#include "gui/controls/Button.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ControlTest;
using Tovik::GUI::Widgets::CTextEditBoxBase;

// An edit box bound to a text whose writes, gestures and enter events are logged, with a push
// button beside it to take the focus away.
class TextEditBox : public CControlFixture {
protected:
    TextEditBox() {
        value.GetValueChangedEvent().AppendListener(&written);
        value.GetBeginCaptureEvent().AppendListener(&begun);
        value.GetEndCaptureEvent().AppendListener(&ended);
        box.GetEnterEvent().AppendListener(&entered);
    }
    ~TextEditBox() override {
        box.GetEnterEvent().RemoveListener(&entered);
        value.GetValueChangedEvent().RemoveListener(&written);
        value.GetBeginCaptureEvent().RemoveListener(&begun);
        value.GetEndCaptureEvent().RemoveListener(&ended);
    }
    void SetUp() override { MakeParent(); }
    void CreateAndFocus() {
        Create(box);
        Create(other, {100, 10});
        Focus(box);
    }
    std::string WindowText() {
        char text[64] = {};
        Win::GetWindowTextA(box.GetHandle(), text, sizeof text);
        return text;
    }
    void SendChar(char16_t character) {
        Win::SendMessageW(box.GetHandle(), Win::WM_CHAR, character, 0);
    }

    Log log;
    Tovik::DataModel::CCaptureText value{"start"};
    CTextEditBoxBase box{value};
    Tovik::GUI::Widgets::CButton other;
    CLogCommand written{log, "write"};
    CLogCommand begun{log, "begin"};
    CLogCommand ended{log, "end"};
    CLogCommand entered{log, "enter"};
};

TEST_F(TextEditBox, ShowsTheValueAndWritesEachEditWithChangeOnType) {
    CreateAndFocus();
    EXPECT_EQ(WindowText(), "start");
    EXPECT_EQ(box.GetSize().width, 75);
    EXPECT_TRUE(box.IsTabStop());
    EXPECT_EQ(log, (Log{"begin"}));
    EXPECT_TRUE(value.IsCapturing());

    log.clear();
    Win::SendMessageW(box.GetHandle(), Win::EM_SETSEL, 0, -1);
    driver.TypeText("ab");
    EXPECT_STREQ(value.GetValue(), "ab");
    EXPECT_EQ(log, (Log{"write", "write"}));

    log.clear();
    Focus(other);
    EXPECT_STREQ(value.GetValue(), "ab");
    EXPECT_FALSE(value.IsCapturing());
    EXPECT_EQ(log.back(), "end");
}

TEST_F(TextEditBox, WithoutChangeOnTypeWritesOnEnterOrFocusLossOnlyWhenEdited) {
    box.SetChangeOnType(false);
    CreateAndFocus();
    log.clear();
    driver.TypeText("x");
    EXPECT_STREQ(value.GetValue(), "start");
    // The box still shows the edit after a refresh.
    box.InvalidateAll();
    EXPECT_EQ(WindowText(), "xstart");

    SendChar(u'\r');
    EXPECT_STREQ(value.GetValue(), "xstart");
    EXPECT_EQ(log, (Log{"write", "end", "begin", "enter"}));

    // Nothing typed: no write, but the gesture restarts and the event comes.
    log.clear();
    SendChar(u'\r');
    EXPECT_EQ(log, (Log{"end", "begin", "enter"}));

    // Ctrl+C alone is not an edit.
    log.clear();
    SendChar(3);
    Focus(other);
    EXPECT_EQ(log, (Log{"end"}));
}

TEST_F(TextEditBox, EditsThatAreNotTypedAreWrittenWhenTheFocusLeaves) {
    box.SetChangeOnType(false);
    CreateAndFocus();
    // As a drop or a paste inserts text, and a cut removes it.
    Win::SendMessageW(box.GetHandle(), Win::EM_SETSEL, 0, 2);
    Win::SendMessageW(box.GetHandle(), Win::WM_CLEAR, 0, 0);
    Win::SendMessageW(box.GetHandle(), Win::EM_REPLACESEL, 0, reinterpret_cast<Win::LPARAM>(u"re"));
    EXPECT_STREQ(value.GetValue(), "start");
    // A refresh of the box (another value listener, a repaint) keeps the edit.
    box.InvalidateAll();
    EXPECT_EQ(WindowText(), "reart");
    Focus(other);
    EXPECT_STREQ(value.GetValue(), "reart");
}

// Types, changes the value elsewhere while the box has the focus, then leaves the box.
TEST_F(TextEditBox, WithChangeOnTypeAChangeMadeElsewhereAfterTypingSurvivesLeaving) {
    CreateAndFocus();
    driver.TypeText("x");
    EXPECT_STREQ(value.GetValue(), "xstart");
    // Each edit was written as typed: the later change is the newest and is shown and kept.
    value.SetValue("elsewhere");
    EXPECT_EQ(WindowText(), "elsewhere");
    Focus(other);
    EXPECT_STREQ(value.GetValue(), "elsewhere");
}

TEST_F(TextEditBox, WithoutChangeOnTypeAnUnwrittenEditOutlivesAChangeMadeElsewhere) {
    box.SetChangeOnType(false);
    CreateAndFocus();
    driver.TypeText("x");
    value.SetValue("elsewhere");
    // The edit was never written: it stays on screen and is written when the focus leaves.
    EXPECT_EQ(WindowText(), "xstart");
    Focus(other);
    EXPECT_STREQ(value.GetValue(), "xstart");
}

TEST_F(TextEditBox, TabAndEnterCharactersNeverReachTheControl) {
    CreateAndFocus();
    SendChar(u'\t');
    SendChar(u'\r');
    EXPECT_EQ(WindowText(), "start");
}

TEST_F(TextEditBox, AValueChangedElsewhereReplacesTheTextOnlyWhenItDiffers) {
    Create(box);
    driver.Trace(box.GetHandle(), {Win::WM_SETTEXT});
    value.SetValue("other");
    EXPECT_EQ(WindowText(), "other");
    value.SetValue("other");
    EXPECT_EQ(CountSent(driver.TakeTrace(), box.GetHandle(), Win::WM_SETTEXT), 1);
    driver.StopTrace();
}

TEST_F(TextEditBox, PaintsWithItsBackgroundColourAndABrushMadeAgainAfterEachPaint) {
    box.SetShowEdges(false);
    box.SetBackgroundColor(0x0000FF); // red
    box.SetTextBackgroundColor(0x0000FF);
    Create(box);
    value.SetValue("");
    EXPECT_EQ(driver.CaptureWindow(box.GetHandle()).GetPixel(60, 12), 0xFFFF0000u);
    box.SetBackgroundColor(0xFF0000); // blue
    EXPECT_EQ(driver.CaptureWindow(box.GetHandle()).GetPixel(60, 12), 0xFF0000FFu);

    // The brush answered to the colour messages is given back after each paint.
    const auto brush = [&] {
        return reinterpret_cast<Win::HGDIOBJ>(
            Win::SendMessageW(parent.GetHandle(), Win::WM_CTLCOLOREDIT, 0,
                              reinterpret_cast<Win::LPARAM>(box.GetHandle())));
    };
    const Win::HGDIOBJ before = brush();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(brush(), before);
    box.InvalidateAll();
    driver.CaptureWindow(box.GetHandle());
    // Gone already: deleting it again fails.
    EXPECT_FALSE(Win::DeleteObject(before));
    // A colour message for another control is not answered.
    EXPECT_EQ(Win::SendMessageW(parent.GetHandle(), Win::WM_CTLCOLOREDIT, 0,
                                reinterpret_cast<Win::LPARAM>(top)),
              0);
}

} // namespace
