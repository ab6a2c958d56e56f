/*
 * Checks the scripted engine that other tests lean on: one shared script object holds the canned
 * answers, the inputs that must fail and the log of calls, and both the factory's reader and a
 * directly built engine work over it.
 */
#include "support/FakeScriptEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Tovik::Testing::CFakeScriptEngine;

// The later tests rely on the fake's scripted answers: a failing compilation leaves its command
// inert and fails CompileScripts, evaluations answer the scripted text, and the reader's factory
// hands out engines over the thread's script.
TEST(FakeScriptEngine, AnswersAsScripted) {
    auto script = std::make_shared<CFakeScriptEngine::Script>();
    int runs = 0;
    script->commands["good()"] = [&] {
        ++runs;
    };
    script->failingCode.insert("bad(");
    script->evaluations["name()"] = "knob";
    CFakeScriptEngine::SetBuildTimeScript(script);
    std::unique_ptr<Tovik::AppEngine::IBuildTimeScriptEngine> reader(
        CFakeScriptEngine::CreateBuildTimeEngine());
    // The reader made above still answers from the script after this, so the setting matters only
    // while an engine is being created.
    CFakeScriptEngine::SetBuildTimeScript(nullptr);

    char* text = nullptr;
    EXPECT_TRUE(reader->EvaluateToString("name()", text, nullptr));
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "knob");
    delete[] text;
    // The old array was just deleted, so a failed evaluation must overwrite the pointer with null
    // rather than leave it dangling.
    EXPECT_FALSE(reader->EvaluateToString("other()", text, nullptr));
    EXPECT_EQ(text, nullptr);

    CFakeScriptEngine engine(script);
    std::unique_ptr<Tovik::Core::ICommand> good(engine.CreateScriptCommand("good()", "", "s", 1));
    std::unique_ptr<Tovik::Core::ICommand> bad(engine.CreateScriptCommand("bad(", "", "s", 2));
    EXPECT_FALSE(engine.CompileScripts(nullptr));
    good->Execute();
    bad->Execute();
    EXPECT_EQ(runs, 1);

    script->failingOperations.insert("AddScriptFile");
    EXPECT_FALSE(engine.AddScriptFile("a.as", nullptr));
    // The log covers both engines in call order and includes calls that failed; running a command
    // adds no entry.
    EXPECT_EQ(script->calls,
              (std::vector<std::string>{"EvaluateToString(name())", "EvaluateToString(other())",
                                        "CreateScriptCommand(good(),,s,1)",
                                        "CreateScriptCommand(bad(,,s,2)", "CompileScripts()",
                                        "AddScriptFile(a.as)"}));
}
