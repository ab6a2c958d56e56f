#include "../../gui/widgets/ChildWidgetSupport.h"
#include "../../support/CairoImage.h"
#include "../../support/FakeScriptEngine.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "gui/widgets/WidgetAdapter.h"
#include "scripting/engine/ASEngine.h"
#include "win/Driver.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

namespace CanvasWin = Tovik::Platform::Win;

constexpr int kCanvasWidth = 120;
constexpr int kCanvasHeight = 40;
// The band of the text, left out of the pixel comparison (its font is the skin's).
constexpr int kTextTop = 22;

// A CANVAS drawn by a skin widget on a window, its render script run by the script engine's
// graphics API (the skin model's engine only hands the script over), compared with bare cairo
// making the same calls.
class ScriptCanvasRendering : public WidgetTest::CFixture {
protected:
    ScriptCanvasRendering() {
        folder = std::filesystem::temp_directory_path() /
                 ("tovik-script-canvas-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        top = GuiTest::CreateTestWindow(CanvasWin::WS_OVERLAPPEDWINDOW | CanvasWin::WS_VISIBLE, 0,
                                        0, 300, 200);
        widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
        widget->SetSize({kCanvasWidth, kCanvasHeight});
    }
    ~ScriptCanvasRendering() override {
        widget.reset();
        parent.DestroySystemObject();
        CanvasWin::DestroyWindow(top);
        std::filesystem::remove_all(folder);
    }

    // Loads a skin of one 120 x 40 CANVAS on white whose render script is the script, run by the
    // script engine's graphics API, and captures the widget; answer is what the last run
    // returned, runs how many there were.
    CanvasWin::CImage RenderCanvas(const char* script) {
        EXPECT_TRUE(scripts.Init(nullptr, true, false));
        EXPECT_TRUE(scripts.RegisterAPI("Tv::Graphics"));
        engines.script->commands["render()"] = [this, script] {
            ++runs;
            char* result = nullptr;
            answer =
                scripts.EvaluateString(script, &result, nullptr) && result ? result : "<failed>";
            delete[] result;
        };
        widget->GetSkinData().GetModel().SetScriptEngineFactory(&engines);
        parent.SetSize({300, 200});
        parent.CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top));
        EXPECT_TRUE(widget->CreateInParentWidget(parent));
        const std::filesystem::path skin = folder / "canvas.timl";
        std::ofstream(skin) << "<SKIN background_color='#ffffff' width='120' height='40'>"
                               "<CANVAS render_script='render()' width='120' height='40'/></SKIN>";
        EXPECT_TRUE(widget->LoadSkinFile(skin.c_str(), 1.0));
        driver.Pump();
        return driver.CaptureWindow(widget->GetHandle());
    }

    std::filesystem::path folder;
    CanvasWin::HWND top = nullptr;
    WidgetTest::CChildWidget parent;
    // The engines outlive the skin, which the destructor lets go first.
    Tovik::AngelScriptEngine::CASEngine scripts;
    Tovik::Testing::CFakeScriptEngineFactory engines;
    std::string answer;
    int runs = 0;
    std::unique_ptr<Tovik::AppEngine::CGUISkinWidget> widget;
};

const char* const kCanvasRenderScript = R"(
    Tv::Graphics::Context@ c = Tv::Graphics::GetCurrentContext();
    c.path.Clear();   // the surface's path is what its last user left
    Tv::Graphics::GradientDrawPattern@ g = c.patterns.NewLinearGradient(0, 0, 40, 0);
    g.AddColorStopRGB(0, 1, 0, 0);
    g.AddColorStopRGB(1, 0, 0, 1);
    g.SelectAsSource();
    c.path.Rectangle(0, 0, 40, 20);
    c.FillPath();
    c.path.Clear();
    c.source.SetRGB(0, 0.5, 0);
    c.settings.lineWidth = 2;
    c.path.Arc(60, 10, 8, 0, 180);
    c.StrokePath();
    c.path.Clear();
    Tv::Graphics::Bitmap@ b = Tv::Graphics::CreateBitmap(20, 20);
    Tv::Graphics::Context@ bc = b.BuildContext();
    bc.source.SetRGB(1, 1, 0);
    bc.Paint();
    c.SaveState();
    c.path.Rectangle(80, 0, 20, 20);
    c.ClipWithPath();
    c.path.Clear();
    c.source.SetBitmap(b, -80, 0);
    c.patterns.NewRGBA(0, 0, 0, 0.5).SelectAsMask();
    c.PaintWithMask();
    c.RestoreState();
    c.source.SetRGB(0, 0, 0);
    c.path.MoveTo(4, 34);
    Tv::Graphics::Rectangle box = c.font.GetTextExtents("Ab", Tv::Graphics::kTextBoundaries);
    c.WriteText("Ab");
    return "" + box.origin.x + " " + box.origin.y + " " + box.size.x + " " + box.size.y;)";

TEST_F(ScriptCanvasRendering, ARenderScriptDrawsAsBareCairo) {
    const CanvasWin::CImage captured = RenderCanvas(kCanvasRenderScript);
    ASSERT_GT(runs, 0);
    double boxX = 0, boxY = 0, boxWidth = 0, boxHeight = 0;
    ASSERT_EQ(std::sscanf(answer.c_str(), "%lf %lf %lf %lf", &boxX, &boxY, &boxWidth, &boxHeight),
              4)
        << answer;

    cairo_surface_t* reference =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kCanvasWidth, kCanvasHeight);
    cairo_t* cr = cairo_create(reference);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    FillScriptCanvasGradient(cr);
    cairo_set_source_rgb(cr, 0, 0.5, 0);
    cairo_set_line_width(cr, 2);
    cairo_arc(cr, 60, 10, 8, 0, 3.141592653589793);
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_rectangle(cr, 80, 0, 20, 20);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 0);
    cairo_paint_with_alpha(cr, 0.5);
    cairo_restore(cr);
    cairo_destroy(cr);
    const CanvasWin::CImage expected = ImageOfCairoSurface(reference);

    ASSERT_EQ(captured.Width(), kCanvasWidth);
    ASSERT_EQ(captured.Height(), kCanvasHeight);
    int largest = 0;
    for (int y = 0; y < kTextTop; ++y)
        for (int x = 0; x < kCanvasWidth; ++x)
            largest = std::max(largest, LargestChannelDifference(captured.GetPixel(x, y),
                                                                 expected.GetPixel(x, y)));
    // The text's ink lies inside the box the script measured at its current point (4, 34).
    int inked = 0;
    int strays = 0;
    for (int y = kTextTop; y < kCanvasHeight; ++y)
        for (int x = 0; x < kCanvasWidth; ++x) {
            if (LargestChannelDifference(captured.GetPixel(x, y), 0xFFFFFFFF) <= 2)
                continue;
            const bool inside = x >= 4 + boxX - 1 && x <= 4 + boxX + boxWidth + 1 &&
                                y >= 34 + boxY - 1 && y <= 34 + boxY + boxHeight + 1;
            ++(inside ? inked : strays);
        }
    if (largest > 2 || strays > 0) {
        captured.SavePng((folder.parent_path() / "script-canvas-captured.png").c_str());
        cairo_surface_write_to_png(reference,
                                   (folder.parent_path() / "script-canvas-expected.png").c_str());
    }
    EXPECT_LE(largest, 2) << "images in " << folder.parent_path();
    EXPECT_GT(inked, 0);
    EXPECT_EQ(strays, 0) << answer;
    EXPECT_GT(boxWidth, 0);
    cairo_surface_destroy(reference);
}

// A render script starts from an empty path, whatever the canvas's clip left; scales that add
// up past what the surface can draw are left out, so what the script draws next still shows.
TEST_F(ScriptCanvasRendering, AScriptStartsWithNoPathAndItsScalesStayDrawable) {
    const CanvasWin::CImage captured = RenderCanvas(R"(
        Tv::Graphics::Context@ c = Tv::Graphics::GetCurrentContext();
        c.source.SetRGB(1, 0, 0);
        c.FillPath();
        for (int i = 0; i < 8; ++i)
            c.transform.Scale(1e40, 1e40);
        c.transform.Scale(1e-9, 1e-9);
        c.source.SetRGB(0, 0, 1);
        c.path.Rectangle(0, 0, 20, 20);
        c.FillPath();
        return "drawn";)");
    EXPECT_EQ(answer, "drawn");
    // The square at the canvas's corner, the rest as the background left it.
    EXPECT_LE(LargestChannelDifference(captured.GetPixel(10, 10), 0xFF0000FF), 2);
    EXPECT_LE(LargestChannelDifference(captured.GetPixel(60, 30), 0xFFFFFFFF), 2);
}

} // namespace
