// A native call that raised answers null: whatever it made is released, so a script that catches
// the refusal leaves the context whole for the next run and the engine's release.

#include "ScriptTestSupport.h"

#include "core/files/TempFolder.h"
#include "scripting/engine/ScriptLimits.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

constexpr long long kRefusalBudget = 64ll << 20;

// Fill takes blocks of the run's budget until one is refused: what is left is less than a
// block, so any larger request of the body is refused too. Each body is tried twice.
constexpr const char* kRefusalHelpers = R"(
void Fill(array<array<int8>@>@ hold) {
    try { while (true) hold.insertLast(array<int8>(1 << 20)); } catch {}
}
string Text(uint length) {
    string text = "x";
    while (text.length() < length) text += text;
    return text;
}
)";

struct SRefusal {
    const char* name;
    const char* body;
    // What the body works on, made once before it.
    const char* setup = "";
};

const SRefusal kRefusals[] = {
    {"any of a string", "any a(s); any b(s); any c(s); any d(s);", "string s; s.resize(20 << 20);"},
    {"any in an array", "array<any@> a = {any(s), any(s), any(s), any(s)};",
     "string s; s.resize(20 << 20);"},
    {"any copying an any", "any a(s); any b(a); any c(b); any d(c);",
     "string s; s.resize(20 << 20);"},
    {"dictionary listed", "dictionary d = {{\"a\", s}, {\"b\", s}, {\"c\", s}, {\"d\", s}};",
     "string s; s.resize(20 << 20);"},
    // The keys' array holds a handle of each key: more than a block's worth of them.
    {"dictionary's keys",
     "array<array<int8>@> hold; Fill(hold); array<string>@ keys = d.getKeys();",
     "dictionary d; for (int k = 0; k < 140000; ++k) d.set(\"\" + k, k);"},
    {"xml parsed", "array<array<int8>@> hold; Fill(hold); XmlNode@ x = XmlParse(t);",
     "string t = \"<r a=\\\"\" + Text(2 << 20) + \"\\\"/>\";"},
    {"xml file parsed",
     "array<array<int8>@> hold; Fill(hold); XmlNode@ x = XmlParseFile(\"$XML\");"},
};

std::string WithXmlFile(std::string text, const std::string& mark, const std::string& value) {
    const std::size_t at = text.find(mark);
    if (at != std::string::npos)
        text.replace(at, mark.size(), value);
    return text;
}

// Each refusal caught, through native and generic calls: the run succeeds and counts both
// refusals, the next runs go on in the same context, the heap stays within twice the budget, and
// the engine's release finds nothing left.
TEST(CaughtRefusals, LeaveTheContextWholeForTheNextRunAndTheRelease) {
    const Tovik::Tests::CTempFolder folder;
    const std::string xmlFile = folder / "big.xml";
    {
        std::ofstream xml(xmlFile);
        xml << "<r a=\"" << std::string(3 << 20, 'x') << "\"/>";
    }
    for (const bool generic : {false, true}) {
        for (const SRefusal& refusal : kRefusals) {
            SCOPED_TRACE(std::string(refusal.name) + (generic ? " (generic calls)" : ""));
            auto engine = std::make_unique<CGenericCallsEngine>();
            CRecordingLog log;
            ASSERT_TRUE(generic ? engine->InitGeneric(&log, true, false)
                                : engine->Init(&log, true, false));
            SScriptLimits limits;
            limits.heapBudgetBytes = kRefusalBudget;
            limits.engineHeapBudgetBytes = 4 * kRefusalBudget;
            engine->SetScriptLimits(limits);
            engine->SetMessageLog(&log);
            ASSERT_TRUE(engine->AddScriptCode("helpers", kRefusalHelpers, nullptr, 0));
            ASSERT_TRUE(engine->Build(nullptr));
            const std::string body = WithXmlFile(refusal.body, "$XML", xmlFile);
            const std::string code = std::string(refusal.setup) +
                                     "\nint caught = 0;\n"
                                     "for (int i = 0; i < 2; ++i) { try { " +
                                     body +
                                     " } catch { if (getExceptionInfo() == \"Out of memory\") "
                                     "++caught; } }\n"
                                     "return \"\" + caught;";
            CHeapHighWater heap;
            EXPECT_EQ(Evaluate(*engine, code.c_str()), "2");
            EXPECT_EQ(Evaluate(*engine, code.c_str()), "2");
            EXPECT_LE(heap.Growth(), 2 * kRefusalBudget);
            for (const SLogLine& line : log.lines)
                ADD_FAILURE() << line.text;
            engine.reset();
        }
    }
}

} // namespace
