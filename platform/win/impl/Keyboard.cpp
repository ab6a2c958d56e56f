// Key state, the US keyboard layout, key message routing and TranslateMessage.
#include "win/Errors.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/impl/Focus.h"
#include "win/impl/InputQueue.h"

#include <algorithm>
#include <array>

namespace Tovik::Platform::Win {

namespace Impl {

namespace {

// Turns injected keys into queued key messages, and key messages into characters, from one fixed
// key table. Two states are kept: a process-wide hardware state, changed at injection, and each
// queue's keyState, changed as input messages leave that queue. Injection updates the first, picks
// a target under the desktop mutex and queues the message; its removal replays it into the second,
// which TranslateMessage reads to post a character. A thread therefore sees modifiers as they
// stood at the input it has reached, however far injection has run ahead.
struct SKey {
    // Modifiers are listed by their side codes, so a search for VK_SHIFT itself finds nothing.
    int vk;
    BYTE scan;
    char16_t plain; // 0: types nothing
    char16_t shifted;
    // Sent as bit 24 of lParam. Left and right control share scan code 0x1D and differ by this
    // alone, as do the two Alt keys with 0x38.
    bool extended = false;
};

// The US layout: the keys that type characters, then the others the driver presses.
constexpr std::array kKeys{
    SKey{'A', 0x1E, 'a', 'A'},          SKey{'B', 0x30, 'b', 'B'},
    SKey{'C', 0x2E, 'c', 'C'},          SKey{'D', 0x20, 'd', 'D'},
    SKey{'E', 0x12, 'e', 'E'},          SKey{'F', 0x21, 'f', 'F'},
    SKey{'G', 0x22, 'g', 'G'},          SKey{'H', 0x23, 'h', 'H'},
    SKey{'I', 0x17, 'i', 'I'},          SKey{'J', 0x24, 'j', 'J'},
    SKey{'K', 0x25, 'k', 'K'},          SKey{'L', 0x26, 'l', 'L'},
    SKey{'M', 0x32, 'm', 'M'},          SKey{'N', 0x31, 'n', 'N'},
    SKey{'O', 0x18, 'o', 'O'},          SKey{'P', 0x19, 'p', 'P'},
    SKey{'Q', 0x10, 'q', 'Q'},          SKey{'R', 0x13, 'r', 'R'},
    SKey{'S', 0x1F, 's', 'S'},          SKey{'T', 0x14, 't', 'T'},
    SKey{'U', 0x16, 'u', 'U'},          SKey{'V', 0x2F, 'v', 'V'},
    SKey{'W', 0x11, 'w', 'W'},          SKey{'X', 0x2D, 'x', 'X'},
    SKey{'Y', 0x15, 'y', 'Y'},          SKey{'Z', 0x2C, 'z', 'Z'},
    SKey{'1', 0x02, '1', '!'},          SKey{'2', 0x03, '2', '@'},
    SKey{'3', 0x04, '3', '#'},          SKey{'4', 0x05, '4', '$'},
    SKey{'5', 0x06, '5', '%'},          SKey{'6', 0x07, '6', '^'},
    SKey{'7', 0x08, '7', '&'},          SKey{'8', 0x09, '8', '*'},
    SKey{'9', 0x0A, '9', '('},          SKey{'0', 0x0B, '0', ')'},
    SKey{VK_SPACE, 0x39, ' ', ' '},     SKey{VK_RETURN, 0x1C, '\r', '\r'},
    SKey{VK_TAB, 0x0F, '\t', '\t'},     SKey{VK_BACK, 0x0E, '\b', '\b'},
    SKey{VK_ESCAPE, 0x01, 0x1B, 0x1B},  SKey{VK_OEM_1, 0x27, ';', ':'},
    SKey{VK_OEM_PLUS, 0x0D, '=', '+'},  SKey{VK_OEM_COMMA, 0x33, ',', '<'},
    SKey{VK_OEM_MINUS, 0x0C, '-', '_'}, SKey{VK_OEM_PERIOD, 0x34, '.', '>'},
    SKey{VK_OEM_2, 0x35, '/', '?'},     SKey{VK_OEM_3, 0x29, '`', '~'},
    SKey{VK_OEM_4, 0x1A, '[', '{'},     SKey{VK_OEM_5, 0x2B, '\\', '|'},
    SKey{VK_OEM_6, 0x1B, ']', '}'},     SKey{VK_OEM_7, 0x28, '\'', '"'},
    SKey{VK_LSHIFT, 0x2A, 0, 0},        SKey{VK_RSHIFT, 0x36, 0, 0},
    SKey{VK_LCONTROL, 0x1D, 0, 0},      SKey{VK_RCONTROL, 0x1D, 0, 0, true},
    SKey{VK_LMENU, 0x38, 0, 0},         SKey{VK_RMENU, 0x38, 0, 0, true},
    SKey{VK_CAPITAL, 0x3A, 0, 0},       SKey{VK_F1, 0x3B, 0, 0},
    SKey{VK_F1 + 1, 0x3C, 0, 0},        SKey{VK_F1 + 2, 0x3D, 0, 0},
    SKey{VK_F1 + 3, 0x3E, 0, 0},        SKey{VK_F1 + 4, 0x3F, 0, 0},
    SKey{VK_F1 + 5, 0x40, 0, 0},        SKey{VK_F1 + 6, 0x41, 0, 0},
    SKey{VK_F1 + 7, 0x42, 0, 0},        SKey{VK_F1 + 8, 0x43, 0, 0},
    SKey{VK_F10, 0x44, 0, 0},           SKey{VK_LEFT, 0x4B, 0, 0, true},
    SKey{VK_UP, 0x48, 0, 0, true},      SKey{VK_RIGHT, 0x4D, 0, 0, true},
    SKey{VK_DOWN, 0x50, 0, 0, true},    SKey{VK_HOME, 0x47, 0, 0, true},
    SKey{VK_END, 0x4F, 0, 0, true},     SKey{VK_PRIOR, 0x49, 0, 0, true},
    SKey{VK_NEXT, 0x51, 0, 0, true},    SKey{VK_INSERT, 0x52, 0, 0, true},
    SKey{VK_DELETE, 0x53, 0, 0, true},
};

// Null for a key outside the table: InjectKey still sends such a key, with scan code 0 and no
// extended bit, while Translate gives it no character.
const SKey* FindKey(int vk) noexcept {
    for (const SKey& key : kKeys) {
        if (key.vk == vk)
            return &key;
    }
    return nullptr;
}

// The generic key of a side key, or the key itself.
int GenericOf(int vk) noexcept {
    switch (vk) {
    case VK_LSHIFT:
    case VK_RSHIFT:
        return VK_SHIFT;
    case VK_LCONTROL:
    case VK_RCONTROL:
        return VK_CONTROL;
    case VK_LMENU:
    case VK_RMENU:
        return VK_MENU;
    default:
        return vk;
    }
}

// The side key a generic modifier stands for: the left one.
int SideOf(int vk) noexcept {
    switch (vk) {
    case VK_SHIFT:
        return VK_LSHIFT;
    case VK_CONTROL:
        return VK_LCONTROL;
    case VK_MENU:
        return VK_LMENU;
    default:
        return vk;
    }
}

// The side key a key message speaks of, read from its scan code and extended bit.
int SideOfMessage(int vk, LPARAM lParam) noexcept {
    const BYTE scan = static_cast<BYTE>((lParam >> 16) & 0xFF);
    const bool extended = lParam & (1 << 24);
    switch (vk) {
    case VK_SHIFT:
        // The shift keys differ by scan code, 0x2A left and 0x36 right, as neither has the
        // extended bit; a message with another scan code counts as left.
        return scan == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
        return extended ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return extended ? VK_RMENU : VK_LMENU;
    default:
        return vk;
    }
}

// Sets a key in a state table (generic and side) as Win32 keeps it: bit 7 down, bit 0 toggled
// on each press.
template <typename Cell>
void SetKey(Cell* state, int side, bool down) {
    // Cell is a plain byte in a queue and an atomic in the hardware state, so the value is read
    // once, changed in a local and stored once.
    auto set = [&](int vk, bool isDown) {
        BYTE value = state[vk];
        // Only a change from up to down flips the toggle, so auto-repeat leaves it alone. From
        // 0x00, a press gives 0x81, a repeat 0x81, the release 0x01, and the next press 0x80.
        if (isDown && !(value & 0x80))
            value ^= 0x01;
        value = isDown ? (value | 0x80) : (value & ~0x80);
        state[vk] = value;
    };
    set(side, down);
    const int generic = GenericOf(side);
    if (generic == side)
        return;
    // The right key's code follows the left's, which is why left + 1 works. The generic key stays
    // down while either side is held: releasing left shift with right shift still down leaves
    // VK_SHIFT down and its toggle unchanged.
    int left = generic == VK_SHIFT ? VK_LSHIFT : generic == VK_CONTROL ? VK_LCONTROL : VK_LMENU;
    set(generic, (state[left] & 0x80) || (state[left + 1] & 0x80));
}

// The character a key types under a state table, or nothing. It reads the generic modifiers, not
// the side ones, so a table that sets only VK_LSHIFT types unshifted.
std::optional<char16_t> Translate(int vk, const BYTE* state) noexcept {
    const SKey* key = FindKey(vk);
    if (!key || !key->plain)
        return std::nullopt;
    const bool shift = state[VK_SHIFT] & 0x80;
    const bool control = state[VK_CONTROL] & 0x80;
    const bool alt = state[VK_MENU] & 0x80;
    // Caps lock counts by its toggle bit, the other modifiers by being held down.
    const bool caps = state[VK_CAPITAL] & 0x01;
    const bool letter = vk >= 'A' && vk <= 'Z';
    if (control && alt)
        return std::nullopt; // the US layout has no AltGr characters
    if (control) {
        // Control with a letter gives its place in the alphabet: Ctrl+C is 67 - 65 + 1 = 3. Shift
        // and caps lock make no difference here.
        if (letter)
            return static_cast<char16_t>(vk - 'A' + 1);
        // The three bracket and backslash keys carry on from Ctrl+Z, which is 0x1A. Keys not
        // listed, digits among them, type nothing with control.
        switch (vk) {
        case VK_OEM_4:
            return char16_t{0x1B};
        case VK_OEM_5:
            return char16_t{0x1C};
        case VK_OEM_6:
            return char16_t{0x1D};
        case VK_RETURN:
            return char16_t{'\n'};
        case VK_BACK:
            return char16_t{0x7F};
        case VK_SPACE:
        case VK_ESCAPE:
            return key->plain;
        default:
            return std::nullopt;
        }
    }
    // On letters shift and caps lock cancel out; elsewhere caps lock is ignored. With both on, the
    // A key types 'a' but the 1 key types '!'.
    return (letter ? shift != caps : shift) ? key->shifted : key->plain;
}

} // namespace

SHardware& Hardware() noexcept {
    static SHardware* const hardware = new SHardware; // read by any thread until exit
    return *hardware;
}

// Clears the hardware state alone: a queue's keyState keeps what its removed messages left there.
void ResetHardware() noexcept {
    SHardware& hardware = Hardware();
    for (auto& key : hardware.keys)
        key.store(0);
    hardware.x.store(0);
    hardware.y.store(0);
    hardware.swapped.store(false);
}

bool HardwareDown(int vk) noexcept {
    return vk >= 0 && vk < 256 && (Hardware().keys[vk].load() & 0x80);
}

// Finds the key and shift state that type a character: 'a' gives the A key without shift, 'A' the
// same key with it. The test of plain keeps c = 0 from matching keys that type nothing. Without a
// match, vk and shift are left untouched.
bool KeyForCharacter(char32_t c, int& vk, bool& shift) noexcept {
    for (const SKey& key : kKeys) {
        if (key.plain && (key.plain == c || key.shifted == c)) {
            vk = key.vk;
            shift = key.plain != c;
            return true;
        }
    }
    return false;
}

void InjectKey(int vk, bool down, int repeatCount) {
    if (vk <= 0 || vk > 0xFF)
        return;
    // A generic modifier is pressed as its left key, so that the side and generic entries stay in
    // step.
    const int side = SideOf(vk);
    const int generic = GenericOf(side);
    SHardware& hardware = Hardware();
    // Must be read before SetKey: it becomes bit 30 of lParam, the key's previous state.
    const bool wasDown = hardware.keys[side].load() & 0x80;
    SetKey(hardware.keys, side, down);
    const SKey* key = FindKey(side);
    // When Alt itself is released, SetKey has already cleared it; the second test still makes that
    // release a system key.
    const bool alt = HardwareDown(VK_MENU) || (!down && generic == VK_MENU);
    // A first press of A with repeat count 1 gives 0x001E0001, and its release 0xC01E0001, with
    // bit 30 for was down and bit 31 for going up.
    LPARAM lParam = std::clamp(repeatCount, 1, 0xFFFF) |
                    (static_cast<LPARAM>(key ? key->scan : 0) << 16) |
                    (key && key->extended ? LPARAM{1} << 24 : 0) | (alt ? LPARAM{1} << 29 : 0) |
                    (wasDown ? LPARAM{1} << 30 : 0) | (down ? 0 : LPARAM{1} << 31);
    HWND target = nullptr;
    bool system = alt || generic == VK_F10;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        std::shared_ptr<CThreadQueue> queue = InputQueueLocked();
        // The hardware state has changed by now, so GetAsyncKeyState reports the key even when no
        // window gets a message.
        if (!queue)
            return;
        if (LiveWindowLocked(queue->focus)) {
            target = queue->focus;
        } else if (LiveWindowLocked(queue->active)) {
            target = queue->active; // no focus: the active window gets system keys
            system = true;
        }
    }
    if (!target)
        return;
    const UINT message =
        system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    // The message names the generic key; SideOfMessage recovers the side from the scan code and
    // extended bit when it is removed.
    QueueInput(target, message, static_cast<WPARAM>(generic), lParam);
}

// Queues one UTF-16 unit as WM_CHAR without touching either key state. Unlike InjectKey it does
// not fall back to the active window: without a live focus window the unit is dropped. A character
// outside the BMP takes two calls.
void InjectCharUnit(char16_t unit) {
    HWND target = nullptr;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        std::shared_ptr<CThreadQueue> queue = InputQueueLocked();
        if (queue && LiveWindowLocked(queue->focus))
            target = queue->focus;
    }
    if (target)
        QueueInput(target, WM_CHAR, unit, 1);
}

// Call with the queue's mutex held, since it writes keyState.
void OnInputRemovedLocked(CThreadQueue& queue, const MSG& msg) {
    switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
        const int vk = static_cast<int>(msg.wParam & 0xFF);
        const bool down = !(msg.lParam & (LPARAM{1} << 31));
        SetKey(queue.keyState, SideOfMessage(vk, msg.lParam), down);
        return;
    }
    default:
        if (msg.message >= WM_MOUSEMOVE && msg.message <= WM_MBUTTONDBLCLK &&
            msg.message != WM_MOUSEWHEEL) {
            // A mouse message's wParam carries the buttons held at that moment, so each message
            // brings all three entries up to date, whichever button it is about.
            auto setButton = [&](int vk, WPARAM flag) {
                const bool down = msg.wParam & flag;
                if (down != static_cast<bool>(queue.keyState[vk] & 0x80))
                    SetKey(queue.keyState, vk, down);
            };
            setButton(VK_LBUTTON, MK_LBUTTON);
            setButton(VK_RBUTTON, MK_RBUTTON);
            setButton(VK_MBUTTON, MK_MBUTTON);
        }
        return;
    }
}

} // namespace Impl

using namespace Impl;

short GetKeyState(int vk) noexcept {
    if (vk < 0 || vk > 0xFF)
        return 0;
    std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    if (!queue)
        return 0;
    std::lock_guard lock(queue->mutex);
    const BYTE value = queue->keyState[vk];
    // A state byte of 0x81 becomes 0x8001: negative as a short while the key is down, with the
    // toggle in the low bit.
    return static_cast<short>(((value & 0x80) ? 0x8000 : 0) | (value & 0x01));
}

// The caller's buffer must hold 256 bytes; it is left unwritten on failure.
BOOL GetKeyboardState(BYTE* state) noexcept {
    std::shared_ptr<CThreadQueue> queue = CurrentQueue();
    if (!state || !queue) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(queue->mutex);
    std::copy(std::begin(queue->keyState), std::end(queue->keyState), state);
    return TRUE;
}

// Reads the hardware state, so it can run ahead of GetKeyState while key messages are still
// queued. The low bit is never set.
short GetAsyncKeyState(int vk) noexcept {
    return HardwareDown(vk) ? static_cast<short>(0x8000) : 0;
}

// Works from the caller's table alone and changes no state. The result is 1 or 0, never negative,
// as the layout has no dead keys; the terminator is written only when there is room.
int ToUnicode(UINT vk, UINT /*scanCode*/, const BYTE* state, char16_t* buffer, int bufferSize,
              UINT /*flags*/) noexcept {
    if (!state || !buffer || bufferSize < 1 || vk > 0xFF)
        return 0;
    const std::optional<char16_t> typed = Translate(static_cast<int>(vk), state);
    if (!typed)
        return 0;
    buffer[0] = *typed;
    if (bufferSize > 1)
        buffer[1] = 0;
    return 1;
}

BOOL TranslateMessage(const MSG* msg) noexcept {
    if (!msg)
        return FALSE;
    const bool down = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    if (!down && msg->message != WM_KEYUP && msg->message != WM_SYSKEYUP)
        return FALSE;
    if (down) {
        BYTE state[256];
        GetKeyboardState(state);
        // The character is posted, not sent, so a loop that dispatches this key message next
        // delivers the key first and the character on a later retrieval.
        if (const std::optional<char16_t> typed = Translate(static_cast<int>(msg->wParam), state))
            PostMessageW(msg->hwnd, msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR, *typed,
                         msg->lParam);
    }
    return TRUE; // key messages count as translated, as on Win32
}

} // namespace Tovik::Platform::Win
