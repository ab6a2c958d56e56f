#pragma once

#include "win/Types.h"

namespace Tovik::Graphics {
class IFont;
class CFont;
} // namespace Tovik::Graphics

namespace Tovik::GUI {

// The font of a standard control window: the logical font (as at 96 DPI) and, on a window whose
// scale factor is not 1, the native font scaled from it that the window actually shows. Both are
// owned. A font the window got from elsewhere (read back by SyncFromWindow) is wrapped but never
// deleted: its owner is whoever set it. The control's thread only; nothing is locked.
class CNativeControlFont {
public:
    CNativeControlFont() = default;
    ~CNativeControlFont();

    CNativeControlFont(const CNativeControlFont&) = delete;
    CNativeControlFont& operator=(const CNativeControlFont&) = delete;

    // Keeps a clone of the font as the logical font and applies it to the window (if any).
    void SetFont(const Graphics::IFont& font, Platform::Win::HWND window);
    // Sends the font for the window's scale (the default font without a logical one) with
    // WM_SETFONT, no redraw. Nothing for a null window.
    void ApplyToWindow(Platform::Win::HWND window);
    // Follows a font the window was given behind this object's back (WM_GETFONT).
    void SyncFromWindow(Platform::Win::HWND window);
    // The logical font of what the window shows now; null only without window and font.
    Graphics::IFont* GetFont(Platform::Win::HWND window);

    const Graphics::IFont* GetLogicalFont() const { return m_logical; }
    const Graphics::IFont* GetNativeFont() const { return m_native; }

private:
    void DeleteFont(Graphics::IFont*& font);

    Graphics::IFont* m_logical = nullptr;
    Graphics::IFont* m_native = nullptr;
    // Whichever of the two wraps a native font someone else owns.
    Graphics::CFont* m_borrowed = nullptr;
};

} // namespace Tovik::GUI
