#include "graphics/drawing/SVGImage.h"
#include "graphics/drawing/BufferLimits.h"

#include "core/files/Files.h"
#include "core/text/Color.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/SVGDataImages.h"
#include "graphics/drawing/SVGInstances.h"

#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace Tovik::Graphics {

namespace W = Platform::Win;

namespace {

constexpr double kDotsPerInch = 96;

// The natural size: the document's width and height in pixels, else its viewBox (as a document
// that gives only a viewBox is sized by it), else nothing.
void ReadNaturalSize(RsvgHandle* handle, double& width, double& height) {
    if (rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height))
        return;
    gboolean hasViewBox = FALSE;
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, nullptr, nullptr, nullptr, nullptr, &hasViewBox,
                                         &viewBox);
    width = hasViewBox ? viewBox.width : 0;
    height = hasViewBox ? viewBox.height : 0;
}

IConstSVGImage* Parse(std::string document, const Core::CColor& currentColor) {
    if (document.empty() || DeclaresEntities(document) || !IsPlainText(document))
        return nullptr;
    BoundEmbeddedImages(document);
    SSVGInstances counted;
    if (!CountSVGInstances(document, counted))
        return nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(document.data()),
                                                   document.size(), nullptr);
    if (handle == nullptr)
        return nullptr;
    rsvg_handle_set_dpi(handle, kDotsPerInch);
    char css[32];
    const int cssLength = std::snprintf(css, sizeof css, "svg { color: #%02x%02x%02x }",
                                        currentColor.r, currentColor.g, currentColor.b);
    rsvg_handle_set_stylesheet(handle, reinterpret_cast<const guint8*>(css),
                               static_cast<gsize>(cssLength), nullptr);
    auto image = std::make_unique<CRsvgSVGImage>(handle);
    // What the <use> elements instantiate, and what the effects ask, is drawn over the whole
    // image at most.
    const double width = std::round(image->GetWidth());
    const double height = std::round(image->GetHeight());
    const double pixels = width * height;
    const double added = static_cast<double>(counted.instances - counted.written) +
                         static_cast<double>(counted.effects);
    if (pixels > 0 && added * pixels > static_cast<double>(kMaxSVGUseDrawWork))
        return nullptr;
    // Text is laid out at its font's size on the image, which a view box scales: weighed again
    // at the image's size.
    if (counted.textWork != 0 && pixels > 0 && !CountSVGInstances(document, counted, width, height))
        return nullptr;
    if (counted.textWork > kMaxSVGTextWork)
        return nullptr;
    return image.release();
}

} // namespace

CRsvgSVGImage::CRsvgSVGImage(RsvgHandle* handle)
    : m_handle(handle) {
    ReadNaturalSize(m_handle, m_width, m_height);
}

CRsvgSVGImage::~CRsvgSVGImage() {
    g_object_unref(m_handle);
}

void CRsvgSVGImage::Render(IDrawSurface& surface) const {
    auto* cairo = static_cast<cairo_t*>(surface.GetInterface(kCairoContextInterfaceID));
    if (cairo == nullptr || m_width <= 0 || m_height <= 0)
        return;
    const RsvgRectangle viewport{0, 0, m_width, m_height};
    cairo_save(cairo);
    // A path the surface left behind would be filled along with the document's first shape.
    cairo_new_path(cairo);
    rsvg_handle_render_document(m_handle, cairo, &viewport, nullptr);
    cairo_restore(cairo);
    cairo_new_path(cairo);
}

IConstSVGImage* LoadSVGImageFile(const char* path) {
    if (path == nullptr || *path == 0)
        return nullptr;
    std::string content;
    if (System::ReadRegularFile(path, kMaxImageFileBytes, content) != 0)
        return nullptr;
    return Parse(std::move(content), Core::CColor{});
}

IConstSVGImage* ParseSVGImage(const char* text, const Core::CColor& currentColor) {
    return Parse(text != nullptr ? std::string(text) : std::string(), currentColor);
}

bool HasTransparentPixels(W::HBITMAP bitmap) {
    const auto* pixels = static_cast<const std::uint8_t*>(GetBitmapBits(bitmap));
    if (pixels == nullptr || GetBitmapBitsPerPixel(bitmap) != 32)
        return true;
    const Core::C2DSize size = GetBitmapSize(bitmap);
    const std::size_t count = static_cast<std::size_t>(size.width) * size.height;
    for (std::size_t i = 0; i < count; ++i)
        if (pixels[4 * i + 3] != 255)
            return true;
    return false;
}

W::HBITMAP RasterizeSVGImage(const IConstSVGImage& image, double scale, bool* hasTransparency) {
    if (hasTransparency != nullptr)
        *hasTransparency = true;
    const Core::C2DSize size{Core::RoundToPixel(image.GetWidth() * scale),
                             Core::RoundToPixel(image.GetHeight() * scale)};
    if (size.width < 1 || size.height < 1)
        return nullptr;
    CBitmapAdapter bitmap(CreateTopDownDIB(size, 32));
    {
        // The surface goes before the pixels are read: its end writes them back.
        const std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
        if (surface == nullptr)
            return nullptr;
        surface->GetTransform().Scale(size.width / image.GetWidth(),
                                      size.height / image.GetHeight());
        image.Render(*surface);
    }
    if (hasTransparency != nullptr)
        *hasTransparency = HasTransparentPixels(bitmap.GetSystemHandle());
    return bitmap.Detach();
}

W::HBITMAP RasterizeSVGFile(const char* path, double scale, bool* hasTransparency) {
    const std::unique_ptr<IConstSVGImage> image(LoadSVGImageFile(path));
    if (image == nullptr) {
        if (hasTransparency != nullptr)
            *hasTransparency = true;
        return nullptr;
    }
    return RasterizeSVGImage(*image, scale, hasTransparency);
}

} // namespace Tovik::Graphics
