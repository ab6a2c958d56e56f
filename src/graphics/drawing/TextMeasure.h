#pragma once

#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/Rectangle.h"

namespace Tovik::Graphics {

class IDrawSurface;
class IFont;

// The extents of a text (typographic line) in the font (null: the surface's current font),
// measured with the glyph metrics of the given display scale but answered in unscaled units.
// Without a surface the process-wide measuring surface is used under its lock, so any thread may
// measure; with a surface the caller's thread owns it and nothing locks.
Geometry::Rectangle<double> MeasureText(const char* text, const IFont* font, IDrawSurface* surface,
                                        double scale);

// The box a measured text needs, with a 3-pixel margin, turned by angle degrees (the text
// format's angle).
Core::C2DSize GetRotatedTextBoxSize(double width, double height, double angle);

} // namespace Tovik::Graphics
