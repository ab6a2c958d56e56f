// Creating a child-window widget's window, and the operations it answers from its content
// graphics.

#include "gui/widgets/Widget.h"

#include "core/files/Module.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/Offscreen.h"
#include "gui/input/Win32Events.h"
#include "gui/widgets/WidgetAdapter.h"
#include "gui/windows/Cursor.h"
#include "gui/windows/DpiConversion.h"
#include "gui/windows/WindowClassManager.h"
#include "gui/windows/WindowFunctions.h"
#include "gui/windows/WindowGeometry.h"
#include "gui/windows/WindowState.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <cstdio>
#include <string>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// No size, no move, no redraw, no activation, no copy of bits, no owner z-order, deferred
// erase, asynchronous: only the z-order changes.
constexpr Win::UINT kToTopFlags = 0x631B;

void* FrameworkModule() {
    // Looked up once. The class is registered and its windows are created with this same handle,
    // because the system finds a module's window class by name and instance together.
    static void* const module = System::CModule().GetHandle();
    return module;
}

// The class name carries every extra class style, so that a class registered first by a widget
// with one style is never reused by a widget that asks for another.
std::string ChildClassName(bool doubleClicks, unsigned classStyle) {
    std::string name = MakeModuleScopedName(
        FrameworkModule(), doubleClicks ? "_Tovik_GUI_DoubleClickChildWindowClass64_"
                                        : "_Tovik_GUI_ChildWindowClass64_");
    const unsigned extra = classStyle & ~static_cast<unsigned>(Win::CS_DBLCLKS);
    // A class style of 0x3 appends "Style3"; 0 leaves the base name as it is.
    if (extra != 0) {
        // Large enough for any value: five letters, at most eight hex digits and the terminator
        // take 14 bytes.
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "Style%X", extra);
        name += suffix;
    }
    return name;
}

void RegisterChildClass(const std::string& name, bool doubleClicks, unsigned classStyle) {
    // Zeroed fields leave the class without a cursor and a background brush, so the system neither
    // sets a cursor nor erases the background for these windows by itself.
    Win::WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = classStyle | (doubleClicks ? Win::CS_DBLCLKS : 0u);
    windowClass.lpfnWndProc = &CWidget::ChildWindowCreationProc;
    windowClass.hInstance = static_cast<Win::HINSTANCE>(FrameworkModule());
    windowClass.lpszClassName = name.c_str();
    // A class registered before (by this or another widget) is used as it is.
    GetWindowClassManager().RegisterClass(windowClass);
}

ICursor* MakeArrowCursor() {
    Win::HCURSOR handle = GetStandardCursorHandle(0);
    return handle != nullptr ? new CCursor(handle) : nullptr;
}

} // namespace

CWidget::CWidget()
    : m_nativeMouseTarget(*this)
    , m_nativeKeyboardTarget(*this) {
    m_cursor = MakeArrowCursor();
}

CWidget::~CWidget() {
    DeleteBuffers();
    // The region is a raw GDI handle that nothing else frees, unlike the buffers, which are held
    // by unique_ptr.
    DeletePendingRegion();
}

bool CWidget::CreateInWidget(IWidgetBase& parent) {
    IWidget* host = parent.GetHostWidget();
    if (host == nullptr)
        return false;
    // Comes before the creation, which reads the stored position and converts the new window's
    // position back relative to the logical parent. It stays set when the creation fails.
    SetLogicalParentWidget(&parent);
    return CreateSystemObject(*host);
}

bool CWidget::CreateInWindow(IWindow& window) {
    IWidget* widget = GetWidgetOrAdapter(window.GetHandle());
    const bool created = widget != nullptr && CreateSystemObject(*widget);
    window.SetContentWidget(this, false);
    return created;
}

bool CWidget::CreateChildWindow(IWidget& parent, bool clipChildren, bool doubleClicks,
                                unsigned classStyle) {
    return CreateChildWindow(parent.GetHandle(), clipChildren, doubleClicks, classStyle);
}

bool CWidget::CreateChildWindow(Win::HWND parent, bool clipChildren, bool doubleClicks,
                                unsigned classStyle) {
    const std::string className = ChildClassName(doubleClicks, classStyle);
    RegisterChildClass(className, doubleClicks, classStyle);
    Win::DWORD style = Win::WS_CHILD | Win::WS_CLIPSIBLINGS;
    if (clipChildren)
        style |= Win::WS_CLIPCHILDREN;
    // The pointer travels as void* and ChildWindowCreationProc casts it back to CWidget*, so it
    // must go in as exactly that type. That procedure attaches the widget during WM_CREATE, before
    // the creation call returns.
    return CreateWindowAtPlace(0, className.c_str(), "", style, parent,
                               static_cast<Win::HINSTANCE>(FrameworkModule()),
                               static_cast<CWidget*>(this)) != nullptr;
}

bool CWidget::CreateNativeControl(unsigned exStyle, const char* className, const char* text,
                                  unsigned style, IObject* parent) {
    Win::HWND parentWindow = nullptr;
    // A widget parent supplies its own window, any other object the window it reports through
    // GetParentHandle; a null parent gives no parent window.
    if (auto* parentWidget = dynamic_cast<IWidget*>(parent))
        parentWindow = parentWidget->GetHandle();
    else if (parent != nullptr)
        parentWindow = parent->GetParentHandle();
    Win::HWND window =
        CreateWindowAtPlace(exStyle, className, text, style, parentWindow, nullptr, nullptr);
    if (window == nullptr)
        return false;
    // A standard control's own procedure receives WM_CREATE and knows nothing of the widget, so
    // attaching has to wait until the window exists.
    Attach(window);
    // Needed again here: the call inside CreateWindowAtPlace ran before Attach, and without
    // m_handle it returns at once.
    TakeGeometryOfWindow();
    if (IsChildWindow(window))
        Win::SetWindowPos(window, Win::HWND_TOP, 0, 0, 0, 0, kToTopFlags);
    return true;
}

Win::HWND CWidget::CreateWindowAtPlace(unsigned exStyle, const char* className, const char* text,
                                       unsigned style, Win::HWND parent, Win::HINSTANCE instance,
                                       void* parameter) {
    if (m_handle != nullptr)
        DestroySystemObject();
    // Visibility and enabled state go in as style bits, so the window starts in the widget's state
    // without a later call to show or disable it.
    if (IsVisible())
        style |= Win::WS_VISIBLE;
    if (!IsEnabled())
        style |= Win::WS_DISABLED;
    const Core::C2DPoint position = LogicalToPhysical(parent, GetPositionInHost());
    const Core::C2DSize size = LogicalToPhysical(parent, GetSize());
    Win::HWND window =
        Win::CreateWindowExA(exStyle, className, text, style, position.x, position.y, size.width,
                             size.height, parent, nullptr, instance, parameter);
    // Has an effect for the framework's child windows, already attached by now. After a failure it
    // is skipped, which keeps the stored geometry for another attempt.
    if (window != nullptr)
        TakeGeometryOfWindow();
    return window;
}

// Assigns the members directly instead of calling SetSize, so reading the geometry back does not
// run the overridable setter. The values can differ from those requested, as the window may adjust
// them while it is created.
void CWidget::TakeGeometryOfWindow() {
    if (m_handle == nullptr)
        return;
    const Core::C2DPoint position =
        PositionRelativeToLogicalParent(GetWindowLogicalPosition(m_handle));
    if (position != m_position)
        m_position = position;
    const Core::C2DSize size = GetWindowLogicalExtent(m_handle);
    if (size != m_size)
        m_size = size;
}

Win::LRESULT CWidget::ChildWindowCreationProc(Win::HWND window, Win::UINT message,
                                              Win::WPARAM wParam, Win::LPARAM lParam) {
    const auto* create = reinterpret_cast<const Win::CREATESTRUCTW*>(lParam);
    // Other messages use lParam for other things, so the order of these tests matters: create is
    // dereferenced only once the message is known to be WM_CREATE. The ANSI and wide CREATESTRUCT
    // share one layout, so reading the wide one fits a window made by CreateWindowExA.
    if (message != Win::WM_CREATE || create == nullptr || create->lpCreateParams == nullptr)
        return Win::DefWindowProcW(window, message, wParam, lParam);
    auto* widget = static_cast<CWidget*>(create->lpCreateParams);
    // Attached first, so that the handling of the create event already finds the window in the
    // widget.
    widget->Attach(window);
    CWin32NativeEvent event(window, message, wParam, lParam);
    widget->HandleNativeEvent(event);
    if (IsChildWindow(window))
        Win::SetWindowPos(window, Win::HWND_TOP, 0, 0, 0, 0, kToTopFlags);
    // A result of -1 for WM_CREATE makes the system destroy the window and CreateWindowExA return
    // null, so the event's result can still make the creation fail.
    return event.GetResult();
}

bool CWidget::IsTransparent() const {
    // A window that is not a child is opaque here whatever its opacity or content. For a child, or
    // without a window, an opacity of 0.5 is enough to make it transparent even over opaque
    // content.
    if (m_handle != nullptr && !IsChildWindow(m_handle))
        return false;
    if (GetOpacity() < 1.0f)
        return true;
    // The cast is needed because GetContentGraphics is not const; derived classes override it in
    // that form.
    auto* content = const_cast<CWidget*>(this)->GetContentGraphics();
    return content != nullptr && content->IsTransparent();
}

void CWidget::SetSize(const Core::C2DSize& size) {
    if (m_handle == nullptr) {
        if (Graphics::I2DGraphics* content = GetContentGraphics())
            content->SetSize(size);
    }
    CWidgetBase::SetSize(size);
}

void CWidget::Redraw(const Core::C2DRectangle& physicalRect, bool redrawChildren) {
    CWidgetBase::Redraw(physicalRect, redrawChildren);
    // Empty rectangles add nothing, and an unbuffered widget keeps no pending region.
    if (physicalRect.width <= 0 || physicalRect.height <= 0 || m_bufferingMode == 0)
        return;
    // CombineRgn needs an existing destination region, so the first call makes an empty one to
    // which the rectangles are added.
    if (m_pendingRegion == nullptr)
        m_pendingRegion = Win::CreateRectRgn(0, 0, 0, 0);
    // The right and bottom edges are exclusive: x 10, y 20, width 30 and height 40 give the
    // corners (10, 20) and (40, 60).
    Win::HRGN rect =
        Win::CreateRectRgn(physicalRect.x, physicalRect.y, physicalRect.x + physicalRect.width,
                           physicalRect.y + physicalRect.height);
    Win::CombineRgn(m_pendingRegion, m_pendingRegion, rect, Win::RGN_OR);
    // CombineRgn has copied the area, so the temporary region is deleted at once; otherwise each
    // redraw would leak a GDI handle.
    Win::DeleteObject(rect);
}

void CWidget::SetDoubleBuffered(int mode) {
    m_bufferingMode = mode;
    if (mode == 0) {
        DeleteBuffers();
        DeletePendingRegion();
    }
}

void CWidget::HandleContentOpacity() {
    Graphics::I2DGraphics* content = GetContentGraphics();
    // The content must not be null; PrintTo and DrawTo check that before calling. Content that
    // refuses the widget's opacity is put back to full opacity, so no value from an earlier call
    // lingers.
    if (!content->SetOpacity(GetOpacity()))
        content->SetOpacity(1.0);
}

void CWidget::PrintTo(Win::HDC hdc) {
    Graphics::I2DGraphics* content = GetContentGraphics();
    if (content == nullptr) {
        CWidgetBase::PrintTo(hdc);
        return;
    }
    HandleContentOpacity();
    std::unique_ptr<Graphics::IAdaptedDrawSurface> surface(Graphics::CreateAdaptedDrawSurface(hdc));
    if (!surface)
        return;
    const Core::C2DSize size = content->GetSize();
    if (size.width != 0 || size.height != 0) {
        // The content draws in its own units, so the transform stretches its size to that of the
        // window. DrawTo adds no such scale and uses the surface as it is given.
        surface->GetTransform().Scale(GetWindowScaleFactorX(m_handle, size.width),
                                      GetWindowScaleFactorY(m_handle, size.height));
        content->Draw(*surface);
        surface->Flush();
    }
    // Reached whether or not anything was drawn, and before the unique_ptr deletes the surface.
    surface->Detach();
}

void CWidget::DrawTo(Graphics::IDrawSurface& surface) {
    Graphics::I2DGraphics* content = GetContentGraphics();
    if (content == nullptr) {
        CWidgetBase::DrawTo(surface);
        return;
    }
    HandleContentOpacity();
    content->Draw(surface);
}

bool CWidget::HandlesOwnOpacity() {
    Graphics::I2DGraphics* content = GetContentGraphics();
    // Asking also acts: the content receives the widget's current opacity, and its answer tells
    // whether it can apply it.
    return content != nullptr && content->SetOpacity(GetOpacity());
}

bool CWidget::IsMouseHitAt(const Core::C2DPoint& point) {
    if (!IsMouseSensitive())
        return false;
    // Only a transparent child window consults its content, so that clicks on its empty parts can
    // reach what lies behind. An opaque widget is hit everywhere.
    if (IsTransparent() && IsChildWindow(m_handle)) {
        Graphics::I2DGraphics* content = GetContentGraphics();
        // While the widget holds the capture, every point counts as a hit, so a drag that leaves
        // the drawn shape is not cut off.
        if (content == nullptr || HasMouseCapture())
            return true;
        return content->HitTest(point);
    }
    return true;
}

void CWidget::ReleaseMouseCapture() {
    // ReleaseCapture sends WM_CAPTURECHANGED before it returns, so the flag is set around the call
    // to mark that message as caused by the widget itself.
    m_releasingCapture = true;
    // With the native mouse target the widget takes no capture of its own, so it leaves any
    // existing one alone.
    if (!IsNativeMouseTarget() && !m_buttons.Any())
        Win::ReleaseCapture();
    m_releasingCapture = false;
}

void CWidget::DeletePendingRegion() {
    if (m_pendingRegion != nullptr)
        Win::DeleteObject(m_pendingRegion);
    // Cleared so that a second call does nothing and the next buffered Redraw starts from a new,
    // empty region.
    m_pendingRegion = nullptr;
}

void CWidget::DeleteBuffers() {
    m_dibBuffer.reset();
    m_offscreenBuffer.reset();
}

} // namespace Tovik::GUI
