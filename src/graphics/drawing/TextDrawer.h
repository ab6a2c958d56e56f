#pragma once

#include "core/Command.h"
#include "core/text/Color.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/Point.h"
#include "graphics/drawing/Rectangle.h"
#include "graphics/drawing/TextFormat.h"

#include <memory>
#include <string>

namespace Tovik::Core {
template <class T>
class TIConstValue;
} // namespace Tovik::Core

namespace Tovik::Graphics {

class IFont;

// One line of text: the current value of a text source, in a font and colours, aligned and
// turned inside the drawer's rectangle, optionally case-transformed and fitted to the width. It
// can size itself to its text (auto width, auto height). The text source is borrowed and must
// outlive the drawer; the font is the drawer's own clone.
//
// GUI thread only; no locks of its own (measuring without a surface goes through the shared
// measuring surface, which serialises its users). Not for the audio thread.
class CTextDrawer : public C2DGraphicsBase {
public:
    enum FitTextMode { kFitNone = 0, kFitTruncate = 1, kFitEllipsis = 2, kFitAbbreviate = 3 };
    enum TextTransform { kTransformNone = 0, kTransformLowercase = 1, kTransformUppercase = 2 };

    CTextDrawer(const Core::TIConstValue<const char*>& textSource, bool autoSize);
    ~CTextDrawer() override;

    void SetTextColor(const Core::CColor& color);
    Core::CColor GetTextColor() const { return m_textColor; }
    void SetBackgroundColor(const Core::CColor& color);
    Core::CColor GetBackgroundColor() const { return m_backgroundColor; }
    void SetTransparentBackground(bool transparent);
    // A mode outside 1-3 draws the text as it is.
    void SetFitTextMode(int mode);
    void SetTextTransform(int transform);
    void SetAutoSize(bool autoWidth, bool autoHeight);
    void SetAutoSize(bool autoSize);
    // Always applies: the drawer keeps a clone of the font.
    void SetFont(const IFont& font);
    const IFont& GetFont() const { return *m_font; }
    // Always applies the whole format.
    void SetTextFormat(const CTextFormat& format);
    const CTextFormat& GetTextFormat() const { return m_format; }

    // The size the text needs: its typographic-line extents (transformed, in this drawer's font
    // and scale, measured on the surface or, when null, on the shared measuring surface) plus a
    // margin, turned by the format's angle. The maximum width does not change the result.
    Core::C2DSize ComputeTextBoxSize(int maxWidth, IDrawSurface* surface = nullptr);
    // Applies the auto-size sides; the other sides keep the current size.
    void UpdateSize();

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    // Only a drawer without a background fades itself; with one it refuses (and stays opaque),
    // so that the caller fades it through a buffer.
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return m_transparentBackground; }
    // The display scale that measuring without a surface uses.
    void SetScale(double scale) override;

private:
    void OnTextChanged();
    // The source's text after the letter-case transform.
    std::unique_ptr<char[]> GetTransformedText() const;
    // Shortens the text by the fit mode until it fits the width; the result is kept until the
    // text, the width, the device scale, the font, the scale or the mode change.
    void FitText(IDrawSurface& surface, std::unique_ptr<char[]>& text);
    std::string FittedText(IDrawSurface& surface, const std::string& text, int available) const;

    struct SFit {
        std::string input;
        std::string output;
        int width = 0;
        Geometry::Point<double> deviceScale;
        bool valid = false;
    };

    const Core::TIConstValue<const char*>& m_textSource;
    std::unique_ptr<IFont> m_font;
    CTextFormat m_format;
    Core::CColor m_textColor;
    Core::CColor m_backgroundColor;
    bool m_transparentBackground = false;
    bool m_autoWidth;
    bool m_autoHeight;
    int m_fitMode = kFitNone;
    int m_textTransform = kTransformNone;
    Core::TCommand<CTextDrawer> m_textChanged;
    double m_opacity = 1.0;
    double m_scale = 1.0;
    Geometry::Rectangle<double> m_extents;
    bool m_extentsDirty = true;
    SFit m_fit;
};

} // namespace Tovik::Graphics
