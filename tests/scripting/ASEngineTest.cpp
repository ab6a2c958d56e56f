/*
 * Drives CASEngine the way a host program does: it compiles and runs script text, routes messages
 * to logs, registers API groups, restarts the engine and collects garbage. The fixture gives each
 * test a newly initialised engine with one built module holding the globals g and depth. Tests
 * change those globals through Exec and read them back as strings through Evaluate, so both calls
 * must reach the same module. The current message log is engine state shared by all calls, so a
 * test that installs a local log takes it out again at its end.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <angelscript.h>
#include <angelscript/scriptany.h>

#include <memory>

namespace {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

class ScriptEngine : public TKeptChecksSuite<> {
protected:
    void SetUp() override {
        // The second argument decides automatic garbage collection and the third the JIT
        // instructions, as the engine properties checked after the second Init below show.
        ASSERT_TRUE(engine.Init(nullptr, true, false));
        ASSERT_TRUE(engine.AddScriptCode("globals", "int g = 1; int depth = 0;", nullptr, 0));
        ASSERT_TRUE(engine.Build(nullptr));
    }
    CASEngine engine;
};

// CScriptAny is reference counted, so the owning pointer must give up its reference with Release;
// a plain delete would bypass the count.
struct SAnyRelease {
    void operator()(AngelScript::CScriptAny* any) const { any->Release(); }
};
using AnyPtr = std::unique_ptr<AngelScript::CScriptAny, SAnyRelease>;

TEST_F(ScriptEngine, EvalWrapsTextsAsExpressions) {
    struct SCase {
        const char* text;
        bool gives3;
        std::size_t errors;
    };
    // All the passing texts give 3: "1+2" is wrapped as an expression, and g is 1 in the fixture's
    // module, so g + 2 is 3 as well. The errors column is a flag, not a count.
    const SCase cases[] = {
        {"1+2", true, 0},
        {"1+2;", true, 0},
        {"1+2; ", false, 1}, // a ';' followed by anything stays and breaks the wrapping
        {"int returned = 3; return any(returned);", true, 0}, // "return" used unchanged
        {"return any(g + 2);", true, 0},
        {"int myreturnValue = 3; any a(myreturnValue);", false, 1}, // no return statement
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.text);
        CRecordingLog log;
        engine.SetMessageLog(&log);
        AnyPtr any(engine.Eval(entry.text));
        // Detached before the assertions, because a fatal one leaves the test at once and the log
        // dies with this iteration.
        engine.SetMessageLog(nullptr);
        ASSERT_EQ(any != nullptr, entry.gives3);
        if (any) {
            AngelScript::asINT64 value = 0;
            EXPECT_TRUE(any->Retrieve(value));
            EXPECT_EQ(value, 3);
        }
        std::size_t errors = 0;
        for (const SLogLine& line : log.lines)
            errors += line.type == 0 && line.text.starts_with("Error: ");
        // One bad text may produce several error lines, so the count is reduced to 0 or 1 before
        // it is compared.
        EXPECT_EQ(errors > 0 ? 1u : 0u, entry.errors);
    }
}

TEST_F(ScriptEngine, ExecNestsInTheRunningContextUpToTheLibraryBound) {
    // Every level runs the next one through exec from inside the running script.
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    // The second Init dropped the fixture's module, so g and depth can be declared again here.
    ASSERT_TRUE(engine.AddScriptCode("nest",
                                     R"(int g = 1; int depth = 0; bool inner = true;
           void nest() { depth++; if (!exec("nest();")) inner = false; })",
                                     nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    EXPECT_TRUE(engine.Exec("nest(); g = 5;"));
    // depth counts the nest() calls that started: 100. The exec that could go no deeper returned
    // false and cleared inner, yet the outermost run still went on to g = 5.
    EXPECT_EQ(Evaluate(engine, R"(return depth + "," + inner + "," + g;)"), "100,false,5");
    // The context is whole again after the deepest run gave up.
    EXPECT_TRUE(engine.Exec("g = 6;"));
    EXPECT_EQ(Evaluate(engine, R"(return "" + g;)"), "6");
}

TEST_F(ScriptEngine, MessagesBecomeLogLines) {
    CRecordingLog log;
    engine.SetMessageLog(&log);
    AngelScript::asIScriptEngine* script = engine.GetScriptEngine();
    script->WriteMessage("a.as", 12, 5, AngelScript::asMSGTYPE_ERROR, "bad");
    script->WriteMessage("b.as", 1, 2, AngelScript::asMSGTYPE_WARNING, "odd");
    script->WriteMessage("", 0, 0, AngelScript::asMSGTYPE_INFORMATION, "note");
    // A null message is accepted and logged as "Unknown Error" with the information type, 2.
    CASEngine::OnScriptMessage(nullptr, &engine);
    EXPECT_FALSE(engine.Exec("int[] a; a[3] = 1;"));
    engine.SetMessageLog(nullptr);
    // With no log set, this message and the exception of the next run go nowhere, which is why
    // five lines are expected below and not seven.
    script->WriteMessage("a.as", 1, 1, AngelScript::asMSGTYPE_ERROR, "dropped");
    EXPECT_FALSE(engine.Exec("int[] a; a[3] = 1;"));

    // Must be fatal: the loop below indexes expected by the log's size. The exception's column 10
    // is where a[3] begins in the executed text.
    ASSERT_EQ(log.lines.size(), 5u);
    const SLogLine expected[] = {
        {0, "Error: bad in a.as(12:5)", 0},
        {1, "Warning: odd in b.as(1:2)", 0},
        {2, "note", 0},
        {2, "Unknown Error", 0},
        {0, "Exception: Index out of bounds in _LocalScript_(1:10)", 0},
    };
    for (std::size_t i = 0; i < log.lines.size(); ++i) {
        EXPECT_EQ(log.lines[i].type, expected[i].type) << i;
        EXPECT_EQ(log.lines[i].text, expected[i].text) << i;
        EXPECT_EQ(log.lines[i].level, 0u) << i;
    }
}

TEST_F(ScriptEngine, AGivenLogIsCurrentForTheCallOnly) {
    CRecordingLog standing;
    CRecordingLog given;
    engine.SetMessageLog(&standing);
    std::unique_ptr<IASScript> fragment(engine.CompileScript(R"(print("in");)", &given, "", 0));
    ASSERT_TRUE(fragment);
    EXPECT_TRUE(fragment->Execute(&given));
    // With a null log the fragment prints to the standing one, so "in" lands once in each log.
    EXPECT_TRUE(fragment->Execute(nullptr));
    EXPECT_EQ(engine.CompileScript("x(", &given, "", 0), nullptr);
    EXPECT_EQ(engine.GetMessageLog(), &standing);
    ASSERT_EQ(standing.lines.size(), 1u);
    EXPECT_EQ(standing.lines[0].text, "in");
    ASSERT_GE(given.lines.size(), 2u);
    EXPECT_EQ(given.lines[0].text, "in");
    EXPECT_TRUE(given.lines[1].text.starts_with("Error: "));
    engine.SetMessageLog(nullptr);
}

TEST_F(ScriptEngine, FragmentsReportLinesOfTheirSection) {
    struct SCase {
        const char* section;
        int line;
        const char* where;
    };
    // The line given is the number of lines before the fragment: with 10, an error in its first
    // line is reported at 11. A null and an empty section name both fall back to _LocalScript_.
    const SCase cases[] = {
        {nullptr, 0, " in _LocalScript_(1:"},
        {"", 0, " in _LocalScript_(1:"},
        {"page.xml", 10, " in page.xml(11:"},
    };
    for (const SCase& entry : cases) {
        CRecordingLog log;
        EXPECT_EQ(engine.CompileScript("undefinedName = 1;", &log, entry.section, entry.line),
                  nullptr);
        ASSERT_FALSE(log.lines.empty());
        EXPECT_NE(log.lines.back().text.find(entry.where), std::string::npos)
            << log.lines.back().text;
    }
}

TEST_F(ScriptEngine, EvaluateRunsFragmentsOfTheRequestedType) {
    std::unique_ptr<IASScript> expression(engine.CompileExpression(
        "return g * 7;", engine.GetScriptEngine()->GetTypeIdByDecl("int"), nullptr));
    ASSERT_TRUE(expression);
    int value = 0;
    EXPECT_TRUE(expression->Evaluate(&value, AngelScript::asTYPEID_INT32, nullptr));
    EXPECT_EQ(value, 7);
    value = -1;
    // The fragment was compiled to return int, so a request for a double is refused and the output
    // variable keeps its -1.
    EXPECT_FALSE(expression->Evaluate(&value, AngelScript::asTYPEID_DOUBLE, nullptr));
    EXPECT_EQ(value, -1);

    // A non-null dummy, never dereferenced: the null check below then proves that a failed
    // EvaluateString resets the pointer.
    char* text = reinterpret_cast<char*>(1);
    // A body that returns no string does not compile for EvaluateString, so it never runs.
    EXPECT_FALSE(engine.EvaluateString("g = 2;", &text, nullptr));
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(Evaluate(engine, R"(return "g=" + g;)"), "g=1");
}

TEST_F(ScriptEngine, ApiGroupsRegisterOncePerEngine) {
    EXPECT_TRUE(engine.RegisterAPI("Tv::GUI"));
    EXPECT_TRUE(engine.RegisterAPI("Tv::GUI"));
    EXPECT_TRUE(engine.RegisterAPI("Tv::Graphics"));
    EXPECT_TRUE(engine.RegisterAPI("OpenGL"));
    // Names must match exactly; the trailing space makes this an unknown group.
    EXPECT_FALSE(engine.RegisterAPI("OpenGL "));
    EXPECT_FALSE(engine.RegisterAPI("Tv::Keyboard"));
    EXPECT_FALSE(engine.RegisterAPI(nullptr));
    // Without Init there is no script engine to register into, so even a known name fails.
    CASEngine idle;
    EXPECT_FALSE(idle.RegisterAPI("OpenGL"));
}

TEST_F(ScriptEngine, ASecondInitStartsAFreshEngineWithItsOwnOptions) {
    AngelScript::asIScriptEngine* first = engine.GetScriptEngine();
    EXPECT_EQ(first->GetEngineProperty(AngelScript::asEP_AUTO_GARBAGE_COLLECT), 1u);
    // Both options are the reverse of the fixture's, so values left over from the first engine
    // would show.
    ASSERT_TRUE(engine.Init(nullptr, false, true));
    AngelScript::asIScriptEngine* second = engine.GetScriptEngine();
    EXPECT_EQ(second->GetEngineProperty(AngelScript::asEP_AUTO_GARBAGE_COLLECT), 0u);
    EXPECT_EQ(second->GetEngineProperty(AngelScript::asEP_INCLUDE_JIT_INSTRUCTIONS), 1u);
    EXPECT_NE(second->GetJITCompiler(), nullptr);
    // The old module and its globals are gone.
    CRecordingLog log;
    EXPECT_FALSE(engine.Exec("g = 2;"));
    EXPECT_TRUE(engine.Exec("int h = 2;"));
    engine.CollectGarbageStep();
    engine.CollectGarbage();
    // After Shutdown the wrapper stays callable: runs return false, Compile returns null and a
    // collection does nothing.
    engine.Shutdown();
    EXPECT_EQ(engine.GetScriptEngine(), nullptr);
    EXPECT_FALSE(engine.Exec(""));
    EXPECT_EQ(engine.Compile("g = 1;"), nullptr);
    engine.CollectGarbage();
}

// A collection that finds nothing among live objects leaves nothing of its own in the collector,
// however often it runs; one that finds a cycle still ends it, with what its end lets go.
TEST_F(ScriptEngine, CollectionsThatFindNothingLeaveTheCollectorAsTheyFoundIt) {
    // P can hold handles to other P objects, directly and through its array, so its instances can
    // form cycles that reference counting alone never frees.
    ASSERT_TRUE(engine.AddScriptCode("pairs",
                                     "class P { P@ other; array<P@> held; }\n"
                                     "P@ g_kept;\n"
                                     "void Keep() { @g_kept = P(); @g_kept.other = P();"
                                     " @g_kept.other.other = g_kept; }\n",
                                     nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    AngelScript::asIScriptEngine& library = *engine.GetScriptEngine();
    // Runs a full collection, then returns how many objects the collector still tracks.
    const auto collected = [&] {
        engine.CollectGarbage();
        AngelScript::asUINT size = 0;
        library.GetGCStatistics(&size);
        return size;
    };
    const AngelScript::asUINT before = collected();
    ASSERT_TRUE(engine.Exec("Keep();"));
    const AngelScript::asUINT live = collected();
    ASSERT_GT(live, before);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(collected(), live) << i;
    // The kept pair let go: a cycle, whose end lets go of a third object that it alone held.
    ASSERT_TRUE(engine.Exec("g_kept.held.insertLast(P()); @g_kept = null;"));
    EXPECT_EQ(collected(), before);
}

} // namespace
