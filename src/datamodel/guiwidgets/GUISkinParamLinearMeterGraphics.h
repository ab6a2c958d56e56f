#pragma once

#include "core/Command.h"
#include "datamodel/capture/Value.h"
#include "datamodel/controls/ParamViewer.h"
#include "datamodel/guiwidgets/MultiBitmapLinearDrawer.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "graphics/drawing/MultiImageDrawer.h"
#include "gui/WidgetInterfaces.h"

namespace Tovik::DataModel::GUIWidgets {

// A linear bar with a thumb image riding on its fill edge, following a param viewer (the fill)
// and a widget state value (the images of each state): the picture of linear meters and
// sliders. The bar centre and the thumb centre line the two up across the bar (-1 in a
// coordinate: the middle); the graphics leaves room for the thumb's overhang at both ends, so
// that the thumb is never clipped. Position changes redraw only the band of the bar that
// changed and the thumb's old and new places.
//
// TStateValue numbers the images (N slots per set); TWidgetState is the type of the state value
// followed. Borrows the viewer and the state value, which its widget builds before it and
// destroys after it; owns the bar and the thumb with their images. GUI thread only, no lock,
// never the audio thread.
template <class TStateValue, int N, class TWidgetState>
class TGUISkinParamLinearMeterGraphics : public Graphics::C2DGraphicsBase {
public:
    using StateValue = TStateValue;
    static constexpr int kStatesCount = N;

    TGUISkinParamLinearMeterGraphics(Controls::IParamViewer& viewer,
                                     const Core::TIConstValue<TWidgetState>& state);
    ~TGUISkinParamLinearMeterGraphics() override;

    // The image index of a widget state.
    virtual int StateToImageIndex(TWidgetState state) const = 0;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    // Never: the caller fades the bar and the thumb together through a buffer.
    bool SetOpacity(double opacity) override;
    // Sets the graphics' size and gives the bar what remains after the thumb's overhang.
    void SetSize(const Core::C2DSize& size) override;
    bool IsTransparent() override;

    CMultiBitmapLinearDrawer& GetBar() { return m_bar; }
    const CMultiBitmapLinearDrawer& GetBar() const { return m_bar; }
    Graphics::CMultiImageDrawer& GetThumb() { return m_thumb; }
    const Graphics::CMultiImageDrawer& GetThumb() const { return m_thumb; }

    void SetBarCenter(const Core::C2DPoint& center) { m_barCenter = center; }
    Core::C2DPoint GetBarCenter() const { return m_barCenter; }
    void SetThumbCenter(const Core::C2DPoint& center) { m_thumbCenter = center; }
    Core::C2DPoint GetThumbCenter() const { return m_thumbCenter; }

    // Where the bar's top-left corner lies in the graphics.
    Core::C2DPoint GetBarOffset() const;
    // The top-left corner of the thumb image in the graphics at the current fill.
    Core::C2DPoint GetThumbPosition() const;
    // The size that shows the bar and the thumb at both ends without clipping.
    Core::C2DSize ComputeSize() const;

protected:
    void OnPositionChanged();
    void OnStateChanged();

private:
    // How far the thumb reaches past the bar's start and end along the bar (0 without thumb).
    struct SOverhang {
        int before = 0;
        int after = 0;
    };

    Core::C2DPoint ResolvedBarCenter() const;
    Core::C2DPoint ResolvedThumbCenter() const;
    SOverhang ThumbOverhang() const;
    Core::C2DRectangle ThumbRect() const;
    void Redraw(const Core::C2DRectangle& rect);
    void OnPartInvalidated(const Core::C2DRectangle& rect);

    Core::C2DPoint m_barCenter{-1, -1};
    Core::C2DPoint m_thumbCenter{-1, -1};
    CMultiBitmapLinearDrawer m_bar;
    Graphics::CMultiImageDrawer m_thumb;
    Controls::IParamViewer& m_viewer;
    const Core::TIConstValue<TWidgetState>& m_state;
    Core::TCommand<TGUISkinParamLinearMeterGraphics> m_positionCommand;
    Core::TCommand<TGUISkinParamLinearMeterGraphics> m_stateCommand;
    Core::TArgCommand<TGUISkinParamLinearMeterGraphics, const Core::C2DRectangle&> m_partCommand;
    // While the fill or the state is applied, the parts' own whole-area redraws are not needed.
    bool m_updating = false;
};

extern template class TGUISkinParamLinearMeterGraphics<InactiveWidget::EStateValue, 2,
                                                       GUI::IWidgetBase::EWidgetState>;
extern template class TGUISkinParamLinearMeterGraphics<GUI::IWidgetBase::EWidgetState, 4,
                                                       GUI::IWidgetBase::EWidgetState>;

} // namespace Tovik::DataModel::GUIWidgets
