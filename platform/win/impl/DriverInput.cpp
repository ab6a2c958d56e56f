// The test driver's mouse, keyboard and window actions.
#include "win/Driver.h"

#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"
#include "win/impl/Dpi.h"
#include "win/impl/DriverState.h"
#include "win/impl/Focus.h"
#include "win/impl/InputQueue.h"
#include "win/impl/Text.h"

#include <deque>

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

// Turns a test's user actions into injected hardware input or posted messages, then pumps so that
// the windows have reacted when the call returns. Clicks, typed text and modifier changes are
// built from the single moves, button changes and key strokes. Drag differs: its inputs sit in one
// shared queue that both the driver and a modal loop's idle steps can draw from. Client points are
// first converted to physical screen points.
int PhysicalKey(CTestDriver::EButton button) {
    switch (button) {
    case CTestDriver::EButton::Right:
        return VK_RBUTTON;
    case CTestDriver::EButton::Middle:
        return VK_MBUTTON;
    default:
        return VK_LBUTTON;
    }
}

// A client point in the caller's space, as the mouse's physical screen point.
POINT ToScreen(HWND hwnd, POINT point) {
    ClientToScreen(hwnd, &point);
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    return CallerScreenPointToPhysicalLocked(point);
}

constexpr std::pair<unsigned, int> kModifierKeys[] = {{CTestDriver::kShift, VK_SHIFT},
                                                      {CTestDriver::kControl, VK_CONTROL},
                                                      {CTestDriver::kAlt, VK_MENU}};

} // namespace

void CTestDriver::MoveTo(HWND hwnd, POINT clientPoint) {
    MoveToScreen(ToScreen(hwnd, clientPoint));
}

void CTestDriver::MoveToScreen(POINT screenPoint) {
    InjectMouseMove(screenPoint);
    Pump();
}

void CTestDriver::InjectButton(EButton button, bool down) {
    // The qualifier is needed: inside the class the plain name finds this member, not the
    // injecting function.
    Impl::InjectButton(PhysicalKey(button), down);
    Pump();
}

void CTestDriver::Press(EButton button) {
    InjectButton(button, true);
}

void CTestDriver::Release(EButton button) {
    InjectButton(button, false);
}

void CTestDriver::Click(HWND hwnd, POINT clientPoint, EButton button) {
    MoveTo(hwnd, clientPoint);
    Press(button);
    Release(button);
}

// Nothing here advances the clock or moves the mouse between the two clicks.
void CTestDriver::DoubleClick(HWND hwnd, POINT clientPoint, EButton button) {
    Click(hwnd, clientPoint, button);
    Press(button);
    Release(button);
}

void CTestDriver::Wheel(int delta, HWND target) {
    InjectWheel(delta, target);
    Pump();
}

void CTestDriver::Drag(HWND hwnd, POINT from, POINT to, int steps, EButton button) {
    // Both ends are converted before the drag starts, so a window that moves along with the mouse
    // does not shift the path.
    const POINT start = ToScreen(hwnd, from);
    const POINT end = ToScreen(hwnd, to);
    steps = std::max(steps, 1);
    // Each step only injects: the driver pumps after the steps it runs itself, and a modal
    // loop that runs them as idle steps retrieves their messages on its own.
    auto remaining = std::make_shared<std::deque<std::function<void()>>>();
    remaining->push_back([=] { Impl::InjectButton(PhysicalKey(button), true); });
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing spreads the rounding and lands exactly on the end: from x 0
        // to 100 in 4 steps gives 25, 50, 75 and 100.
        const POINT point{start.x + (end.x - start.x) * i / steps,
                          start.y + (end.y - start.y) * i / steps};
        remaining->push_back([=] { InjectMouseMove(point); });
    }
    remaining->push_back([=] { Impl::InjectButton(PhysicalKey(button), false); });
    auto takeNext = [remaining] {
        // An idle step left over after the queue has run dry ends here and does nothing.
        if (remaining->empty())
            return false;
        std::function<void()> step = std::move(remaining->front());
        remaining->pop_front();
        step();
        return true;
    };
    std::vector<std::function<void()>> idleSteps;
    // Idle steps hold no input of their own; each takes whatever is next in the shared queue.
    // Whoever runs it, an input is injected once and in order. With 4 moves there are 6 inputs and
    // 5 idle steps.
    for (std::size_t i = 1; i < remaining->size(); ++i) // the press is never run by a loop
        idleSteps.emplace_back([takeNext] { takeNext(); });
    MoveToScreen(start);
    // Added after the move to the start, so a loop entered during that pump cannot use them up,
    // and placed ahead of the test's own idle steps, so the drag finishes first.
    m_state->AddIdleStepsFirst(std::move(idleSteps));
    // If the press starts a modal loop, that loop drains the queue inside Pump, and the next
    // takeNext returns false.
    while (takeNext())
        Pump();
}

void CTestDriver::KeyDown(int vk, int repeatCount) {
    InjectKey(vk, true, repeatCount);
    Pump();
}

void CTestDriver::KeyUp(int vk) {
    InjectKey(vk, false, 1);
    Pump();
}

void CTestDriver::PressKey(int vk, unsigned modifiers) {
    std::vector<int> pressed;
    for (const auto& [flag, key] : kModifierKeys) {
        // Only modifiers not already down are pressed, and only those are released, in reverse
        // order. With Shift held, asking for Shift and Control presses and releases Control alone.
        if ((modifiers & flag) && !HardwareDown(key)) {
            KeyDown(key);
            pressed.push_back(key);
        }
    }
    KeyDown(vk);
    KeyUp(vk);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it)
        KeyUp(*it);
}

void CTestDriver::TypeText(const char* utf8) {
    const std::u16string text = Utf8ToUtf16(utf8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        int vk = 0;
        bool shift = false;
        const char16_t unit = text[i];
        // A character beyond 16 bits arrives as two surrogate units, such as 0xD83D and 0xDE00,
        // which are injected one after the other as characters because neither half has a key.
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        if (!surrogate && KeyForCharacter(unit, vk, shift)) {
            PressKey(vk, shift ? kShift : 0);
        } else {
            InjectCharUnit(unit);
            Pump();
        }
    }
}

// Sets the complete modifier state: flags left out are released, and keys already in the wanted
// state produce no input.
void CTestDriver::SetModifiers(unsigned modifiers) {
    for (const auto& [flag, key] : kModifierKeys) {
        const bool want = modifiers & flag;
        if (want && !HardwareDown(key))
            KeyDown(key);
        else if (!want && HardwareDown(key)) {
            // Let go of whichever sides are down.
            const int left = key == VK_SHIFT     ? VK_LSHIFT
                             : key == VK_CONTROL ? VK_LCONTROL
                                                 : VK_LMENU;
            // Each right-hand key code is one above its left-hand one, so left + 1 names the other
            // side.
            for (int side : {left, left + 1}) {
                if (HardwareDown(side))
                    KeyUp(side);
            }
        }
    }
}

void CTestDriver::SetSwapButtons(bool swapped) {
    Hardware().swapped.store(swapped);
}

void CTestDriver::Activate(HWND hwnd) {
    SetForegroundWindow(hwnd);
    Pump();
}

// Posts the close command instead of destroying the window, so the window's procedure decides what
// happens.
void CTestDriver::CloseByUser(HWND hwnd) {
    PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    Pump();
}

void CTestDriver::PostHotKey(HWND hwnd, int id, UINT modifiers, UINT vk) {
    // The modifiers go in the low word and the key in the high word: Control (2) with F5 (0x74)
    // gives 0x00740002.
    PostMessageW(hwnd, WM_HOTKEY, static_cast<WPARAM>(id),
                 MakeLParam(static_cast<WORD>(modifiers), static_cast<WORD>(vk)));
    Pump();
}

} // namespace Tovik::Platform::Win
