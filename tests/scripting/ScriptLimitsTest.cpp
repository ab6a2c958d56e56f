#include "ScriptTestSupport.h"

#include "appengine/skin/model/ScriptEngine.h"
#include "scripting/engine/ScriptLimits.h"

#include <gtest/gtest.h>

#include <angelscript.h>
#include <angelscript/scriptany.h>

#include <functional>
#include <memory>
#include <regex>
#include <string>

namespace {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

// A few milliseconds and a few MiB: no test waits long.
SScriptLimits SmallLimits() {
    SScriptLimits limits;
    limits.timeBudgetMs = 30;
    limits.heapBudgetBytes = 4ll << 20;
    limits.maxCallFrames = 1000;
    return limits;
}

// The functions the hostile bodies call, in the main module of every case.
constexpr const char* kHelpers = R"(
void recurse() { recurse(); }
class Node {
    Node@ next;
    void recurse() { recurse(); }
}
// A link of about 2 KiB, so that a few MiB of chain stay quick to collect.
class Link {
    Link@ next;
    array<int> payload = array<int>(500);
}
void nest() { while (true) exec("nest();"); }
)";

// Each entry runs a statement body and answers whether its operation succeeded.
struct SEntry {
    const char* name;
    std::function<bool(CASEngine&, const std::string& body)> run;
};

const SEntry kEntries[] = {
    {"exec",
     [](CASEngine& engine, const std::string& body) {
         return engine.Exec(body);
     }},
    {"eval",
     [](CASEngine& engine, const std::string& body) {
         AngelScript::CScriptAny* any = engine.Eval(body + "\nreturn any(1);");
         if (any)
             any->Release();
         return any != nullptr;
     }},
    {"EvaluateString",
     [](CASEngine& engine, const std::string& body) {
         return Evaluate(engine, (body + "\nreturn \"done\";").c_str()) != "<failed>";
     }},
    {"fragment",
     [](CASEngine& engine, const std::string& body) {
         std::unique_ptr<IASScript> fragment(
             engine.CompileScript(body.c_str(), nullptr, "hostile", 0));
         return fragment && fragment->Execute(nullptr);
     }},
    {"global initialiser",
     [](CASEngine& engine, const std::string& body) {
         const std::string code = "int run() {\n" + body + "\nreturn 1; }\nint g = run();";
         return engine.AddScriptCode("init", code.c_str(), nullptr, 0) && engine.Build(nullptr);
     }},
};

struct SHostile {
    const char* name;
    const char* body;
    const char* message; // the start of the one message that reports the stop
    // Cases that the stack or the heap must stop get the full time, so no timeout hides them.
    bool fullTime = false;
};

const SHostile kHostile[] = {
    {"endless while", "while (true) {}", "Error: script stopped: it ran longer than 30 ms"},
    {"endless for", "for (;;) {}", "Error: script stopped: it ran longer than 30 ms"},
    {"loop in try and catch", "while (true) { try { while (true) {} } catch {} }",
     "Error: script stopped: it ran longer than 30 ms"},
    {"function recursion", "recurse();", "Exception: Stack overflow", true},
    {"method recursion", "Node n; n.recurse();", "Exception: Stack overflow", true},
    // A string's growth, or a new string, that would take more than is left: refused in the one
    // native call that asks, as an array's.
    {"string doubled", "string s = \"x\"; while (true) s += s;", "Exception: Out of memory", true},
    {"string concatenated", "string s = \"x\"; while (true) s = s + s;", "Exception: Out of memory",
     true},
    {"huge string", "string s; s.resize(1500000000);", "Exception: Out of memory", true},
    {"huge formatted number", "string s = formatFloat(1, \"\", 0, 1500000000);",
     "Exception: Out of memory", true},
    {"strings copied into an array", "string s; s.resize(1 << 20); array<string> a(100000, s);",
     "Exception: Out of memory", true},
    // The array's growth asks for a buffer past the budget in one native call: refused there.
    {"array grown", "array<int> a = {1}; while (true) a.resize(a.length() * 2);",
     "Exception: Out of memory", true},
    {"chain of objects", "Link@ h; while (true) { Link@ n = Link(); @n.next = h; @h = n; }",
     "Error: script stopped: the heap grew by more than 4 MiB while it ran", true},
    {"exec nesting itself", "nest();", "Error: script stopped: it ran longer than 30 ms"},
    // One statement whose native call would take gigabytes before the guard's next look.
    {"huge array", "array<int8> a(1500000000);", "Exception: Out of memory", true},
    {"nested arrays", "array<array<int8>> x(100, array<int8>(100000000));",
     "Exception: Out of memory", true},
    {"nested arrays of a budget's part each", "array<array<int8>> x(100, array<int8>(3000000));",
     "Exception: Out of memory", true},
};

// Every hostile body through every entry: the operation fails, one message names the stop with
// its section and row, the heap stays within twice its budget, and the engine runs the next
// script.
TEST(ScriptLimits, HostileScriptsStopThroughEveryEntry) {
    const std::regex located(R"(.* in [^ ]+\(\d+:\d+\)$)");
    for (const SEntry& entry : kEntries) {
        for (const SHostile& hostile : kHostile) {
            SCOPED_TRACE(std::string(entry.name) + ": " + hostile.name);
            CASEngine engine;
            CRecordingLog log;
            ASSERT_TRUE(engine.Init(&log, true, false));
            SScriptLimits limits = SmallLimits();
            if (hostile.fullTime)
                limits.timeBudgetMs = SScriptLimits().timeBudgetMs;
            engine.SetScriptLimits(limits);
            engine.SetMessageLog(&log);
            ASSERT_TRUE(engine.AddScriptCode("helpers", kHelpers, nullptr, 0));
            const bool isBuild = std::string(entry.name) == "global initialiser";
            if (!isBuild) {
                ASSERT_TRUE(engine.Build(nullptr));
            }

            CHeapHighWater heap;
            EXPECT_FALSE(entry.run(engine, hostile.body));
            EXPECT_LE(heap.Growth(), 2 * limits.heapBudgetBytes);

            int stops = 0;
            for (const SLogLine& line : log.lines) {
                if (line.text.rfind(hostile.message, 0) != 0)
                    continue;
                ++stops;
                EXPECT_EQ(line.type, 0);
                EXPECT_EQ(line.level, 0u);
                EXPECT_TRUE(std::regex_match(line.text, located)) << line.text;
            }
            if (!isBuild || std::string(hostile.message).rfind("Error", 0) == 0) {
                std::string all;
                for (const SLogLine& line : log.lines)
                    all += line.text + "\n";
                EXPECT_EQ(stops, 1) << all;
            }
            if (isBuild) {
                const bool reported = std::any_of(log.lines.begin(), log.lines.end(), [](auto& l) {
                    return l.text.find("Failed to initialize global variable") != std::string::npos;
                });
                EXPECT_TRUE(reported);
            }
            log.lines.clear();
            // The next script runs under the default budget: a stalled machine must not stop it.
            SScriptLimits next = SScriptLimits();
            next.maxCallFrames = SmallLimits().maxCallFrames;
            engine.SetScriptLimits(next);
            EXPECT_EQ(Evaluate(engine, "int x = 0; for (int i = 0; i < 1000; ++i) x += i; "
                                       "return \"ok\";"),
                      "ok");
            for (const SLogLine& line : log.lines)
                ADD_FAILURE() << line.text;
        }
    }
}

// The stop names the section and the row where the script was.
TEST(ScriptLimits, StopNamesSectionAndRow) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(&log, true, false));
    engine.SetScriptLimits(SmallLimits());
    std::unique_ptr<IASScript> fragment(
        engine.CompileScript("int x = 0;\nint y = 1;\nwhile (true)\n  x++;", nullptr, "hang", 10));
    ASSERT_TRUE(fragment);
    EXPECT_FALSE(fragment->Execute(&log));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(
        log.lines[0].text.rfind("Error: script stopped: it ran longer than 30 ms in hang(1", 0), 0u)
        << log.lines[0].text;
}

} // namespace

namespace {

// Compiling is not interrupted by the guard: a text longer than a skin file may be is refused by
// every compiling operation, with an error naming its section.
TEST(ScriptLimits, TextsLongerThanASkinFileAreNotCompiled) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(&log, true, false));
    engine.SetMessageLog(&log);
    const std::string longText = "int x = 0;" + std::string(9u << 20, ' ');
    EXPECT_FALSE(engine.AddScriptCode("big", longText.c_str(), nullptr, 0));
    EXPECT_EQ(
        std::unique_ptr<IASScript>(engine.CompileScript(longText.c_str(), nullptr, "frag", 0)),
        nullptr);
    EXPECT_FALSE(engine.Exec(longText));
    // A script that builds such a text and has it compiled gets a failure, not a stall.
    EXPECT_EQ(Evaluate(engine, "string s = \"int y;\"; while (s.length() < 9 << 20) s += s; "
                               "return exec(s) ? \"ran\" : \"refused\";"),
              "refused");
    ASSERT_EQ(log.lines.size(), 4u);
    const char* sections[] = {" in big(0:0)", " in frag(0:0)", " in _LocalScript_(0:0)",
                              " in _LocalScript_(0:0)"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log.lines[i].text, std::string("Error: script text longer than 8 MiB: not "
                                                 "compiled") +
                                         sections[i]);
    }
}

} // namespace

namespace {

int g_runsSeen = 0;
void NoteScriptRuns() {
    g_runsSeen = Tovik::AppEngine::CScriptRunCount::OnThisThread();
}

// Every entry's run counts as one under way on the thread while it lasts, nested runs each; the
// count is 0 again once the run has returned, also after a stop.
TEST(ScriptLimits, RunsAreCountedOnTheirThread) {
    CASEngine engine;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    engine.SetScriptLimits(SmallLimits());
    ASSERT_GE(
        engine.GetScriptEngine()->RegisterGlobalFunction(
            "void noteRuns()", AngelScript::asFUNCTION(NoteScriptRuns), AngelScript::asCALL_CDECL),
        0);
    // A nested text is checked in the check program within its run's time: the runs that end by
    // themselves get the default budget, so a busy machine cannot stop them.
    const struct {
        const char* code;
        int runs;
        bool stops;
    } cases[] = {{"noteRuns();", 1, false},
                 {"exec(\"noteRuns();\");", 2, false},
                 {R"x(eval("exec(\"noteRuns();\")");)x", 3, false},
                 {"noteRuns(); while (true) {}", 1, true}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.code);
        engine.SetScriptLimits(entry.stops ? SmallLimits() : SScriptLimits());
        g_runsSeen = 0;
        engine.Exec(entry.code);
        EXPECT_EQ(g_runsSeen, entry.runs);
        EXPECT_EQ(Tovik::AppEngine::CScriptRunCount::OnThisThread(), 0);
    }
    std::unique_ptr<IASScript> fragment(engine.CompileScript("noteRuns();", nullptr, "f", 0));
    ASSERT_TRUE(fragment && fragment->Execute(nullptr));
    EXPECT_EQ(g_runsSeen, 1);
    EXPECT_EQ(Evaluate(engine, "noteRuns(); return \"\" + 1;"), "1");
    EXPECT_EQ(g_runsSeen, 1);
}

} // namespace

namespace {

// The destructor of a script object that never ends, where the library runs it outside every run
// of the wrapper: it is stopped with one message naming its row, and the engine goes on (or goes).
TEST(ScriptLimits, DestructorsThatNeverEndAreStoppedWhereverTheLibraryRunsThem) {
    // A script class with a handle of its own type is collected; one without is not.
    constexpr const char* kLooping = "class Looping {\n"
                                     "    Looping@ self;\n"
                                     "    ~Looping() { while (true) {} }\n"
                                     "}\n"
                                     "class Plain {\n"
                                     "    ~Plain() { while (true) {} }\n"
                                     "}\n";
    const struct {
        const char* name;
        const char* globals;
        const char* row;
        std::function<void(CASEngine&)> run;
    } cases[] = {
        {"engine released", "Looping g;", "(3:",
         [](CASEngine& engine) {
             engine.Shutdown();
         }},
        {"full collection", "void Cycle() { Looping l; @l.self = l; }", "(3:",
         [](CASEngine& engine) {
             engine.Exec("Cycle();");
             engine.CollectGarbage();
         }},
        {"collection steps", "void Cycle() { Looping l; @l.self = l; }", "(3:",
         [](CASEngine& engine) {
             engine.Exec("Cycle();");
             for (int i = 0; i < 20; ++i)
                 engine.CollectGarbageStep();
         }},
        {"last handle let go by native code", "", "(6:",
         [](CASEngine& engine) {
             AngelScript::asIScriptEngine& script = *engine.GetScriptEngine();
             const int typeId = script.GetModuleByIndex(0)->GetTypeIdByDecl("Plain@");
             std::unique_ptr<IASScript> make(
                 engine.CompileExpression("return Plain();", typeId, nullptr));
             ASSERT_TRUE(make);
             void* plain = nullptr;
             ASSERT_TRUE(make->Evaluate(&plain, typeId, nullptr));
             // The context lets go of the value it returned at its next run.
             ASSERT_TRUE(engine.Exec(""));
             script.ReleaseScriptObject(plain, script.GetTypeInfoById(typeId));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingLog log;
        CASEngine engine;
        ASSERT_TRUE(engine.Init(nullptr, false, false));
        engine.SetScriptLimits(SmallLimits());
        engine.SetMessageLog(&log);
        const std::string code = std::string(kLooping) + c.globals;
        ASSERT_TRUE(engine.AddScriptCode("dtors", code.c_str(), nullptr, 0));
        ASSERT_TRUE(engine.Build(nullptr));
        c.run(engine);
        std::string all;
        for (const SLogLine& line : log.lines)
            all += line.text + "\n";
        ASSERT_EQ(log.lines.size(), 1u) << all;
        EXPECT_EQ(
            log.lines[0].text.rfind(
                std::string("Error: script stopped: it ran longer than 30 ms in dtors") + c.row, 0),
            0u)
            << all;
        log.lines.clear();
        if (engine.GetScriptEngine()) {
            EXPECT_EQ(Evaluate(engine, "return \"ok\";"), "ok");
            engine.Shutdown();
        }
        EXPECT_EQ(engine.GetScriptEngine(), nullptr);
        EXPECT_TRUE(log.lines.empty());
    }
}

// A run that its budget stopped answers its failure also when the stop came in its last native
// call, with no suspension point left before its end.
TEST(ScriptLimits, ARunStoppedInItsLastCallFails) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    engine.SetMessageLog(&log);
    ASSERT_TRUE(engine.AddScriptCode("last", "bytecode@ g_spin;\nvoid Spin() { while (true) {} }",
                                     nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    // Compiled under the default budget, so that the runs below compile nothing.
    ASSERT_TRUE(engine.Exec("@g_spin = compile(\"Spin();\");"));
    std::unique_ptr<IASScript> fragment(engine.CompileScript("exec(g_spin);", nullptr, "f", 0));
    ASSERT_TRUE(fragment);
    engine.SetScriptLimits(SmallLimits());
    // The nested run is stopped; the statement that ran it is the outer run's last.
    EXPECT_FALSE(engine.Exec("exec(g_spin);"));
    EXPECT_FALSE(fragment->Execute(nullptr));
    std::string all;
    for (const SLogLine& line : log.lines)
        all += line.text + "\n";
    ASSERT_EQ(log.lines.size(), 2u) << all;
    for (const SLogLine& line : log.lines)
        EXPECT_EQ(line.text.rfind("Error: script stopped: it ran longer than 30 ms in last(2:", 0),
                  0u)
            << all;
}

} // namespace

namespace {

// A run whose last native call took it past its deadline, with no suspension point left to stop
// it, fails through every entry as one stopped there, naming where it was.
TEST(ScriptLimits, ARunPastItsDeadlineAtItsEndFails) {
    CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    engine.SetMessageLog(&log);
    engine.SetScriptLimits(SmallLimits());
    for (const SEntry& entry : kEntries) {
        if (std::string(entry.name) == "global initialiser")
            continue;
        SCOPED_TRACE(entry.name);
        log.lines.clear();
        // The loop spaces the guard's looks: none comes as the run ends.
        EXPECT_FALSE(entry.run(engine, "for (int i = 0; i < 1000; ++i) {} system(\"sleep 0.1\");"));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].text.rfind("Error: script stopped: it ran longer than 30 ms in ", 0),
                  0u)
            << log.lines[0].text;
    }
}

} // namespace
