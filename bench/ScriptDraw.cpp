// What drawing through the script graphics API costs: one render script of 200 path segments,
// 20 gradient fills and 10 texts, run by the script engine on a current draw surface, against
// the same IDrawSurface calls made from C++ (the floor), side by side in one run. Counters: us per
// render of each, their ratio (x_script), the heap allocations per render after the first of
// each, and the script render's share of the editor repaint goal (1/120 s).

#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/DrawSurface.h"
#include "scripting/engine/ASEngine.h"
#include "support/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

using ScriptDrawClock = std::chrono::steady_clock;
namespace ScriptDrawGfx = Tovik::Graphics;

constexpr const char* kScriptDrawModule = R"(
void render() {
    Tv::Graphics::Context@ c = Tv::Graphics::GetCurrentContext();
    Tv::Graphics::DrawPath@ p = c.path;
    c.path.Clear();
    c.source.SetRGB(0.2, 0.4, 0.6);
    c.settings.lineWidth = 1.5;
    p.MoveTo(0, 50);
    for (int i = 0; i < 200; ++i)
        p.LineTo(i, 50 + (i % 7) * 3);
    c.StrokePath();
    p.Clear();
    for (int i = 0; i < 20; ++i) {
        Tv::Graphics::GradientDrawPattern@ g = c.patterns.NewLinearGradient(i * 10, 0, i * 10 + 10, 0);
        g.AddColorStopRGB(0, 1, 0, 0);
        g.AddColorStopRGB(1, 0, 0, 1);
        g.SelectAsSource();
        p.Rectangle(i * 10, 0, 10, 20);
        c.FillPath();
        p.Clear();
    }
    c.source.SetRGB(0, 0, 0);
    c.font.SetFontSize(10);
    for (int i = 0; i < 10; ++i) {
        p.MoveTo(i * 20, 90);
        c.WriteText("Wah");
    }
    p.Clear();
}
)";

void ScriptDrawFromCpp(ScriptDrawGfx::IDrawSurface& c) {
    ScriptDrawGfx::IDrawPath& p = c.GetPath();
    p.Clear();
    c.GetSource().SetRGB(0.2, 0.4, 0.6);
    c.GetSettings().SetLineWidth(1.5);
    p.MoveTo(0, 50);
    for (int i = 0; i < 200; ++i)
        p.LineTo(i, 50 + (i % 7) * 3);
    c.StrokePath();
    p.Clear();
    for (int i = 0; i < 20; ++i) {
        std::unique_ptr<ScriptDrawGfx::IGradientDrawPattern> g(
            c.GetPatterns().NewLinearGradient(i * 10, 0, i * 10 + 10, 0));
        g->AddColorStopRGB(0, 1, 0, 0);
        g->AddColorStopRGB(1, 0, 0, 1);
        g->SelectAsSource();
        p.Rectangle(i * 10, 0, 10, 20);
        c.FillPath();
        p.Clear();
    }
    c.GetSource().SetRGB(0, 0, 0);
    c.GetFont().SetFontSize(10);
    for (int i = 0; i < 10; ++i) {
        p.MoveTo(i * 20, 90);
        c.WriteText("Wah");
    }
    p.Clear();
}

void BM_ScriptDraw(benchmark::State& state) {
    Tovik::AngelScriptEngine::CASEngine engine;
    if (!engine.Init(nullptr, true, false) || !engine.RegisterAPI("Tv::Graphics") ||
        !engine.AddScriptCode("bench", kScriptDrawModule, nullptr, 0) || !engine.Build(nullptr)) {
        state.SkipWithError("the script did not build");
        return;
    }
    std::unique_ptr<Tovik::AngelScriptEngine::IASScript> render(
        engine.CompileScript("render();", nullptr, "bench", 0));
    ScriptDrawGfx::CDIBBitmap bitmap({200, 100}, 32);
    std::unique_ptr<ScriptDrawGfx::IDrawSurface> surface(bitmap.CreateDrawSurface());
    if (!render || !surface) {
        state.SkipWithError("nothing to draw with");
        return;
    }
    ScriptDrawGfx::IDrawSurface* previous = ScriptDrawGfx::SetCurrentDrawSurface(surface.get());
    // The first render of each pays for fonts, glyphs and the script's first run.
    render->Execute(nullptr);
    ScriptDrawFromCpp(*surface);
    ScriptDrawClock::duration scriptTime{}, cppTime{};
    std::size_t scriptAllocations = 0;
    std::size_t cppAllocations = 0;
    for (auto _ : state) {
        const ScriptDrawClock::time_point start = ScriptDrawClock::now();
        {
            Tovik::Testing::CAllocationCounter counter;
            render->Execute(nullptr);
            scriptAllocations += counter.GetCount();
        }
        const ScriptDrawClock::time_point middle = ScriptDrawClock::now();
        {
            Tovik::Testing::CAllocationCounter counter;
            ScriptDrawFromCpp(*surface);
            cppAllocations += counter.GetCount();
        }
        cppTime += ScriptDrawClock::now() - middle;
        scriptTime += middle - start;
    }
    ScriptDrawGfx::SetCurrentDrawSurface(previous);
    const double runs = static_cast<double>(state.iterations());
    const double scriptUs = std::chrono::duration<double, std::micro>(scriptTime).count() / runs;
    const double cppUs = std::chrono::duration<double, std::micro>(cppTime).count() / runs;
    state.counters["us_script"] = scriptUs;
    state.counters["us_cpp"] = cppUs;
    state.counters["x_script"] = cppUs > 0 ? scriptUs / cppUs : 0;
    state.counters["allocs_script"] = static_cast<double>(scriptAllocations) / runs;
    state.counters["allocs_cpp"] = static_cast<double>(cppAllocations) / runs;
    // The editor repaints within 1/120 s.
    state.counters["share_of_repaint"] = scriptUs / (1e6 / 120.0);
}

BENCHMARK(BM_ScriptDraw);

} // namespace
