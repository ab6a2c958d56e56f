#pragma once

#include "win/Types.h"

struct _RsvgHandle;

namespace Tovik::Core {
struct CColor;
} // namespace Tovik::Core

namespace Tovik::Graphics {

class IDrawSurface;

// A parsed SVG document, immutable once made. Its natural size is in pixels at 96 dpi; Render
// draws the document at that size in the surface's user space, so callers scale the surface to
// draw it at another size. Drawing is vector drawing through cairo at the current transformation.
// A made image may be drawn from one thread at a time.
class IConstSVGImage {
public:
    // 0 when the document gives no size.
    virtual double GetWidth() const = 0;
    virtual double GetHeight() const = 0;
    // Leaves the surface's state as it found it, with the current path cleared.
    virtual void Render(IDrawSurface& surface) const = 0;
    virtual ~IConstSVGImage() = default;
};

// The SVG image over a librsvg handle, which it owns. The value of currentColor is fixed at
// parse time by a user stylesheet.
class CRsvgSVGImage : public IConstSVGImage {
public:
    // Takes the handle's reference.
    explicit CRsvgSVGImage(_RsvgHandle* handle);
    ~CRsvgSVGImage() override;

    CRsvgSVGImage(const CRsvgSVGImage&) = delete;
    CRsvgSVGImage& operator=(const CRsvgSVGImage&) = delete;

    double GetWidth() const override { return m_width; }
    double GetHeight() const override { return m_height; }
    void Render(IDrawSurface& surface) const override;

private:
    _RsvgHandle* m_handle;
    double m_width = 0;
    double m_height = 0;
};

// A new image owned by the caller, or null when the file cannot be read or parsed; currentColor
// is black. '\' in the path counts as a separator.
IConstSVGImage* LoadSVGImageFile(const char* path);
// A new image parsed from a copy of the text, or null. Both refuse a document whose drawing the
// weighing (SVGInstances.h) bounds: <use> elements and effects past kMaxSVGUseDrawWork at the
// natural size, text past kMaxSVGTextWork.
IConstSVGImage* ParseSVGImage(const char* text, const Core::CColor& currentColor);

// The image drawn at the scale into a new 32-bit top-down DIB section (premultiplied, owned by
// the caller) of the natural size times the scale, each side rounded half away from zero; null
// when a side falls below 1 or the section cannot be made. The flag, when given, tells whether
// some pixel is not fully opaque (true whenever no pixels could be scanned).
Platform::Win::HBITMAP RasterizeSVGImage(const IConstSVGImage& image, double scale,
                                         bool* hasTransparency);
Platform::Win::HBITMAP RasterizeSVGFile(const char* path, double scale, bool* hasTransparency);

// Whether some pixel of the 32-bit bitmap has an alpha below 255; true when its pixels cannot
// be read.
bool HasTransparentPixels(Platform::Win::HBITMAP bitmap);

} // namespace Tovik::Graphics
