#pragma once

#include "datamodel/guiwidgets/ImageGroupBoxGraphics.h"
#include "gui/lightwidgets/LightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

// The widget of a skin's IMAGE_GROUP_BOX: a decorative nine-image frame around a group of
// widgets, bound to nothing and insensitive to the mouse (clicks reach what lies below). Owns
// its graphics. GUI thread of its window only.
class CGUIImageGroupBox : public GUI::CLightWidget {
public:
    CGUIImageGroupBox();
    ~CGUIImageGroupBox() override;

    Graphics::I2DGraphics& GetGraphics() override { return m_graphics; }
    const Graphics::I2DGraphics& GetGraphics() const override { return m_graphics; }
    CImageGroupBoxGraphics& GetBoxGraphics() { return m_graphics; }

private:
    CImageGroupBoxGraphics m_graphics;
};

} // namespace Tovik::DataModel::GUIWidgets
