// Skin loading, measured side by side in one run; run it pinned to two CPUs (taskset -c 2,3).
//
// BM_ReaderOverhead: the skin reader with empty handlers against a bare SAX2 parse (a default
// handler) of the same bytes, the two in turn within each iteration, one pass each. Goal: "ratio"
// at most 1.5. Template and REPEAT replays are the reader's work: "replayed" counts the elements
// they dispatch, "elements" those reaching handlers, "xml_elements" those of the bytes. Cases: a
// generated document of 50,000 elements (defined tags, variables, a template in each group) and
// the files of the synthetic skin below. The reader reads its files itself; the bare side reads
// the same files each pass.
//
// BM_ModelLoad*: a model file of 1,000 PARAMs loaded into a fresh model pre-parsed with ten names
// required (two passes, ten objects created) and without pre-parse (one pass, every object
// created), each beside a bare SAX2 parse of the same bytes with the same number of passes. No
// goal: the figures show where a model's load goes ("objects" counts every entry of the model's
// dictionary: without pre-parse "*" requires every sub-object of every parameter too).
//
// BM_SkinOpen: a skin opened in a skin widget of its own window, then painted once. Warm: a
// second widget keeps the same skin loaded and painted, so its images and fonts stay in the
// process-wide caches, as another open editor keeps them ("open_ms", goal under 100 ms). Cold:
// the keeper unloaded and the process-wide image caches emptied first, so images are decoded
// and fonts made again ("cold_ms"; the font library's own caches stay warm). "allocs" counts the
// operator new calls the loading thread makes in one warm open. The breakdown comes from a second
// load of the same skin into the same widget through a loader of the benchmark's own, whose log
// stamps the loader's step messages: pre-parse pass, build pass, linking (the model's build
// sequence), first layout (enabling the root layout), post-open (the post-open commands and the
// widget's open list) and first paint; its sum ("breakdown_ms") checks it against the widget's own
// open. "repaint_ms" is one full repaint of the loaded skin (bench/EditorRepaint.cpp's goal: under
// 1/120 s). Costs per element divide by the elements the build pass hands to handlers.
//
// "check_open_ms" is the warm open again with the script check's kept answers forgotten first, so
// its program runs ("check_runs" per open); the cold open forgets them too.
//
// The scripted test skin of the tests (tests/data/scripting/skin/scripted.timl: build-time and
// VARIABLE scripts, script files and inline scripts, script objects, actions and triggers, a
// canvas and a 3D object drawn by render scripts) against its copy with every script element and
// attribute removed (unscripted.timl, the same widgets, model and variables' values): their open,
// cold open and repaint side by side are the scripts' cost (goals as above). The phases show
// where it goes: the VARIABLE scripts in the pre-parse and build passes, the script steps in the
// links (the loader's own step messages: "script_types_ms" the object types, "script_objects_ms"
// the objects, "script_compile_ms" the module's build and the commands' compilation, with the
// script check's answers kept), the script check's run in check_open_ms above open_ms, the first
// render scripts in the first paint. BM_SkinVariableScripts times the VARIABLE scripts' part alone.
//
// BM_SkinOpenBuildTimeEngine: the warm open of BM_SkinOpen with the library's build-time script
// engine registered (as it is once the library has loaded) against no engine, in turn within each
// iteration. A skin without scripts must not pay for the engine: goal "ratio" at most 1.05.
//
// BM_ModelCollection and BM_UICollection: a collection's count set from 0 to 100 and back to 0,
// each way timed ("items_per_s" created, "shrink_ms" to delete them all). The model collection's
// items hold three parameters each, loaded with pre-parse (pre_parsed:1, the items create the
// parameters they require) and without (pre_parsed:0, every sub-object of every parameter is
// made too). The UI collection's items are a parameter and a row of a text, an image and the
// parameter's value text in a column, laid out and painted after each change.
//
// The synthetic skin: a model of 50 parameters and a column of 30 rows, each with a text and an
// image (replayed from a template), a parameter's value text and two layout cells, over a
// background image.

#include "SkinLoadWindows.h"

#include "appengine/skin/reader/BuildTimeScriptEngine.h"
#include "datamodel/capture/Collection.h"
#include "scripting/check/ScriptCheck.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace SkinLoadBench;

namespace {

void BM_ReaderOverhead(benchmark::State& state, const SReaderInput& (*input)()) {
    SPreparedReader prepared(input());
    if (!prepared.ok) {
        state.SkipWithError("the input does not read cleanly");
        return;
    }
    xercesc::DefaultHandler handler;
    double readerMs = 0.0;
    double bareMs = 0.0;
    long long readerAllocations = 0;
    long long bareAllocations = 0;
    bool swap = false;
    for (auto _ : state) {
        // Each side goes first every other iteration, so neither always finds the caches warm.
        for (int side = 0; side < 2; ++side) {
            const bool reader = (side == 0) != swap;
            const long long a0 = Allocations();
            const auto t0 = Clock::now();
            const bool ok = reader ? prepared.ReaderPass() : prepared.BarePass(handler);
            const auto t1 = Clock::now();
            (reader ? readerAllocations : bareAllocations) += Allocations() - a0;
            (reader ? readerMs : bareMs) += Milliseconds(t0, t1);
            if (!ok)
                state.SkipWithError("a pass failed");
        }
        swap = !swap;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["reader_ms"] = readerMs / n;
    state.counters["sax_ms"] = bareMs / n;
    state.counters["ratio"] = bareMs > 0.0 ? readerMs / bareMs : 0.0;
    state.counters["reader_us_per_element"] =
        readerMs * 1000.0 / n / static_cast<double>(prepared.dispatched);
    state.counters["elements"] = static_cast<double>(prepared.dispatched);
    state.counters["replayed"] = static_cast<double>(prepared.replayed);
    state.counters["xml_elements"] = static_cast<double>(prepared.xmlElements);
    state.counters["files"] = static_cast<double>(prepared.files.size());
    state.counters["reader_allocs"] = static_cast<double>(readerAllocations) / n;
    state.counters["sax_allocs"] = static_cast<double>(bareAllocations) / n;
}

constexpr int kGroups = 2500;
constexpr int kPerGroup = 18; // with the group and its template use: 20 elements in the bytes

const SReaderInput& GeneratedDocument() {
    static const SReaderInput input = [] {
        SReaderInput in;
        std::string& text = in.text;
        text = "<SKIN><TEMPLATE id=\"CAPTION\" label=\"\"><GROUP><TEXT text=\"$label$\"/>"
               "</GROUP></TEMPLATE>";
        for (int g = 0; g < kGroups; ++g) {
            text += "<GROUP id=\"g" + std::to_string(g) + "\" x=\"$margin$\" y=\"10\">";
            text += "<CAPTION label=\"Group " + std::to_string(g) + "\"/>";
            for (int i = 0; i < kPerGroup; ++i) {
                const std::string id = std::to_string(g * kPerGroup + i);
                if (i % 3 == 0)
                    text += "<BIG_KNOB id=\"k" + id + "\" param_id=\"gain" + id + "\"/>";
                else if (i % 3 == 1)
                    text += "<TEXT id=\"t" + id + "\" font_size=\"$font$\" text=\"Gain $unit$\"/>";
                else
                    text +=
                        "<KNOB id=\"n" + id + "\" width=\"40\" height=\"40\" image=\"knob.png\"/>";
            }
            text += "</GROUP>";
        }
        text += "</SKIN>";
        in.prepare = [](AppEngine::CSkinParser::CParserContext& context) {
            Containers::CNamedAttributes definition;
            definition.SetAttribute("base_type", "KNOB");
            definition.SetAttribute("width", "64");
            definition.SetAttribute("height", "64");
            context.defines.Define("BIG_KNOB", definition);
            context.variables.SetAttribute("margin", "4");
            context.variables.SetAttribute("font", "12");
            context.variables.SetAttribute("unit", "dB");
        };
        return in;
    }();
    return input;
}

// ---- The model loader

constexpr int kModelParams = 1000;
constexpr int kModelElements = kModelParams + 2; // MODEL and REQUIRED_OBJECTS

const std::string& ModelDocument() {
    static const std::string document = [] {
        std::string text = "<MODEL id=\"bench\"><REQUIRED_OBJECTS object_ids=\"";
        for (int i = 0; i < 10; ++i)
            text += (i ? ";p" : "p") + std::to_string(i * 100);
        text += "\"/>";
        for (int i = 0; i < kModelParams; ++i) {
            const std::string id = std::to_string(i);
            text += "<PARAM id=\"p" + id + "\" name=\"Param " + id +
                    "\" comment=\"A parameter\" min=\"-24\" max=\"24\" default=\"0\" "
                    "unit=\"dB\" value_format=\".2\" locked=\"never\"/>";
        }
        return text + "</MODEL>";
    }();
    return document;
}

const std::string& ModelPath() {
    static const std::string path = [] {
        const std::string file =
            (std::filesystem::temp_directory_path() / "tovik-bench-model.xml").string();
        std::ofstream(file, std::ios::binary) << ModelDocument();
        return file;
    }();
    return path;
}

void LoadModel(benchmark::State& state, bool preParse) {
    CSilentLog log;
    const std::string& path = ModelPath();
    std::size_t objects = 0;
    for (auto _ : state) {
        AppEngine::CSkinModel model(nullptr, nullptr, nullptr, &log);
        AppEngine::CSkinParser reader(&log, nullptr);
        AppEngine::CSkinModelFactory factory(&log, &reader, &model, nullptr);
        if (!factory.ParseModel(path.c_str(), preParse))
            state.SkipWithError("the load failed");
        state.PauseTiming();
        std::unique_ptr<Containers::IConstValueIterator<const char*>> names(
            model.GetObjects().CreateNamesIterator());
        std::size_t count = 0;
        for (names->First(); !names->IsEnd(); names->Next())
            ++count;
        objects = count;
        state.ResumeTiming();
    }
    const double passes = preParse ? 2.0 : 1.0;
    state.counters["us_per_element"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kModelElements * passes,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
    state.counters["objects"] = static_cast<double>(objects);
    state.counters["us_per_object"] =
        benchmark::Counter(static_cast<double>(state.iterations() * (objects ? objects : 1)),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BareModelParses(benchmark::State& state, int passes) {
    xercesc::XMLPlatformUtils::Initialize();
    xercesc::DefaultHandler handler;
    for (auto _ : state) {
        for (int pass = 0; pass < passes; ++pass)
            BareParse(handler, ModelDocument());
    }
    state.SetItemsProcessed(state.iterations() * kModelElements * passes);
}

void BM_ModelLoadPreParsed(benchmark::State& state) {
    LoadModel(state, true);
}
BENCHMARK(BM_ModelLoadPreParsed)->Unit(benchmark::kMillisecond);
void BM_BareSax2TwoPasses(benchmark::State& state) {
    BareModelParses(state, 2);
}
BENCHMARK(BM_BareSax2TwoPasses)->Unit(benchmark::kMillisecond);
void BM_ModelLoadEverything(benchmark::State& state) {
    LoadModel(state, false);
}
BENCHMARK(BM_ModelLoadEverything)->Unit(benchmark::kMillisecond);
void BM_BareSax2OnePass(benchmark::State& state) {
    BareModelParses(state, 1);
}
BENCHMARK(BM_BareSax2OnePass)->Unit(benchmark::kMillisecond);

// ---- Skins opened in a skin widget

constexpr int kSkinParams = 50;
constexpr int kSkinRows = 30;

void WritePng(const std::string& path, int width, int height, double grey) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, grey, grey, grey + 0.1);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_write_to_png(image, path.c_str());
    cairo_surface_destroy(image);
}

const SSkin& SyntheticSkin() {
    static const SSkin skin = [] {
        const std::string folder =
            (std::filesystem::temp_directory_path() / "tovik-bench-skin").string();
        std::filesystem::create_directories(folder);
        WritePng(folder + "/background.png", 400, 300, 0.2);
        WritePng(folder + "/icon.png", 16, 16, 0.6);

        std::string text = "<SKIN width=\"400\" height=\"300\" background_image=\"background.png\">"
                           "<MODEL><REQUIRED_OBJECTS object_ids=\"";
        for (int i = 0; i < kSkinParams; ++i)
            text += (i ? ";p" : "p") + std::to_string(i);
        text += "\"/>";
        for (int i = 0; i < kSkinParams; ++i)
            text += "<PARAM id=\"p" + std::to_string(i) +
                    "\" min=\"0\" max=\"10\" default=\"5\" persistent=\"true\"/>";
        text += "</MODEL><TEMPLATE id=\"LABELLED_ICON\" label=\"\"><ROW><TEXT value=\"$label$\" "
                "font_size=\"9\"/><IMAGE image=\"icon.png\"/></ROW></TEMPLATE>"
                "<COLUMN width=\"400\">";
        for (int r = 0; r < kSkinRows; ++r) {
            text += "<ROW><LABELLED_ICON label=\"Row " + std::to_string(r) +
                    "\"/><PARAM_TEXT param_id=\"p" + std::to_string(r) +
                    "\" font_size=\"9\"/><CELL width=\"90\" height=\"8\"/>"
                    "<CELL width=\"40\" height=\"8\"/></ROW>";
        }
        text += "</COLUMN></SKIN>";
        SSkin made;
        made.path = folder + "/bench.timl";
        made.width = 400;
        made.height = 300;
        std::ofstream(made.path, std::ios::binary) << text;
        return made;
    }();
    return skin;
}

const SReaderInput& SyntheticSkinFiles() {
    static const SReaderInput input = SkinFiles(SyntheticSkin());
    return input;
}

void BM_SkinOpen(benchmark::State& state, const SSkin& (*getSkin)()) {
    const SSkin& skin = getSkin();
    std::string error;
    Win::CTestDriver driver([&](const std::string& failure) { error = failure; });
    const double elements = static_cast<double>(BuildElements(skin));
    static constexpr const char* kPhaseNames[6] = {"pre_parse_ms", "build_ms",     "link_ms",
                                                   "layout_ms",    "post_open_ms", "paint_ms"};
    double phases[6] = {};
    double warm = 0.0;
    double cold = 0.0;
    double checked = 0.0;
    double repaint = 0.0;
    long long allocations = 0;
    unsigned long long checkRuns = 0;
    double scriptSteps[3] = {};
    int scriptedLoads = 0;
    {
        SSkinWindow keeper(skin);
        SSkinWindow window(skin);
        SBreakdown breakdown(window);
        if (!keeper.created || !window.created)
            error = "no widget window";
        else if (keeper.FillModel(); !keeper.Open(driver))
            error = "the skin does not load";
        for (auto _ : state) {
            if (!error.empty())
                break;
            // Warm, through the widget, then one full repaint.
            window.FillModel();
            const long long a0 = Allocations();
            const auto t0 = Clock::now();
            const bool opened = window.Open(driver);
            const auto t1 = Clock::now();
            allocations += Allocations() - a0;
            window.Repaint();
            const auto t2 = Clock::now();
            window.widget.UnloadSkin();
            warm += Milliseconds(t0, t1);
            repaint += Milliseconds(t1, t2);
            if (!opened)
                error = "the skin does not load";

            // Warm, through the stamping loader.
            if (!breakdown.Open(driver, phases))
                error = "the breakdown's load failed or a step message is missing";
            window.widget.UnloadSkin();

            // Warm but for the script check's answers: its program runs again.
            AngelScriptEngine::ClearScriptCheckCache();
            const unsigned long long runs0 = AngelScriptEngine::GetScriptCheckRunCount();
            window.FillModel();
            const auto t5 = Clock::now();
            const bool checkOpened = window.Open(driver);
            const auto t6 = Clock::now();
            checked += Milliseconds(t5, t6);
            checkRuns += AngelScriptEngine::GetScriptCheckRunCount() - runs0;
            window.widget.UnloadSkin();
            if (!checkOpened)
                error = "the skin does not load with the script check";

            // Cold: nothing of the skin left in the process-wide caches, the script check's
            // answers included.
            keeper.widget.UnloadSkin();
            GUI::GetResourcesManager().ReleaseResources(true);
            AngelScriptEngine::ClearScriptCheckCache();
            window.FillModel();
            const auto t3 = Clock::now();
            const bool coldOpened = window.Open(driver);
            const auto t4 = Clock::now();
            cold += Milliseconds(t3, t4);
            window.widget.UnloadSkin();
            keeper.FillModel();
            if (!coldOpened || !keeper.Open(driver))
                error = "the skin does not load cold";
        }
        std::copy(std::begin(breakdown.scriptSteps), std::end(breakdown.scriptSteps), scriptSteps);
        scriptedLoads = breakdown.scriptedLoads;
    }
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double n = static_cast<double>(state.iterations());
    double sum = 0.0;
    for (int i = 0; i < 6; ++i) {
        state.counters[kPhaseNames[i]] = phases[i] / n;
        sum += phases[i];
    }
    state.counters["open_ms"] = warm / n;
    state.counters["breakdown_ms"] = sum / n;
    state.counters["cold_ms"] = cold / n;
    state.counters["cold_ratio"] = warm > 0.0 ? cold / warm : 0.0;
    if (scriptedLoads > 0) {
        static constexpr const char* kScriptStepNames[3] = {"script_types_ms", "script_objects_ms",
                                                            "script_compile_ms"};
        for (int i = 0; i < 3; ++i)
            state.counters[kScriptStepNames[i]] = scriptSteps[i] / scriptedLoads;
    }
    state.counters["check_open_ms"] = checked / n;
    state.counters["check_runs"] = static_cast<double>(checkRuns) / n;
    state.counters["repaint_ms"] = repaint / n;
    state.counters["allocs"] = static_cast<double>(allocations) / n;
    state.counters["elements"] = elements;
    state.counters["us_per_element"] = warm * 1000.0 / n / elements;
    state.counters["allocs_per_element"] = static_cast<double>(allocations) / n / elements;
}

void BM_SkinOpenBuildTimeEngine(benchmark::State& state, const SSkin& (*getSkin)()) {
    const SSkin& skin = getSkin();
    std::string error;
    Win::CTestDriver driver([&](const std::string& failure) { error = failure; });
    const AppEngine::BuildTimeScriptEngineFactory registered =
        AppEngine::GetDefaultBuildTimeScriptEngineFactory();
    if (!registered)
        error = "no build-time script engine registered";
    double withEngine = 0.0;
    double withoutEngine = 0.0;
    {
        SSkinWindow keeper(skin);
        SSkinWindow window(skin);
        if (!keeper.created || !window.created)
            error = "no widget window";
        else if (keeper.FillModel(); !keeper.Open(driver))
            error = "the skin does not load";
        for (auto _ : state) {
            for (int pass = 0; pass < 2 && error.empty(); ++pass) {
                AppEngine::SetDefaultBuildTimeScriptEngineFactory(pass == 0 ? registered : nullptr);
                window.FillModel();
                const auto t0 = Clock::now();
                const bool opened = window.Open(driver);
                const auto t1 = Clock::now();
                window.widget.UnloadSkin();
                (pass == 0 ? withEngine : withoutEngine) += Milliseconds(t0, t1);
                if (!opened)
                    error = "the skin does not load";
            }
        }
    }
    AppEngine::SetDefaultBuildTimeScriptEngineFactory(registered);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = withEngine / n;
    state.counters["none_ms"] = withoutEngine / n;
    state.counters["ratio"] = withoutEngine > 0.0 ? withEngine / withoutEngine : 0.0;
}

// ---- Collections growing from 0 to 100 items and shrinking back

constexpr int kCollectionItems = 100;

// Sets the count of the collection from 0 to 100 and back, each way timed; "items_per_s" are
// the items created per second, "shrink_ms" the time to delete them all.
void GrowAndShrink(benchmark::State& state, DataModel::ICollection* collection,
                   const std::function<void()>& afterChange) {
    if (collection == nullptr) {
        state.SkipWithError("no collection");
        return;
    }
    double grow = 0.0;
    double shrink = 0.0;
    long long allocations = 0;
    for (auto _ : state) {
        const long long a0 = Allocations();
        const auto t0 = Clock::now();
        collection->SetCount(kCollectionItems);
        afterChange();
        const auto t1 = Clock::now();
        allocations += Allocations() - a0;
        const int grown = collection->GetCount();
        collection->SetCount(0);
        afterChange();
        const auto t2 = Clock::now();
        grow += Milliseconds(t0, t1);
        shrink += Milliseconds(t1, t2);
        if (grown != kCollectionItems || collection->GetCount() != 0)
            state.SkipWithError("the count did not follow");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["grow_ms"] = grow / n;
    state.counters["items_per_s"] = kCollectionItems * 1000.0 * n / grow;
    state.counters["shrink_ms"] = shrink / n;
    state.counters["allocs_per_item"] = static_cast<double>(allocations) / n / kCollectionItems;
}

// A model collection whose items hold three parameters each.
void BM_ModelCollection(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / "tovik-bench-collection.xml").string();
    std::ofstream(path, std::ios::binary)
        << "<MODEL><REQUIRED_OBJECTS object_ids=\"list.count\"/>"
           "<COLLECTION id=\"list\" count=\"0\"><REQUIRED_OBJECTS "
           "object_ids=\"$item_id$.gain;$item_id$.pan;$item_id$.mute\"/>"
           "<PARAM id=\"$item_id$.gain\" max=\"10\" default=\"$item_index$\"/>"
           "<PARAM id=\"$item_id$.pan\" min=\"-1\" max=\"1\"/>"
           "<PARAM id=\"$item_id$.mute\" max=\"1\" enum_values=\"Off;On\"/>"
           "</COLLECTION></MODEL>";
    CSilentLog log;
    AppEngine::CSkinModel model(nullptr, nullptr, nullptr, &log);
    AppEngine::CSkinParser reader(&log, nullptr);
    AppEngine::CSkinModelFactory factory(&log, &reader, &model, nullptr);
    if (!factory.ParseModel(path.c_str(), state.range(0) != 0) || log.errors != 0) {
        state.SkipWithError("the model does not load");
        return;
    }
    auto* list = model.GetObjects().GetTypedObject<DataModel::ICollection>("list", false);
    GrowAndShrink(state, list, [] {});
    if (list != nullptr) {
        list->SetCount(1);
        state.counters["item_objects"] = list->GetItem(0) && list->GetItem(0)->GetObject("gain");
        list->SetCount(0);
    }
}
BENCHMARK(BM_ModelCollection)->ArgName("pre_parsed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A skin collection whose items are a row of a text, an image and a parameter's value text
// (with the parameter in the item's model), in a column laid out after each change and painted.
void BM_UICollection(benchmark::State& state) {
    const SSkin& synthetic = SyntheticSkin(); // writes icon.png
    SSkin skin;
    skin.path = synthetic.path.substr(0, synthetic.path.rfind('/')) + "/collection.timl";
    skin.width = 400;
    skin.height = 300;
    std::ofstream(skin.path, std::ios::binary)
        << "<SKIN width=\"400\" height=\"300\"><MODEL><REQUIRED_OBJECTS "
           "object_ids=\"list.count\"/></MODEL><COLUMN><COLLECTION id=\"list\" count=\"0\">"
           "<PARAM id=\"$item_id$.gain\" max=\"10\" default=\"$item_index$\"/>"
           "<ROW><TEXT value=\"$item_id$\" font_size=\"9\"/><IMAGE image=\"icon.png\"/>"
           "<PARAM_TEXT param_id=\"$item_id$.gain\" font_size=\"9\"/></ROW>"
           "</COLLECTION></COLUMN></SKIN>";
    std::string error;
    Win::CTestDriver driver([&](const std::string& failure) { error = failure; });
    SSkinWindow window(skin);
    if (!window.created || !window.Open(driver)) {
        state.SkipWithError("the skin does not load");
        return;
    }
    GrowAndShrink(
        state,
        window.widget.GetSkinData().GetModel().GetObjects().GetTypedObject<DataModel::ICollection>(
            "list", false),
        [&] {
            driver.Pump();
            Win::UpdateWindow(window.widget.GetHandle());
        });
    if (!error.empty())
        state.SkipWithError(error.c_str());
}
BENCHMARK(BM_UICollection)->Unit(benchmark::kMillisecond);

#ifdef TOVIK_RESOURCES_BINARY_DIR
const SReaderInput& DefaultSkinFiles() {
    static const SReaderInput input = SkinFiles(WahDefaultSkin());
    return input;
}

BENCHMARK_CAPTURE(BM_ReaderOverhead, default_skin, DefaultSkinFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkinOpen, default_skin, WahDefaultSkin)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkinOpenBuildTimeEngine, default_skin, WahDefaultSkin)
    ->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(BM_ReaderOverhead, generated, GeneratedDocument)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderOverhead, synthetic_skin, SyntheticSkinFiles)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkinOpen, synthetic_skin, SyntheticSkin)->Unit(benchmark::kMillisecond);

#ifdef TOVIK_TEST_DATA_DIR
// The scripted test skin and its script-free copy, one after the other in the same run.
const SSkin& TestSkin(const char* file) {
    static SSkin skins[2];
    SSkin& skin = skins[std::strcmp(file, "scripted.timl") == 0 ? 0 : 1];
    skin.path = std::string(TOVIK_TEST_DATA_DIR) + "/scripting/skin/" + file;
    skin.width = 200;
    skin.height = 100;
    return skin;
}
const SSkin& ScriptedTestSkin() {
    return TestSkin("scripted.timl");
}
const SSkin& UnscriptedTestSkin() {
    return TestSkin("unscripted.timl");
}
BENCHMARK_CAPTURE(BM_SkinOpen, scripted_skin, ScriptedTestSkin)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkinOpen, unscripted_skin, UnscriptedTestSkin)->Unit(benchmark::kMillisecond);

// The scripted test skin's VARIABLE scripts as one open runs them: in the pre-parse and the build
// pass, the reader's build-time engine (started by every parse, with scripts or without) reads the
// include, builds its module and evaluates the two scripts. "variable_scripts_ms" is their part
// of one open.
void BM_SkinVariableScripts(benchmark::State& state) {
    const AppEngine::BuildTimeScriptEngineFactory factory =
        AppEngine::GetDefaultBuildTimeScriptEngineFactory();
    if (!factory) {
        state.SkipWithError("no build-time script engine registered");
        return;
    }
    const std::unique_ptr<AppEngine::IBuildTimeScriptEngine> engine(factory());
    CSilentLog log;
    const std::string include = std::string(TOVIK_TEST_DATA_DIR) + "/scripting/skin/build.as";
    static constexpr const char* kVariableScripts[2] = {"return Name();",
                                                        "return Twice(Name()) + 2;"};
    double scripts = 0.0;
    bool ok = true;
    for (auto _ : state) {
        for (int pass = 0; pass < 2; ++pass) {
            engine->Init(&log, true, true);
            const auto t0 = Clock::now();
            ok = engine->AddScriptFile(include.c_str(), &log) && engine->BuildModule(&log) && ok;
            for (const char* script : kVariableScripts) {
                char* value = nullptr;
                ok = engine->EvaluateToString(script, value, &log) && value != nullptr && ok;
                delete[] value;
            }
            scripts += Milliseconds(t0, Clock::now());
            engine->Shutdown();
        }
    }
    if (!ok || log.errors != 0) {
        state.SkipWithError("the VARIABLE scripts failed");
        return;
    }
    state.counters["variable_scripts_ms"] = scripts / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SkinVariableScripts)->Unit(benchmark::kMillisecond);
#endif

} // namespace
