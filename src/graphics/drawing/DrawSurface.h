#pragma once

#include "core/runtime/DynamicObject.h"
#include "core/text/ConstValueIterator.h"
#include "graphics/drawing/Point.h"
#include "graphics/drawing/Rectangle.h"
#include "win/Types.h"

#include <cstdint>

namespace Tovik::Core {
struct CColor;
struct C2DPoint;
struct C2DRectangle;
struct C2DSize;
} // namespace Tovik::Core

namespace Tovik::Graphics {

class IBitmap;
class IFont;
struct CTextFormat;

// The drawing API of the whole system: graphics, widgets, SVG images and scripts draw only
// through these interfaces; only the drawing core touches cairo. Enumerations carry cairo's
// numbering and reach cairo unchanged; angles are in degrees. Stroking, filling and clipping keep
// the current path: callers clear it (IDrawPath::Clear) before building the next one. Objects
// returned by New... and Create... operations belong to the caller; a pattern must not outlive
// the surface that made it. A surface is used by one thread at a time (the one that draws).

enum PatternExtend { kExtendNone = 0, kExtendRepeat = 1, kExtendReflect = 2, kExtendPad = 3 };
enum PatternFilter {
    kFilterFast = 0,
    kFilterGood = 1,
    kFilterBest = 2,
    kFilterNearest = 3,
    kFilterBilinear = 4,
    kFilterGaussian = 5
};
enum FontSlant { kFontSlantNormal = 0, kFontSlantItalic = 1 };
enum FontWeight { kFontWeightNormal = 0, kFontWeightBold = 1 };
enum TextExtentMode { kTextBoundaries = 0, kTextAsTypographicLine = 1 };
// The operators the script API offers; SetBlendMode takes any cairo operator.
enum BlendMode {
    kDrawOpOver = 2,
    kDrawOpXor = 11,
    kDrawOpAdd = 12,
    kDrawOpMultiply = 14,
    kDrawOpDifference = 23
};

// Identifiers a surface answers through IDynamicObject::GetInterface.
inline constexpr const char* kCairoContextInterfaceID = "{EFF15238-B378-4259-BF2A-958202B7F8A2}";
inline constexpr const char* kDeviceContextInterfaceID = "{C2CE2AC1-241E-42EF-8AE6-A24463B7B392}";
inline constexpr const char* kTargetBitmapInterfaceID = "{B7124001-4058-4C35-8760-A88EF7DA49C8}";

class IDrawSettings {
public:
    virtual void SetAntialias(int antialias) = 0;
    virtual void SetBlendMode(int cairoOperator) = 0;
    virtual void SetFillRule(int fillRule) = 0;
    virtual void SetTolerance(double tolerance) = 0;
    virtual void SetLineWidth(double width) = 0;
    virtual void SetLineCap(int lineCap) = 0;
    virtual void SetLineJoin(int lineJoin) = 0;
    virtual void SetDash(const double* dashes, int count, double offset) = 0;
    virtual ~IDrawSettings() = default;
};

class IDrawPath {
public:
    virtual void MoveTo(double x, double y) = 0;
    virtual void LineTo(double x, double y) = 0;
    virtual void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void Arc(double xc, double yc, double radius, double angle1, double angle2) = 0;
    virtual void ArcNegative(double xc, double yc, double radius, double angle1, double angle2) = 0;
    virtual void Rectangle(double x, double y, double width, double height) = 0;
    virtual void RelMoveTo(double dx, double dy) = 0;
    virtual void RelLineTo(double dx, double dy) = 0;
    virtual void RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3,
                            double dy3) = 0;
    virtual void Text(const char* text) = 0;
    virtual void NewSubPath() = 0;
    virtual void Close() = 0;
    virtual void Clear() = 0;
    // Left, top, right, bottom of the path (not a width and height).
    virtual void GetExtents(double& x1, double& y1, double& x2, double& y2) = 0;
    virtual ~IDrawPath() = default;
};

// Each step comes before the current transform. A step after which the transform would no
// longer draw (a coefficient not finite or past 2^24, an offset past 2^30, a scale squeezed below
// the inverse of that) is ignored, however the earlier steps added up.
class IDrawTransform {
public:
    virtual void Translate(double dx, double dy) = 0;
    virtual void Scale(double sx, double sy) = 0;
    // Multiples of 90 degrees use exact matrices, so bitmaps stay pixel-aligned.
    virtual void Rotate(double degrees) = 0;
    virtual ~IDrawTransform() = default;
};

class IDrawClipping {
public:
    virtual Geometry::Rectangle<double> GetClipExtents() = 0;
    // A new walk over the clip's rectangles (it stands past the end: call First); null when the
    // clip cannot be expressed as rectangles.
    virtual Containers::IConstValueIterator<Geometry::Rectangle<double>>*
    CreateClipRectanglesIterator() = 0;
    virtual bool IsInClip(double x, double y) = 0;
    virtual ~IDrawClipping() = default;
};

class IDrawFont {
public:
    // x = min(left bearing, 0), width from the advance; typographic-line mode gives the font's
    // ascent and descent as the vertical part.
    virtual Geometry::Rectangle<double> GetTextExtents(const char* text, int mode) = 0;
    virtual Geometry::Point<double> GetTextSize(const char* text, int mode) = 0;
    virtual void SelectFontFace(const char* family, int slant, int weight) = 0;
    virtual void SetFontSize(double size) = 0;
    virtual void SetSystemFont(Platform::Win::HFONT font) = 0;
    virtual void SetFont(const IFont* font) = 0;
    virtual ~IDrawFont() = default;
};

class IDrawPattern {
public:
    virtual void SelectAsSource() = 0;
    // The making surface keeps its own reference as its mask.
    virtual void SelectAsMask() = 0;
    virtual void SetExtend(int extend) = 0;
    virtual void SetFilter(int filter) = 0;
    virtual ~IDrawPattern() = default;
};

class IGradientDrawPattern : public virtual IDrawPattern {
public:
    virtual void AddColorStopRGB(double offset, double r, double g, double b) = 0;
    virtual void AddColorStopRGBA(double offset, double r, double g, double b, double a) = 0;
};

// Each returns a new pattern, or null when cairo cannot make it.
class IDrawPatternFactory {
public:
    virtual IDrawPattern* NewRGB(double r, double g, double b) = 0;
    virtual IDrawPattern* NewRGBA(double r, double g, double b, double a) = 0;
    // The bitmap's top-left corner lies at user (x, y).
    virtual IDrawPattern* NewBitmapPattern(const IBitmap* bitmap, double x, double y) = 0;
    virtual IGradientDrawPattern* NewLinearGradient(double x0, double y0, double x1, double y1) = 0;
    virtual IGradientDrawPattern* NewRadialGradient(double cx0, double cy0, double r0, double cx1,
                                                    double cy1, double r1) = 0;
    virtual ~IDrawPatternFactory() = default;
};

// The source or the mask of a surface.
class IDrawPatternSelect {
public:
    virtual void SetRGB(double r, double g, double b) = 0;
    virtual void SetRGBA(double r, double g, double b, double a) = 0;
    // The bitmap's point (x, y) lands on the user origin. A bitmap that gives no cairo surface
    // selects transparent black as source, no mask as mask.
    virtual void SetBitmap(const IBitmap* bitmap, double x = 0, double y = 0,
                           int extend = kExtendNone, int filter = kFilterBilinear) = 0;
    virtual ~IDrawPatternSelect() = default;
};

class IDrawSurface : public virtual Runtime::IDynamicObject {
public:
    virtual IDrawSettings& GetSettings() = 0;
    virtual IDrawPath& GetPath() = 0;
    virtual IDrawPatternSelect& GetSource() = 0;
    virtual IDrawPatternSelect& GetMask() = 0;
    virtual IDrawTransform& GetTransform() = 0;
    virtual IDrawClipping& GetClipping() = 0;
    virtual IDrawFont& GetFont() = 0;
    virtual IDrawPatternFactory& GetPatterns() = 0;
    virtual void Paint() = 0;
    virtual void PaintWithAlpha(double alpha) = 0;
    // Paints through the stored mask; a plain Paint without one.
    virtual void PaintWithMask() = 0;
    virtual void StrokePath() = 0;
    virtual void FillPath() = 0;
    virtual void ClipWithPath() = 0;
    virtual void WriteText(const char* text) = 0;
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    virtual void PushGroup() = 0;
    virtual IDrawPattern* PopGroup() = 0;
    virtual void ShowPage() = 0;
    // Around foreign code that reads or writes the target's pixels.
    virtual void Flush() = 0;
    virtual void MarkDirty() = 0;
    // Device pixels per user unit along x and y; (0, 0) without a context or target.
    virtual Geometry::Point<double> GetDeviceScale() = 0;
    virtual void SnapToDevicePixel(double& x, double& y) = 0;

    // Clears the path, adds the rectangle and intersects the clip with it; the rectangle stays
    // as the current path.
    void ClipToRectangle(const Core::C2DRectangle& rectangle);
    // True unless the clip extents have both a width and a height.
    bool IsClipEmpty();
    // The clip loses the rectangle (traced against the clip extents, winding rule); the fill rule
    // stays winding.
    void ClipOutRectangle(const Core::C2DRectangle& rectangle);

    // Paints the part of the bitmap of the size at the source point, with its corner at the
    // destination, at opacity / 255 (or fully opaque).
    void DrawBitmapPart(const IBitmap& bitmap, const Core::C2DPoint& source,
                        const Core::C2DPoint& destination, const Core::C2DSize& size,
                        unsigned char opacity);
    void DrawBitmapPart(const IBitmap& bitmap, const Core::C2DPoint& source,
                        const Core::C2DPoint& destination, const Core::C2DSize& size);
    // Paints the bitmap's source rectangle scaled onto the destination rectangle, with the
    // pattern filter and opacity; padEdges repeats the edge pixels (pad extend) where the
    // filter reaches past the source rectangle. Nothing for an empty source or a destination
    // without a positive width and height.
    void DrawBitmapScaled(const IBitmap& bitmap, const Core::C2DRectangle& source,
                          const Core::C2DRectangle& destination, int filter, double opacity,
                          bool padEdges);
    // A one-pixel line through the centres of the pixels from p to q (a horizontal one starts at
    // p's left edge), stroked with the current settings.
    void DrawPixelLine(const Core::C2DPoint& p, const Core::C2DPoint& q);
    // One straight line stroked with the current settings; it stays as the current path.
    void DrawLine(double x1, double y1, double x2, double y2);
    // Moves the rectangle's edges named by the bits (1 top, 2 left, 4 bottom, 8 right) onto the
    // device-pixel grid, so that an image's edges stay sharp at fractional display scales. Nothing
    // without bits, or when either device scale is a whole number (the grid then matches).
    void AlignToDevicePixels(Geometry::Rectangle<double>& rectangle, int edges);

    // The colour as source: plain RGB at full opacity, RGBA below it.
    void SetSourceColor(const Core::CColor& color, double opacity);
    // One line of text placed in the rectangle by the format's alignment and angle, with the
    // current font and source. extents are the text's typographic-line extents when the caller
    // has them (null: measured here).
    void DrawTextInRectangle(const char* text, const Core::C2DRectangle& rectangle,
                             const CTextFormat& format, const Geometry::Rectangle<double>* extents);
    // Fills the rectangle with the current source; the rectangle stays as the current path.
    void FillRectangle(const Core::C2DRectangle& rectangle);
    // Strokes the rectangle's outermost pixels with a one-unit line: the path runs through the
    // pixel centres. Nothing when a side is below 1.
    void StrokeRectangle(const Core::C2DRectangle& rectangle);
};

// The surface a script draws on while it runs (not owned); null when none. Per thread, so that
// editors drawing on two threads never draw on each other's surface.
IDrawSurface* GetCurrentDrawSurface();
// Makes the surface current on this thread and returns the previous one. Every call opens a new
// scope (GetCurrentDrawSurfaceScope), also when it puts a previous surface back.
IDrawSurface* SetCurrentDrawSurface(IDrawSurface* surface);
// The number of this thread's current scope, unique in the process: what a script took from the
// current surface under one scope is stale once the number has changed.
std::uint64_t GetCurrentDrawSurfaceScope();

} // namespace Tovik::Graphics
