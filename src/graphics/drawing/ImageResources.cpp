/*
 * Draws images held as bitmaps or as SVG documents, and answers questions about their size,
 * transparency and hits. A bitmap is painted from a copy scaled to the device size when one can be
 * had, otherwise from the bitmap held, and either is stretched to the same logical size. An SVG
 * renders through the item it shares with the cache; the first question that needs pixels makes a
 * hit-test bitmap, which then serves both hit tests and the transparency answer. With a manager,
 * both kinds ask its cache for scaled bitmaps; without one they scale or rasterize themselves.
 */
#include "graphics/drawing/ImageResources.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BitmapOperations.h"
#include "graphics/drawing/BufferLimits.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/GraphicResourcesManager.h"
#include "graphics/drawing/SVGImage.h"

#include <cmath>

namespace Tovik::Graphics {

namespace {

// Device bitmaps above this side are not kept (the surface then scales the bitmap itself).
constexpr double kMaxDeviceSide = 32767;

// False for NaN, true for infinity; Draw's limit on the side rules the latter out.
bool IsWhole(double value) {
    return std::floor(value) == value;
}

// Maps a point of the scaled image back to bitmap pixels: 10 at a scale of 0.5 becomes 20. The
// scale must not be 0.
Core::C2DPoint Unscale(const Core::C2DPoint& point, double scale) {
    return {Core::RoundToPixel(point.x / scale), Core::RoundToPixel(point.y / scale)};
}

} // namespace

// ---- CSharedBitmapResource

CSharedBitmapResource::CSharedBitmapResource(ISharedBitmap* bitmap, double drawScale, bool hasAlpha,
                                             IGraphicResourcesManager* manager, const char* name,
                                             double loadScale, bool fromMaskCache)
    : m_fromMaskCache(fromMaskCache)
    , m_loadScale(loadScale)
    , m_bitmap(bitmap)
    , m_drawScale(drawScale)
    , m_hasAlpha(hasAlpha)
    , m_manager(manager)
    , m_name(name) {}

CSharedBitmapResource::~CSharedBitmapResource() = default;

Core::C2DSize CSharedBitmapResource::GetSize() const {
    const Core::C2DSize size = m_bitmap->GetSize();
    return {Core::RoundToPixel(size.width * m_drawScale),
            Core::RoundToPixel(size.height * m_drawScale)};
}

void CSharedBitmapResource::Draw(IDrawSurface& surface) {
    const Core::C2DSize size = GetSize();
    const Geometry::Point<double> deviceScale = surface.GetDeviceScale();
    // One factor can only serve equal scales on both axes, and a whole device size: 16 units at
    // 1.5 give 24 pixels, while 15 would give 22.5. In the other cases a device bitmap from an
    // earlier paint stays in use and is stretched.
    if (deviceScale.x == deviceScale.y) {
        const double width = size.width * deviceScale.x;
        const double height = size.height * deviceScale.x;
        if (width > 0 && height > 0 && IsWhole(width) && IsWhole(height) &&
            width <= kMaxDeviceSide && height <= kMaxDeviceSide) {
            // Kept per device size asked for: its own size may differ by a rounding (an odd side
            // scaled by a half), and asking again would not change it.
            const Core::C2DSize wanted{static_cast<int>(width), static_cast<int>(height)};
            // A null result is asked for again at the next paint, and until then the held bitmap
            // is drawn.
            if (m_deviceBitmap == nullptr || !(m_deviceSize == wanted)) {
                m_deviceBitmap.reset(GetScaledBitmap(deviceScale.x));
                m_deviceSize = wanted;
            }
        }
    }
    const IBitmap& bitmap = m_deviceBitmap != nullptr ? *m_deviceBitmap : *m_bitmap;
    const Core::C2DSize drawn = bitmap.GetSize();
    // Guards the divisions below and a zero scale; it returns before SaveState, so saves and
    // restores stay paired.
    if (drawn.width == 0 || drawn.height == 0 || size.width == 0 || size.height == 0)
        return;
    surface.SaveState();
    // Lets the bitmap's pixels cover the logical size. With 16 units at device scale 1.5 and a 24
    // pixel bitmap, 16/24 times 1.5 is 1, so pixels are copied one to one.
    surface.GetTransform().Scale(static_cast<double>(size.width) / drawn.width,
                                 static_cast<double>(size.height) / drawn.height);
    surface.GetSource().SetBitmap(&bitmap, 0, 0, m_extendEdges ? kExtendPad : kExtendNone,
                                  kFilterBilinear);
    // In bitmap pixels, since the scale is already applied. It bounds the paint, which would
    // otherwise spread the padded edges over the rest of the surface.
    surface.ClipToRectangle({0, 0, drawn.width, drawn.height});
    surface.GetPath().Clear();
    if (m_opacity != 1.0)
        surface.PaintWithAlpha(m_opacity);
    else
        surface.Paint();
    surface.RestoreState();
}

// The caller owns the result, as Draw does by putting it in a unique_ptr.
ISharedBitmap* CSharedBitmapResource::GetScaledBitmap(double displayScale) {
    const Core::C2DSize size = GetSize();
    const double targetWidth = size.width * displayScale;
    const double targetHeight = size.height * displayScale;
    // Factors apply to the image at scale 1; the bitmap held may carry its load scale already.
    const Core::C2DSize held = m_bitmap->GetSize();
    const double baseWidth = held.width / m_loadScale;
    const double baseHeight = held.height / m_loadScale;
    double factor = m_loadScale * m_drawScale * displayScale;
    // Rounding must not leave the scaled bitmap a pixel off the size it is drawn at.
    if (Core::RoundToPixel(baseWidth * factor) != Core::RoundToPixel(targetWidth) ||
        Core::RoundToPixel(baseHeight * factor) != Core::RoundToPixel(targetHeight)) {
        // Refits the factor to the longer side, where an error in it shows most. A 31x20 bitmap
        // drawn at 0.5 has size 16x10; at display scale 1.5 the target is 24x15, but 31 * 0.75
        // rounds to 23, so the factor becomes 24/31. The zero test keeps an empty bitmap from
        // dividing 0 by 0.
        if (held.width > held.height)
            factor = targetWidth / baseWidth;
        else if (targetHeight != 0)
            factor = targetHeight / baseHeight;
    }
    if (m_manager != nullptr)
        return m_manager->GetCachedBitmap(m_name, factor, m_fromMaskCache);
    // The held bitmap already includes the load scale, so that part is divided out; the manager's
    // factor above counts from scale 1.
    return ScaleBitmap(*m_bitmap, factor / m_loadScale);
}

bool CSharedBitmapResource::HitTest(const Core::C2DPoint& point) {
    const Core::C2DPoint local =
        m_drawScale != 0 && m_drawScale != 1 ? Unscale(point, m_drawScale) : point;
    return IsBrightPixel(*m_bitmap, local);
}

bool CSharedBitmapResource::SetOpacity(double opacity) {
    m_opacity = opacity;
    return true;
}

const void* CSharedBitmapResource::GetNativeImage() const {
    return m_bitmap->GetSystemHandle();
}

// ---- CSharedSVGResource

CSharedSVGResource::CSharedSVGResource(SVGImageItem* item, double scale,
                                       IGraphicResourcesManager* manager, const char* name)
    : m_item(item)
    , m_scale(scale)
    , m_size(Core::RoundToPixel(item->Get().GetWidth() * scale),
             Core::RoundToPixel(item->Get().GetHeight() * scale))
    , m_manager(manager)
    , m_name(name) {}

// Gives back the one reference the constructor took over.
CSharedSVGResource::~CSharedSVGResource() {
    m_item->Release();
}

void CSharedSVGResource::Draw(IDrawSurface& surface) {
    const IConstSVGImage& image = m_item->Get();
    // A zero scale would leave cairo's matrix singular for the rest of the paint.
    if (m_size.width <= 0 || m_size.height <= 0)
        return;
    // Each axis has its own ratio because the sides of m_size were rounded separately.
    if (image.GetWidth() > 0 && image.GetHeight() > 0)
        surface.GetTransform().Scale(m_size.width / image.GetWidth(),
                                     m_size.height / image.GetHeight());
    image.Render(surface);
}

bool CSharedSVGResource::SetOpacity(double) {
    return false;
}

ISharedBitmap* CSharedSVGResource::GetScaledBitmap(double displayScale) {
    // A cache that returns null is not final: the image is then rasterized here at the same scale.
    if (m_manager != nullptr)
        if (ISharedBitmap* cached =
                m_manager->GetCachedBitmap(m_name, displayScale * m_scale, false))
            return cached;
    Platform::Win::HBITMAP raster =
        RasterizeSVGImage(m_item->Get(), displayScale * m_scale, nullptr);
    return raster != nullptr ? new CSharedBitmap(raster) : nullptr;
}

void CSharedSVGResource::MakeHitTestBitmap() {
    if (m_hitTestTried)
        return;
    // Set before the work, so that a failed attempt is not repeated at each mouse move. After a
    // failure m_transparent keeps its initial true and hit tests answer false.
    m_hitTestTried = true;
    // The drawing its paints blit, shared rather than copied.
    if (const auto* drawn = dynamic_cast<const CRsvgSVGImage*>(&m_item->Get())) {
        if (m_size.width <= 0 || m_size.height <= 0)
            return;
        const Core::C2DSize size = drawn->GetDrawingSize(m_size.width / drawn->GetWidth(),
                                                         m_size.height / drawn->GetHeight());
        m_hitTestBitmap.reset(drawn->GetDrawing(size));
        if (m_hitTestBitmap == nullptr)
            return;
        // The drawing may differ in size from the resource. At scale 2, a drawing 200 wide for a
        // resource 400 wide gives 1, and HitTest then divides points by 2.
        m_hitTestScale = size == m_size ? m_scale : m_scale * size.width / m_size.width;
        m_transparent = HasTransparentPixels(m_hitTestBitmap->GetSystemHandle());
        return;
    }
    // Rastered at the size shown, not the document's own (a few bytes of SVG may claim any
    // size), and coarser past the buffer limit.
    m_hitTestScale = m_scale;
    // Multiplied as doubles, since the product of two int sides can overflow.
    const double shown = static_cast<double>(m_size.width) * m_size.height;
    // The square root spreads the reduction over both sides: four times the limit halves each.
    if (shown > kMaxBufferPixels)
        m_hitTestScale *= std::sqrt(kMaxBufferPixels / shown);
    bool transparent = true;
    if (Platform::Win::HBITMAP raster =
            RasterizeSVGImage(m_item->Get(), m_hitTestScale, &transparent)) {
        m_hitTestBitmap.reset(new CSharedBitmap(raster));
        m_transparent = transparent;
    }
}

bool CSharedSVGResource::IsTransparent() {
    MakeHitTestBitmap();
    return m_transparent;
}

bool CSharedSVGResource::HitTest(const Core::C2DPoint& point) {
    // Checked first, so a point outside the image never causes the hit-test bitmap to be made.
    if (point.x < 0 || point.y < 0 || point.x >= m_size.width || point.y >= m_size.height)
        return false;
    MakeHitTestBitmap();
    if (m_hitTestBitmap == nullptr)
        return false;
    // The divisor is how much larger the shown image is than the hit-test bitmap; equal scales use
    // the point unrounded.
    return IsBrightPixel(*m_hitTestBitmap, m_hitTestScale == m_scale
                                               ? point
                                               : Unscale(point, m_scale / m_hitTestScale));
}

// Uses the same size computation as MakeHitTestBitmap. The handle obtained is dropped at once, as
// only its existence matters; an empty size or another kind of SVG image counts as success.
bool CSharedSVGResource::DrawAtItsSize() {
    const auto* drawn = dynamic_cast<const CRsvgSVGImage*>(&m_item->Get());
    if (drawn == nullptr || m_size.width <= 0 || m_size.height <= 0)
        return true;
    const std::unique_ptr<ISharedBitmap> drawing(drawn->GetDrawing(drawn->GetDrawingSize(
        m_size.width / drawn->GetWidth(), m_size.height / drawn->GetHeight())));
    return drawing != nullptr;
}

const void* CSharedSVGResource::GetNativeImage() const {
    return &m_item->Get();
}

} // namespace Tovik::Graphics
