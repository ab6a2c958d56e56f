#pragma once

#include "core/Command.h"
#include "datamodel/controls/ParamViewer.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "graphics/drawing/MultiFilmStripDrawer.h"

namespace Tovik::DataModel::GUIWidgets {

// Shows a parameter as one frame of a film strip, with one strip per visual state of its widget:
// the frame follows the viewer's position, the strip follows the widget's state value. Knobs,
// buttons and meters draw through it. Borrows the viewer and the state, which its widget builds
// before it and destroys after it; owns the drawer. GUI thread only, no lock, never the audio
// thread.
class CParamFilmStripGraphics : public Graphics::C2DGraphicsBase {
public:
    CParamFilmStripGraphics(Controls::IParamViewer& viewer,
                            const Core::TIConstValue<PushableWidget::EStateValue>& state,
                            int stateSlots);
    CParamFilmStripGraphics(Controls::IParamViewer& viewer,
                            const Core::TIConstValue<InactiveWidget::EStateValue>& state,
                            int stateSlots);
    ~CParamFilmStripGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;
    void SetSize(const Core::C2DSize& size) override;

    // More frames than a strip image can have pixels along it (the largest image side) would
    // draw no frame of its own; the catalog and the viewer's positions grow with the count.
    static constexpr int kMaxImagesCount = 32768;
    // Frames per strip and positions count of the viewer, within 1..kMaxImagesCount.
    void SetImagesCount(int count);
    int GetImagesCount() const { return m_imagesCount; }
    // Takes the strip of one state; an index past the catalog deletes it at once.
    void SetImage(int stateIndex, Graphics::ISharedImageResource* image);
    // 0: frames side by side; anything else: stacked (the default).
    void SetImageOrientation(int orientation);
    // The size of one frame of the largest strip.
    void FitSizeToImages();

    Graphics::CMultiFilmStripDrawer& GetDrawer() { return m_drawer; }

protected:
    // The catalog's slot count for a given images count.
    virtual int GetCatalogSize(int imagesCount) const;

private:
    void Listen();
    void OnUpdate();
    void ForwardInvalidate(const Core::C2DRectangle& rectangle);
    int GetStateIndex() const;

    Controls::IParamViewer& m_viewer;
    const Core::TIConstValue<PushableWidget::EStateValue>* m_pushableState = nullptr;
    const Core::TIConstValue<InactiveWidget::EStateValue>* m_inactiveState = nullptr;
    const Core::IValueChangedEventProvider& m_stateEvents;
    Graphics::CMultiFilmStripDrawer m_drawer;
    int m_stateSlots;
    int m_imagesCount = 2;
    Core::TCommand<CParamFilmStripGraphics> m_updateCommand;
    Core::TArgCommand<CParamFilmStripGraphics, const Core::C2DRectangle&> m_invalidateForwarder;
};

// The knob's graphics: one strip per pushable state (five slots), also used by param buttons.
class CParamKnobGraphics : public CParamFilmStripGraphics {
public:
    CParamKnobGraphics(Controls::IParamViewer& viewer,
                       const Core::TIConstValue<PushableWidget::EStateValue>& state)
        : CParamFilmStripGraphics(viewer, state, 5) {}
};

// The meter's graphics: the normal and disabled strips, in a catalog of two slots per frame.
class CGUIImageParamMeterGraphics : public CParamFilmStripGraphics {
public:
    CGUIImageParamMeterGraphics(Controls::IParamViewer& viewer,
                                const Core::TIConstValue<InactiveWidget::EStateValue>& state)
        : CParamFilmStripGraphics(viewer, state, 2) {}

protected:
    int GetCatalogSize(int imagesCount) const override { return 2 * imagesCount; }
};

} // namespace Tovik::DataModel::GUIWidgets
