#pragma once

// Font records: the LOGFONT they were made from and the face they resolved to. A record is
// immutable after creation; its resolved face is shared, so code that measures or draws takes a
// reference under the desktop mutex and works without it.

#include "win/Fonts.h"
#include "win/impl/Internal.h"

#include <cairo.h>

#include <memory>
#include <string>

namespace Tovik::Platform::Win::Impl {

// A resolved face at its em size, with the metrics GetTextMetricsW answers (weight and italic
// included). Never changes after creation.
class CFontFace {
public:
    CFontFace(cairo_font_face_t* face, double em, const LOGFONTW& font);
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    cairo_font_face_t* Face() const noexcept { return m_face; }
    double Em() const noexcept { return m_em; }
    const TEXTMETRICW& Metrics() const noexcept { return m_metrics; }
    bool Underline() const noexcept { return m_underline; }
    bool StrikeOut() const noexcept { return m_strikeOut; }
    cairo_antialias_t Antialias() const noexcept { return m_antialias; }
    // The advance width of UTF-8 text (whole pixels: glyph positions are rounded, as on an image
    // surface). Thread-safe.
    double Advance(const std::string& utf8) const;

private:
    cairo_font_face_t* m_face;
    cairo_scaled_font_t* m_scaled = nullptr;
    double m_em;
    TEXTMETRICW m_metrics{};
    bool m_underline;
    bool m_strikeOut;
    cairo_antialias_t m_antialias;
};

struct CFont {
    LOGFONTW wide{};
    LOGFONTA narrow{};
    std::shared_ptr<const CFontFace> face;
    bool stock = false; // never deleted
};

// With the desktop mutex held: the record of a live HFONT, else null.
CFont* FindFontLocked(HGDIOBJ object) noexcept;
// GetObject's part for fonts: the LOGFONTW (wide) or LOGFONTA, at most size bytes.
int GetFontObjectLocked(const CFont& font, int size, void* buffer, bool wide);
// With the desktop mutex held: a stock font (SYSTEM_FONT or DEFAULT_GUI_FONT), made on first use;
// null for another index.
HFONT StockFontLocked(int index);
// With the desktop mutex held: the face of the font selected in a DC state's font (null: the
// system font).
std::shared_ptr<const CFontFace> FaceOfLocked(HFONT selected);

} // namespace Tovik::Platform::Win::Impl
