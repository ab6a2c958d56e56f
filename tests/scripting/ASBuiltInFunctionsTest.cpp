/*
 * Runs short script texts through an engine and compares the strings they return or print with the
 * expected ones. The fixture runs its tests once with native calls and once with the generic
 * forms, so both ways of binding must give equal results. Its set-up builds a module with a global
 * and a function, and many of the texts read or change that global. A separate test checks how a
 * library's option string decides between the two conventions.
 */
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <angelscript.h>
#include <angelscript/scriptany.h>

#include <memory>

namespace {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

// The same scripts against an engine with native calls and one with the generic forms.
class BuiltInFunctions : public TKeptChecksSuite<::testing::TestWithParam<bool>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(GetParam() ? engine.InitGeneric(nullptr, true, false)
                               : engine.Init(nullptr, true, false));
        // The code is added before Build, so g and twice exist when later texts are compiled
        // against them.
        ASSERT_TRUE(engine.AddScriptCode("globals", "int g = 1; int twice(int v) { return 2 * v; }",
                                         nullptr, 0));
        ASSERT_TRUE(engine.Build(nullptr));
    }
    CGenericCallsEngine engine;
};

TEST_P(BuiltInFunctions, ScriptsSeeTheSameResults) {
    struct SCase {
        const char* script;
        const char* expected;
    };
    // Compiled code reads g when it runs, not when it is compiled: g + 1 evaluates to 2 while g is
    // 1 and to 11 once g is 10, in two separate any objects.
    const SCase cases[] = {
        {R"(return "" + rand(5, 5);)", "5"},
        {R"(double r = rand(); return "" + (r >= 0 && r <= 1);)", "true"},
        {R"(double r = rand(10, 0); return "" + (r >= 0 && r <= 10);)", "true"},
        {R"(return "" + system("exit 3");)", "3"},
        {R"(return "" + system("");)", "0"},
        {R"(string text = "old"; int c = system("echo out; echo err >&2", text); return c + ":" + text;)",
         "0:out\nerr\n"},
        {R"(return "" + exec("");)", "true"},
        {R"(bool ok = exec("g = twice(21);"); return ok + "," + g;)", "true,42"},
        {R"(return "" + exec("this is not script");)", "false"},
        {R"(bytecode@ b = compile("g += 1;"); exec(b); exec(b); return "" + g;)", "3"},
        {R"(return "" + (compile("not valid(") is null);)", "true"},
        {R"(int64 v = 0; eval("g * 2").retrieve(v); return "" + v;)", "2"},
        {R"(int64 v = 0; eval("twice(g) + 1;").retrieve(v); return "" + v;)", "3"},
        {R"(return "" + (eval("1+2; ") is null);)", "true"},
        {R"(return "" + (eval("x returned") is null);)", "true"},
        {R"(bytecode@ b = compileEval("g + 1"); int64 v = 0; any@ a = eval(b); g = 10;)"
         R"( any@ c = eval(b); a.retrieve(v); int64 w = 0; c.retrieve(w);)"
         R"( return v + "," + w + "," + (a is c);)",
         "2,11,false"},
        {R"(return "" + (eval(compile("g = 5;")) is null) + "," + g;)", "true,5"},
        {R"(return "" + exec(compileEval("g = 9")) + "," + g;)", "true,9"},
        {R"(bytecode@ b = compile("g = 4;"); bytecode@ c = b; @b = null; exec(c); return "" + g;)",
         "4"},
    };
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.script);
        // The rows share one engine, so g goes back to 1 first; the row that runs g += 1 twice
        // reaches 3 only from there.
        ASSERT_TRUE(engine.Exec("g = 1;"));
        CRecordingLog log; // takes the messages of the texts that do not compile
        EXPECT_EQ(Evaluate(engine, entry.script, &log), entry.expected);
    }
}

TEST_P(BuiltInFunctions, PrintGoesToTheLogOrToStandardOutput) {
    CRecordingLog log;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(engine.Exec(R"(print("hello"); print(""); print("!");)"));
    std::fflush(stdout);
    // Print adds no line break and an empty text leaves no trace, so the three calls join into one
    // word.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "hello!");

    engine.SetMessageLog(&log);
    testing::internal::CaptureStdout();
    ASSERT_TRUE(engine.Exec(R"(print("hello"); print("");)"));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // With a log attached, both prints become entries, the empty text included, and standard
    // output stays empty.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0].type, 2);
    EXPECT_EQ(log.lines[0].text, "hello");
    EXPECT_EQ(log.lines[0].level, 0u);
    EXPECT_EQ(log.lines[1].text, "");
    // The log is a local that dies before the fixture's engine, so the engine has to let go of it
    // here.
    engine.SetMessageLog(nullptr);
}

TEST(CallingConvention, IsGenericOnlyForALibraryWithoutNativeCalls) {
    EXPECT_FALSE(UsesGenericCalls(AngelScript::asGetLibraryOptions())); // this machine's library
    EXPECT_FALSE(UsesGenericCalls(" AS_64BIT_PTR AS_LINUX AS_X64_GCC "));
    EXPECT_TRUE(UsesGenericCalls(" AS_64BIT_PTR AS_MAX_PORTABILITY "));
    // Null options count as a library with native calls.
    EXPECT_FALSE(UsesGenericCalls(nullptr));
}

INSTANTIATE_TEST_SUITE_P(Calls, BuiltInFunctions, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Generic" : "Native"; });

} // namespace
