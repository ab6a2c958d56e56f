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
// operator new calls of one warm open. The breakdown comes from a second load of the same skin
// into the same widget through a loader of the benchmark's own, whose log stamps the loader's
// step messages: pre-parse pass, build pass, linking (the model's build sequence), first layout
// (enabling the root layout), post-open (the post-open commands and the widget's open list) and
// first paint; its sum ("breakdown_ms") checks it against the widget's own open. "repaint_ms" is
// one full repaint of the loaded skin (bench/EditorRepaint.cpp's goal: under 1/120 s). Costs per
// element divide by the elements the build pass hands to handlers.
//
// The synthetic skin: a model of 50 parameters and a column of 30 rows, each with a text and an
// image (replayed from a template), a parameter's value text and two layout cells, over a
// background image.

#include "SkinLoadSupport.h"

#ifdef TOVIK_RESOURCES_BINARY_DIR
#include "support/WahSkinObjects.h"
#endif

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/SkinModel.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "appengine/skinui/widget/BorrowingObject.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "core/files/Files.h"
#include "graphics/widgets/ResourcesManager.h"
#include "gui/widgets/WidgetAdapter.h"
#include "win/Driver.h"
#include "win/Gdi.h"
#include "win/Styles.h"
#include "win/Window.h"

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

// ---- The allocation counter: every form of operator new counts one call.

std::atomic<long long> SkinLoadBench::g_allocations{0};

namespace {

void* CountedAllocate(std::size_t size, std::size_t alignment, bool nothrow) {
    SkinLoadBench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0)
        size = 1;
    void* memory = nullptr;
    if (alignment <= alignof(std::max_align_t))
        memory = std::malloc(size);
    else if (posix_memalign(&memory, alignment, size) != 0)
        memory = nullptr;
    if (memory == nullptr && !nothrow)
        throw std::bad_alloc();
    return memory;
}

} // namespace

void* operator new(std::size_t size) {
    return CountedAllocate(size, 0, false);
}
void* operator new[](std::size_t size) {
    return CountedAllocate(size, 0, false);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size, 0, true);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocate(size, 0, true);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
    return CountedAllocate(size, static_cast<std::size_t>(alignment), false);
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return CountedAllocate(size, static_cast<std::size_t>(alignment), false);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return CountedAllocate(size, static_cast<std::size_t>(alignment), true);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return CountedAllocate(size, static_cast<std::size_t>(alignment), true);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(memory);
}

using namespace Tovik;
using namespace SkinLoadBench;
namespace Win = Tovik::Platform::Win;

namespace {

// ---- The reader against a bare parse

class CEmptyBegin : public AppEngine::CSkinParser::BeginHandler {
public:
    bool Execute(const Containers::IConstNamedAttributes&) override { return true; }
};
class CEmptyEnd : public AppEngine::CSkinParser::EndHandler {
public:
    bool Execute() override { return true; }
};

// Counts the elements of the bytes; otherwise a default handler.
class CCountingHandler : public xercesc::DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const xercesc::Attributes&) override {
        ++elements;
    }
    long long elements = 0;
};

void BareParse(xercesc::DefaultHandler& handler, const std::string& bytes) {
    const std::unique_ptr<xercesc::SAX2XMLReader> reader(
        xercesc::XMLReaderFactory::createXMLReader());
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()),
                                            bytes.size(), "", false);
    reader->parse(source);
}

// What one pass reads: a text, or a main file that includes the others.
struct SReaderInput {
    std::string text;
    std::string path;
    // The context each pass starts from (variables, definitions), as a loader's pass sets it.
    std::function<void(AppEngine::CSkinParser::CParserContext&)> prepare;
};

// The reader of one input: empty handlers for every tag it dispatches, the files it reads.
struct SPreparedReader {
    explicit SPreparedReader(const SReaderInput& in)
        : input(in)
        , reader(&log)
        , context(&log) {
        if (input.prepare)
            input.prepare(context);
        CCountingReader counting(&log);
        counting.SetReportUnknownTags(false);
        counting.SetContext(context);
        ok = input.text.empty() ? counting.ParseFile(input.path.c_str())
                                : counting.ParseText(input.text.c_str());
        for (const std::string& tag : counting.tags) {
            reader.RegisterBeginElementHandler(tag.c_str(), new CEmptyBegin);
            reader.RegisterEndElementHandler(tag.c_str(), new CEmptyEnd);
        }
        dispatched = counting.dispatched;
        replayed = counting.replayed;
        files = counting.files;
        if (!input.text.empty())
            files.clear();
        xercesc::XMLPlatformUtils::Initialize();
        CCountingHandler counter;
        if (input.text.empty()) {
            for (const std::string& file : files) {
                std::string bytes;
                ok = System::ReadRegularFile(file.c_str(), 64u << 20, bytes) == 0 && ok;
                BareParse(counter, bytes);
            }
        } else {
            BareParse(counter, input.text);
        }
        xmlElements = counter.elements;
        ok = ok && log.errors == 0;
    }

    bool ReaderPass() {
        reader.SetContext(context);
        return input.text.empty() ? reader.ParseFile(input.path.c_str())
                                  : reader.ParseText(input.text.c_str());
    }
    bool BarePass(xercesc::DefaultHandler& handler) {
        if (!input.text.empty()) {
            BareParse(handler, input.text);
            return true;
        }
        bool read = true;
        for (const std::string& file : files) {
            std::string bytes;
            read = System::ReadRegularFile(file.c_str(), 64u << 20, bytes) == 0 && read;
            BareParse(handler, bytes);
        }
        return read;
    }

    const SReaderInput& input;
    CSilentLog log;
    AppEngine::CSkinParser reader;
    AppEngine::CSkinParser::CParserContext context;
    std::vector<std::string> files;
    long long dispatched = 0;
    long long replayed = 0;
    long long xmlElements = 0;
    bool ok = false;
};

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

// The variables a skin's passes start with, as the skin loader's model loader sets them.
void SetLoaderVariables(AppEngine::CSkinParser::CParserContext& context) {
    CSilentLog log;
    AppEngine::CSkinModel model(nullptr, nullptr, nullptr, &log);
    AppEngine::CSkinParser reader(&log);
    AppEngine::CSkinModelFactory factory(&log, &reader, &model, nullptr);
    factory.ApplyVariablesToReader();
    const std::unique_ptr<AppEngine::CSkinParser::CParserContext> copy(
        reader.CreateContextCopy(AppEngine::CSkinParser::kCopyVariables));
    context.variables = copy->variables;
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

struct SSkin {
    std::string path;
    int width = 0;
    int height = 0;
    // Puts the objects the skin expects from its host into the widget's model (may be empty).
    std::function<void(AppEngine::CGUISkinWidget&)> fillModel;
};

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
    static const SReaderInput input = [] {
        SReaderInput in;
        in.path = SyntheticSkin().path;
        in.prepare = SetLoaderVariables;
        return in;
    }();
    return input;
}

// A skin widget in a top-level window of its own.
struct SSkinWindow {
    SSkinWindow(const SSkin& skin)
        : skin(skin) {
        top = Win::CreateWindowExA(0, "Static", "", Win::WS_POPUP | Win::WS_VISIBLE, 0, 0,
                                   skin.width, skin.height, nullptr, nullptr, nullptr, nullptr);
        widget.SetSize({skin.width, skin.height});
        widget.SetVisible(true);
        created = top != nullptr && widget.CreateSystemObject(*GUI::GetWidgetOrAdapter(top));
    }
    ~SSkinWindow() {
        widget.UnloadSkin();
        widget.DestroySystemObject();
        if (top != nullptr)
            Win::DestroyWindow(top);
    }
    void FillModel() {
        if (skin.fillModel)
            skin.fillModel(widget);
    }
    // As the editor opens it: the names the skin needs first, then the load and the first paint.
    bool Open(Win::CTestDriver& driver) {
        const bool preParsed = widget.PreParseSkinFile(skin.path.c_str()) != nullptr;
        const bool loaded = preParsed && widget.LoadSkinFile(skin.path.c_str(), 1.0);
        driver.Pump();
        Win::UpdateWindow(widget.GetHandle());
        return loaded;
    }
    // The whole skin drawn again and shown, native children included.
    void Repaint() {
        widget.Invalidate({0, 0, skin.width, skin.height});
        Win::RedrawWindow(widget.GetHandle(), nullptr, nullptr,
                          Win::RDW_INVALIDATE | Win::RDW_ALLCHILDREN | Win::RDW_UPDATENOW);
    }

    const SSkin& skin;
    Win::HWND top = nullptr;
    AppEngine::CGUISkinWidget widget;
    bool created = false;
};

// The widget's load replayed through a loader of the benchmark's own, whose log stamps the
// steps; the open list and the alive flag are set as the widget's open sets them.
struct SBreakdown {
    explicit SBreakdown(SSkinWindow& window)
        : window(window)
        , parser(&log)
        , resources(GUI::GetResourcesManager())
        , loader(&log, &parser, &window.widget, &resources, nullptr) {}

    // Adds the times of the steps (ms) to sums; false when the load failed or a step was not
    // seen.
    bool Open(Win::CTestDriver& driver, double (&sums)[6]) {
        AppEngine::CGUISkinWidget& widget = window.widget;
        window.FillModel();
        AppEngine::CGUISkinData& data = widget.GetSkinData();
        AppEngine::ISkinModel& model = data.GetModel();
        model.RemoveObject("tovikUI.widget");
        model.GetObjects().AddObject("tovikUI.widget",
                                     AppEngine::NewBorrowingObject<GUI::IWidget>(&widget), true);
        data.SetZoom(1.0);
        log.Reset();
        const char* path = window.skin.path.c_str();
        const auto t0 = Clock::now();
        bool loaded = loader.PreParseFile(path);
        loaded = loader.LoadFromFile(path, nullptr) && loaded;
        model.SetEnabled(true);
        resources.ReleaseResources(false);
        parser.ResetElementHandlers();
        loader.ResetState();
        data.GetOpenList().SetEnabled(true);
        data.GetOpenList().Execute();
        data.SetLoaded(true);
        const auto t1 = Clock::now();
        driver.Pump();
        Win::UpdateWindow(widget.GetHandle());
        const auto t2 = Clock::now();
        if (!loaded || log.errors != 0 || !log.Complete())
            return false;
        const Clock::time_point* s = log.stamps;
        sums[0] += Milliseconds(t0, s[CPhaseLog::kBuildStart]);
        sums[1] += Milliseconds(s[CPhaseLog::kBuildStart], s[CPhaseLog::kLinkStart]);
        sums[2] += Milliseconds(s[CPhaseLog::kLinkStart], s[CPhaseLog::kLinkEnd]);
        sums[3] += Milliseconds(s[CPhaseLog::kLinkEnd], s[CPhaseLog::kPostOpenStart]);
        sums[4] += Milliseconds(s[CPhaseLog::kPostOpenStart], t1);
        sums[5] += Milliseconds(t1, t2);
        return true;
    }

    SSkinWindow& window;
    CPhaseLog log;
    AppEngine::CSkinParser parser;
    GUI::CResourcesManagerProxy resources;
    AppEngine::CSkinUIFactory loader;
};

// The elements the build pass hands to handlers.
long long BuildElements(const SSkin& skin) {
    SReaderInput input;
    input.path = skin.path;
    input.prepare = SetLoaderVariables;
    const SPreparedReader prepared(input);
    return prepared.dispatched;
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
    double repaint = 0.0;
    long long allocations = 0;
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

            // Cold: nothing of the skin left in the process-wide caches.
            keeper.widget.UnloadSkin();
            GUI::GetResourcesManager().ReleaseResources(true);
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
    state.counters["repaint_ms"] = repaint / n;
    state.counters["allocs"] = static_cast<double>(allocations) / n;
    state.counters["elements"] = elements;
    state.counters["us_per_element"] = warm * 1000.0 / n / elements;
    state.counters["allocs_per_element"] = static_cast<double>(allocations) / n / elements;
}

#ifdef TOVIK_RESOURCES_BINARY_DIR
// The factory default skin as the build stages it, with stand-ins of the plug-in's objects.
const SSkin& DefaultSkin() {
    static const SSkin skin = [] {
        SSkin made;
        made.path = std::string(TOVIK_RESOURCES_BINARY_DIR) + "/Skins/default.xml";
        made.width = 800;
        made.height = 600;
        made.fillModel = [](AppEngine::CGUISkinWidget& widget) {
            WahSkinTest::AddWahStandInObjects(widget.GetSkinData().GetModel());
        };
        return made;
    }();
    return skin;
}

const SReaderInput& DefaultSkinFiles() {
    static const SReaderInput input = [] {
        SReaderInput in;
        in.path = DefaultSkin().path;
        in.prepare = SetLoaderVariables;
        return in;
    }();
    return input;
}

BENCHMARK_CAPTURE(BM_ReaderOverhead, default_skin, DefaultSkinFiles)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkinOpen, default_skin, DefaultSkin)->Unit(benchmark::kMillisecond);
#endif

BENCHMARK_CAPTURE(BM_ReaderOverhead, generated, GeneratedDocument)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ReaderOverhead, synthetic_skin, SyntheticSkinFiles)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SkinOpen, synthetic_skin, SyntheticSkin)->Unit(benchmark::kMillisecond);

} // namespace
