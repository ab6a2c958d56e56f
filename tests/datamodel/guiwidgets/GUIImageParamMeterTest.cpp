/*
 * Checks a meter that shows one frame of a film strip for the parameter's value. Instead of
 * comparing pixels, strips that paint nothing record the clip they are drawn with, which reveals
 * the frame chosen and whether the normal or the disabled strip was used. Redraw requests are
 * counted as well, and counts too small for a strip are tried.
 */
#include "datamodel/guiwidgets/GUIImageParamMeter.h"

#include "datamodel/guiwidgets/MeterTestSupport.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/SharedImageResource.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

namespace GUIWidgets = Tovik::DataModel::GUIWidgets;
using GUIWidgets::CGUIImageParamMeter;
using GUIWidgets::CMeterParam;
using Tovik::Core::C2DPoint;
using Tovik::Core::C2DRectangle;
using Tovik::Core::C2DSize;
using Rect = Tovik::Geometry::Rectangle<double>;

// A strip image that records the part of it each drawing shows (in its own coordinates).
class CRecordingStrip : public Tovik::Graphics::ISharedImageResource {
public:
    explicit CRecordingStrip(C2DSize size)
        : m_size(size) {}
    // Under the drawer's clip, the extents are the visible frame: frame 5 of a strip of 20-pixel
    // frames gives y 100.
    void Draw(Tovik::Graphics::IDrawSurface& surface) override {
        drawn.push_back(surface.GetClipping().GetClipExtents());
    }
    bool HitTest(const C2DPoint&) override { return true; }
    bool SetOpacity(double) override { return false; }
    C2DSize GetSize() const override { return m_size; }
    Tovik::Graphics::ISharedBitmap* GetScaledBitmap(double) override { return nullptr; }
    bool IsTransparent() override { return false; }
    void SetExtendEdges(bool) override {}
    const void* GetNativeImage() const override { return this; }

    std::vector<Rect> drawn;

private:
    C2DSize m_size;
};

// Counts the redraw requests of a graphics.
struct CInvalidations : Tovik::Core::TIArgCommand<const C2DRectangle&> {
    // Listens for as long as it lives, so the graphics must outlive it.
    explicit CInvalidations(Tovik::Graphics::I2DGraphics& graphics)
        : m_graphics(graphics) {
        m_graphics.GetInvalidateEvent().AppendListener(this);
    }
    ~CInvalidations() override { m_graphics.GetInvalidateEvent().RemoveListener(this); }
    void Execute(const C2DRectangle&) override { ++count; }
    int count = 0;

private:
    Tovik::Graphics::I2DGraphics& m_graphics;
};

// A meter of 10 frames of 20 x 20 in vertical strips, normal and disabled.
class ImageParamMeter : public ::testing::Test {
protected:
    // Index 1 is the normal strip and index 0 the disabled one. A strip 200 high split into 10
    // frames gives the meter its size of 20 x 20.
    ImageParamMeter() {
        auto& graphics = meter.GetMeterGraphics();
        graphics.SetImagesCount(10);
        graphics.SetImage(1, normal = new CRecordingStrip({20, 200}));
        graphics.SetImage(0, disabled = new CRecordingStrip({20, 200}));
        graphics.FitSizeToImages();
    }
    // Draws the whole meter once and returns the last part the given strip showed, or an empty
    // rectangle if that strip has never been drawn. Records add up over calls, so an old one can
    // be returned when the other strip was used.
    Rect Drawn(CRecordingStrip& strip) {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 100);
        cairo_t* cairo = cairo_create(image);
        {
            // Scoped so that the surface is gone before the cairo context it draws on is
            // destroyed.
            Tovik::Graphics::CairoDrawSurface surface(cairo);
            meter.GetGraphics().Draw(surface);
        }
        cairo_destroy(cairo);
        cairo_surface_destroy(image);
        return strip.drawn.empty() ? Rect() : strip.drawn.back();
    }

    CMeterParam param{0.5};
    CGUIImageParamMeter meter{&param};
    CRecordingStrip* normal = nullptr;
    CRecordingStrip* disabled = nullptr;
};

TEST_F(ImageParamMeter, ShowsTheFrameOfTheQuantisedPositionInTheStripOfItsState) {
    EXPECT_EQ(meter.GetGraphics().GetSize(), C2DSize(20, 20));
    // Ten frames make positions of 1/9: 0.5 x 9 = 4.5 rounds to 5, whose frame starts at 5 x 20 =
    // 100.
    EXPECT_DOUBLE_EQ(meter.GetViewer().GetPosition(), 5.0 / 9);
    EXPECT_EQ(Drawn(*normal), Rect(0, 100, 20, 20));
    param.SetValue(1);
    EXPECT_EQ(Drawn(*normal), Rect(0, 180, 20, 20));

    // Disabled: the other strip at the same frame; enabled again: back.
    meter.SetEnabled(false);
    EXPECT_EQ(Drawn(*disabled), Rect(0, 180, 20, 20));
    // Still the two drawings from before: the disabled meter did not touch the normal strip.
    EXPECT_EQ(normal->drawn.size(), 2u);
    meter.SetEnabled(true);
    EXPECT_EQ(Drawn(*normal), Rect(0, 180, 20, 20));
}

TEST_F(ImageParamMeter, RedrawsOnlyWhenTheFrameChangesAndTakesNoClicks) {
    CInvalidations invalidations(meter.GetGraphics());
    // 0.52 x 9 = 4.68 still rounds to 5, while 0.7 x 9 = 6.3 below rounds to 6 and changes the
    // frame.
    param.SetValue(0.52); // still position 5/9
    EXPECT_EQ(invalidations.count, 0);
    param.SetValue(0.7);
    EXPECT_EQ(invalidations.count, 1);
    EXPECT_FALSE(meter.IsMouseSensitive());
}

// Counts of 1, 0 and -3 all end up as one frame, so the frame stays 0 whatever the value.
TEST(ImageParamMeterCounts, CountsBelowTwoShowTheFirstFrame) {
    for (const int count : {1, 0, -3}) {
        SCOPED_TRACE(count);
        CMeterParam param(0.8);
        CGUIImageParamMeter meter(&param);
        meter.GetMeterGraphics().SetImagesCount(count);
        EXPECT_EQ(meter.GetMeterGraphics().GetImagesCount(), 1);
        EXPECT_EQ(meter.GetMeterGraphics().GetDrawer().GetFrame(), 0);
        // The catalog counts strips and not frames: the normal and the disabled one remain.
        EXPECT_EQ(meter.GetMeterGraphics().GetDrawer().GetCatalog().GetImagesCount(), 2);
        param.SetValue(0.1);
        EXPECT_EQ(meter.GetMeterGraphics().GetDrawer().GetFrame(), 0);
    }
}

} // namespace
