/*
 * Creates the framework's top-level windows and checks the system window they produce, the owners
 * they accept, and how they handle content widgets, default buttons and keys. The first tests read
 * class names and styles back from the system; the later ones send keys through the driver or
 * directly and look at what the window, its owner or a listener received. Create makes the system
 * window and DestroySystemObject ends it, while the C++ object and its content live on until the
 * object itself is destroyed. Settings made before Create, such as size or the disabled state,
 * have to show in the new window.
 */
#include "gui/windows/FrameWindow.h"
#include "gui/windows/NullWindow.h"

#include "../widgets/ChildWidgetSupport.h"
#include "gui/input/Win32Events.h"
#include "gui/windows/WindowState.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace GuiTest;
using namespace Tovik::GUI;

Win::DWORD StyleOf(Win::HWND window) {
    return static_cast<Win::DWORD>(Win::GetWindowLongPtrW(window, Win::GWL_STYLE));
}

std::string ClassOf(Win::HWND window) {
    char name[256] = {};
    Win::GetClassNameA(window, name, sizeof name);
    return name;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The length is checked first, because the subtraction below is unsigned: with a shorter text
    // it would wrap to a huge position and compare would throw.
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class CWindowClassesTest : public CFixture {};

TEST_F(CWindowClassesTest, GenericWindowFlagsChooseClassAndStyles) {
    // One combination of flags with the style bits that must be set, the bits that must be clear,
    // the expected tool window bit and the end of the class name. Bits in neither mask are left
    // open.
    struct SCase {
        unsigned flags;
        Win::DWORD styleSet;
        Win::DWORD styleClear;
        Win::DWORD exStyle;
        const char* classEnd;
    };
    const SCase cases[] = {
        {0, Win::WS_POPUP | Win::WS_BORDER | Win::WS_CLIPCHILDREN,
         Win::WS_SYSMENU | Win::WS_THICKFRAME | Win::WS_MINIMIZEBOX | Win::WS_MAXIMIZEBOX, 0,
         "_Tovik_GUI_GenericWindowClass_NoClose"},
        {0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x80,
         Win::WS_SYSMENU | Win::WS_MINIMIZEBOX | Win::WS_MAXIMIZEBOX | Win::WS_BORDER |
             Win::WS_THICKFRAME | Win::WS_CLIPCHILDREN,
         Win::WS_POPUP, 0, "_Tovik_GUI_GenericWindowClass_"},
        {0x8 | 0x40, Win::WS_POPUP, Win::WS_BORDER, Win::WS_EX_TOOLWINDOW,
         "_Tovik_GUI_GenericWindowClass_NoClose"},
    };
    for (const SCase& c : cases) {
        CGenericWindow window;
        window.m_flags = c.flags;
        window.SetSize({200, 100});
        ASSERT_TRUE(window.Create(nullptr));
        Win::HWND handle = window.GetHandle();
        // Masking and then comparing with the mask itself demands every bit of it; a plain
        // non-zero test would pass with just one. The line after it demands that no bit of the
        // second mask is set.
        EXPECT_EQ(StyleOf(handle) & c.styleSet, c.styleSet) << c.flags;
        EXPECT_EQ(StyleOf(handle) & c.styleClear, 0u) << c.flags;
        // Only the tool window bit is compared, so other extended styles may be present. The cases
        // without it expect 0.
        EXPECT_EQ(Win::GetWindowLongPtrW(handle, Win::GWL_EXSTYLE) & Win::WS_EX_TOOLWINDOW,
                  static_cast<Win::LONG_PTR>(c.exStyle))
            << c.flags;
        // Only the end is compared, since the framework puts a prefix before the class name. Here
        // the end also tells the NoClose variant from the ordinary one.
        EXPECT_TRUE(EndsWith(ClassOf(handle), c.classEnd)) << ClassOf(handle);
        window.DestroySystemObject();
    }
}

TEST_F(CWindowClassesTest, AFrameWindowIsAnOverlappedWindowAndStartsDisabledWhenAsked) {
    CFrameWindow window;
    window.SetSize({200, 100});
    // Set before there is a window, so the creation has to carry the state over.
    window.SetEnabled(false);
    ASSERT_TRUE(window.Create(nullptr));
    EXPECT_EQ(StyleOf(window.GetHandle()) & 0x2CF0000u, 0x2CF0000u);
    EXPECT_FALSE(Win::IsWindowEnabled(window.GetHandle()));
    EXPECT_TRUE(EndsWith(ClassOf(window.GetHandle()), "::_Tovik_GUI_FrameWindowClass_"));
    window.DestroySystemObject();
}

TEST_F(CWindowClassesTest, OwnersThatAreNullWindowsOrMessageOnlyWindows) {
    CNullWindow null;
    EXPECT_FALSE(null.IsVisible());
    ASSERT_TRUE(null.Create(nullptr));
    // The null window is a real system window: it has a handle, is neither visible nor a child,
    // and uses the same class name ending as a frame window.
    Win::HWND nullHandle = null.GetHandle();
    EXPECT_TRUE(IsNullWindow(nullHandle));
    EXPECT_FALSE(Win::IsWindowVisible(nullHandle));
    EXPECT_EQ(StyleOf(nullHandle) & Win::WS_CHILD, 0u);
    EXPECT_TRUE(EndsWith(ClassOf(nullHandle), "::_Tovik_GUI_FrameWindowClass_"));

    // No framework window takes a null window as owner.
    CFrameWindow frame;
    // Both kinds of window are tried with the same owner; a refusal means that Create returns
    // false and that no half-made window stays behind.
    CGenericWindow generic;
    EXPECT_FALSE(frame.Create(nullHandle));
    EXPECT_FALSE(generic.Create(nullHandle));
    EXPECT_FALSE(frame.IsCreated());
    EXPECT_FALSE(generic.IsCreated());

    // A message-only owner gives a window without owner.
    Win::HWND messageOnly = Win::CreateWindowExA(0, "Message", "", 0, 0, 0, 0, 0, Win::HWND_MESSAGE,
                                                 nullptr, nullptr, nullptr);
    ASSERT_NE(messageOnly, nullptr);
    CNullWindow second;
    ASSERT_TRUE(second.Create(messageOnly));
    // The message-only window is accepted but not kept as owner, so both the object and the system
    // report no parent.
    EXPECT_EQ(second.GetParentHandle(), nullptr);
    EXPECT_EQ(Win::GetParent(second.GetHandle()), nullptr);
    second.DestroySystemObject();
    null.DestroySystemObject();
    Win::DestroyWindow(messageOnly);
}

TEST_F(CWindowClassesTest, AWidgetCreatedInANullWindowGetsAWindowAndSizesTheHiddenWindow) {
    CNullWindow null;
    ASSERT_TRUE(null.Create(nullptr));
    // Owned, as an editor's content: it goes with the window object.
    auto* editor = new WidgetTest::CChildWidget;
    // The content gets its size before it has a window, and the hidden window is expected to take
    // that size over: 320 x 240 here, and 400 x 300 after the later change.
    editor->SetSize({320, 240});
    ASSERT_TRUE(editor->CreateInWindow(null));
    // The second argument hands the ownership to the window, which is why the test has no delete
    // for the editor.
    null.SetContentWidget(editor, true);
    ASSERT_NE(editor->GetHandle(), nullptr);
    EXPECT_EQ(Win::GetParent(editor->GetHandle()), null.GetHandle());
    EXPECT_EQ(null.GetContentWidget(), editor);
    EXPECT_EQ(null.GetClientSize(), (Tovik::Core::C2DSize{320, 240}));
    editor->SetSize({400, 300});
    EXPECT_EQ(null.GetClientSize(), (Tovik::Core::C2DSize{400, 300}));
    EXPECT_FALSE(Win::IsWindowVisible(null.GetHandle()));
    // The editor keeps its object when the system window goes, and the window lets go of it.
    null.DestroySystemObject();
    EXPECT_EQ(null.GetContentWidget(), editor);
    EXPECT_FALSE(editor->IsCreated());
}

// A push button that counts its clicks and default-look changes.
class CCountingButton : public WidgetTest::CChildWidget, public IButton {
public:
    // Keeps every call in order, so a test can tell the latest look from the earlier ones.
    void SetDefault(bool isDefault) override { defaultLooks.push_back(isDefault); }
    void Click() override { ++clicks; }
    std::vector<bool> defaultLooks;
    int clicks = 0;
};

TEST_F(CWindowClassesTest, EnterPressesTheDefaultButtonWhichTheNewWindowShowsAsDefault) {
    CCountingButton button; // outlives the window, whose manager lets go of it first
    CFrameWindow window;
    window.SetSize({300, 200});
    window.SetCloseOnEscape(true);
    // The button is made the default before the window exists, and it never gets a window of its
    // own.
    window.GetDefaultButtonManager().SetDefaultButton(&button);
    // Forgets the calls made by the setup, so that whatever is recorded from here on comes from
    // creating the window.
    button.defaultLooks.clear();
    ASSERT_TRUE(window.Create(nullptr));
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(button.defaultLooks.empty());
    EXPECT_TRUE(button.defaultLooks.back());
    // The focus is on the window itself, so the Enter key reaches the window, which then has to
    // press the button on its own.
    window.SetFocus(true);
    driver.PressKey(Win::VK_RETURN);
    EXPECT_EQ(button.clicks, 1);
    // Closing on Escape is switched on, and Enter must not set it off.
    EXPECT_TRUE(window.IsCreated());
    window.DestroySystemObject();
}

TEST_F(CWindowClassesTest, AWindowLetsGoOfItsDefaultButtonBeforeItDeletesItsContent) {
    // Held by pointer, so that the test decides when the window is destroyed.
    auto window = std::make_unique<CFrameWindow>();
    window->SetSize({300, 200});
    ASSERT_TRUE(window->Create(nullptr));
    auto* button = new CCountingButton; // the content, owned: it goes with the window
    button->SetSize({80, 24});
    ASSERT_TRUE(button->CreateInWindow(*window));
    window->SetContentWidget(button, true);
    // The manager now holds a plain pointer to a button that the window owns as well, which is
    // what makes the order of destruction matter.
    window->GetDefaultButtonManager().AddButton(button);
    window->GetDefaultButtonManager().SetDefaultButton(button);
    // The destruction is the test itself: the manager has to drop the button before the content is
    // deleted, or it would call into an object that is gone. No expectation follows; the test
    // passes by getting through this line.
    window.reset();
}

// A frame window whose keyboard target wants characters only, and records what it receives.
class CCharacterWindow : public CFrameWindow {
public:
    class CTarget : public IKeyboardTarget {
    public:
        // A character the target wants arrives here as well, so the record holds its text, such as
        // "a".
        void OnKeyDown(const IKeyEvent& event) override { keys.push_back(event.GetText()); }
        void OnKeyUp(const IKeyEvent&) override {}
        void OnHotKey(const IHotKeyEvent&) override {}
        // Only WM_CHAR is wanted. Keys that produce no character, such as the arrows, are
        // therefore refused from press to release.
        bool WantsKey(const IKeyEvent& event) override {
            return event.GetNativeEvent()->GetMessage() == Win::WM_CHAR;
        }
        void OnFocusGained(const IEvent&) override {}
        void OnFocusLost(const IEvent&) override {}
        std::vector<std::string> keys;
    };
    IKeyboardTarget& GetKeyboardTarget() override { return target; }
    CTarget target;
};

// Supplies a plain window as owner and records the key presses and releases that arrive there.
class CWindowKeysTest : public CFixture {
protected:
    CWindowKeysTest() {
        CurrentHandler() = [this](Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam,
                                  Win::LPARAM, Win::LRESULT&) {
            // The owner is still null while its window is being created, so messages from the
            // creation match nothing. Characters are not recorded, only the press and the release.
            if (hwnd == owner && (message == Win::WM_KEYDOWN || message == Win::WM_KEYUP))
                ownerKeys.push_back({message, wParam});
            return false;
        };
        owner = CreateTestWindow(Win::WS_OVERLAPPEDWINDOW | Win::WS_VISIBLE, 0, 0, 400, 300);
    }
    ~CWindowKeysTest() override { Win::DestroyWindow(owner); }

    struct SKey {
        Win::UINT message;
        Win::WPARAM key;
        // Lets whole lists of keys be compared, by message and by key.
        bool operator==(const SKey&) const = default;
    };

    Win::HWND owner = nullptr;
    std::vector<SKey> ownerKeys;
};

TEST_F(CWindowKeysTest, KeysTheWindowDoesNotTakeGoToItsOwner) {
    CCharacterWindow window;
    window.SetSize({200, 100});
    ASSERT_TRUE(window.Create(owner));
    // The driver's keys go to the focused window, so anything the owner records was passed on by
    // this one.
    window.SetFocus(true);
    driver.PressKey(Win::VK_LEFT);
    EXPECT_EQ(ownerKeys,
              (std::vector<SKey>{{Win::WM_KEYDOWN, Win::VK_LEFT}, {Win::WM_KEYUP, Win::VK_LEFT}}));
    // A letter gives a character the window takes: only its release goes on.
    ownerKeys.clear();
    driver.PressKey('A');
    EXPECT_EQ(ownerKeys, (std::vector<SKey>{{Win::WM_KEYUP, 'A'}}));
    // The character is lower case, because the key is pressed without Shift.
    EXPECT_EQ(window.target.keys, std::vector<std::string>{"a"});
    window.DestroySystemObject();
}

TEST_F(CWindowKeysTest, AnAcceleratorCommandTheTableDoesNotKnowIsAnOrdinaryMessage) {
    CFrameWindow window;
    window.SetSize({200, 100});
    ASSERT_TRUE(window.Create(nullptr));
    std::vector<unsigned> seen;
    class CListener : public Tovik::Core::TIArgCommand<const IEvent&> {
    public:
        // The listener writes into the test's vector through a pointer, so the vector has to
        // outlive it.
        explicit CListener(std::vector<unsigned>& seen)
            : m_seen(&seen) {}
        void Execute(const IEvent& event) override {
            m_seen->push_back(event.GetNativeEvent()->GetMessage());
        }

    private:
        std::vector<unsigned>* m_seen;
    } listener(seen);
    window.GetInputEvent().AddListener(&listener);
    // The upper word 1 together with a zero lParam marks the command as coming from an
    // accelerator. Its number 16200 is not in the window's table, so it has to come out as normal
    // input.
    Win::SendMessageW(window.GetHandle(), Win::WM_COMMAND, Win::MakeWParam(16200, 1), 0);
    // The listener is destroyed before the window, being declared later, so it is taken off the
    // event first.
    window.GetInputEvent().RemoveListener(&listener);
    EXPECT_EQ(seen, std::vector<unsigned>{Win::WM_COMMAND});
    window.DestroySystemObject();
}

TEST_F(CWindowKeysTest, TabMovesTheFocusAmongEnabledTabStopsAndWraps) {
    CFrameWindow window;
    window.SetSize({300, 200});
    ASSERT_TRUE(window.Create(nullptr));
    Win::HWND parent = window.GetHandle();
    // The handles are kept only to create the windows. The test takes its names from the z-order
    // below and so does not depend on where a new child is inserted.
    Win::HWND made[3];
    for (Win::HWND& child : made)
        child = CreateTestWindow(Win::WS_CHILD | Win::WS_VISIBLE | Win::WS_TABSTOP, 0, 0, 20, 20,
                                 parent);
    // By z-order: first, middle, last.
    Win::HWND first = Win::GetWindow(parent, Win::GW_CHILD);
    Win::HWND middle = Win::GetWindow(first, Win::GW_HWNDNEXT);
    Win::HWND last = Win::GetWindow(middle, Win::GW_HWNDNEXT);

    // The window that has the focus, whether Shift is held, the window to disable, if any, and the
    // window that should get the focus.
    struct SCase {
        Win::HWND focus;
        bool shift;
        Win::HWND disabled;
        Win::HWND expected;
    };
    // Tab alone goes backwards through the z-order, from middle to first and from first round to
    // last; with Shift it goes forwards, from last round to first. With the focus on the parent,
    // both directions lead to the first child.
    const SCase cases[] = {
        {middle, false, nullptr, first}, {first, false, nullptr, last}, // wraps to the last
        {last, true, nullptr, first},                                   // wraps to the first
        {first, true, middle, last},     // a disabled window is skipped
        {parent, true, nullptr, first},  // from the window itself: its first child
        {parent, false, nullptr, first}, // the first child when it qualifies
    };
    for (const SCase& c : cases) {
        // Set anew for each case, so a window disabled in one case is enabled again in the next.
        Win::EnableWindow(middle, c.disabled == middle ? Win::FALSE : Win::TRUE);
        Win::SetFocus(c.focus);
        if (c.shift)
            driver.KeyDown(Win::VK_SHIFT);
        // The key goes to the parent directly and not to the focused child, so the parent has to
        // find its starting point from the current focus. Shift is not part of the message, which
        // is why the driver holds it down around this call.
        Win::SendMessageW(parent, Win::WM_KEYDOWN, Win::VK_TAB, 0);
        // Released again at once, or the following cases would run with Shift still down.
        if (c.shift)
            driver.KeyUp(Win::VK_SHIFT);
        EXPECT_EQ(Win::GetFocus(), c.expected);
    }
    window.DestroySystemObject();
}

} // namespace
