/*
 * Keeps a native widget's state in members and passes each change on to the window. Setters for
 * flags and opacity return early on an unchanged value; otherwise they store it, update the window
 * and notify last, so a listener already reads the new state. Geometry setters instead write the
 * stored value again after the window call, because the window reports back while that call runs.
 * Positions are kept relative to the logical parent and converted to the parent window's
 * coordinates only when the window is moved.
 */
#include "gui/widgets/WidgetRoot.h"

#include "gui/widgets/WidgetAdapter.h"
#include "gui/widgets/WidgetIterator.h"
#include "gui/windows/Cursor.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowFunctions.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "win/Input.h"

#include <algorithm>

namespace Tovik::GUI {

namespace Win = Platform::Win;

float ClampOpacity(float opacity) {
    return std::clamp(opacity, 0.0f, 1.0f);
}

CWidgetRoot::CWidgetRoot() = default;

// Listeners of the deleted event still find m_handle set, since it is cleared only after they have
// run. The cursor is this widget's own clone and goes with it.
CWidgetRoot::~CWidgetRoot() {
    m_deleted.Notify();
    m_handle = nullptr;
    delete m_cursor;
    m_cursor = nullptr;
}

Core::IEventProvider& CWidgetRoot::GetResizedEvent() {
    return m_resized;
}

Core::IEventProvider& CWidgetRoot::GetDeletedEvent() {
    return m_deleted;
}

void CWidgetRoot::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    EnableWindowFlag(m_handle, enabled);
    m_enabledChanged.Notify();
}

void CWidgetRoot::SetSize(const Core::C2DSize& size) {
    // The requested size is stored before the window call because the size message arrives during
    // it. The assignment after the call replaces whatever size that message left in m_size.
    m_requestedSize = size;
    SetWindowLogicalSize(m_handle, size);
    m_size = m_requestedSize;
}

Win::HWND CWidgetRoot::GetParentHandle() const {
    return GetTopLevelWindow(m_handle);
}

void CWidgetRoot::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    ShowWindowFlag(m_handle, visible);
    m_visibleChanged.Notify();
}

bool CWidgetRoot::IsShown() const {
    return IsWindowShown(m_handle);
}

// At position (10, 5) with a logical parent at (100, 50) in the host, the window goes to (110, 55)
// while m_position stays (10, 5). A window already there is not moved. The position is stored
// last, so it replaces anything stored while the window was moving.
void CWidgetRoot::SetPosition(const Core::C2DPoint& position) {
    Core::C2DPoint inParent = position;
    if (m_logicalParent != nullptr)
        inParent += m_logicalParent->GetPositionInHost();
    if (m_handle != nullptr && GetWindowLogicalPosition(m_handle) != inParent)
        MoveChildWindowTo(m_handle, inParent);
    m_position = position;
}

// An offset is the same in either coordinate system, so the logical parent plays no part here,
// unlike in SetPosition.
void CWidgetRoot::Move(const Core::C2DPoint& offset) {
    // The window reports its move before this returns; the stored position is set from the
    // position before the move, so the offset is counted once.
    Core::C2DPoint target = m_position;
    target += offset;
    if (m_handle != nullptr) {
        if (IsChildWindow(m_handle))
            MoveChildWindowBy(m_handle, offset);
        else
            MoveWindowBy(m_handle, offset);
    }
    m_position = target;
}

void CWidgetRoot::BringToFront() {
    MoveWindowToTop(m_handle);
}

// Focus is given up only when this window holds it, so a late SetFocus(false) cannot take it from
// another window.
void CWidgetRoot::SetFocus(bool focus) {
    if (focus)
        FocusWindow(m_handle);
    else if (m_handle != nullptr && Win::GetFocus() == m_handle)
        Win::SetFocus(nullptr);
}

bool CWidgetRoot::HasFocus() const {
    return WindowHasFocus(m_handle);
}

void CWidgetRoot::SetOpacity(float opacity) {
    // Clamping comes before the comparison: 1.5 on a fully opaque widget counts as no change, with
    // no repaint and no event.
    opacity = ClampOpacity(opacity);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    InvalidateAll();
    m_opacityChanged.Notify();
}

bool CWidgetRoot::HitTest(const Core::C2DPoint& point) const {
    return HitTestWindow(m_handle, point);
}

Core::TIArgEventProvider<const IKeyEvent&>*
CWidgetRoot::GetKeyPressedEvent(const IKeyEventFilter* filter) {
    return m_keyPressed.GetKeyEvent(filter);
}

Core::TIArgEventProvider<const IKeyEvent&>*
CWidgetRoot::GetKeyReleasedEvent(const IKeyEventFilter* filter) {
    return m_keyReleased.GetKeyEvent(filter);
}

void CWidgetRoot::InvalidateAll() {
    if (m_handle != nullptr)
        Invalidate(Core::C2DRectangle({0, 0}, GetSize()));
}

void CWidgetRoot::SetCursor(const ICursor* cursor) {
    delete m_cursor;
    // The widget keeps a clone, so the caller still owns its argument; null leaves the widget
    // without a cursor.
    m_cursor = cursor != nullptr ? cursor->Clone() : nullptr;
}

IWidget* CWidgetRoot::GetHostWidget() const {
    Win::HWND parent = GetParentIfChild(m_handle);
    return parent != nullptr ? GetWidgetOrAdapter(parent) : nullptr;
}

// Adds up positions along the chain of logical parents: (10, 5) in a parent that is itself at
// (100, 50) in the host gives (110, 55). The chain must not lead back to this widget, or the calls
// would not end.
Core::C2DPoint CWidgetRoot::GetPositionInHost() const {
    Core::C2DPoint position = GetPosition();
    if (m_logicalParent != nullptr)
        position += m_logicalParent->GetPositionInHost();
    return position;
}

// The handle is cleared after the call, so handlers that run while the window is being destroyed
// can still use it. Size, position and flags stay stored.
void CWidgetRoot::DestroySystemObject() {
    DestroyWindowIfAny(m_handle);
    m_handle = nullptr;
}

// The result is worked out from the stored size rather than read from the window, and without a
// window there is no frame to take off.
Core::C2DSize CWidgetRoot::GetClientSize() const {
    return m_handle != nullptr ? GetClientSizeFromSize(m_handle, m_size) : m_size;
}

Core::C2DRectangle CWidgetRoot::GetClientRect() const {
    return m_handle != nullptr ? GetClientRectFromSize(m_handle, m_size)
                               : Core::C2DRectangle({0, 0}, m_size);
}

double CWidgetRoot::GetScaleFactor() const {
    return m_handle != nullptr ? GetWindowScaleFactor(m_handle) : 1.0;
}

void CWidgetRoot::SendNativeEvent(INativeEvent& event) {
    SendNativeEventToWindow(m_handle, event);
}

// Only the window's parent changes here; the logical parent is set separately with
// SetLogicalParentWidget.
void CWidgetRoot::SetParent(IObject& parent) {
    SetParentIfChild(m_handle, parent.GetParentHandle());
}

// The iterator is allocated for the caller, and the widget keeps no pointer to it.
Containers::IIterator<IWidget>* CWidgetRoot::CreateChildrenIterator(int mode) {
    return new CWidgetIterator(*this, mode);
}

void CWidgetRoot::PlaceInFrontOf(IWidget& other) {
    PlaceWindowAbove(m_handle, other.GetHandle());
}

void CWidgetRoot::SendToBack() {
    SendWindowToBack(m_handle);
}

void CWidgetRoot::PlaceBehind(IWidget& other) {
    PlaceWindowBelow(m_handle, other.GetHandle());
}

Core::C2DPoint CWidgetRoot::GetScreenPosition() const {
    return GetWindowTopLeft(m_handle);
}

// The reverse of the conversion in SetPosition: a window at (110, 55) with the logical parent at
// (100, 50) gives (10, 5).
Core::C2DPoint
CWidgetRoot::PositionRelativeToLogicalParent(const Core::C2DPoint& windowPosition) const {
    if (m_logicalParent == nullptr)
        return windowPosition;
    Core::C2DPoint host = m_logicalParent->GetPositionInHost();
    return {windowPosition.x - host.x, windowPosition.y - host.y};
}

} // namespace Tovik::GUI
