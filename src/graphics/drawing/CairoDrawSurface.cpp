/*
 * Draws through one cairo context on behalf of the surface interface and its path, pattern, mask
 * and font parts. The path and the source selector hold their own references to that same context,
 * so a path built through one is what the surface strokes, fills or clips. The mask is the
 * exception: it is kept in the surface and only reaches cairo in PaintWithMask. Since an error in
 * a cairo context is permanent, transforms, line widths and relative path steps are checked before
 * they are passed on. The end of the file keeps the current surface of each thread, with a number
 * that changes at each switch.
 */
#include "graphics/drawing/CairoDrawSurface.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/Font.h"
#include "graphics/drawing/FontManager.h"
#include "win/GdiCairo.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace Tovik::Graphics {

namespace {

// Glyphs written larger than this (device pixels) are filled from their outlines: cairo keeps
// each shown glyph as a mask of its size in a process-wide cache, and a few hundred glyphs of a
// huge font would hold gigabytes there.
constexpr double kLargestMaskedGlyph = 256.0;

} // namespace

namespace {

// Pi / 180: callers give angles in degrees, cairo takes radians, so 90 becomes about 1.5708.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// cairo reports a failed creation through a non-null pattern in an error state, so the null test
// alone would not catch it.
bool IsUsable(cairo_pattern_t* pattern) {
    return pattern != nullptr && cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS;
}

// A pattern made by a surface; it selects itself on that surface's context.
class CairoPattern : public virtual IDrawPattern {
public:
    // Takes over the caller's reference to the pattern and releases it in the destructor. The
    // surface is only referred to, so it must still exist when the pattern is selected.
    CairoPattern(CairoDrawSurface& surface, cairo_pattern_t* pattern)
        : m_surface(surface)
        , m_pattern(pattern) {}
    ~CairoPattern() override { cairo_pattern_destroy(m_pattern); }

    CairoPattern(const CairoPattern&) = delete;
    CairoPattern& operator=(const CairoPattern&) = delete;

    void SelectAsSource() override {
        // The context is null once the surface has released it; selecting then does nothing.
        if (m_surface.GetCairoContext() != nullptr)
            cairo_set_source(m_surface.GetCairoContext(), m_pattern);
    }
    // The surface takes its own reference, so this object may be deleted while its pattern is
    // still the mask.
    void SelectAsMask() override { m_surface.SetMaskPattern(m_pattern); }
    void SetExtend(int extend) override {
        cairo_pattern_set_extend(m_pattern, static_cast<cairo_extend_t>(extend));
    }
    void SetFilter(int filter) override {
        cairo_pattern_set_filter(m_pattern, static_cast<cairo_filter_t>(filter));
    }

protected:
    CairoDrawSurface& m_surface;
    cairo_pattern_t* m_pattern;
};

// Colour stops are offered only here because adding one to a solid or bitmap pattern would put
// that pattern in an error state.
class CairoGradientPattern : public CairoPattern, public virtual IGradientDrawPattern {
public:
    using CairoPattern::CairoPattern;

    void AddColorStopRGB(double offset, double r, double g, double b) override {
        cairo_pattern_add_color_stop_rgb(m_pattern, offset, r, g, b);
    }
    void AddColorStopRGBA(double offset, double r, double g, double b, double a) override {
        cairo_pattern_add_color_stop_rgba(m_pattern, offset, r, g, b, a);
    }
};

// Walks a copied clip list, which it owns and frees. It starts at the end position, so First must
// be called before the first value is read.
class CairoRectanglesIterator
    : public Containers::IConstValueIterator<Geometry::Rectangle<double>> {
public:
    explicit CairoRectanglesIterator(cairo_rectangle_list_t* list)
        : m_list(list) {}
    ~CairoRectanglesIterator() override { cairo_rectangle_list_destroy(m_list); }

    CairoRectanglesIterator(const CairoRectanglesIterator&) = delete;
    CairoRectanglesIterator& operator=(const CairoRectanglesIterator&) = delete;

    bool IsEnd() const override {
        // Index -1 stands for the end as well as for not yet started; an empty list is at its end
        // right after First.
        return m_list == nullptr || m_index < 0 || m_index >= m_list->num_rectangles;
    }
    void GoToEnd() override { m_index = -1; }
    void First() override { m_index = 0; }
    void Next() override {
        // Without this test, Next at the end would step from -1 to 0 and start the walk again.
        if (m_index >= 0)
            ++m_index;
    }
    // The index is not checked here: call it only while IsEnd is false.
    Geometry::Rectangle<double> GetValue() const override {
        const cairo_rectangle_t& r = m_list->rectangles[m_index];
        return {r.x, r.y, r.width, r.height};
    }

private:
    cairo_rectangle_list_t* m_list;
    int m_index = -1;
};

// A bitmap's cairo surface, or null (a bitmap without pixels or handle).
cairo_surface_t* SurfaceOf(const IBitmap* bitmap) {
    // The caller owns the surface returned and must destroy it, usually as soon as a pattern holds
    // its own reference.
    return bitmap != nullptr ? CreateCairoSurfaceForBitmap(*bitmap) : nullptr;
}

// The result is used as a divisor when snapping, so zero and NaN are replaced by 1.
double UsableScale(double scale) {
    return (scale == 0.0 || std::isnan(scale)) ? 1.0 : scale;
}

// The widest transform a surface draws with: cairo's device coordinates hold 24 integer bits,
// so a unit scaled past that, or squeezed below its inverse, draws nothing useful, and a singular
// or non-finite transform puts the context in an error state that blanks the rest of the paint.
constexpr double kMaxTransformScale = 16777216.0;    // 2^24
constexpr double kMaxTransformOffset = 1073741824.0; // 2^30
// This is 2^-48. A uniform scale s has the determinant s * s, so it may shrink to 2^-24, the
// inverse of the largest scale.
constexpr double kMinTransformDeterminant = 1.0 / (kMaxTransformScale * kMaxTransformScale);

// Comparisons with NaN are false, so a matrix with a NaN or infinite entry is refused by the same
// tests. A uniform scale of 4096 applied twice gives exactly 2^24 and passes; doubling it once
// more does not.
bool IsDrawableTransform(const cairo_matrix_t& m) {
    const double determinant = m.xx * m.yy - m.yx * m.xy;
    const auto within = [](double value, double bound) {
        return std::abs(value) <= bound;
    };
    return within(m.xx, kMaxTransformScale) && within(m.yx, kMaxTransformScale) &&
           within(m.xy, kMaxTransformScale) && within(m.yy, kMaxTransformScale) &&
           within(m.x0, kMaxTransformOffset) && within(m.y0, kMaxTransformOffset) &&
           std::abs(determinant) >= kMinTransformDeterminant;
}

// Applies the step before the current transform, unless the result would not draw: steps add
// up (many large scales each fine alone), so the result is what is checked.
void ApplyTransformStep(cairo_t* cairo, const cairo_matrix_t& step) {
    cairo_matrix_t next;
    cairo_get_matrix(cairo, &next);
    // The step comes first and the current transform second, the order cairo_transform itself
    // uses, so the matrix tested is the one that would result. A refused step leaves the current
    // transform in force for what is drawn next.
    cairo_matrix_multiply(&next, &step, &next);
    if (IsDrawableTransform(next))
        cairo_transform(cairo, &step);
}

} // namespace

// ---- path

CairoPath::CairoPath(cairo_t* cairo)
    : m_cairo(cairo_reference(cairo)) {}

CairoPath::~CairoPath() {
    // This reference is the path's own, so the context outlives a ReleaseContext on the surface
    // until the path goes too.
    cairo_destroy(m_cairo);
}

// Points are transformed as they are added: a later change of the transform does not move the
// segments already in the path.
void CairoPath::MoveTo(double x, double y) {
    cairo_move_to(m_cairo, x, y);
}
void CairoPath::LineTo(double x, double y) {
    cairo_line_to(m_cairo, x, y);
}
void CairoPath::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    cairo_curve_to(m_cairo, x1, y1, x2, y2, x3, y3);
}
// If there is a current point, cairo joins it to the start of the arc with a line; call NewSubPath
// first for an arc that stands alone.
void CairoPath::Arc(double xc, double yc, double radius, double angle1, double angle2) {
    cairo_arc(m_cairo, xc, yc, radius, angle1 * kRadiansPerDegree, angle2 * kRadiansPerDegree);
}
void CairoPath::ArcNegative(double xc, double yc, double radius, double angle1, double angle2) {
    cairo_arc_negative(m_cairo, xc, yc, radius, angle1 * kRadiansPerDegree,
                       angle2 * kRadiansPerDegree);
}
void CairoPath::Rectangle(double x, double y, double width, double height) {
    cairo_rectangle(m_cairo, x, y, width, height);
}
// Relative moves without a current point would leave the context in its error state for the
// rest of the paint: they do nothing instead.
void CairoPath::RelMoveTo(double dx, double dy) {
    if (cairo_has_current_point(m_cairo))
        cairo_rel_move_to(m_cairo, dx, dy);
}
void CairoPath::RelLineTo(double dx, double dy) {
    if (cairo_has_current_point(m_cairo))
        cairo_rel_line_to(m_cairo, dx, dy);
}
void CairoPath::RelCurveTo(double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
    if (cairo_has_current_point(m_cairo))
        cairo_rel_curve_to(m_cairo, dx1, dy1, dx2, dy2, dx3, dy3);
}
void CairoPath::Text(const char* text) {
    cairo_text_path(m_cairo, text);
}
void CairoPath::NewSubPath() {
    cairo_new_sub_path(m_cairo);
}
void CairoPath::Close() {
    cairo_close_path(m_cairo);
}
void CairoPath::Clear() {
    cairo_new_path(m_cairo);
}
// The box is in user space and covers the path alone, without the line width a stroke would add.
// An empty path gives four zeros.
void CairoPath::GetExtents(double& x1, double& y1, double& x2, double& y2) {
    cairo_path_extents(m_cairo, &x1, &y1, &x2, &y2);
}

// ---- surface

CairoDrawSurface::CairoDrawSurface(cairo_t* cairo)
    : m_cairo(cairo_reference(cairo))
    , m_path(cairo)
    , m_maskSelector(*this)
    , m_sourceSelector(cairo) {}

CairoDrawSurface::~CairoDrawSurface() {
    // The target bitmap was made from the context's target, so it goes before the references to
    // that context. The path and the source selector drop theirs after this body, as members.
    delete m_targetBitmap;
    if (m_mask != nullptr)
        cairo_pattern_destroy(m_mask);
    if (m_cairo != nullptr)
        cairo_destroy(m_cairo);
}

// Drops only the surface's own reference; the path and the source selector keep theirs until they
// are destroyed. Afterwards the device scale, flush and dirty calls become harmless no-ops, but
// painting, text and state calls still need a context and must not follow.
void CairoDrawSurface::ReleaseContext() {
    if (m_cairo != nullptr)
        cairo_destroy(m_cairo);
    m_cairo = nullptr;
}

// Shares the lookup below, which may create and cache the target bitmap even when reached through
// a const surface.
const void* CairoDrawSurface::GetConstInterface(const char* interfaceGUID) const {
    return const_cast<CairoDrawSurface*>(this)->GetInterface(interfaceGUID);
}

void* CairoDrawSurface::GetInterface(const char* interfaceGUID) {
    if (interfaceGUID == nullptr)
        return nullptr;
    if (std::strcmp(interfaceGUID, kCairoContextInterfaceID) == 0)
        return m_cairo;
    if (std::strcmp(interfaceGUID, kDeviceContextInterfaceID) == 0)
        return GetCairoTargetDC(m_cairo);
    // The bitmap is made on the first request and then kept. It belongs to the surface, so callers
    // must not delete it or use it after the surface is gone.
    if (std::strcmp(interfaceGUID, kTargetBitmapInterfaceID) == 0) {
        if (m_targetBitmap == nullptr && m_cairo != nullptr)
            m_targetBitmap = CreateBitmapForCairoTarget(m_cairo);
        return m_targetBitmap;
    }
    return nullptr;
}

void CairoDrawSurface::Paint() {
    cairo_paint(m_cairo);
}
void CairoDrawSurface::PaintWithAlpha(double alpha) {
    cairo_paint_with_alpha(m_cairo, alpha);
}
// Without a mask this is a plain paint. The mask stays set afterwards and applies to later calls
// until it is replaced or cleared.
void CairoDrawSurface::PaintWithMask() {
    if (m_mask != nullptr)
        cairo_mask(m_cairo, m_mask);
    else
        cairo_paint(m_cairo);
}
// Stroking, filling and clipping all keep the path, so one outline can be filled and then stroked.
// The caller has to clear it before starting an unrelated shape, or the old segments are drawn
// again.
void CairoDrawSurface::StrokePath() {
    cairo_stroke_preserve(m_cairo);
}
void CairoDrawSurface::FillPath() {
    cairo_fill_preserve(m_cairo);
}
void CairoDrawSurface::ClipWithPath() {
    cairo_clip_preserve(m_cairo);
}
void CairoDrawSurface::WriteText(const char* text) {
    // The window system's bridge surfaces are image surfaces: nothing to flush before drawing.
    cairo_matrix_t scale;
    // This matrix combines the font size with the current transform, which gives the glyph size in
    // device pixels: a font of size 20 under a scale of 16 counts as 320 and takes the outline
    // route below.
    cairo_scaled_font_get_scale_matrix(cairo_get_scaled_font(m_cairo), &scale);
    // The lengths of the two transformed axes are compared rather than single entries, so a
    // rotation does not change the size found.
    const double size = std::max(std::hypot(scale.xx, scale.yx), std::hypot(scale.xy, scale.yy));
    // The negated comparison sends a NaN size to cairo's normal text call too, along with null
    // text and text without a current point.
    if (!(size > kLargestMaskedGlyph) || text == nullptr || !cairo_has_current_point(m_cairo)) {
        cairo_show_text(m_cairo, text);
        return;
    }
    // Filled from the outlines, as showing the text would draw it, leaving the path under
    // construction as it was and the current point after the text.
    cairo_path_t* path = cairo_copy_path(m_cairo);
    double x = 0.0;
    double y = 0.0;
    cairo_get_current_point(m_cairo, &x, &y);
    // The path under construction has to be emptied first, or the fill would cover it together
    // with the glyphs.
    cairo_new_path(m_cairo);
    cairo_move_to(m_cairo, x, y);
    cairo_text_path(m_cairo, text);
    // The point after the text's advance is read before the fill, because filling clears the path
    // and the current point with it.
    cairo_get_current_point(m_cairo, &x, &y);
    cairo_fill(m_cairo);
    cairo_append_path(m_cairo, path);
    cairo_path_destroy(path);
    // Appending the saved path moved the current point to that path's end; this puts it after the
    // text, so that a following WriteText continues the line.
    cairo_move_to(m_cairo, x, y);
}
// Saves cairo's graphics state only. Neither the path nor the mask kept in this class belongs to
// it, so both carry over a RestoreState unchanged.
void CairoDrawSurface::SaveState() {
    cairo_save(m_cairo);
}
void CairoDrawSurface::RestoreState() {
    cairo_restore(m_cairo);
}
// Drawing goes to a temporary surface until the matching PopGroup. The group also saves the
// graphics state, so saves and restores must be balanced inside it.
void CairoDrawSurface::PushGroup() {
    cairo_push_group(m_cairo);
}
// The caller owns the pattern holding the group's content; it is null if the group could not be
// ended properly.
IDrawPattern* CairoDrawSurface::PopGroup() {
    return WrapPattern(cairo_pop_group(m_cairo));
}
void CairoDrawSurface::ShowPage() {
    cairo_show_page(m_cairo);
}
// Call this before other code touches the target's pixels directly, and MarkDirty after it has
// changed them, so that cairo does not go on with stale content.
void CairoDrawSurface::Flush() {
    if (m_cairo != nullptr)
        if (cairo_surface_t* target = cairo_get_target(m_cairo))
            cairo_surface_flush(target);
}
void CairoDrawSurface::MarkDirty() {
    if (m_cairo != nullptr)
        if (cairo_surface_t* target = cairo_get_target(m_cairo))
            cairo_surface_mark_dirty(target);
}

Geometry::Point<double> CairoDrawSurface::GetDeviceScale() {
    if (m_cairo == nullptr)
        return {0, 0};
    cairo_surface_t* target = cairo_get_target(m_cairo);
    if (target == nullptr)
        return {0, 0};
    double dx = 1;
    double dy = 1;
    // Sends the vector (1, 1) through the transform without its offset. A scale of 2 on a target
    // with device scale 1.5 gives 3 on each axis; a rotation by 90 degrees gives (-1, 1), so the
    // parts can be negative.
    cairo_user_to_device_distance(m_cairo, &dx, &dy);
    double sx = 1;
    double sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    return {dx * sx, dy * sy};
}

void CairoDrawSurface::SnapToDevicePixel(double& x, double& y) {
    // The point goes from user space to device space, on to the target's pixels for the rounding,
    // and back the same way.
    cairo_user_to_device(m_cairo, &x, &y);
    double sx = 1;
    double sy = 1;
    double ox = 0;
    double oy = 0;
    if (cairo_surface_t* target = cairo_get_target(m_cairo)) {
        cairo_surface_get_device_scale(target, &sx, &sy);
        cairo_surface_get_device_offset(target, &ox, &oy);
    }
    sx = UsableScale(sx);
    sy = UsableScale(sy);
    // cairo's device space leaves the target's device scale and offset out; the pixel grid is
    // the target's own.
    const double px = std::round(x * sx + ox);
    const double py = std::round(y * sy + oy);
    // Undoes the scale and offset in reverse order. With device scale 1.5 and no offset, device x
    // = 3 lies at pixel 4.5, rounds to 5 and returns as 3.33.
    x = (px - ox) / sx;
    y = (py - oy) / sy;
    cairo_device_to_user(m_cairo, &x, &y);
}

// ---- settings

void CairoDrawSurface::SetAntialias(int antialias) {
    cairo_set_antialias(m_cairo, static_cast<cairo_antialias_t>(antialias));
}
void CairoDrawSurface::SetBlendMode(int cairoOperator) {
    cairo_set_operator(m_cairo, static_cast<cairo_operator_t>(cairoOperator));
}
void CairoDrawSurface::SetFillRule(int fillRule) {
    cairo_set_fill_rule(m_cairo, static_cast<cairo_fill_rule_t>(fillRule));
}
void CairoDrawSurface::SetTolerance(double tolerance) {
    cairo_set_tolerance(m_cairo, tolerance);
}
void CairoDrawSurface::SetLineWidth(double width) {
    // Widths come from skins: NaN or a negative width would put the context in an error state
    // that blanks the rest of the paint, and a huge one passes cairo's fixed-point range.
    constexpr double kMaxLineWidth = 1 << 20;
    // The negated test catches NaN as well, since NaN >= 0 is false. At the other end, a width of
    // 3000000 is cut to 1048576.
    if (!(width >= 0))
        width = 0;
    cairo_set_line_width(m_cairo, std::min(width, kMaxLineWidth));
}
void CairoDrawSurface::SetLineCap(int lineCap) {
    cairo_set_line_cap(m_cairo, static_cast<cairo_line_cap_t>(lineCap));
}
void CairoDrawSurface::SetLineJoin(int lineJoin) {
    cairo_set_line_join(m_cairo, static_cast<cairo_line_join_t>(lineJoin));
}
// A count of 0 switches dashing off and gives solid lines again.
void CairoDrawSurface::SetDash(const double* dashes, int count, double offset) {
    cairo_set_dash(m_cairo, dashes, count, offset);
}

// ---- transform

void CairoDrawSurface::Translate(double dx, double dy) {
    // Steps act in the current user space: after a scale of 2, a translation by 10 moves the
    // drawing by 20 device units.
    cairo_matrix_t step;
    cairo_matrix_init_translate(&step, dx, dy);
    ApplyTransformStep(m_cairo, step);
}
void CairoDrawSurface::Scale(double sx, double sy) {
    cairo_matrix_t step;
    cairo_matrix_init_scale(&step, sx, sy);
    ApplyTransformStep(m_cairo, step);
}
void CairoDrawSurface::Rotate(double degrees) {
    // fmod keeps the sign of its input, so negative angles are lifted by a full turn: -90 becomes
    // 270, and 450 becomes 90.
    double a = std::fmod(degrees, 360.0);
    if (a < 0)
        a += 360.0;
    cairo_matrix_t matrix;
    // A whole turn needs no step. An infinite angle also ends here, because fmod turns it into
    // NaN.
    if (a == 0 || std::isnan(a))
        return;
    // Quarter turns use exact matrices: the sine and cosine of a rounded pi / 2 leave tiny
    // remainders that would tilt edges lying on the pixel grid.
    if (a == 90)
        cairo_matrix_init(&matrix, 0, 1, -1, 0, 0, 0);
    else if (a == 180)
        cairo_matrix_init(&matrix, -1, 0, 0, -1, 0, 0);
    else if (a == 270)
        cairo_matrix_init(&matrix, 0, -1, 1, 0, 0, 0);
    else
        cairo_matrix_init_rotate(&matrix, a * kRadiansPerDegree);
    ApplyTransformStep(m_cairo, matrix);
}

// ---- clipping

Geometry::Rectangle<double> CairoDrawSurface::GetClipExtents() {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;
    cairo_clip_extents(m_cairo, &x1, &y1, &x2, &y2);
    // cairo gives two corners in user space, turned here into origin and size; an empty clip gives
    // zero width and height, which IsClipEmpty relies on.
    return {x1, y1, x2 - x1, y2 - y1};
}

Containers::IConstValueIterator<Geometry::Rectangle<double>>*
CairoDrawSurface::CreateClipRectanglesIterator() {
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(m_cairo);
    if (list == nullptr)
        return nullptr;
    // The copy fails with a status, not with null, when the clip is not made of rectangles in user
    // space, for example after clipping to a circle. The failed list still has to be destroyed.
    if (list->status != CAIRO_STATUS_SUCCESS) {
        cairo_rectangle_list_destroy(list);
        return nullptr;
    }
    // The iterator takes over the list, and the caller owns the iterator.
    return new CairoRectanglesIterator(list);
}

bool CairoDrawSurface::IsInClip(double x, double y) {
    return cairo_in_clip(m_cairo, x, y) != 0;
}

// ---- font

Geometry::Rectangle<double> CairoDrawSurface::GetTextExtents(const char* text, int mode) {
    cairo_text_extents_t extents{};
    cairo_text_extents(m_cairo, text != nullptr ? text : "", &extents);
    // The box starts at the pen position or at ink that reaches left of it, and runs to the
    // advance. A bearing of -2 with an advance of 30 gives x = -2 and width 32; a bearing of 3
    // gives x = 0 and width 30.
    Geometry::Rectangle<double> result{std::min(extents.x_bearing, 0.0), extents.y_bearing,
                                       std::max(-extents.x_bearing, 0.0) + extents.x_advance,
                                       extents.height};
    // The vertical extent is taken from the font instead of the ink, so lines of different text
    // get equal heights: ascent 12 and descent 4 give y = -12 and height 16.
    if (mode == kTextAsTypographicLine) {
        cairo_font_extents_t font{};
        cairo_scaled_font_extents(cairo_get_scaled_font(m_cairo), &font);
        result.y = -font.ascent;
        result.height = font.ascent + font.descent;
    }
    return result;
}

Geometry::Point<double> CairoDrawSurface::GetTextSize(const char* text, int mode) {
    const Geometry::Rectangle<double> extents = GetFont().GetTextExtents(text, mode);
    return {extents.width, extents.height};
}

void CairoDrawSurface::SelectFontFace(const char* family, int slant, int weight) {
    cairo_select_font_face(m_cairo, family != nullptr ? family : "",
                           static_cast<cairo_font_slant_t>(slant),
                           static_cast<cairo_font_weight_t>(weight));
}

void CairoDrawSurface::SetFontSize(double size) {
    cairo_set_font_size(m_cairo, size);
}

void CairoDrawSurface::SetSystemFont(Platform::Win::HFONT font) {
    // Null returns to cairo's default face; the font size stays as it was.
    if (font == nullptr) {
        cairo_set_font_face(m_cairo, nullptr);
        return;
    }
    CFontDescription description;
    FillFontDescription(font, description);
    ApplyFont(description.GetAntialiasing(), description.GetFaceName(), description.IsItalic(),
              description.GetWeight(), font, GetFontHeight(font, GetCairoTargetDC(m_cairo)));
}

void CairoDrawSurface::SetFont(const IFont* font) {
    if (font == nullptr) {
        SetSystemFont(nullptr);
        return;
    }
    const IFontDescription& description = font->GetDescription();
    Platform::Win::HFONT nativeFont = font->GetSystemFont();
    // The height of 0 is never applied: ApplyFont returns before setting a size when there is no
    // native font.
    const double height =
        nativeFont != nullptr ? GetFontHeight(nativeFont, GetCairoTargetDC(m_cairo)) : 0.0;
    ApplyFont(description.GetAntialiasing(), description.GetFaceName(), description.IsItalic(),
              description.GetWeight(), nativeFont, height);
}

void CairoDrawSurface::ApplyFont(int antialias, const char* faceName, bool italic, int weight,
                                 Platform::Win::HFONT nativeFont, double nativeFontHeight) {
    cairo_font_options_t* options = cairo_font_options_create();
    // Starts from the context's present options, so only antialiasing changes and the other
    // settings are kept. An unknown antialias value changes nothing.
    cairo_get_font_options(m_cairo, options);
    switch (antialias) {
    case 0:
        // The system's default: here the font configuration's (greyscale where it is pinned),
        // not coloured subpixel fringes whose order no image surface knows.
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_DEFAULT);
        break;
    case 2:
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_SUBPIXEL);
        break;
    case 1:
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        break;
    case 3:
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_NONE);
        break;
    default:
        break;
    }
    cairo_set_font_options(m_cairo, options);
    cairo_font_options_destroy(options);

    // Without a native font the face is chosen by name and the current size is kept. Only two
    // weights exist on this route: 400 is normal, 500 already bold.
    if (nativeFont == nullptr) {
        SelectFontFace(faceName, italic ? kFontSlantItalic : kFontSlantNormal,
                       weight > 400 ? kFontWeightBold : kFontWeightNormal);
        return;
    }
    cairo_font_face_t* face = Platform::Win::CreateCairoFontFace(nativeFont);
    // If no face can be made, the previous face and size stay in use, though the antialiasing
    // above has been applied.
    if (face == nullptr)
        return;
    cairo_set_font_face(m_cairo, face);
    // The context holds its own reference to the face by now, so the one from its creation is
    // released.
    cairo_font_face_destroy(face);
    cairo_set_font_size(m_cairo, nativeFontHeight);
}

// ---- patterns

IDrawPattern* CairoDrawSurface::WrapPattern(cairo_pattern_t* pattern) {
    // The reference is taken over in either case: destroyed here when the pattern is unusable,
    // otherwise owned by the wrapper, which the caller must delete.
    if (!IsUsable(pattern)) {
        if (pattern != nullptr)
            cairo_pattern_destroy(pattern);
        return nullptr;
    }
    return new CairoPattern(*this, pattern);
}

IGradientDrawPattern* CairoDrawSurface::WrapGradient(cairo_pattern_t* pattern) {
    if (!IsUsable(pattern)) {
        if (pattern != nullptr)
            cairo_pattern_destroy(pattern);
        return nullptr;
    }
    return new CairoGradientPattern(*this, pattern);
}

IDrawPattern* CairoDrawSurface::NewRGB(double r, double g, double b) {
    return WrapPattern(cairo_pattern_create_rgb(r, g, b));
}
IDrawPattern* CairoDrawSurface::NewRGBA(double r, double g, double b, double a) {
    return WrapPattern(cairo_pattern_create_rgba(r, g, b, a));
}

IDrawPattern* CairoDrawSurface::NewBitmapPattern(const IBitmap* bitmap, double x, double y) {
    cairo_surface_t* surface = SurfaceOf(bitmap);
    if (surface == nullptr)
        return nullptr;
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    // The pattern keeps the surface alive through its own reference.
    cairo_surface_destroy(surface);
    cairo_matrix_t matrix;
    // A pattern matrix maps user space to bitmap space, so the negative offset places the bitmap's
    // origin at user (x, y): with x = 10, user 10 reads column 0. The selectors' SetBitmap uses
    // (x, y) the other way, as the bitmap point shown at the user origin.
    cairo_matrix_init_translate(&matrix, -x, -y);
    cairo_pattern_set_matrix(pattern, &matrix);
    return WrapPattern(pattern);
}

IGradientDrawPattern* CairoDrawSurface::NewLinearGradient(double x0, double y0, double x1,
                                                          double y1) {
    return WrapGradient(cairo_pattern_create_linear(x0, y0, x1, y1));
}
IGradientDrawPattern* CairoDrawSurface::NewRadialGradient(double cx0, double cy0, double r0,
                                                          double cx1, double cy1, double r1) {
    return WrapGradient(cairo_pattern_create_radial(cx0, cy0, r0, cx1, cy1, r1));
}

void CairoDrawSurface::SetMaskPattern(cairo_pattern_t* pattern) {
    // The new pattern is referenced before the old one is released, so setting the present mask
    // again does not destroy it in between. Null clears the mask.
    if (pattern != nullptr)
        cairo_pattern_reference(pattern);
    if (m_mask != nullptr)
        cairo_pattern_destroy(m_mask);
    m_mask = pattern;
}

// ---- selectors

CairoDrawSurface::CairoSourcePatternSelector::CairoSourcePatternSelector(cairo_t* cairo)
    : m_cairo(cairo_reference(cairo)) {}

CairoDrawSurface::CairoSourcePatternSelector::~CairoSourcePatternSelector() {
    cairo_destroy(m_cairo);
}

void CairoDrawSurface::CairoSourcePatternSelector::SetRGB(double r, double g, double b) {
    cairo_set_source_rgb(m_cairo, r, g, b);
}
void CairoDrawSurface::CairoSourcePatternSelector::SetRGBA(double r, double g, double b, double a) {
    cairo_set_source_rgba(m_cairo, r, g, b, a);
}
void CairoDrawSurface::CairoSourcePatternSelector::SetBitmap(const IBitmap* bitmap, double x,
                                                             double y, int extend, int filter) {
    cairo_surface_t* surface = SurfaceOf(bitmap);
    if (surface == nullptr) {
        // With no usable bitmap the source becomes transparent, so that a following paint does not
        // reuse the previous source.
        cairo_set_source_rgba(m_cairo, 0, 0, 0, 0);
        return;
    }
    // The offsets passed are where the bitmap's origin lands, so the bitmap's (x, y) falls on the
    // user origin.
    cairo_set_source_surface(m_cairo, surface, -x, -y);
    cairo_surface_destroy(surface);
    // This is the pattern cairo has just made for the surface, so filter and extend affect this
    // source alone. It is borrowed from the context and must not be destroyed here.
    cairo_pattern_t* source = cairo_get_source(m_cairo);
    cairo_pattern_set_filter(source, static_cast<cairo_filter_t>(filter));
    cairo_pattern_set_extend(source, static_cast<cairo_extend_t>(extend));
}

void CairoDrawSurface::CairoMaskPatternSelector::SetRGB(double r, double g, double b) {
    cairo_pattern_t* pattern = cairo_pattern_create_rgb(r, g, b);
    m_surface.SetMaskPattern(pattern);
    // SetMaskPattern has added its own reference; this releases the one from the creation.
    cairo_pattern_destroy(pattern);
}
void CairoDrawSurface::CairoMaskPatternSelector::SetRGBA(double r, double g, double b, double a) {
    cairo_pattern_t* pattern = cairo_pattern_create_rgba(r, g, b, a);
    m_surface.SetMaskPattern(pattern);
    cairo_pattern_destroy(pattern);
}
void CairoDrawSurface::CairoMaskPatternSelector::SetBitmap(const IBitmap* bitmap, double x,
                                                           double y, int extend, int filter) {
    cairo_surface_t* surface = SurfaceOf(bitmap);
    if (surface == nullptr) {
        // A missing bitmap removes the mask, so PaintWithMask then paints everything, unlike the
        // source selector, where it paints with transparency.
        m_surface.SetMaskPattern(nullptr);
        return;
    }
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_surface_destroy(surface);
    // A pattern's matrix maps user space to pattern space: the bitmap's (x, y) at user (0, 0).
    cairo_matrix_t matrix;
    cairo_matrix_init_translate(&matrix, x, y);
    cairo_pattern_set_matrix(pattern, &matrix);
    cairo_pattern_set_filter(pattern, static_cast<cairo_filter_t>(filter));
    cairo_pattern_set_extend(pattern, static_cast<cairo_extend_t>(extend));
    m_surface.SetMaskPattern(pattern);
    cairo_pattern_destroy(pattern);
}

// ---- the current surface of each thread, and conveniences

namespace {
thread_local IDrawSurface* t_currentSurface = nullptr;
// 0 means that no surface has been set on this thread yet; numbers handed out start at 1.
thread_local std::uint64_t t_currentSurfaceScope = 0;
// Scope numbers come from one counter, so that no two threads ever share one.
std::atomic<std::uint64_t> g_nextSurfaceScope{1};
} // namespace

IDrawSurface* GetCurrentDrawSurface() {
    return t_currentSurface;
}

// Returns the previous surface so that the caller can put it back when done. Putting it back
// counts as a new scope too: setting A, then B, then A again may give 5, 6 and 7, so equal numbers
// mean that no switch happened in between. Relaxed order is enough because only the uniqueness of
// the number matters.
IDrawSurface* SetCurrentDrawSurface(IDrawSurface* surface) {
    IDrawSurface* previous = t_currentSurface;
    t_currentSurface = surface;
    t_currentSurfaceScope = g_nextSurfaceScope.fetch_add(1, std::memory_order_relaxed);
    return previous;
}

std::uint64_t GetCurrentDrawSurfaceScope() {
    return t_currentSurfaceScope;
}

void IDrawSurface::ClipToRectangle(const Core::C2DRectangle& rectangle) {
    IDrawPath& path = GetPath();
    // The path under construction is discarded. Where ClipWithPath keeps the path, as the cairo
    // surface does, the rectangle remains in it, so clear it before drawing another shape.
    path.Clear();
    path.Rectangle(rectangle.x, rectangle.y, rectangle.width, rectangle.height);
    ClipWithPath();
}

bool IDrawSurface::IsClipEmpty() {
    const Geometry::Rectangle<double> extents = GetClipping().GetClipExtents();
    // One zero side is enough: a clip without width or height covers no area.
    return extents.width == 0 || extents.height == 0;
}

} // namespace Tovik::Graphics
