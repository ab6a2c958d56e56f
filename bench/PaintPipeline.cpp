// The window system's paint path against bare cairo: one full WM_PAINT of an 800 x 600 window
// (BeginPaint making the DC and its clip, 50 filled rectangles, 50 blits of a 16 x 16 32-bit
// bitmap from a memory DC, EndPaint) against cairo drawing the same shapes into an 800 x 600
// ARGB32 image with a context made for each pass. Both sides run in turn within each iteration,
// so they share the machine's state; "ratio" is the window system's time over cairo's. Goal: at
// most 1.2.

#include "win/Gdi.h"
#include "win/Messages.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <vector>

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

void PaintWithCairo(cairo_surface_t* target, cairo_surface_t* bitmap, const SScene& scene) {
    cairo_t* cairo = cairo_create(target);
    cairo_set_operator(cairo, CAIRO_OPERATOR_SOURCE);
    for (int i = 0; i < kShapes; ++i) {
        const Win::RECT& rect = scene.rects[static_cast<std::size_t>(i)];
        const Win::COLORREF colour = scene.colours[static_cast<std::size_t>(i)];
        cairo_set_source_rgb(cairo, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0,
                             ((colour >> 16) & 0xFF) / 255.0);
        cairo_rectangle(cairo, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        cairo_fill(cairo);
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

} // namespace
