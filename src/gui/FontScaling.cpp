/*
 * Makes copies of a font resized to or from a window's DPI scale; the font passed in is never
 * changed.
 */
#include "gui/FontScaling.h"

#include "graphics/drawing/Font.h"
#include "gui/windows/DpiConversion.h"

#include <cmath>

namespace Tovik::GUI {

namespace {

Graphics::IFont* CloneWithSizeFactor(const Graphics::IFont* font, double factor) {
    // Null tells the caller that no copy was made. The negated comparison also rejects a NaN
    // factor.
    if (font == nullptr || !(factor > 0.0) || factor == 1.0)
        return nullptr;
    Graphics::IFont* clone = font->Clone();
    Graphics::IFontDescription& description = clone->GetDescription();
    // Sizes are whole numbers: 9 at 1.25 gives 11.25, stored as 11, and unscaling gives 8.8,
    // rounded back to 9.
    description.SetSize(static_cast<int>(std::round(description.GetSize() * factor)),
                        description.GetSizeMode());
    return clone;
}

} // namespace

Graphics::IFont* ScaleFontForWindow(Platform::Win::HWND window, const Graphics::IFont* font) {
    return CloneWithSizeFactor(font, GetWindowScaleFactor(window));
}

Graphics::IFont* UnscaleFontForWindow(Platform::Win::HWND window, const Graphics::IFont* font) {
    const double scale = GetWindowScaleFactor(window);
    return scale > 0.0 ? CloneWithSizeFactor(font, 1.0 / scale) : nullptr;
}

} // namespace Tovik::GUI
