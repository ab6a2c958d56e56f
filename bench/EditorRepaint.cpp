// A full repaint of an editor-sized window: an 800 x 600 light-widget adapter buffering in a
// 24-bit bitmap (buffering mode 2) holding 49 widgets and a plotted curve (fills, film-strip
// frames, parameter knobs and meters, tiled images, texts; the scene of
// tests/support/EditorScene.h), invalidated whole and
// painted at device scales 1.0 and 1.5 (a 144 DPI monitor), against bare cairo drawing the same
// shapes into an ARGB32 image of the same device size with a context made for each pass. The
// sides run in turn within each iteration. Goal: under 1/120 s per repaint and at most 1.5 times
// bare cairo.
//
// The same repaint with the device-dependent off-screen buffer (mode 1, 32-bit) runs in the same
// iterations: "buffer24_share" is the part of the mode-2 time that mode 1 does not spend, the
// cost of drawing through and blitting from the 24-bit buffer. "meter_invalid_px" is the area a
// meter asks to redraw when its value moves to another frame (widget pixels).

#include "EditorSceneWindow.h"

#include "win/Dpi.h"
#include "win/Driver.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace Win = Tovik::Platform::Win;

namespace {

using EditorScene::SEditor;

using Clock = std::chrono::steady_clock;

// Sums the areas a graphics asks to redraw.
struct SInvalidArea : Tovik::Core::TIArgCommand<const Tovik::Core::C2DRectangle&> {
    void Execute(const Tovik::Core::C2DRectangle& rect) override {
        area += static_cast<double>(rect.width) * rect.height;
    }
    double area = 0.0;
};

double MeterInvalidArea() {
    EditorScene::CSceneMeter meter(0);
    SInvalidArea invalid;
    meter.GetGraphics().GetInvalidateEvent().AppendListener(&invalid);
    meter.GetParam().SetValue(1.0 / (EditorScene::kFrames - 1));
    meter.GetGraphics().GetInvalidateEvent().RemoveListener(&invalid);
    return invalid.area;
}

double Microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

void BM_EditorRepaint(benchmark::State& state) {
    const double scale = static_cast<double>(state.range(0)) / 10.0;
    Win::CTestDriver driver(
        [&](const std::string& failure) { state.SkipWithError(failure.c_str()); });
    driver.SetMonitors({{{0, 0, 1920, 1080}, static_cast<Win::UINT>(96 * scale), true}});
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const int width = static_cast<int>(EditorScene::kWidth * scale);
    const int height = static_cast<int>(EditorScene::kHeight * scale);
    {
        SEditor buffered24(width, height, 2);
        SEditor buffered32(width, height, 1);
        if (!buffered24.created || !buffered32.created) {
            state.SkipWithError("no adapter window");
            return;
        }
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        const EditorScene::SCairoImages images;

        double mode2 = 0.0;
        double mode1 = 0.0;
        double bare = 0.0;
        EditorScene::CCurveGraph::draws = 0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            buffered24.Repaint();
            const auto t1 = Clock::now();
            cairo_t* cairo = cairo_create(target);
            cairo_scale(cairo, scale, scale);
            EditorScene::DrawWithCairo(cairo, images, true);
            cairo_destroy(cairo);
            cairo_surface_flush(target);
            benchmark::ClobberMemory();
            const auto t2 = Clock::now();
            buffered32.Repaint();
            const auto t3 = Clock::now();
            mode2 += Microseconds(t0, t1);
            bare += Microseconds(t1, t2);
            mode1 += Microseconds(t2, t3);
        }

        // Both sides drew the scene: the inside of the last fill, read back from each.
        const EditorScene::SItem fill = EditorScene::Items()[47];
        const int x = static_cast<int>((fill.rect.x + fill.rect.width / 2) * scale);
        const int y = static_cast<int>((fill.rect.y + fill.rect.height / 2) * scale);
        const std::uint32_t cairoPixel =
            reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(target) +
                                                   y * cairo_image_surface_get_stride(target))[x] &
            0xFFFFFF;
        if (buffered24.Pixel(x, y) != cairoPixel || buffered32.Pixel(x, y) != cairoPixel)
            state.SkipWithError("the adapter and cairo drew different pixels");
        // Every repaint drew the whole tree again, not only the buffer.
        if (EditorScene::CCurveGraph::draws != 2 * static_cast<int>(state.iterations()))
            state.SkipWithError("a repaint did not redraw the tree");
        cairo_surface_destroy(target);

        const auto passes = static_cast<double>(state.iterations());
        state.counters["repaint_us"] = mode2 / passes;
        state.counters["cairo_us"] = bare / passes;
        state.counters["ratio"] = bare > 0.0 ? mode2 / bare : 0.0;
        state.counters["repaint32_us"] = mode1 / passes;
        state.counters["meter_invalid_px"] = MeterInvalidArea();
        state.counters["buffer24_share"] = mode2 > 0.0 ? (mode2 - mode1) / mode2 : 0.0;
    }
    Win::SetThreadDpiAwarenessContext(Win::DPI_AWARENESS_CONTEXT_UNAWARE);
}
BENCHMARK(BM_EditorRepaint)->Arg(10)->Arg(15)->Repetitions(3)->Unit(benchmark::kMicrosecond);

} // namespace
