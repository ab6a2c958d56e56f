#include "SkinParserTestSupport.h"
#include "support/FakeScriptEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace Tovik::AppEngine::Testing {
namespace {

using Events = std::vector<std::string>;
using Tovik::Testing::CFakeScriptEngine;

// A reader whose build-time engine answers as the test's script says.
struct CScriptedReader {
    CScriptedReader() {
        CFakeScriptEngine::SetBuildTimeScript(script);
        parser = std::make_unique<CSkinParser>(&log, &CFakeScriptEngine::CreateBuildTimeEngine);
        CFakeScriptEngine::SetBuildTimeScript(nullptr);
        RegisterTracing(*parser, trace, {"A", "R"});
        parser->SetCurrentDirectory("/skins");
        parser->SetRootElement("R");
    }
    std::shared_ptr<CFakeScriptEngine::Script> script =
        std::make_shared<CFakeScriptEngine::Script>();
    CTextLog log;
    std::unique_ptr<CSkinParser> parser;
    CRecordingHandler trace;
};

// A script variable takes the evaluated text (the script wins over a formula); a failed
// evaluation fails the element and keeps the previous value; the root's build-time file is
// built before any variable is evaluated.
TEST(SkinParserScript, VariablesTakeTheEvaluatedText) {
    CScriptedReader reader;
    reader.script->evaluations["name()"] = "knob & co";
    reader.script->evaluations["empty()"] = "";
    EXPECT_FALSE(
        reader.parser->ParseText("<R build_time_script_include='lib.as'>"
                                 "<VARIABLE id='x' script='name()' formula='2'/><A v='$x$'/>"
                                 "<VARIABLE id='x' script='broken(' override='1'/><A v='$x$'/>"
                                 "<VARIABLE id='e' script='empty()'/><A v='[$e$]'/></R>"));
    EXPECT_EQ(reader.trace.Take(),
              (Events{"<R build_time_script_include=lib.as>", "<A v=knob & co>", "</A>",
                      "<A v=knob & co>", "</A>", "<A v=[]>", "</A>", "</R>"}));
    EXPECT_EQ(reader.script->calls,
              (Events{"Init(1,1)", "AddScriptFile(/skins/lib.as)", "BuildModule()",
                      "EvaluateToString(name())", "EvaluateToString(broken()",
                      "EvaluateToString(empty())", "Shutdown()"}));
}

} // namespace
} // namespace Tovik::AppEngine::Testing
