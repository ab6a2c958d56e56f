#pragma once

#include "core/CharString.h"
#include "core/Ownership.h"
#include "core/text/Color.h"
#include "core/text/NamedAttributes.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/Graphics2D.h"

namespace Tovik::Graphics {

class IConstSVGImage;

// Draws one SVG image stretched to the graphics' size, through the image's drawing at the
// surface's device size (sharp at any scale, drawn once per size). Hit tests and the transparency
// answer come from a rasterisation at the graphics' size, redone only when the image or the size
// changed. Opacity is left to the caller (a buffer). GUI thread only; the image is owned when
// SetImage says so.
class CSVGGraphics : public C2DGraphicsBase {
public:
    CSVGGraphics();
    ~CSVGGraphics() override;

    // The caller saves and restores the surface's state around it.
    void Draw(IDrawSurface& surface) override;
    // Hits where the rasterised pixel is brighter than 20 % grey.
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    // True when some rasterised pixel is not fully opaque (or nothing could be rasterised).
    bool IsTransparent() override;

    // Replaces the image (deleting an owned previous one) and asks for a redraw.
    void SetImage(const IConstSVGImage* image, bool owned);
    const IConstSVGImage* GetImage() const { return m_image.Get(); }
    // Sizes the graphics to the image's natural size, (0, 0) without an image.
    void UpdateSizeFromImage();

private:
    void UpdateCache();

    Core::TOwnership<const IConstSVGImage> m_image;
    CDIBBitmap m_cache;
    bool m_cacheDirty = false;
    bool m_transparent = true;
};

// The graphics of an inline svg element of a skin: it rebuilds a complete SVG document from the
// element's attributes, its inner text, the skin scale, the margins and the current colour, and
// draws it through an inner CSVGGraphics placed inside the margins. Setters only mark the
// document for a rebuild; the next drawing, hit test, opacity or transparency query rebuilds it
// with width, height and (unless the element gives one) viewBox from the graphics' size, and
// UpdateNaturalSize rebuilds it without them. GUI thread only.
class CSVGSourceGraphics : public C2DGraphicsBase {
public:
    CSVGSourceGraphics();
    ~CSVGSourceGraphics() override;

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;
    // The inner graphics gets the size less the margins.
    void SetSize(const Core::C2DSize& size) override;

    void SetSource(const char* text, const Containers::IConstNamedAttributes& attributes);
    void SetSourceText(const char* text);
    const char* GetSourceText() const { return m_sourceText; }
    // Element units to pixels. The display scale of I2DGraphics::SetScale is not this one: the
    // document is drawn at whatever device size the surface's transformation gives it.
    void SetSkinScale(double scale);
    double GetSkinScale() const { return m_scale; }
    // Pixels on the left and on the right, at the top and at the bottom.
    void SetHorizontalMargin(double margin);
    void SetVerticalMargin(double margin);
    // The colour that currentColor stands for.
    void SetCurrentColor(const Core::CColor& colour);
    Core::CColor GetCurrentColor() const { return m_currentColor; }
    // Sizes the graphics to the document's natural size times the skin scale, plus the margins.
    void UpdateNaturalSize();

    // The document text that a rebuild parses, with or without the size attributes.
    Core::CCharString ComposeDocument(bool withSize) const;

private:
    void Rebuild(bool withSize);
    void MarkChanged();
    void ResizeInner();

    Containers::CNamedAttributes m_attributes;
    Core::CCharString m_sourceText;
    CSVGGraphics m_inner;
    double m_scale = 1.0;
    double m_horizontalMargin = 0;
    double m_verticalMargin = 0;
    Core::CColor m_currentColor;
    bool m_rebuildNeeded = false;
};

} // namespace Tovik::Graphics
