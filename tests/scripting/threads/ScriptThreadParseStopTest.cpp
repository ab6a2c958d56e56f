#include "../ScriptTestSupport.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/ScriptLimits.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <chrono>
#include <string>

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

// A parse on a script thread ends at the engine's stop: the stop waits for it no longer than
// for a few nodes, not for the whole document that an unstopped parse converts.
TEST(ScriptThreadParse, EndsAtTheEnginesStop) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    ASSERT_TRUE(as::Testing::BuildRoomyEngine(engine, log, "parser", kParser));
    std::string text = "<r>";
    for (int i = 0; i < 300000; ++i)
        text += "<a b='1'/>";
    text += "</r>";
    AngelScript::asIScriptModule* module = engine.GetScriptEngine()->GetModuleByIndex(0);
    ASSERT_NE(module, nullptr);
    const int index = module->GetGlobalVarIndexByName("g_text");
    ASSERT_GE(index, 0);
    *static_cast<std::string*>(
        module->GetAddressOfGlobalVar(static_cast<AngelScript::asUINT>(index))) = text;

    const auto started = [&] {
        return as::Testing::Evaluate(engine, "@g_parser = Thread::CreateThread(Parse);"
                                             " g_parser.run(); int v = 0;"
                                             " g_parser.receive().retrieve(v); return \"\" + v;");
    };
    // Once unstopped, for how long the whole parse takes.
    ASSERT_EQ(started(), "1");
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(as::Testing::Evaluate(engine, "int v = 0; g_parser.receive().retrieve(v);"
                                            " return \"\" + v;"),
              "2");
    const auto whole = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(as::Testing::Evaluate(engine, "g_parser.wait(); return \"\";"), "");

    ASSERT_EQ(started(), "1");
    start = std::chrono::steady_clock::now();
    engine.StopThreads();
    const auto stopped = std::chrono::steady_clock::now() - start;
    EXPECT_LT(stopped, whole / 2) << "whole parse " << std::chrono::duration<double>(whole).count()
                                  << " s";
    engine.Shutdown();
}

} // namespace
