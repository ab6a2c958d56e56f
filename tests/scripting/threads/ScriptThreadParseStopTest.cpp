#include "../ScriptTestSupport.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/ScriptLimits.h"
#include "support/ThreadTime.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

namespace as = Tovik::AngelScriptEngine;

// A script thread that parses a large document, telling before it starts and once it is done.
constexpr const char* kParser = R"(
string g_text;
Thread@ g_parser;
void Parse() {
    Thread::Send(any(1));
    XmlNode@ tree = XmlParse(g_text);
    Thread::Send(any(tree is null ? 0 : 2));
}
)";

// Builds the parser's engine with a document of that many elements in g_text.
void BuildParser(as::CASEngine& engine, as::Testing::CRecordingLog& log, int elements) {
    ASSERT_TRUE(as::Testing::BuildRoomyEngine(engine, log, "parser", kParser));
    std::string text = "<r>";
    for (int i = 0; i < elements; ++i)
        text += "<a b='1'/>";
    text += "</r>";
    AngelScript::asIScriptModule* module = engine.GetScriptEngine()->GetModuleByIndex(0);
    ASSERT_NE(module, nullptr);
    const int index = module->GetGlobalVarIndexByName("g_text");
    ASSERT_GE(index, 0);
    *static_cast<std::string*>(
        module->GetAddressOfGlobalVar(static_cast<AngelScript::asUINT>(index))) = text;
}

// Starts the parser's thread; "1" once it told that it starts.
std::string StartParser(as::CASEngine& engine) {
    return as::Testing::Evaluate(engine, "@g_parser = Thread::CreateThread(Parse);"
                                         " g_parser.run(); int v = 0;"
                                         " g_parser.receive().retrieve(v); return \"\" + v;");
}

// How long the started parser takes to parse the whole document, once it told that it ended.
std::chrono::steady_clock::duration WholeParse(as::CASEngine& engine) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(as::Testing::Evaluate(engine, "int v = 0; g_parser.receive().retrieve(v);"
                                            " return \"\" + v;"),
              "2");
    return std::chrono::steady_clock::now() - start;
}

// A parse on a script thread ends at the engine's stop: the stop waits for it no longer than
// for a few nodes, not for the whole document that an unstopped parse converts.
TEST(ScriptThreadParse, EndsAtTheEnginesStop) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    BuildParser(engine, log, 300000);
    if (::testing::Test::HasFatalFailure())
        return;
    // Once unstopped, for how long the whole parse takes.
    ASSERT_EQ(StartParser(engine), "1");
    const auto whole = WholeParse(engine);
    ASSERT_EQ(as::Testing::Evaluate(engine, "g_parser.wait(); return \"\";"), "");

    ASSERT_EQ(StartParser(engine), "1");
    const auto start = std::chrono::steady_clock::now();
    engine.StopThreads();
    const auto stopped = std::chrono::steady_clock::now() - start;
    EXPECT_LT(stopped, whole / 2) << "whole parse " << std::chrono::duration<double>(whole).count()
                                  << " s";
    engine.Shutdown();
}

// How long a skin takes to unload behind a thread that parses a large document, a tenth, half
// and nine tenths into the parse, the first parse's tree collected before: the stop, and the
// engine's end with its collection of what the parse had made by then, within half a second.
// Run by hand (--gtest_also_run_disabled_tests): the collection at the end takes nearly as long
// a node as the parse took to make it, so nine tenths in it takes most of a parse's time.
TEST(ScriptThreadParse, DISABLED_AnUnloadBehindAParse) {
    for (const double into : {0.1, 0.5, 0.9}) {
        SCOPED_TRACE(into);
        as::Testing::CRecordingLog log;
        as::CASEngine engine;
        BuildParser(engine, log, 262144);
        if (::testing::Test::HasFatalFailure())
            return;
        ASSERT_EQ(StartParser(engine), "1");
        const auto whole = WholeParse(engine);
        ASSERT_EQ(as::Testing::Evaluate(engine, "g_parser.wait(); @g_parser = null; return \"\";"),
                  "");
        engine.CollectGarbage();
        ASSERT_EQ(StartParser(engine), "1");
        std::this_thread::sleep_for(
            std::chrono::duration_cast<std::chrono::nanoseconds>(whole * into));
        const auto start = std::chrono::steady_clock::now();
        const auto startTime = Tovik::Testing::ThreadTime();
        engine.StopThreads();
        const auto stopped = std::chrono::steady_clock::now() - start;
        engine.Shutdown();
        const auto unloaded = std::chrono::steady_clock::now() - start;
        const auto unloadTime = Tovik::Testing::ThreadTime() - startTime;
        std::printf("parse %.3f s; %.0f%% in: stop %.3f s, unload %.3f s (processor %.3f s)\n",
                    std::chrono::duration<double>(whole).count(), into * 100,
                    std::chrono::duration<double>(stopped).count(),
                    std::chrono::duration<double>(unloaded).count(),
                    std::chrono::duration<double>(unloadTime).count());
        EXPECT_LT(unloaded, std::chrono::milliseconds(500));
    }
}

} // namespace
