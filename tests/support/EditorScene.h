/*
 * Draws one list of items in two ways, so that the results can be compared. BuildTree turns the
 * entries of Items() into widgets under one root, and DrawWithCairo paints the same rectangles in
 * the same order with plain cairo calls. Both take geometry, colours and frames from the shared
 * constants and Items(), so a change there moves both sides together, while a change to how one
 * kind is drawn must be made on both. The tree builds its own bitmaps; the cairo side borrows the
 * surfaces of an SCairoImages, which must live through the call.
 */
#pragma once

// An editor-sized scene of the light widgets built so far (colour fills, film-strip frames,
// parameter knobs and meters, repeated images, texts and a plotted curve) as a light-widget tree,
// and the same shapes drawn with bare cairo. Shared by the rendered-image check and the repaint
// benchmark. Every position and size is even, so each edge lies on a whole device pixel at
// scales 1.0 and 1.5; images are of solid colours, so that only their edges depend on how they were
// scaled.

#include "core/text/Color.h"
#include "datamodel/capture/CaptureParam.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIImageParamMeter.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/ColorDrawer.h"
#include "graphics/drawing/CurvePlotter.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/ImageResources.h"
#include "graphics/drawing/MultiFilmStripDrawer.h"
#include "graphics/widgets/BitmapLightWidget.h"
#include "graphics/widgets/GraphicsLightWidget.h"
#include "graphics/widgets/TextLightWidget.h"

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace EditorScene {

using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Tovik::Core::CColor;
namespace Graphics = Tovik::Graphics;
namespace LightWidgets = Tovik::GUI::LightWidgets;

// Keep the sizes even: a side of 32 becomes 48 device pixels at scale 1.5, while 33 would become
// 49.5 and leave a half-covered edge.
constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFrameSide = 32;
constexpr int kFrames = 4;
constexpr int kTileSide = 16;
const CColor kBackground(40, 44, 52);
// Entry f fills frame f of the strip. The colours differ from one another, so a widget that shows
// the wrong frame shows up in a comparison.
const CColor kFrameColours[kFrames] = {{200, 60, 40}, {60, 200, 40}, {40, 60, 200}, {200, 200, 60}};
const CColor kTileColour(120, 90, 160);
const CColor kCurveColour(250, 250, 250);
const CColor kTextColour(230, 230, 230);

// A new kind needs a case in both BuildTree and DrawWithCairo: BuildTree uses the widget pointer
// right after its switch, and it is null unless a case has set it.
enum EKind { kFill, kFilmStrip, kKnob, kMeter, kText, kTiles, kCurve };

// The renderers read colour for kFill only, although Items() sets it for every kind. They read
// frame for kKnob and kMeter as well as for kFilmStrip.
struct SItem {
    EKind kind;
    C2DRectangle rect;
    CColor colour; // fills
    int frame = 0; // film strips
};

// 49 widgets on a grid of 10 columns and 5 rows, and the curve along the bottom.
inline std::vector<SItem> Items() {
    std::vector<SItem> items;
    for (int i = 0; i < 49; ++i) {
        // Cells are 80 by 100: item 37 is in column 7, row 3, at (568, 310). The widest shape, 64,
        // ends at 792 in the last column, and the tallest, 80, ends at 490 in the last row, above
        // the curve that starts at 510, so no two items overlap.
        const int x = (i % 10) * 80 + 8;
        const int y = (i / 10) * 100 + 10;
        // The remainder keeps each channel between 60 and 249, so the cast loses nothing and every
        // fill is brighter than kBackground in all three channels.
        const CColor colour(static_cast<unsigned char>(60 + (i * 37) % 190),
                            static_cast<unsigned char>(60 + (i * 53) % 190),
                            static_cast<unsigned char>(60 + (i * 71) % 190));
        switch (i % 5) {
        case 0: {
            // Plain strips, knobs and meters take turns; all show a frame of the same strip.
            const EKind kinds[] = {kFilmStrip, kKnob, kMeter};
            // Here i is a multiple of 5, so i / 5 numbers the items of this case: i = 25 gives 5 %
            // 3 = 2, a meter, with frame 25 % 4 = 1.
            items.push_back(
                {kinds[(i / 5) % 3], {x, y, kFrameSide, kFrameSide}, colour, i % kFrames});
            break;
        }
        case 1:
            items.push_back({kText, {x, y, 64, 20}, colour});
            break;
        case 2:
            items.push_back({kFill, {x, y, 60, 60}, colour});
            break;
        case 3:
            // 64 by 48 holds exactly 4 by 3 tiles of kTileSide, so no tile is cut off at an edge.
            items.push_back({kTiles, {x, y, 64, 48}, colour});
            break;
        default:
            items.push_back({kFill, {x, y, 40, 80}, colour});
            break;
        }
    }
    items.push_back({kCurve, {20, 510, 760, 80}, kCurveColour});
    return items;
}

// A solid-colour 32-bit bitmap; with frames, one colour per frame stacked top to bottom.
inline Graphics::CDIBBitmap* SolidBitmap(int width, const CColor* colours, int count, int side) {
    auto* bitmap = new Graphics::CDIBBitmap(C2DSize(width, side * count), 32);
    auto* pixels = static_cast<std::uint32_t*>(bitmap->GetData());
    for (int y = 0; y < side * count; ++y) {
        // Integer division picks the frame: with side 32, row 70 takes colours[2]. The array must
        // hold count entries.
        const CColor& c = colours[y / side];
        // Rows are addressed as packed, with no padding between them. Alpha is always 0xFF, so
        // premultiplied and plain colour are the same; {200, 60, 40} is stored as 0xFFC83C28.
        for (int x = 0; x < width; ++x)
            pixels[y * width + x] =
                0xFF000000u | (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b;
    }
    return bitmap;
}

// Two full sine periods over positions 0 to 1, kept between 0.1 and 0.9 so that the line stays
// clear of the top and bottom: position 0.125 gives 0.9 and 0.375 gives 0.1.
inline double CurveValue(double position) {
    return 0.5 + 0.4 * std::sin(position * 4 * 3.14159265358979);
}

// A sine plotted as a two-pixel line, as a curve graph sets up its surface.
class CCurveGraph : public Graphics::C2DGraphicsBase, public Graphics::ICurvePlotSource {
public:
    double GetCurveValue(double position, bool) const override { return CurveValue(position); }
    double GetBaseline() const override { return 0.5; }
    void Draw(Graphics::IDrawSurface& surface) override {
        // The count is shared by all graphs and is not reset here, so compare the values before
        // and after a repaint rather than expecting an absolute number.
        ++draws;
        const C2DSize size = GetSize();
        surface.SetSourceColor(kCurveColour, 1.0);
        surface.GetSettings().SetLineWidth(2);
        // The order of these three steps matters, and it is the one the kCurve case of
        // DrawWithCairo uses; change both together or the two curves drift apart.
        surface.GetTransform().Translate(0, size.height);
        surface.GetTransform().Scale(1, -1);
        surface.GetTransform().Translate(0.5, 0.5);
        Graphics::CCurvePlotter(*this, size, false).PlotCurve(surface, size.width, 1, false);
    }
    bool HitTest(const C2DPoint&) override { return false; }
    bool IsTransparent() override { return true; }

    // Draws of every curve graph, for checking that a repaint redrew the tree.
    static inline int draws = 0;
};

// The scene's parameters, one per widget, held before the widget that borrows it so that the
// widget's control lets it go first.
struct SSceneParam {
    explicit SSceneParam(int frame) {
        struct CParam : Tovik::DataModel::Objects::CCaptureParam {
            explicit CParam(double value) {
                m_info.Set(Tovik::DataModel::Objects::CParamInfo(2, 0, 1));
                SetValue(value);
            }
        };
        // Spreads the frames over 0 to 1: frame 0 gives 0, frame 2 gives 2/3 and frame 3 gives 1.
        // Writing 1.0 makes the division a floating-point one; in integers every frame but the
        // last would give 0. The widget has to turn the value back into the same frame to match
        // DrawWithCairo.
        param = std::make_unique<CParam>(frame / (kFrames - 1.0));
    }
    std::unique_ptr<Tovik::DataModel::Objects::CCaptureParam> param;
};

inline Graphics::ISharedImageResource* StripImage() {
    return new Graphics::CSharedBitmapResource(
        SolidBitmap(kFrameSide, kFrameColours, kFrames, kFrameSide), 1.0, false, nullptr, "strip");
}

// The order of the bases is needed for construction too: SSceneParam comes first, so param is
// already set when its pointer is passed to the knob's constructor. Reordering the initialiser
// list alone would change nothing, since bases are built in the order declared here.
class CSceneKnob : public SSceneParam, public Tovik::DataModel::GUIWidgets::CGUIImageParamKnob {
public:
    explicit CSceneKnob(int frame)
        : SSceneParam(frame)
        , CGUIImageParamKnob(param.get()) {
        GetKnobGraphics().SetImagesCount(kFrames);
        GetKnobGraphics().SetImage(Tovik::DataModel::GUIWidgets::PushableWidget::kNormal,
                                   StripImage());
        GetKnobGraphics().FitSizeToImages();
    }
};

class CSceneMeter : public SSceneParam, public Tovik::DataModel::GUIWidgets::CGUIImageParamMeter {
public:
    explicit CSceneMeter(int frame)
        : SSceneParam(frame)
        , CGUIImageParamMeter(param.get()) {
        GetMeterGraphics().SetImagesCount(kFrames);
        GetMeterGraphics().SetImage(Tovik::DataModel::GUIWidgets::InactiveWidget::kNormal,
                                    StripImage());
        GetMeterGraphics().FitSizeToImages();
    }
    // The meter owns the parameter, so the reference is good only while the meter lives.
    Tovik::DataModel::Objects::CCaptureParam& GetParam() { return *param; }
};

// The tree: an opaque background root owning every widget.
inline Tovik::GUI::ILightWidget* BuildTree() {
    auto* background = new Graphics::CColorDrawer(kBackground, false);
    auto* root = new LightWidgets::CGraphicsLightWidget(background, true);
    background->SetSize(C2DSize(kWidth, kHeight));
    for (const SItem& item : Items()) {
        Tovik::GUI::ILightWidget* widget = nullptr;
        switch (item.kind) {
        case kFill: {
            auto* fill = new Graphics::CColorDrawer(item.colour, false);
            widget = new LightWidgets::CGraphicsLightWidget(fill, true);
            break;
        }
        case kFilmStrip: {
            auto* strip = new Graphics::CMultiFilmStripDrawer;
            // The catalogue holds a single image with all the frames stacked top to bottom, hence
            // an images count of 1 beside a frame count of kFrames.
            strip->GetCatalog().SetImagesCount(1);
            strip->GetCatalog().SetNormalImage(0, StripImage(), nullptr);
            strip->SetFrameCount(kFrames);
            strip->SetVertical(true);
            strip->UpdateSize();
            strip->SetFrame(item.frame);
            widget = new LightWidgets::CGraphicsLightWidget(strip, true);
            break;
        }
        case kKnob:
            widget = new CSceneKnob(item.frame);
            break;
        case kMeter:
            widget = new CSceneMeter(item.frame);
            break;
        case kText: {
            auto* text = new LightWidgets::CTextLightWidget(true, false);
            // The word and the colour match the kText case of DrawWithCairo. No font is chosen
            // here, while the cairo side names its own.
            text->GetText().SetValue("Gain");
            text->GetDrawer().SetTextColor(kTextColour);
            widget = text;
            break;
        }
        case kTiles: {
            auto* image = new LightWidgets::CBitmapLightWidget;
            image->GetImageGraphics().SetImage(
                new Graphics::CSharedBitmapResource(
                    SolidBitmap(kTileSide, &kTileColour, 1, kTileSide), 1.0, false, nullptr,
                    "tile"),
                nullptr);
            image->GetImageGraphics().SetDrawMode(Graphics::CImageGraphics::kDrawRepeat);
            widget = image;
            break;
        }
        case kCurve:
            widget = new LightWidgets::CGraphicsLightWidget(new CCurveGraph, true);
            break;
        }
        // Every kind gets its item's rectangle here, including the knobs and meters that sized
        // themselves in their constructors. DrawWithCairo clips to that same rectangle.
        widget->SetSize(item.rect.GetSize());
        widget->SetPosition(item.rect.GetPosition());
        root->InsertChild(widget, true, nullptr);
    }
    return root;
}

// The scene's images as cairo surfaces, made once.
struct SCairoImages {
    SCairoImages() {
        strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kFrameSide, kFrameSide * kFrames);
        cairo_t* cairo = cairo_create(strip);
        for (int f = 0; f < kFrames; ++f) {
            // Frames start at y = 0, 32, 64 and 96, the same stacking that SolidBitmap gives the
            // widgets' strip.
            Fill(cairo, kFrameColours[f], 0, f * kFrameSide, kFrameSide, kFrameSide);
        }
        // Releases the context only; the surface keeps its own reference until the destructor
        // drops it.
        cairo_destroy(cairo);
        tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kTileSide, kTileSide);
        cairo = cairo_create(tile);
        Fill(cairo, kTileColour, 0, 0, kTileSide, kTileSide);
        cairo_destroy(cairo);
    }
    ~SCairoImages() {
        cairo_surface_destroy(strip);
        cairo_surface_destroy(tile);
    }
    // A copy would hold the same two surfaces and release them a second time.
    SCairoImages(const SCairoImages&) = delete;
    SCairoImages& operator=(const SCairoImages&) = delete;

    static void Fill(cairo_t* cairo, const CColor& c, double x, double y, double w, double h) {
        cairo_set_source_rgb(cairo, c.r / 255.0, c.g / 255.0, c.b / 255.0);
        cairo_rectangle(cairo, x, y, w, h);
        cairo_fill(cairo);
    }

    cairo_surface_t* strip;
    cairo_surface_t* tile;
};

// The same shapes with bare cairo on a context already scaled to the device; texts only when
// asked (their glyphs never meet the text drawer's placement exactly).
inline void DrawWithCairo(cairo_t* cairo, const SCairoImages& images, bool withText) {
    SCairoImages::Fill(cairo, kBackground, 0, 0, kWidth, kHeight);
    for (const SItem& item : Items()) {
        const C2DRectangle& r = item.rect;
        // The save and restore pair undoes the clip, source and transforms of each item. A cairo
        // clip can only shrink, so without it the second item would be cut to its overlap with the
        // first, which is empty.
        cairo_save(cairo);
        cairo_rectangle(cairo, r.x, r.y, r.width, r.height);
        cairo_clip(cairo);
        switch (item.kind) {
        case kFill:
            SCairoImages::Fill(cairo, item.colour, r.x, r.y, r.width, r.height);
            break;
        case kFilmStrip:
        case kKnob:
        case kMeter:
            // Moves the whole strip up so that the wanted frame lies under the clip: for frame 2
            // at r.y = 10 the image starts at 10 - 64 = -54, and its rows 64 to 95 land on 10 to
            // 41. The clip hides the other frames.
            cairo_set_source_surface(cairo, images.strip, r.x, r.y - item.frame * kFrameSide);
            cairo_paint(cairo);
            break;
        case kTiles: {
            cairo_set_source_surface(cairo, images.tile, r.x, r.y);
            // The extend mode belongs to the pattern that cairo_set_source_surface has just made,
            // so it must be set after that call. The pattern starts at the item's corner, so the
            // first tile is whole.
            cairo_pattern_set_extend(cairo_get_source(cairo), CAIRO_EXTEND_REPEAT);
            cairo_paint(cairo);
            break;
        }
        case kText:
            if (withText) {
                cairo_set_source_rgb(cairo, kTextColour.r / 255.0, kTextColour.g / 255.0,
                                     kTextColour.b / 255.0);
                cairo_select_font_face(cairo, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                       CAIRO_FONT_WEIGHT_NORMAL);
                cairo_set_font_size(cairo, 12);
                cairo_move_to(cairo, r.x, r.y + 15);
                cairo_show_text(cairo, "Gain");
            }
            break;
        case kCurve: {
            // Puts the origin at the bottom left with y pointing up, then shifts by half a unit to
            // pixel centres: with height 80, the point (0, 0) lands at (0.5, 79.5) within the
            // item.
            cairo_translate(cairo, r.x, r.y + r.height);
            cairo_scale(cairo, 1, -1);
            cairo_translate(cairo, 0.5, 0.5);
            cairo_set_source_rgb(cairo, kCurveColour.r / 255.0, kCurveColour.g / 255.0,
                                 kCurveColour.b / 255.0);
            cairo_set_line_width(cairo, 2);
            for (int s = 0; s < r.width; ++s) {
                // One sample per unit of width: for width 760, s runs from 0 to 759 and the
                // position from exactly 0 to exactly 1. With height 80, a curve value of 0.5
                // becomes y = 39.5.
                const double y = CurveValue(s / (r.width - 1.0)) * (r.height - 1);
                if (s == 0)
                    cairo_move_to(cairo, s, y);
                else
                    cairo_line_to(cairo, s, y);
            }
            cairo_stroke(cairo);
            break;
        }
        }
        cairo_restore(cairo);
    }
}

} // namespace EditorScene
