// A single native call is bounded by the run that made it: each one whose work grows with its
// input is linear, or weighed against the run's time left before it starts, so that no long text,
// large array or deep document holds a run far past its deadline.

#include "ScriptTestSupport.h"

#include "core/files/TempFolder.h"
#include "scripting/engine/LinearStringSearch.h"
#include "scripting/engine/ScriptLimits.h"
#include "support/SVGFixtures.h"
#include "support/UnhurriedRuns.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <signal.h>
#include <string>
#include <vector>

// Named, so that its helpers never meet those of the files batched with it.
namespace NativeCallTimeTests {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

// The run's deadline, and how far past it a call may end on a busy machine under the sanitizers
// before the call is taken for one that no deadline bounds (those take minutes).
constexpr long long kRunMs = 5000;
constexpr auto kMargin = std::chrono::seconds(20);

std::unique_ptr<CASEngine> MakeEngine(CRecordingLog& log, long long runMs = kRunMs) {
    auto engine = std::make_unique<CASEngine>();
    if (!engine->Init(&log, true, false))
        return nullptr;
    SScriptLimits limits;
    limits.timeBudgetMs = runMs;
    limits.heapBudgetBytes = 1ll << 30;
    limits.engineHeapBudgetBytes = 1ll << 30;
    engine->SetScriptLimits(limits);
    engine->SetMessageLog(&log);
    return engine;
}

// Large arguments that the walk and the rows share: a long text of markup and words, a large
// array of strings in descending order, and a deep document with many leaves.
constexpr const char* kLargeArguments = R"(
string Repeat(const string &in part, uint length) {
    string text = part;
    while (text.length() < length) text += text;
    return text;
}
string s = Repeat("<a b='c'>d e,f;g</a>\n", 2 << 20);
array<string> g_list = Descending(50000);
array<string> Descending(int count) {
    array<string> list(count);
    for (int i = 0; i < count; ++i) list[i] = formatInt(count - i, "0", 6);
    return list;
}
XmlNode@ g_deep = Deep(200, 2000);
XmlNode@ Deep(int depth, int leaves) {
    XmlNode@ top = XmlNode();
    top.name = "top";
    XmlNode@ node = top;
    for (int i = 0; i < depth; ++i) {
        XmlNode@ child = XmlNode();
        child.name = "level";
        node.childNodes.insertLast(child);
        @node = child;
    }
    for (int i = 0; i < leaves; ++i) {
        XmlNode@ leaf = XmlNode();
        leaf.name = "leaf";
        node.childNodes.insertLast(leaf);
    }
    return top;
}
)";

// Statements that call each function and method the engine has registered, with the large
// arguments where a parameter takes them: strings the long text s, arrays of strings g_list, XML
// nodes g_deep, numbers 1, handles and callbacks null otherwise. A method is called on a long
// text, a copy of the large array, the deep document, or an object made by default. Templates
// are walked through their instance of string.
class CLargeArgumentWalk {
public:
    explicit CLargeArgumentWalk(AngelScript::asIScriptEngine& engine)
        : m_engine(engine) {}

    std::vector<std::string> Calls() {
        using namespace AngelScript;
        std::vector<std::string> calls;
        for (asUINT i = 0; i < m_engine.GetGlobalFunctionCount(); ++i) {
            asIScriptFunction* function = m_engine.GetGlobalFunctionByIndex(i);
            const std::string space = function->GetNamespace();
            Add(calls, *function, (space.empty() ? "" : space + "::") + function->GetName(), "");
        }
        for (asUINT i = 0; i < m_engine.GetObjectTypeCount(); ++i) {
            asITypeInfo* type = m_engine.GetObjectTypeByIndex(i);
            if (type->GetFlags() & asOBJ_TEMPLATE)
                type =
                    m_engine.GetTypeInfoByDecl((std::string(type->GetName()) + "<string>").c_str());
            if (!type)
                continue;
            const std::string object = Object(*type);
            if (object.empty())
                continue;
            for (asUINT j = 0; j < type->GetMethodCount(); ++j) {
                asIScriptFunction* method = type->GetMethodByIndex(j);
                Add(calls, *method, std::string("o.") + method->GetName(), object);
            }
        }
        return calls;
    }

private:
    // The declaration of o, the object a method is called on; empty for a type made otherwise.
    std::string Object(AngelScript::asITypeInfo& type) {
        const std::string name = m_engine.GetTypeDeclaration(type.GetTypeId(), true);
        if (name == "string")
            return "string o = s;";
        if (name == "array<string>")
            return "array<string> o = g_list;";
        if (name == "XmlNode")
            return "XmlNode@ o = g_deep;";
        for (AngelScript::asUINT j = 0; j < type.GetFactoryCount(); ++j) {
            if (type.GetFactoryByIndex(j)->GetParamCount() == 0)
                return name + " o;";
        }
        for (AngelScript::asUINT j = 0; j < type.GetBehaviourCount(); ++j) {
            AngelScript::asEBehaviours behaviour;
            AngelScript::asIScriptFunction* function = type.GetBehaviourByIndex(j, &behaviour);
            if (behaviour == AngelScript::asBEHAVE_CONSTRUCT && function->GetParamCount() == 0)
                return name + " o;";
        }
        return {};
    }

    std::string Argument(int typeId, AngelScript::asDWORD flags, int index, std::string& declared) {
        using namespace AngelScript;
        const std::string variable = "v" + std::to_string(index);
        const bool out = flags & (asTM_OUTREF | asTM_INOUTREF);
        asITypeInfo* type = m_engine.GetTypeInfoById(typeId);
        const std::string name = type ? m_engine.GetTypeDeclaration(typeId, false) : "";
        if (!out) {
            if (typeId == asTYPEID_BOOL)
                return "false";
            if (typeId > asTYPEID_VOID && typeId <= asTYPEID_DOUBLE)
                return "1";
            if (!type || name == "string")
                return "s";
            if (type->GetFlags() & asOBJ_ENUM)
                return name + "(0)";
            if (name == "array<string>")
                return "g_list";
            if (name == "XmlNode")
                return "g_deep";
            if ((type->GetFlags() & asOBJ_FUNCDEF) || (typeId & asTYPEID_OBJHANDLE))
                return "null";
        }
        if (!type) {
            declared += "int " + variable + ";";
            return variable;
        }
        declared += std::string(m_engine.GetTypeDeclaration(typeId, true)) + " " + variable + ";";
        return variable;
    }

    void Add(std::vector<std::string>& calls, AngelScript::asIScriptFunction& function,
             const std::string& callee, const std::string& object) {
        // What waits for a message that never comes ends only at the run's deadline.
        if (callee.ends_with("Forever"))
            return;
        std::string declared = object;
        std::string arguments;
        for (AngelScript::asUINT i = 0; i < function.GetParamCount(); ++i) {
            int typeId = 0;
            AngelScript::asDWORD flags = 0;
            function.GetParam(i, &typeId, &flags);
            arguments += (i ? ", " : "") + Argument(typeId, flags, static_cast<int>(i), declared);
        }
        calls.push_back("{ " + declared + " try { " + callee + "(" + arguments + "); } catch {} }");
    }

    AngelScript::asIScriptEngine& m_engine;
};

AngelScript::asIScriptFunction* FindFunction(AngelScript::asIScriptEngine& engine,
                                             const std::string& name) {
    for (AngelScript::asUINT i = 0; i < engine.GetModuleCount(); ++i) {
        if (auto* function = engine.GetModuleByIndex(i)->GetFunctionByName(name.c_str()))
            return function;
    }
    return nullptr;
}

// Every registration called with large arguments and the budget free, each in a run of its own:
// none ends far past the run's deadline.
TEST(NativeCallTime, EveryRegistrationWithLargeArgumentsEndsNearTheRunsDeadline) {
    const Tovik::Tests::CTempFolder folder;
    CRecordingLog log;
    std::unique_ptr<CASEngine> engine = MakeEngine(log);
    ASSERT_NE(engine, nullptr);
    for (const char* group : {"Tv::Graphics", "Tv::GUI", "OpenGL"})
        ASSERT_TRUE(engine->RegisterAPI(group));
    AngelScript::asIScriptEngine& library = *engine->GetScriptEngine();
    const std::vector<std::string> calls = CLargeArgumentWalk(library).Calls();
    AngelScript::asIScriptModule* scratch =
        library.GetModule("walk", AngelScript::asGM_ALWAYS_CREATE);
    ASSERT_NE(scratch, nullptr);
    std::string walk = kLargeArguments;
    std::vector<std::string> walked;
    for (const std::string& call : calls) {
        AngelScript::asIScriptFunction* compiled = nullptr;
        if (scratch->CompileFunction(
                "walk",
                ("void f() { string s; array<string> g_list; XmlNode@ g_deep; " + call + " }")
                    .c_str(),
                0, 0, &compiled) < 0)
            continue;
        compiled->Release();
        walk += "void w" + std::to_string(walked.size()) + "() { " + call + " }\n";
        walked.push_back(call);
    }
    library.DiscardModule("walk");
    log.lines.clear();
    // Most registrations can be called as the walk writes them.
    EXPECT_GE(walked.size() * 10, calls.size() * 8);
    ASSERT_TRUE(engine->AddScriptCode("walk", walk.c_str(), nullptr, 0));
    ASSERT_TRUE(engine->Build(nullptr));
    for (std::size_t i = 0; i < walked.size(); ++i) {
        AngelScript::asIScriptFunction* call = FindFunction(library, "w" + std::to_string(i));
        ASSERT_NE(call, nullptr);
        const auto start = std::chrono::steady_clock::now();
        engine->RunCallback(*call);
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(kRunMs) + kMargin)
            << walked[i].substr(0, 300);
    }
    engine.reset();
}

// A document of nested <use> elements: a few dozen tags that draw 10^levels fills of the image.
std::string WriteNestedUses(const std::string& path, int side, int levels) {
    const std::string size = std::to_string(side);
    std::ofstream file(path);
    file << "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         << "width='" << size << "' height='" << size << "'><defs><rect id='g0' width='" << size
         << "' height='" << size << "' fill='#204080'/>";
    for (int level = 1; level <= levels; ++level) {
        file << "<g id='g" << level << "'>";
        for (int i = 0; i < 10; ++i)
            file << "<use xlink:href='#g" << level - 1 << "'/>";
        file << "</g>";
    }
    file << "</defs><use href='#g" << levels << "'/></svg>";
    return path;
}

// Native calls that took minutes on large inputs end within their run: each answers as before,
// or is refused with a message before it starts.
TEST(NativeCallTime, LongNativeCallsEndWithinTheirRun) {
    const Tovik::Tests::CTempFolder folder;
    const std::string large = WriteNestedUses(folder / "large.svg", 500, 5);
    const std::string slow = folder / "slow.svg";
    for (const auto& fixture : Tovik::Testing::SVGFixtures())
        if (std::string(fixture.name) == "morphology")
            std::ofstream(slow) << fixture.document;
    const std::string kernel = folder / "kernel.svg";
    const std::string octaves = folder / "octaves.svg";
    {
        std::ofstream file(kernel);
        file << "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'><filter id='f'>"
                "<feConvolveMatrix order='21' kernelMatrix='";
        for (int i = 0; i < 21 * 21; ++i)
            file << "1 ";
        file << "'/></filter><rect width='64' height='64' filter='url(#f)'/></svg>";
        std::ofstream(octaves)
            << "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='400'><filter "
               "id='f'><feTurbulence baseFrequency='0.05' numOctaves='1000'/></filter><rect "
               "width='400' height='400' filter='url(#f)'/></svg>";
    }
    struct SRow {
        const char* name;
        std::string body;
        const char* expected;
    };
    const SRow rows[] = {
        {"numbers sorted",
         "array<int> a(200000); for (int i = 0; i < 200000; ++i) a[i] = 200000 - i;"
         " a.sortAsc(); return '' + a[0] + ',' + a[199999];",
         "1,200000"},
        {"numbers sorted down",
         "array<double> a(200000); for (int i = 0; i < 200000; ++i) a[i] = i;"
         " a.sortDesc(1, 199999); return '' + a[0] + ',' + a[1] + ',' + a[199999];",
         "0,199999,1"},
        {"strings sorted", "array<string> a = g_list; a.sortAsc(); return a[0] + ',' + a[49999];",
         "000001,050000"},
        {"first of a long pattern",
         "string t = Repeat('a', 2 << 20); string p = Repeat('a', 1 << 20) + 'b';"
         " return '' + t.findFirst(p) + ',' + (t + 'b').findFirst(p);",
         "-1,1048576"},
        {"last of a long pattern",
         "string t = Repeat('a', 2 << 20); string p = Repeat('a', 1 << 20) + 'b';"
         " return '' + t.findLast(p) + ',' + (t + 'b').findLast(p, 1 << 30);",
         "-1,1048576"},
        {"first of a long set",
         "string t = Repeat('a', 4 << 20); string set = Repeat('b', 1 << 20);"
         " return '' + t.findFirstOf(set) + ',' + t.findFirstNotOf(t, 5);",
         "-1,-1"},
        {"last of a long set",
         "string t = Repeat('a', 4 << 20); string set = Repeat('b', 1 << 20);"
         " return '' + t.findLastOf(set) + ',' + t.findLastNotOf(t) + ',' +"
         " ('c' + t).findLastNotOf(t);",
         "-1,-1,0"},
        {"split by a long delimiter",
         "string t = Repeat('a', 2 << 20); string d = Repeat('a', 1 << 20) + 'b';"
         " return '' + t.split(d).length() + ',' + (t + 'b' + t).split(d).length();",
         "1,2"},
        // Drawn, or refused when their drawing ends the program (the renderer's own limits, a
        // kernel it aborts on) or passes the run's time: whichever, within the run.
        {"image of nested uses",
         "return Tv::Graphics::LoadImageFile('" + large + "') is null ? 'null' : 'made';", nullptr},
        {"image of a kernel the renderer cannot parse",
         "return Tv::Graphics::LoadImageFile('" + kernel + "') is null ? 'null' : 'made';", "null"},
        {"image of a thousand octaves",
         "return Tv::Graphics::LoadImageFile('" + octaves + "') is null ? 'null' : 'made';",
         nullptr},
    };
    // The rows' texts are checked by one kept program, not one started for each.
    const CScriptCheckSessionScope checks;
    CRecordingLog log;
    constexpr long long kRowsRunMs = 10000;
    std::unique_ptr<CASEngine> engine = MakeEngine(log, kRowsRunMs);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->RegisterAPI("Tv::Graphics"));
    ASSERT_TRUE(engine->AddScriptCode("large", kLargeArguments, nullptr, 0));
    ASSERT_TRUE(engine->Build(&log)) << (log.lines.empty() ? "" : log.lines[0].text);
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string body = row.body;
        std::replace(body.begin(), body.end(), '\'', '"');
        const auto start = std::chrono::steady_clock::now();
        const std::string answer = Evaluate(*engine, body.c_str());
        if (row.expected != nullptr) {
            EXPECT_EQ(answer, row.expected);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(kRowsRunMs) + kMargin);
        // A drawing that took the run's time says so, and only that.
        if (row.expected == nullptr && answer == "<failed>") {
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_NE(log.lines[0].text.find(
                          "LoadImageFile: the image takes longer to draw than the run has left"),
                      std::string::npos)
                << log.lines[0].text;
            log.lines.clear();
        }
    }
    for (const SLogLine& line : log.lines)
        ADD_FAILURE() << line.text.substr(0, 300);

    // A document whose drawing takes longer than the time the run has left is stopped when that
    // time is out, and the run told.
    log.lines.clear();
    engine = MakeEngine(log, 3000);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->RegisterAPI("Tv::Graphics"));
    const std::string slowLoad = "Tv::Graphics::LoadImageFile(\"" + slow + "\"); return \"made\";";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Evaluate(*engine, slowLoad.c_str()), "<failed>");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000) + kMargin);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].text.find(
                  "LoadImageFile: the image takes longer to draw than the run has left"),
              std::string::npos)
        << log.lines[0].text;
}

// The sorts of ours keep the add-on's order: stable, a descending sort the ascending comparison
// turned around, a NaN left where it is with the values on each side sorted apart, ranges and
// their bounds as the add-on reads them.
TEST(NativeCallTime, SortsKeepTheAddOnsOrder) {
    struct SRow {
        const char* body;
        const char* expected;
    };
    const SRow rows[] = {
        {"array<int> a = {3, -1, 2, -7, 0}; a.sortAsc();", "-7,-1,0,2,3"},
        {"array<int> a = {3, -1, 2, -7, 0}; a.sortDesc();", "3,2,0,-1,-7"},
        {"array<int> a = {5, 4, 3, 2, 1}; a.sortAsc(1, 3);", "5,2,3,4,1"},
        {"array<int> a = {5, 4, 3, 2, 1}; a.sortDesc(0, 1); a.sortAsc(4, 0);", "5,4,3,2,1"},
        {"array<uint> a = {4000000000, 1, 3000000000}; a.sortAsc();", "1,3000000000,4000000000"},
        {"array<int64> a = {4294967296, 1, -4294967296}; a.sortAsc();", "-4294967296,1,4294967296"},
        {"array<uint64> a = {18446744073709551615, 0, 4294967296}; a.sortDesc();",
         "18446744073709551615,4294967296,0"},
        {"array<int8> a = {-128, 127, 0}; a.sortAsc();", "-128,0,127"},
        {"array<uint16> a = {65535, 0, 256}; a.sortAsc();", "0,256,65535"},
        {"array<bool> a = {true, false, true}; a.sortAsc();", "false,true,true"},
        {"array<Tone> a = {Tone::high, Tone::low, Tone::mid}; a.sortAsc();", "-5,0,9"},
        // Equal values keep their order (0.0 and -0.0 compare equal), both ways.
        {"array<double> a = {0.0, 2, -0.0, 1}; a.sortAsc();", "0,-0,1,2"},
        {"array<double> a = {0.0, -1, -0.0, 1}; a.sortDesc();", "1,0,-0,-1"},
        {"array<float> a = {3, 1, NaN(), 2, 0, NaN(), -1}; a.sortAsc();", "1,3,NaN,0,2,NaN,-1"},
        {"array<double> a = {1, 3, NaN(), 0, 2}; a.sortDesc();", "3,1,NaN,2,0"},
        {"array<string> a = {'b', 'B', 'a', '', 'ab'}; a.sortAsc();", ",B,a,ab,b"},
        {"array<string> a = {'b', 'B', 'a', '', 'ab'}; a.sortDesc(1, 4);", "b,ab,a,B,"},
        {"array<int> a = {1, 2}; try { a.sortAsc(1, 2); } catch { return getExceptionInfo(); }",
         "Index out of bounds"},
        {"array<int> a = {1, 2}; try { a.sortAsc(2, 2); } catch { return getExceptionInfo(); }",
         "Index out of bounds"},
        {"array<int> a = {2, 1}; try { a.sortAsc(3000000000, 2); } catch { return "
         "getExceptionInfo(); }",
         "Index out of bounds"},
        {"array<int> a = {2, 1}; a.sortAsc(5, 1);", "2,1"},
    };
    // The rows' texts are checked by one kept program, not one started for each.
    const CScriptCheckSessionScope checks;
    CRecordingLog log;
    std::unique_ptr<CASEngine> engine = MakeEngine(log);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(
        engine->AddScriptCode("sorts",
                              "enum Tone { low = -5, mid = 0, high = 9 }\n"
                              "double NaN() { return fpFromIEEE(uint64(0x7ff8000000000000)); }\n",
                              nullptr, 0));
    ASSERT_TRUE(engine->Build(nullptr));
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.body);
        log.lines.clear();
        std::string body = std::string(row.body) +
                           " string t; for (uint i = 0; i < a.length(); ++i) t += (i > 0 ? ',' : "
                           "'') + (a[i] != a[i] ? 'NaN' : '' + a[i]); return t;";
        std::replace(body.begin(), body.end(), '\'', '"');
        EXPECT_EQ(Evaluate(*engine, body.c_str()), row.expected);
        for (const SLogLine& line : log.lines)
            ADD_FAILURE() << line.text.substr(0, 300);
    }
}

// A sort by a native opCmp (the date add-on's) has no suspension point for the run's guard: it
// looks at the run's deadline itself, and a sort stopped there leaves the array as it was.
TEST(NativeCallTime, ASortByANativeComparisonEndsWithItsRun) {
    CRecordingLog log;
    std::unique_ptr<CASEngine> engine = MakeEngine(log, Tovik::Testing::kUnhurriedRunMs);
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(engine->AddScriptCode("dates", "array<datetime> g_dates;", nullptr, 0));
    ASSERT_TRUE(engine->Build(nullptr));
    ASSERT_EQ(Evaluate(*engine, "datetime base(2000, 1, 1, 0, 0, 0); g_dates.resize(1 << 19);"
                                " for (uint i = 0; i < g_dates.length(); ++i)"
                                " g_dates[i] = base + int64(g_dates.length() - i);"
                                " return \"\" + (g_dates[0] > g_dates[1]);"),
              "true");
    SScriptLimits limits = engine->GetScriptLimits();
    limits.timeBudgetMs = 30;
    engine->SetScriptLimits(limits);
    EXPECT_EQ(Evaluate(*engine, "g_dates.sortAsc(); return \"sorted\";"), "<failed>");
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    engine->SetScriptLimits(limits);
    EXPECT_EQ(Evaluate(*engine, "return \"\" + (g_dates[0] > g_dates[1]);"), "true");
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines[0].text.find("script stopped: it ran"), std::string::npos)
        << log.lines[0].text;
}

// The searches answer as the standard library's own, over texts and patterns of few letters,
// where matches overlap and repeat, at every start.
TEST(NativeCallTime, LinearSearchesAnswerAsTheStandardLibrary) {
    std::mt19937 random(230);
    const auto text = [&](std::size_t most, int letters) {
        std::string made(random() % (most + 1), 'a');
        for (char& c : made)
            c = static_cast<char>('a' + random() % letters);
        return made;
    };
    constexpr std::size_t npos = std::string::npos;
    for (int round = 0; round < 3000; ++round) {
        const int letters = 1 + round % 3;
        const std::string haystack = text(60, letters);
        // Long patterns too, past the length compared at every place.
        const std::string pattern = round % 2 ? text(40, letters) : text(6, letters);
        for (std::size_t at : {std::size_t{0}, std::size_t{1}, haystack.size() / 2, haystack.size(),
                               haystack.size() + 1, npos}) {
            SCOPED_TRACE("'" + haystack + "' '" + pattern + "' at " + std::to_string(at));
            ASSERT_EQ(LinearFind(haystack, pattern, at), haystack.find(pattern, at));
            ASSERT_EQ(LinearFindLast(haystack, pattern, at), haystack.rfind(pattern, at));
            ASSERT_EQ(LinearFindFirstOf(haystack, pattern, at),
                      haystack.find_first_of(pattern, at));
            ASSERT_EQ(LinearFindFirstNotOf(haystack, pattern, at),
                      haystack.find_first_not_of(pattern, at));
            ASSERT_EQ(LinearFindLastOf(haystack, pattern, at), haystack.find_last_of(pattern, at));
            ASSERT_EQ(LinearFindLastNotOf(haystack, pattern, at),
                      haystack.find_last_not_of(pattern, at));
        }
    }
    // A table refused answers no match.
    const std::string pattern(64, 'a');
    EXPECT_EQ(LinearFind(pattern, pattern, 0, [](std::size_t) { return false; }), npos);
    EXPECT_EQ(LinearFind(pattern, pattern, 0, [](std::size_t) { return true; }), 0u);
}

// Only an exception that ended a comparison fails its sort, also inside a try block around the
// sort, and leaves the array as it was; an inner sort's exception fails the comparison that ran
// it, and so the outer sort. One that a comparison catches itself is the comparison's own: the
// sort goes on.
TEST(SortComparisons, OnlyAnExceptionThatEndedAComparisonFailsItsSort) {
    constexpr const char* kClasses = R"(
class Item {
    int v;
    Item(int value) { v = value; }
    // (The library would take a try block later in the function for one around the throw.)
    int opCmp(const Item &in other) const {
        if (v == 0) throw('compared');
        return Kept(v - other.v);
    }
    int Kept(int difference) const {
        try { throw('kept'); } catch {}
        return difference;
    }
}
string Order(const array<Item@> &in items) {
    array<string> parts;
    for (uint i = 0; i < items.length(); ++i)
        parts.insertLast(items[i] is null ? 'n' : formatInt(items[i].v));
    return join(parts, '');
}
array<int> g_shrunk;
)";
    struct SRow {
        const char* name;
        const char* body;
        const char* expected;
    };
    const SRow rows[] = {
        {"ending a comparison inside a try block",
         "array<int> a = {3, 1, 2}; try { a.sort(function(x, y) { throw('boom'); return x < y; });"
         " } catch { return getExceptionInfo() + a[0] + a[1] + a[2]; } return 'sorted';",
         "boom312"},
        {"ending a comparison of an inner sort",
         "array<int> a = {3, 1, 2}; try { a.sort(function(x, y) { array<int> b = {2, 1};"
         " b.sort(function(p, q) { throw('inner'); return p < q; }); return x < y; });"
         " } catch { return getExceptionInfo(); } return 'sorted';",
         "inner"},
        {"caught by the comparison itself",
         "array<int> a = {3, 1, 2, 1}; a.sort(function(x, y) { try { throw('kept'); } catch {}"
         " return x < y; }); return '' + a[0] + a[1] + a[2] + a[3];",
         "1123"},
        {"an inner sort's exception caught by the comparison",
         "array<int> a = {3, 1, 2}; a.sort(function(x, y) { array<int> b = {2, 1}; try {"
         " b.sort(function(p, q) { throw('inner'); return p < q; }); } catch {} return x > y; });"
         " return '' + a[0] + a[1] + a[2];",
         "321"},
        {"caught by the elements' opCmp",
         "array<Item@> a = {Item(3), null, Item(1), Item(2)}; a.sortAsc(); string up = Order(a);"
         " a.sortDesc(); return up + ' ' + Order(a);",
         "n123 321n"},
        {"ending the elements' opCmp",
         "array<Item@> a = {Item(3), Item(0), Item(1)}; try { a.sortAsc(); } catch {"
         " return getExceptionInfo() + Order(a); } return 'sorted';",
         "compared301"},
        {"a comparison that resizes the array",
         "g_shrunk = {3, 1, 2}; try { g_shrunk.sort(function(x, y) { g_shrunk.resize(1);"
         " return x < y; }); } catch { return getExceptionInfo() + g_shrunk.length(); }"
         " return 'sorted';",
         "array resized during its sort1"},
    };
    CRecordingLog log;
    std::unique_ptr<CASEngine> engine = MakeEngine(log);
    ASSERT_NE(engine, nullptr);
    std::string classes = kClasses;
    std::replace(classes.begin(), classes.end(), '\'', '"');
    ASSERT_TRUE(engine->AddScriptCode("items", classes.c_str(), nullptr, 0));
    ASSERT_TRUE(engine->Build(&log)) << (log.lines.empty() ? "" : log.lines[0].text);
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::string body = row.body;
        std::replace(body.begin(), body.end(), '\'', '"');
        EXPECT_EQ(Evaluate(*engine, body.c_str()), row.expected);
    }
    for (const SLogLine& line : log.lines)
        ADD_FAILURE() << line.text.substr(0, 300);
}

// Whether a process of the pid still runs the program (a pid taken again by another is not it).
bool Runs(const std::string& pid, const std::string& program) {
    std::ifstream command("/proc/" + pid + "/cmdline");
    std::string text;
    std::getline(command, text, '\0');
    return text == program;
}

// Nothing a command started outlives its return: neither what runs in the background, nor what
// left the command's group or session.
TEST(SystemCommands, NothingACommandStartedOutlivesItsReturn) {
    const Tovik::Tests::CTempFolder folder;
    const std::string pids = folder / "pids";
    struct SRow {
        const char* name;
        const char* command;
    };
    const SRow rows[] = {
        {"in the background", "sleep $HOLD & echo $! >> $PIDS"},
        {"in a session of its own", "setsid sleep $HOLD & echo $! >> $PIDS"},
        {"a daemon that left its parent",
         "setsid sh -c 'sleep $HOLD & echo $! >> $PIDS' > /dev/null & wait"},
        {"with its output kept", "sleep $HOLD & echo $! >> $PIDS; echo began"},
    };
    CRecordingLog log;
    std::unique_ptr<CASEngine> engine = MakeEngine(log, Tovik::Testing::kUnhurriedRunMs);
    ASSERT_NE(engine, nullptr);
    for (const SRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove(pids);
        std::string command = row.command;
        command.replace(command.find("$PIDS"), 5, pids);
        command = Tovik::Testing::WithHeldCommands(command);
        const std::string body = "string text; system(\"" + command + "\", text); return text;";
        const auto start = std::chrono::steady_clock::now();
        Evaluate(*engine, body.c_str());
        EXPECT_LT(std::chrono::steady_clock::now() - start,
                  std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs));
        std::ifstream written(pids);
        std::string pid;
        EXPECT_TRUE(std::getline(written, pid));
        if (pid.empty())
            continue;
        EXPECT_FALSE(Runs(pid, "sleep")) << pid;
        if (Runs(pid, "sleep"))
            kill(std::stoi(pid), SIGKILL);
    }
    for (const SLogLine& line : log.lines)
        ADD_FAILURE() << line.text.substr(0, 300);
}

} // namespace NativeCallTimeTests
