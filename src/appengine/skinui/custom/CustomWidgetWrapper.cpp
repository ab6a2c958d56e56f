/*
 * Adapts a supplied widget to the engine's own widget interfaces. Drawing, hit tests, sizes, keys
 * and mouse events are forwarded to the widget's drawer and handlers, and where one is missing or
 * leaves an event unhandled, the base behaviour takes over. The wrapper owns the widget:
 * Disconnect only unlinks it, and the destructor deletes it.
 */
#include "appengine/skinui/custom/CustomWidgetWrapper.h"

#include "graphics/drawing/DrawSurface.h"
#include "gui/widgets/WidgetDrawers.h"

#include <algorithm>

namespace Tovik::AppEngine {

void CCustomWidgetGraphics::Draw(Graphics::IDrawSurface& surface) {
    ICustomWidgetDrawer* drawer = GetDrawer();
    if (!drawer || !surface.GetInterface(Graphics::kDeviceContextInterfaceID))
        return;
    // Only a surface with a Cairo context passes its device scale on; others draw at 1.0. With a
    // scale of 1.5, a widget 100 units wide covers 150 device pixels, and the drawer has to apply
    // that itself.
    const bool placed = surface.GetInterface(Graphics::kCairoContextInterfaceID) != nullptr;
    Platform::Win::HDC hdc = GUI::BeginNativeDrawing(surface);
    if (!hdc)
        return;
    double scaleX = 1.0;
    double scaleY = 1.0;
    if (placed) {
        const auto scale = surface.GetDeviceScale();
        scaleX = scale.x;
        scaleY = scale.y;
    }
    drawer->Draw(hdc, scaleX, scaleY);
    // Pairs with BeginNativeDrawing; the early return on a null context skips it because nothing
    // was begun.
    GUI::EndNativeDrawing(surface, hdc);
}

bool CCustomWidgetGraphics::HitTest(const Core::C2DPoint& point) {
    ICustomWidgetDrawer* drawer = GetDrawer();
    return drawer && drawer->HitTest(point.x, point.y);
}

// Without a drawer the widget counts as transparent, in line with Draw, which then leaves the
// surface untouched.
bool CCustomWidgetGraphics::IsTransparent() {
    ICustomWidgetDrawer* drawer = GetDrawer();
    return !drawer || drawer->IsTransparent();
}

// Negative sides become 0 for both the drawer and the base, so the two agree: (-5, 20) is stored
// as (0, 20).
void CCustomWidgetGraphics::SetSize(const Core::C2DSize& size) {
    if (ICustomWidgetDrawer* drawer = GetDrawer()) {
        drawer->SetWidth(std::max(size.width, 0));
        drawer->SetHeight(std::max(size.height, 0));
    }
    C2DGraphicsBase::SetSize(Core::C2DSize(std::max(size.width, 0), std::max(size.height, 0)));
}

void CCustomWidgetKeyboardHandler::OnKeyDown(const GUI::IKeyEvent& event) {
    ICustomWidgetKeyboardHandler* handler = GetHandler();
    if (!handler || !handler->OnKeyDown(event))
        CKeyboardTarget::OnKeyDown(event);
}

void CCustomWidgetKeyboardHandler::OnKeyUp(const GUI::IKeyEvent& event) {
    ICustomWidgetKeyboardHandler* handler = GetHandler();
    if (!handler || !handler->OnKeyUp(event))
        CKeyboardTarget::OnKeyUp(event);
}

// Unlike the key events, a handler's false is final here; the base is asked only when there is no
// handler.
bool CCustomWidgetKeyboardHandler::WantsKey(const GUI::IKeyEvent& event) {
    ICustomWidgetKeyboardHandler* handler = GetHandler();
    return handler ? handler->WantsKey(event) : CKeyboardTarget::WantsKey(event);
}

// Focus changes have no handled answer, so the base is told as well, after the handler.
void CCustomWidgetKeyboardHandler::OnFocusGained(const GUI::IEvent& event) {
    if (ICustomWidgetKeyboardHandler* handler = GetHandler())
        handler->OnFocusGained(event);
    CKeyboardTarget::OnFocusGained(event);
}

void CCustomWidgetKeyboardHandler::OnFocusLost(const GUI::IEvent& event) {
    if (ICustomWidgetKeyboardHandler* handler = GetHandler())
        handler->OnFocusLost(event);
    CKeyboardTarget::OnFocusLost(event);
}

// Each mouse operation: the widget's handler, then the next target unless it was handled.
#define TOVIK_CUSTOM_MOUSE_OPERATION(Operation, Event)                                             \
    void CCustomWidgetMouseHandler::Operation(const GUI::Event& event) {                           \
        ICustomWidgetMouseHandler* handler = GetHandler();                                         \
        if (!handler || !handler->Operation(event))                                                \
            CMouseTarget::Operation(event);                                                        \
    }
// OnMouseDrag is written out separately below because it returns an answer, which this macro's
// void form cannot pass on.
TOVIK_CUSTOM_MOUSE_OPERATION(OnLeftButtonDown, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnLeftButtonUp, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnLeftClick, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnLeftDoubleClick, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnRightButtonDown, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnRightButtonUp, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnRightClick, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnRightDoubleClick, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnMouseEnter, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnMouseMove, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnMouseHover, IMouseEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnMouseLeave, IEvent)
TOVIK_CUSTOM_MOUSE_OPERATION(OnMouseWheel, IMouseWheelEvent)
#undef TOVIK_CUSTOM_MOUSE_OPERATION

bool CCustomWidgetMouseHandler::OnMouseDrag(const GUI::IMouseEvent& event) {
    ICustomWidgetMouseHandler* handler = GetHandler();
    if (handler && handler->OnMouseDrag(event))
        return true;
    return CMouseTarget::OnMouseDrag(event);
}

// The qualified calls bypass virtual dispatch and fetch the base widget's own targets, which
// become the next in line for events the supplied handlers leave unhandled.
CCustomWidgetWrapper::CCustomWidgetWrapper(ICustomWidget* widget)
    : m_widget(widget)
    , m_graphics(widget)
    , m_mouseTarget(widget, CLightWidget::GetMouseTarget())
    , m_keyboardTarget(widget, CLightWidget::GetKeyboardTarget()) {
    ConnectGraphics();
}

// The graphics are disconnected while the widget still exists. The member objects built on the
// widget are destroyed after this body, when it is already deleted, so their destructors must not
// call it.
CCustomWidgetWrapper::~CCustomWidgetWrapper() {
    DisconnectGraphics();
    delete m_widget;
}

// May follow an Unlink that the link connection already ran when a model object went away, so a
// supplied widget has to accept repeated calls.
void CCustomWidgetWrapper::Disconnect() {
    if (m_widget)
        m_widget->Unlink();
}

void CCustomWidgetWrapper::InvalidateRect(int x, int y, int width, int height) {
    Invalidate(Core::C2DRectangle(x, y, width, height));
}

// A negative side keeps the current one, while 0 is taken as a real size: a drawer answering 200
// by -1 in a widget of 150 by 40 gives 200 by 40.
void CCustomWidgetWrapper::UpdateSize() {
    ICustomWidgetDrawer* drawer = m_widget ? m_widget->GetDrawer() : nullptr;
    if (!drawer)
        return;
    const Core::C2DSize current = GetSize();
    int width = drawer->GetWidth();
    int height = drawer->GetHeight();
    if (width < 0)
        width = current.width;
    if (height < 0)
        height = current.height;
    // This also writes the size back through the drawer's SetWidth and SetHeight, so a drawer must
    // not call UpdateSize from those without a guard against recursion.
    m_graphics.SetSize(Core::C2DSize(width, height));
}

} // namespace Tovik::AppEngine
