/*
 * Keeps a control's font in two forms: the logical one that callers see and, where scaling yields
 * one, a native one that is sent to the window. Changes go outward through SetFont and
 * ApplyToWindow; SyncFromWindow works inward, asking the window for its handle and rebuilding the
 * pair when the two no longer match. Both members are released through DeleteFont, which detaches
 * a foreign handle before its wrapper goes.
 */
#include "gui/controls/NativeControlFont.h"

#include "graphics/drawing/Font.h"
#include "gui/FontScaling.h"
#include "gui/windows/DpiConversion.h"
#include "win/Messages.h"
#include "win/Messaging.h"

#include <cmath>

namespace Tovik::GUI {

namespace Win = Platform::Win;

CNativeControlFont::~CNativeControlFont() {
    DeleteFont(m_native);
    DeleteFont(m_logical);
}

void CNativeControlFont::DeleteFont(Graphics::IFont*& font) {
    if (font == nullptr)
        return;
    if (font == m_borrowed) {
        // The handle stays with the window and its owner.
        m_borrowed->DetachSystemFont();
        m_borrowed = nullptr;
    }
    delete font;
    font = nullptr;
}

void CNativeControlFont::SetFont(const Graphics::IFont& font, Win::HWND window) {
    // Cloned before the old font is deleted, so the argument may be the held logical font itself,
    // as GetFont returns it.
    Graphics::IFont* clone = font.Clone();
    DeleteFont(m_logical);
    m_logical = clone;
    ApplyToWindow(window);
}

void CNativeControlFont::ApplyToWindow(Win::HWND window) {
    if (window == nullptr)
        return;
    if (m_logical == nullptr)
        m_logical = Graphics::GetDefaultFont().Clone();
    // The new font is set before the old native font goes, so the window never holds a deleted
    // handle.
    Graphics::IFont* native = ScaleFontForWindow(window, m_logical);
    Graphics::IFont* shown = native != nullptr ? native : m_logical;
    Win::SendMessageW(window, Win::WM_SETFONT,
                      reinterpret_cast<Win::WPARAM>(shown->GetSystemFont()), 0);
    DeleteFont(m_native);
    m_native = native;
}

void CNativeControlFont::SyncFromWindow(Win::HWND window) {
    if (window == nullptr)
        return;
    auto current = reinterpret_cast<Win::HFONT>(Win::SendMessageW(window, Win::WM_GETFONT, 0, 0));
    // A null answer means the control draws with the system font: there is no handle to wrap, so
    // the logical font is kept or defaulted.
    if (current == nullptr) {
        if (m_logical == nullptr)
            m_logical = Graphics::GetDefaultFont().Clone();
        return;
    }
    if (m_native == nullptr && m_logical != nullptr && m_logical->GetSystemFont() == current)
        return;
    const double scale = GetWindowScaleFactor(window);
    const bool scaled = scale > 0.0 && scale != 1.0;
    if (m_native != nullptr && m_native->GetSystemFont() == current) {
        // A logical size of 12 at scale 1.5 rounds to 18, so a native size of 18 means the pair
        // still agrees.
        if (scaled && m_logical != nullptr &&
            std::lround(m_logical->GetDescription().GetSize() * scale) ==
                m_native->GetDescription().GetSize())
            return;
        // The window shows the held native font at another scale: rebuild the logical font
        // around it, never destroying the handle the window uses.
        DeleteFont(m_logical);
        if (scaled) {
            m_logical = UnscaleFontForWindow(window, m_native);
        } else {
            // At scale 1 one font serves as both, so it moves to m_logical; left in both members,
            // it would be deleted twice.
            m_logical = m_native;
            m_native = nullptr;
        }
        return;
    }
    DeleteFont(m_native);
    DeleteFont(m_logical);
    auto* wrapped = new Graphics::CFont(current);
    m_borrowed = wrapped;
    if (scaled) {
        m_native = wrapped;
        m_logical = UnscaleFontForWindow(window, wrapped);
    } else {
        m_logical = wrapped;
    }
}

Graphics::IFont* CNativeControlFont::GetFont(Win::HWND window) {
    SyncFromWindow(window);
    return m_logical;
}

} // namespace Tovik::GUI
