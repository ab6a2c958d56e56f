/*
 * Drives child widgets in a real top-level window with simulated mouse, keyboard and paint traffic
 * and checks what reaches the widget, its parent and the screen. The fixture supplies the top
 * window and its adapter as the parent; Create places a widget and makes its window; the driver
 * then plays the input or captures the picture. Widgets record the calls to their mouse target and
 * the number of their draws, while messages to plain test windows are watched through
 * CurrentHandler. Handlers and callbacks mostly refer to locals of the test, so the order in which
 * those locals are declared matters.
 */
#include "gui/widgets/Widget.h"

#include "ChildWidgetSupport.h"
#include "gui/widgets/WidgetAdapter.h"
#include "gui/windows/WindowFunctions.h"
#include "support/HeapBytes.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace WidgetTest;
using namespace Tovik::GUI;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Button = Win::CTestDriver::EButton;
using Calls = std::vector<std::string>;

// A top-level test window and its adapter, in which the tests create their widgets.
class CWidgetTest : public CFixture {
protected:
    CWidgetTest() {
        // The window is visible from the start, because the tests click into it and capture what
        // it shows.
        top = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 300, 200);
        host = GetWidgetOrAdapter(top);
    }
    ~CWidgetTest() override { Win::DestroyWindow(top); }

    static void Create(CChildWidget& widget, IWidget& parent, C2DPoint position = {10, 10},
                       C2DSize size = {100, 60}) {
        // Position and size are set before the window exists, so the creation itself has to apply
        // them.
        widget.SetPosition(position);
        widget.SetSize(size);
        // A failed ASSERT leaves only this helper, not the test that called it; the caller goes on
        // with a widget that has no window.
        ASSERT_TRUE(widget.CreateSystemObject(parent));
    }

    static std::string ClassOf(Win::HWND window) {
        // The buffer starts as zeros, so a failed call gives an empty string; a name longer than
        // 255 characters is cut.
        char name[256] = {};
        Win::GetClassNameA(window, name, sizeof name);
        return name;
    }

    Win::HWND top = nullptr;
    IWidget* host = nullptr;
};

TEST_F(CWidgetTest, CreatesItsChildWindowWhereItWasPlaced) {
    CChildWidget widget;
    // Visibility and the disabled state are set while there is no window yet and must turn up in
    // the styles of the window created next.
    widget.SetVisible(true);
    widget.SetEnabled(false);
    Create(widget, *host, {12, 8}, {90, 40});
    Win::HWND window = widget.GetHandle();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Win::GetParent(window), top);
    EXPECT_EQ(GetWidgetBaseOfWindow(window), &widget);
    EXPECT_TRUE(HasWindowStyle(window, Win::WS_CHILD | Win::WS_CLIPSIBLINGS | Win::WS_VISIBLE |
                                           Win::WS_DISABLED));
    EXPECT_FALSE(HasWindowStyle(window, Win::WS_CLIPCHILDREN));
    EXPECT_EQ(widget.GetPosition(), (C2DPoint{12, 8}));
    EXPECT_EQ(widget.GetSize(), (C2DSize{90, 40}));
    // The content takes over the widget's size as well, not only the window.
    EXPECT_EQ(widget.content.GetSize(), (C2DSize{90, 40}));
    EXPECT_EQ(Win::GetWindow(top, Win::GW_CHILD), window);

    // A second creation replaces the window.
    ASSERT_TRUE(widget.CreateSystemObject(*host));
    EXPECT_NE(widget.GetHandle(), window);
    EXPECT_FALSE(Win::IsWindow(window));
}

TEST_F(CWidgetTest, KeepsChildWindowClassesOfDifferentStylesApart) {
    CChildWidget plain;
    CChildWidget ownDC;
    ownDC.classStyle = Win::CS_OWNDC;
    CChildWidget doubleClicks;
    doubleClicks.doubleClicks = true;
    // The class-style widget comes first, so a name shared with the plain one would give the
    // plain one its own device context.
    Create(ownDC, *host);
    Create(plain, *host);
    Create(doubleClicks, *host);
    EXPECT_NE(ClassOf(plain.GetHandle()), ClassOf(ownDC.GetHandle()));
    EXPECT_NE(ClassOf(plain.GetHandle()), ClassOf(doubleClicks.GetHandle()));
    EXPECT_NE(ClassOf(plain.GetHandle()).find("::_Tovik_GUI_ChildWindowClass64_"),
              std::string::npos);

    // A window of a class with CS_OWNDC keeps one device context for its whole life, so asking
    // twice gives the same handle. The plain window is expected to get a different one the second
    // time.
    auto keepsItsDC = [](Win::HWND window) {
        Win::HDC first = Win::GetDC(window);
        Win::ReleaseDC(window, first);
        Win::HDC second = Win::GetDC(window);
        Win::ReleaseDC(window, second);
        return first == second;
    };
    EXPECT_TRUE(keepsItsDC(ownDC.GetHandle()));
    EXPECT_FALSE(keepsItsDC(plain.GetHandle()));
}

TEST_F(CWidgetTest, ClicksReachTheMouseTarget) {
    // Each case gets a fresh widget. The expected list is the full sequence of calls, so an extra
    // or missing call fails as well as a wrong order.
    struct SCase {
        const char* name;
        bool doubleClicks;
        std::function<void(Win::CTestDriver&, Win::HWND)> act;
        Calls expected;
    };
    const std::vector<SCase> cases = {
        {"click",
         false,
         [](auto& d, Win::HWND w) {
             d.Click(w, {5, 5});
         },
         {"Enter", "LeftDown", "LeftUp", "LeftClick"}},
        {"right click",
         false,
         [](auto& d, Win::HWND w) {
             d.Click(w, {5, 5}, Button::Right);
         },
         {"Enter", "RightDown", "RightUp", "RightClick"}},
        {"release without press",
         false,
         [this](auto& d, Win::HWND w) {
             // The button goes down over the top window, outside the widget that ends at (110,
             // 70). The widget sees only the release and must not make a click of it.
             d.MoveTo(top, {200, 150});
             d.Press();
             d.MoveTo(w, {5, 5});
             d.Release();
         },
         {"Enter", "LeftUp"}},
        {"double click",
         true,
         [](auto& d, Win::HWND w) {
             // With double clicks switched on, the second press arrives as a double click:
             // LeftDouble takes the place of LeftDown, and no second LeftClick follows the
             // release.
             d.DoubleClick(w, {5, 5});
         },
         {"Enter", "LeftDown", "LeftUp", "LeftClick", "LeftDouble", "LeftUp"}},
        {"double click without the class",
         false,
         [](auto& d, Win::HWND w) {
             // The same input to a window class without double clicks is just two ordinary clicks.
             d.DoubleClick(w, {5, 5});
         },
         {"Enter", "LeftDown", "LeftUp", "LeftClick", "LeftDown", "LeftUp", "LeftClick"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CChildWidget widget;
        widget.doubleClicks = c.doubleClicks;
        Create(widget, *host);
        // The pointer is parked outside the widget and the pending messages are handled before the
        // record is cleared, so each case starts with its own Enter.
        driver.MoveTo(top, {250, 180});
        driver.Pump();
        widget.mouse.calls.clear();
        c.act(driver, widget.GetHandle());
        EXPECT_EQ(widget.mouse.calls, c.expected);
        // Whatever the case did, the capture has to be given back at its end.
        EXPECT_EQ(Win::GetCapture(), nullptr);
        // A second passes on the test clock, so that the next case's first click is not taken as
        // the second half of a double click.
        driver.AdvanceTime(1000);
    }
}

TEST_F(CWidgetTest, APressCapturesTheMouseUntilTheLastButtonGoesUp) {
    CChildWidget widget;
    Create(widget, *host);
    driver.MoveTo(widget.GetHandle(), {5, 5});
    driver.Press(Button::Middle);
    EXPECT_EQ(Win::GetCapture(), widget.GetHandle());
    EXPECT_EQ(widget.mouse.calls, (Calls{"Enter"})); // no target operation for the middle button
    driver.Press(Button::Left);
    // The left button is still down here, so releasing the middle one must not end the capture.
    driver.Release(Button::Middle);
    EXPECT_EQ(Win::GetCapture(), widget.GetHandle());
    driver.Release(Button::Left);
    EXPECT_EQ(Win::GetCapture(), nullptr);

    // A widget with the native mouse target leaves the capture to the window's own procedure.
    CChildWidget native;
    // With its own targets switched off, the widget has the native mouse target.
    native.ownTargets = false;
    Create(native, *host, {150, 10});
    driver.MoveTo(native.GetHandle(), {5, 5});
    driver.Press(Button::Middle);
    EXPECT_EQ(Win::GetCapture(), nullptr);
    driver.Release(Button::Middle);
}

TEST_F(CWidgetTest, APressDraggedOutKeepsTheMouseOverUntilTheRelease) {
    CChildWidget widget;
    Create(widget, *host);
    driver.MoveTo(widget.GetHandle(), {5, 5});
    driver.Press();
    EXPECT_TRUE(widget.IsMouseOver());
    // The point lies outside the widget, which covers x 10 to 110 and y 10 to 70. The capture from
    // the press keeps the widget counted as under the mouse.
    driver.MoveTo(top, {250, 150});
    EXPECT_TRUE(widget.IsMouseOver());
    driver.Release();
    // The leaving is noticed only once the messages that follow the release have been handled.
    driver.Pump();
    EXPECT_FALSE(widget.IsMouseOver());
    // The click is reported even though the button went up outside the widget, and Leave comes
    // after it.
    EXPECT_EQ(widget.mouse.calls, (Calls{"Enter", "LeftDown", "LeftUp", "LeftClick", "Leave"}));
}

TEST_F(CWidgetTest, PaintsItsContentIntoItsWindow) {
    CChildWidget widget;
    Create(widget, *host, {10, 10}, {40, 30});
    const Win::CImage image = driver.CaptureWindow(top);
    EXPECT_EQ(image.GetPixel(20, 20), 0xFF0000FFu);
    // Placed at (10, 10) with 40 x 30, the widget covers x 10 to 49 and y 10 to 39. This is its
    // last pixel, and (50, 40) below is the first one beyond its corner.
    EXPECT_EQ(image.GetPixel(49, 39), 0xFF0000FFu);
    EXPECT_NE(image.GetPixel(50, 40), 0xFF0000FFu);
    EXPECT_GE(widget.content.draws, 1);
}

TEST_F(CWidgetTest, AHalfTransparentWidgetLetsClicksOutsideItsShapeThrough) {
    int belowClicks = 0;
    CurrentHandler() = [&](Win::HWND hwnd, Win::UINT message, Win::WPARAM, Win::LPARAM,
                           Win::LRESULT&) {
        if (hwnd == top && message == Win::WM_LBUTTONDOWN)
            ++belowClicks;
        return false;
    };
    CChildWidget widget;
    // The shape is smaller than the window of 100 x 60, so a point such as (50, 40) is inside the
    // window but outside the shape.
    widget.content.shape = C2DRectangle(0, 0, 20, 20);
    widget.SetOpacity(0.5f);
    Create(widget, *host);
    EXPECT_TRUE(widget.IsTransparent());

    driver.Click(widget.GetHandle(), {50, 40});
    // The press went to the window beneath, and the widget's own record stays empty: it does not
    // even get an Enter.
    EXPECT_EQ(belowClicks, 1);
    EXPECT_EQ(widget.mouse.calls, Calls{});
    driver.Click(widget.GetHandle(), {5, 5});
    // Unchanged, because a click inside the shape stops at the widget.
    EXPECT_EQ(belowClicks, 1);
    EXPECT_EQ(widget.mouse.calls, (Calls{"Enter", "LeftDown", "LeftUp", "LeftClick"}));

    // An opaque widget takes every click.
    widget.SetOpacity(1.0f);
    EXPECT_FALSE(widget.IsTransparent());
    driver.Click(widget.GetHandle(), {50, 40});
    EXPECT_EQ(belowClicks, 1);
}

TEST_F(CWidgetTest, AnswersEraseBackgroundItselfWhenItHasContent) {
    CChildWidget widget;
    Create(widget, *host);
    Win::HDC hdc = Win::GetDC(widget.GetHandle());
    // Taken as a starting point, so that draws from before this line do not matter.
    const int draws = widget.content.draws;
    EXPECT_EQ(Win::SendMessageW(widget.GetHandle(), Win::WM_ERASEBKGND,
                                reinterpret_cast<Win::WPARAM>(hdc), 0),
              1);
    // The answer 1 tells Windows that the background is done, although nothing was drawn: the
    // content covers it when it is painted.
    EXPECT_EQ(widget.content.draws, draws);
    // With erase painting the content is drawn into the erased device context.
    widget.SetWidgetFlag(true);
    EXPECT_EQ(Win::SendMessageW(widget.GetHandle(), Win::WM_ERASEBKGND,
                                reinterpret_cast<Win::WPARAM>(hdc), 0),
              1);
    EXPECT_EQ(widget.content.draws, draws + 1);
    Win::ReleaseDC(widget.GetHandle(), hdc);
}

TEST_F(CWidgetTest, PassesUnwantedKeysOnToItsParent) {
    struct SCase {
        // The message list in each case is what the top window should see of the pressed key, in
        // order.
        const char* name;
        int vk;
        unsigned modifiers;
        bool wantsCharacters;
        std::vector<Win::UINT> atParent;
    };
    const std::vector<SCase> cases = {
        {"letter", 'A', 0, false, {Win::WM_KEYDOWN, Win::WM_KEYUP}},
        {"letter typed here", 'A', 0, true, {Win::WM_KEYUP}},
        {"system key", Win::VK_F10, 0, false, {}},
        {"arrow", Win::VK_LEFT, 0, true, {Win::WM_KEYDOWN, Win::WM_KEYUP}},
        {"with Alt", 'A', Win::CTestDriver::kAlt, false, {}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Win::UINT> atParent;
        CurrentHandler() = [&](Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam, Win::LPARAM,
                               Win::LRESULT&) {
            // The range also takes in WM_CHAR, but that carries the character and not the key: 'a'
            // is 0x61 while the key 'A' is 0x41, so it is filtered out. The system key messages
            // are in the range too, so an empty expected list really shows that they were not
            // passed on.
            if (hwnd == top && message >= Win::WM_KEYDOWN && message <= Win::WM_SYSKEYUP &&
                static_cast<int>(wParam) == c.vk)
                atParent.push_back(message);
            return false;
        };
        CChildWidget widget;
        // A widget that wants the character also uses up the key press that produces it, so only
        // the release goes to the parent. An arrow key produces no character, and both of its
        // messages go on in spite of this setting.
        widget.keyboard.wants = [&](const IKeyEvent& key) {
            return c.wantsCharacters && key.GetNativeEvent()->GetMessage() == Win::WM_CHAR;
        };
        Create(widget, *host);
        // Key messages go to the window with the focus, so the widget needs it before the key is
        // pressed.
        widget.SetFocus(true);
        driver.PressKey(c.vk, c.modifiers);
        EXPECT_EQ(atParent, c.atParent);
    }
}

TEST_F(CWidgetTest, BufferedPaintingDrawsOnlyWhatWasInvalidated) {
    // 1: a device-dependent off-screen, 2: a 24-bit bitmap.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        CChildWidget widget;
        std::vector<C2DRectangle> clips;
        widget.content.draw = [&](Tovik::Graphics::IDrawSurface& surface) {
            // The clip is what the widget asks its content to draw, so the list records both how
            // often and where drawing took place. The fill itself always covers the whole widget
            // and relies on that clip.
            const auto clip = surface.GetClipping().GetClipExtents();
            clips.emplace_back(static_cast<int>(clip.x), static_cast<int>(clip.y),
                               static_cast<int>(clip.width), static_cast<int>(clip.height));
            surface.GetSource().SetRGB(0, 0, 1);
            surface.FillRectangle(C2DRectangle(0, 0, 100, 60));
        };
        widget.SetDoubleBuffered(mode);
        Create(widget, *host);
        driver.CaptureWindow(top);
        // An ASSERT, because the element is read in the next line; the first painting has to fill
        // the whole buffer.
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(clips[0], C2DRectangle(0, 0, 100, 60));

        // Another window across the widget: the widget shows again from its buffer, undrawn.
        CurrentHandler() = [this](Win::HWND hwnd, Win::UINT message, Win::WPARAM, Win::LPARAM,
                                  Win::LRESULT&) {
            // The top window keeps its default painting; the handler fills the covering window.
            if (hwnd == top || message != Win::WM_PAINT)
                return false;
            Win::PAINTSTRUCT paint{};
            // BeginPaint also marks the area as painted. Without it Windows would go on sending
            // WM_PAINT for the same area.
            Win::HDC hdc = Win::BeginPaint(hwnd, &paint);
            Win::HBRUSH red = Win::CreateSolidBrush(0x0000FF);
            Win::FillRect(hdc, &paint.rcPaint, red);
            Win::DeleteObject(red);
            Win::EndPaint(hwnd, &paint);
            return true;
        };
        Win::HWND cover = CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE, 20, 20, 50, 30, top);
        // Puts the cover above the widget. It spans x 20 to 70 and y 20 to 50 and so hides the
        // pixel (40, 40) that is read below.
        Win::SetWindowPos(cover, Win::HWND_TOP, 0, 0, 0, 0, Win::SWP_NOMOVE | Win::SWP_NOSIZE);
        driver.CaptureWindow(top);
        EXPECT_EQ(driver.CaptureWindow(top).GetPixel(40, 40), 0xFFFF0000u);
        // The new place, from (200, 120) to (250, 150), is clear of the widget, so the covered
        // part has to be shown again.
        Win::MoveWindow(cover, 200, 120, 50, 30, Win::TRUE);
        const Win::CImage uncovered = driver.CaptureWindow(top);
        Win::DestroyWindow(cover);
        // Still one draw, although the pixel is blue again: the picture came from the buffer.
        EXPECT_EQ(clips.size(), 1u);
        EXPECT_EQ(uncovered.GetPixel(40, 40), 0xFF0000FFu);

        // Only this rectangle may be drawn anew, so the recorded clip must equal it exactly.
        widget.Redraw(C2DRectangle(5, 6, 10, 12), false);
        driver.CaptureWindow(top);
        ASSERT_EQ(clips.size(), 2u);
        EXPECT_EQ(clips[1], C2DRectangle(5, 6, 10, 12));

        // Without buffer every paint draws.
        widget.SetDoubleBuffered(0);
        // Everything is invalidated, and with no buffer to copy from the content has to draw a
        // third time.
        widget.InvalidateAll();
        driver.CaptureWindow(top);
        EXPECT_EQ(clips.size(), 3u);
    }
}

TEST_F(CWidgetTest, ABufferedWidgetLargerThanAScreenPaintsWithoutABuffer) {
    // A skin can lay a widget out at 16000 x 16000: its buffer would take most of a gigabyte.
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        CChildWidget widget;
        int draws = 0;
        widget.content.draw = [&](Tovik::Graphics::IDrawSurface& surface) {
            ++draws;
            surface.GetSource().SetRGB(0, 0, 1);
            surface.FillRectangle(C2DRectangle(0, 0, 16000, 16000));
        };
        widget.SetDoubleBuffered(mode);
        // Taken before the window is created, so that a buffer made at any point from creation to
        // painting counts in the difference.
        const long long before = Tovik::Testing::LiveHeapBytes();
        Create(widget, *host, {10, 10}, {16000, 16000});
        EXPECT_EQ(driver.CaptureWindow(top).GetPixel(40, 40), 0xFF0000FFu);
        // A 32-bit buffer would need 16000 * 16000 * 4 = 1,024,000,000 bytes, far above this limit
        // of 67,108,864.
        EXPECT_LT(Tovik::Testing::LiveHeapBytes() - before, 64ll << 20);
        EXPECT_EQ(draws, 1);
        // Shrunk to a screen's size, it is buffered again and shows its content from there.
        Win::MoveWindow(widget.GetHandle(), 10, 10, 100, 60, Win::TRUE);
        EXPECT_EQ(driver.CaptureWindow(top).GetPixel(40, 40), 0xFF0000FFu);
        // The change of size brings exactly one more draw.
        EXPECT_EQ(draws, 2);
    }
}

TEST_F(CWidgetTest, CreatesAStandardControl) {
    // A widget around a system control: it overrides only the creation and passes the class name,
    // the caption and the styles on to CreateNativeControl.
    class CButton : public CWidget {
    public:
        bool CreateSystemObject(IWidget& parent) override {
            return CreateNativeControl(0, "Button", "Press", Win::WS_CHILD | Win::BS_PUSHBUTTON,
                                       &parent);
        }
    } button;
    button.SetPosition({20, 30});
    button.SetSize({80, 24});
    ASSERT_TRUE(button.CreateSystemObject(*host));
    EXPECT_EQ(ClassOf(button.GetHandle()), "Button");
    EXPECT_EQ(GetWidgetBaseOfWindow(button.GetHandle()), &button);
    EXPECT_EQ(button.GetPosition(), (C2DPoint{20, 30}));
    // The styles passed to the creation did not include WS_VISIBLE, so it was added from the
    // widget's own state.
    EXPECT_TRUE(HasWindowStyle(button.GetHandle(), Win::WS_VISIBLE));

    // The control keeps its own behaviour: its click reaches its parent as a command.
    int commands = 0;
    CurrentHandler() = [&](Win::HWND hwnd, Win::UINT message, Win::WPARAM, Win::LPARAM,
                           Win::LRESULT&) {
        // The comparison gives 0 or 1, so the sum counts the commands that reach the top window.
        commands += hwnd == top && message == Win::WM_COMMAND;
        return false;
    };
    driver.Click(button.GetHandle(), {10, 10});
    EXPECT_EQ(commands, 1);
    // The button's window goes after this body: its messages must not reach the handler's locals.
    CurrentHandler() = nullptr;
}

TEST_F(CWidgetTest, AMovedWidgetUncoversItsParentWidget) {
    CChildWidget parent;
    // A red parent under a blue child lets one pixel tell which of the two is on top.
    parent.content.red = 1;
    parent.content.blue = 0;
    Create(parent, *host, {0, 0}, {200, 120});
    CChildWidget child;
    Create(child, parent, {10, 10}, {40, 30});
    EXPECT_EQ(driver.CaptureWindow(parent.GetHandle()).GetPixel(20, 20), 0xFF0000FFu);

    // The window moves without redrawing: the widgets redraw what it left and where it went.
    child.SetPosition({100, 60});
    const Win::CImage moved = driver.CaptureWindow(parent.GetHandle());
    // This point was in the child's old place and is now the parent's again; the child has moved
    // to x 100 to 140 and y 60 to 90.
    EXPECT_EQ(moved.GetPixel(20, 20), 0xFFFF0000u);
    EXPECT_EQ(moved.GetPixel(110, 70), 0xFF0000FFu);

    child.SetSize({20, 20});
    const Win::CImage shrunk = driver.CaptureWindow(parent.GetHandle());
    // The point was inside the child before it shrank. Now the child ends at (120, 80), so the
    // parent has to show here.
    EXPECT_EQ(shrunk.GetPixel(130, 85), 0xFFFF0000u);
    EXPECT_EQ(shrunk.GetPixel(110, 70), 0xFF0000FFu);
}

// The parent receives a command from its button and sends it back to the button as a reflected
// message. The button's answer has to travel all the way back to the sender of the original
// message.
TEST_F(CWidgetTest, KeepsTheAnswerOfAControlANotificationWasReflectedTo) {
    class CAnsweringButton : public CWidget {
    public:
        bool CreateSystemObject(IWidget& parent) override {
            return CreateNativeControl(0, "Button", "", Win::WS_CHILD, &parent);
        }
        void ProcessNativeEvent(INativeEvent& event) override {
            // The reflected message has the original number plus a base, which sets it apart from
            // a WM_COMMAND sent to the button itself. Every other message must go to the base
            // class, or the control would lose its normal handling.
            if (event.GetMessage() == kReflectedMessageBase + Win::WM_COMMAND)
                event.SetResult(42);
            else
                CWidget::ProcessNativeEvent(event);
        }
    } button;
    // Declared after the button, so it is destroyed first: its window takes the button's window
    // with it while the button object still exists.
    CChildWidget parent;
    Create(parent, *host);
    ASSERT_TRUE(button.CreateSystemObject(parent));
    EXPECT_EQ(Win::SendMessageW(parent.GetHandle(), Win::WM_COMMAND, 0,
                                reinterpret_cast<Win::LPARAM>(button.GetHandle())),
              42);
}

} // namespace
