/*
 * Turns SVG text into images whose pixels are drawn once per size and then shared. Parse filters
 * the text and asks DrawSVGDocument for the natural size before it builds an image. GetDrawing
 * then serves a size from the image's own list, from the process-wide registry, or by drawing it,
 * and records refusals and timeouts on the way. Render paints such a drawing onto a surface, while
 * RasterizeSVGImage copies one into a bitmap the caller owns. Where locks nest, the image's own is
 * taken first, and the two process-wide ones are not held together.
 */
#include "graphics/drawing/SVGImage.h"

#include "core/files/Files.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/BufferLimits.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/SVGDataImages.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace Tovik::Graphics {

namespace W = Platform::Win;

namespace {

// Sizes kept drawn per image (a skin shows an image at one or two), and refused sizes
// remembered so that no repaint waits for a drawing that ran out of time before.
constexpr std::size_t kKeptDrawings = 3;
constexpr std::size_t kRememberedRefusals = 16;

bool IsXMLSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameEnd(char c) {
    return IsXMLSpace(c) || c == '/' || c == '>';
}

// Where the qualified name at `at` ("style", "svg:style") ends, and whether its local part is
// the one asked.
bool IsLocalName(std::string_view text, std::size_t at, std::string_view local, std::size_t& end) {
    end = at;
    while (end < text.size() && !IsNameEnd(text[end]))
        ++end;
    const std::string_view name = text.substr(at, end - at);
    // For "svg:style" the last colon is at 3, so the part compared starts at 4 and is "style". The
    // match is exact in letter case, as XML names are.
    const std::size_t colon = name.rfind(':');
    return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == local;
}

// Counts the steps from space into a name, so " a  bc " gives 2, an empty value 0, and a name
// written twice counts twice.
std::size_t CountClasses(std::string_view value) {
    std::size_t count = 0;
    bool inName = false;
    for (const char c : value) {
        if (IsXMLSpace(c))
            inName = false;
        else if (!inName) {
            inName = true;
            ++count;
        }
    }
    return count;
}

W::HBITMAP CopyOf(const ISharedBitmap& drawing) {
    const Core::C2DSize size = drawing.GetSize();
    const void* from = GetBitmapBits(drawing.GetSystemHandle());
    if (from == nullptr)
        return nullptr;
    W::HBITMAP copy = CreateTopDownDIB(size, 32);
    void* to = GetBitmapBits(copy);
    if (to == nullptr) {
        CBitmapAdapter release(copy);
        return nullptr;
    }
    // One block copy does for all rows because both bitmaps hold 32-bit pixels without row
    // padding: 100 by 50 pixels is 400 bytes a row, 20000 in all.
    std::memcpy(to, from, DIBRowBytes(size.width, 32) * static_cast<std::size_t>(size.height));
    return copy;
}

// Takes the document by value because the text that passed the checks is moved into the image. The
// end starts as Refused, so each early return reports that without setting it again.
IConstSVGImage* Parse(std::string document, const Core::CColor& currentColor,
                      const SSVGDrawTime& time, ESVGDrawEnd* end) {
    if (end != nullptr)
        *end = ESVGDrawEnd::Refused;
    if (document.empty() || DeclaresEntities(document) || !IsPlainText(document))
        return nullptr;
    // Must come before the bounds check and the size read, so that both, and the image made below,
    // work on the text as this call leaves it.
    BoundEmbeddedImages(document);
    if (!IsWithinSVGParseBounds(document))
        return nullptr;
    SSVGDrawing size;
    // Asked for at 0 by 0, since only the natural size it reports is used here. A document whose
    // size cannot be read makes no image.
    const ESVGDrawEnd read = DrawSVGDocument(document, currentColor, 0, {0, 0}, time, size);
    if (end != nullptr)
        *end = read;
    if (read != ESVGDrawEnd::Drawn)
        return nullptr;
    return new CRsvgSVGImage(std::move(document), currentColor, size.width, size.height);
}

// The drawings the images of the process keep, by document, colour and size. An entry lives
// while some image keeps its drawing.
struct SKeptDrawing {
    // Shared with the image that drew it first, so the text stays valid for comparison after that
    // image is gone and others still hold the entry.
    std::shared_ptr<const std::string> document;
    std::uint32_t colour = 0;
    Core::C2DSize size;
    std::unique_ptr<ISharedBitmap> bitmap;
    // How many images have this size in their own list. Each count taken in GetDrawing is given
    // back by one ReleaseKept, and the entry goes at 0.
    int holders = 0;
};

struct SKeptDrawings {
    std::mutex lock;
    // Keyed by the document's hash alone, so the sizes and colours of one document, and documents
    // whose hashes collide, sit under one key.
    std::unordered_multimap<std::size_t, SKeptDrawing> drawings;
};

SKeptDrawings& KeptDrawings() {
    static SKeptDrawings kept;
    return kept;
}

// Packs the colour as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000.
std::uint32_t ColourKey(const Core::CColor& colour) {
    return static_cast<std::uint32_t>(colour.r) << 16 | static_cast<std::uint32_t>(colour.g) << 8 |
           colour.b;
}

// The kept entry of that drawing, or the end; under the registry's lock.
std::unordered_multimap<std::size_t, SKeptDrawing>::iterator
FindKept(SKeptDrawings& kept, std::size_t hash, const std::string& document, std::uint32_t colour,
         const Core::C2DSize& size) {
    // The hash only narrows the search. The whole text is compared last, after the cheap tests, so
    // a collision cannot hand out another document's drawing.
    const auto [first, last] = kept.drawings.equal_range(hash);
    for (auto entry = first; entry != last; ++entry)
        if (entry->second.colour == colour && entry->second.size == size &&
            *entry->second.document == document)
            return entry;
    return kept.drawings.end();
}

// Takes the registry's lock itself, so a caller already holding it would deadlock. Erasing the
// entry drops only the registry's share; shares given out before remain with their owners.
void ReleaseKept(std::size_t hash, const std::string& document, std::uint32_t colour,
                 const Core::C2DSize& size) {
    SKeptDrawings& kept = KeptDrawings();
    const std::lock_guard<std::mutex> lock(kept.lock);
    const auto entry = FindKept(kept, hash, document, colour, size);
    if (entry != kept.drawings.end() && --entry->second.holders == 0)
        kept.drawings.erase(entry);
}

// Documents whose drawing ran out of its time, by document and colour: the fewest pixels at
// which it did, and the most processor time it had. A drawing of as many pixels or more, given no
// more time, is refused at once: drawing more pixels of a document costs no less (a skin loaded
// again at another zoom, or by another GUI, waits for none of them again).
struct SOutOfTime {
    // Keeps the text alive after its image is gone, so that the same document loaded again is
    // still recognised.
    std::shared_ptr<const std::string> document;
    std::uint32_t colour = 0;
    double pixels = 0;
    long long workMs = 0;
};
constexpr std::size_t kRememberedOutOfTime = 64;

struct SOutOfTimeDrawings {
    std::mutex lock;
    std::vector<std::pair<std::size_t, SOutOfTime>> drawings; // oldest first
};

SOutOfTimeDrawings& OutOfTimeDrawings() {
    static SOutOfTimeDrawings drawings;
    return drawings;
}

// With a run of 10000 pixels and 500 ms on record, 20000 pixels at 500 ms is refused, while 20000
// at 800 ms or 5000 at 500 ms is tried.
bool RanOutOfTime(std::size_t hash, const std::string& document, std::uint32_t colour,
                  double pixels, long long workMs) {
    SOutOfTimeDrawings& known = OutOfTimeDrawings();
    const std::lock_guard<std::mutex> lock(known.lock);
    for (const auto& [key, drawing] : known.drawings)
        if (key == hash && drawing.colour == colour && pixels >= drawing.pixels &&
            workMs <= drawing.workMs && *drawing.document == document)
            return true;
    return false;
}

void RememberOutOfTime(std::size_t hash, const std::shared_ptr<const std::string>& document,
                       std::uint32_t colour, double pixels, long long workMs) {
    SOutOfTimeDrawings& known = OutOfTimeDrawings();
    const std::lock_guard<std::mutex> lock(known.lock);
    // Equality is enough, as entries are added one at a time under the lock. Dropping the front
    // keeps the list oldest first.
    if (known.drawings.size() == kRememberedOutOfTime)
        known.drawings.erase(known.drawings.begin());
    known.drawings.push_back({hash, {document, colour, pixels, workMs}});
}

} // namespace

// Scans the raw text without parsing it, so a sheet or class attribute inside a comment counts as
// well. Sheet bytes add up over the whole document; classes are bounded for each attribute by
// itself.
bool IsWithinSVGParseBounds(const std::string& document) {
    const std::string_view text(document);
    std::size_t sheetBytes = 0;
    for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
        ++at;
        std::size_t nameEnd = at;
        if (at < text.size() && text[at] != '/' && text[at] != '!' && text[at] != '?' &&
            IsLocalName(text, at, "style", nameEnd)) {
            const std::size_t open = text.find('>', nameEnd);
            if (open == std::string_view::npos)
                return false;
            // The sheet runs to its end tag; one never closed, to the end of the document.
            const std::size_t close = text.find("</", open);
            // In "<style>a{}</style>" the '>' is at 6 and the "</" at 10, so 10 - 6 - 1 = 3 bytes
            // are counted.
            sheetBytes += (close == std::string_view::npos ? text.size() : close) - open - 1;
            // Exactly 65536 bytes still pass; one more is refused.
            if (sheetBytes > kMostSVGStyleSheetBytes)
                return false;
            at = close == std::string_view::npos ? text.size() : close + 2;
            continue;
        }
    }
    // An element's class attribute, however its quotes and spaces around '=' are written.
    for (std::size_t at = text.find("class"); at != std::string_view::npos;
         at = text.find("class", at + 5)) {
        // A space must stand before the word, which passes over "subclass" and "data-class". A
        // longer word such as "classes" falls out below, where '=' is expected.
        if (at == 0 || !IsXMLSpace(text[at - 1]))
            continue;
        std::size_t next = at + 5;
        while (next < text.size() && IsXMLSpace(text[next]))
            ++next;
        if (next >= text.size() || text[next] != '=')
            continue;
        ++next;
        while (next < text.size() && IsXMLSpace(text[next]))
            ++next;
        if (next >= text.size() || (text[next] != '"' && text[next] != '\''))
            continue;
        // Looks for the same quote that opened the value, since the other kind may stand inside
        // it. A value never closed runs to the end of the text.
        const std::size_t valueEnd = text.find(text[next], next + 1);
        const std::string_view value = text.substr(
            next + 1, (valueEnd == std::string_view::npos ? text.size() : valueEnd) - next - 1);
        if (CountClasses(value) > kMostSVGElementClasses)
            return false;
    }
    return true;
}

// The header only declares this type, so the constructor and destructor, which need it complete to
// manage m_drawings, have to be defined below it.
struct CRsvgSVGImage::SDrawing {
    Core::C2DSize size;
    std::unique_ptr<ISharedBitmap> bitmap;
};

// The hash is taken from m_document, so that member must stay declared before m_documentHash. A
// negative, infinite or NaN side becomes 0, which GetDrawing and Render take as nothing to draw.
CRsvgSVGImage::CRsvgSVGImage(std::string document, const Core::CColor& currentColor, double width,
                             double height)
    : m_document(std::make_shared<const std::string>(std::move(document)))
    , m_documentHash(std::hash<std::string>()(*m_document))
    , m_currentColor(currentColor)
    , m_width(width > 0 && std::isfinite(width) ? width : 0)
    , m_height(height > 0 && std::isfinite(height) ? height : 0) {}

// Gives back this image's count in the registry for each kept size; its own shares go with
// m_drawings afterwards.
CRsvgSVGImage::~CRsvgSVGImage() {
    for (const SDrawing& drawing : m_drawings)
        ReleaseKept(m_documentHash, *m_document, ColourKey(m_currentColor), drawing.size);
}

// Takes over the bitmap. The caller holds m_lock, has already counted this image in the registry
// for the size, and must not hold the registry's lock, which ReleaseKept takes. The drawing
// dropped is the one kept longest, not the one least used: after A, B and C, adding D drops A even
// if A was just shown.
void CRsvgSVGImage::Keep(const Core::C2DSize& size, ISharedBitmap* bitmap) const {
    if (m_drawings.size() == kKeptDrawings) {
        ReleaseKept(m_documentHash, *m_document, ColourKey(m_currentColor),
                    m_drawings.front().size);
        m_drawings.erase(m_drawings.begin());
    }
    m_drawings.push_back({size, std::unique_ptr<ISharedBitmap>(bitmap)});
}

// Holds the image's lock from the first lookup to the end of the drawing, so a second thread
// asking for the same size waits and then finds it kept. The caller owns the share returned.
ISharedBitmap* CRsvgSVGImage::GetDrawing(const Core::C2DSize& size, const SSVGDrawTime& time,
                                         ESVGDrawEnd* end) const {
    if (end != nullptr)
        *end = ESVGDrawEnd::Refused;
    if (size.width < 1 || size.height < 1 || m_width <= 0 || m_height <= 0)
        return nullptr;
    const std::lock_guard<std::mutex> lock(m_lock);
    for (const SDrawing& drawing : m_drawings)
        if (drawing.size == size) {
            if (end != nullptr)
                *end = ESVGDrawEnd::Drawn;
            return drawing.bitmap->Share();
        }
    // A size on this list is turned down whatever time is given, and end stays Refused.
    if (std::find(m_refused.begin(), m_refused.end(), size) != m_refused.end())
        return nullptr;
    const std::uint32_t colour = ColourKey(m_currentColor);
    ISharedBitmap* shared = nullptr;
    {
        SKeptDrawings& kept = KeptDrawings();
        const std::lock_guard<std::mutex> keptLock(kept.lock);
        const auto entry = FindKept(kept, m_documentHash, *m_document, colour, size);
        if (entry != kept.drawings.end()) {
            // Counted under the same lock as the lookup, so the entry cannot be erased between
            // being found and being held.
            ++entry->second.holders;
            shared = entry->second.bitmap->Share();
        }
    }
    // Done after the registry's lock is let go, because Keep may call ReleaseKept, which locks it
    // again.
    if (shared != nullptr) {
        Keep(size, shared);
        if (end != nullptr)
            *end = ESVGDrawEnd::Drawn;
        return m_drawings.back().bitmap->Share();
    }
    // The cast makes the product a double: 100000 by 100000 would overflow a 32-bit int.
    const double pixels = static_cast<double>(size.width) * size.height;
    // The size is not added to m_refused here, so a later call with more time can still draw it.
    if (RanOutOfTime(m_documentHash, *m_document, colour, pixels, time.workMs)) {
        if (end != nullptr)
            *end = ESVGDrawEnd::OutOfTime;
        return nullptr;
    }
    SSVGDrawing drawn;
    // Runs without either process-wide lock, so a slow drawing holds up only callers of this
    // image.
    const ESVGDrawEnd how = DrawSVGDocument(*m_document, m_currentColor, 0, size, time, drawn);
    if (how == ESVGDrawEnd::OutOfTime)
        RememberOutOfTime(m_documentHash, m_document, colour, pixels, time.workMs);
    if (end != nullptr)
        *end = how;
    if (how != ESVGDrawEnd::Drawn || drawn.bitmap == nullptr) {
        if (drawn.bitmap != nullptr)
            CBitmapAdapter release(drawn.bitmap);
        // A program that could not be started may be there at the next paint.
        if (how != ESVGDrawEnd::Unavailable) {
            // When 16 sizes are remembered the oldest is forgotten, and may then be drawn again.
            if (m_refused.size() == kRememberedRefusals)
                m_refused.erase(m_refused.begin());
            m_refused.push_back(size);
        }
        return nullptr;
    }
    auto bitmap = std::make_unique<CSharedBitmap>(drawn.bitmap);
    {
        SKeptDrawings& kept = KeptDrawings();
        const std::lock_guard<std::mutex> keptLock(kept.lock);
        // Looked up again because the registry was unlocked during the drawing. If an entry has
        // appeared, this image keeps its own pixels but still counts as a holder, so that its
        // later ReleaseKept balances.
        const auto entry = FindKept(kept, m_documentHash, *m_document, colour, size);
        if (entry != kept.drawings.end())
            ++entry->second.holders; // another image drew it meanwhile: the first one is kept
        else
            kept.drawings.emplace(m_documentHash,
                                  SKeptDrawing{m_document, colour, size,
                                               std::unique_ptr<ISharedBitmap>(bitmap->Share()), 1});
    }
    Keep(size, bitmap.release());
    return m_drawings.back().bitmap->Share();
}

Core::C2DSize CRsvgSVGImage::GetDrawingSize(double sx, double sy) const {
    // Written as a negated test so that NaN, for which comparisons are false, is turned away too.
    if (!(sx > 0 && sy > 0) || !std::isfinite(sx) || !std::isfinite(sy) || m_width <= 0 ||
        m_height <= 0)
        return {0, 0};
    // Past the buffer limit the drawing is coarser, and stretched: its size never decides how
    // much memory a paint holds.
    const double shown = m_width * sx * m_height * sy;
    if (shown > kMaxBufferPixels) {
        // The root spreads the cut evenly over both sides: at four times the limit the factor is
        // 0.5, which halves each side and keeps the proportions.
        const double coarser = std::sqrt(kMaxBufferPixels / shown);
        sx *= coarser;
        sy *= coarser;
    }
    // Rounding may give 0 for a thin image; the floor of 1 keeps a row or column to show.
    return {std::max(Core::RoundToPixel(m_width * sx), 1),
            std::max(Core::RoundToPixel(m_height * sy), 1)};
}

void CRsvgSVGImage::Render(IDrawSurface& surface) const {
    // Cleared before the early returns, so that they too leave the path empty.
    surface.GetPath().Clear();
    if (m_width <= 0 || m_height <= 0)
        return;
    const Geometry::Point<double> scale = surface.GetDeviceScale();
    // A mirrored surface has a negative scale. It asks for the same drawing as an unmirrored one,
    // and the flip stays in the surface's transform.
    const Core::C2DSize size = GetDrawingSize(std::abs(scale.x), std::abs(scale.y));
    if (size.width < 1 || size.height < 1)
        return;
    std::unique_ptr<ISharedBitmap> drawing(GetDrawing(size));
    if (drawing == nullptr) {
        // The kept drawing nearest in size stands in for one refused.
        const std::lock_guard<std::mutex> lock(m_lock);
        // GetDrawing has returned by now, so m_lock is free to take again. Nearness goes by width
        // alone: for 100 asked with 60 and 130 kept, 130 is taken, and a tie goes to the one kept
        // earlier.
        const SDrawing* nearest = nullptr;
        for (const SDrawing& kept : m_drawings)
            if (nearest == nullptr ||
                std::abs(kept.size.width - size.width) < std::abs(nearest->size.width - size.width))
                nearest = &kept;
        if (nearest != nullptr)
            drawing.reset(nearest->bitmap->Share());
    }
    if (drawing == nullptr)
        return;
    const Core::C2DSize drawn = drawing->GetSize();
    if (drawn.width < 1 || drawn.height < 1)
        return;
    surface.SaveState();
    // Maps the drawing's pixels to natural units: a 24-wide image drawn 48 wide is scaled by 0.5,
    // and a surface scale of 2 brings it back to 48. The clip below is set after this, so it is in
    // the drawing's pixels.
    surface.GetTransform().Scale(m_width / drawn.width, m_height / drawn.height);
    surface.GetSource().SetBitmap(drawing.get(), 0, 0, kExtendNone, kFilterBilinear);
    surface.ClipToRectangle({0, 0, drawn.width, drawn.height});
    surface.GetPath().Clear();
    surface.Paint();
    surface.RestoreState();
    surface.GetPath().Clear();
}

IConstSVGImage* LoadSVGImageFile(const char* path, const SSVGDrawTime& time, ESVGDrawEnd* end) {
    // Set here as well as in Parse, which a file that cannot be read does not reach.
    if (end != nullptr)
        *end = ESVGDrawEnd::Refused;
    if (path == nullptr || *path == 0)
        return nullptr;
    std::string content;
    if (System::ReadRegularFile(path, kMaxImageFileBytes, content) != 0)
        return nullptr;
    return Parse(std::move(content), Core::CColor{}, time, end);
}

// A null text becomes an empty one, which Parse refuses.
IConstSVGImage* ParseSVGImage(const char* text, const Core::CColor& currentColor,
                              const SSVGDrawTime& time, ESVGDrawEnd* end) {
    return Parse(text != nullptr ? std::string(text) : std::string(), currentColor, time, end);
}

bool HasTransparentPixels(W::HBITMAP bitmap) {
    const auto* pixels = static_cast<const std::uint8_t*>(GetBitmapBits(bitmap));
    if (pixels == nullptr || GetBitmapBitsPerPixel(bitmap) != 32)
        return true;
    const Core::C2DSize size = GetBitmapSize(bitmap);
    const std::size_t count = static_cast<std::size_t>(size.width) * size.height;
    // Alpha is the last of each pixel's four bytes, so that of pixel 2 is at 4 * 2 + 3 = 11. The
    // scan stops at the first one below 255.
    for (std::size_t i = 0; i < count; ++i)
        if (pixels[4 * i + 3] != 255)
            return true;
    return false;
}

W::HBITMAP RasterizeSVGImage(const IConstSVGImage& image, double scale, bool* hasTransparency,
                             const SSVGDrawTime& time, ESVGDrawEnd* end) {
    // Set before anything can fail, so each null return leaves the flag true.
    if (hasTransparency != nullptr)
        *hasTransparency = true;
    if (end != nullptr)
        *end = ESVGDrawEnd::Refused;
    const Core::C2DSize size{Core::RoundToPixel(image.GetWidth() * scale),
                             Core::RoundToPixel(image.GetHeight() * scale)};
    if (size.width < 1 || size.height < 1)
        return nullptr;
    W::HBITMAP raster = nullptr;
    if (const auto* drawn = dynamic_cast<const CRsvgSVGImage*>(&image)) {
        const std::unique_ptr<ISharedBitmap> drawing(drawn->GetDrawing(size, time, end));
        if (drawing == nullptr)
            return nullptr;
        // Copied because the drawing's pixels are shared with the image and the registry, while
        // the caller may change or free its own.
        raster = CopyOf(*drawing);
    } else {
        CBitmapAdapter bitmap(CreateTopDownDIB(size, 32));
        {
            // The surface goes before the pixels are read: its end writes them back.
            const std::unique_ptr<IDrawSurface> surface(bitmap.CreateDrawSurface());
            if (surface == nullptr)
                return nullptr;
            // Scales by the rounded size rather than by the scale asked, so the image fills the
            // bitmap exactly: a width of 10.4 at scale 1 gives 10 pixels and a factor of about
            // 0.96.
            surface->GetTransform().Scale(size.width / image.GetWidth(),
                                          size.height / image.GetHeight());
            image.Render(*surface);
        }
        // Takes the handle from the adapter, which would otherwise free it on leaving this block.
        raster = bitmap.Detach();
        if (end != nullptr)
            *end = ESVGDrawEnd::Drawn;
    }
    if (raster != nullptr && hasTransparency != nullptr)
        *hasTransparency = HasTransparentPixels(raster);
    return raster;
}

// The time is given in full to the size read and again to the drawing, so it bounds each of them
// and not their sum.
W::HBITMAP RasterizeSVGFile(const char* path, double scale, bool* hasTransparency,
                            const SSVGDrawTime& time, ESVGDrawEnd* end) {
    const std::unique_ptr<IConstSVGImage> image(LoadSVGImageFile(path, time, end));
    if (image == nullptr) {
        if (hasTransparency != nullptr)
            *hasTransparency = true;
        return nullptr;
    }
    return RasterizeSVGImage(*image, scale, hasTransparency, time, end);
}

} // namespace Tovik::Graphics
