#include "scriptjit/ScriptJit.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

// With the JIT option the kit is offered every script function and declines it; the scripts run
// interpreted with the same results and no message.
TEST(ScriptJit, IsOfferedEveryFunctionOnlyWithTheOptionAndChangesNothing) {
    for (const bool jit : {true, false}) {
        SCOPED_TRACE(jit);
        const std::uint64_t before = Tovik::Platform::ScriptJitFunctionsOffered();
        CRecordingLog log;
        CASEngine engine;
        ASSERT_TRUE(engine.Init(&log, true, jit));
        ASSERT_TRUE(engine.AddScriptCode(
            "module",
            "int a() { return 1; } int b() { return a() + 1; } int c() { return b() + 1; }", &log,
            0));
        ASSERT_TRUE(engine.Build(&log));
        const std::uint64_t afterBuild = Tovik::Platform::ScriptJitFunctionsOffered();
        EXPECT_EQ(Evaluate(engine, R"(return "" + c() + exec("a();");)", &log), "3true");
        const std::uint64_t offered = Tovik::Platform::ScriptJitFunctionsOffered() - before;
        if (jit) {
            EXPECT_GE(afterBuild - before, 3u);
            EXPECT_GT(offered, afterBuild - before); // the fragments too
        } else {
            EXPECT_EQ(offered, 0u);
        }
        EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
    }
}

} // namespace
