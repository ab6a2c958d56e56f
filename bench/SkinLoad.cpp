// The skin reader's overhead per pass: a generated skin of 50,000 elements in nested groups, with
// attributes holding variables and defined tags, read by the reader with empty handlers against
// a bare SAX2 parse (a default handler) of the same bytes. Goal: at most 1.5 times the bare
// parse. Items are elements, so the items/s figures give the time per element.
//
// The model loader's share: a model file of 1,000 PARAMs with their common attributes, loaded
// into a fresh model pre-parsed with ten names required (two passes, ten objects created) and
// without pre-parse (one pass, every object created), each beside a bare SAX2 parse of the same
// bytes with the same number of passes. No goal: the figures show where a load's time goes. The
// counters give the time per element and per object created ("objects" counts every entry of the
// model's dictionary: without pre-parse "*" requires every sub-object of every parameter too).
//
// A skin opened in the skin widget: a synthetic skin of about 200 elements (a model of 50
// parameters, a column of rows of layout cells, a background image already in the resources
// cache) opened warm in a widget of a window, then painted once. Each open is timed in parts:
// the pre-parse pass, the build pass (with the model's linking and the post-open step), and the
// first layout and paint; a bare SAX2 parse of the same bytes, twice (the passes of a load),
// gives the reader's share. Run pinned to two CPUs (taskset -c 0,1). Goal: under 100 ms per open.

#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skin/model/SkinModel.h"
#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skinui/widget/GUISkinWidget.h"
#include "core/log/MessageLog.h"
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

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace Tovik;
namespace Win = Tovik::Platform::Win;

namespace {

constexpr int kGroups = 2500;
constexpr int kPerGroup = 19; // with the group itself: 20 elements per group
constexpr int kElements = kGroups * (kPerGroup + 1);

const std::string& Document() {
    static const std::string document = [] {
        std::string text = "<SKIN>";
        for (int g = 0; g < kGroups; ++g) {
            text += "<GROUP id=\"g" + std::to_string(g) + "\" x=\"$margin$\" y=\"10\">";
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
        return text + "</SKIN>";
    }();
    return document;
}

class CSilentLog : public Core::IMessageLog {
public:
    void LogMessage(int, const char*, unsigned) override {}
};

class CEmptyBegin : public AppEngine::CSkinParser::BeginHandler {
public:
    bool Execute(const Containers::IConstNamedAttributes&) override { return true; }
};
class CEmptyEnd : public AppEngine::CSkinParser::EndHandler {
public:
    bool Execute() override { return true; }
};

// Parses the bytes with a default handler, passes times per iteration.
void BareParses(benchmark::State& state, const std::string& document, int passes, int elements) {
    xercesc::XMLPlatformUtils::Initialize();
    xercesc::DefaultHandler handler;
    for (auto _ : state) {
        for (int pass = 0; pass < passes; ++pass) {
            const std::unique_ptr<xercesc::SAX2XMLReader> reader(
                xercesc::XMLReaderFactory::createXMLReader());
            reader->setContentHandler(&handler);
            reader->setErrorHandler(&handler);
            const xercesc::MemBufInputSource source(
                reinterpret_cast<const XMLByte*>(document.data()), document.size(), "", false);
            reader->parse(source);
        }
    }
    state.SetItemsProcessed(state.iterations() * elements * passes);
}

void BM_SkinReader(benchmark::State& state) {
    CSilentLog log;
    AppEngine::CSkinParser parser(&log, nullptr);
    for (const char* tag : {"SKIN", "GROUP", "KNOB", "TEXT"}) {
        parser.RegisterBeginElementHandler(tag, new CEmptyBegin);
        parser.RegisterEndElementHandler(tag, new CEmptyEnd);
    }
    AppEngine::CSkinParser::CParserContext context(&log);
    Containers::CNamedAttributes definition;
    definition.SetAttribute("base_type", "KNOB");
    definition.SetAttribute("width", "64");
    definition.SetAttribute("height", "64");
    context.defines.Define("BIG_KNOB", definition);
    context.variables.SetAttribute("margin", "4");
    context.variables.SetAttribute("font", "12");
    context.variables.SetAttribute("unit", "dB");
    const std::string& document = Document();
    for (auto _ : state) {
        // A whole parse ends by clearing the context, as a loader's pass does.
        parser.SetContext(context);
        if (!parser.ParseText(document.c_str()))
            state.SkipWithError("the reader failed");
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_SkinReader)->Unit(benchmark::kMillisecond);

void BM_BareSax2Reference(benchmark::State& state) {
    BareParses(state, Document(), 1, kElements);
}

BENCHMARK(BM_BareSax2Reference)->Unit(benchmark::kMillisecond);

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
    BareParses(state, ModelDocument(), passes, kModelElements);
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

constexpr int kSkinParams = 50;
constexpr int kSkinRows = 30;
constexpr int kSkinCellsPerRow = 4;
// SKIN, MODEL, the parameters, REQUIRED_OBJECTS, COLUMN, the rows and their cells.
constexpr int kSkinElements = 4 + kSkinParams + kSkinRows * (1 + kSkinCellsPerRow);

std::string SkinFolder() {
    return (std::filesystem::temp_directory_path() / "tovik-bench-skin").string();
}

// The skin file and its background image; the path of the skin.
const std::string& SkinPath() {
    static const std::string path = [] {
        const std::string folder = SkinFolder();
        std::filesystem::create_directories(folder);
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, 300);
        cairo_t* cr = cairo_create(image);
        cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_write_to_png(image, (folder + "/background.png").c_str());
        cairo_surface_destroy(image);

        std::string text = "<SKIN width=\"400\" height=\"300\" background_image=\"background.png\">"
                           "<MODEL><REQUIRED_OBJECTS object_ids=\"";
        for (int i = 0; i < kSkinParams; ++i)
            text += (i ? ";p" : "p") + std::to_string(i);
        text += "\"/>";
        for (int i = 0; i < kSkinParams; ++i)
            text += "<PARAM id=\"p" + std::to_string(i) +
                    "\" min=\"0\" max=\"10\" default=\"5\" persistent=\"true\"/>";
        text += "</MODEL><COLUMN width=\"400\" height=\"300\">";
        for (int r = 0; r < kSkinRows; ++r) {
            text += "<ROW>";
            for (int c = 0; c < kSkinCellsPerRow; ++c)
                text += "<CELL width=\"90\" height=\"8\"/>";
            text += "</ROW>";
        }
        text += "</COLUMN></SKIN>";
        const std::string file = folder + "/bench.timl";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }();
    return path;
}

void BM_SkinWidgetOpen(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    std::string error;
    Win::CTestDriver driver([&](const std::string& failure) { error = failure; });
    Win::HWND top = Win::CreateWindowExA(0, "Static", "", Win::WS_POPUP | Win::WS_VISIBLE, 0, 0,
                                         400, 300, nullptr, nullptr, nullptr, nullptr);
    const std::string& path = SkinPath();
    double preParse = 0.0;
    double build = 0.0;
    double paint = 0.0;
    {
        AppEngine::CGUISkinWidget widget;
        widget.SetSize({400, 300});
        widget.SetVisible(true);
        if (!widget.CreateSystemObject(*GUI::GetWidgetOrAdapter(top)))
            error = "no widget window";
        // Warm: the image is in the resources cache, the fonts and tables are made.
        if (error.empty() && !widget.LoadSkinFile(path.c_str(), 1.0))
            error = "the skin does not load";
        widget.UnloadSkin();
        for (auto _ : state) {
            if (!error.empty())
                break;
            const auto t0 = Clock::now();
            const bool preParsed = widget.PreParseSkinFile(path.c_str()) != nullptr;
            const auto t1 = Clock::now();
            const bool loaded = widget.LoadSkinFile(path.c_str(), 1.0);
            const auto t2 = Clock::now();
            driver.Pump();
            Win::UpdateWindow(widget.GetHandle());
            const auto t3 = Clock::now();
            if (!preParsed || !loaded)
                error = "the skin does not load";
            preParse += std::chrono::duration<double, std::milli>(t1 - t0).count();
            build += std::chrono::duration<double, std::milli>(t2 - t1).count();
            paint += std::chrono::duration<double, std::milli>(t3 - t2).count();
            state.PauseTiming();
            widget.UnloadSkin();
            state.ResumeTiming();
        }
    }
    Win::DestroyWindow(top);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pre_parse_ms"] = preParse / n;
    state.counters["build_ms"] = build / n;
    state.counters["layout_paint_ms"] = paint / n;
    state.counters["us_per_element"] = (preParse + build + paint) * 1000.0 / n / kSkinElements;
    state.counters["elements"] = kSkinElements;
}
BENCHMARK(BM_SkinWidgetOpen)->Unit(benchmark::kMillisecond);

void BM_BareSax2SkinTwoPasses(benchmark::State& state) {
    std::ifstream file(SkinPath(), std::ios::binary);
    const std::string document((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
    BareParses(state, document, 2, kSkinElements);
}
BENCHMARK(BM_BareSax2SkinTwoPasses)->Unit(benchmark::kMicrosecond);

} // namespace
