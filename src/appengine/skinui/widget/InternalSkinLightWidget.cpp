/*
 * Connects the graphics once the wrapper member exists, and disconnects them before that member is
 * destroyed.
 */
#include "appengine/skinui/widget/InternalSkinLightWidget.h"

namespace Tovik::AppEngine {

CInternalSkinLightWidget::CInternalSkinLightWidget()
    : m_skinMouseTarget(&CLightWidget::GetMouseTargetChain()) {
    ConnectGraphics();
}

CInternalSkinLightWidget::~CInternalSkinLightWidget() {
    DisconnectGraphics();
}

} // namespace Tovik::AppEngine
