#pragma once

#include "graphics/drawing/DrawSurface.h"

struct _cairo;
struct _cairo_pattern;

namespace Tovik::Graphics {

// The path of a CairoDrawSurface: drawing on the surface's cairo context, of which it holds its
// own reference.
class CairoPath : public IDrawPath {
public:
    explicit CairoPath(_cairo* cairo);
    ~CairoPath() override;

    CairoPath(const CairoPath&) = delete;
    CairoPath& operator=(const CairoPath&) = delete;

    void MoveTo(double x, double y) override;
    void LineTo(double x, double y) override;
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) override;
    void Arc(double xc, double yc, double radius, double angle1, double angle2) override;
    void ArcNegative(double xc, double yc, double radius, double angle1, double angle2) override;
    void Rectangle(double x, double y, double width, double height) override;
    void RelMoveTo(double dx, double dy) override;
    void RelLineTo(double dx, double dy) override;
    void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3,
                    double dy3) override;
    void Text(const char* text) override;
    void NewSubPath() override;
    void Close() override;
    void Clear() override;
    void GetExtents(double& x1, double& y1, double& x2, double& y2) override;

private:
    _cairo* m_cairo;
};

// The one IDrawSurface: a thin object over a cairo context, each operation one cairo call. The
// mask pattern is the only drawing state kept outside cairo (it survives SaveState/RestoreState).
// Creators release their own context reference after constructing it; whoever receives the
// surface deletes it. One thread at a time (the drawing one); no locks. Only pattern creation,
// PopGroup, CreateClipRectanglesIterator, SetFont and the first target-bitmap request allocate.
class CairoDrawSurface : public virtual IDrawSurface,
                         public virtual IDrawSettings,
                         public virtual IDrawTransform,
                         public virtual IDrawClipping,
                         public virtual IDrawFont,
                         public virtual IDrawPatternFactory {
public:
    // Takes its own references to the context.
    explicit CairoDrawSurface(_cairo* cairo);
    ~CairoDrawSurface() override;

    CairoDrawSurface(const CairoDrawSurface&) = delete;
    CairoDrawSurface& operator=(const CairoDrawSurface&) = delete;

    // IDynamicObject: the cairo context, the target's device context, or a bitmap of the
    // target's pixels (made on the first request, owned by the surface).
    const void* GetConstInterface(const char* interfaceGUID) const override;
    void* GetInterface(const char* interfaceGUID) override;

    IDrawSettings& GetSettings() override { return *this; }
    IDrawPath& GetPath() override { return m_path; }
    IDrawPatternSelect& GetSource() override { return m_sourceSelector; }
    IDrawPatternSelect& GetMask() override { return m_maskSelector; }
    IDrawTransform& GetTransform() override { return *this; }
    IDrawClipping& GetClipping() override { return *this; }
    IDrawFont& GetFont() override { return *this; }
    IDrawPatternFactory& GetPatterns() override { return *this; }
    void Paint() override;
    void PaintWithAlpha(double alpha) override;
    void PaintWithMask() override;
    void StrokePath() override;
    void FillPath() override;
    void ClipWithPath() override;
    void WriteText(const char* text) override;
    void SaveState() override;
    void RestoreState() override;
    void PushGroup() override;
    IDrawPattern* PopGroup() override;
    void ShowPage() override;
    void Flush() override;
    void MarkDirty() override;
    Geometry::Point<double> GetDeviceScale() override;
    void SnapToDevicePixel(double& x, double& y) override;

    // IDrawSettings
    void SetAntialias(int antialias) override;
    void SetBlendMode(int cairoOperator) override;
    void SetFillRule(int fillRule) override;
    void SetTolerance(double tolerance) override;
    void SetLineWidth(double width) override;
    void SetLineCap(int lineCap) override;
    void SetLineJoin(int lineJoin) override;
    void SetDash(const double* dashes, int count, double offset) override;

    // IDrawTransform
    void Translate(double dx, double dy) override;
    void Scale(double sx, double sy) override;
    void Rotate(double degrees) override;

    // IDrawClipping
    Geometry::Rectangle<double> GetClipExtents() override;
    Containers::IConstValueIterator<Geometry::Rectangle<double>>*
    CreateClipRectanglesIterator() override;
    bool IsInClip(double x, double y) override;

    // IDrawFont
    Geometry::Rectangle<double> GetTextExtents(const char* text, int mode) override;
    Geometry::Point<double> GetTextSize(const char* text, int mode) override;
    void SelectFontFace(const char* family, int slant, int weight) override;
    void SetFontSize(double size) override;
    void SetSystemFont(Platform::Win::HFONT font) override;
    void SetFont(const IFont* font) override;

    // The steps of SetFont after the font's description is read: the font options'
    // antialiasing from the description's value (0 and 2 subpixel, 1 grey, 3 none), then the
    // native font's face and character height when there is a native font, else the face by
    // name, italic and weight (bold above 400), keeping the size. A native font cairo cannot
    // wrap leaves face and size as they were.
    void ApplyFont(int antialias, const char* faceName, bool italic, int weight,
                   Platform::Win::HFONT nativeFont, double nativeFontHeight);

    // IDrawPatternFactory
    IDrawPattern* NewRGB(double r, double g, double b) override;
    IDrawPattern* NewRGBA(double r, double g, double b, double a) override;
    IDrawPattern* NewBitmapPattern(const IBitmap* bitmap, double x, double y) override;
    IGradientDrawPattern* NewLinearGradient(double x0, double y0, double x1, double y1) override;
    IGradientDrawPattern* NewRadialGradient(double cx0, double cy0, double r0, double cx1,
                                            double cy1, double r1) override;

    _cairo* GetCairoContext() const { return m_cairo; }
    // Replaces the stored mask (a new reference is taken; null clears it).
    void SetMaskPattern(_cairo_pattern* pattern);

protected:
    // Gives up the surface's own context reference (the path and source selector keep theirs):
    // the adapted surface's Detach. Afterwards the surface answers no context.
    void ReleaseContext();

private:
    class CairoSourcePatternSelector : public IDrawPatternSelect {
    public:
        explicit CairoSourcePatternSelector(_cairo* cairo);
        ~CairoSourcePatternSelector() override;
        CairoSourcePatternSelector(const CairoSourcePatternSelector&) = delete;
        CairoSourcePatternSelector& operator=(const CairoSourcePatternSelector&) = delete;

        void SetRGB(double r, double g, double b) override;
        void SetRGBA(double r, double g, double b, double a) override;
        void SetBitmap(const IBitmap* bitmap, double x, double y, int extend, int filter) override;

    private:
        _cairo* m_cairo;
    };

    class CairoMaskPatternSelector : public IDrawPatternSelect {
    public:
        explicit CairoMaskPatternSelector(CairoDrawSurface& surface)
            : m_surface(surface) {}

        void SetRGB(double r, double g, double b) override;
        void SetRGBA(double r, double g, double b, double a) override;
        void SetBitmap(const IBitmap* bitmap, double x, double y, int extend, int filter) override;

    private:
        CairoDrawSurface& m_surface;
    };

    IDrawPattern* WrapPattern(_cairo_pattern* pattern);
    IGradientDrawPattern* WrapGradient(_cairo_pattern* pattern);

    _cairo* m_cairo;
    CairoPath m_path;
    _cairo_pattern* m_mask = nullptr;
    IBitmap* m_targetBitmap = nullptr;
    CairoMaskPatternSelector m_maskSelector;
    CairoSourcePatternSelector m_sourceSelector;
};

} // namespace Tovik::Graphics
