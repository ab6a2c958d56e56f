/*
 * Shows a popup menu at the mouse position and keeps check marks of menu items in step with
 * parameters. The Create methods of the widget only note an owner, which Show later turns into the
 * object the menu opens on. From construction until Disconnect the widget's capture is registered
 * with the skin, and Show holds it open while the menu is up.
 */
#include "appengine/skinui/menus/PopupMenuWidget.h"

#include "appengine/skinui/widget/SkinUI.h"
#include "core/RunScope.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "gui/windows/WindowGeometry.h"

#include <utility>

namespace Tovik::AppEngine {

CPopupMenuWidget::CPopupMenuWidget(ISkinUI* skin)
    : m_skin(skin) {
    // The skin gets a pointer to a member, which Disconnect takes back before the member dies.
    if (m_skin)
        m_skin->AddCaptureSource(&m_capture);
}

CPopupMenuWidget::~CPopupMenuWidget() {
    Disconnect();
}

bool CPopupMenuWidget::CreateInWindow(GUI::IWindow& parent) {
    // Each Create method sets one owner and clears the other two, so the last call decides.
    m_ownerWindow = &parent;
    m_ownerWidget = nullptr;
    m_ownerSystemObject = nullptr;
    return true;
}

bool CPopupMenuWidget::CreateSystemObject(GUI::IWidget& parent) {
    m_ownerSystemObject = &parent;
    m_ownerWidget = nullptr;
    m_ownerWindow = nullptr;
    return true;
}

bool CPopupMenuWidget::CreateInWidget(GUI::IWidget& parent) {
    m_ownerWidget = &parent;
    m_ownerSystemObject = nullptr;
    m_ownerWindow = nullptr;
    return true;
}

void CPopupMenuWidget::Show() {
    // An item's command may tear the skin down while the menu is up: the widget ends its gesture
    // after it.
    const Core::CRunScope scope;
    m_capture.BeginCapture();
    // A system object is used directly, a widget through its host and a window through its content
    // widget. With no owner the menu is not shown, yet the capture still begins and ends as a
    // pair.
    GUI::IObject* owner = m_ownerSystemObject;
    if (!owner && m_ownerWidget)
        owner = m_ownerWidget->GetHostWidget();
    if (!owner && m_ownerWindow)
        owner = m_ownerWindow->GetContentWidget();
    if (owner)
        m_menu.Show(*owner, GUI::GetMouseScreenPosition());
    m_capture.EndCapture();
}

void CPopupMenuWidget::Disconnect() {
    // Once only: by the time the widget is deleted, the sub-menus it borrowed may be gone.
    if (std::exchange(m_disconnected, true))
        return;
    m_menu.DisconnectItems(true);
    m_ownerWidget = nullptr;
    m_ownerSystemObject = nullptr;
    m_ownerWindow = nullptr;
    if (ISkinUI* skin = std::exchange(m_skin, nullptr))
        skin->RemoveCaptureSource(&m_capture);
}

CMenuItemCheckConnect::CMenuItemCheckConnect(const DataModel::IConstCaptureParam& parameter,
                                             GUI::IMenu& menu, int position)
    : m_parameter(&parameter)
    , m_menu(&menu)
    , m_position(position) {
    // The listener hears only changes, so the present value is applied first.
    Update();
    m_parameter->GetValueChangedEvent().AppendListener(&m_listener);
}

CMenuItemCheckConnect::~CMenuItemCheckConnect() {
    Disconnect();
}

void CMenuItemCheckConnect::Disconnect() {
    if (m_parameter)
        m_parameter->GetValueChangedEvent().RemoveListener(&m_listener);
    // The null pointer turns a second call, such as the destructor's, into a no-op and stops
    // Update from reaching the menu.
    m_parameter = nullptr;
    m_menu = nullptr;
}

void CMenuItemCheckConnect::Update() {
    if (m_parameter && m_menu)
        m_menu->SetItemChecked(m_position, m_parameter->GetValue() != 0);
}

} // namespace Tovik::AppEngine
