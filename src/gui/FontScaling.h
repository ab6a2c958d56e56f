#pragma once

#include "win/Types.h"

namespace Tovik::Graphics {
class IFont;
} // namespace Tovik::Graphics

// Fonts for a window's DPI. Stateless; call on the window's thread (the fonts belong to it).
namespace Tovik::GUI {

// A clone of the font (owned by the caller) whose size is the font's times the window's scale
// factor, rounded half away from zero, its size mode kept; null when the factor is 1 (or not
// positive) or there is no font: the caller keeps using the font it has.
Graphics::IFont* ScaleFontForWindow(Platform::Win::HWND window, const Graphics::IFont* font);
// The same, dividing the size by the window's scale factor.
Graphics::IFont* UnscaleFontForWindow(Platform::Win::HWND window, const Graphics::IFont* font);

} // namespace Tovik::GUI
