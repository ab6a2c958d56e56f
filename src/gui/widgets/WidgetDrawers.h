#pragma once

#include "core/Command.h"
#include "graphics/drawing/Graphics2D.h"
#include "win/Types.h"

#include <memory>

namespace Tovik::Graphics {
class CDIBBitmap;
class IDrawSurface;
} // namespace Tovik::Graphics

namespace Tovik::GUI {

class CWidgetBase;

// Paints one native widget into a device context, honouring its opacity: an opaque widget (or
// one that applies its opacity itself) prints straight into the target; a semi-transparent one
// prints into a cached 32-bit bitmap of its window's size, which is then blended onto the target.
// The bitmap is kept while the widget stays semi-transparent and its size does not change, and
// dropped as soon as the widget becomes opaque.
//
// Owned by its widget, which outlives it; the widget's window thread only.
class CWidgetDrawer {
public:
    explicit CWidgetDrawer(CWidgetBase& widget);
    virtual ~CWidgetDrawer();
    CWidgetDrawer(const CWidgetDrawer&) = delete;
    CWidgetDrawer& operator=(const CWidgetDrawer&) = delete;

    virtual void Paint(Platform::Win::HDC hdc);
    // A point in the widget's client coordinates is a hit unless the window answers it as
    // nowhere, an error or transparent.
    virtual bool HitTest(const Core::C2DPoint& point);

    // The bitmap of the last semi-transparent paint; null before one and once opaque.
    const Graphics::CDIBBitmap* GetCachedBitmap() const { return m_cached.get(); }

private:
    void OnOpacityChanged();
    void PaintBlended(Platform::Win::HDC hdc, const Core::C2DSize& size, int alpha);

    CWidgetBase* m_widget;
    std::unique_ptr<Graphics::CDIBBitmap> m_cached;
    Core::TCommand<CWidgetDrawer>* m_opacityListener;
};

// Draws a native window and all its visible child windows, back to front, into a draw surface:
// framework widgets draw themselves (CWidgetBase::DrawTo), foreign windows are printed through
// the surface's device context. Opacity is the widgets' own business: SetOpacity answers false.
//
// Owned by its widget; the widget's window thread only.
class CRecursiveWidgetDrawer : public Graphics::I2DDrawer {
public:
    explicit CRecursiveWidgetDrawer(CWidgetBase& widget)
        : m_widget(&widget) {}

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double) override { return false; }

private:
    CWidgetBase* m_widget;
};

// Native drawing into a draw surface: the surface's device context, flushed and saved, with the
// surface's current transform as its viewport origin and the surface's clip as its clip region;
// null (nothing done) when the surface has no device context. EndNativeDrawing restores the
// context and tells the surface that its pixels changed.
Platform::Win::HDC BeginNativeDrawing(Graphics::IDrawSurface& surface);
void EndNativeDrawing(Graphics::IDrawSurface& surface, Platform::Win::HDC hdc);

} // namespace Tovik::GUI
