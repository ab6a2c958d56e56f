#pragma once

#include "core/Command.h"
#include "datamodel/guiwidgets/PushableWidgetStateValue.h"
#include "graphics/drawing/MultiImageDrawer.h"

namespace Tovik::DataModel::GUIWidgets {

// Shows one of five images chosen by a pushable widget's state: slot i is the image of state
// value i (disabled, normal, focused, mouse over, pushed); an empty slot draws nothing. Buttons,
// switches and joysticks draw with it.
//
// Ownership: borrows the state value, which its widget builds before the graphics and destroys
// after them; owns the drawer and the images given to it. The size is the graphics' own: setting
// it leaves the drawer (the images' size) alone. GUI thread only, never the audio thread.
class CPushableImageWidgetGraphics : public Graphics::C2DGraphicsBase {
public:
    static constexpr int kStateImagesCount = 5;

    explicit CPushableImageWidgetGraphics(
        const Core::TIConstValue<PushableWidget::EStateValue>& state);
    ~CPushableImageWidgetGraphics() override;
    CPushableImageWidgetGraphics(const CPushableImageWidgetGraphics&) = delete;
    CPushableImageWidgetGraphics& operator=(const CPushableImageWidgetGraphics&) = delete;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;

    // Takes the image (and its mask) of one state; an index outside the five slots deletes them
    // at once.
    void SetImage(int index, Graphics::ISharedImageResource* image,
                  Graphics::I2DDrawer* mask = nullptr);
    // The drawer and the graphics take the largest width and height of the images ((0, 0)
    // without any).
    void FitSizeToImages();

    Graphics::CMultiImageDrawer& GetDrawer() { return m_drawer; }
    const Graphics::CMultiImageDrawer& GetDrawer() const { return m_drawer; }

private:
    void OnStateChanged();
    void ForwardInvalidate(const Core::C2DRectangle& rectangle);

    const Core::TIConstValue<PushableWidget::EStateValue>& m_state;
    Graphics::CMultiImageDrawer m_drawer;
    Core::TCommand<CPushableImageWidgetGraphics> m_stateCommand;
    Core::TArgCommand<CPushableImageWidgetGraphics, const Core::C2DRectangle&>
        m_invalidateForwarder;
};

} // namespace Tovik::DataModel::GUIWidgets
