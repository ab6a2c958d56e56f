#pragma once

// Helpers of the font and text tests: fonts by height and face, and cairo's own measures of a
// font's face, to compare the window system's metrics with.

#include "win/Fonts.h"
#include "win/GdiCairo.h"

#include <cairo-ft.h>

#include <algorithm>
#include <string>

namespace FontTest {

namespace Win = Tovik::Platform::Win;

inline Win::HFONT MakeFont(Win::LONG height, const char* face = "DejaVu Sans",
                           Win::LONG weight = Win::FW_NORMAL) {
    Win::LOGFONTA font{};
    font.lfHeight = height;
    font.lfWeight = weight;
    std::copy_n(face, std::min<std::size_t>(std::char_traits<char>::length(face), 31),
                font.lfFaceName);
    return Win::CreateFontIndirectA(&font);
}

// A cairo context on a small image surface drawing with the font's face at an em size: the
// reference every metric is compared with.
class CCairoReference {
public:
    CCairoReference(Win::HFONT font, double em)
        : m_surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4))
        , m_cairo(cairo_create(m_surface)) {
        cairo_font_face_t* face = Win::CreateCairoFontFace(font);
        cairo_set_font_face(m_cairo, face);
        cairo_font_face_destroy(face);
        cairo_set_font_size(m_cairo, em);
    }
    ~CCairoReference() {
        cairo_destroy(m_cairo);
        cairo_surface_destroy(m_surface);
    }
    CCairoReference(const CCairoReference&) = delete;
    CCairoReference& operator=(const CCairoReference&) = delete;

    cairo_font_extents_t FontExtents() const {
        cairo_font_extents_t extents{};
        cairo_font_extents(m_cairo, &extents);
        return extents;
    }
    double Advance(const std::string& utf8) const {
        cairo_text_extents_t extents{};
        cairo_text_extents(m_cairo, utf8.c_str(), &extents);
        return extents.x_advance;
    }
    // The family name FreeType reads from the face's file.
    std::string Family() const {
        cairo_scaled_font_t* scaled = cairo_get_scaled_font(m_cairo);
        FT_Face face = cairo_ft_scaled_font_lock_face(scaled);
        std::string family = face && face->family_name ? face->family_name : "";
        cairo_ft_scaled_font_unlock_face(scaled);
        return family;
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cairo;
};

inline std::string FamilyOf(Win::HFONT font) {
    return CCairoReference(font, 12.0).Family();
}

} // namespace FontTest
