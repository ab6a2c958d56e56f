/*
 * Stores the values of a font description and tells listeners when they change. A value is
 * compared before it is stored, and the event fires only after the new values are in place, so a
 * listener reads the new state. The same equality decides when Assign does nothing and when the
 * font manager takes two descriptions for one font.
 */
#include "graphics/drawing/FontDescription.h"

#include <cstring>

namespace Tovik::Graphics {

// A new attribute has to be added here as well as in CopyValues: otherwise Assign would ignore a
// change of it alone, and the font manager would share one native font between descriptions that
// differ in it.
bool AreFontDescriptionsEqual(const IFontDescription& a, const IFontDescription& b) {
    return std::strcmp(a.GetFaceName(), b.GetFaceName()) == 0 && a.GetSize() == b.GetSize() &&
           a.GetSizeMode() == b.GetSizeMode() && a.GetAntialiasing() == b.GetAntialiasing() &&
           a.GetWeight() == b.GetWeight() && a.IsItalic() == b.IsItalic() &&
           a.IsUnderline() == b.IsUnderline() && a.IsStrikeOut() == b.IsStrikeOut();
}

CFontDescription::CFontDescription(const IFontDescription& other) {
    CopyValues(other);
}

CFontDescription::CFontDescription(const CFontDescription& other)
    : IFontDescription() {
    CopyValues(other);
}

void CFontDescription::CopyValues(const IFontDescription& other) {
    m_faceName = other.GetFaceName();
    m_size = other.GetSize();
    m_sizeMode = other.GetSizeMode();
    m_antialiasing = other.GetAntialiasing();
    m_weight = other.GetWeight();
    m_italic = other.IsItalic();
    m_underline = other.IsUnderline();
    m_strikeOut = other.IsStrikeOut();
}

void CFontDescription::Assign(const CFontDescription& other) {
    // The cast selects the other overload; without it the call would resolve to this one and never
    // end.
    Assign(static_cast<const IFontDescription&>(other));
}

void CFontDescription::Assign(const IFontDescription& other) {
    if (AreFontDescriptionsEqual(*this, other))
        return;
    CopyValues(other);
    m_changeEvent.Notify();
}

void CFontDescription::SetFaceName(const char* name) {
    // strcmp takes no null, so a null name is compared as the empty string. Passing the
    // description's own GetFaceName pointer also ends here, before the string is overwritten from
    // itself.
    if (std::strcmp(m_faceName, name ? name : "") == 0)
        return;
    m_faceName = name;
    m_changeEvent.Notify();
}

void CFontDescription::SetSize(int size, int sizeMode) {
    if (size == m_size && sizeMode == m_sizeMode)
        return;
    // Both values are set before the one notification, so listeners never see the new size with
    // the old mode.
    m_size = size;
    m_sizeMode = sizeMode;
    m_changeEvent.Notify();
}

namespace {
template <class T>
bool Change(T& field, T value) {
    if (field == value)
        return false;
    field = value;
    return true;
}
} // namespace

void CFontDescription::SetAntialiasing(int antialiasing) {
    if (Change(m_antialiasing, antialiasing))
        m_changeEvent.Notify();
}

void CFontDescription::SetWeight(int weight) {
    if (Change(m_weight, weight))
        m_changeEvent.Notify();
}

void CFontDescription::SetItalic(bool italic) {
    if (Change(m_italic, italic))
        m_changeEvent.Notify();
}

void CFontDescription::SetUnderline(bool underline) {
    if (Change(m_underline, underline))
        m_changeEvent.Notify();
}

void CFontDescription::SetStrikeOut(bool strikeOut) {
    if (Change(m_strikeOut, strikeOut))
        m_changeEvent.Notify();
}

} // namespace Tovik::Graphics
