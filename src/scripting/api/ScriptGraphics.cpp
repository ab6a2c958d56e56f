/*
 * Gives AngelScript code a drawing interface over the native graphics layer: bitmaps, contexts,
 * patterns, fonts and image files. A script takes a Context over the thread's current surface or
 * over a Bitmap, asks it for a part such as its path or source, and the call checks its arguments
 * and then the Context's Live() before the native surface sees it. Unusable argument values are
 * dropped quietly, while a dead Context raises a script exception. Lifetimes hang on counted
 * handles: parts count through their Context, patterns hold the Context that made them, and a
 * Context over a Bitmap holds that Bitmap. RegisterScriptGraphics binds it all, natively or
 * through generic wrappers made from the C++ signatures.
 */
#include "scripting/api/ScriptGraphics.h"

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/Image.h"
#include "scripting/api/ScriptFiles.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/CollectorGate.h"
#include "scripting/engine/ContainedCall.h"
#include "scripting/engine/RaisedReturns.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/WeighedRequest.h"

#include <angelscript.h>
#include <utf8.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace Tovik::AngelScriptEngine {

using namespace AngelScript;

namespace {

// The script's "XYCoordinates" and "Rectangle".
struct SGraphicsXY {
    // Both fields stay plain doubles: the script type is registered with this struct's size and
    // offsets and as a class of floating-point members only, which tells the engine how a native
    // call returns it by value.
    double x;
    double y;
};
// Nested as the script sees it: origin and size are registered as XYCoordinates members at these
// offsets, so a change of layout here changes the script type too.
struct SGraphicsRectangle {
    SGraphicsXY origin;
    SGraphicsXY size;
};

// Only marks the running script as failed; the C++ code that called goes on, so each caller has to
// return by itself. Outside a script run there is no active context and the message is dropped.
void RaiseGraphicsException(const char* text) {
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException(text);
}

// A value cairo would take as an error for the rest of the surface's life is refused before the
// surface sees it: the call then does nothing.
template <class... TValues>
bool AreFiniteGraphicsValues(TValues... values) {
    // One NaN or infinity among the values refuses the whole call, so a curve with a single bad
    // coordinate adds nothing rather than a part of itself.
    return (std::isfinite(values) && ...);
}
// Malformed UTF-8 is another input that leaves cairo in a lasting error state, so text with a bad
// sequence is refused whole. An empty string is valid and passes.
bool IsGraphicsText(const std::string& text) {
    return utf8::is_valid(text.begin(), text.end());
}
// Both ends belong to the range: with 0 to 3, the values 0 and 3 pass while -1 and 4 do not. It
// suits only enumerations without gaps. The check is needed because a script can convert any
// integer to an enum type.
bool IsGraphicsEnumValue(int value, int first, int last) {
    return value >= first && value <= last;
}
// Tested one by one because the modes scripts may name have gaps between them (2, 11, 12, 14 and
// 23 as registered below): a range check would let 13 through.
bool IsGraphicsBlendMode(int mode) {
    return mode == Graphics::kDrawOpOver || mode == Graphics::kDrawOpXor ||
           mode == Graphics::kDrawOpAdd || mode == Graphics::kDrawOpMultiply ||
           mode == Graphics::kDrawOpDifference;
}

// The window system's limits of a bitmap: larger requests give a bitmap without pixels.
constexpr int kMaxScriptBitmapSide = 32768;
// In bytes, 2^30. At four bytes a pixel the largest square is 16384 by 16384, which meets the
// limit exactly; at one byte a pixel both sides may reach 32768.
constexpr std::uint64_t kMaxScriptBitmapBytes = std::uint64_t{1} << 30;

// Declared ahead because the parts refer to their Context while the Context holds the parts as
// members; the part methods that call into it are therefore defined after its body.
class DrawSurfaceWrapper;

// A part of a Context's surface as scripts see it: held inside the Context and counted through
// it, so that a part handle keeps its Context alive and dies with it.
class CGraphicsPartView {
public:
    // Runs while the owner is still being constructed, as part of its member initialisers, so it
    // may store the reference but not call anything on the owner.
    explicit CGraphicsPartView(DrawSurfaceWrapper& owner)
        : m_owner(owner) {}
    // Scripts hold the address of the part inside its Context. A copy elsewhere would count
    // references for a Context it does not live in and could be left with a dead owner.
    CGraphicsPartView(const CGraphicsPartView&) = delete;
    CGraphicsPartView& operator=(const CGraphicsPartView&) = delete;

    void AddRef();
    void Release();

protected:
    // The surface, or null after raising why it may not be used.
    Graphics::IDrawSurface* Live() const;

    // Not counted: the part is a member of its owner, and a reference held from here would keep
    // the Context from ever reaching zero.
    DrawSurfaceWrapper& m_owner;
};

// Changes the settings kept by the surface itself, so a refused value leaves the earlier one in
// force.
class CDrawSettingsView : public CGraphicsPartView {
public:
    using CGraphicsPartView::CGraphicsPartView;
    void SetLineWidth(double width);
    void SetBlendMode(int mode);
};

// Builds the path that the Context's stroke, fill and clip calls use. The path belongs to the
// surface and not to this object, so two Contexts over the same current surface add to the same
// path.
class CDrawPathView : public CGraphicsPartView {
public:
    using CGraphicsPartView::CGraphicsPartView;
    void MoveTo(double x, double y);
    void RelMoveTo(double dx, double dy);
    void LineTo(double x, double y);
    void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void RelLineTo(double dx, double dy);
    void RelCurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
    void Arc(double xc, double yc, double radius, double angle1, double angle2);
    void ArcNegative(double xc, double yc, double radius, double angle1, double angle2);
    void Rectangle(double x, double y, double width, double height);
    void Text(const std::string& text);
    void NewSubPath();
    void Close();
    void Clear();
};

// Changes the surface's transformation, each call on top of what the surface already holds as its
// native transform defines it; nothing is kept here.
class CDrawTransformView : public CGraphicsPartView {
public:
    using CGraphicsPartView::CGraphicsPartView;
    void Translate(double x, double y);
    void Scale(double sx, double sy);
    void Rotate(double degrees);
};

class BitmapWrapper;

// One class serves both the source and the mask of a Context; the flag given at construction picks
// the native selector, and the setters are otherwise the same.
class CDrawPatternSelectView : public CGraphicsPartView {
public:
    CDrawPatternSelectView(DrawSurfaceWrapper& owner, bool mask)
        : CGraphicsPartView(owner)
        , m_mask(mask) {}
    void SetRGB(double r, double g, double b);
    void SetRGBA(double r, double g, double b, double a);
    void SetBitmap(const BitmapWrapper& bitmap, double x, double y, int extend, int filter);

private:
    Graphics::IDrawPatternSelect* Selector() const;

    bool m_mask;
};

class DrawPatternWrapper;
class GradientDrawPatternWrapper;

// Makes pattern objects for the script. Each result carries one reference that becomes the
// script's handle, or is null when a value, the Context or the native layer refuses.
class CDrawPatternFactoryView : public CGraphicsPartView {
public:
    using CGraphicsPartView::CGraphicsPartView;
    DrawPatternWrapper* NewRGB(double r, double g, double b);
    DrawPatternWrapper* NewRGBA(double r, double g, double b, double a);
    GradientDrawPatternWrapper* NewLinearGradient(double x0, double y0, double x1, double y1);
    GradientDrawPatternWrapper* NewRadialGradient(double cx0, double cy0, double radius0,
                                                  double cx1, double cy1, double radius1);
};

// Selects fonts and measures text. The two measuring methods return values and not handles, so a
// refusal shows as all zeros instead of null.
class CDrawFontView : public CGraphicsPartView {
public:
    using CGraphicsPartView::CGraphicsPartView;
    void SelectFontFace(const std::string& family, int slant, int weight);
    void SetFontSize(double size);
    SGraphicsXY GetTextSize(const std::string& text, int mode);
    SGraphicsRectangle GetTextExtents(const std::string& text, int mode);
};

// The object behind a script Bitmap. Counted atomically: script threads pass handles in
// messages, and the last one may go on any of them.
class BitmapWrapper {
public:
    // The charge counts the bitmap's pixels to the skin whose script made them, until it goes.
    explicit BitmapWrapper(Graphics::IBitmap* bitmap, CScriptCharge charge = {})
        : m_bitmap(bitmap)
        , m_charge(std::move(charge)) {}
    // The destructor deletes the bitmap, so a copy would delete it a second time.
    BitmapWrapper(const BitmapWrapper&) = delete;
    BitmapWrapper& operator=(const BitmapWrapper&) = delete;

    // Relaxed order is enough, since whoever adds a reference already holds one and the object
    // cannot go meanwhile.
    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // fetch_sub answers the count before the subtraction, so 1 means this was the last reference.
    // The acquire and release order makes what other threads did to the object visible before it
    // is deleted. Nothing may touch the object after this call unless another reference is held.
    void Release() {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int GetWidth() const { return m_bitmap->GetSize().width; }
    int GetHeight() const { return m_bitmap->GetSize().height; }
    DrawSurfaceWrapper* BuildContext();
    // Lent, not given: the reference is good only while the caller keeps this wrapper alive.
    Graphics::IBitmap& GetBitmap() const { return *m_bitmap; }

private:
    // Private, so that only Release can end the object. The pixels go in this body and the charge
    // goes after it, as a member, so the skin is still counted for the pixels until they are gone.
    ~BitmapWrapper() { delete m_bitmap; }

    // Owned and never null: both makers pass a bitmap they have just created, which is why the
    // size methods use it without a check.
    Graphics::IBitmap* m_bitmap;
    // Filled by CreateBitmap; LoadImageFile passes none, and the charge is then the empty default.
    CScriptCharge m_charge;
    // Starts at 1 for the maker's own reference, which passes to the script with the returned
    // handle; no AddRef is needed on the way.
    std::atomic<int> m_refCount{1};
};

// The object behind a script Context: either over the thread's current surface (not owned,
// alive only on that thread within the current-surface scope it was made in) or over a surface
// of its own that draws into a Bitmap it holds.
class DrawSurfaceWrapper {
public:
    // Over the current surface.
    DrawSurfaceWrapper(Graphics::IDrawSurface* surface, std::uint64_t scope)
        : m_surface(surface)
        , m_scope(scope)
        , m_thread(std::this_thread::get_id()) {}
    // Owns the surface and holds one reference to the bitmap it draws into.
    DrawSurfaceWrapper(Graphics::IDrawSurface* surface, BitmapWrapper& bitmap)
        : m_surface(surface)
        , m_bitmap(&bitmap) {
        // Keeps the pixels in place while the surface may draw into them, even when the script
        // drops its Bitmap handle and goes on with the Context alone.
        bitmap.AddRef();
    }
    DrawSurfaceWrapper(const DrawSurfaceWrapper&) = delete;
    DrawSurfaceWrapper& operator=(const DrawSurfaceWrapper&) = delete;

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    // Handles to parts end here too, so the last one to go may be a part's and not the Context's.
    void Release() {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    // The surface, or null after raising "Object used on another thread" or "Dead object access".
    Graphics::IDrawSurface* Live() const {
        // A surface of the Context's own depends on no current-surface scope and is not bound to
        // the thread that made it, so neither check below applies; the thread and scope fields are
        // not even set for it.
        if (m_bitmap)
            return m_surface;
        // Asked before the scope: the current surface is a matter of the calling thread, so on
        // another thread the comparison below would look at that thread's surface and give the
        // wrong reason.
        if (m_thread != std::this_thread::get_id()) {
            RaiseGraphicsException("Object used on another thread");
            return nullptr;
        }
        // The pointer alone would not do, as a later surface may lie at the address of one that is
        // gone. The scope number tells the two apart, so a Context kept from an earlier drawing
        // pass stays dead.
        if (Graphics::GetCurrentDrawSurface() != m_surface ||
            Graphics::GetCurrentDrawSurfaceScope() != m_scope) {
            RaiseGraphicsException("Dead object access");
            return nullptr;
        }
        return m_surface;
    }

    // A dead Context raises on asking for a part too; the part is answered all the same (the
    // script stops at the exception).
    CDrawSettingsView& GetSettings() { return Touch(m_settings); }
    CDrawPathView& GetPath() { return Touch(m_path); }
    CDrawPatternSelectView& GetSource() { return Touch(m_source); }
    CDrawPatternSelectView& GetMask() { return Touch(m_mask); }
    CDrawTransformView& GetTransform() { return Touch(m_transform); }
    CDrawFontView& GetFont() { return Touch(m_font); }
    CDrawPatternFactoryView& GetPatternFactory() { return Touch(m_patterns); }

    void Paint() {
        Draw([](Graphics::IDrawSurface& surface) { surface.Paint(); });
    }
    // Only finiteness is tested here; a finite alpha outside 0 to 1 goes on to the surface as it
    // is.
    void PaintWithAlpha(double alpha) {
        if (!AreFiniteGraphicsValues(alpha))
            return;
        Draw([alpha](Graphics::IDrawSurface& surface) { surface.PaintWithAlpha(alpha); });
    }
    void PaintWithMask() {
        Draw([](Graphics::IDrawSurface& surface) { surface.PaintWithMask(); });
    }
    void StrokePath() {
        Draw([](Graphics::IDrawSurface& surface) { surface.StrokePath(); });
    }
    void FillPath() {
        Draw([](Graphics::IDrawSurface& surface) { surface.FillPath(); });
    }
    // Clipping and the two state calls below lay no pixels, so they go straight to the surface
    // without stepping out of the collector gate as Draw does.
    void ClipWithPath() {
        if (Graphics::IDrawSurface* surface = Live())
            surface->ClipWithPath();
    }
    // The saved states are kept by the surface and not by this object, so Contexts over the same
    // surface share them.
    void SaveState() {
        if (Graphics::IDrawSurface* surface = Live())
            surface->SaveState();
    }
    void RestoreState() {
        if (Graphics::IDrawSurface* surface = Live())
            surface->RestoreState();
    }
    // The text is checked first, so malformed text does nothing even on a dead Context, where
    // valid text would raise.
    void WriteText(const std::string& text) {
        if (!IsGraphicsText(text))
            return;
        Draw([&text](Graphics::IDrawSurface& surface) { surface.WriteText(text.c_str()); });
    }

private:
    // What lays pixels may take long over a large bitmap, and touches no script object: the
    // engine's collections go on meanwhile.
    template <class Drawing>
    void Draw(Drawing drawing) {
        // Live comes before the step-out, so a dead Context raises and returns without ever
        // leaving the gate.
        if (Graphics::IDrawSurface* surface = Live()) {
            // Holds until the block ends, after the drawing has returned. A drawing callable
            // passed here must therefore not touch script objects, which a collection may be
            // working on at that time.
            const CCollectorGate::CStepOut drawingOutside;
            drawing(*surface);
        }
    }

    // Only a surface made for a Bitmap is owned; the current surface belongs to the code that is
    // drawing. The surface goes before the Bitmap is released, since that release may destroy the
    // pixels it draws into.
    ~DrawSurfaceWrapper() {
        if (m_bitmap) {
            delete m_surface;
            m_bitmap->Release();
        }
    }

    // Live is called for its exception alone and its answer is dropped: the getters are registered
    // as returning references, which have no null to answer with.
    template <class TPart>
    TPart& Touch(TPart& part) {
        Live();
        return part;
    }

    // Owned only when m_bitmap is set. Over a current surface the pointer may outlast what it
    // points to, so it is compared in Live and not followed until that comparison has passed.
    Graphics::IDrawSurface* m_surface;
    // Also tells the two kinds of Context apart: null means over the current surface, and anything
    // else a counted Bitmap whose surface is owned.
    BitmapWrapper* m_bitmap = nullptr;
    // Compared by Live only for a Context over the current surface, together with the thread
    // below; a Context over a Bitmap leaves both at their defaults.
    std::uint64_t m_scope = 0;
    std::thread::id m_thread;
    // Counts handles to the Context, to any of its parts and the references held by its patterns,
    // all in one number.
    std::atomic<int> m_refCount{1};
    // The parts are built in place with a reference to this Context, so they share its lifetime
    // and getting one allocates nothing.
    CDrawSettingsView m_settings{*this};
    CDrawPathView m_path{*this};
    CDrawPatternSelectView m_source{*this, false};
    CDrawPatternSelectView m_mask{*this, true};
    CDrawTransformView m_transform{*this};
    CDrawFontView m_font{*this};
    CDrawPatternFactoryView m_patterns{*this};
};

void CGraphicsPartView::AddRef() {
    m_owner.AddRef();
}
// May delete the Context and with it this very part, so nothing may follow the call.
void CGraphicsPartView::Release() {
    m_owner.Release();
}
Graphics::IDrawSurface* CGraphicsPartView::Live() const {
    return m_owner.Live();
}

// Each call makes a new surface over the same bitmap, so two Contexts built from one Bitmap have
// separate paths and settings but draw into the same pixels.
DrawSurfaceWrapper* BitmapWrapper::BuildContext() {
    return Contained("BuildContext", static_cast<DrawSurfaceWrapper*>(nullptr),
                     [&]() -> DrawSurfaceWrapper* {
                         Graphics::IDrawSurface* surface = m_bitmap->CreateDrawSurface();
                         // Without a surface the script gets a null handle and no exception is
                         // raised here.
                         if (!surface)
                             return nullptr;
                         // The surface has no owner until the wrapper exists. If the allocation
                         // fails it is deleted here, and the exception goes on to Contained, whose
                         // fallback answer is null.
                         try {
                             return new DrawSurfaceWrapper(surface, *this);
                         } catch (...) {
                             delete surface;
                             throw;
                         }
                     });
}

// The object behind a script DrawPattern. It holds the Context whose factory made it: the
// pattern draws on that Context's surface, and once the Context is dead, so is the pattern.
class DrawPatternWrapper {
public:
    // Takes over the pattern, and adds a reference to the maker that the destructor gives back. If
    // allocating the wrapper fails, this constructor has not run and the caller still owns the
    // pattern.
    DrawPatternWrapper(Graphics::IDrawPattern* pattern, DrawSurfaceWrapper& maker)
        : m_pattern(pattern)
        , m_maker(maker) {
        // Keeps the Context object there to be asked, not its surface: once the drawing scope has
        // ended, the pattern's calls raise like the Context's own.
        maker.AddRef();
    }
    DrawPatternWrapper(const DrawPatternWrapper&) = delete;
    DrawPatternWrapper& operator=(const DrawPatternWrapper&) = delete;

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    // No surface is passed: the native pattern selects itself on the surface that made it, which
    // is why the maker's Live has to agree first.
    void SelectAsSource() {
        if (m_maker.Live())
            m_pattern->SelectAsSource();
    }
    void SelectAsMask() {
        if (m_maker.Live())
            m_pattern->SelectAsMask();
    }
    // The range is tested before Live, so an unknown value is ignored without an exception even
    // when the Context is dead.
    void SetExtend(int extend) {
        if (IsGraphicsEnumValue(extend, Graphics::kExtendNone, Graphics::kExtendPad) &&
            m_maker.Live())
            m_pattern->SetExtend(extend);
    }
    void SetFilter(int filter) {
        if (IsGraphicsEnumValue(filter, Graphics::kFilterFast, Graphics::kFilterGaussian) &&
            m_maker.Live())
            m_pattern->SetFilter(filter);
    }

protected:
    // Virtual because gradients are deleted through this class's Release. The pattern goes before
    // the maker is released, as that release may delete the surface the pattern came from.
    virtual ~DrawPatternWrapper() {
        delete m_pattern;
        m_maker.Release();
    }

    // Lets the gradient class ask the private maker. Like Live it raises when the answer is false,
    // so callers test their arguments first.
    bool IsLive() const { return m_maker.Live() != nullptr; }

private:
    Graphics::IDrawPattern* m_pattern;
    // A counted reference in spite of its type: the constructor adds it and the destructor
    // releases it.
    DrawSurfaceWrapper& m_maker;
    std::atomic<int> m_refCount{1};
};

// Adds colour stops to the base's pattern; counting, selecting, extend and filter all come from
// the base.
class GradientDrawPatternWrapper : public DrawPatternWrapper {
public:
    GradientDrawPatternWrapper(Graphics::IGradientDrawPattern* gradient, DrawSurfaceWrapper& maker)
        : DrawPatternWrapper(gradient, maker)
        , m_gradient(gradient) {}

    // Finite values outside the usual 0 to 1 are not refused here but left to the native gradient.
    void AddColorStopRGB(double offset, double r, double g, double b) {
        if (AreFiniteGraphicsValues(offset, r, g, b) && IsLive())
            m_gradient->AddColorStopRGB(offset, r, g, b);
    }
    void AddColorStopRGBA(double offset, double r, double g, double b, double a) {
        if (AreFiniteGraphicsValues(offset, r, g, b, a) && IsLive())
            m_gradient->AddColorStopRGBA(offset, r, g, b, a);
    }

private:
    // The same object as the base's pattern under its fuller type. The base owns and deletes it,
    // so this class must not.
    Graphics::IGradientDrawPattern* m_gradient;
};

// ---- the parts

void CDrawSettingsView::SetLineWidth(double width) {
    // The order sets what a script notices: NaN on a dead Context is ignored, while a valid width
    // on the same Context raises. The other setters and path calls with arguments follow the same
    // pattern.
    if (!AreFiniteGraphicsValues(width))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetSettings().SetLineWidth(width);
}
void CDrawSettingsView::SetBlendMode(int mode) {
    // An unknown mode leaves the present one in place; there is no fallback to a default mode.
    if (!IsGraphicsBlendMode(mode))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetSettings().SetBlendMode(mode);
}

void CDrawPathView::MoveTo(double x, double y) {
    if (!AreFiniteGraphicsValues(x, y))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().MoveTo(x, y);
}
// Finite offsets are all that is tested; the point they start from is kept by the surface's path.
void CDrawPathView::RelMoveTo(double dx, double dy) {
    if (!AreFiniteGraphicsValues(dx, dy))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().RelMoveTo(dx, dy);
}
void CDrawPathView::LineTo(double x, double y) {
    if (!AreFiniteGraphicsValues(x, y))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().LineTo(x, y);
}
// The six coordinates are tested together before the path is touched, so the curve is added whole
// or not at all.
void CDrawPathView::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!AreFiniteGraphicsValues(x1, y1, x2, y2, x3, y3))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().CurveTo(x1, y1, x2, y2, x3, y3);
}
void CDrawPathView::RelLineTo(double dx, double dy) {
    if (!AreFiniteGraphicsValues(dx, dy))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().RelLineTo(dx, dy);
}
void CDrawPathView::RelCurveTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!AreFiniteGraphicsValues(x1, y1, x2, y2, x3, y3))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().RelCurveTo(x1, y1, x2, y2, x3, y3);
}
// The angles go on exactly as the script gave them, with no change of unit here.
void CDrawPathView::Arc(double xc, double yc, double radius, double angle1, double angle2) {
    if (!AreFiniteGraphicsValues(xc, yc, radius, angle1, angle2))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().Arc(xc, yc, radius, angle1, angle2);
}
void CDrawPathView::ArcNegative(double xc, double yc, double radius, double angle1, double angle2) {
    if (!AreFiniteGraphicsValues(xc, yc, radius, angle1, angle2))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().ArcNegative(xc, yc, radius, angle1, angle2);
}
// A width or height that is zero or negative is finite and therefore passes on unchanged.
void CDrawPathView::Rectangle(double x, double y, double width, double height) {
    if (!AreFiniteGraphicsValues(x, y, width, height))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().Rectangle(x, y, width, height);
}
// Extends the path and lays no pixels, so unlike the Context's WriteText it does not step out of
// the collector gate.
void CDrawPathView::Text(const std::string& text) {
    if (!IsGraphicsText(text))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().Text(text.c_str());
}
void CDrawPathView::NewSubPath() {
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().NewSubPath();
}
void CDrawPathView::Close() {
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().Close();
}
// Takes no values, so like NewSubPath and Close the only thing that can stop it here is a dead
// Context, which raises.
void CDrawPathView::Clear() {
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetPath().Clear();
}

void CDrawTransformView::Translate(double x, double y) {
    if (!AreFiniteGraphicsValues(x, y))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetTransform().Translate(x, y);
}
void CDrawTransformView::Scale(double sx, double sy) {
    // A factor of 0 (or a product that leaves the double range) makes the transformation
    // singular, which cairo keeps as an error.
    const double determinant = sx * sy;
    // The product is tested as well as the factors. With 1e200 for both it overflows to infinity,
    // and with 1e-200 for both it underflows to 0, so both calls are refused although each factor
    // is usable alone. A factor of -1 beside 1 gives -1 and passes, so mirroring works.
    if (!AreFiniteGraphicsValues(sx, sy, determinant) || determinant == 0)
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetTransform().Scale(sx, sy);
}
// Handed down in the script's own unit; the conversion, if one is needed, is the native
// transform's.
void CDrawTransformView::Rotate(double degrees) {
    if (!AreFiniteGraphicsValues(degrees))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetTransform().Rotate(degrees);
}

// Asks Live on each call and keeps no selector, so a part handle held past its drawing scope
// raises instead of reaching an old surface. Null means the exception is already raised.
Graphics::IDrawPatternSelect* CDrawPatternSelectView::Selector() const {
    Graphics::IDrawSurface* surface = Live();
    if (!surface)
        return nullptr;
    return m_mask ? &surface->GetMask() : &surface->GetSource();
}
// Colour parts are tested for finiteness and not brought into a range.
void CDrawPatternSelectView::SetRGB(double r, double g, double b) {
    if (!AreFiniteGraphicsValues(r, g, b))
        return;
    if (Graphics::IDrawPatternSelect* selector = Selector())
        selector->SetRGB(r, g, b);
}
void CDrawPatternSelectView::SetRGBA(double r, double g, double b, double a) {
    if (!AreFiniteGraphicsValues(r, g, b, a))
        return;
    if (Graphics::IDrawPatternSelect* selector = Selector())
        selector->SetRGBA(r, g, b, a);
}
// The two enumerations arrive as plain integers, so they are tested like the offsets, and one bad
// value leaves the selected source or mask as it was. The bitmap needs no null test, as the script
// declaration takes it by reference.
void CDrawPatternSelectView::SetBitmap(const BitmapWrapper& bitmap, double x, double y, int extend,
                                       int filter) {
    if (!AreFiniteGraphicsValues(x, y) ||
        !IsGraphicsEnumValue(extend, Graphics::kExtendNone, Graphics::kExtendPad) ||
        !IsGraphicsEnumValue(filter, Graphics::kFilterFast, Graphics::kFilterGaussian))
        return;
    if (Graphics::IDrawPatternSelect* selector = Selector())
        selector->SetBitmap(&bitmap.GetBitmap(), x, y, extend, filter);
}

// Shared by the four factory methods: make creates the native pattern, and the wrapper takes it
// over and adds a reference to the maker. TPattern is what make returns and what the wrapper's
// constructor accepts, so a gradient keeps its own type.
template <class TWrapper, class TPattern, class TMake>
TWrapper* NewGraphicsPattern(const char* function, DrawSurfaceWrapper& maker, TMake make) {
    return Contained(function, static_cast<TWrapper*>(nullptr), [&]() -> TWrapper* {
        TPattern* pattern = make();
        if (!pattern)
            return nullptr;
        // Until the wrapper exists the pattern belongs to this function, so a failed allocation
        // deletes it before the exception goes on.
        try {
            return new TWrapper(pattern, maker);
        } catch (...) {
            delete pattern;
            throw;
        }
    });
}

DrawPatternWrapper* CDrawPatternFactoryView::NewRGB(double r, double g, double b) {
    // Live is asked only when the values are finite. A script therefore gets null without an
    // exception for a bad colour, and null with one for a dead Context. The other factory methods
    // work the same way.
    Graphics::IDrawSurface* surface = AreFiniteGraphicsValues(r, g, b) ? Live() : nullptr;
    if (!surface)
        return nullptr;
    // The callable refers to locals of this method, which is sound because it is run before this
    // call returns, and the surface is still the one just checked.
    return NewGraphicsPattern<DrawPatternWrapper, Graphics::IDrawPattern>(
        "NewRGB", m_owner, [&] { return surface->GetPatterns().NewRGB(r, g, b); });
}
DrawPatternWrapper* CDrawPatternFactoryView::NewRGBA(double r, double g, double b, double a) {
    Graphics::IDrawSurface* surface = AreFiniteGraphicsValues(r, g, b, a) ? Live() : nullptr;
    if (!surface)
        return nullptr;
    return NewGraphicsPattern<DrawPatternWrapper, Graphics::IDrawPattern>(
        "NewRGBA", m_owner, [&] { return surface->GetPatterns().NewRGBA(r, g, b, a); });
}
GradientDrawPatternWrapper* CDrawPatternFactoryView::NewLinearGradient(double x0, double y0,
                                                                       double x1, double y1) {
    Graphics::IDrawSurface* surface = AreFiniteGraphicsValues(x0, y0, x1, y1) ? Live() : nullptr;
    if (!surface)
        return nullptr;
    return NewGraphicsPattern<GradientDrawPatternWrapper, Graphics::IGradientDrawPattern>(
        "NewLinearGradient", m_owner,
        [&] { return surface->GetPatterns().NewLinearGradient(x0, y0, x1, y1); });
}
GradientDrawPatternWrapper* CDrawPatternFactoryView::NewRadialGradient(double cx0, double cy0,
                                                                       double radius0, double cx1,
                                                                       double cy1, double radius1) {
    // Both circles are tested as one set of six values; beyond being finite, the radii are left to
    // the native layer.
    Graphics::IDrawSurface* surface =
        AreFiniteGraphicsValues(cx0, cy0, radius0, cx1, cy1, radius1) ? Live() : nullptr;
    if (!surface)
        return nullptr;
    return NewGraphicsPattern<GradientDrawPatternWrapper, Graphics::IGradientDrawPattern>(
        "NewRadialGradient", m_owner, [&] {
            return surface->GetPatterns().NewRadialGradient(cx0, cy0, radius0, cx1, cy1, radius1);
        });
}

void CDrawFontView::SelectFontFace(const std::string& family, int slant, int weight) {
    // All three arguments must be usable before any is applied, so the family never changes
    // without its slant and weight.
    if (!IsGraphicsText(family) ||
        !IsGraphicsEnumValue(slant, Graphics::kFontSlantNormal, Graphics::kFontSlantItalic) ||
        !IsGraphicsEnumValue(weight, Graphics::kFontWeightNormal, Graphics::kFontWeightBold))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetFont().SelectFontFace(family.c_str(), slant, weight);
}
void CDrawFontView::SetFontSize(double size) {
    if (!AreFiniteGraphicsValues(size))
        return;
    if (Graphics::IDrawSurface* surface = Live())
        surface->GetFont().SetFontSize(size);
}
// The zero rectangle answered on a refusal cannot be told from a measured one by its value; only
// the dead Context also raises.
SGraphicsRectangle CDrawFontView::GetTextExtents(const std::string& text, int mode) {
    if (!IsGraphicsText(text) ||
        !IsGraphicsEnumValue(mode, Graphics::kTextBoundaries, Graphics::kTextAsTypographicLine))
        return {};
    Graphics::IDrawSurface* surface = Live();
    if (!surface)
        return {};
    const Geometry::Rectangle<double> box = surface->GetFont().GetTextExtents(text.c_str(), mode);
    // The native box holds position and extent side by side, while the script type splits them
    // into two points: x and y become origin, width and height become size.
    return {{box.x, box.y}, {box.width, box.height}};
}
SGraphicsXY CDrawFontView::GetTextSize(const std::string& text, int mode) {
    if (!IsGraphicsText(text) ||
        !IsGraphicsEnumValue(mode, Graphics::kTextBoundaries, Graphics::kTextAsTypographicLine))
        return {};
    Graphics::IDrawSurface* surface = Live();
    if (!surface)
        return {};
    // The native result is a point whose x and y are the width and height of the text.
    const Geometry::Point<double> size = surface->GetFont().GetTextSize(text.c_str(), mode);
    return {size.x, size.y};
}

// ---- global functions

// What an image's decode may take of the run: its time left (a script thread's against a whole
// run's time), for the wait and the drawing program's work alike.
Graphics::SSVGDrawTime ImageDecodeTime() {
    // The limit comes from the engine wrapper of the script that is running. Without a running
    // script, or with an engine that has no wrapper, the fixed limit for skin drawings is used.
    asIScriptContext* context = asGetActiveContext();
    const CASEngine* wrapper =
        context ? CASEngine::FromScriptEngine(context->GetEngine()) : nullptr;
    if (!wrapper)
        return Graphics::kSkinSVGDrawTime;
    long long timeMs = wrapper->GetRunTimeLeftMs(true);
    // A negative answer is no usable time left, so the script's whole time budget stands in for
    // it.
    if (timeMs < 0)
        timeMs = wrapper->GetScriptLimits().timeBudgetMs;
    // At least one millisecond goes on: a run with 0 left gives 1 for both fields, never 0 or a
    // negative number.
    timeMs = std::max(timeMs, 1ll);
    return {timeMs, timeMs};
}

// An SVG document that did not draw within the run's time raises, as the run's end would.
void RaiseImageOutOfTime(Graphics::ESVGDrawEnd end) {
    // Other reasons for a failed drawing raise nothing here, and the load then simply answers
    // null.
    if (end != Graphics::ESVGDrawEnd::OutOfTime)
        return;
    if (asIScriptContext* context = asGetActiveContext())
        context->SetException(
            "LoadImageFile: the image takes longer to draw than the run has left");
}

// Whether the run may have the image file decoded: its pixels are weighed against the run's heap
// budget before they exist (MayTakeScriptBytes, raising "Out of memory"); an SVG document's
// size is read, and later its drawing made, within the run's time left. False also for a file
// that cannot be weighed.
bool MayDecodeImageFile(const std::string& path) {
    // Caps the pixel count so that the multiplication by four below cannot overflow. With a 64-bit
    // size the cap is 2^61 - 1, which gives at most 2^63 - 4 bytes; a larger count is cut to that
    // and is still weighed as an enormous request.
    static constexpr std::uint64_t kMostBytes = std::numeric_limits<std::size_t>::max() / 8;
    Graphics::SImageFileWeight weight;
    Graphics::ESVGDrawEnd end = Graphics::ESVGDrawEnd::Drawn;
    // end starts as Drawn, so a file that fails for a reason other than time leaves it alone and
    // raises nothing.
    if (!Graphics::WeighImageFile(path.c_str(), weight, ImageDecodeTime(), &end)) {
        RaiseImageOutOfTime(end);
        return false;
    }
    // Four bytes are counted for a pixel whatever the file's own depth: an image of 1000 by 500
    // weighs 2,000,000 bytes.
    return MayTakeScriptBytes(static_cast<std::size_t>(std::min(weight.pixels, kMostBytes) * 4));
}

BitmapWrapper* ScriptLoadImageFile(const std::string& path) {
    return Contained(
        "LoadImageFile", static_cast<BitmapWrapper*>(nullptr), [&]() -> BitmapWrapper* {
            // The order matters, and the first refusal stops the rest: the file must be a regular
            // one of bounded size before anything opens it, and its pixels must be allowed before
            // anything decodes it.
            if (path.empty() || !IsReadableScriptResourceFile(path) || !MayDecodeImageFile(path))
                return nullptr;
            Graphics::CSharedNativeObject* record = nullptr;
            {
                // The decode makes no script object: the engine's collections go on meanwhile.
                const CCollectorGate::CStepOut decoding;
                Graphics::ESVGDrawEnd end = Graphics::ESVGDrawEnd::Drawn;
                // The time is asked for again, since reading the size has already used some of
                // what the run had left.
                record = Graphics::LoadImageFile(path.c_str(), nullptr, ImageDecodeTime(), &end);
                if (!record)
                    RaiseImageOutOfTime(end);
            }
            if (!record)
                return nullptr;
            Graphics::IBitmap* bitmap = nullptr;
            // The loader's reference to the record is still held here. If the bitmap cannot be
            // made it has to be released, or the decoded pixels would stay in memory.
            try {
                bitmap = new Graphics::CSharedBitmap(record);
            } catch (...) {
                record->Release();
                throw;
            }
            // The bitmap holds a share of its own.
            record->Release();
            // From here the bitmap alone keeps the record, so deleting it on a failure is enough
            // to let both go.
            try {
                return new BitmapWrapper(bitmap);
            } catch (...) {
                delete bitmap;
                throw;
            }
        });
}

// A FIFO or a device would block the thread that runs the script, as for the other writers.
bool ScriptSaveImageFile(const BitmapWrapper& bitmap, const std::string& path) {
    return Contained("SaveImageFile", false, [&] {
        // Passes for a regular file as well as for a name not yet in use, so saving over an
        // earlier image replaces it. A refused path answers false without an exception.
        if (!IsScriptTargetFile(path))
            return false;
        // The encoding and the write touch no script object: the engine's collections go on
        // meanwhile.
        const CCollectorGate::CStepOut encoding;
        return Graphics::SaveBitmapToPNG(bitmap.GetBitmap(), path.c_str());
    });
}

// A size or depth out of bounds still gives the script a Bitmap, with width and height 0; null
// comes only when memory is refused or an allocation fails.
BitmapWrapper* ScriptCreateBitmap(int width, int height, int bitsPerPixel) {
    return Contained("CreateBitmap", static_cast<BitmapWrapper*>(nullptr), [&]() -> BitmapWrapper* {
        // Beyond the window system's limits, or at a depth scripts cannot
        // name, the bitmap has no pixels, as for a side of 0.
        const bool depth = bitsPerPixel == 8 || bitsPerPixel == 24 || bitsPerPixel == 32;
        // The sides are tested before the product, so negative numbers never reach the unsigned
        // conversion and the product stays far inside 64 bits. At 32 bits, 16384 by 16384 is
        // exactly 2^30 bytes and fits, while 32768 by 16384 is 2^31 and does not; at 8 bits the
        // latter is 2^29 and fits.
        const bool fits = width > 0 && height > 0 && width <= kMaxScriptBitmapSide &&
                          height <= kMaxScriptBitmapSide &&
                          std::uint64_t(width) * std::uint64_t(height) *
                                  std::uint64_t(depth ? bitsPerPixel / 8 : 4) <=
                              kMaxScriptBitmapBytes;
        const Core::C2DSize size =
            depth && fits ? Core::C2DSize(width, height) : Core::C2DSize(0, 0);
        // Weighed before the pixels exist: rows of whole 32-bit words, four bytes a pixel but
        // for an 8-bit mask.
        const long long rowBytes =
            (std::int64_t{size.width} * (bitsPerPixel == 8 ? 8 : 32) + 31) / 32 * 4;
        CScriptCharge charge;
        // A bitmap 5 wide and 3 high at 8 bits has rows of (40 + 31) / 32 * 4 = 8 bytes and takes
        // 24; at 32 bits its rows are 20 bytes and it takes 60. A bitmap without pixels takes 0.
        // Unlike MayTakeScriptBytes, a refused charge is raised by the caller.
        if (!charge.Take(rowBytes * size.height)) {
            RaiseScriptOutOfMemory();
            return nullptr;
        }
        // An unknown depth has already made the size 0 by 0; 32 then only gives the empty bitmap a
        // depth that exists.
        auto* bitmap = new Graphics::CDIBBitmap(size, depth ? bitsPerPixel : 32);
        try {
            // The charge moves into the wrapper and from then on lasts as long as the pixels.
            // Should this fail, the bitmap is deleted and the charge ends with this call.
            return new BitmapWrapper(bitmap, std::move(charge));
        } catch (...) {
            delete bitmap;
            throw;
        }
    });
}

// Null when the thread has no current surface, that is outside a drawing pass. Each call makes a
// new Context, so two calls in one pass give different objects over the same surface.
DrawSurfaceWrapper* ScriptGetCurrentContext() {
    return Contained("GetCurrentContext", static_cast<DrawSurfaceWrapper*>(nullptr),
                     []() -> DrawSurfaceWrapper* {
                         Graphics::IDrawSurface* surface = Graphics::GetCurrentDrawSurface();
                         if (!surface)
                             return nullptr;
                         // The scope number is taken now, and the constructor notes the thread:
                         // together they decide later whether the Context is still alive.
                         return new DrawSurfaceWrapper(surface,
                                                       Graphics::GetCurrentDrawSurfaceScope());
                     });
}

// ---- the generic form: one wrapper per operation, made from its C++ signature

template <class TArg>
TArg GraphicsGenericArg(asIScriptGeneric* g, asUINT index) {
    // References are read as addresses, doubles as doubles, and the rest as 32-bit values, which
    // suits the int and enum parameters used here. A float or a 64-bit integer parameter would
    // need a branch of its own, since the last one would change its value.
    if constexpr (std::is_reference_v<TArg>)
        return *static_cast<std::remove_reference_t<TArg>*>(g->GetArgAddress(index));
    else if constexpr (std::is_same_v<TArg, double>)
        return g->GetArgDouble(index);
    else
        return static_cast<TArg>(g->GetArgDWord(index));
}

// Runs the operation and stores its result in the way its C++ return type calls for. The operation
// arrives as a callable so that the void case can run it without a value to store.
template <class TResult, class TCall>
void GraphicsGenericReturn(asIScriptGeneric* g, TCall call) {
    if constexpr (std::is_void_v<TResult>) {
        call();
    } else if constexpr (std::is_reference_v<TResult>) {
        // Used by the Context's part getters. The part is lent and no reference is added here; its
        // address stays good as long as the Context does.
        g->SetReturnAddress(&call());
    } else if constexpr (std::is_pointer_v<TResult>) {
        // A handle with the reference the operation made for it.
        g->SetReturnAddress(call());
    } else if constexpr (std::is_same_v<TResult, bool>) {
        g->SetReturnByte(call() ? 1 : 0);
    } else if constexpr (std::is_same_v<TResult, int>) {
        g->SetReturnDWord(static_cast<asDWORD>(call()));
    } else {
        // Left for the two value structs. The engine copies the object into the script's own
        // storage, so the address of a local is enough.
        TResult value = call();
        g->SetReturnObject(&value);
    }
}

// Left without a body on purpose of the specialisations below: an operation whose signature fits
// none of them fails to compile instead of being registered wrongly.
template <auto Operation, class = decltype(Operation)>
struct SGraphicsGeneric;

template <auto Operation, class TResult, class... TArgs>
struct SGraphicsGeneric<Operation, TResult (*)(TArgs...)> {
    // The indices pair each parameter type with its position, so for an operation with two
    // parameters the argument 0 is read as the first type and the argument 1 as the second.
    template <std::size_t... Indices>
    static void Call(asIScriptGeneric* g, std::index_sequence<Indices...>) {
        GraphicsGenericReturn<TResult>(
            g, [&]() -> TResult { return Operation(GraphicsGenericArg<TArgs>(g, Indices)...); });
    }
};

template <auto Operation, class TClass, class TResult, class... TArgs>
struct SGraphicsGeneric<Operation, TResult (TClass::*)(TArgs...)> {
    template <std::size_t... Indices>
    static void Call(asIScriptGeneric* g, std::index_sequence<Indices...>) {
        // The object arrives as an untyped pointer and is taken for the class that declares the
        // method. For a method inherited from CGraphicsPartView or DrawPatternWrapper that is
        // right only while the base lies at the start of the object, as with the single bases used
        // here; a second base placed in front would break it.
        auto* object = static_cast<TClass*>(g->GetObject());
        GraphicsGenericReturn<TResult>(g, [&]() -> TResult {
            return (object->*Operation)(GraphicsGenericArg<TArgs>(g, Indices)...);
        });
    }
};

// A const method has a different pointer type and would not match the form above; the Bitmap's
// width and height need this one.
template <auto Operation, class TClass, class TResult, class... TArgs>
struct SGraphicsGeneric<Operation, TResult (TClass::*)(TArgs...) const> {
    template <std::size_t... Indices>
    static void Call(asIScriptGeneric* g, std::index_sequence<Indices...>) {
        const auto* object = static_cast<const TClass*>(g->GetObject());
        GraphicsGenericReturn<TResult>(g, [&]() -> TResult {
            return (object->*Operation)(GraphicsGenericArg<TArgs>(g, Indices)...);
        });
    }
};

// Counts an operation's parameters and gives their positions as a list: MoveTo with its two
// doubles gives 0 and 1, Paint an empty list.
template <class TSignature>
struct SGraphicsArity;
template <class TResult, class... TArgs>
struct SGraphicsArity<TResult (*)(TArgs...)> {
    using Indices = std::index_sequence_for<TArgs...>;
};
template <class TClass, class TResult, class... TArgs>
struct SGraphicsArity<TResult (TClass::*)(TArgs...)> {
    using Indices = std::index_sequence_for<TArgs...>;
};
template <class TClass, class TResult, class... TArgs>
struct SGraphicsArity<TResult (TClass::*)(TArgs...) const> {
    using Indices = std::index_sequence_for<TArgs...>;
};

// Each operation as a template argument gives a separate plain function, which is what the engine
// can register for a generic call; no table or user data is needed to find the operation again.
template <auto Operation>
void GraphicsGenericCall(asIScriptGeneric* g) {
    SGraphicsGeneric<Operation>::Call(g, typename SGraphicsArity<decltype(Operation)>::Indices{});
}

// ---- registration

class CGraphicsRegistrar {
public:
    // The choice between generic and native calls is made once and holds for every registration
    // through this object.
    CGraphicsRegistrar(asIScriptEngine& engine, bool generic)
        : m_engine(engine)
        , m_generic(generic) {}

    // Both pointers must stand for the same operation and match the declaration, since only one of
    // them is used on a given platform and a mismatch in the other would not show there.
    void Function(const char* declaration, const asSFuncPtr& generic, const asSFuncPtr& native) {
        if (m_generic)
            m_engine.RegisterGlobalFunction(declaration, generic, asCALL_GENERIC);
        else
            m_engine.RegisterGlobalFunction(declaration, native, asCALL_CDECL);
    }
    void Method(const char* type, const char* declaration, const asSFuncPtr& generic,
                const asSFuncPtr& native) {
        if (m_generic)
            m_engine.RegisterObjectMethod(type, declaration, generic, asCALL_GENERIC);
        else
            m_engine.RegisterObjectMethod(type, declaration, native, asCALL_THISCALL);
    }
    // Registers the type as well as its counting, so it has to come before any declaration that
    // names the type. No factory is given: scripts get these objects only from functions and
    // methods, never by constructing one.
    void Counting(const char* type, const asSFuncPtr& genericAddRef, const asSFuncPtr& nativeAddRef,
                  const asSFuncPtr& genericRelease, const asSFuncPtr& nativeRelease) {
        m_engine.RegisterObjectType(type, 0, asOBJ_REF);
        if (m_generic) {
            m_engine.RegisterObjectBehaviour(type, asBEHAVE_ADDREF, "void f()", genericAddRef,
                                             asCALL_GENERIC);
            m_engine.RegisterObjectBehaviour(type, asBEHAVE_RELEASE, "void f()", genericRelease,
                                             asCALL_GENERIC);
        } else {
            m_engine.RegisterObjectBehaviour(type, asBEHAVE_ADDREF, "void f()", nativeAddRef,
                                             asCALL_THISCALL);
            m_engine.RegisterObjectBehaviour(type, asBEHAVE_RELEASE, "void f()", nativeRelease,
                                             asCALL_THISCALL);
        }
    }
    // The parts of a Context count through it.
    void Part(const char* type) {
        // All part types share one pair of functions, as counting does the same for each of them:
        // it goes to the Context.
        Counting(type, asFUNCTION(GraphicsGenericCall<&CGraphicsPartView::AddRef>),
                 asMETHOD(CGraphicsPartView, AddRef),
                 asFUNCTION(GraphicsGenericCall<&CGraphicsPartView::Release>),
                 asMETHOD(CGraphicsPartView, Release));
    }
    void Enum(const char* name, std::initializer_list<std::pair<const char*, int>> values) {
        m_engine.RegisterEnum(name);
        for (const auto& [valueName, value] : values)
            m_engine.RegisterEnumValue(name, valueName, value);
    }

private:
    asIScriptEngine& m_engine;
    bool m_generic;
};

} // namespace

// Does nothing without an engine. The options string decides how calls are bound; null stands for
// the options of the AngelScript library in use.
void RegisterScriptGraphics(asIScriptEngine* engine, const char* libraryOptions) {
    if (!engine)
        return;
    // Applies to everything registered until it is set back at the end, so the declarations below
    // can name their types without a prefix.
    engine->SetDefaultNamespace("Tv::Graphics");
    const bool generic = UsesGenericCalls(libraryOptions ? libraryOptions : asGetLibraryOptions());
    CGraphicsRegistrar r(*engine, generic);

    // The numbers of these enumerations reach the native layer without translation, so they must
    // equal the Graphics constants of the same names.
    r.Enum("PatternExtend",
           {{"kExtendNone", 0}, {"kExtendRepeat", 1}, {"kExtendReflect", 2}, {"kExtendPad", 3}});
    r.Enum("PatternFilter", {{"kFilterFast", 0},
                             {"kFilterGood", 1},
                             {"kFilterBest", 2},
                             {"kFilterNearest", 3},
                             {"kFilterBilinear", 4},
                             {"kFilterGaussian", 5}});
    r.Enum("FontSlant", {{"kFontSlantNormal", 0}, {"kFontSlantItalic", 1}});
    r.Enum("FontWeight", {{"kFontWeightNormal", 0}, {"kFontWeightBold", 1}});
    r.Enum("TextExtentMode", {{"kTextBoundaries", 0}, {"kTextAsTypographicLine", 1}});
    // The values are the bits per pixel themselves: CreateBitmap receives k24Bits as 24 and needs
    // no table.
    r.Enum("EPixelFormat", {{"k8Bits", 8}, {"k24Bits", 24}, {"k32Bits", 32}});
    r.Enum("BlendMode", {{"kDrawOpOver", 2},
                         {"kDrawOpXor", 11},
                         {"kDrawOpAdd", 12},
                         {"kDrawOpMultiply", 14},
                         {"kDrawOpDifference", 23}});

    // Plain values that the script copies byte by byte. XYCoordinates comes before Rectangle,
    // which has members of that type.
    engine->RegisterObjectType("XYCoordinates", sizeof(SGraphicsXY),
                               asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS |
                                   asOBJ_APP_CLASS_ALLFLOATS);
    engine->RegisterObjectProperty("XYCoordinates", "double x", asOFFSET(SGraphicsXY, x));
    engine->RegisterObjectProperty("XYCoordinates", "double y", asOFFSET(SGraphicsXY, y));
    engine->RegisterObjectType("Rectangle", sizeof(SGraphicsRectangle),
                               asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS);
    engine->RegisterObjectProperty("Rectangle", "XYCoordinates origin",
                                   asOFFSET(SGraphicsRectangle, origin));
    engine->RegisterObjectProperty("Rectangle", "XYCoordinates size",
                                   asOFFSET(SGraphicsRectangle, size));

    // Registered ahead of the image functions and of DrawPatternSelect, whose declarations name
    // it; its BuildContext method has to wait until Context exists.
    r.Counting("Bitmap", asFUNCTION(GraphicsGenericCall<&BitmapWrapper::AddRef>),
               asMETHOD(BitmapWrapper, AddRef),
               asFUNCTION(GraphicsGenericCall<&BitmapWrapper::Release>),
               asMETHOD(BitmapWrapper, Release));
    r.Method("Bitmap", "int get_width()const",
             asFUNCTION(GraphicsGenericCall<&BitmapWrapper::GetWidth>),
             asMETHOD(BitmapWrapper, GetWidth));
    r.Method("Bitmap", "int get_height()const",
             asFUNCTION(GraphicsGenericCall<&BitmapWrapper::GetHeight>),
             asMETHOD(BitmapWrapper, GetHeight));
    // The bitmaps that a refusal stops answer null (the generic forms through the registrar).
    r.Function("Bitmap@ LoadImageFile(const string& filePath)",
               asFUNCTION(GraphicsGenericCall<&ScriptLoadImageFile>),
               asFUNCTION(SUnlessRaised<&ScriptLoadImageFile>::Call));
    r.Function("bool SaveImageFile(const Bitmap& bmp,const string& filePath)",
               asFUNCTION(GraphicsGenericCall<&ScriptSaveImageFile>),
               asFUNCTION(ScriptSaveImageFile));
    r.Function("Bitmap@  CreateBitmap(int width,int height,EPixelFormat "
               "format=Tv::Graphics::k32Bits)",
               asFUNCTION(GraphicsGenericCall<&ScriptCreateBitmap>),
               asFUNCTION(SUnlessRaised<&ScriptCreateBitmap>::Call));

    // The parts come before Context, since its getters return them and a declaration can name only
    // types already known.
    r.Part("DrawSettings");
    // The set_ prefix is AngelScript's form of a property setter. No getter is registered for
    // either setting, so scripts can write them but not read them back.
    r.Method("DrawSettings", "void set_lineWidth(double x)",
             asFUNCTION(GraphicsGenericCall<&CDrawSettingsView::SetLineWidth>),
             asMETHOD(CDrawSettingsView, SetLineWidth));
    r.Method("DrawSettings", "void set_blendMode(BlendMode x)",
             asFUNCTION(GraphicsGenericCall<&CDrawSettingsView::SetBlendMode>),
             asMETHOD(CDrawSettingsView, SetBlendMode));

    r.Part("DrawPath");
    r.Method("DrawPath", "void MoveTo(double x,double y)",
             asFUNCTION(GraphicsGenericCall<&CDrawPathView::MoveTo>),
             asMETHOD(CDrawPathView, MoveTo));
    r.Method("DrawPath", "void RelMoveTo(double dx,double dy)",
             asFUNCTION(GraphicsGenericCall<&CDrawPathView::RelMoveTo>),
             asMETHOD(CDrawPathView, RelMoveTo));
    r.Method("DrawPath", "void LineTo(double x,double y)",
             asFUNCTION(GraphicsGenericCall<&CDrawPathView::LineTo>),
             asMETHOD(CDrawPathView, LineTo));
    r.Method(
        "DrawPath", "void CurveTo(double x1,double y1,double x2, double y2,double x3, double y3)",
        asFUNCTION(GraphicsGenericCall<&CDrawPathView::CurveTo>), asMETHOD(CDrawPathView, CurveTo));
    r.Method("DrawPath", "void RelLineTo(double x,double y)",
             asFUNCTION(GraphicsGenericCall<&CDrawPathView::RelLineTo>),
             asMETHOD(CDrawPathView, RelLineTo));
    r.Method("DrawPath",
             "void RelCurveTo(double x1,double y1,double x2, double y2,double x3, double y3)",
             asFUNCTION(GraphicsGenericCall<&CDrawPathView::RelCurveTo>),
             asMETHOD(CDrawPathView, RelCurveTo));
    r.Method("DrawPath", "void Arc(double xc,double yc,double radius, double angle1,double angle2)",
             asFUNCTION(GraphicsGenericCall<&CDrawPathView::Arc>), asMETHOD(CDrawPathView, Arc));
    r.Method("DrawPath",
             "void ArcNegative(double xc,double yc,double radius, double angle1,double angle2)",
             asFUNCTION(GraphicsGenericCall<&CDrawPathView::ArcNegative>),
             asMETHOD(CDrawPathView, ArcNegative));
    r.Method("DrawPath", "void Rectangle(double x1,double y1,double w, double h)",
             asFUNCTION(GraphicsGenericCall<&CDrawPathView::Rectangle>),
             asMETHOD(CDrawPathView, Rectangle));
    r.Method("DrawPath", "void Text(const string&)",
             asFUNCTION(GraphicsGenericCall<&CDrawPathView::Text>), asMETHOD(CDrawPathView, Text));
    r.Method("DrawPath", "void NewSubPath()",
             asFUNCTION(GraphicsGenericCall<&CDrawPathView::NewSubPath>),
             asMETHOD(CDrawPathView, NewSubPath));
    r.Method("DrawPath", "void Close()", asFUNCTION(GraphicsGenericCall<&CDrawPathView::Close>),
             asMETHOD(CDrawPathView, Close));
    r.Method("DrawPath", "void Clear()", asFUNCTION(GraphicsGenericCall<&CDrawPathView::Clear>),
             asMETHOD(CDrawPathView, Clear));

    r.Part("DrawTransform");
    r.Method("DrawTransform", "void Translate(double x,double y)",
             asFUNCTION(GraphicsGenericCall<&CDrawTransformView::Translate>),
             asMETHOD(CDrawTransformView, Translate));
    r.Method("DrawTransform", "void Scale(double sx,double sy)",
             asFUNCTION(GraphicsGenericCall<&CDrawTransformView::Scale>),
             asMETHOD(CDrawTransformView, Scale));
    r.Method("DrawTransform", "void Rotate(double x)",
             asFUNCTION(GraphicsGenericCall<&CDrawTransformView::Rotate>),
             asMETHOD(CDrawTransformView, Rotate));

    // Both pattern types are bound to the base class's functions; the virtual destructor makes the
    // shared Release right for gradients. To the script they are two unrelated types, as no
    // conversion between them is registered.
    for (const char* type : {"DrawPattern", "GradientDrawPattern"}) {
        r.Counting(type, asFUNCTION(GraphicsGenericCall<&DrawPatternWrapper::AddRef>),
                   asMETHOD(DrawPatternWrapper, AddRef),
                   asFUNCTION(GraphicsGenericCall<&DrawPatternWrapper::Release>),
                   asMETHOD(DrawPatternWrapper, Release));
        r.Method(type, "void SelectAsSource()",
                 asFUNCTION(GraphicsGenericCall<&DrawPatternWrapper::SelectAsSource>),
                 asMETHOD(DrawPatternWrapper, SelectAsSource));
        r.Method(type, "void SelectAsMask()",
                 asFUNCTION(GraphicsGenericCall<&DrawPatternWrapper::SelectAsMask>),
                 asMETHOD(DrawPatternWrapper, SelectAsMask));
        r.Method(type, "void SetExtend(PatternExtend ext)",
                 asFUNCTION(GraphicsGenericCall<&DrawPatternWrapper::SetExtend>),
                 asMETHOD(DrawPatternWrapper, SetExtend));
        r.Method(type, "void SetFilter(PatternFilter filter)",
                 asFUNCTION(GraphicsGenericCall<&DrawPatternWrapper::SetFilter>),
                 asMETHOD(DrawPatternWrapper, SetFilter));
    }
    r.Method("GradientDrawPattern",
             "void AddColorStopRGB(double offset,double r,double g,double b)",
             asFUNCTION(GraphicsGenericCall<&GradientDrawPatternWrapper::AddColorStopRGB>),
             asMETHOD(GradientDrawPatternWrapper, AddColorStopRGB));
    r.Method("GradientDrawPattern",
             "void AddColorStopRGBA(double offset,double r,double g,double b,double a)",
             asFUNCTION(GraphicsGenericCall<&GradientDrawPatternWrapper::AddColorStopRGBA>),
             asMETHOD(GradientDrawPatternWrapper, AddColorStopRGBA));

    // One script type stands for both the source and the mask; which of them a handle means is
    // settled by the Context getter it came from.
    r.Part("DrawPatternSelect");
    r.Method("DrawPatternSelect", "void SetRGB(double r,double g,double b)",
             asFUNCTION(GraphicsGenericCall<&CDrawPatternSelectView::SetRGB>),
             asMETHOD(CDrawPatternSelectView, SetRGB));
    r.Method("DrawPatternSelect", "void SetRGBA(double r,double g,double b,double a)",
             asFUNCTION(GraphicsGenericCall<&CDrawPatternSelectView::SetRGBA>),
             asMETHOD(CDrawPatternSelectView, SetRGBA));
    r.Method("DrawPatternSelect",
             "void SetBitmap(const Bitmap& bmp,double x=0, double y=0,PatternExtend "
             "ext=Tv::Graphics::kExtendNone,PatternFilter filter=Tv::Graphics::kFilterBilinear)",
             asFUNCTION(GraphicsGenericCall<&CDrawPatternSelectView::SetBitmap>),
             asMETHOD(CDrawPatternSelectView, SetBitmap));

    // Follows the two pattern types because its methods return handles to them.
    r.Part("DrawPatternFactory");
    r.Method("DrawPatternFactory", "DrawPattern@ NewRGB(double r,double g,double b)",
             asFUNCTION(GraphicsGenericCall<&CDrawPatternFactoryView::NewRGB>),
             asMETHOD(CDrawPatternFactoryView, NewRGB));
    r.Method("DrawPatternFactory", "DrawPattern@ NewRGBA(double r,double g,double b,double a)",
             asFUNCTION(GraphicsGenericCall<&CDrawPatternFactoryView::NewRGBA>),
             asMETHOD(CDrawPatternFactoryView, NewRGBA));
    r.Method("DrawPatternFactory",
             "GradientDrawPattern@ NewLinearGradient(double x0,double y0,double x1,double y1)",
             asFUNCTION(GraphicsGenericCall<&CDrawPatternFactoryView::NewLinearGradient>),
             asMETHOD(CDrawPatternFactoryView, NewLinearGradient));
    r.Method("DrawPatternFactory",
             "GradientDrawPattern@ NewRadialGradient(double cx0,double cy0,double radius1,double "
             "cx1,double cy1,double radius2)",
             asFUNCTION(GraphicsGenericCall<&CDrawPatternFactoryView::NewRadialGradient>),
             asMETHOD(CDrawPatternFactoryView, NewRadialGradient));

    r.Part("DrawFont");
    r.Method("DrawFont",
             "void SelectFontFace(const string& family, FontSlant "
             "slant=Tv::Graphics::kFontSlantNormal, FontWeight "
             "weight=Tv::Graphics::kFontWeightNormal)",
             asFUNCTION(GraphicsGenericCall<&CDrawFontView::SelectFontFace>),
             asMETHOD(CDrawFontView, SelectFontFace));
    r.Method("DrawFont", "void SetFontSize(double size)",
             asFUNCTION(GraphicsGenericCall<&CDrawFontView::SetFontSize>),
             asMETHOD(CDrawFontView, SetFontSize));
    r.Method("DrawFont",
             "XYCoordinates GetTextSize(const string& text,TextExtentMode "
             "mode=Tv::Graphics::kTextAsTypographicLine)",
             asFUNCTION(GraphicsGenericCall<&CDrawFontView::GetTextSize>),
             asMETHOD(CDrawFontView, GetTextSize));
    r.Method("DrawFont",
             "Rectangle GetTextExtents(const string& text,TextExtentMode "
             "mode=Tv::Graphics::kTextAsTypographicLine)",
             asFUNCTION(GraphicsGenericCall<&CDrawFontView::GetTextExtents>),
             asMETHOD(CDrawFontView, GetTextExtents));

    // Comes after all the parts it hands out, and before the functions further down that return a
    // Context handle.
    r.Counting("Context", asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::AddRef>),
               asMETHOD(DrawSurfaceWrapper, AddRef),
               asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::Release>),
               asMETHOD(DrawSurfaceWrapper, Release));
    r.Method("Context", "DrawSettings& get_settings()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::GetSettings>),
             asMETHOD(DrawSurfaceWrapper, GetSettings));
    r.Method("Context", "DrawPath& get_path()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::GetPath>),
             asMETHOD(DrawSurfaceWrapper, GetPath));
    r.Method("Context", "DrawPatternSelect& get_source()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::GetSource>),
             asMETHOD(DrawSurfaceWrapper, GetSource));
    r.Method("Context", "DrawPatternSelect& get_mask()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::GetMask>),
             asMETHOD(DrawSurfaceWrapper, GetMask));
    r.Method("Context", "DrawTransform& get_transform()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::GetTransform>),
             asMETHOD(DrawSurfaceWrapper, GetTransform));
    r.Method("Context", "DrawFont& get_font()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::GetFont>),
             asMETHOD(DrawSurfaceWrapper, GetFont));
    r.Method("Context", "DrawPatternFactory& get_patterns()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::GetPatternFactory>),
             asMETHOD(DrawSurfaceWrapper, GetPatternFactory));
    r.Method("Context", "void Paint()", asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::Paint>),
             asMETHOD(DrawSurfaceWrapper, Paint));
    r.Method("Context", "void PaintWithAlpha(double alpha)",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::PaintWithAlpha>),
             asMETHOD(DrawSurfaceWrapper, PaintWithAlpha));
    r.Method("Context", "void PaintWithMask()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::PaintWithMask>),
             asMETHOD(DrawSurfaceWrapper, PaintWithMask));
    r.Method("Context", "void StrokePath()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::StrokePath>),
             asMETHOD(DrawSurfaceWrapper, StrokePath));
    r.Method("Context", "void FillPath()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::FillPath>),
             asMETHOD(DrawSurfaceWrapper, FillPath));
    r.Method("Context", "void ClipWithPath()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::ClipWithPath>),
             asMETHOD(DrawSurfaceWrapper, ClipWithPath));
    r.Method("Context", "void SaveState()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::SaveState>),
             asMETHOD(DrawSurfaceWrapper, SaveState));
    r.Method("Context", "void RestoreState()",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::RestoreState>),
             asMETHOD(DrawSurfaceWrapper, RestoreState));
    r.Method("Context", "void WriteText(const string&)",
             asFUNCTION(GraphicsGenericCall<&DrawSurfaceWrapper::WriteText>),
             asMETHOD(DrawSurfaceWrapper, WriteText));
    // A method of Bitmap placed here because its declaration returns a Context handle, a type that
    // was not yet known when Bitmap was registered.
    r.Method("Bitmap", "Context@ BuildContext()",
             asFUNCTION(GraphicsGenericCall<&BitmapWrapper::BuildContext>),
             asMETHOD(BitmapWrapper, BuildContext));

    r.Function("Context@ GetCurrentContext()",
               asFUNCTION(GraphicsGenericCall<&ScriptGetCurrentContext>),
               asFUNCTION(ScriptGetCurrentContext));

    // Back to the global namespace: the setting belongs to the engine, and whatever is registered
    // next would otherwise land in Tv::Graphics.
    engine->SetDefaultNamespace("");
}

} // namespace Tovik::AngelScriptEngine
