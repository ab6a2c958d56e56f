/*
 * Attaches the empty graphics for derived zones and detaches them in the destructor, while they
 * still exist.
 */
#include "datamodel/guiwidgets/GUIInvisibleWidget.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIInvisibleWidget::CGUIInvisibleWidget()
    : m_state(*this) {
    SetAutoFocus(true);
    ConnectGraphics();
}

CGUIInvisibleWidget::~CGUIInvisibleWidget() {
    DisconnectGraphics();
}

} // namespace Tovik::DataModel::GUIWidgets
