/*
 * Turns the raw fields of window messages into logical positions and sizes, button and modifier
 * states, key codes and UTF-8 text. The typed events keep a pointer to the native event and decode
 * it at each call, so building one costs nothing; only key text is cached. Modifier queries end in
 * the free IsModifierKeyDown, which asks the system instead of the message. Two pieces of state
 * outlive an event: the process-wide Alt switch and the per-thread high surrogate, which makes the
 * order of text conversions matter.
 */
#include "gui/input/Win32Events.h"

#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowFunctions.h"
#include "win/Dpi.h"
#include "win/Input.h"
#include "win/Messages.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace Tovik::GUI {
namespace {

namespace Win = Platform::Win;

// Relaxed access is enough: no other data is published through this flag.
std::atomic<bool> g_asyncAlt{false};

// The high surrogate of a character whose low half has not arrived yet, per thread (each thread
// has its own message queue).
thread_local char16_t t_pendingHighSurrogate = 0;

constexpr char16_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Writes the UTF-8 form of a code point and its terminator (at most 4 bytes + 1).
void EncodeUtf8(char32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        out[1] = '\0';
    } else if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        out[2] = '\0';
    } else if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        out[3] = '\0';
    } else {
        // U+1F600 gives F0 9F 98 80: 0, 0x1F, 0x18 and 0 under the lead and continuation marks.
        out[0] = static_cast<char>(0xF0 | (cp >> 18));
        out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (cp & 0x3F));
        out[4] = '\0';
    }
}

// The text of one WM_CHAR unit, following the thread's pending high surrogate.
void ConvertCharUnit(char16_t unit, char* out) {
    const char16_t pending = t_pendingHighSurrogate;
    // Cleared before the unit is examined, so a stored half can join only the next unit converted
    // on this thread.
    t_pendingHighSurrogate = 0;
    if (IsHighSurrogate(unit)) {
        t_pendingHighSurrogate = unit;
        out[0] = '\0';
        return;
    }
    if (IsLowSurrogate(unit)) {
        if (!pending) {
            EncodeUtf8(kReplacement, out);
            return;
        }
        // D83D then DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        EncodeUtf8(0x10000 + ((static_cast<char32_t>(pending) - 0xD800) << 10) + (unit - 0xDC00),
                   out);
        return;
    }
    EncodeUtf8(unit, out);
}

bool IsKeyStateDown(short state) {
    // The mask leaves out the low toggle bit, so a key that is toggled on but released (0x0001)
    // reads as up.
    return (static_cast<std::uint16_t>(state) & 0xFF80) != 0;
}

Core::C2DPoint PositionOf(const INativeEvent& native) {
    const Win::LPARAM lParam = native.GetLParam();
    return PhysicalToLogical(native.GetHandle(),
                             Core::C2DPoint(Win::GetXLParam(lParam), Win::GetYLParam(lParam)));
}

} // namespace

CWin32NativeEvent::CWin32NativeEvent(Win::HWND handle, unsigned int message, Win::WPARAM wParam,
                                     Win::LPARAM lParam)
    : m_message(message)
    , m_wParam(wParam)
    , m_lParam(lParam)
    , m_handle(handle) {}

CWin32NativeEvent::CWin32NativeEvent(const INativeEvent& other)
    : CWin32NativeEvent(other.GetHandle(), other.GetMessage(), other.GetWParam(),
                        other.GetLParam()) {}

Core::C2DPoint CWin32MouseEvent::GetPosition() const {
    return PositionOf(*m_native);
}

bool CWin32MouseEvent::IsModifierKeyDown(int modifier) const {
    return GUI::IsModifierKeyDown(modifier);
}

bool IsButtonDownInKeyState(unsigned long keyState, int button) {
    switch (button) {
    case 0:
        return (keyState & Win::MK_LBUTTON) != 0;
    case 1:
        return (keyState & Win::MK_RBUTTON) != 0;
    case 2:
        return (keyState & Win::MK_MBUTTON) != 0;
    case 3:
        return (keyState & (Win::MK_XBUTTON1 | Win::MK_XBUTTON2)) != 0;
    default:
        return false;
    }
}

bool IsAnyButtonDownInKeyState(unsigned long keyState) {
    return (keyState & (Win::MK_LBUTTON | Win::MK_RBUTTON | Win::MK_MBUTTON | Win::MK_XBUTTON1 |
                        Win::MK_XBUTTON2)) != 0;
}

bool CWin32MouseEvent::IsButtonDown(int button) const {
    // Buttons are those recorded in the message, whereas modifiers are queried when asked for.
    return IsButtonDownInKeyState(static_cast<unsigned long>(m_native->GetWParam()), button);
}

bool CWin32MouseEvent::IsAnyButtonDown() const {
    return IsAnyButtonDownInKeyState(static_cast<unsigned long>(m_native->GetWParam()));
}

Core::C2DPoint CWin32PositionEvent::GetPosition() const {
    return PositionOf(*m_native);
}

int CWin32MouseWheelEvent::GetWheelDelta() const {
    // The cast restores the sign before the division: a high word of 0xFF88 is -120, one notch
    // towards the user. Division truncates towards zero, so 180 gives 1 and -60 gives 0.
    const auto delta = static_cast<std::int16_t>(Win::HiWord(m_native->GetWParam()));
    return delta / Win::WHEEL_DELTA;
}

bool CWin32MouseWheelEvent::IsModifierKeyDown(int modifier) const {
    return GUI::IsModifierKeyDown(modifier);
}

Keys::EVirtualKey CWin32KeyEvent::GetKey() const {
    // The wParam of WM_CHAR is a UTF-16 unit, not a virtual key: 'p' is 0x70, which as a virtual
    // key would be F1.
    if (m_native->GetMessage() == Win::WM_CHAR)
        return Keys::kCharacter;
    return VirtualKeyToKey(static_cast<unsigned>(m_native->GetWParam()));
}

char CWin32KeyEvent::GetChar() const {
    if (m_native->GetMessage() == Win::WM_CHAR)
        return static_cast<char>(m_native->GetWParam() & 0xFF);
    return static_cast<char>(0xFF);
}

const char* CWin32KeyEvent::GetText() const {
    if (m_native->GetMessage() != Win::WM_CHAR)
        return nullptr;
    // Converting consumes the pending surrogate, so a second conversion of a low half would yield
    // U+FFFD. The high half is stored only when its own event is asked for text, so both events
    // must be read, in order.
    if (!m_converted) {
        ConvertCharUnit(static_cast<char16_t>(m_native->GetWParam() & 0xFFFF), m_text);
        m_converted = true;
    }
    return m_text;
}

bool CWin32KeyEvent::IsModifierKeyDown(int modifier) const {
    return GUI::IsModifierKeyDown(modifier);
}

unsigned short CWin32KeyEvent::GetRepeatCount() const {
    return Win::LoWord(static_cast<std::uintptr_t>(m_native->GetLParam()));
}

Core::C2DSize CWin32SizeEvent::GetSize() const {
    const Win::LPARAM lParam = m_native->GetLParam();
    return PhysicalToLogical(m_native->GetHandle(),
                             Core::C2DSize(Win::GetXLParam(lParam), Win::GetYLParam(lParam)));
}

bool CWin32EnableEvent::IsEnabled() const {
    return m_native->GetWParam() == 1;
}

unsigned int CWin32HotKeyEvent::GetVirtualKey() const {
    // In WM_HOTKEY the wParam is the hot key's identifier; key and modifiers share lParam, with
    // the key in the high word.
    return Win::HiWord(static_cast<std::uintptr_t>(m_native->GetLParam()));
}

unsigned int CWin32HotKeyEvent::GetModifiers() const {
    return Win::LoWord(static_cast<std::uintptr_t>(m_native->GetLParam()));
}

Core::C2DRectangle CWin32OpenEvent::GetCreateRect() const {
    // The structure belongs to the creation call and is readable only while that message is being
    // handled.
    const auto* create = reinterpret_cast<const Win::CREATESTRUCTW*>(m_native->GetLParam());
    if (!create)
        return {};
    return {create->x, create->y, create->cx, create->cy};
}

namespace Private {

Core::C2DPoint CTranslatedMouseEvent::GetPosition() const {
    // The wrapped position is already in logical pixels, so the offset must be too.
    Core::C2DPoint position = m_wrapped->GetPosition();
    position += m_offset;
    return position;
}

bool CTranslatedMouseEvent::IsModifierKeyDown(int modifier) const {
    return m_wrapped->IsModifierKeyDown(modifier);
}

} // namespace Private

bool IsModifierKeyDown(int modifier) {
    const int key = GetModifierVirtualKey(modifier);
    if (!key)
        return false;
    // Only Alt switches to the hardware state; the others stay in step with the thread's message
    // queue.
    if (modifier == 0 && g_asyncAlt.load(std::memory_order_relaxed))
        return IsKeyStateDown(Win::GetAsyncKeyState(key));
    return IsKeyStateDown(Win::GetKeyState(key));
}

void SetAsyncAltKeyState(bool on) {
    g_asyncAlt.store(on, std::memory_order_relaxed);
}

bool IsMouseButtonDown(int index) {
    int key = 0;
    // GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one must be
    // asked for as VK_RBUTTON.
    const bool swapped = GetDpiAwareSystemMetrics(Win::SM_SWAPBUTTON) != 0;
    // Unlike the events' button indices, 3 and 4 tell the two extra buttons apart here.
    switch (index) {
    case 0:
        key = swapped ? Win::VK_RBUTTON : Win::VK_LBUTTON;
        break;
    case 1:
        key = swapped ? Win::VK_LBUTTON : Win::VK_RBUTTON;
        break;
    case 2:
        key = Win::VK_MBUTTON;
        break;
    case 3:
        key = Win::VK_XBUTTON1;
        break;
    case 4:
        key = Win::VK_XBUTTON2;
        break;
    default:
        return false;
    }
    // Only the top bit means down now; the lowest may merely record an earlier press.
    return (static_cast<std::uint16_t>(Win::GetAsyncKeyState(key)) & 0x8000) != 0;
}

} // namespace Tovik::GUI
