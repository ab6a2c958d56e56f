// The window system's paint path against bare cairo: one full WM_PAINT of an 800 x 600 window
// (BeginPaint making the DC and its clip, 50 filled rectangles, 50 blits of a 16 x 16 32-bit
// bitmap from a memory DC, EndPaint) against cairo drawing the same shapes into an 800 x 600
// ARGB32 image with a context made for each pass. Both sides run in turn within each iteration,
// so they share the machine's state; "ratio" is the window system's time over cairo's. Goal: at
// most 1.2.
//
// A child-window widget buffered through its 24-bit bitmap: a full WM_PAINT of an 800 x 600
// widget (everything invalidated) and a partial one (a rectangle of 10 % of its area), its
// content drawing 50 filled rectangles and 50 texts through the draw surface, against bare cairo
// drawing the same content into an 800 x 600 ARGB32 image. "conversion_share" is the part of a
// full paint spent moving pixels through the 24-bit buffer (its 32-bit drawing shadow made and
// written back, and the copy to the window), timed alone on the same buffer.
//
// The draw surface against bare cairo: the same paths built, filled and stroked through
// IDrawSurface and through the cairo calls it makes, in turn on one 800 x 600 ARGB32 image.
// Reported: ns per path building, per fill and per stroke on each side, their ratios (goal:
// within 10 %), and the operator new calls per fill and per stroke through the surface (goal: 0;
// this counts the framework's allocations only, not the malloc of cairo and pixman).

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/CairoDrawSurface.h"
#include "graphics/drawing/DeviceContext.h"
#include "graphics/drawing/Graphics2D.h"
#include "gui/widgets/Widget.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Bitmaps.h"
#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<long> allocations{0};
} // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

[[gnu::noinline]] void operator delete(void* memory) noexcept {
    std::free(memory);
}

[[gnu::noinline]] void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace Win = Tovik::Platform::Win;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kShapes = 50;
constexpr int kSide = 16;

struct SScene {
    std::vector<Win::RECT> rects;
    std::vector<Win::COLORREF> colours;
    std::vector<Win::POINT> blits;
    std::vector<std::uint32_t> pattern = std::vector<std::uint32_t>(kSide * kSide);

    SScene() {
        for (int i = 0; i < kShapes; ++i) {
            const int x = (i * 97) % (kWidth - 120);
            const int y = (i * 61) % (kHeight - 90);
            rects.push_back(Win::RECT{x, y, x + 40 + (i % 5) * 16, y + 30 + (i % 7) * 8});
            colours.push_back(static_cast<Win::COLORREF>(0x102030 * (i + 1)) & 0xFFFFFF);
            blits.push_back(Win::POINT{(i * 131) % (kWidth - kSide), (i * 89) % (kHeight - kSide)});
        }
        for (int i = 0; i < kSide * kSide; ++i)
            pattern[static_cast<std::size_t>(i)] =
                0xFF000000u | static_cast<std::uint32_t>(i * 0x010307);
    }
};

struct SWindowSide {
    const SScene* scene = nullptr;
    Win::HDC bitmapDc = nullptr;
    std::vector<Win::HBRUSH> brushes;
};

Win::LRESULT PaintProc(Win::HWND hwnd, Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam) {
    if (message != Win::WM_PAINT)
        return Win::DefWindowProcW(hwnd, message, wParam, lParam);
    const auto* side =
        reinterpret_cast<const SWindowSide*>(Win::GetWindowLongPtrW(hwnd, Win::GWLP_USERDATA));
    Win::PAINTSTRUCT paint;
    const Win::HDC hdc = Win::BeginPaint(hwnd, &paint);
    for (int i = 0; i < kShapes; ++i) {
        Win::FillRect(hdc, &side->scene->rects[static_cast<std::size_t>(i)],
                      side->brushes[static_cast<std::size_t>(i)]);
        const Win::POINT at = side->scene->blits[static_cast<std::size_t>(i)];
        Win::BitBlt(hdc, at.x, at.y, kSide, kSide, side->bitmapDc, 0, 0, Win::SRCCOPY);
    }
    Win::EndPaint(hwnd, &paint);
    return 0;
}

// Scene rectangle i filled in its colour; answers the rectangle.
const Win::RECT& FillSceneRectangle(cairo_t* cairo, const SScene& scene, int i) {
    const Win::RECT& rect = scene.rects[static_cast<std::size_t>(i)];
    const Win::COLORREF colour = scene.colours[static_cast<std::size_t>(i)];
    cairo_set_source_rgb(cairo, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                         ((colour >> 16) & 0xFF) / 255.0);
    cairo_rectangle(cairo, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
    cairo_fill(cairo);
    return rect;
}

void PaintWithCairo(cairo_surface_t* target, cairo_surface_t* bitmap, const SScene& scene) {
    cairo_t* cairo = cairo_create(target);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    for (int i = 0; i < kShapes; ++i) {
        FillSceneRectangle(cairo, scene, i);
        const Win::POINT at = scene.blits[static_cast<std::size_t>(i)];
        cairo_set_source_surface(cairo, bitmap, at.x, at.y);
        cairo_rectangle(cairo, at.x, at.y, kSide, kSide);
        cairo_fill(cairo);
    }
    cairo_destroy(cairo);
    cairo_surface_flush(target);
}

std::uint32_t PixelAt(cairo_surface_t* surface, int x, int y) {
    cairo_surface_flush(surface);
    const unsigned char* row =
        cairo_image_surface_get_data(surface) +
        static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

// An opaque ARGB32 pixel as a COLORREF (red in the low byte).
Win::COLORREF PixelAsColour(std::uint32_t argb) {
    return ((argb >> 16) & 0xFF) | (argb & 0xFF00) | ((argb & 0xFF) << 16);
}

void BM_PaintPipeline(benchmark::State& state) {
    const SScene scene;
    SWindowSide side;
    side.scene = &scene;
    for (Win::COLORREF colour : scene.colours)
        side.brushes.push_back(Win::CreateSolidBrush(colour));
    Win::BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kSide;
    info.bmiHeader.biHeight = -kSide;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const Win::HBITMAP bitmap =
        Win::CreateDIBSection(nullptr, &info, Win::DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        state.SkipWithError("no DIB section");
        return;
    }
    std::copy(scene.pattern.begin(), scene.pattern.end(), static_cast<std::uint32_t*>(bits));
    side.bitmapDc = Win::CreateCompatibleDC(nullptr);
    const Win::HGDIOBJ initial = Win::SelectObject(side.bitmapDc, bitmap);

    Win::WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &PaintProc;
    windowClass.lpszClassName = "TovikBenchPaint";
    Win::RegisterClassExA(&windowClass);
    const Win::HWND hwnd =
        Win::CreateWindowExA(0, "TovikBenchPaint", "", Win::WS_POPUP, 0, 0, kWidth, kHeight,
                             nullptr, nullptr, nullptr, nullptr);
    Win::SetWindowLongPtrW(hwnd, Win::GWLP_USERDATA, reinterpret_cast<Win::LONG_PTR>(&side));
    Win::ShowWindow(hwnd, Win::SW_SHOWNA);
    Win::UpdateWindow(hwnd); // makes the store

    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    std::vector<std::uint32_t> pattern = scene.pattern;
    cairo_surface_t* source =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pattern.data()),
                                            CAIRO_FORMAT_ARGB32, kSide, kSide, kSide * 4);

    double window = 0.0;
    double bare = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        Win::InvalidateRect(hwnd, nullptr, Win::FALSE);
        Win::UpdateWindow(hwnd);
        const auto t1 = std::chrono::steady_clock::now();
        PaintWithCairo(target, source, scene);
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();
        window += std::chrono::duration<double, std::micro>(t1 - t0).count();
        bare += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    // Both sides must have drawn the same: a blitted pixel and a filled one, read back.
    const Win::HDC check = Win::GetDC(hwnd);
    const Win::POINT blit = scene.blits.back();
    const Win::RECT& fill = scene.rects.back();
    const bool drawn =
        Win::GetPixel(check, blit.x + 1, blit.y) == PixelAsColour(scene.pattern[1]) &&
        Win::GetPixel(check, fill.right - 1, fill.bottom - 1) ==
            PixelAsColour(PixelAt(target, fill.right - 1, fill.bottom - 1));
    Win::ReleaseDC(hwnd, check);
    if (!drawn)
        state.SkipWithError("the window and cairo drew different pixels");
    const auto passes = static_cast<double>(state.iterations());
    state.counters["window_us"] = window / passes;
    state.counters["cairo_us"] = bare / passes;
    state.counters["ratio"] = bare > 0.0 ? window / bare : 0.0;

    cairo_surface_destroy(source);
    cairo_surface_destroy(target);
    Win::DestroyWindow(hwnd);
    Win::SelectObject(side.bitmapDc, initial);
    Win::DeleteDC(side.bitmapDc);
    Win::DeleteObject(bitmap);
    for (Win::HBRUSH brush : side.brushes)
        Win::DeleteObject(brush);
}
BENCHMARK(BM_PaintPipeline)->Repetitions(5)->Unit(benchmark::kMicrosecond);

constexpr int kPaths = 100;

// Path i: a closed outline of lines and a curve somewhere on the image.
void BuildPath(Tovik::Graphics::IDrawPath& path, int i) {
    const double x = (i * 97) % (kWidth - 120);
    const double y = (i * 61) % (kHeight - 90);
    path.Clear();
    path.MoveTo(x, y);
    path.LineTo(x + 60, y + 5);
    path.LineTo(x + 80, y + 40);
    path.CurveTo(x + 70, y + 70, x + 30, y + 80, x + 10, y + 60);
    path.LineTo(x - 5, y + 30);
    path.Close();
}

void BuildPath(cairo_t* cairo, int i) {
    const double x = (i * 97) % (kWidth - 120);
    const double y = (i * 61) % (kHeight - 90);
    cairo_new_path(cairo);
    cairo_move_to(cairo, x, y);
    cairo_line_to(cairo, x + 60, y + 5);
    cairo_line_to(cairo, x + 80, y + 40);
    cairo_curve_to(cairo, x + 70, y + 70, x + 30, y + 80, x + 10, y + 60);
    cairo_line_to(cairo, x - 5, y + 30);
    cairo_close_path(cairo);
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
        .count();
}

void BM_DrawSurfacePaths(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* surfaceCairo = cairo_create(target);
    Tovik::Graphics::CairoDrawSurface surface(surfaceCairo);
    cairo_destroy(surfaceCairo);
    cairo_t* bare = cairo_create(target);
    surface.GetSettings().SetLineWidth(2);
    cairo_set_line_width(bare, 2);

    double build[2] = {};
    double fill[2] = {};
    double stroke[2] = {};
    long fillAllocations = 0;
    long strokeAllocations = 0;
    // Each shape is drawn by one side, then by the other over the same pixels; which side goes
    // first alternates, so neither always finds the other's pixels warm in the cache.
    auto throughSurface = [&](int i) {
        auto t = Clock::now();
        BuildPath(surface.GetPath(), i);
        build[0] += Since(t);
        surface.GetSource().SetRGB(0.2, 0.4, (i % 10) / 10.0);
        long before = allocations.load(std::memory_order_relaxed);
        t = Clock::now();
        surface.FillPath();
        fill[0] += Since(t);
        fillAllocations += allocations.load(std::memory_order_relaxed) - before;
        surface.GetSource().SetRGB(0.9, 0.1, 0.1);
        before = allocations.load(std::memory_order_relaxed);
        t = Clock::now();
        surface.StrokePath();
        stroke[0] += Since(t);
        strokeAllocations += allocations.load(std::memory_order_relaxed) - before;
    };
    auto onBareCairo = [&](int i) {
        auto t = Clock::now();
        BuildPath(bare, i);
        build[1] += Since(t);
        cairo_set_source_rgb(bare, 0.2, 0.4, (i % 10) / 10.0);
        t = Clock::now();
        cairo_fill_preserve(bare);
        fill[1] += Since(t);
        cairo_set_source_rgb(bare, 0.9, 0.1, 0.1);
        t = Clock::now();
        cairo_stroke_preserve(bare);
        stroke[1] += Since(t);
    };
    for (auto _ : state) {
        for (int i = 0; i < kPaths; ++i) {
            if (i % 2 == 0) {
                throughSurface(i);
                onBareCairo(i);
            } else {
                onBareCairo(i);
                throughSurface(i);
            }
        }
        benchmark::ClobberMemory();
    }
    const double paths = static_cast<double>(state.iterations()) * kPaths;
    state.counters["build_ns"] = build[0] / paths;
    state.counters["build_cairo_ns"] = build[1] / paths;
    state.counters["build_ratio"] = build[1] > 0 ? build[0] / build[1] : 0;
    state.counters["fill_ns"] = fill[0] / paths;
    state.counters["fill_cairo_ns"] = fill[1] / paths;
    state.counters["fill_ratio"] = fill[1] > 0 ? fill[0] / fill[1] : 0;
    state.counters["stroke_ns"] = stroke[0] / paths;
    state.counters["stroke_cairo_ns"] = stroke[1] / paths;
    state.counters["stroke_ratio"] = stroke[1] > 0 ? stroke[0] / stroke[1] : 0;
    state.counters["new_per_fill"] = static_cast<double>(fillAllocations) / paths;
    state.counters["new_per_stroke"] = static_cast<double>(strokeAllocations) / paths;
    cairo_destroy(bare);
    cairo_surface_destroy(target);
}
BENCHMARK(BM_DrawSurfacePaths)->Repetitions(5)->Unit(benchmark::kMillisecond);

// The widget's content: 50 rectangles with a label each.
class CSceneGraphics : public Tovik::Graphics::C2DGraphicsBase {
public:
    explicit CSceneGraphics(const SScene& scene)
        : m_scene(&scene) {}
    void Draw(Tovik::Graphics::IDrawSurface& surface) override {
        surface.GetFont().SetFontSize(12);
        for (int i = 0; i < kShapes; ++i) {
            const Win::RECT& rect = m_scene->rects[static_cast<std::size_t>(i)];
            const Win::COLORREF colour = m_scene->colours[static_cast<std::size_t>(i)];
            surface.GetSource().SetRGB((colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                                       ((colour >> 16) & 0xFF) / 255.0);
            surface.FillRectangle(Tovik::Core::C2DRectangle(
                rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
            surface.GetSource().SetRGB(0, 0, 0);
            surface.GetPath().Clear();
            surface.GetPath().MoveTo(rect.left + 2, rect.top + 14);
            surface.GetPath().Text(Label(i).c_str());
            surface.FillPath();
        }
    }
    bool HitTest(const Tovik::Core::C2DPoint&) override { return true; }
    bool IsTransparent() override { return false; }

    static std::string Label(int i) { return "Item " + std::to_string(i); }

private:
    const SScene* m_scene;
};

class CSceneWidget : public Tovik::GUI::CWidget {
public:
    explicit CSceneWidget(const SScene& scene)
        : m_content(scene) {}
    bool CreateSystemObject(Tovik::GUI::IWidget& parent) override {
        return CreateChildWindow(parent, false, false, 0);
    }
    Tovik::Graphics::I2DGraphics* GetContentGraphics() override { return &m_content; }

private:
    CSceneGraphics m_content;
};

void DrawSceneWithCairo(cairo_surface_t* target, const SScene& scene) {
    cairo_t* cairo = cairo_create(target);
    cairo_set_font_size(cairo, 12);
    for (int i = 0; i < kShapes; ++i) {
        const Win::RECT& rect = FillSceneRectangle(cairo, scene, i);
        cairo_set_source_rgb(cairo, 0, 0, 0);
        cairo_move_to(cairo, rect.left + 2, rect.top + 14);
        cairo_text_path(cairo, CSceneGraphics::Label(i).c_str());
        cairo_fill(cairo);
    }
    cairo_destroy(cairo);
    cairo_surface_flush(target);
}

// The pixels of the full buffer moved as a paint moves them: into a 32-bit drawing shadow and
// back, then copied to the window.
void MoveBufferPixels(Win::HWND window, Tovik::Graphics::CDIBBitmap& buffer) {
    const Win::HDC hdc = Win::GetDC(window);
    const Win::HDC memory = Win::CreateCompatibleDC(hdc);
    const Win::HGDIOBJ previous = Win::SelectObject(memory, buffer.GetSystemHandle());
    if (std::unique_ptr<Tovik::Graphics::IAdaptedDrawSurface> surface{
            Tovik::Graphics::CreateAdaptedDrawSurface(memory)}) {
        surface->MarkDirty();
        surface->Detach();
    }
    Win::SelectObject(memory, previous);
    Win::DeleteDC(memory);
    Tovik::Graphics::BlitBitmap(hdc, buffer.GetSystemHandle(), {0, 0}, {0, 0}, {kWidth, kHeight});
    Win::ReleaseDC(window, hdc);
}

void BM_BufferedWidgetPaint(benchmark::State& state) {
    const SScene scene;
    Win::WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &Win::DefWindowProcW;
    windowClass.lpszClassName = "TovikBenchWidgetHost";
    Win::RegisterClassExA(&windowClass);
    const Win::HWND top =
        Win::CreateWindowExA(0, "TovikBenchWidgetHost", "", Win::WS_POPUP | Win::WS_VISIBLE, 0, 0,
                             kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    auto widget = std::make_unique<CSceneWidget>(scene);
    widget->SetDoubleBuffered(2);
    widget->SetSize({kWidth, kHeight});
    if (!widget->CreateSystemObject(*Tovik::GUI::GetWidgetOrAdapter(top))) {
        state.SkipWithError("no widget window");
        return;
    }
    const Win::HWND window = widget->GetHandle();
    Win::UpdateWindow(window);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    Tovik::Graphics::CDIBBitmap buffer({kWidth, kHeight}, 24);
    // 10 % of the area.
    const Tovik::Core::C2DRectangle part(100, 100, 253, 190);

    double full = 0.0;
    double partial = 0.0;
    double bare = 0.0;
    double conversion = 0.0;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto t = Clock::now();
        widget->Redraw(Tovik::Core::C2DRectangle(0, 0, kWidth, kHeight), false);
        Win::UpdateWindow(window);
        full += std::chrono::duration<double, std::micro>(Clock::now() - t).count();
        t = Clock::now();
        widget->Redraw(part, false);
        Win::UpdateWindow(window);
        partial += std::chrono::duration<double, std::micro>(Clock::now() - t).count();
        t = Clock::now();
        DrawSceneWithCairo(target, scene);
        benchmark::ClobberMemory();
        bare += std::chrono::duration<double, std::micro>(Clock::now() - t).count();
        t = Clock::now();
        MoveBufferPixels(window, buffer);
        conversion += std::chrono::duration<double, std::micro>(Clock::now() - t).count();
    }
    const auto passes = static_cast<double>(state.iterations());
    state.counters["full_us"] = full / passes;
    state.counters["partial_us"] = partial / passes;
    state.counters["cairo_us"] = bare / passes;
    state.counters["full_ratio"] = bare > 0.0 ? full / bare : 0.0;
    state.counters["partial_ratio"] = bare > 0.0 ? partial / bare : 0.0;
    state.counters["conversion_share"] = full > 0.0 ? conversion / full : 0.0;

    cairo_surface_destroy(target);
    widget.reset();
    Win::DestroyWindow(top);
}
BENCHMARK(BM_BufferedWidgetPaint)->Repetitions(5)->Unit(benchmark::kMicrosecond);

} // namespace
