/*
 * Scrolls a content widget by shifting the pane's child windows, taking the current position from
 * the scroll bars each time. Requests come from bar messages, the wheel, keys and the public
 * scroll methods, and all of them end in ScrollTo, which lets the bar clamp the position and moves
 * the content by the distance really gained. The ranges are recomputed when the content or the
 * pane changes size. Positions, steps and pages are logical pixels; only the shift given to
 * ScrollWindow is physical.
 */
#include "gui/controls/ScrollablePane.h"

#include "gui/input/Events.h"
#include "gui/input/Keys.h"
#include "gui/windows/DpiConversion.h"
#include "win/Controls.h"
#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

namespace Tovik::GUI::Widgets {

namespace Win = Platform::Win;

namespace {

// A COLORREF keeps red in its low byte, then green, then blue: 0x00C08040 is split into 0x40, 0x80
// and 0xC0, in that order.
Core::CColor SystemWindowColor() {
    const Win::COLORREF color = Win::GetSysColor(Win::COLOR_WINDOW);
    return {static_cast<std::uint8_t>(color & 0xFF), static_cast<std::uint8_t>((color >> 8) & 0xFF),
            static_cast<std::uint8_t>((color >> 16) & 0xFF)};
}

Win::SCROLLINFO ReadBar(Win::HWND window, int bar) {
    Win::SCROLLINFO info{};
    info.cbSize = sizeof info;
    // Asks for the range, page and position together with the track position, which thumb dragging
    // needs.
    info.fMask = Win::SIF_ALL;
    Win::GetScrollInfo(window, bar, &info);
    return info;
}

// Win32 ranges are inclusive: a content of n pixels spans 0 to n - 1, so a content no larger
// than the page does not scroll.
void SetBarRange(Win::HWND window, int bar, int contentExtent, int clientExtent) {
    Win::SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = Win::SIF_RANGE | Win::SIF_PAGE;
    info.nMin = 0;
    // A content of 500 in a client area of 200 gives a range of 0 to 499 and a page of 200. The
    // highest position the bar then allows is 499 - 200 + 1 = 300, where the last content pixel
    // sits at the far edge.
    info.nMax = contentExtent > 0 ? contentExtent - 1 : 0;
    info.nPage = static_cast<Win::UINT>(clientExtent > 0 ? clientExtent : 0);
    Win::SetScrollInfo(window, bar, &info, 1);
}

} // namespace

CScrollablePane::CScrollablePane()
    : m_mouseTarget(*this, CWidget::GetMouseTarget())
    , m_keyboardTarget(*this, CWidget::GetKeyboardTarget())
    , m_background(SystemWindowColor(), true) {}

CScrollablePane::~CScrollablePane() {
    // Removes the size listener while the pane is still whole; a content that is not owned may
    // live on and must not keep a pointer to it.
    SetContent(nullptr, false);
}

bool CScrollablePane::CreateSystemObject(IWidget& parent) {
    if (!CreateChildWindow(parent, true, false, 0))
        return false;
    // Flags and content size set before the window existed had no effect on it, so both are
    // applied here. The styles go first because the bars reduce the client area that SetBarRanges
    // measures.
    ApplyScrollBarStyles();
    SetBarRanges();
    return true;
}

// Reads the live style, not the two flags, because Windows itself sets and clears these bits as
// SetScrollInfo makes a bar appear or disappear.
bool CScrollablePane::HasStyle(unsigned style) const {
    const Win::HWND window = GetHandle();
    return window != nullptr &&
           (static_cast<Win::DWORD>(Win::GetWindowLongW(window, Win::GWL_STYLE)) & style) != 0;
}

void CScrollablePane::ApplyScrollBarStyles() {
    const Win::HWND window = GetHandle();
    if (window == nullptr)
        return;
    auto style = static_cast<Win::DWORD>(Win::GetWindowLongW(window, Win::GWL_STYLE));
    style = m_horizontalBar ? (style | Win::WS_HSCROLL) : (style & ~Win::WS_HSCROLL);
    style = m_verticalBar ? (style | Win::WS_VSCROLL) : (style & ~Win::WS_VSCROLL);
    Win::SetWindowLongW(window, Win::GWL_STYLE, static_cast<Win::LONG>(style));
    // The bars take their room from the client area once the frame is recomputed.
    Win::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                      Win::SWP_NOMOVE | Win::SWP_NOSIZE | Win::SWP_NOZORDER | Win::SWP_NOACTIVATE |
                          Win::SWP_FRAMECHANGED);
}

void CScrollablePane::ShowHorizontalScrollBar(bool show) {
    m_horizontalBar = show;
    ApplyScrollBarStyles();
}

void CScrollablePane::ShowVerticalScrollBar(bool show) {
    m_verticalBar = show;
    ApplyScrollBarStyles();
}

void CScrollablePane::SetContent(IWidget* content, bool owned) {
    // The old content is unhooked while it is still held, since Set may delete it.
    if (m_content.Get() != nullptr)
        m_content->GetSizeChangedEvent().RemoveListener(&m_contentListener);
    m_content.Set(content, owned);
    if (content != nullptr) {
        content->GetSizeChangedEvent().AddListener(&m_contentListener);
        // IWidget::SetParent places a window below the parent's top-level window; the content's
        // window belongs inside the pane, where scrolling moves it.
        if (GetHandle() != nullptr && content->GetHandle() != nullptr)
            Win::SetParent(content->GetHandle(), GetHandle());
        else
            content->SetParent(*this);
        content->SetPosition({0, 0});
    }
    UpdateScrollRange();
}

void CScrollablePane::UpdateScrollRange() {
    // An empty pane counts as 0 by 0, which ends as a range of 0 to 0 and nothing to scroll.
    const Core::C2DSize size =
        m_content.Get() != nullptr ? m_content->GetSize() : Core::C2DSize{0, 0};
    if (size.width == m_contentSize.width && size.height == m_contentSize.height)
        return;
    m_contentSize = size;
    SetBarRanges();
}

void CScrollablePane::SetBarRanges() {
    const Win::HWND window = GetHandle();
    if (window == nullptr)
        return;
    // The window's own client area: the bars' room is already taken from it.
    Win::RECT rect{};
    Win::GetClientRect(window, &rect);
    // The content size is logical, so the client area is converted to match: 300 physical pixels
    // at 150% scaling count as a page of 200.
    const Core::C2DSize client =
        PhysicalToLogical(window, Core::C2DSize{rect.right - rect.left, rect.bottom - rect.top});
    SetBarRange(window, Win::SB_VERT, m_contentSize.height, client.height);
    SetBarRange(window, Win::SB_HORZ, m_contentSize.width, client.width);
}

void CScrollablePane::ScrollTo(int bar, Win::SCROLLINFO info, int position) {
    const Win::HWND window = GetHandle();
    // The caller must pass a fresh reading, as its nPos is taken for the place where the content
    // is now.
    const int oldPosition = info.nPos;
    info.fMask = Win::SIF_POS;
    info.nPos = position;
    Win::SetScrollInfo(window, bar, &info, 1);
    // Read back because the bar clamps: with the range 0 to 499 and a page of 200, a request for
    // 350 ends at 300. Moving the content by the requested distance would part it from the bar.
    const int newPosition = ReadBar(window, bar).nPos;
    if (newPosition == oldPosition)
        return;
    // A growing position gives a negative shift, which moves the content up or left: from 100 to
    // 140 is -40 logical pixels, or -60 physical ones at 150% scaling.
    const int shift = LogicalToPhysicalValue(window, oldPosition - newPosition);
    if (bar == Win::SB_HORZ)
        Win::ScrollWindow(window, shift, 0, nullptr, nullptr);
    else
        Win::ScrollWindow(window, 0, shift, nullptr, nullptr);
    // Paints the uncovered strip at once rather than when the message queue runs empty, so the
    // content keeps up with a dragged thumb.
    Win::UpdateWindow(window);
}

void CScrollablePane::ScrollBy(int bar, int distance) {
    if (distance == 0 || GetHandle() == nullptr)
        return;
    const Win::SCROLLINFO info = ReadBar(GetHandle(), bar);
    ScrollTo(bar, info, info.nPos + distance);
}

void CScrollablePane::ScrollHorizontally(int lines) {
    ScrollBy(Win::SB_HORZ, lines * m_horizontalStep);
}

void CScrollablePane::ScrollVertically(int lines) {
    ScrollBy(Win::SB_VERT, lines * m_verticalStep);
}

void CScrollablePane::OnScrollMessage(int bar, int request) {
    const Win::SCROLLINFO info = ReadBar(GetHandle(), bar);
    const int step = bar == Win::SB_HORZ ? m_horizontalStep : m_verticalStep;
    const int page = static_cast<int>(info.nPage);
    int position = info.nPos;
    switch (request) {
    case Win::SB_LINEUP:
        position -= step;
        break;
    case Win::SB_LINEDOWN:
        position += step;
        break;
    case Win::SB_PAGEUP:
        position -= page;
        break;
    case Win::SB_PAGEDOWN:
        position += page;
        break;
    case Win::SB_THUMBTRACK:
        // Taken from the bar because the position packed into the message has only 16 bits.
        position = info.nTrackPos;
        break;
    case Win::SB_TOP:
        if (bar == Win::SB_VERT)
            position = info.nMin;
        break;
    case Win::SB_BOTTOM:
        // With a page set, nMax lies beyond the last reachable position; the bar clamps it in
        // ScrollTo.
        if (bar == Win::SB_VERT)
            position = info.nMax;
        break;
    // The thumb's release and the end of scrolling arrive here. The position stays as read, so
    // ScrollTo moves nothing.
    default:
        break;
    }
    ScrollTo(bar, info, position);
}

void CScrollablePane::ProcessNativeEvent(INativeEvent& event) {
    switch (event.GetMessage()) {
    case Win::WM_SIZE:
        CWidget::ProcessNativeEvent(event);
        // Called directly, because UpdateScrollRange returns early when the content's size is
        // unchanged, and here it is the page that changes.
        SetBarRanges();
        event.SetResult(0);
        return;
    case Win::WM_HSCROLL:
    case Win::WM_VSCROLL:
        OnScrollMessage(event.GetMessage() == Win::WM_HSCROLL ? Win::SB_HORZ : Win::SB_VERT,
                        static_cast<int>(event.GetWParam() & 0xFFFF));
        event.SetResult(0);
        return;
    case Win::WM_DPICHANGED_AFTERPARENT:
        CWidget::ProcessNativeEvent(event);
        Win::UpdateWindow(GetHandle());
        return;
    default:
        CWidget::ProcessNativeEvent(event);
    }
}

void CScrollablePane::CPaneMouseTarget::OnMouseWheel(const IMouseWheelEvent& event) {
    // A positive wheel delta lowers the position: with a step of 20, a delta of 3 scrolls by -60.
    // Without a vertical bar the base class handles the event.
    if (m_pane->HasStyle(Win::WS_VSCROLL))
        m_pane->ScrollVertically(-event.GetWheelDelta());
    else
        CMouseTarget::OnMouseWheel(event);
}

void CScrollablePane::CPaneKeyboardTarget::OnKeyDown(const IKeyEvent& event) {
    // One event can stand for several presses of a held key; each repeat counts as one line.
    const int repeat = event.GetRepeatCount();
    switch (event.GetKey()) {
    case Keys::kArrowUp:
        m_pane->ScrollVertically(-repeat);
        break;
    case Keys::kArrowDown:
        m_pane->ScrollVertically(repeat);
        break;
    case Keys::kArrowLeft:
        m_pane->ScrollHorizontally(-repeat);
        break;
    case Keys::kArrowRight:
        m_pane->ScrollHorizontally(repeat);
        break;
    case Keys::kPageUp:
    case Keys::kPageDown: {
        // A page is a page whatever the line step, as the bar's own page requests.
        const Win::HWND window = m_pane->GetHandle();
        if (window == nullptr)
            break;
        const int page = static_cast<int>(ReadBar(window, Win::SB_VERT).nPage);
        m_pane->ScrollBy(Win::SB_VERT, event.GetKey() == Keys::kPageUp ? -page : page);
        break;
    }
    default:
        CKeyboardTarget::OnKeyDown(event);
    }
}

bool CScrollablePane::CPaneKeyboardTarget::WantsKey(const IKeyEvent& event) {
    // Scrolling keys are wanted only while the bar for their direction is in the window's style.
    switch (event.GetKey()) {
    case Keys::kArrowLeft:
    case Keys::kArrowRight:
        return m_pane->HasStyle(Win::WS_HSCROLL);
    case Keys::kArrowUp:
    case Keys::kArrowDown:
    case Keys::kPageUp:
    case Keys::kPageDown:
        return m_pane->HasStyle(Win::WS_VSCROLL);
    default:
        return CKeyboardTarget::WantsKey(event);
    }
}

} // namespace Tovik::GUI::Widgets
