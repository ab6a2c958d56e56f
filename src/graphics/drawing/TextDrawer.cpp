/*
 * Draws one line of text from a borrowed source and keeps the drawer's size in step with it. A
 * change of text, font or scale marks the measured extents dirty before UpdateSize runs, because
 * ComputeTextBoxSize measures again only then. Draw takes the repaired and case-transformed text,
 * lets FitText shorten it when a fit mode is set, and hands it to DrawTextInRectangle. Two caches
 * carry state between calls: the extents of the unshortened text and the last fitting result.
 */
#include "graphics/drawing/TextDrawer.h"

#include "core/CharString.h"
#include "core/EventProvider.h"
#include "core/text/TextShaping.h"
#include "datamodel/capture/ValueInterfaces.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Font.h"
#include "graphics/drawing/TextMeasure.h"

#include <utf8.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace Tovik::Graphics {

namespace {

constexpr const char* kEllipsis = "...";
constexpr std::uint32_t kReplacementCharacter = 0xFFFD;

std::unique_ptr<char[]> CopyText(const char* text) {
    const std::size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

// Width in whole pixels as the fitting loop compares it after a change.
int RoundedWidth(IDrawSurface& surface, const std::string& text) {
    return static_cast<int>(
        surface.GetFont().GetTextExtents(text.c_str(), kTextAsTypographicLine).width + 0.5);
}

} // namespace

CTextDrawer::CTextDrawer(const Core::TIConstValue<const char*>& textSource, bool autoSize)
    : m_textSource(textSource)
    , m_font(GetDefaultFont().Clone())
    , m_autoWidth(autoSize)
    , m_autoHeight(autoSize)
    , m_textChanged(this, &CTextDrawer::OnTextChanged) {
    m_textSource.GetValueChangedEvent().AppendListener(&m_textChanged);
    // The extents start out dirty, so an auto-sized drawer measures its text here; without auto
    // size this returns at once.
    UpdateSize();
}

CTextDrawer::~CTextDrawer() {
    // The source outlives the drawer and would otherwise keep calling a listener that no longer
    // exists.
    m_textSource.GetValueChangedEvent().RemoveListener(&m_textChanged);
}

void CTextDrawer::SetTextColor(const Core::CColor& color) {
    if (color == m_textColor)
        return;
    m_textColor = color;
    Invalidate();
}

void CTextDrawer::SetBackgroundColor(const Core::CColor& color) {
    if (color == m_backgroundColor)
        return;
    m_backgroundColor = color;
    Invalidate();
}

void CTextDrawer::SetTransparentBackground(bool transparent) {
    if (transparent == m_transparentBackground)
        return;
    m_transparentBackground = transparent;
    Invalidate();
}

void CTextDrawer::SetFitTextMode(int mode) {
    if (mode == m_fitMode)
        return;
    m_fitMode = mode;
    // The mode is not among the values FitText compares, so without this a cut made in the old
    // mode would be reused.
    m_fit.valid = false;
    Invalidate();
}

void CTextDrawer::SetTextTransform(int transform) {
    if (transform == m_textTransform)
        return;
    m_textTransform = transform;
    m_extentsDirty = true;
    Invalidate();
}

void CTextDrawer::SetAutoSize(bool autoWidth, bool autoHeight) {
    if (autoWidth == m_autoWidth && autoHeight == m_autoHeight)
        return;
    m_autoWidth = autoWidth;
    m_autoHeight = autoHeight;
    UpdateSize();
}

void CTextDrawer::SetAutoSize(bool autoSize) {
    SetAutoSize(autoSize, autoSize);
}

void CTextDrawer::SetFont(const IFont& font) {
    // The clone is made before the old font is released, so passing the drawer's own GetFont()
    // works too.
    m_font.reset(font.Clone());
    m_extentsDirty = true;
    m_fit.valid = false;
    Invalidate();
    UpdateSize();
}

void CTextDrawer::SetTextFormat(const CTextFormat& format) {
    // The extents stay valid, since the format plays no part in measuring; only a new angle
    // changes the box that UpdateSize derives from them.
    m_format = format;
    Invalidate();
    UpdateSize();
}

void CTextDrawer::SetScale(double scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    m_extentsDirty = true;
    m_fit.valid = false;
    UpdateSize();
}

std::unique_ptr<char[]> CTextDrawer::GetTransformedText() const {
    const char* text = m_textSource.GetValue();
    if (text == nullptr)
        text = "";
    // Malformed UTF-8 (a raw file name, say) would make cairo refuse every text for the rest of
    // the paint: each bad sequence is drawn as U+FFFD instead.
    const std::string_view view(text);
    // Declared outside the branch because text may point into it until the result has been copied.
    std::string repaired;
    if (utf8::find_invalid(view.begin(), view.end()) != view.end()) {
        utf8::replace_invalid(view.begin(), view.end(), std::back_inserter(repaired),
                              kReplacementCharacter);
        text = repaired.c_str();
    }
    if (m_textTransform == kTransformLowercase)
        return std::unique_ptr<char[]>(Core::ToLowerUTF8(text));
    if (m_textTransform == kTransformUppercase)
        return std::unique_ptr<char[]>(Core::ToUpperUTF8(text));
    return CopyText(text);
}

Core::C2DSize CTextDrawer::ComputeTextBoxSize(int, IDrawSurface* surface) {
    if (m_extentsDirty) {
        m_extentsDirty = false;
        const std::unique_ptr<char[]> text = GetTransformedText();
        m_extents = MeasureText(text.get(), m_font.get(), surface, m_scale);
    }
    // Extents of 40.2 x 12 give 43 x 15 with the margin, and 15 x 43 at an angle of 90 degrees.
    return GetRotatedTextBoxSize(m_extents.width, m_extents.height, m_format.angle);
}

void CTextDrawer::UpdateSize() {
    if (!m_autoWidth && !m_autoHeight)
        return;
    const Core::C2DSize current = GetSize();
    Core::C2DSize size = ComputeTextBoxSize(m_autoWidth ? 0 : current.width, nullptr);
    // A side without auto size keeps its value: with auto width alone, a drawer of 80 x 20 whose
    // text needs 43 x 15 becomes 43 x 20.
    if (!m_autoHeight)
        size.height = current.height;
    if (!m_autoWidth)
        size.width = current.width;
    SetSize(size);
}

void CTextDrawer::OnTextChanged() {
    m_extentsDirty = true;
    Invalidate();
    UpdateSize();
}

void CTextDrawer::FitText(IDrawSurface& surface, std::unique_ptr<char[]>& text) {
    const int available = GetSize().width;
    const Geometry::Point<double> deviceScale = surface.GetDeviceScale();
    SFit& fit = m_fit;
    // The input is compared by content, so a repaint with the same text, width and device scale
    // skips the measuring. Font, scale and mode are not compared; their setters clear the valid
    // flag instead.
    if (!(fit.valid && fit.width == available && fit.deviceScale == deviceScale &&
          fit.input == text.get())) {
        fit.input = text.get();
        fit.output = FittedText(surface, fit.input, available);
        fit.width = available;
        fit.deviceScale = deviceScale;
        fit.valid = true;
    }
    if (fit.output != fit.input)
        text = CopyText(fit.output.c_str());
}

std::string CTextDrawer::FittedText(IDrawSurface& surface, const std::string& text,
                                    int available) const {
    const double measured =
        surface.GetFont().GetTextExtents(text.c_str(), kTextAsTypographicLine).width;
    // The whole text must fit with its width rounded up, while shortened candidates are rounded to
    // nearest: for 100 pixels, a full text of 100.3 is cut, but a candidate of 100.3 is accepted.
    if (static_cast<int>(std::ceil(measured)) <= available || text.empty())
        return text;
    // Widths grow with the length kept, so the longest cut that fits is searched for: a few
    // measurements of the text instead of one per character removed.
    const auto longestFitting = [&](std::size_t count, const auto& candidate) {
        std::size_t low = 0; // the most known to fit (0 stands for the empty text)
        std::size_t high = count;
        while (low < high) {
            // Rounding the middle up guarantees progress: with low 3 and high 4 it tries 4, where
            // rounding down would try 3 forever. It also keeps middle at 1 or more, so high cannot
            // wrap below 0. If 5 of 7 fit, the search measures 4, 6 and 5.
            const std::size_t middle = low + (high - low + 1) / 2;
            if (RoundedWidth(surface, candidate(middle)) <= available)
                low = middle;
            else
                high = middle - 1;
        }
        return low;
    };
    if (m_fitMode == kFitAbbreviate) {
        // The abbreviation counts bytes and may cut the last character; cairo refuses a text
        // with a broken sequence for the rest of the paint, so the cut one goes as well.
        const Core::CCharString whole(text.c_str());
        const auto abbreviated = [&](std::size_t limit) {
            std::string result(static_cast<const char*>(
                Core::AbbreviateString(whole, static_cast<int>(limit), true)));
            if (result.size() > limit)
                result.resize(limit);
            result.erase(utf8::find_invalid(result.begin(), result.end()), result.end());
            return result;
        };
        // The text is not empty here, so the subtraction cannot wrap. The full length is left out
        // because it has already failed to fit.
        const std::size_t limit = longestFitting(text.size() - 1, abbreviated);
        return limit > 0 ? abbreviated(limit) : std::string();
    }
    // Prefixes end at character boundaries: ends[k - 1] is where the first k characters end.
    std::vector<std::size_t> ends;
    // Bytes of the form 10xxxxxx continue a character, so only the others mark a boundary.
    // Characters of 1, 2 and 1 bytes give the ends 1 and 3; the full length is not listed, so at
    // least one character is always dropped.
    for (std::size_t at = 1; at < text.size(); ++at)
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            ends.push_back(at);
    const bool ellipsis = m_fitMode == kFitEllipsis;
    const auto prefix = [&](std::size_t characters) {
        std::string result = text.substr(0, characters > 0 ? ends[characters - 1] : 0);
        if (ellipsis)
            result += kEllipsis;
        return result;
    };
    return prefix(longestFitting(ends.size(), prefix));
}

void CTextDrawer::Draw(IDrawSurface& surface) {
    surface.SaveState();
    if (!m_transparentBackground) {
        // Paint fills the whole current clip, not the drawer's rectangle, so the caller's clip
        // bounds the background.
        surface.SetSourceColor(m_backgroundColor, m_opacity);
        surface.Paint();
    }
    surface.SetSourceColor(m_textColor, m_opacity);
    // The font must be set before FitText, which measures with the surface's current font.
    surface.GetFont().SetFont(m_font.get());

    std::unique_ptr<char[]> text = GetTransformedText();
    if (m_fitMode >= kFitTruncate && m_fitMode <= kFitAbbreviate)
        FitText(surface, text);

    const Geometry::Rectangle<double>* extents = nullptr;
    const char* source = m_textSource.GetValue();
    // The cached extents describe the unshortened text, so they are passed on only when the drawn
    // text equals the source; otherwise DrawTextInRectangle measures for itself. Centring a text
    // cut from 140 to 90 in a width of 100 needs the offset 5, where the old extents would give
    // -20.
    if (std::strcmp(text.get(), source != nullptr ? source : "") == 0) {
        if (m_extentsDirty) {
            m_extentsDirty = false;
            m_extents = MeasureText(text.get(), m_font.get(), &surface, 1.0);
        }
        extents = &m_extents;
    }
    const Core::C2DSize size = GetSize();
    surface.DrawTextInRectangle(text.get(), Core::C2DRectangle(0, 0, size.width, size.height),
                                m_format, extents);
    surface.RestoreState();
}

bool CTextDrawer::HitTest(const Core::C2DPoint&) {
    return true;
}

bool CTextDrawer::SetOpacity(double opacity) {
    if (m_transparentBackground) {
        m_opacity = opacity;
        return true;
    }
    // Drops any earlier fade, so that the caller's buffer does not fade the drawer a second time.
    m_opacity = 1.0;
    return false;
}

} // namespace Tovik::Graphics
