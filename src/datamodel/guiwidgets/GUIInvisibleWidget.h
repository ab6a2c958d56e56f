#pragma once

#include "datamodel/guiwidgets/WidgetStates.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// What every invisible hit zone of a skin is made of besides its model objects and controls: the
// pushable state that its controls push and the skin reads, and an empty content that draws
// nothing, reports itself transparent and is hit everywhere inside its size, so the picture
// beneath shows through and takes the mouse outside the zone. The zone takes the focus when the
// mouse enters it, so the keys of its control work under the mouse. Owns its state and content;
// the derived widget builds its controls on them. GUI thread of its window only, never audio.
class CGUIInvisibleWidget : public GUI::CLightWidget {
public:
    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }

    CPushableWidgetState& GetWidgetState() { return m_state; }
    Graphics::C2DEmptyGraphics& GetEmptyGraphics() { return m_graphics; }

protected:
    CGUIInvisibleWidget();
    ~CGUIInvisibleWidget() override;

private:
    CPushableWidgetState m_state;
    Graphics::C2DEmptyGraphics m_graphics{true, true};
};

} // namespace Tovik::DataModel::GUIWidgets
