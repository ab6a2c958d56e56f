#include "gui/lightwidgets/LightWidgetInputManager.h"

#include "gui/WidgetInterfaces.h"
#include "gui/lightwidgets/LightWidgetAdapterDragDrop.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "gui/lightwidgets/LightWidgetSearch.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowPlacement.h"

namespace Tovik::GUI {

CLightWidgetInputManager::CLightWidgetInputManager(IWidget& hostWidget, ILightWidget& root)
    : m_hostWidget(&hostWidget)
    , m_root(&root) {}

CLightWidgetInputManager::~CLightWidgetInputManager() {
    if (m_dragSource)
        m_hostWidget->RemoveDragSource(m_dragSource.get());
    if (m_dropTarget)
        m_hostWidget->RemoveDropTarget(m_dropTarget.get());
}

ILightWidget* CLightWidgetInputManager::SetFocusedWidget(ILightWidget* widget) {
    ILightWidget* old = m_focused;
    m_focused = widget;
    if (widget != old && old != nullptr)
        old->GetKeyboardTarget().OnFocusLost(m_dummy);
    const bool wanted = widget != nullptr;
    // The native focus follows the tree's; its focus events then tell the widget (see the
    // keyboard target). Without a change there, the widget is told here.
    if (m_hostWidget->HasFocus() != wanted)
        m_hostWidget->SetFocus(wanted);
    else if (widget != nullptr)
        widget->GetKeyboardTarget().OnFocusGained(m_dummy);
    return old;
}

void CLightWidgetInputManager::UpdateAutoFocus() {
    IWidget& host = *m_hostWidget;
    if (!host.IsMouseOver() || host.HasMouseCapture() || !IsInActiveWindow(host))
        return;
    Core::C2DPoint point = GetMouseScreenPosition();
    WidgetScreenToClient(host, point);
    ILightWidget* widget = FindFocusWidgetAt(*m_root, point);
    if (widget != nullptr && widget->IsAutoFocus())
        widget->SetFocus(true);
}

ILightWidget* CLightWidgetInputManager::SetMouseCapture(ILightWidget* widget) {
    ILightWidget* old = m_capture;
    m_capture = widget;
    return old;
}

void CLightWidgetInputManager::EnableDragSource(bool enable) {
    if (enable) {
        if (m_dragSourceCount++ == 0) {
            m_dragSource = std::make_unique<CLightWidgetAdapterDragSource>(*m_root);
            m_hostWidget->AddDragSource(m_dragSource.get());
        }
        return;
    }
    if (m_dragSourceCount <= 0)
        return;
    if (--m_dragSourceCount == 0 && m_dragSource) {
        m_hostWidget->RemoveDragSource(m_dragSource.get());
        m_dragSource.reset();
    }
}

void CLightWidgetInputManager::RegisterDropType(const char* type, bool add) {
    if (type == nullptr)
        return;
    // The native side reads the type list when the target is registered, so each change is made
    // while the target is off and registered again afterwards.
    if (add) {
        ++m_dropTypeCount;
        if (!m_dropTarget)
            m_dropTarget = std::make_unique<CLightWidgetAdapterDropTarget>(*m_root);
        m_hostWidget->RemoveDropTarget(m_dropTarget.get());
        m_dropTarget->AddSupportedType(type);
        m_hostWidget->AddDropTarget(m_dropTarget.get());
        return;
    }
    if (m_dropTypeCount <= 0 || !m_dropTarget)
        return;
    m_hostWidget->RemoveDropTarget(m_dropTarget.get());
    if (--m_dropTypeCount == 0) {
        m_dropTarget.reset();
        return;
    }
    m_dropTarget->RemoveSupportedType(type);
    m_hostWidget->AddDropTarget(m_dropTarget.get());
}

void CLightWidgetInputManager::ForgetWidget(ILightWidget* widget) {
    if (widget == nullptr)
        return;
    // The whole subtree leaves with the widget: a focus, capture or hover held by a descendant
    // would otherwise point into a subtree that its owner may delete next.
    if (IsWidgetOrDescendant(m_focused, widget)) {
        ILightWidget* focused = m_focused;
        // Cleared first, so that the widget's own state no longer reads focused when it hears.
        m_focused = nullptr;
        focused->GetKeyboardTarget().OnFocusLost(m_dummy);
    }
    if (IsWidgetOrDescendant(m_capture, widget))
        m_capture = nullptr;
    if (m_mouseTarget != nullptr && IsWidgetOrDescendant(m_mouseTarget->GetHoverWidget(), widget))
        m_mouseTarget->SetHoverWidget(nullptr);
    if (m_dragSource)
        m_dragSource->ForgetWidget(widget);
    if (m_dropTarget)
        m_dropTarget->ForgetWidget(widget);
}

void CLightWidgetInputManager::ForgetHoverWidget() {
    if (m_mouseTarget != nullptr)
        m_mouseTarget->SetHoverWidget(nullptr);
}

void CLightWidgetInputManager::OnNativeFocusLost() {
    // While the window hears of the loss it still holds the native focus: moving that again from
    // here would take it from the window that is receiving it.
    ILightWidget* focused = m_focused;
    m_focused = nullptr;
    m_capture = nullptr;
    if (focused != nullptr)
        focused->GetKeyboardTarget().OnFocusLost(m_dummy);
}

// --- keyboard ---

IKeyboardTarget* CLightWidgetHostKeyboardTarget::FocusedTarget() const {
    ILightWidget* focused = m_manager->GetFocusedWidget();
    return focused != nullptr ? &focused->GetKeyboardTarget() : nullptr;
}

void CLightWidgetHostKeyboardTarget::OnKeyDown(const IKeyEvent& event) {
    if (IKeyboardTarget* target = FocusedTarget())
        target->OnKeyDown(event);
}

void CLightWidgetHostKeyboardTarget::OnKeyUp(const IKeyEvent& event) {
    if (IKeyboardTarget* target = FocusedTarget())
        target->OnKeyUp(event);
}

void CLightWidgetHostKeyboardTarget::OnHotKey(const IHotKeyEvent& event) {
    if (IKeyboardTarget* target = FocusedTarget())
        target->OnHotKey(event);
}

bool CLightWidgetHostKeyboardTarget::WantsKey(const IKeyEvent& event) {
    IKeyboardTarget* target = FocusedTarget();
    return target != nullptr && target->WantsKey(event);
}

void CLightWidgetHostKeyboardTarget::OnFocusGained(const IEvent& event) {
    if (IKeyboardTarget* target = FocusedTarget())
        target->OnFocusGained(event);
}

void CLightWidgetHostKeyboardTarget::OnFocusLost(const IEvent&) {
    m_manager->OnNativeFocusLost();
}

} // namespace Tovik::GUI
