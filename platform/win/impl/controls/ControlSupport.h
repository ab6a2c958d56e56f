#pragma once

// What the standard controls share: their state on the window record, notifications to the
// parent, the font, the painting frame and the colours asked of the parent. Only the controls'
// own sources include this.

#include "win/Messages.h"
#include "win/impl/Internal.h"

#include <functional>
#include <memory>
#include <string>

namespace Tovik::Platform::Win::Impl {

// The state every control keeps; each control's own state derives from it.
struct SControlState {
    virtual ~SControlState() = default;
    HFONT font = nullptr; // null: the system font
    bool focused = false;
};

// The control state of a live window (null when the window is gone or holds none).
std::shared_ptr<SControlState> FindControlState(HWND hwnd);
// Stores the state made at WM_NCCREATE.
void AttachControlState(HWND hwnd, std::shared_ptr<SControlState> state);

template <typename T>
std::shared_ptr<T> ControlStateOf(HWND hwnd) {
    return std::dynamic_pointer_cast<T>(FindControlState(hwnd));
}

// A control procedure's state: made at WM_NCCREATE, null once the window is gone.
template <typename T>
std::shared_ptr<T> ControlStateFor(HWND hwnd, UINT message) {
    if (message == WM_NCCREATE)
        AttachControlState(hwnd, std::make_shared<T>());
    return ControlStateOf<T>(hwnd);
}

using PaintFunction = std::function<void(HDC, const RECT&)>;

// What every control does with a message it has no answer of its own for: WM_SETFONT and
// WM_GETFONT on the state, a repaint after WM_SETTEXT and WM_ENABLE, no separate erasing,
// painting through paint, and DefWindowProcW for the rest.
LRESULT DefControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, SControlState& state,
                       const PaintFunction& paint);

DWORD StyleOf(HWND hwnd);
HWND ParentOf(HWND hwnd);
std::u16string TextOf(HWND hwnd);
RECT ClientRectOf(HWND hwnd);
bool Contains(const RECT& rect, POINT point) noexcept;
POINT PointOf(LPARAM lParam) noexcept;

// WM_COMMAND(MakeWParam(id, code), hwnd) to the parent.
void NotifyCommand(HWND hwnd, int code);
// WM_NOTIFY(id, NMHDR*) to the parent; its answer.
LRESULT NotifyParent(HWND hwnd, int code);

// Selects the control's font into hdc (the system font when none was set).
void SelectControlFont(HDC hdc, const SControlState& state);

// Asks the parent for the colours of the control (WM_CTLCOLOR*) and answers its brush; when the
// parent answers none, the DC gets the default colours and the brush is the given system colour.
HBRUSH AskColours(HWND hwnd, HDC hdc, UINT ctlColorMessage, int defaultBackground);

// A flat frame of the given thickness just inside rect.
void DrawFlatFrame(HDC hdc, const RECT& rect, int thickness, int colourIndex);

// The width and height of text in the control's font.
SIZE MeasureText(HWND hwnd, const SControlState& state, std::u16string_view text);

} // namespace Tovik::Platform::Win::Impl
