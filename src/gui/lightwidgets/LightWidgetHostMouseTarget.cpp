#include "gui/WidgetInterfaces.h"
#include "gui/lightwidgets/LightWidgetInputManager.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "gui/lightwidgets/LightWidgetSearch.h"
#include "gui/windows/WindowPlacement.h"

// Mouse routing into a light-widget tree. A light widget's handler may take itself, or the
// subtree it lies in, out of the tree (a skin rebuilt on a press): such a widget is forgotten by
// the input manager, so after each delivery the routing only touches a widget again while it still
// holds the capture or the hover it held before.
namespace Tovik::GUI {

CLightWidgetHostMouseTarget::CLightWidgetHostMouseTarget(ILightWidget& root,
                                                         CLightWidgetInputManager& manager)
    : m_root(&root)
    , m_manager(&manager) {
    manager.SetMouseTarget(this);
}

CLightWidgetHostMouseTarget::~CLightWidgetHostMouseTarget() {
    m_manager->SetMouseTarget(nullptr);
}

ILightWidget* CLightWidgetHostMouseTarget::CaptureOrWidgetAt(const IMouseEvent& event) {
    ILightWidget* capture = m_manager->GetMouseCapture();
    return capture != nullptr ? capture : FindMouseWidgetAt(*m_root, event.GetPosition());
}

void CLightWidgetHostMouseTarget::FocusWidgetAt(const Core::C2DPoint& point, bool autoOnly) {
    ILightWidget* widget = FindFocusWidgetAt(*m_root, point);
    if (widget != nullptr && (!autoOnly || widget->IsAutoFocus()))
        widget->SetFocus(true);
}

void CLightWidgetHostMouseTarget::OnButtonDown(const IMouseEvent& event, bool left) {
    const Core::C2DPoint point = event.GetPosition();
    ILightWidget* target = FindMouseWidgetAt(*m_root, point);
    m_manager->SetMouseCapture(target);
    if (target == nullptr)
        return;
    // Read before the press, which may delete the widget.
    const bool takesFocus = target->AcceptsFocus();
    const Private::CTranslatedMouseEvent translated = TranslateForWidget(*target, event);
    if (left)
        target->GetMouseTarget().OnLeftButtonDown(translated);
    else
        target->GetMouseTarget().OnRightButtonDown(translated);
    // A widget that does not take the focus passes it to the focusable widget under it.
    if (!takesFocus)
        FocusWidgetAt(point, false);
}

void CLightWidgetHostMouseTarget::OnButtonUp(const IMouseEvent& event, bool left) {
    ILightWidget* capture = m_manager->GetMouseCapture();
    ILightWidget* target = CaptureOrWidgetAt(event);
    if (target != nullptr) {
        const Private::CTranslatedMouseEvent translated = TranslateForWidget(*target, event);
        IMouseTarget& mouse = target->GetMouseTarget();
        if (left)
            mouse.OnLeftButtonUp(translated);
        else
            mouse.OnRightButtonUp(translated);
        // The release over or beyond the widget that took the press makes the click.
        if (target == capture && m_manager->GetMouseCapture() == capture) {
            if (left)
                mouse.OnLeftClick(translated);
            else
                mouse.OnRightClick(translated);
        }
    }
    if (!event.IsAnyButtonDown())
        m_manager->SetMouseCapture(nullptr);
}

void CLightWidgetHostMouseTarget::OnLeftButtonDown(const IMouseEvent& event) {
    OnButtonDown(event, true);
}

void CLightWidgetHostMouseTarget::OnRightButtonDown(const IMouseEvent& event) {
    OnButtonDown(event, false);
}

void CLightWidgetHostMouseTarget::OnLeftButtonUp(const IMouseEvent& event) {
    OnButtonUp(event, true);
}

void CLightWidgetHostMouseTarget::OnRightButtonUp(const IMouseEvent& event) {
    OnButtonUp(event, false);
}

void CLightWidgetHostMouseTarget::OnLeftDoubleClick(const IMouseEvent& event) {
    if (ILightWidget* target = FindMouseWidgetAt(*m_root, event.GetPosition()))
        target->GetMouseTarget().OnLeftDoubleClick(TranslateForWidget(*target, event));
}

void CLightWidgetHostMouseTarget::OnRightDoubleClick(const IMouseEvent& event) {
    if (ILightWidget* target = CaptureOrWidgetAt(event))
        target->GetMouseTarget().OnRightDoubleClick(TranslateForWidget(*target, event));
}

void CLightWidgetHostMouseTarget::OnMouseEnter(const IMouseEvent& event) {
    m_hover = nullptr;
    const Core::C2DPoint point = event.GetPosition();
    ILightWidget* target = FindMouseWidgetAt(*m_root, point);
    if (target == nullptr)
        return;
    const bool takesFocus = target->AcceptsFocus();
    // The hover is set first, so that a widget leaving the tree from its handler is forgotten.
    m_hover = target;
    target->GetMouseTarget().OnMouseEnter(TranslateForWidget(*target, event));
    if (takesFocus)
        return;
    IWidget* hostWidget = m_root->GetHostWidget();
    if (hostWidget != nullptr && !hostWidget->HasMouseCapture() && IsInActiveWindow(*hostWidget))
        FocusWidgetAt(point, true);
}

void CLightWidgetHostMouseTarget::OnMouseMove(const IMouseEvent& event) {
    ILightWidget* capture = m_manager->GetMouseCapture();
    ILightWidget* target = CaptureOrWidgetAt(event);
    bool outside =
        target != nullptr && !target->HitTest(ToWidgetPosition(*target, event.GetPosition()));
    // The captured widget hears once that the mouse left its area.
    if (target != nullptr && target == capture && target->IsMouseOver() && outside) {
        m_hover = nullptr;
        target->GetMouseTarget().OnMouseLeave(TranslateForWidget(*target, event));
        if (m_manager->GetMouseCapture() != capture)
            return;
    }
    if (m_hover != nullptr && m_hover != target) {
        ILightWidget* left = m_hover;
        m_hover = nullptr;
        if (const INativeEvent* native = event.GetNativeEvent())
            left->GetMouseTarget().OnMouseLeave(Private::CEvent(*native));
        else
            left->GetMouseTarget().OnMouseLeave(Private::CDummyEvent());
        // The leave handler may have changed the tree (removed the widget found under the
        // mouse, or taken the capture): the target is looked up again.
        capture = m_manager->GetMouseCapture();
        target = CaptureOrWidgetAt(event);
        outside =
            target != nullptr && !target->HitTest(ToWidgetPosition(*target, event.GetPosition()));
    }
    if (m_hover != nullptr) {
        target->GetMouseTarget().OnMouseMove(TranslateForWidget(*target, event));
        return;
    }
    if (target == nullptr)
        return;
    if (target == capture && outside) {
        target->GetMouseTarget().OnMouseMove(TranslateForWidget(*target, event));
        return;
    }
    m_hover = target;
    target->GetMouseTarget().OnMouseEnter(TranslateForWidget(*target, event));
}

void CLightWidgetHostMouseTarget::OnMouseHover(const IMouseEvent& event) {
    if (ILightWidget* target = FindMouseWidgetAt(*m_root, event.GetPosition()))
        target->GetMouseTarget().OnMouseHover(TranslateForWidget(*target, event));
}

void CLightWidgetHostMouseTarget::OnMouseLeave(const IEvent& event) {
    IWidget* hostWidget = m_root->GetHostWidget();
    if (hostWidget != nullptr && !hostWidget->HasMouseCapture())
        m_manager->SetMouseCapture(nullptr);
    if (ILightWidget* left = m_hover) {
        m_hover = nullptr;
        left->GetMouseTarget().OnMouseLeave(event);
    }
}

bool CLightWidgetHostMouseTarget::OnMouseDrag(const IMouseEvent& event) {
    ILightWidget* capture = m_manager->GetMouseCapture();
    if (capture == nullptr)
        return false;
    const Private::CTranslatedMouseEvent translated = TranslateForWidget(*capture, event);
    const bool inside = capture->HitTest(translated.GetPosition());
    IMouseTarget& mouse = capture->GetMouseTarget();
    // Coming back over the captured widget during the drag enters it once.
    if (m_hover == nullptr && inside) {
        m_hover = capture;
        mouse.OnMouseEnter(translated);
        if (m_manager->GetMouseCapture() != capture)
            return false;
    }
    const bool handled = mouse.OnMouseDrag(translated);
    if (m_manager->GetMouseCapture() != capture)
        return handled;
    // Leaving it during the drag leaves it once.
    if (m_hover != nullptr && capture->IsMouseOver() && !inside) {
        m_hover = nullptr;
        mouse.OnMouseLeave(translated);
    }
    return handled;
}

void CLightWidgetHostMouseTarget::OnMouseWheel(const IMouseWheelEvent& event) {
    if (ILightWidget* focused = m_manager->GetFocusedWidget())
        focused->GetMouseTarget().OnMouseWheel(event);
}

} // namespace Tovik::GUI
