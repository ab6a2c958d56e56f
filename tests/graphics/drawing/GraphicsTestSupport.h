#pragma once

#include "core/text/Color.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/IntegerGeometry.h"
#include "graphics/drawing/SharedImageResource.h"

namespace DrawingTest {

// Counts the redraw requests of a graphics.
struct SRedrawCounter : Tovik::Core::TIArgCommand<const Tovik::Core::C2DRectangle&> {
    explicit SRedrawCounter(Tovik::Graphics::I2DGraphics& graphics) {
        graphics.GetInvalidateEvent().AddListener(this);
    }
    void Execute(const Tovik::Core::C2DRectangle&) override { ++count; }
    int count = 0;
};

// An image resource that fills its size with one colour and tells when it is deleted; images
// with the same native pointer count as the same image.
class CFakeImage : public Tovik::Graphics::ISharedImageResource {
public:
    CFakeImage(Tovik::Core::C2DSize size, Tovik::Core::CColor color, int* deletions = nullptr,
               const void* native = nullptr)
        : m_size(size)
        , m_color(color)
        , m_deletions(deletions)
        , m_native(native != nullptr ? native : this) {}
    ~CFakeImage() override {
        if (m_deletions != nullptr)
            ++*m_deletions;
    }

    void Draw(Tovik::Graphics::IDrawSurface& surface) override {
        surface.SetSourceColor(m_color, opacity);
        surface.FillRectangle(Tovik::Core::C2DRectangle(0, 0, m_size.width, m_size.height));
    }
    bool HitTest(const Tovik::Core::C2DPoint&) override { return false; }
    bool SetOpacity(double value) override {
        if (!fades)
            return false;
        opacity = value;
        return true;
    }
    Tovik::Core::C2DSize GetSize() const override { return m_size; }
    Tovik::Graphics::ISharedBitmap* GetScaledBitmap(double) override { return nullptr; }
    bool IsTransparent() override { return transparent; }
    void SetExtendEdges(bool) override {}
    const void* GetNativeImage() const override { return m_native; }

    bool fades = true;
    bool transparent = false;
    double opacity = 1.0;

private:
    Tovik::Core::C2DSize m_size;
    Tovik::Core::CColor m_color;
    int* m_deletions;
    const void* m_native;
};

// A mouse mask that answers the left half of a width, and tells when it is deleted.
class CHalfMask : public Tovik::Graphics::I2DDrawer {
public:
    CHalfMask(int width, int* deletions = nullptr)
        : m_width(width)
        , m_deletions(deletions) {}
    ~CHalfMask() override {
        if (m_deletions != nullptr)
            ++*m_deletions;
    }
    void Draw(Tovik::Graphics::IDrawSurface&) override {}
    bool HitTest(const Tovik::Core::C2DPoint& point) override {
        return point.x >= 0 && point.x < m_width / 2;
    }
    bool SetOpacity(double) override { return true; }

private:
    int m_width;
    int* m_deletions;
};

} // namespace DrawingTest
