// An SVG image's repaint against the same image as a bitmap: a design tool's 1024 x 600 panel
// (12 buttons with drop shadows, clip paths) as a skin's background, loaded through the
// resources manager at the zoom and drawn into a window-sized ARGB32 image, side by side with the
// PNG of its own drawing loaded the same way. Both sides run in turn within each iteration;
// "ratio" is the SVG image's time over the bitmap's. Goal: at most 1.2.
//
// What a drawing costs when a program is started for it, against a program kept running: one
// small icon drawn at 64 px, the kept programs ended before each drawing on one side. "ratio" is
// the started side's time over the kept side's; "start_ms" and "kept_ms" the times of one
// drawing.

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/drawing/GraphicResourcesManager.h"
#include "graphics/drawing/SVGDrawer.h"
#include "graphics/drawing/SVGImage.h"
#include "support/SVGFixtures.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace Tovik::Graphics;
using Clock = std::chrono::steady_clock;

std::string Fixture(const char* name) {
    for (const auto& fixture : Tovik::Testing::SVGFixtures())
        if (std::string(fixture.name) == name)
            return fixture.document;
    return {};
}

struct STempFiles {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tovik-bench-svg-" + std::to_string(getpid()));
    STempFiles() { std::filesystem::create_directories(folder); }
    ~STempFiles() { std::filesystem::remove_all(folder); }
    std::string Path(const char* name) const { return (folder / name).string(); }
};

double Microseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::micro>(to - from).count();
}

void BM_SVGBackgroundRepaintAgainstBitmap(benchmark::State& state) {
    const double zoom = static_cast<double>(state.range(0)) / 2;
    const STempFiles files;
    const std::string svg = files.Path("panel.svg");
    const std::string png = files.Path("panel.png");
    std::ofstream(svg) << Fixture("shadowed-buttons");
    {
        const std::unique_ptr<IConstSVGImage> image(LoadSVGImageFile(svg.c_str()));
        CBitmapAdapter drawn(image ? RasterizeSVGImage(*image, zoom, nullptr) : nullptr);
        if (drawn.GetSystemHandle() == nullptr || !SaveBitmapToPNG(drawn, png.c_str())) {
            state.SkipWithError("the panel could not be drawn (is tovik-svg-draw beside the "
                                "library?)");
            return;
        }
    }
    CGraphicResourcesManager manager;
    const std::unique_ptr<ISharedImageResource> vector(
        manager.CreateImageResource(svg.c_str(), zoom));
    const std::unique_ptr<ISharedImageResource> bitmap(manager.CreateImageResource(png.c_str(), 1));
    if (vector == nullptr || bitmap == nullptr || !(vector->GetSize() == bitmap->GetSize())) {
        state.SkipWithError("the panel's two images differ");
        return;
    }
    const Tovik::Core::C2DSize size = vector->GetSize();
    cairo_surface_t* target =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.width, size.height);
    cairo_t* cairo = cairo_create(target);
    CairoDrawSurface surface(cairo);
    const auto paint = [&](ISharedImageResource& resource) {
        surface.SaveState();
        resource.Draw(surface);
        surface.RestoreState();
        cairo_surface_flush(target);
    };
    // The first paint of each makes what later paints reuse.
    paint(*vector);
    paint(*bitmap);
    double svgTime = 0;
    double bitmapTime = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        paint(*vector);
        const auto t1 = Clock::now();
        paint(*bitmap);
        const auto t2 = Clock::now();
        svgTime += Microseconds(t0, t1);
        bitmapTime += Microseconds(t1, t2);
    }
    cairo_destroy(cairo);
    cairo_surface_destroy(target);
    const auto passes = static_cast<double>(state.iterations());
    state.counters["svg_us"] = svgTime / passes;
    state.counters["bitmap_us"] = bitmapTime / passes;
    state.counters["ratio"] = bitmapTime > 0 ? svgTime / bitmapTime : 0;
}
// The argument is twice the zoom.
BENCHMARK(BM_SVGBackgroundRepaintAgainstBitmap)
    ->Arg(2)
    ->Arg(3)
    ->Arg(4)
    ->Unit(benchmark::kMicrosecond);

void BM_SVGDrawingStartedAgainstKeptProgram(benchmark::State& state) {
    const std::string icon = Fixture("symbolic-icon");
    const auto draw = [&icon] {
        SSVGDrawing drawing;
        const bool drawn =
            DrawSVGDocument(icon, {}, 0, {64, 64}, kSkinSVGDrawTime, drawing) == ESVGDrawEnd::Drawn;
        const CBitmapAdapter owned(drawing.bitmap);
        return drawn;
    };
    if (!draw()) {
        state.SkipWithError("no drawing program (is tovik-svg-draw beside the library?)");
        return;
    }
    double started = 0;
    double kept = 0;
    for (auto _ : state) {
        EndSVGDrawPrograms();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(draw());
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(draw());
        const auto t2 = Clock::now();
        started += Microseconds(t0, t1);
        kept += Microseconds(t1, t2);
    }
    const auto passes = static_cast<double>(state.iterations());
    state.counters["start_ms"] = started / passes / 1000;
    state.counters["kept_ms"] = kept / passes / 1000;
    state.counters["ratio"] = kept > 0 ? started / kept : 0;
}
BENCHMARK(BM_SVGDrawingStartedAgainstKeptProgram)->Unit(benchmark::kMillisecond);

} // namespace
