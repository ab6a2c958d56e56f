#pragma once

#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/ImageCatalog.h"

namespace Tovik::DataModel::GUIWidgets {

// A bar that fills from its start (the left end of a horizontal bar, the bottom of a vertical
// one) in proportion to a ratio, cut to the pixel from two full-size images per state: the "off"
// image shows the empty bar, the "on" image the full one. The two end caps (the start and end
// margins) are drawn whole: the start cap lights as soon as the ratio is above 0, the end cap
// only at 1. A reversed bar swaps the two sets. Owns both image catalogs and their images.
// GUI thread only, no lock, never the audio thread.
class CMultiBitmapLinearDrawer : public Graphics::C2DGraphicsBase {
public:
    CMultiBitmapLinearDrawer() = default;

    void Draw(Graphics::IDrawSurface& surface) override;
    // Hit where the image drawn at the point is hit.
    bool HitTest(const Core::C2DPoint& point) override;
    // True only when the current images of both sets fade themselves.
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;

    Graphics::CDynamicImageCatalog& GetOffImages() { return m_offImages; }
    Graphics::CDynamicImageCatalog& GetOnImages() { return m_onImages; }

    // Each setter redraws the whole bar only when the value changes. The ratio is held in
    // [0, 1] (NaN counts as 0).
    void SetFillRatio(float ratio);
    void SetImageIndex(int index);
    void SetReversed(bool reversed);
    void SetHorizontal(bool horizontal);
    void SetStartMargin(int margin);
    void SetEndMargin(int margin);

    float GetFillRatio() const { return m_fillRatio; }
    int GetImageIndex() const { return m_imageIndex; }
    bool IsReversed() const { return m_reversed; }
    bool IsHorizontal() const { return m_horizontal; }
    int GetStartMargin() const { return m_startMargin; }
    int GetEndMargin() const { return m_endMargin; }

    // The largest width and the largest height over the images of both sets.
    Core::C2DSize GetMaxImageSize() const;
    void FitSizeToImages();
    // The smallest rectangle that covers everything drawn from the on set now (empty: none).
    Core::C2DRectangle GetFilledRect() const;

private:
    // One stretch of the bar and the set it shows: the "on" role (lit) or the "off" role.
    struct SSection {
        Core::C2DRectangle rect;
        bool lit = false;
        // How far right of the destination the source lies.
        int sourceShift = 0;
    };
    static constexpr int kSections = 4;

    void ComputeSections(SSection (&sections)[kSections]) const;
    const Graphics::CDynamicImageCatalog& CatalogOf(const SSection& section) const;
    template <class T>
    void Store(T& member, T value);

    Graphics::CDynamicImageCatalog m_offImages;
    Graphics::CDynamicImageCatalog m_onImages;
    float m_fillRatio = 0;
    int m_imageIndex = 0;
    bool m_reversed = false;
    bool m_horizontal = false;
    int m_startMargin = 0;
    int m_endMargin = 0;
};

// The lit length of a track of the given length at a ratio, rounded as the bar draws it.
int LinearFillLength(int length, float ratio);
// The smallest rectangle that holds both; an empty one (a side of 0 or less) adds nothing.
Core::C2DRectangle BoundingRectangle(const Core::C2DRectangle& a, const Core::C2DRectangle& b);

} // namespace Tovik::DataModel::GUIWidgets
