#include "graphics/widgets/TextLightWidget.h"

#include "gui/windows/WindowState.h"

namespace Tovik::GUI::LightWidgets {

namespace {

// The system colour kinds of the window text and the window background.
constexpr int kWindowTextColor = 0;
constexpr int kWindowColor = 3;

Core::CColor SystemColor(int kind) {
    const auto rgb = GetSystemColor(kind);
    return Core::CColor(rgb[0], rgb[1], rgb[2]);
}

} // namespace

CTextLightWidget::CTextLightWidget(bool transparentBackground, bool autoSize)
    : m_text("")
    , m_drawer(m_text, autoSize) {
    m_drawer.SetTransparentBackground(transparentBackground);
    m_drawer.SetBackgroundColor(SystemColor(kWindowColor));
    m_drawer.SetTextColor(SystemColor(kWindowTextColor));
    ConnectGraphics();
}

CTextLightWidget::~CTextLightWidget() {
    DisconnectGraphics();
}

} // namespace Tovik::GUI::LightWidgets
