/*
 * Keeps a top-level window's state and passes changes on to the native window that m_handle names.
 * The size, position and title members act as caches: their getters refresh them from a live
 * window, which the user or the system can change directly. The setters for the enabled, visible
 * and opacity state ignore an unchanged value and store a new one before notifying, so that a
 * listener reads the new state.
 */
#include "gui/windows/WindowRoot.h"

#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowFunctions.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "win/Input.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <algorithm>

namespace Tovik::GUI {

namespace Win = Platform::Win;

CWindowRoot::CWindowRoot()
    : m_contentSizeCommand(this, &CWindowRoot::FollowContentSize) {}

CWindowRoot::~CWindowRoot() {
    // The button manager is emptied while the content widget is still alive; an owned widget is
    // deleted after that.
    m_defaultButtons.Clear();
    ReleaseContentWidget();
}

void CWindowRoot::ReleaseContentWidget() {
    m_content.Set(nullptr, false);
}

void CWindowRoot::SetEnabled(bool enabled) {
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    EnableWindowFlag(m_handle, enabled);
    m_enabledChanged.Notify();
}

Core::C2DSize CWindowRoot::GetSize() const {
    if (m_handle == nullptr)
        return {};
    m_size = GetWindowLogicalSize(m_handle);
    return m_size;
}

void CWindowRoot::SetSize(const Core::C2DSize& size) {
    m_size = size;
    // Compared with the live window, as m_size already holds the new value.
    if (m_handle != nullptr && GetWindowLogicalSize(m_handle) != size)
        SetWindowSizeNoFrame(m_handle, size);
}

Win::HWND CWindowRoot::GetParentHandle() const {
    // A top-level window has an owner rather than a parent.
    return m_handle != nullptr ? Win::GetWindow(m_handle, Win::GW_OWNER) : nullptr;
}

void CWindowRoot::SetVisible(bool visible) {
    if (visible == m_visible)
        return;
    m_visible = visible;
    ShowWindowFlag(m_handle, visible);
    m_visibleChanged.Notify();
}

bool CWindowRoot::IsShown() const {
    return IsWindowShown(m_handle);
}

void CWindowRoot::SetPosition(const Core::C2DPoint& position) {
    if (m_handle != nullptr && GetPosition() != position)
        SetWindowScreenPosition(m_handle, position);
    // Stored last, because GetPosition above overwrites m_position with the window's old place.
    m_position = position;
}

void CWindowRoot::Move(const Core::C2DPoint& offset) {
    if (m_handle == nullptr)
        m_position += offset;
    else
        MoveWindowBy(m_handle, offset);
}

Core::C2DPoint CWindowRoot::GetPosition() const {
    if (m_handle != nullptr)
        m_position = GetWindowTopLeft(m_handle);
    return m_position;
}

void CWindowRoot::BringToFront() {
    MoveWindowToTop(m_handle);
}

void CWindowRoot::MakeTopMost() {
    MakeWindowTopMost(m_handle);
}

bool CWindowRoot::IsTransparent() const {
    return m_handle != nullptr &&
           (Win::GetWindowLongPtrW(m_handle, Win::GWL_EXSTYLE) & Win::WS_EX_LAYERED) != 0;
}

// Giving up the focus works just when this very window has it; a child window with the focus keeps
// it.
void CWindowRoot::SetFocus(bool focus) {
    if (focus)
        FocusWindow(m_handle);
    else if (m_handle != nullptr && Win::GetFocus() == m_handle)
        Win::SetFocus(nullptr);
}

bool CWindowRoot::HasFocus() const {
    return WindowHasFocus(m_handle);
}

void CWindowRoot::SetOpacity(float opacity) {
    // Clamped before the comparison: 1.7 at full opacity becomes 1.0 and changes nothing.
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    SetLayeredAlpha(m_handle, opacity);
    m_opacityChanged.Notify();
}

void CWindowRoot::DestroySystemObject() {
    DestroyWindowIfAny(m_handle);
}

Core::C2DSize CWindowRoot::GetClientSize() const {
    return GetClientLogicalSize(m_handle);
}

Core::C2DRectangle CWindowRoot::GetClientRect() const {
    return GetClientRectLogical(m_handle);
}

double CWindowRoot::GetScaleFactor() const {
    return GetWindowScaleFactor(m_handle);
}

void CWindowRoot::SendNativeEvent(INativeEvent& event) {
    SendNativeEventToWindow(m_handle, event);
}

void CWindowRoot::SetTitle(const char* utf8) {
    m_title = utf8 != nullptr ? utf8 : "";
    SetWindowTextUtf8(m_handle, m_title);
}

const char* CWindowRoot::GetTitle() {
    if (m_handle != nullptr)
        GetWindowTextUtf8(m_handle, m_title);
    // The text comes from m_title, which the next SetTitle or GetTitle may overwrite, so a caller
    // that keeps it needs a copy.
    return m_title;
}

void CWindowRoot::FollowContentSize() {
    IWidget* content = GetContentWidget();
    // The frame is added around this size, unlike in SetSize: content of 400 x 300 at a scale of
    // 1.5 asks for a client area of 600 x 450.
    if (content != nullptr && m_handle != nullptr)
        SetWindowLogicalSize(m_handle, content->GetSize());
}

} // namespace Tovik::GUI
