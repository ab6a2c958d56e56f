// The wah's editor as a host opens it, headless, measured side by side in one run; run it pinned
// to two CPUs (taskset -c 2,3). The instances come from the library's own description through the
// recording host (tests/support/WahHost.h), the editor shows the factory default skin from the
// data folder beside the library.
//
// BM_EditorOpen: the effect GUI's view container created with the editor connected, up to the
// first full paint ("open_ms", goal under 100 ms on two cores), against the bare skin widget's
// warm open of the same skin with the plug-in's stand-in objects (bench/SkinLoad.cpp's
// BM_SkinOpen) in the same iterations ("bare_ms", "ratio"). Warm: a second instance keeps its
// editor open, so images, fonts and cursors stay in the process caches. Cold: that editor closed
// and the image caches emptied first ("cold_ms"). The breakdown of the skin's own load comes from
// the stamping loader of bench/SkinLoadWindows.h over the same skin ("pre_parse_ms", "build_ms",
// "link_ms", "layout_ms", "post_open_ms", "paint_ms"). The editor's own share ("editor_share_ms")
// comes from the steps the editor announces in its skin model's log, stamped the same way in
// one more open of each iteration: its pre-parse ("editor_pre_parse_ms"), its own objects
// (presets, zoom, skin file, actions: "editor_objects_ms") and the export of the plug-in's
// objects ("export_ms", with the "exported" objects it made). "objects" counts the editor's skin
// model (the export's proxies, the editor's own objects, the skin's), "bare_objects" the bare
// widget's with the stand-ins. "zoom_ms" is the zoom from 1 to 1.5: one reload and the host
// view's resize, up to the paint. Each iteration opens two editors in turn after the cold open:
// "first_open_ms" is the first (after the cold phase, with the keeper reopened), "open_ms" the
// second, right after the first closed; the bare peer's timed open is likewise its second in a
// row.
//
// BM_EditorNewInstance: a new instance through the recording host (effect parameters, effect
// GUI, render context) with its editor made and connected, no window, against the same with the
// plug-in core's editor maker removed, in turn within each iteration, each deleted again:
// "editor_ms" and "editor_allocs" (this thread's operator new calls; cairo's, pixman's and
// fontconfig's malloc are not seen) are the editor's share, "instance_ratio" the whole with the
// editor over the whole without.
//
// BM_EditorRepaint: a full repaint of the open editor while the pedal position and the three
// response curves move each tick (a parameter change, a rendered block, the proxies' tick),
// against the repaint of bench/EditorRepaint.cpp's scene (24-bit buffer, scale 1) in the same
// iterations: "repaint_ms" and "scene_ratio". Goal: under 1/120 s.
//
// Each benchmark first checks that its scene is what it names (the skin loaded without a message,
// every host parameter reaching the skin, the whole window painted) and reports an error instead
// of a figure when it is not.

#include "EditorSceneWindow.h"
#include "SkinLoadWindows.h"
#include "WahEditorRun.h"

#include "appengine/skin/AppObjectsDictionary.h"
#include "audio/plugin/PluginEditorMaker.h"
#include "audio/plugingui/editor/PluginGUIFactory.h"
#include "core/Command.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace SkinLoadBench;
using WahEditorBench::CWahInstance;
using WahEditorBench::SWahEditorRun;

// The editor's own steps of an open as it announces them in its skin model's log, and the
// objects the export adds to the model.
struct SEditorSteps : Tovik::Core::TIArgCommand<Runtime::IConstDynamicObjectsDictionary::Entry&> {
    enum EStep { kPreParse, kObjects, kExport, kLoad };

    void Execute(Runtime::IConstDynamicObjectsDictionary::Entry&) override {
        if (log.seen[kExport] && !log.seen[kLoad])
            ++exported;
    }

    CStepLog log{{"Building the editor's model", "Adding the editor's objects",
                  "Exporting the plug-in's objects", "Loading the editor's skin"}};
    int exported = 0;
};

// One more open of a new instance's editor whose skin model logs to the steps' log: adds the
// editor's pre-parse, its own objects and the export (ms) to sums and returns the objects the
// export made; -1 when the open failed, logged an error or a step was not seen.
int StampedEditorOpen(SWahEditorRun& run, double (&sums)[3]) {
    CWahInstance wah;
    if (wah.Editor() == nullptr)
        return -1;
    AppEngine::IAppObjectsDictionary& objects =
        wah.Editor()->GetSkinWidget().GetSkinData().GetModel().GetObjects();
    SEditorSteps steps;
    Tovik::Core::IMessageLog* const previous = objects.SetMessageLog(&steps.log);
    objects.GetObjectAddedEvent().AddListener(&steps);
    const bool opened = run.Open(wah, run.host);
    objects.GetObjectAddedEvent().RemoveListener(&steps);
    objects.SetMessageLog(previous);
    wah.Close();
    run.driver.RunFor(200);
    if (!opened || steps.log.errors != 0 || !steps.log.Complete())
        return -1;
    sums[0] += steps.log.Between(SEditorSteps::kPreParse, SEditorSteps::kObjects);
    sums[1] += steps.log.Between(SEditorSteps::kObjects, SEditorSteps::kExport);
    sums[2] += steps.log.Between(SEditorSteps::kExport, SEditorSteps::kLoad);
    return steps.exported;
}

void BM_EditorOpen(benchmark::State& state) {
    SWahEditorRun run;
    static constexpr const char* kPhaseNames[6] = {"pre_parse_ms", "build_ms",     "link_ms",
                                                   "layout_ms",    "post_open_ms", "paint_ms"};
    double phases[6] = {};
    double warm = 0.0;
    double bare = 0.0;
    double cold = 0.0;
    double zoom = 0.0;
    double firstOpen = 0.0;
    double objects = 0.0;
    double bareObjects = 0.0;
    double editorSteps[3] = {};
    int exported = 0;
    {
        const Win::HWND keeperHost = WahHost::CreateHostWindow();
        auto keeper = std::make_unique<CWahInstance>();
        SSkinWindow window(WahDefaultSkin());
        SBreakdown breakdown(window);
        if (!window.created)
            run.Fail("no widget window");
        if (!run.Open(*keeper, keeperHost))
            run.Fail("the editor does not open");
        else
            run.CheckEditor(*keeper, 800, 600);
        if (run.error.empty())
            objects = SWahEditorRun::ModelObjects(keeper->Editor()->GetSkinWidget());
        run.driver.RunFor(200);
        for (auto _ : state) {
            if (!run.error.empty())
                break;
            // Warm, through the effect GUI, then the zoom.
            {
                CWahInstance wah;
                const auto t0 = Clock::now();
                const bool opened = run.Open(wah, run.host);
                const auto t1 = Clock::now();
                if (!opened) {
                    run.Fail("the editor does not open");
                    break;
                }
                wah.Editor()->SetZoomPercent(150);
                run.driver.Pump();
                Win::UpdateWindow(wah.Editor()->GetWindowHandle());
                const auto t2 = Clock::now();
                firstOpen += Milliseconds(t0, t1);
                zoom += Milliseconds(t1, t2);
                if (wah.Container()->Sizes().empty() ||
                    wah.Container()->Sizes().back().horz != 1200.0f)
                    run.Fail("the zoom did not resize the host's view");
                // The zoom is the instance's own setting, but stays out of the next open.
                wah.Editor()->SetZoomPercent(100);
                run.driver.Pump();
                wah.Close();
                // What the closed editor left to its thread runs before the next open.
                run.driver.RunFor(200);
            }
            // The next instance's editor opened right after another closed: the warm open.
            {
                CWahInstance wah;
                const auto t0 = Clock::now();
                if (!run.Open(wah, run.host))
                    run.Fail("the editor does not open again");
                warm += Milliseconds(t0, Clock::now());
                wah.Close();
                run.driver.RunFor(200);
            }

            // The editor's own steps, stamped in an open of their own.
            exported = StampedEditorOpen(run, editorSteps);
            if (exported < 0)
                run.Fail("the stamped editor open failed or an editor step is missing");

            // The bare skin widget's warm open of the same skin. The first open after an editor
            // closed takes several times longer (what the editor's close released is made again),
            // so the peer's timed open is its second, as the editor's follows the keeper's.
            window.FillModel();
            if (!window.Open(run.driver))
                run.Fail("the bare skin does not load");
            window.widget.UnloadSkin();
            window.FillModel();
            const auto t3 = Clock::now();
            const bool bareOpened = window.Open(run.driver);
            const auto t4 = Clock::now();
            bare += Milliseconds(t3, t4);
            bareObjects = SWahEditorRun::ModelObjects(window.widget);
            window.widget.UnloadSkin();
            if (!bareOpened)
                run.Fail("the bare skin does not load");
            if (!breakdown.Open(run.driver, phases))
                run.Fail("the breakdown's load failed or a step message is missing");
            window.widget.UnloadSkin();

            // Cold: the keeping editor closed and the process-wide image caches emptied.
            keeper.reset();
            run.driver.RunFor(200);
            GUI::GetResourcesManager().ReleaseResources(true);
            {
                CWahInstance wah;
                const auto t5 = Clock::now();
                const bool opened = run.Open(wah, run.host);
                const auto t6 = Clock::now();
                cold += Milliseconds(t5, t6);
                if (!opened)
                    run.Fail("the editor does not open cold");
            }
            run.driver.RunFor(200);
            keeper = std::make_unique<CWahInstance>();
            if (!run.Open(*keeper, keeperHost))
                run.Fail("the keeping editor does not open again");
            // What the keeper's open left to its thread runs before the next timed open.
            run.driver.RunFor(200);
            run.CheckMessages();
        }
        keeper.reset();
        Win::DestroyWindow(keeperHost);
    }
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    const double n = static_cast<double>(state.iterations());
    for (int i = 0; i < 6; ++i)
        state.counters[kPhaseNames[i]] = phases[i] / n;
    state.counters["open_ms"] = warm / n;
    state.counters["bare_ms"] = bare / n;
    state.counters["ratio"] = bare > 0.0 ? warm / bare : 0.0;
    state.counters["editor_pre_parse_ms"] = editorSteps[0] / n;
    state.counters["editor_objects_ms"] = editorSteps[1] / n;
    state.counters["export_ms"] = editorSteps[2] / n;
    state.counters["editor_share_ms"] = (editorSteps[0] + editorSteps[1] + editorSteps[2]) / n;
    state.counters["exported"] = exported;
    state.counters["cold_ms"] = cold / n;
    state.counters["zoom_ms"] = zoom / n;
    state.counters["first_open_ms"] = firstOpen / n;
    state.counters["objects"] = objects;
    state.counters["bare_objects"] = bareObjects;
}
BENCHMARK(BM_EditorOpen)->Iterations(6)->Unit(benchmark::kMillisecond);

void BM_EditorNewInstance(benchmark::State& state) {
    SWahEditorRun run;
    {
        CWahInstance probe;
        if (probe.Editor() == nullptr)
            run.Fail("the instance has no editor");
    }
    double withEditor = 0.0;
    double without = 0.0;
    long long allocationsWith = 0;
    long long allocationsWithout = 0;
    for (auto _ : state) {
        if (!run.error.empty())
            break;
        long long a0 = Allocations();
        auto t0 = Clock::now();
        {
            CWahInstance wah;
            benchmark::DoNotOptimize(wah.Editor());
        }
        auto t1 = Clock::now();
        allocationsWith += Allocations() - a0;
        withEditor += Milliseconds(t0, t1);

        Tovik::Audio::Plugin::SetPluginEditorMaker(nullptr);
        a0 = Allocations();
        t0 = Clock::now();
        {
            CWahInstance wah;
            if (wah.Editor() != nullptr)
                run.Fail("an editor was made without the maker");
        }
        t1 = Clock::now();
        allocationsWithout += Allocations() - a0;
        without += Milliseconds(t0, t1);
        Tovik::Audio::Plugin::SetPluginEditorMaker(&Tovik::Audio::Plugin::CreatePluginGUI);
        run.driver.Pump();
    }
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["instance_ms"] = without / n;
    state.counters["editor_ms"] = (withEditor - without) / n;
    state.counters["instance_allocs"] = static_cast<double>(allocationsWithout) / n;
    state.counters["editor_allocs"] = static_cast<double>(allocationsWith - allocationsWithout) / n;
    state.counters["instance_ratio"] = without > 0.0 ? withEditor / without : 0.0;
}
BENCHMARK(BM_EditorNewInstance)->Unit(benchmark::kMillisecond);

void BM_EditorRepaint(benchmark::State& state) {
    SWahEditorRun run;
    CWahInstance wah;
    EditorScene::SEditor scene(EditorScene::kWidth, EditorScene::kHeight, 2);
    if (!scene.created)
        run.Fail("no scene window");
    run.OpenChecked(wah);
    // "Position" of the wah, as the host and the skin number it.
    constexpr int kPositionInput = 3;
    const std::vector<std::string> ids = wah.ParameterIDs();
    if (ids.size() <= kPositionInput)
        run.Fail("no position parameter");
    const auto* pedal = run.error.empty()
                            ? WahHost::SkinObject<Tovik::DataModel::IConstCaptureParam>(
                                  *wah.Editor(), "dsp.private_output0")
                            : nullptr;
    double editorMs = 0.0;
    double sceneMs = 0.0;
    int pedalMoves = 0;
    int tick = 0;
    for (auto _ : state) {
        if (!run.error.empty())
            break;
        // The pedal sweeps; its position and the response curves follow at the next tick.
        const double before = pedal->GetValue();
        wah.Parameters().SetParameterNormalizedValue(ids[kPositionInput].c_str(),
                                                     (tick++ % 2) == 0 ? 0.1 : 0.9);
        // One tick of the proxies (50 ms) and the blocks a host renders meanwhile.
        wah.Render(9);
        run.driver.RunFor(50);
        pedalMoves += pedal->GetValue() != before ? 1 : 0;
        const auto t0 = Clock::now();
        SWahEditorRun::Repaint(wah);
        const auto t1 = Clock::now();
        scene.Repaint();
        const auto t2 = Clock::now();
        editorMs += Milliseconds(t0, t1);
        sceneMs += Milliseconds(t1, t2);
    }
    if (run.error.empty() && pedalMoves * 2 < static_cast<int>(state.iterations()))
        run.Fail("the pedal position did not follow the parameter");
    run.CheckMessages();
    if (!run.error.empty()) {
        state.SkipWithError(run.error.c_str());
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["repaint_ms"] = editorMs / n;
    state.counters["scene_ms"] = sceneMs / n;
    state.counters["scene_ratio"] = sceneMs > 0.0 ? editorMs / sceneMs : 0.0;
}
BENCHMARK(BM_EditorRepaint)->Unit(benchmark::kMillisecond);

} // namespace
