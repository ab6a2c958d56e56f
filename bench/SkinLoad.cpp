// The skin reader's overhead per pass: a generated skin of 50,000 elements in nested groups, with
// attributes holding variables and defined tags, read by the reader with empty handlers against
// a bare SAX2 parse (a default handler) of the same bytes. Goal: at most 1.5 times the bare
// parse. Items are elements, so the items/s figures give the time per element.

#include "appengine/skin/reader/SkinParser.h"
#include "core/log/MessageLog.h"

#include <benchmark/benchmark.h>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <memory>
#include <string>

using namespace Tovik;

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
    xercesc::XMLPlatformUtils::Initialize();
    const std::string& document = Document();
    xercesc::DefaultHandler handler;
    for (auto _ : state) {
        const std::unique_ptr<xercesc::SAX2XMLReader> reader(
            xercesc::XMLReaderFactory::createXMLReader());
        reader->setContentHandler(&handler);
        reader->setErrorHandler(&handler);
        const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()),
                                                document.size(), "", false);
        reader->parse(source);
    }
    state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_BareSax2Reference)->Unit(benchmark::kMillisecond);

} // namespace
