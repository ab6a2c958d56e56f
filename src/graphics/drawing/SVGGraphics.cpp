/*
 * Draws SVG at the size of a graphics object, from a parsed image or from a skin element's text.
 * CSVGSourceGraphics composes a document, parses it and hands the image to its inner CSVGGraphics,
 * which stretches it over the area inside the margins. Changes only set m_rebuildNeeded or
 * m_cacheDirty, and the work waits until a result is needed. Hit tests and transparency read a
 * cached bitmap, while Draw renders the image straight to the surface.
 */
#include "graphics/drawing/SVGGraphics.h"

#include "graphics/drawing/BitmapOperations.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/SVGImage.h"
#include "serialization/xml/EncodeXmlText.h"
#include "system/ScopedCLocale.h"

#include <algorithm>
#include <memory>

namespace Tovik::Graphics {

namespace {

// Each side of the size less twice its margin (rounded), 0 below 1.
Core::C2DSize SizeInsideMargins(const Core::C2DSize& size, double horizontal, double vertical) {
    // Doubled before rounding, so the two sides are rounded once together: 100 wide with margins
    // of 7.3 leaves 100 - 15 = 85.
    const int width = size.width - Core::RoundToPixel(2 * horizontal);
    const int height = size.height - Core::RoundToPixel(2 * vertical);
    return {width < 1 ? 0 : width, height < 1 ? 0 : height};
}

// A margin that cairo and the size arithmetic can take: NaN and negatives give 0, and none
// passes a side a widget can have.
double UsableMargin(double margin) {
    constexpr double kMaxMargin = 1 << 20;
    return margin > 0 ? std::min(margin, kMaxMargin) : 0.0;
}

void AppendNumberAttribute(Core::CCharString& text, const char* name, double value) {
    Core::CCharString number;
    {
        // SVG numbers need a decimal point whatever the process's locale; the block limits the
        // switch to this one call.
        const System::CScopedCLocale cLocale;
        number.Format("%f", value);
    }
    text.Append(" ");
    text.Append(name);
    text.Append("=\"");
    text.Append(number);
    text.Append("\"");
}

} // namespace

// ---- CSVGGraphics

CSVGGraphics::CSVGGraphics()
    : m_cache({0, 0}, 32) {}

CSVGGraphics::~CSVGGraphics() = default;

void CSVGGraphics::Draw(IDrawSurface& surface) {
    const IConstSVGImage* image = m_image.Get();
    if (image == nullptr)
        return;
    const Core::C2DSize size = GetSize();
    // A zero scale would leave cairo's matrix singular and the context unusable for the rest of
    // the paint: an empty graphics draws nothing.
    if (size.width <= 0 || size.height <= 0)
        return;
    // Each axis has its own factor: a 24 by 24 image in a 48 by 36 graphics is scaled by 2 and
    // 1.5. The test avoids dividing by 0.
    if (image->GetWidth() > 0 && image->GetHeight() > 0)
        surface.GetTransform().Scale(size.width / image->GetWidth(),
                                     size.height / image->GetHeight());
    image->Render(surface);
}

// Brings the bitmap and m_transparent up to date for HitTest and IsTransparent. The size is
// compared here because this class has no SetSize of its own that could mark the cache.
void CSVGGraphics::UpdateCache() {
    const Core::C2DSize size = GetSize();
    if (!m_cacheDirty && m_cache.GetSize() == size)
        return;
    m_cache.SetSize(size);
    m_cache.Clear();
    // Nothing rasterised (an empty size) counts as transparent.
    m_transparent = true;
    {
        // The surface lives only in this block, so it is gone before the pixels are read below.
        const std::unique_ptr<IDrawSurface> surface(m_cache.CreateDrawSurface());
        if (surface == nullptr)
            return;
        const IConstSVGImage* image = m_image.Get();
        if (image != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0) {
            surface->GetTransform().Scale(size.width / image->GetWidth(),
                                          size.height / image->GetHeight());
            image->Render(*surface);
        }
        m_cacheDirty = false;
    }
    m_transparent = HasTransparentPixels(m_cache.GetSystemHandle());
}

bool CSVGGraphics::HitTest(const Core::C2DPoint& point) {
    UpdateCache();
    return IsBrightPixel(m_cache, point);
}

bool CSVGGraphics::SetOpacity(double) {
    return false;
}

bool CSVGGraphics::IsTransparent() {
    UpdateCache();
    return m_transparent;
}

void CSVGGraphics::SetImage(const IConstSVGImage* image, bool owned) {
    m_image.Set(image, owned);
    m_cacheDirty = true;
    Invalidate();
}

void CSVGGraphics::UpdateSizeFromImage() {
    const IConstSVGImage* image = m_image.Get();
    if (image == nullptr) {
        SetSize({0, 0});
        return;
    }
    SetSize({Core::RoundToPixel(image->GetWidth()), Core::RoundToPixel(image->GetHeight())});
}

// ---- CSVGSourceGraphics

CSVGSourceGraphics::CSVGSourceGraphics() = default;

CSVGSourceGraphics::~CSVGSourceGraphics() = default;

Core::CCharString CSVGSourceGraphics::ComposeDocument(bool withSize) const {
    Core::CCharString text("<svg");
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
        m_attributes.CreateNamesIterator());
    const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
        m_attributes.CreateValuesIterator());
    for (names->First(), values->First(); !names->IsEnd() && !values->IsEnd();
         names->Next(), values->Next()) {
        text.Append(" ");
        text.Append(names->GetValue());
        text.Append("=\"");
        // Values are the skin's text: escaped, so that none can close its attribute.
        if (char* escaped = Serialization::EncodeXmlText(values->GetValue())) {
            text.Append(escaped);
            delete[] escaped;
        }
        text.Append("\"");
    }
    if (withSize) {
        const Core::C2DSize size = GetSize();
        double width = 0;
        double height = 0;
        // Turns pixels back into element units: 120 pixels at scale 2 with margins of 10 give 60 -
        // 10 = 50. A scale of 0 or below leaves both sides at 0 instead of dividing by it.
        if (m_scale > 0) {
            width = size.width / m_scale - 2 * m_horizontalMargin / m_scale;
            height = size.height / m_scale - 2 * m_verticalMargin / m_scale;
        }
        AppendNumberAttribute(text, "width", width);
        AppendNumberAttribute(text, "height", height);
        const char* viewBox = m_attributes.GetAttribute("viewBox");
        if (viewBox == nullptr || *viewBox == 0) {
            Core::CCharString box;
            {
                const System::CScopedCLocale cLocale;
                // The box repeats the size, so one unit of the inner text is one element unit.
                box.Format(" viewBox=\"0 0 %f %f\"", width, height);
            }
            text.Append(box);
        }
    }
    text.Append(">\n");
    text.Append(m_sourceText);
    text.Append("</svg>\n");
    return text;
}

// withSize counts only while a rebuild is pending; otherwise the image already parsed stays,
// whichever way it was composed.
void CSVGSourceGraphics::Rebuild(bool withSize) {
    if (!m_rebuildNeeded)
        return;
    const Core::CCharString document = ComposeDocument(withSize);
    m_inner.SetImage(ParseSVGImage(document, m_currentColor), true);
    m_rebuildNeeded = false;
}

void CSVGSourceGraphics::MarkChanged() {
    m_rebuildNeeded = true;
    Invalidate();
}

void CSVGSourceGraphics::ResizeInner() {
    m_inner.SetSize(SizeInsideMargins(GetSize(), m_horizontalMargin, m_verticalMargin));
}

// The translation and the inner scaling stay on the surface, so the caller has to restore its
// transformation afterwards.
void CSVGSourceGraphics::Draw(IDrawSurface& surface) {
    Rebuild(true);
    surface.GetTransform().Translate(m_horizontalMargin, m_verticalMargin);
    m_inner.Draw(surface);
}

// Moves the point into the inner graphics in whole pixels: with a margin of 10, x = 15 becomes 5.
bool CSVGSourceGraphics::HitTest(const Core::C2DPoint& point) {
    Rebuild(true);
    return m_inner.HitTest({point.x - Core::RoundToPixel(m_horizontalMargin),
                            point.y - Core::RoundToPixel(m_verticalMargin)});
}

bool CSVGSourceGraphics::SetOpacity(double opacity) {
    Rebuild(true);
    return m_inner.SetOpacity(opacity);
}

bool CSVGSourceGraphics::IsTransparent() {
    Rebuild(true);
    return m_inner.IsTransparent();
}

void CSVGSourceGraphics::SetSize(const Core::C2DSize& size) {
    // Compared before the base class takes the new size. The inner size comes from the parameter
    // for the same reason: ResizeInner would still read the old one. The document states width and
    // height, so a new size needs a rebuild.
    const bool changed = !(size == GetSize());
    if (changed) {
        m_rebuildNeeded = true;
        m_inner.SetSize(SizeInsideMargins(size, m_horizontalMargin, m_verticalMargin));
    }
    C2DGraphicsBase::SetSize(size);
    if (changed)
        Invalidate();
}

void CSVGSourceGraphics::SetSource(const char* text,
                                   const Containers::IConstNamedAttributes& attributes) {
    m_sourceText = text;
    m_attributes = attributes;
    MarkChanged();
}

void CSVGSourceGraphics::SetSourceText(const char* text) {
    m_sourceText = text;
    MarkChanged();
}

// The inner size does not depend on the scale, only the composed width and height do: 120 pixels
// without margins are 120 units at scale 1 and 60 at scale 2.
void CSVGSourceGraphics::SetSkinScale(double scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    MarkChanged();
}

void CSVGSourceGraphics::SetHorizontalMargin(double margin) {
    // Limited before the comparison, so a repeated negative value equals the stored 0 and causes
    // no rebuild; a raw NaN would differ every time.
    margin = UsableMargin(margin);
    if (margin == m_horizontalMargin)
        return;
    m_horizontalMargin = margin;
    // The inner graphics keeps fitting inside the new margins.
    ResizeInner();
    MarkChanged();
}

void CSVGSourceGraphics::SetVerticalMargin(double margin) {
    margin = UsableMargin(margin);
    if (margin == m_verticalMargin)
        return;
    m_verticalMargin = margin;
    ResizeInner();
    MarkChanged();
}

// The colour is not in the composed text but goes to ParseSVGImage, so a new one needs a new
// parse.
void CSVGSourceGraphics::SetCurrentColor(const Core::CColor& colour) {
    if (colour == m_currentColor)
        return;
    m_currentColor = colour;
    MarkChanged();
}

// The inner graphics first takes the natural size in whole pixels: 50 a side at scale 2 with
// margins of 10 gives 100 + 20 = 120. If that differs from the present size, SetSize marks the
// document again, and the next drawing composes it with its sizes.
void CSVGSourceGraphics::UpdateNaturalSize() {
    Rebuild(false);
    m_inner.UpdateSizeFromImage();
    const Core::C2DSize inner = m_inner.GetSize();
    SetSize(
        {Core::RoundToPixel(inner.width * m_scale) + Core::RoundToPixel(2 * m_horizontalMargin),
         Core::RoundToPixel(inner.height * m_scale) + Core::RoundToPixel(2 * m_verticalMargin)});
}

} // namespace Tovik::Graphics
