/*
 * Shows one image over the graphics' area: as it is, repeated, or stretched. Draw snaps the area
 * to device pixels, clips to it, moves the origin to its corner and hands over to the method of
 * the current mode. Repeating and stretching paint from one shared buffer, m_buffer, which is
 * redrawn when its size changes or m_bufferDirty is set; areas above the pixel limit are painted
 * from the image directly. These two modes apply m_opacity while painting, whereas normal drawing
 * leaves opacity to the image.
 */
#include "graphics/drawing/ImageGraphics.h"

#include "graphics/drawing/BufferLimits.h"
#include "graphics/drawing/DrawSurface.h"

#include <algorithm>
#include <memory>

namespace Tovik::Graphics {

// A stretched or repeated image is kept drawn at its area's size, for speed, only up to the
// buffer limit; an area laid out larger (a skin's huge font can make one) is drawn from the
// image itself.

CImageGraphics::CImageGraphics() {
    // Entry 0 holds a resource from the start, and SetImage keeps it so; the drawing methods use
    // GetImage(0) without a null check.
    m_catalog.SetNormalImage(0, new CEmptyResource, nullptr);
}

// Takes ownership of both arguments and deletes the previous image and mask. The size stays as it
// was and no redraw is requested, unlike in the setters below.
void CImageGraphics::SetImage(ISharedImageResource* image, I2DDrawer* mask) {
    m_catalog.SetNormalImage(0, image != nullptr ? image : new CEmptyResource, mask);
    m_bufferDirty = true;
}

void CImageGraphics::SetDrawMode(int mode) {
    if (mode == m_drawMode)
        return;
    m_drawMode = mode;
    // Repeating and stretching fill the same buffer differently, so a buffer of the right size may
    // still hold the other mode's picture.
    m_bufferDirty = true;
    Invalidate();
}

void CImageGraphics::SetStretchHorizontally(bool stretch) {
    if (stretch == m_stretchHorizontally)
        return;
    // The stretch flags only change the transform used when painting, so the buffer stays valid;
    // the same holds for the pixel alignment.
    m_stretchHorizontally = stretch;
    Invalidate();
}

void CImageGraphics::SetStretchVertically(bool stretch) {
    if (stretch == m_stretchVertically)
        return;
    m_stretchVertically = stretch;
    Invalidate();
}

void CImageGraphics::SetPixelAlignment(int edges) {
    if (edges == m_pixelAlignment)
        return;
    m_pixelAlignment = edges;
    Invalidate();
}

void CImageGraphics::FitSizeToImage() {
    SetSize(GetImageSize());
}

void CImageGraphics::Draw(IDrawSurface& surface) {
    const Core::C2DSize imageSize = GetImageSize();
    const Core::C2DSize size = GetSize();
    // The mode methods divide by these sides, so an empty image or area must stop here.
    if (imageSize.width <= 0 || imageSize.height <= 0 || size.width <= 0 || size.height <= 0)
        return;
    Geometry::Rectangle<double> r(0, 0, size.width, size.height);
    surface.AlignToDevicePixels(r, m_pixelAlignment);
    // Snapping may collapse a rectangle thinner than a device pixel: nothing to scale onto.
    if (!(r.width > 0) || !(r.height > 0))
        return;
    // The clip and the transform change from here on. The mode methods may return early, but they
    // return into this method, so the matching RestoreState is always reached.
    surface.SaveState();
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(r.x, r.y, r.width, r.height);
    surface.ClipWithPath();
    if (!surface.IsClipEmpty()) {
        // With the origin at the snapped corner, the mode methods draw from (0, 0) and need only
        // the width and height of r.
        surface.GetTransform().Translate(r.x, r.y);
        switch (m_drawMode) {
        case kDrawNormal:
            DrawNormal(surface, r);
            break;
        case kDrawRepeat:
            DrawRepeated(surface, r);
            break;
        case kDrawStretch:
            DrawStretched(surface, r);
            break;
        default:
            break;
        }
    }
    surface.RestoreState();
}

void CImageGraphics::DrawNormal(IDrawSurface& surface, const Geometry::Rectangle<double>& r) {
    ISharedImageResource* image = m_catalog.GetImage(0);
    const Core::C2DSize imageSize = image->GetSize();
    // An image 50 wide in an area 200 wide is scaled by 4. Without the flag it keeps its own
    // width, and the clip set by Draw cuts off what sticks out.
    if (m_stretchHorizontally)
        surface.GetTransform().Scale(r.width / imageSize.width, 1);
    if (m_stretchVertically)
        surface.GetTransform().Scale(1, r.height / imageSize.height);
    const bool stretched = m_stretchHorizontally || m_stretchVertically;
    if (stretched)
        image->SetExtendEdges(true);
    // m_opacity is not applied here: SetOpacity has already passed the value to the image in this
    // mode. Extended edges are switched on only around a stretched draw, so that later draws of
    // the same image do not inherit them.
    image->Draw(surface);
    if (stretched)
        image->SetExtendEdges(false);
}

void CImageGraphics::DrawRepeated(IDrawSurface& surface, Geometry::Rectangle<double> r) {
    const Geometry::Point<double> scale = surface.GetDeviceScale();
    // Tiles are made at a single scale for both axes; the larger one avoids enlarging them on
    // either axis.
    const double deviceScale = std::max(scale.x, scale.y);
    const Core::C2DSize area = GetSize();
    // The product is computed in doubles because an int could overflow: 50000 by 50000 is already
    // 2.5 billion.
    if (static_cast<double>(area.width) * deviceScale * static_cast<double>(area.height) *
            deviceScale >
        kMaxBufferPixels) {
        DrawRepeatedUnbuffered(surface, r, deviceScale);
        return;
    }
    const IBitmap& buffer = GetTileBuffer(deviceScale);
    const Core::C2DSize bufferSize = buffer.GetSize();
    if (bufferSize.width <= 0 || bufferSize.height <= 0)
        return;
    // The ratios undo the buffer's resolution: an area 100 wide held in 200 buffer pixels gives
    // 0.5 units per pixel.
    const Core::C2DSize size = GetSize();
    PaintTiles(surface, r, buffer, kExtendPad, static_cast<double>(size.width) / bufferSize.width,
               static_cast<double>(size.height) / bufferSize.height);
}

// Paints r from a source whose pixels each cover unitsX by unitsY units. The buffer already holds
// the whole area and is only padded at its edges, while a single tile is passed with
// kExtendRepeat. r is a copy because the stretch steps rewrite it.
void CImageGraphics::PaintTiles(IDrawSurface& surface, Geometry::Rectangle<double> r,
                                const IBitmap& source, int extend, double unitsX, double unitsY) {
    const Core::C2DSize size = GetSize();
    IDrawTransform& transform = surface.GetTransform();
    transform.Scale(unitsX, unitsY);
    // Snapping can make r differ from the nominal size. If 100 became 101, the scale is 1.01 and
    // r.width goes back to 100, so the tiles fill the snapped width exactly. Without the flag the
    // tiles keep their scale and the path simply ends at r.
    if (m_stretchHorizontally) {
        transform.Scale(r.width / size.width, 1);
        r.width = size.width;
    }
    if (m_stretchVertically) {
        transform.Scale(1, r.height / size.height);
        r.height = size.height;
    }
    surface.GetSource().SetBitmap(&source, 0, 0, extend, kFilterBilinear);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    // The path is in source pixels by now: 100 units at 0.5 units per pixel make 200.
    path.Rectangle(0, 0, r.width / unitsX, r.height / unitsY);
    surface.ClipWithPath();
    if (m_opacity != 1.0)
        surface.PaintWithAlpha(m_opacity);
    else
        surface.Paint();
}

void CImageGraphics::DrawStretched(IDrawSurface& surface, const Geometry::Rectangle<double>& r) {
    const Geometry::Point<double> scale = surface.GetDeviceScale();
    const Core::C2DSize size = GetSize();
    // Each axis keeps its own scale here, since a stretched image has no tile proportions to
    // preserve.
    if (static_cast<double>(size.width) * scale.x * static_cast<double>(size.height) * scale.y >
        kMaxBufferPixels) {
        DrawStretchedUnbuffered(surface, r);
        return;
    }
    const IBitmap& buffer = GetStretchBuffer(scale.x, scale.y);
    const Core::C2DSize bufferSize = buffer.GetSize();
    if (bufferSize.width <= 0 || bufferSize.height <= 0)
        return;
    // Maps the buffer onto the snapped area, so rounding of the buffer's sides leaves no gap: 150
    // pixels over 100 units give about 0.667.
    surface.GetTransform().Scale(r.width / bufferSize.width, r.height / bufferSize.height);
    surface.GetSource().SetBitmap(&buffer, 0, 0, kExtendNone, kFilterBilinear);
    IDrawPath& path = surface.GetPath();
    path.Clear();
    path.Rectangle(0, 0, bufferSize.width, bufferSize.height);
    surface.ClipWithPath();
    surface.PaintWithAlpha(m_opacity);
}

void CImageGraphics::DrawRepeatedUnbuffered(IDrawSurface& surface, Geometry::Rectangle<double> r,
                                            double scale) {
    ResizeBuffer({0, 0}); // a buffer of an earlier, smaller size goes
    ISharedImageResource* image = m_catalog.GetImage(0);
    // The scaled bitmap belongs to this method, while the surface's source refers to it during
    // painting; that is why the source is replaced at the end.
    const std::unique_ptr<ISharedBitmap> bitmap(image->GetScaledBitmap(scale));
    const Core::C2DSize imageSize = image->GetSize();
    if (bitmap == nullptr || imageSize.width <= 0 || imageSize.height <= 0)
        return;
    // An image 32 wide with a tile of 64 pixels gives 0.5 units per tile pixel, so each repetition
    // still covers 32 units.
    const Core::C2DSize tile = bitmap->GetSize();
    if (tile.width <= 0 || tile.height <= 0)
        return;
    // As the buffered drawing, with the tile itself repeated as the source.
    PaintTiles(surface, r, *bitmap, kExtendRepeat,
               static_cast<double>(imageSize.width) / tile.width,
               static_cast<double>(imageSize.height) / tile.height);
    // The source lets go of the tile before the tile goes.
    surface.GetSource().SetRGB(0, 0, 0);
}

void CImageGraphics::DrawStretchedUnbuffered(IDrawSurface& surface,
                                             const Geometry::Rectangle<double>& r) {
    ResizeBuffer({0, 0}); // a buffer of an earlier, smaller size goes
    ISharedImageResource* image = m_catalog.GetImage(0);
    const Core::C2DSize imageSize = image->GetSize();
    if (imageSize.width <= 0 || imageSize.height <= 0)
        return;
    // The group covers the clip only: what the target shows, not the whole area.
    const bool translucent = m_opacity != 1.0;
    // The image does not know m_opacity in this mode, so it is drawn opaquely into a group that is
    // then faded as a whole. Push and pop must enclose the save and restore below, which also puts
    // the transform back before the group is painted.
    if (translucent)
        surface.PushGroup();
    surface.SaveState();
    surface.GetTransform().Scale(r.width / imageSize.width, r.height / imageSize.height);
    image->SetExtendEdges(true);
    image->Draw(surface);
    image->SetExtendEdges(false);
    surface.RestoreState();
    if (translucent) {
        // The pop has to happen whatever it returns, to balance the push; the returned pattern is
        // owned here.
        const std::unique_ptr<IDrawPattern> group(surface.PopGroup());
        if (group != nullptr) {
            group->SelectAsSource();
            surface.PaintWithAlpha(m_opacity);
        }
    }
}

// A changed size marks the content as stale. Shrinking to (0, 0) for unbuffered drawing therefore
// also makes the next buffered drawing rebuild it.
void CImageGraphics::ResizeBuffer(const Core::C2DSize& size) {
    if (size == m_buffer.GetSize())
        return;
    m_buffer.SetSize(size);
    m_bufferDirty = true;
}

const IBitmap& CImageGraphics::GetTileBuffer(double scale) {
    ISharedImageResource* image = m_catalog.GetImage(0);
    const std::unique_ptr<ISharedBitmap> bitmap(image->GetScaledBitmap(scale));
    const Core::C2DSize imageSize = image->GetSize();
    // Without a usable tile the current size is kept, so the division by the image's sides is
    // skipped and no resize is triggered.
    Core::C2DSize needed = m_buffer.GetSize();
    if (bitmap != nullptr && imageSize.width != 0 && imageSize.height != 0) {
        const Core::C2DSize size = GetSize();
        const Core::C2DSize tile = bitmap->GetSize();
        // Uses the tile's real size rather than the scale, which rounding may have made inexact:
        // an area 100 wide with a 32 wide image and a 64 pixel tile needs 200 pixels.
        needed = {
            Core::RoundToPixel(static_cast<double>(size.width) * tile.width / imageSize.width),
            Core::RoundToPixel(static_cast<double>(size.height) * tile.height / imageSize.height)};
    }
    // The scale is compared separately because two scales can round to the same buffer size and
    // still need different tiles. For that case ResizeBuffer sets no flag, so it is set
    // explicitly.
    if (scale != m_bufferScale || m_bufferDirty || !(needed == m_buffer.GetSize())) {
        m_bufferScale = scale;
        ResizeBuffer(needed);
        m_bufferDirty = true;
    }
    if (m_bufferDirty) {
        if (bitmap != nullptr) {
            // A rebuilt buffer starts transparent: a new one holds undefined pixels, an old one
            // the previous image.
            m_buffer.Clear();
            // Declared after the bitmap and in an inner scope, so the surface that uses the tile
            // as its source is destroyed first.
            const std::unique_ptr<IDrawSurface> target(m_buffer.CreateDrawSurface());
            if (target != nullptr) {
                target->GetSource().SetBitmap(bitmap.get(), 0, 0, kExtendRepeat, kFilterBilinear);
                target->Paint();
                target->Flush();
            }
        }
        m_bufferDirty = false;
    }
    return m_buffer;
}

const IBitmap& CImageGraphics::GetStretchBuffer(double scaleX, double scaleY) {
    const Core::C2DSize size = GetSize();
    // Unlike the tile buffer this one needs no stored scale: its content depends only on the image
    // and on the buffer's size in pixels.
    ResizeBuffer(
        {Core::RoundToPixel(size.width * scaleX), Core::RoundToPixel(size.height * scaleY)});
    if (m_bufferDirty) {
        ISharedImageResource* image = m_catalog.GetImage(0);
        const Core::C2DSize imageSize = image->GetSize();
        const Core::C2DSize bufferSize = m_buffer.GetSize();
        m_buffer.Clear();
        const std::unique_ptr<IDrawSurface> target(m_buffer.CreateDrawSurface());
        if (target != nullptr && imageSize.width != 0 && imageSize.height != 0 &&
            bufferSize.width != 0 && bufferSize.height != 0) {
            // An image 50 wide in a buffer of 150 pixels is drawn at scale 3. m_opacity is left
            // out here and applied when the buffer is painted, so a change of opacity needs no
            // rebuild.
            target->GetTransform().Scale(static_cast<double>(bufferSize.width) / imageSize.width,
                                         static_cast<double>(bufferSize.height) / imageSize.height);
            image->SetExtendEdges(true);
            image->Draw(*target);
            image->SetExtendEdges(false);
            target->Flush();
        }
        m_bufferDirty = false;
    }
    return m_buffer;
}

bool CImageGraphics::HitTest(const Core::C2DPoint& point) {
    Core::C2DPoint p = point;
    const Core::C2DSize imageSize = GetImageSize();
    if (m_drawMode == kDrawRepeat) {
        if (imageSize.width == 0 || imageSize.height == 0)
            return false;
        // Folds the point back into the first tile: x 70 with an image 32 wide becomes 6. The
        // remainder keeps the sign, so a negative coordinate stays outside the image's size.
        p = {point.x % imageSize.width, point.y % imageSize.height};
    } else if (m_drawMode == kDrawStretch) {
        const Core::C2DSize size = GetSize();
        if (size.width == 0 || size.height == 0)
            return false;
        // Maps from the area to the image: with an image 50 wide over an area of 200 the factor is
        // 0.25, and x 120 becomes 30.
        const double fx = static_cast<double>(imageSize.width) / size.width;
        const double fy = static_cast<double>(imageSize.height) / size.height;
        if (fx != 0 && fy != 0)
            p = {Core::RoundToPixel(point.x * fx), Core::RoundToPixel(point.y * fy)};
    }
    return m_catalog.HitTestImage(0, p, Core::C2DPoint(0, 0));
}

bool CImageGraphics::SetOpacity(double opacity) {
    // These modes fade while painting, so any value is accepted and the caller needs no buffer of
    // its own.
    if (m_drawMode == kDrawRepeat || m_drawMode == kDrawStretch) {
        m_opacity = opacity;
        return true;
    }
    const bool accepted = m_catalog.SetImageOpacity(0, opacity);
    // When the image refuses, the caller has to do the fading, so the stored opacity goes back to
    // 1 rather than being applied a second time after a change of mode.
    m_opacity = accepted ? opacity : 1.0;
    return accepted;
}

bool CImageGraphics::IsTransparent() {
    const bool transparent = m_catalog.IsImageTransparent(0);
    // Repeated or stretched, the image covers the whole area, so only its own transparency counts.
    // In normal mode an image 50 wide in an area of 80 leaves a strip uncovered, which makes the
    // graphics transparent even if the image is opaque.
    if (m_drawMode == kDrawRepeat || m_drawMode == kDrawStretch)
        return transparent;
    const Core::C2DSize imageSize = GetImageSize();
    const Core::C2DSize size = GetSize();
    return transparent || imageSize.width < size.width || imageSize.height < size.height;
}

} // namespace Tovik::Graphics
