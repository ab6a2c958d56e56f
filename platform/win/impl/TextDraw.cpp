// Text metrics, measuring and drawing text on device contexts, and the dialog base units.
#include "win/Errors.h"
#include "win/Gdi.h"
#include "win/impl/Font.h"
#include "win/impl/Paint.h"
#include "win/impl/Text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Tovik::Platform::Win {

using namespace Impl;

namespace {

constexpr int kTabStopChars = 8; // default tab stops, in average character widths
// Glyphs drawn larger than this (device pixels) are filled from their outlines: cairo keeps each
// drawn glyph as a mask of its size in a process-wide cache, and a few hundred glyphs of a huge
// font would hold gigabytes there.
constexpr double kLargestMaskedGlyph = 256.0;

// Needs a current point set by the caller, since both cairo calls start the text there.
void ShowText(cairo_t* cairo, const char* utf8) {
    cairo_matrix_t scale;
    cairo_scaled_font_get_scale_matrix(cairo_get_scaled_font(cairo), &scale);
    // Lengths of the font's two unit axes in device space, so the context's transform counts as
    // well as the font size: size 100 under a scale of 3 measures 300 and takes the outline path.
    const double size = std::max(std::hypot(scale.xx, scale.yx), std::hypot(scale.xy, scale.yy));
    // Written as a negation so that a NaN size also goes to cairo_show_text.
    if (!(size > kLargestMaskedGlyph)) {
        cairo_show_text(cairo, utf8);
        return;
    }
    cairo_text_path(cairo, utf8);
    cairo_fill(cairo);
}

// The face selected in a live DC, taken under the desktop mutex; null with the last error set
// for a bad DC.
std::shared_ptr<const CFontFace> FaceOfDc(HDC hdc) {
    // The shared pointer keeps the face alive once the mutex is released, so callers can measure
    // without holding it.
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    const CDeviceContext* dc = FindDcLocked(hdc);
    return dc ? FaceOfLocked(dc->state.font) : nullptr;
}

// A negative count means the text ends at its terminator. Null gives an empty view whatever the
// count.
std::u16string_view Counted(const char16_t* text, int count) noexcept {
    if (!text)
        return {};
    return count < 0 ? std::u16string_view(text)
                     : std::u16string_view(text, static_cast<std::size_t>(count));
}

std::string_view Counted(const char* text, int count) noexcept {
    if (!text)
        return {};
    return count < 0 ? std::string_view(text)
                     : std::string_view(text, static_cast<std::size_t>(count));
}

// Measures and draws runs of one face, with or without tab expansion.
class CRunLayout {
public:
    // A tab width of 0 doubles as the flag for no expansion. The lower bound of 1.0 keeps a face
    // with a zero average width from setting that flag or causing a division by zero; an average
    // width of 7 gives a tab width of 56.
    CRunLayout(const CFontFace& face, bool expandTabs)
        : m_face(face)
        , m_tabWidth(expandTabs
                         ? std::max<double>(1.0, kTabStopChars * face.Metrics().tmAveCharWidth)
                         : 0.0) {}

    double Width(std::u16string_view run) const { return Walk(run, 0.0, nullptr, 0.0); }
    // Draws the run with its baseline at y, starting at x.
    void Draw(cairo_t* cairo, std::u16string_view run, double x, double y) const {
        Walk(run, x, cairo, y);
    }

private:
    // Shared by measuring and drawing: a null cairo only moves the pen. The result is the pen's
    // final x, which is the width when the walk starts at 0, as Width does.
    double Walk(std::u16string_view run, double x, cairo_t* cairo, double y) const {
        while (true) {
            const std::size_t tab = m_tabWidth > 0 ? run.find(u'\t') : std::u16string_view::npos;
            // Without a tab, substr(0, npos) takes the whole rest of the run, and the loop ends
            // after this piece.
            const std::string utf8 = Utf16ToUtf8(run.substr(0, tab));
            if (cairo && !utf8.empty()) {
                cairo_move_to(cairo, x, y);
                ShowText(cairo, utf8.c_str());
            }
            x += m_face.Advance(utf8);
            if (tab == std::u16string_view::npos)
                return x;
            // Moves to the next multiple of the tab width, never staying put: with 56, both 60 and
            // 56 go to 112. The small addend treats a pen that rounding left just short of a stop
            // as standing on it, which would otherwise advance by almost nothing.
            x = (std::floor(x / m_tabWidth + 1e-9) + 1.0) * m_tabWidth;
            run.remove_prefix(tab + 1);
        }
    }

    // Only a reference, so whoever builds a layout must hold the face's shared pointer for as long
    // as the layout is used.
    const CFontFace& m_face;
    double m_tabWidth;
};

// Text after prefix processing: "&&" becomes "&", "&x" becomes x and marks it for underlining
// (the first one only), a final lone "&" is dropped.
struct SPrefixed {
    std::u16string text;
    std::size_t underline = std::u16string::npos;
};

SPrefixed StripPrefixes(std::u16string_view text) {
    SPrefixed out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out.text += text[i];
            continue;
        }
        if (i + 1 == text.size())
            break;
        if (text[i + 1] == u'&') {
            out.text += u'&';
            ++i;
        } else if (out.underline == std::u16string::npos) {
            // The index refers to the output, where the marked character is appended next: "E&xit"
            // becomes "Exit" with underline 1. Later single ampersands are dropped without moving
            // the mark.
            out.underline = out.text.size();
        }
    }
    return out;
}

// Offsets count UTF-16 units in the text after prefix processing, not in the caller's string.
struct SLine {
    std::size_t start;
    std::size_t length;
    double width;
};

bool IsBreakSpace(char16_t unit) noexcept {
    return unit == u' ' || unit == u'\t';
}

// Breaks one paragraph [start, end) into lines no wider than maxWidth, between words; a word
// wider than that keeps a line of its own. Spaces at a break belong to neither line.
void WrapParagraph(std::u16string_view text, std::size_t start, std::size_t end, double maxWidth,
                   const CRunLayout& layout, std::vector<SLine>& lines) {
    std::size_t pos = start;
    // The body runs once even for an empty paragraph, so a blank line still gets an entry and
    // takes up height.
    do {
        std::size_t lineEnd = pos;
        double lineWidth = 0.0;
        for (std::size_t at = pos; at < end;) {
            std::size_t wordEnd = at;
            while (wordEnd < end && IsBreakSpace(text[wordEnd]))
                ++wordEnd;
            while (wordEnd < end && !IsBreakSpace(text[wordEnd]))
                ++wordEnd;
            // Measures from the start of the line, not just the new word, because a tab's width
            // depends on where the pen stands.
            const double width = layout.Width(text.substr(pos, wordEnd - pos));
            // The first word is accepted at any width; without that test an overlong word would
            // leave pos where it is and the loop would not end. With 10 per character and maxWidth
            // 50, "one two three" breaks into three lines: "one two" needs 70, "two three" needs
            // 90, and "three" fits at exactly 50.
            if (lineEnd != pos && width > maxWidth)
                break;
            lineEnd = wordEnd;
            lineWidth = width;
            at = wordEnd;
        }
        lines.push_back(SLine{pos, lineEnd - pos, lineWidth});
        pos = lineEnd;
        while (pos < end && IsBreakSpace(text[pos]))
            ++pos;
    } while (pos < end);
}

std::vector<SLine> LayOut(std::u16string_view text, UINT format, double maxWidth,
                          const CRunLayout& layout) {
    std::vector<SLine> lines;
    // Line breaks stay in the text as ordinary characters here, and DT_WORDBREAK has no effect.
    if (format & DT_SINGLELINE) {
        lines.push_back(SLine{0, text.size(), layout.Width(text)});
        return lines;
    }
    std::size_t start = 0;
    while (true) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        const std::size_t stop = end == std::u16string_view::npos ? text.size() : end;
        if (format & DT_WORDBREAK)
            WrapParagraph(text, start, stop, maxWidth, layout, lines);
        else
            lines.push_back(
                SLine{start, stop - start, layout.Width(text.substr(start, stop - start))});
        // Tested after the line is added, so empty text gives one line and text ending in a break
        // gives a last empty one: "a\r\n" makes two.
        if (end == std::u16string_view::npos)
            break;
        // A carriage return followed by a line feed is skipped as one break; either of them alone
        // is a break too.
        start =
            end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

// Prepares the DC's context for text in the face (the caller saves and restores it). A 1-bit
// bitmap's shadow holds palette indices as alpha, so text there replaces the index under the
// glyphs: drawn over, index 0 would leave nothing.
void UseFace(CDeviceContext& dc, const CFontFace& face) {
    cairo_t* cairo = dc.cairo;
    const bool indexed = cairo_image_surface_get_format(dc.surface) == CAIRO_FORMAT_A1;
    cairo_set_operator(cairo, indexed ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    cairo_set_font_face(cairo, face.Face());
    cairo_set_font_size(cairo, face.Em());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, face.Antialias());
    // cairo copies the options, so they can be destroyed right after.
    cairo_set_font_options(cairo, options);
    cairo_font_options_destroy(options);
}

// A horizontal stroke of the face's line thickness under (offset > 0) or above the baseline.
void Stroke(cairo_t* cairo, const CFontFace& face, double x, double width, double baseline,
            double offset) {
    // One unit for every 14 of em size, rounded and at least 1: an em of 40 gives 3.
    const double thickness = std::max(1.0, std::round(face.Em() / 14.0));
    cairo_rectangle(cairo, x, baseline + offset, width, thickness);
    cairo_fill(cairo);
}

// Draws one line with its top-left corner at (x, top): the background in OPAQUE mode, the text,
// the font's underline and strike-out, and the prefix underline at index mark when given.
void DrawLine(CDeviceContext& dc, const CFontFace& face, const CRunLayout& layout,
              std::u16string_view line, double width, double x, double top, std::size_t mark) {
    // The context must already have been prepared by UseFace; the colours are set here.
    cairo_t* cairo = dc.cairo;
    const TEXTMETRICW& tm = face.Metrics();
    if (dc.state.backMode == OPAQUE && width > 0) {
        SetSourceColourLocked(dc, dc.state.backColour);
        cairo_rectangle(cairo, x, top, width, tm.tmHeight);
        cairo_fill(cairo);
    }
    // The background fill changed the source colour, so the text colour is set after it. The
    // strokes below use it too.
    SetSourceColourLocked(dc, dc.state.textColour);
    const double baseline = top + tm.tmAscent;
    layout.Draw(cairo, line, x, baseline);
    const double under = std::max(1.0, std::round(tm.tmDescent / 3.0));
    if (face.Underline())
        Stroke(cairo, face, x, width, baseline, under);
    if (face.StrikeOut())
        Stroke(cairo, face, x, width, baseline, -std::round(tm.tmAscent / 3.0));
    // An index of npos fails this test, which is how callers ask for no prefix underline.
    if (mark < line.size()) {
        // A mark on a high surrogate covers both halves, since one half alone would be measured as
        // a replacement character.
        const bool pair = line[mark] >= 0xD800 && line[mark] <= 0xDBFF && mark + 1 < line.size();
        const double from = x + layout.Width(line.substr(0, mark));
        Stroke(cairo, face, from, layout.Width(line.substr(mark, pair ? 2 : 1)), baseline, under);
    }
}

// Called with the desktop mutex held. Prefixes are resolved first, because wrapping and widths
// must be worked out on the text that is actually drawn; the lines then serve either to size the
// rectangle or to draw.
int DrawTextLocked(CDeviceContext& dc, const CFontFace& face, std::u16string_view given, RECT& rect,
                   UINT format) {
    const SPrefixed prefixed =
        format & DT_NOPREFIX ? SPrefixed{std::u16string(given)} : StripPrefixes(given);
    const std::u16string_view text = prefixed.text;
    const CRunLayout layout(face, (format & DT_EXPANDTABS) != 0);
    const double boxWidth = static_cast<double>(rect.right) - rect.left;
    const std::vector<SLine> lines = LayOut(text, format, boxWidth, layout);
    const LONG lineHeight = face.Metrics().tmHeight;
    const LONG height = lineHeight * static_cast<LONG>(lines.size());
    LONG top = rect.top;
    if ((format & DT_SINGLELINE) && (format & DT_VCENTER))
        top = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
    // Measured from the top of the rectangle to the bottom of the text, so it includes the
    // centring offset: a 16-high line centred in a height of 40 starts at 12 and returns 28.
    const int answer = static_cast<int>(top - rect.top + height);
    // Returns before anything touches the context. Left and top are kept; the width is rounded up
    // so that a fractional line still fits, and it can exceed the given one when a single word is
    // wider.
    if (format & DT_CALCRECT) {
        double widest = 0.0;
        for (const SLine& line : lines)
            widest = std::max(widest, line.width);
        rect.right = rect.left + static_cast<LONG>(std::ceil(widest));
        rect.bottom = rect.top + height;
        return answer;
    }
    const POINT at = dc.state.viewport;
    cairo_t* cairo = dc.cairo;
    // The matching restore undoes the translation, the clip, and the font and operator that
    // UseFace sets.
    cairo_save(cairo);
    cairo_translate(cairo, at.x, at.y);
    cairo_rectangle(cairo, rect.left, rect.top, boxWidth,
                    static_cast<double>(rect.bottom) - rect.top);
    cairo_clip(cairo);
    UseFace(dc, face);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SLine& line = lines[i];
        double x = rect.left;
        // A line wider than the rectangle starts left of it when centred or right-aligned, and the
        // clip cuts off what sticks out.
        if (format & DT_CENTER)
            x = rect.left + std::floor((boxWidth - line.width) / 2.0);
        else if (format & DT_RIGHT)
            x = rect.right - line.width;
        // Turns the index in the whole text into one within this line. A mark in another line, in
        // spaces dropped at a break, or absent becomes npos.
        const std::size_t mark =
            prefixed.underline >= line.start && prefixed.underline < line.start + line.length
                ? prefixed.underline - line.start
                : std::u16string::npos;
        DrawLine(dc, face, layout, text.substr(line.start, line.length), line.width, x,
                 static_cast<double>(top) + static_cast<double>(i) * lineHeight, mark);
    }
    cairo_restore(cairo);
    // The translation has been undone by now, so the viewport offset is added by hand.
    const RECT box{rect.left + at.x, rect.top + at.y, rect.right + at.x, rect.bottom + at.y};
    FinishDrawingLocked(dc, &box); // the text was clipped to its rectangle
    return answer;
}

} // namespace

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) noexcept {
    if (!metrics) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::shared_ptr<const CFontFace> face = FaceOfDc(hdc);
    if (!face)
        return FALSE;
    *metrics = face->Metrics();
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC hdc, const char16_t* text, int count, SIZE* size) noexcept {
    // Unlike DrawTextW, a negative count is refused here. Null with a count of 0 is accepted and
    // measures as width 0 with the full line height.
    if (!size || count < 0 || (!text && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::shared_ptr<const CFontFace> face = FaceOfDc(hdc);
    if (!face)
        return FALSE;
    const CRunLayout layout(*face, false);
    // Rounds to the nearest integer, where DT_CALCRECT rounds up: a width of 10.4 gives 10 here
    // and 11 there.
    size->cx = std::lround(layout.Width(Counted(text, count)));
    size->cy = face->Metrics().tmHeight;
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC hdc, const char* text, int count, SIZE* size) noexcept {
    if (count < 0 || (!text && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The count is in bytes and changes with the conversion: a two-byte letter such as "é" becomes
    // one unit, so the wide call gets the new length. It also checks size for null.
    const std::u16string wide = Utf8ToUtf16(Counted(text, count));
    return GetTextExtentPoint32W(hdc, wide.c_str(), static_cast<int>(wide.size()), size);
}

int DrawTextW(HDC hdc, const char16_t* text, int count, RECT* rect, UINT format) noexcept {
    if (!rect || (!text && count != 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CDesktop& desktop = Desktop();
    // Held through layout and drawing, because dc is a plain pointer into state that the mutex
    // guards.
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    if (!dc)
        return 0;
    const std::shared_ptr<const CFontFace> face = FaceOfLocked(dc->state.font);
    return face ? DrawTextLocked(*dc, *face, Counted(text, count), *rect, format) : 0;
}

int DrawTextA(HDC hdc, const char* text, int count, RECT* rect, UINT format) noexcept {
    if (!text && count != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const std::u16string wide = Utf8ToUtf16(Counted(text, count));
    // The explicit length replaces a negative count, so the text is not scanned for its terminator
    // again.
    return DrawTextW(hdc, wide.c_str(), static_cast<int>(wide.size()), rect, format);
}

BOOL TextOutW(HDC hdc, int x, int y, const char16_t* text, int count) noexcept {
    if (count < 0 || (!text && count > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CDesktop& desktop = Desktop();
    std::lock_guard lock(desktop.mutex);
    CDeviceContext* dc = FindDcLocked(hdc);
    if (!dc)
        return FALSE;
    const std::shared_ptr<const CFontFace> face = FaceOfLocked(dc->state.font);
    if (!face)
        return FALSE;
    const std::u16string_view line = Counted(text, count);
    const CRunLayout layout(*face, false);
    cairo_t* cairo = dc->cairo;
    cairo_save(cairo);
    cairo_translate(cairo, dc->state.viewport.x, dc->state.viewport.y);
    UseFace(*dc, *face);
    // Here y is the top of the line, not the baseline. The text goes out as one line, with tabs
    // unexpanded and ampersands drawn as they are; its width is needed for the background and the
    // font's own strokes.
    DrawLine(*dc, *face, layout, line, layout.Width(line), x, y, std::u16string::npos);
    cairo_restore(cairo);
    NoteDrawingLocked(*dc, nullptr); // anywhere the clip allows, until the next write-back
    return TRUE;
}

// Packs the average letter width into the low 16 bits and the text height into the bits above, or
// returns 0 when there is no face.
LONG Impl::DialogBaseUnitsOf(HFONT font) noexcept {
    std::shared_ptr<const CFontFace> face;
    {
        CDesktop& desktop = Desktop();
        std::lock_guard lock(desktop.mutex);
        face = FaceOfLocked(font);
    }
    if (!face)
        return 0;
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Leaves out the terminator, giving 52 letters.
    constexpr int kCount = sizeof(kLetters) - 1;
    // The letters are measured as one string and the total is divided: 364 / 52 gives 7, and with
    // a height of 16 the result is 0x00100007.
    const long width = std::lround(face->Advance(kLetters) / kCount);
    const long height = face->Metrics().tmHeight;
    return static_cast<LONG>((static_cast<unsigned long>(height) << 16) |
                             (static_cast<unsigned long>(width) & 0xFFFF));
}

LONG GetDialogBaseUnits() noexcept {
    return DialogBaseUnitsOf(nullptr);
}

} // namespace Tovik::Platform::Win
