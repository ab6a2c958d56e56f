/*
 * Connects two text widgets to their drawers, one that only shows a string and one that also edits
 * it by mouse. In the second, a mouse handler sits in front of the widget's own target and works
 * on the widget's string control, either through a dialog or directly.
 */
#include "datamodel/guiwidgets/GUIStringViewers.h"

#include "datamodel/guiwidgets/GUISysFineEditDialogs.h"
#include "datamodel/info/StringInfo.h"
#include "gui/input/Events.h"

namespace Tovik::DataModel::GUIWidgets {

CGUIStringViewer::CGUIStringViewer(IConstCaptureString* string, bool transparentBackground,
                                   bool autoSize)
    : m_viewer(string)
    , m_drawer(m_viewer, autoSize) {
    m_drawer.SetTransparentBackground(transparentBackground);
    ConnectGraphics();
}

// Disconnects in the body, while the drawer still exists; members are destroyed only afterwards.
CGUIStringViewer::~CGUIStringViewer() {
    DisconnectGraphics();
}

CGUIStringEditableViewer::CGUIStringEditableViewer(ICaptureString* string,
                                                   bool transparentBackground, bool autoSize)
    : m_control(string)
    , m_drawer(m_control, autoSize)
    , m_mouseEvents(&CLightWidget::GetMouseTargetChain(), *this) {
    m_drawer.SetTransparentBackground(transparentBackground);
    SetMouseSensitive(true);
    ConnectGraphics();
}

CGUIStringEditableViewer::~CGUIStringEditableViewer() {
    DisconnectGraphics();
}

CGUIStringEditableViewer::CMouseEvents::CMouseEvents(GUI::IMouseTarget* next,
                                                     CGUIStringEditableViewer& owner)
    : CMouseTarget(next)
    , m_owner(owner) {}

// The dialog goes first: its window's destruction ends its gesture on the control.
CGUIStringEditableViewer::CMouseEvents::~CMouseEvents() = default;

void CGUIStringEditableViewer::CMouseEvents::OpenEditDialog(const GUI::IMouseEvent& event) {
    // The old dialog goes before the new one is built, so its gesture on the shared control has
    // ended by then.
    m_dialog.reset();
    const Platform::Win::HWND owner = m_owner.GetParentHandle();
    m_dialog = std::make_unique<CGUISysStringFineEditDialog>(m_owner.m_control);
    // The click is relative to the widget: an origin of (200, 100) and a click at (15, 8) open the
    // dialog at (215, 108).
    const Core::C2DPoint origin = m_owner.GetScreenPosition();
    const Core::C2DPoint click = event.GetPosition();
    if (!ShowFineEditDialog(*m_dialog, owner, {origin.x + click.x, origin.y + click.y}))
        m_dialog.reset();
}

void CGUIStringEditableViewer::CMouseEvents::OnLeftClick(const GUI::IMouseEvent& event) {
    // Without a string there is nothing to edit.
    if (m_owner.m_control.IsConnected())
        OpenEditDialog(event);
    CMouseTarget::OnLeftClick(event);
}

void CGUIStringEditableViewer::CMouseEvents::OnRightButtonDown(const GUI::IMouseEvent&) {
    // The press is the reset's own: the next target does not see it.
    Controls::CStringControl& control = m_owner.m_control;
    if (!control.IsConnected())
        return;
    // The capture brackets the write, so that the reset is one complete gesture on the control.
    control.BeginCapture();
    control.SetValue(control.GetInfo().GetDefault());
    control.EndCapture();
}

} // namespace Tovik::DataModel::GUIWidgets
