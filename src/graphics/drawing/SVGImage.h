#pragma once

#include "core/text/Color.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/SVGDrawer.h"
#include "win/Types.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Tovik::Graphics {

class IDrawSurface;
class ISharedBitmap;

// An SVG document, immutable once made. Its natural size is in pixels at 96 dpi; Render puts the
// document at that size in the surface's user space, so callers scale the surface to show it at
// another size. A made image may be drawn from one thread at a time.
class IConstSVGImage {
public:
    // 0 when the document gives no size.
    virtual double GetWidth() const = 0;
    virtual double GetHeight() const = 0;
    // Leaves the surface's state as it found it, with the current path cleared.
    virtual void Render(IDrawSurface& surface) const = 0;
    virtual ~IConstSVGImage() = default;
};

// The SVG image drawn by librsvg in the drawing program (SVGDrawer.h): each size it is shown at
// is drawn once, within a time, and its pixels kept, so that a repaint blits them as it would a
// bitmap's. Render shows the drawing at the surface's device size (axis-aligned; a rotated or
// skewed surface gets the drawing at its largest stretch); a size whose drawing was refused is
// not asked again, and shows the nearest kept drawing, or nothing. Images of one document (a
// GUI's own and the common manager's, which makes masks of it) share their drawings of a size
// while one of them keeps it. The value of currentColor is fixed when made. Any thread (the kept
// drawings are under a lock of their own).
class CRsvgSVGImage : public IConstSVGImage {
public:
    // A document the parse bounds passed (IsWithinSVGParseBounds), and its natural size.
    CRsvgSVGImage(std::string document, const Core::CColor& currentColor, double width,
                  double height);
    ~CRsvgSVGImage() override;

    CRsvgSVGImage(const CRsvgSVGImage&) = delete;
    CRsvgSVGImage& operator=(const CRsvgSVGImage&) = delete;

    double GetWidth() const override { return m_width; }
    double GetHeight() const override { return m_height; }
    void Render(IDrawSurface& surface) const override;

    // The size of the drawing shown at that stretch of the natural size: rounded, and coarser
    // past the drawing buffers' limit; (0, 0) for an image without a size.
    Core::C2DSize GetDrawingSize(double sx, double sy) const;
    // A new share of the drawing at the size (stretched to it), drawn now within the time when
    // none is kept; null when refused (how, in end, when given).
    ISharedBitmap* GetDrawing(const Core::C2DSize& size,
                              const SSVGDrawTime& time = kSkinSVGDrawTime,
                              ESVGDrawEnd* end = nullptr) const;

private:
    struct SDrawing;

    void Keep(const Core::C2DSize& size, ISharedBitmap* bitmap) const;

    std::shared_ptr<const std::string> m_document;
    std::size_t m_documentHash = 0;
    Core::CColor m_currentColor;
    double m_width = 0;
    double m_height = 0;
    mutable std::mutex m_lock;
    mutable std::vector<SDrawing> m_drawings;
    mutable std::vector<Core::C2DSize> m_refused;
};

// The most bytes of style sheets (<style> elements) a document holds, and the most classes one
// element names: the renderer matches every rule's selector against every element, class by
// class, while it parses, before any drawing bound could stop it in time (a few hundred
// kilobytes of class rules hold it for seconds). Sound documents' sheets are a few kilobytes,
// their elements name one to three classes.
inline constexpr std::size_t kMostSVGStyleSheetBytes = 64 * 1024;
inline constexpr std::size_t kMostSVGElementClasses = 32;
// Whether the renderer may parse the document: its style sheets and its elements' classes
// within the bounds above.
bool IsWithinSVGParseBounds(const std::string& document);

// A new image owned by the caller, or null when the file cannot be read, the document is not
// one the filters vouch for (SVGDataImages.h), fails the parse bounds, or its size cannot be
// read within the time; currentColor is black. '\' in the path counts as a separator.
IConstSVGImage* LoadSVGImageFile(const char* path, const SSVGDrawTime& time = kSkinSVGDrawTime,
                                 ESVGDrawEnd* end = nullptr);
// A new image from a copy of the text, or null, as LoadSVGImageFile.
IConstSVGImage* ParseSVGImage(const char* text, const Core::CColor& currentColor,
                              const SSVGDrawTime& time = kSkinSVGDrawTime,
                              ESVGDrawEnd* end = nullptr);

// The image drawn at the scale into a new 32-bit top-down DIB section (premultiplied, owned by
// the caller) of the natural size times the scale, each side rounded half away from zero; null
// when a side falls below 1, the section cannot be made or the drawing was refused. The flag,
// when given, tells whether some pixel is not fully opaque (true whenever no pixels could be
// scanned).
Platform::Win::HBITMAP RasterizeSVGImage(const IConstSVGImage& image, double scale,
                                         bool* hasTransparency,
                                         const SSVGDrawTime& time = kSkinSVGDrawTime,
                                         ESVGDrawEnd* end = nullptr);
Platform::Win::HBITMAP RasterizeSVGFile(const char* path, double scale, bool* hasTransparency,
                                        const SSVGDrawTime& time = kSkinSVGDrawTime,
                                        ESVGDrawEnd* end = nullptr);

// Whether some pixel of the 32-bit bitmap has an alpha below 255; true when its pixels cannot
// be read.
bool HasTransparentPixels(Platform::Win::HBITMAP bitmap);

} // namespace Tovik::Graphics
