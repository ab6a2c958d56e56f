/*
 * Builds a text drawer over the widget's own text value, gives it the system's window colours and
 * connects it as the widget's graphics.
 */
#include "graphics/widgets/TextLightWidget.h"

#include "gui/windows/WindowState.h"

namespace Tovik::GUI::LightWidgets {

namespace {

// The system colour kinds of the window text and the window background.
constexpr int kWindowTextColor = 0;
constexpr int kWindowColor = 3;

} // namespace

Core::CColor GetSystemDrawColor(int kind) {
    const auto rgb = GetSystemColor(kind);
    return Core::CColor(rgb[0], rgb[1], rgb[2]);
}

void ApplySystemTextColors(Graphics::CTextDrawer& drawer) {
    drawer.SetBackgroundColor(GetSystemDrawColor(kWindowColor));
    drawer.SetTextColor(GetSystemDrawColor(kWindowTextColor));
}

// The text value is declared before the drawer, so it exists when the drawer is bound to it and is
// destroyed after it.
CTextLightWidget::CTextLightWidget(bool transparentBackground, bool autoSize)
    : m_text("")
    , m_drawer(m_text, autoSize) {
    m_drawer.SetTransparentBackground(transparentBackground);
    ApplySystemTextColors(m_drawer);
    ConnectGraphics();
}

CTextLightWidget::~CTextLightWidget() {
    DisconnectGraphics();
}

} // namespace Tovik::GUI::LightWidgets
