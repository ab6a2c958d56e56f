#pragma once

#include "core/text/Color.h"
#include "graphics/drawing/IntegerGeometry.h"

namespace Tovik::Graphics {

class IBitmap;
class ISharedBitmap;

// Whole-bitmap operations of the graphic resources: scaling, copying, masks and single pixels.
// The bitmaps made here are new top-down DIB sections owned by the caller; null when the result
// would have an empty side or the section cannot be made. Any thread, one bitmap at a time.

// The bitmap at (width x factor, height x factor), each side rounded half away from zero, with
// the source's depth, drawn with bilinear filtering and padded edges.
ISharedBitmap* ScaleBitmap(const IBitmap& bitmap, double factor);
// Paints the source at the target's origin (no edge extension, bilinear filtering).
void CopyBitmapInto(const IBitmap& source, IBitmap& target);
// A 32-bit bitmap of the image's size whose alpha is the mask's grey level, (c0 + 2 c1 + c2) / 4,
// and whose colours are the image's scaled by it (premultiplied); the image's own alpha is
// ignored. Missing mask pixels count as black.
ISharedBitmap* CombineWithMask(const IBitmap& image, const IBitmap& mask);
// An 8-bit grey bitmap of the image's size whose levels are the image's alpha values.
ISharedBitmap* ExtractAlphaMask(const IBitmap& image);
// The colour bytes of one pixel; black outside the bitmap or without pixel access.
Core::CColor GetPixel(const IBitmap& bitmap, const Core::C2DPoint& point);
// The mouse test of image pixels: inside the bitmap and brighter than 20 % grey, the grey level
// being (R + 2 G + B) / 4.
bool IsBrightPixel(const IBitmap& bitmap, const Core::C2DPoint& point);

} // namespace Tovik::Graphics
