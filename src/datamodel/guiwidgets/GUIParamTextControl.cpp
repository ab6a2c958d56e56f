/*
 * Edits and shows one parameter through two separate connections: the mouse and keyboard controls
 * write through the param control, while the graphics take their text from the viewer. The two
 * must stay bound to the same parameter, which Connect ensures. The constructor also gives the
 * text its system colours as a starting point for later styling.
 */
#include "datamodel/guiwidgets/GUIParamTextControl.h"

#include "graphics/widgets/TextLightWidget.h"

namespace Tovik::DataModel::GUIWidgets {

namespace {

constexpr int kWindowTextColor = 0;

} // namespace

CGUIParamTextControl::CGUIParamTextControl(ICaptureParam* param,
                                           System::ITimerProvider* timerProvider,
                                           bool transparentBackground, bool autoSize)
    : m_control(param)
    , m_viewer(param)
    , m_state(*this)
    , m_graphics(m_viewer, m_state, autoSize)
    , m_mouseControl(&CLightWidget::GetMouseTargetChain(), *this, m_state, m_control, timerProvider)
    , m_keyboardControl(&CLightWidget::GetKeyboardTargetChain(), *this, m_control) {
    SetAutoFocus(true);
    SetMouseSensitive(true);
    ConnectGraphics();
    Graphics::CTextDrawer& drawer = m_graphics.GetDrawer();
    drawer.SetTransparentBackground(transparentBackground);
    GUI::LightWidgets::ApplySystemTextColors(drawer);
    const Core::CColor text = GUI::LightWidgets::GetSystemDrawColor(kWindowTextColor);
    // Every state starts with the same colour, so states look alike until a caller sets colours of
    // their own.
    for (int state = 0; state < CTextControlGraphics::kStatesCount; ++state)
        m_graphics.SetStateTextColor(state, text);
}

CGUIParamTextControl::~CGUIParamTextControl() {
    DisconnectGraphics();
}

// Rebinding only one side would edit one parameter while showing another.
void CGUIParamTextControl::Connect(ICaptureParam* param) {
    m_control.Connect(param);
    m_viewer.Connect(param);
}

void CGUIParamTextControl::SetPixelRange(int pixels) {
    m_mouseControl.SetPixelRange(pixels);
    m_keyboardControl.SetPixelRange(pixels);
}

// Only the mouse control has a drag direction; the keyboard control needs no change.
void CGUIParamTextControl::SetHorizontal(bool horizontal) {
    m_mouseControl.SetHorizontal(horizontal);
}

} // namespace Tovik::DataModel::GUIWidgets
