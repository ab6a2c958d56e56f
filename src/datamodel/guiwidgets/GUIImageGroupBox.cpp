/*
 * Connects the frame's graphics for the widget's lifetime and turns its mouse sensitivity off.
 */
#include "datamodel/guiwidgets/GUIImageGroupBox.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIImageGroupBox::CGUIImageGroupBox() {
    ConnectGraphics();
    SetMouseSensitive(false);
}

CGUIImageGroupBox::~CGUIImageGroupBox() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
