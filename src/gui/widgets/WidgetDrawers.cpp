/*
 * Paints widgets in two ways. A widget drawer prints one widget into a device context and goes
 * through a cached bitmap when the widget is semi-transparent, while the recursive drawer walks a
 * window and its children into a draw surface. On that walk, windows without a framework widget
 * are printed through the surface's device context, between BeginNativeDrawing and
 * EndNativeDrawing; a context returned by the first must be handed to the second. The widget
 * drawer listens to its widget's opacity from construction to destruction, and hit tests of the
 * recursive drawer end in the widget's own drawer.
 */
#include "gui/widgets/WidgetDrawers.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/DrawSurface.h"
#include "gui/widgets/WidgetBase.h"
#include "gui/windows/WindowFunctions.h"
#include "gui/windows/WindowGeometry.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <memory>

namespace Tovik::GUI {

namespace Win = Platform::Win;

namespace {

// Check visible, non-client, client, background, children.
constexpr Win::LPARAM kPrintWindowTree = Win::PRF_CHECKVISIBLE | Win::PRF_NONCLIENT |
                                         Win::PRF_CLIENT | Win::PRF_ERASEBKGND | Win::PRF_CHILDREN;

Core::C2DSize OuterSize(Win::HWND window) {
    Win::RECT rect{};
    Win::GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// A window and its visible children, bottom first, each child clipped to its rectangle.
void DrawWindow(Win::HWND window, Graphics::IDrawSurface& surface) {
    if (window == nullptr)
        return;
    // A foreign window on a surface without a device context leaves no pixels of its own, but the
    // walk still goes on to its children.
    if (CWidgetBase* widget = GetWidgetBaseOfWindow(window)) {
        widget->DrawTo(surface);
    } else if (Win::HDC hdc = BeginNativeDrawing(surface)) {
        Win::SendMessageW(window, Win::WM_PRINT, reinterpret_cast<Win::WPARAM>(hdc),
                          kPrintWindowTree);
        EndNativeDrawing(surface, hdc);
    }
    Win::HWND child = Win::GetWindow(window, Win::GW_CHILD);
    // GW_CHILD gives the top child. Drawing has to start at the other end of the z-order, so that
    // upper siblings paint over lower ones.
    if (child != nullptr)
        child = Win::GetWindow(child, Win::GW_HWNDLAST);
    for (; child != nullptr; child = Win::GetWindow(child, Win::GW_HWNDPREV)) {
        if (!HasWindowStyle(child, Win::WS_VISIBLE))
            continue;
        Win::RECT outer{};
        Win::GetWindowRect(child, &outer);
        // The window rectangle is in screen coordinates, while the surface is drawn relative to
        // the parent's client corner. A child at screen (130, 250) in a parent whose client area
        // starts at (100, 200) lands at (30, 50).
        Win::POINT position{outer.left, outer.top};
        Win::ScreenToClient(window, &position);
        Core::C2DSize size;
        if (CWidgetBase* widget = GetWidgetBaseOfWindow(child)) {
            size = widget->GetSize();
        } else {
            Win::RECT client{};
            Win::GetClientRect(child, &client);
            size = {client.right, client.bottom};
        }
        // The clip and the translation hold for one child only: the next sibling's position is
        // again relative to the parent, so both must be undone at the end of each round.
        surface.SaveState();
        surface.ClipToRectangle(
            Core::C2DRectangle(position.x, position.y, size.width, size.height));
        surface.GetPath().Clear();
        // A child with nothing left inside the clip is skipped together with its whole subtree.
        if (!surface.IsClipEmpty()) {
            surface.GetTransform().Translate(position.x, position.y);
            DrawWindow(child, surface);
        }
        surface.RestoreState();
    }
}

} // namespace

Win::HDC BeginNativeDrawing(Graphics::IDrawSurface& surface) {
    auto* hdc = static_cast<Win::HDC>(surface.GetInterface(Graphics::kDeviceContextInterfaceID));
    if (hdc == nullptr)
        return nullptr;
    // Output the surface still holds back must reach the pixels before GDI draws, or it could
    // later land on top of the native drawing.
    surface.Flush();
    Graphics::SaveDCState(hdc);
    // A surface without a Cairo context leaves the device context's own origin and clip as they
    // are.
    if (auto* cairo =
            static_cast<_cairo*>(surface.GetInterface(Graphics::kCairoContextInterfaceID))) {
        Graphics::OffsetDCToCairoOrigin(cairo, hdc);
        Graphics::ApplyCairoClipToDC(cairo, hdc);
    }
    return hdc;
}

void EndNativeDrawing(Graphics::IDrawSurface& surface, Win::HDC hdc) {
    Graphics::RestoreLastSavedDC(hdc);
    surface.MarkDirty();
}

CWidgetDrawer::CWidgetDrawer(CWidgetBase& widget)
    : m_widget(&widget)
    , m_opacityListener(new Core::TCommand<CWidgetDrawer>(this, &CWidgetDrawer::OnOpacityChanged)) {
    widget.GetOpacityChangedEvent().AppendListener(m_opacityListener);
}

// The listener points back at this drawer, so it has to leave the event before the drawer is gone.
// The widget must still be alive here, since the event is reached through it.
CWidgetDrawer::~CWidgetDrawer() {
    Core::ICommand* listener = m_opacityListener;
    m_widget->GetOpacityChangedEvent().DetachListener(listener, true);
}

void CWidgetDrawer::OnOpacityChanged() {
    if (m_widget->GetOpacity() == 1.0f)
        m_cached.reset();
}

void CWidgetDrawer::Paint(Win::HDC hdc) {
    if (!m_widget->IsVisible())
        return;
    const Core::C2DSize size = OuterSize(m_widget->GetHandle());
    // The saved level is restored by number, which also undoes states that the printing may have
    // saved and left open.
    const int saved = Win::SaveDC(hdc);
    Win::IntersectClipRect(hdc, 0, 0, size.width, size.height);
    // Adding 0.5 rounds to the nearest step: an opacity of 0.5 gives 127.5 + 0.5 = 128. From about
    // 0.998 upwards the result is 255, which takes the direct path.
    const int alpha = static_cast<int>(m_widget->GetOpacity() * 255.0f + 0.5f);
    if (alpha >= 255 || m_widget->HandlesOwnOpacity())
        m_widget->PrintTo(hdc);
    else
        PaintBlended(hdc, size, alpha);
    Win::RestoreDC(hdc, saved);
}

void CWidgetDrawer::PaintBlended(Win::HDC hdc, const Core::C2DSize& size, int alpha) {
    if (m_cached && m_cached->GetSize() != size)
        m_cached.reset();
    if (!m_cached)
        m_cached = std::make_unique<Graphics::CDIBBitmap>(size, 32);
    if (m_cached->GetSystemHandle() == nullptr)
        return;
    // A bitmap kept from an earlier paint still holds the old picture, which would show through
    // wherever the widget leaves pixels untouched.
    m_cached->Clear();

    Win::HDC memory = Win::CreateCompatibleDC(hdc);
    Win::HGDIOBJ previous = Win::SelectObject(memory, m_cached->GetSystemHandle());
    Win::HRGN clip = Win::CreateRectRgn(0, 0, 0, 0);
    // A result of 1 means that the target has a clip region, given in device coordinates. The
    // memory context starts at the widget's corner, so the region is moved back by the viewport
    // origin: with the origin at (40, 30), a clip of (40, 30)-(140, 80) becomes (0, 0)-(100, 50).
    if (Win::GetClipRgn(hdc, clip) == 1) {
        const Core::C2DPoint origin = Graphics::GetViewportOrigin(hdc);
        Win::OffsetRgn(clip, -origin.x, -origin.y);
        Win::SelectClipRgn(memory, clip);
    }
    // SelectClipRgn works on a copy, so the region can be deleted whether or not it was selected.
    Win::DeleteObject(clip);
    m_widget->PrintTo(memory);
    // The bitmap outlives this context and is used again below, so it must be deselected before
    // the context is deleted.
    Win::SelectObject(memory, previous);
    Win::DeleteDC(memory);

    std::unique_ptr<Graphics::IAdaptedDrawSurface> surface(Graphics::CreateAdaptedDrawSurface(hdc));
    if (!surface)
        return;
    surface->DrawBitmapPart(*m_cached, {0, 0}, {0, 0}, size, static_cast<unsigned char>(alpha));
    surface->Detach();
}

bool CWidgetDrawer::HitTest(const Core::C2DPoint& point) {
    Win::HWND window = m_widget->GetHandle();
    if (window == nullptr)
        return false;
    const Win::LRESULT code = GetHitTestCode(window, point);
    return code != Win::HTERROR && code != Win::HTTRANSPARENT && code != Win::HTNOWHERE;
}

void CRecursiveWidgetDrawer::Draw(Graphics::IDrawSurface& surface) {
    DrawWindow(m_widget->GetHandle(), surface);
}

bool CRecursiveWidgetDrawer::HitTest(const Core::C2DPoint& point) {
    return m_widget->GetDrawer().HitTest(point);
}

} // namespace Tovik::GUI
