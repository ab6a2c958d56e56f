#pragma once

#include "gui/input/Events.h"

// The events over window messages: which message field gives which value, read at each call.
// Each class wraps the native event it was built from (not owned; it must outlive the event).
// Window thread only, except the free key and button state functions at the end.
namespace Tovik::GUI {

class CWin32NativeEvent : public virtual IEvent, public virtual INativeEvent {
public:
    CWin32NativeEvent(Platform::Win::HWND handle, unsigned int message,
                      Platform::Win::WPARAM wParam, Platform::Win::LPARAM lParam);
    // The message of another native event, with a result of 0.
    explicit CWin32NativeEvent(const INativeEvent& other);

    const INativeEvent* GetNativeEvent() const override { return this; }
    unsigned int GetMessage() const override { return m_message; }
    Platform::Win::WPARAM GetWParam() const override { return m_wParam; }
    Platform::Win::LPARAM GetLParam() const override { return m_lParam; }
    Platform::Win::HWND GetHandle() const override { return m_handle; }
    Platform::Win::LRESULT GetResult() const override { return m_result; }
    void SetResult(Platform::Win::LRESULT result) override { m_result = result; }

private:
    unsigned int m_message;
    Platform::Win::WPARAM m_wParam;
    Platform::Win::LPARAM m_lParam;
    Platform::Win::HWND m_handle;
    Platform::Win::LRESULT m_result = 0;
};

// The common part of the typed events: the native event they read.
class CWin32EventBase : public virtual IEvent {
public:
    explicit CWin32EventBase(const INativeEvent& native)
        : m_native(&native) {}
    const INativeEvent* GetNativeEvent() const override { return m_native; }

protected:
    const INativeEvent* m_native;
};

// Whether a button (0 left, 1 right, 2 middle, 3 either extra button) is down in MK_ key-state
// flags, as mouse messages and drag-and-drop calls both carry them.
bool IsButtonDownInKeyState(unsigned long keyState, int button);
bool IsAnyButtonDownInKeyState(unsigned long keyState);

// Mouse messages: the client position (signed words of lParam) in logical pixels of the
// window's DPI, the MK_ button flags of wParam, and the live modifier keys.
class CWin32MouseEvent : public CWin32EventBase, public virtual IMouseEvent {
public:
    using CWin32EventBase::CWin32EventBase;
    Core::C2DPoint GetPosition() const override;
    bool IsModifierKeyDown(int modifier) const override;
    bool IsButtonDown(int button) const override;
    bool IsAnyButtonDown() const override;
};

class CWin32PositionEvent : public CWin32EventBase, public virtual IPositionEvent {
public:
    using CWin32EventBase::CWin32EventBase;
    Core::C2DPoint GetPosition() const override;
};

// Whole notches of the signed high word of wParam; less than a notch reads 0.
class CWin32MouseWheelEvent : public CWin32EventBase, public virtual IMouseWheelEvent {
public:
    using CWin32EventBase::CWin32EventBase;
    int GetWheelDelta() const override;
    bool IsModifierKeyDown(int modifier) const override;
};

// WM_CHAR gives the character key, its low byte and its text; key messages give the key code of
// their virtual key, 0xFF and no text. A character outside the basic plane arrives as two
// WM_CHAR units: the high surrogate is kept for the calling thread and gives empty text, the low
// one that follows gives the whole character; a lone surrogate gives U+FFFD.
class CWin32KeyEvent : public CWin32EventBase, public virtual IKeyEvent {
public:
    using CWin32EventBase::CWin32EventBase;
    Keys::EVirtualKey GetKey() const override;
    char GetChar() const override;
    // Converted at the first call and kept in the event.
    const char* GetText() const override;
    bool IsModifierKeyDown(int modifier) const override;
    unsigned short GetRepeatCount() const override;

private:
    mutable char m_text[5] = {};
    mutable bool m_converted = false;
};

class CWin32SizeEvent : public CWin32EventBase, public virtual ISizeEvent {
public:
    using CWin32EventBase::CWin32EventBase;
    Core::C2DSize GetSize() const override;
};

class CWin32EnableEvent : public CWin32EventBase, public virtual IEnableEvent {
public:
    using CWin32EventBase::CWin32EventBase;
    bool IsEnabled() const override;
};

class CWin32HotKeyEvent : public CWin32EventBase, public virtual IHotKeyEvent {
public:
    using CWin32EventBase::CWin32EventBase;
    unsigned int GetVirtualKey() const override;
    unsigned int GetModifiers() const override;
};

// WM_CREATE: the creation structure's rectangle, unconverted.
class CWin32OpenEvent : public CWin32EventBase, public virtual IWindowCreateEvent {
public:
    using CWin32EventBase::CWin32EventBase;
    Core::C2DRectangle GetCreateRect() const override;
};

namespace Private {

// A plain event for messages without typed data.
class CEvent : public CWin32EventBase {
public:
    using CWin32EventBase::CWin32EventBase;
};

// An event where an input operation needs one but no message exists: all zero, and its own
// native event.
class CDummyEvent : public virtual IEvent, public virtual INativeEvent {
public:
    const INativeEvent* GetNativeEvent() const override { return this; }
    unsigned int GetMessage() const override { return 0; }
    Platform::Win::WPARAM GetWParam() const override { return 0; }
    Platform::Win::LPARAM GetLParam() const override { return 0; }
    Platform::Win::HWND GetHandle() const override { return nullptr; }
    Platform::Win::LRESULT GetResult() const override { return 0; }
    void SetResult(Platform::Win::LRESULT) override {}
};

// A mouse event seen from another origin: the wrapped event's position plus an offset that its
// owner sets; everything else is the wrapped event's.
class CTranslatedMouseEvent : public virtual IMouseEvent {
public:
    explicit CTranslatedMouseEvent(const IMouseEvent& wrapped)
        : m_wrapped(&wrapped) {}
    void SetOffset(const Core::C2DPoint& offset) { m_offset = offset; }

    const INativeEvent* GetNativeEvent() const override { return m_wrapped->GetNativeEvent(); }
    Core::C2DPoint GetPosition() const override;
    bool IsModifierKeyDown(int modifier) const override;
    bool IsButtonDown(int button) const override { return m_wrapped->IsButtonDown(button); }
    bool IsAnyButtonDown() const override { return m_wrapped->IsAnyButtonDown(); }

private:
    Core::C2DPoint m_offset;
    const IMouseEvent* m_wrapped;
};

} // namespace Private

// The live state of a modifier (0 Alt, 1 Shift, 3 Ctrl) as of the message being processed;
// Alt reads the hardware state while the asynchronous-Alt switch is on. Other indices are up.
bool IsModifierKeyDown(int modifier);
// Turns on reading Alt asynchronously, process-wide (hosts that keep Alt from the plug-in's
// message queue). Any thread.
void SetAsyncAltKeyState(bool on);
// The hardware state of a mouse button: 0 primary, 1 secondary (the physical buttons exchanged
// when the system swaps them), 2 middle, 3 first and 4 second extra button; others are up.
// Any thread.
bool IsMouseButtonDown(int index);

} // namespace Tovik::GUI
