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
#include <cstring>
#include <string>

namespace Tovik::Graphics {

namespace {

constexpr const char* kEllipsis = "...";

std::unique_ptr<char[]> CopyText(const char* text) {
    const std::size_t length = std::strlen(text);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), text, length + 1);
    return copy;
}

// Drops the last character (a whole UTF-8 sequence) of a non-empty text.
void RemoveLastCharacter(std::string& text) {
    std::size_t end = text.size() - 1;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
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
    UpdateSize();
}

CTextDrawer::~CTextDrawer() {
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
    m_font.reset(font.Clone());
    m_extentsDirty = true;
    Invalidate();
    UpdateSize();
}

void CTextDrawer::SetTextFormat(const CTextFormat& format) {
    m_format = format;
    Invalidate();
    UpdateSize();
}

void CTextDrawer::SetScale(double scale) {
    if (scale == m_scale)
        return;
    m_scale = scale;
    m_extentsDirty = true;
    UpdateSize();
}

std::unique_ptr<char[]> CTextDrawer::GetTransformedText() const {
    const char* text = m_textSource.GetValue();
    if (text == nullptr)
        text = "";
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
    return GetRotatedTextBoxSize(m_extents.width, m_extents.height, m_format.angle);
}

void CTextDrawer::UpdateSize() {
    if (!m_autoWidth && !m_autoHeight)
        return;
    const Core::C2DSize current = GetSize();
    Core::C2DSize size = ComputeTextBoxSize(m_autoWidth ? 0 : current.width, nullptr);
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

void CTextDrawer::FitText(IDrawSurface& surface, std::unique_ptr<char[]>& text) const {
    const int available = GetSize().width;
    const double measured =
        surface.GetFont().GetTextExtents(text.get(), kTextAsTypographicLine).width;
    int width = static_cast<int>(std::ceil(measured));
    std::string copy(text.get());
    const Core::CCharString whole(text.get());
    // Every round shortens the copy, so the loop ends at the latest with an empty copy.
    while (width > available && !copy.empty()) {
        if (m_fitMode == kFitAbbreviate) {
            // The abbreviation counts bytes and may cut the last character; cairo refuses a text
            // with a broken sequence for the rest of the paint, so the cut one goes as well.
            const int limit = static_cast<int>(copy.size()) - 1;
            std::string abbreviated(
                static_cast<const char*>(Core::AbbreviateString(whole, limit, true)));
            if (abbreviated.size() > static_cast<std::size_t>(limit))
                abbreviated.resize(static_cast<std::size_t>(limit));
            abbreviated.erase(utf8::find_invalid(abbreviated.begin(), abbreviated.end()),
                              abbreviated.end());
            copy = std::move(abbreviated);
            width = RoundedWidth(surface, copy);
        } else if (m_fitMode == kFitEllipsis) {
            RemoveLastCharacter(copy);
            width = RoundedWidth(surface, copy + kEllipsis);
        } else {
            RemoveLastCharacter(copy);
            width = RoundedWidth(surface, copy);
        }
    }
    if (copy != text.get()) {
        if (m_fitMode == kFitEllipsis)
            copy += kEllipsis;
        text = CopyText(copy.c_str());
    }
}

void CTextDrawer::Draw(IDrawSurface& surface) {
    surface.SaveState();
    if (!m_transparentBackground) {
        surface.SetSourceColor(m_backgroundColor, m_opacity);
        surface.Paint();
    }
    surface.SetSourceColor(m_textColor, m_opacity);
    surface.GetFont().SetFont(m_font.get());

    std::unique_ptr<char[]> text = GetTransformedText();
    if (m_fitMode >= kFitTruncate && m_fitMode <= kFitAbbreviate)
        FitText(surface, text);

    const Geometry::Rectangle<double>* extents = nullptr;
    const char* source = m_textSource.GetValue();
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
    m_opacity = 1.0;
    return false;
}

} // namespace Tovik::Graphics
