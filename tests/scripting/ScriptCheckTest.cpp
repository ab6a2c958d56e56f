#include "ScriptTestSupport.h"

#include "appengine/skin/model/ScriptEngine.h"
#include "core/files/TempFolder.h"
#include "scripting/check/ScriptCheck.h"
#include "scripting/engine/ScriptLimits.h"
#include "scripting/model/ASModelTypes.h"
#include "support/Mutation.h"
#include "support/UnhurriedRuns.h"

#include <gtest/gtest.h>

#include <angelscript.h>
#include <angelscript/scriptany.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

namespace AS = Tovik::AngelScriptEngine;
using AS::Testing::CRecordingLog;

std::string ScriptCheckDataFolder() {
    const char* data = std::getenv("TOVIK_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/scripting/stops";
}

std::string ReadScriptCheckFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string JoinScriptCheckLog(const CRecordingLog& log) {
    std::string all;
    for (const auto& line : log.lines)
        all += line.text + "\n";
    return all;
}

// Puts another check program in place for one test, and the default back after it.
class CScriptCheckProgramScope {
public:
    explicit CScriptCheckProgramScope(const std::string& path) { AS::SetScriptCheckProgram(path); }
    ~CScriptCheckProgramScope() { AS::SetScriptCheckProgram(""); }
    CScriptCheckProgramScope(const CScriptCheckProgramScope&) = delete;
    CScriptCheckProgramScope& operator=(const CScriptCheckProgramScope&) = delete;
};

// A stand-in program: a shell script of the test.
std::string MakeScriptCheckStandIn(const Tovik::Tests::CTempFolder& folder, const char* name,
                                   const char* body) {
    const std::string path = folder / name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0700);
    return path;
}

// An engine that logs to the log, with a short time budget for its runs.
void InitLimitedScriptCheckEngine(AS::CASEngine& engine, CRecordingLog& log, long long budgetMs) {
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    engine.SetMessageLog(&log);
    AS::SScriptLimits limits;
    limits.timeBudgetMs = budgetMs;
    engine.SetScriptLimits(limits);
}

// Every text kept as stopping the library's compiler is refused, as a module and as a fragment
// against it, with the program's assertion line; the process lives on and the engine runs the
// next script.
TEST(ScriptCheck, StoppingTextsAreRefusedAndTheEngineGoesOn) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(ScriptCheckDataFolder()))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 2u);
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::string text = ReadScriptCheckFile(file);
        AS::CASEngine engine;
        CRecordingLog log;
        ASSERT_TRUE(engine.Init(nullptr, true, false));
        ASSERT_TRUE(engine.AddScriptCode("stops", text.c_str(), &log, 0));
        EXPECT_FALSE(engine.Build(&log));
        ASSERT_EQ(log.lines.size(), 1u) << JoinScriptCheckLog(log);
        EXPECT_EQ(log.lines[0].type, 0);
        EXPECT_EQ(log.lines[0].text.rfind("Error: the script compiler stopped on this text: ", 0),
                  0u)
            << log.lines[0].text;
        EXPECT_NE(log.lines[0].text.find(" in stops(0:0)"), std::string::npos);
        log.lines.clear();
        EXPECT_EQ(AS::Testing::Evaluate(engine, "return \"alive\";", &log), "alive");
        EXPECT_TRUE(log.lines.empty()) << JoinScriptCheckLog(log);
    }
}

// The library's compiler recurses with a text's nesting: a text nested thousands deep is refused
// by the check, as a module and as a fragment, before it could overflow the stack of the thread
// that compiles here; a shallow one compiles and runs. The process and the engine go on.
TEST(ScriptCheck, DeeplyNestedTextsAreRefusedAndShallowOnesRun) {
    for (const int depth : {100, 3000, 8000, 20000}) {
        SCOPED_TRACE(depth);
        const std::string expression = std::string(depth, '(') + "1" + std::string(depth, ')');
        AS::CASEngine engine;
        CRecordingLog log;
        ASSERT_TRUE(engine.Init(nullptr, true, false));
        engine.SetMessageLog(&log);
        const std::string module = "int Deep() { return " + expression + "; }";
        ASSERT_TRUE(engine.AddScriptCode("deep", module.c_str(), nullptr, 0));
        const bool refused = depth >= 3000;
        EXPECT_EQ(engine.Build(nullptr), !refused);
        EXPECT_EQ(AS::Testing::Evaluate(engine, ("return \"\" + " + expression + ";").c_str()),
                  refused ? "<failed>" : "1");
        if (refused) {
            ASSERT_EQ(log.lines.size(), 2u) << JoinScriptCheckLog(log);
            const char* sections[] = {" in deep(0:0)", " in _LocalScript_(0:0)"};
            for (int i = 0; i < 2; ++i) {
                EXPECT_EQ(
                    log.lines[i].text.rfind("Error: the script compiler stopped on this text: ", 0),
                    0u);
                EXPECT_NE(log.lines[i].text.find(sections[i]), std::string::npos)
                    << log.lines[i].text;
            }
        } else {
            EXPECT_TRUE(log.lines.empty()) << JoinScriptCheckLog(log);
        }
        log.lines.clear();
        EXPECT_EQ(AS::Testing::Evaluate(engine, "return \"alive\";"), "alive");
    }
}

// A text the compiler refuses gives the compiler's own messages, the same as with a program that
// passes every text on (the wrapper as it was before the check), through every entry.
TEST(ScriptCheck, AFailingTextGivesTheCompilersMessages) {
    Tovik::Tests::CTempFolder folder;
    const std::string passAll = MakeScriptCheckStandIn(
        folder, "pass-all", "for i in 1 2 3 4 5 6 7 8; do echo compiled; done");
    const auto run = [](CRecordingLog& log) {
        AS::CASEngine engine;
        EXPECT_TRUE(engine.Init(nullptr, true, false));
        engine.SetMessageLog(&log);
        engine.AddScriptCode("lib", "int f() { return 1; }\nvoid g() { undefined(); }", nullptr, 3);
        EXPECT_FALSE(engine.Build(nullptr));
        EXPECT_TRUE(engine.AddScriptCode("lib2", "int f() { return 1; }", nullptr, 0));
        EXPECT_TRUE(engine.Build(nullptr));
        EXPECT_EQ(AS::Testing::Evaluate(engine, "1+2"), "<failed>");
        EXPECT_EQ(engine.CompileScript("int x = f(;", nullptr, "frag", 4), nullptr);
        EXPECT_FALSE(engine.Exec("nothing();"));
        EXPECT_EQ(engine.Eval("f() +"), nullptr);
    };
    CRecordingLog checked;
    run(checked);
    CRecordingLog unchecked;
    {
        const CScriptCheckProgramScope standIn(passAll);
        run(unchecked);
    }
    EXPECT_EQ(JoinScriptCheckLog(checked), JoinScriptCheckLog(unchecked));
    EXPECT_GE(checked.lines.size(), 6u);
}

// One program run per distinct text, none for a text checked before against the same interface
// and module (another engine's included), one per module build.
TEST(ScriptCheck, OneRunPerDistinctTextAndPerBuild) {
    AS::CASEngine engine;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    const auto runs = AS::GetScriptCheckRunCount;
    unsigned long long before = runs();
    ASSERT_TRUE(
        engine.AddScriptCode("counted", "int counted = 41;\nint more() { return 1; }", nullptr, 0));
    ASSERT_TRUE(engine.Build(nullptr));
    EXPECT_EQ(runs() - before, 1u);

    before = runs();
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(AS::Testing::Evaluate(engine, "return \"\" + (counted + more());"), "42");
    EXPECT_EQ(runs() - before, 1u) << "a text evaluated every frame is checked once";

    before = runs();
    std::unique_ptr<AS::IASScript> first(engine.CompileScript("counted++;", nullptr, "c", 0));
    std::unique_ptr<AS::IASScript> second(engine.CompileScript("counted--;", nullptr, "c", 0));
    EXPECT_TRUE(first && second);
    EXPECT_EQ(runs() - before, 2u);

    // The same module and texts in a new engine: everything is known.
    AS::CASEngine other;
    ASSERT_TRUE(other.Init(nullptr, true, false));
    before = runs();
    ASSERT_TRUE(
        other.AddScriptCode("counted", "int counted = 41;\nint more() { return 1; }", nullptr, 0));
    ASSERT_TRUE(other.Build(nullptr));
    std::unique_ptr<AS::IASScript> again(other.CompileScript("counted++;", nullptr, "c", 0));
    EXPECT_TRUE(again);
    EXPECT_EQ(runs() - before, 0u);

    // Another module: the fragment compiles against other globals, so it is checked again. The
    // build ends the fragments of the last one (the library stops on a module reset while a
    // function holds its globals).
    ASSERT_TRUE(other.AddScriptCode("changed", "float counted = 1;", nullptr, 0));
    ASSERT_TRUE(other.Build(nullptr));
    EXPECT_FALSE(again->Execute(nullptr));
    before = runs();
    std::unique_ptr<AS::IASScript> changed(other.CompileScript("counted++;", nullptr, "c", 0));
    EXPECT_TRUE(changed);
    EXPECT_EQ(runs() - before, 1u);
}

// The program compiles against the whole registered interface: the add-ons, the model's "Tv" types
// and a class generated from one. Texts that use them compile there and here alike, and a text
// that misuses them fails with the in-process compiler's message.
TEST(ScriptCheck, TheInterfaceCarriesOverToTheProgram) {
    AS::CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    AngelScript::asIScriptEngine* scriptEngine = engine.GetScriptEngine();
    namespace Model = Tovik::AppEngineAngelScript;
    for (auto registration :
         {Model::RegisterASObjectType, Model::RegisterASEventType, Model::RegisterASConstParamType,
          Model::RegisterASParamType, Model::RegisterASConstCurveType, Model::RegisterASCurveType,
          Model::RegisterASConstSurfaceType, Model::RegisterASSurfaceType,
          Model::RegisterASConstPropertyType, Model::RegisterASPropertyType,
          Model::RegisterASConstGroupType, Model::RegisterASGroupType,
          Model::RegisterASConstStringType, Model::RegisterASStringType,
          Model::RegisterASActionType})
        ASSERT_TRUE(registration(scriptEngine, nullptr, "Tv", nullptr));
    ASSERT_TRUE(Model::RegisterASParamType(scriptEngine, "_CheckedClass", "Tv"));
    engine.SetMessageLog(&log);
    const unsigned long long before = AS::GetScriptCheckRunCount();
    std::unique_ptr<AS::IASScript> uses(
        engine.CompileScript("Tv::_CheckedClass@ derived; Tv::Param@ base = derived; dictionary d; "
                             "array<string> a = {formatInt(1)}; any x; x.store(a.length());",
                             nullptr, "uses", 0));
    EXPECT_TRUE(uses) << JoinScriptCheckLog(log);
    EXPECT_TRUE(log.lines.empty()) << JoinScriptCheckLog(log);
    std::unique_ptr<AS::IASScript> misuses(engine.CompileScript(
        "Tv::_CheckedClass@ derived; derived.noSuchMember();", nullptr, "misuses", 0));
    EXPECT_FALSE(misuses);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_EQ(log.lines[0].text.rfind("Error: ", 0), 0u) << JoinScriptCheckLog(log);
    EXPECT_NE(log.lines[0].text.find("noSuchMember"), std::string::npos);
    EXPECT_EQ(JoinScriptCheckLog(log).find("stopped"), std::string::npos);
    EXPECT_EQ(AS::GetScriptCheckRunCount() - before, 2u);
}

// Without the program every text is refused with one error naming it; scripts fail closed.
TEST(ScriptCheck, AMissingProgramRefusesEveryText) {
    const std::string missing = "/nonexistent/tovik-script-check";
    const CScriptCheckProgramScope scope(missing);
    AS::CASEngine engine;
    CRecordingLog log;
    ASSERT_TRUE(engine.Init(nullptr, true, false));
    engine.SetMessageLog(&log);
    ASSERT_TRUE(engine.AddScriptCode("unchecked", "int neverChecked = 1;", nullptr, 0));
    EXPECT_FALSE(engine.Build(nullptr));
    EXPECT_EQ(engine.CompileScript("int neverCheckedEither = 2;", nullptr, "frag", 0), nullptr);
    EXPECT_EQ(AS::Testing::Evaluate(engine, "return \"never checked\";"), "<failed>");
    EXPECT_FALSE(engine.Exec("int neverCheckedExec = 3;"));
    ASSERT_EQ(log.lines.size(), 4u) << JoinScriptCheckLog(log);
    const char* sections[] = {"unchecked", "frag", "_LocalScript_", "_LocalScript_"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log.lines[i].type, 0);
        EXPECT_EQ(log.lines[i].text.rfind("Error: the script check program '" + missing +
                                              "' could not start: No such file or directory in " +
                                              sections[i],
                                          0),
                  0u)
            << log.lines[i].text;
    }
}

// A program that does not answer is killed (its group with it) at the deadline of the run that
// asked, and the text it held is refused; a time-out shorter than the check's own is not kept.
TEST(ScriptCheck, AHungProgramIsKilledAtTheRunsDeadline) {
    Tovik::Tests::CTempFolder folder;
    // It hangs on the one text that names the marker and passes every other.
    const std::string hangs = MakeScriptCheckStandIn(
        folder, "hangs",
        Tovik::Testing::WithHeldCommands("if grep -q HANGMARK \"$1\"; then sleep $HOLD & wait; fi\n"
                                         "for i in 1 2 3 4; do echo compiled; done")
            .c_str());
    const CScriptCheckProgramScope scope(hangs);
    AS::CASEngine engine;
    CRecordingLog log;
    InitLimitedScriptCheckEngine(engine, log, 400);
    const auto start = std::chrono::steady_clock::now();
    const std::string first = AS::Testing::Evaluate(
        engine, "return exec(\"int x = 1; // HANG\" + \"MARK\") ? \"ran\" : \"refused\";");
    EXPECT_TRUE(first == "refused" || (first == "<failed>" && log.lines.size() == 2)) << first;
    // Left alone the program answers after its held command: half of that tells a kill at the
    // deadline, and leaves a busy machine room to start and end the program.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs));
    // The run's own time is spent by then too: on a loaded machine its stop may be reported after.
    ASSERT_GE(log.lines.size(), 1u) << JoinScriptCheckLog(log);
    ASSERT_LE(log.lines.size(), 2u) << JoinScriptCheckLog(log);
    if (log.lines.size() == 2) {
        EXPECT_EQ(log.lines[1].text.rfind("Error: script stopped: it ran longer than", 0), 0u)
            << log.lines[1].text;
    }
    EXPECT_EQ(log.lines[0].text.rfind("Error: the script compiler stopped on this text: no answer "
                                      "within ",
                                      0),
              0u)
        << log.lines[0].text;
    // Not kept: with time enough the text is asked again.
    const unsigned long long before = AS::GetScriptCheckRunCount();
    EXPECT_NE(
        AS::Testing::Evaluate(
            engine, "return exec(\"int x = 1; // HANG\" + \"MARK\") ? \"ran\" : \"refused\";"),
        "ran");
    EXPECT_EQ(AS::GetScriptCheckRunCount() - before, 1u);
}

// The time limit of a check holds for the whole answer: a program that answers the build and
// hangs on every fragment is run once, and the fragments it never reached are answered as timed
// out (and not kept), not given a run of the whole limit each.
TEST(ScriptCheck, ManyUnitsThatHangShareOneTimeLimit) {
    Tovik::Tests::CTempFolder folder;
    const std::string hangs =
        MakeScriptCheckStandIn(folder, "hangs-after-build", "echo compiled; sleep 30 & wait");
    const CScriptCheckProgramScope scope(hangs);
    AS::SScriptCheckRequest module;
    module.sections.push_back({false, "main", "int g = 1;", 0});
    std::vector<AS::SScriptCheckUnit> units = {{true, "main", "", 0}};
    // Enough fragments that a whole limit each would take far longer than the bound below, which
    // leaves a busy machine room to start and end the program.
    for (int i = 0; i < 100; ++i)
        units.push_back({false, "fragment", "void f() { g = " + std::to_string(i) + "; }", 0});
    // The program sleeps: it does not work, and the wait ends it.
    const long long limitMs = 300;
    const Tovik::Platform::SProgramTimeLimits limits{limitMs, limitMs};
    // In a load's scope too: a program that hung is killed, never asked again.
    std::optional<Tovik::AppEngine::CScriptLoadScope> load;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        if (round == 2)
            load.emplace();
        const unsigned long long before = AS::GetScriptCheckRunCount();
        const auto start = std::chrono::steady_clock::now();
        const std::vector<AS::SScriptCheckOutcome> outcomes =
            AS::CheckScriptUnits("", AS::HashScriptCheckConfig(""), module,
                                 AS::HashScriptCheckSections(module), units, limits);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        EXPECT_LT(elapsed, std::chrono::milliseconds(limitMs * 50));
        // The build's answer is kept after the first round.
        EXPECT_EQ(AS::GetScriptCheckRunCount() - before, 1u);
        ASSERT_EQ(outcomes.size(), units.size());
        EXPECT_EQ(outcomes[0].kind, AS::SScriptCheckOutcome::EKind::Compiled);
        for (std::size_t i = 1; i < outcomes.size(); ++i) {
            EXPECT_EQ(outcomes[i].kind, AS::SScriptCheckOutcome::EKind::Stopped) << i;
            EXPECT_TRUE(outcomes[i].timedOut) << i;
        }
    }
}

// A statement nested deep enough to stop the program (its compiler overflows the program's
// stack); the tag makes each text new to the check.
std::string StoppingStatement(int tag) {
    return "int x" + std::to_string(tag) + " = " + std::string(20000, '(') + "1" +
           std::string(20000, ')') + ";";
}

// Within a skin load's scope the program that answered a check answers the next: a module, texts
// checked one by one and another engine's (another interface) cost one start. A text that stops
// the program is refused with its section, and the texts after it go to a new program: they are
// checked, not passed along. The kept program ends with the scope.
TEST(ScriptCheck, ALoadsTextsAreCheckedByOneProgramStart) {
    const auto runs = AS::GetScriptCheckRunCount;
    unsigned long long before = runs();
    {
        const Tovik::AppEngine::CScriptLoadScope load;
        AS::CASEngine engine;
        CRecordingLog log;
        ASSERT_TRUE(engine.Init(nullptr, true, false));
        engine.SetMessageLog(&log);
        ASSERT_TRUE(engine.AddScriptCode("loaded", "int loaded = 0;", nullptr, 0));
        ASSERT_TRUE(engine.Build(nullptr));
        for (const char* text : {"loaded += 1;", "loaded += 2;", "loaded += 3;"}) {
            std::unique_ptr<AS::IASScript> script(engine.CompileScript(text, nullptr, "c", 0));
            EXPECT_TRUE(script && script->Execute(nullptr)) << text;
        }
        AS::CASEngine other;
        ASSERT_TRUE(other.Init(nullptr, true, false));
        ASSERT_TRUE(Tovik::AppEngineAngelScript::RegisterASObjectType(other.GetScriptEngine(),
                                                                      nullptr, "Tv", nullptr));
        EXPECT_EQ(AS::Testing::Evaluate(other, "Tv::Object@ o; return \"other\";"), "other");
        EXPECT_EQ(runs() - before, 1u);

        before = runs();
        std::unique_ptr<AS::IASScript> stops(
            engine.CompileScript(StoppingStatement(0).c_str(), nullptr, "stops", 7));
        EXPECT_EQ(stops, nullptr);
        ASSERT_EQ(log.lines.size(), 1u) << JoinScriptCheckLog(log);
        EXPECT_EQ(log.lines[0].text.rfind("Error: the script compiler stopped on this text: ", 0),
                  0u)
            << log.lines[0].text;
        EXPECT_NE(log.lines[0].text.find(" in stops("), std::string::npos) << log.lines[0].text;
        for (const char* text : {"loaded += 4;", "loaded += 5;"}) {
            std::unique_ptr<AS::IASScript> script(engine.CompileScript(text, nullptr, "c", 0));
            EXPECT_TRUE(script && script->Execute(nullptr)) << text;
        }
        EXPECT_EQ(AS::Testing::Evaluate(engine, "return \"\" + loaded;"), "15");
        // The kept program stopped: one new start answers the rest.
        EXPECT_EQ(runs() - before, 1u);
    }
    before = runs();
    AS::CASEngine after;
    ASSERT_TRUE(after.Init(nullptr, true, false));
    EXPECT_EQ(AS::Testing::Evaluate(after, "return \"after the load\";"), "after the load");
    EXPECT_EQ(runs() - before, 1u);
}

// The check's limit counts the program's work, not the wait for it: a program that a busy
// machine keeps from a processor (here: one that sleeps before it answers) is waited for, and one
// that works without end is stopped once it has worked its limit, long before the wait ends.
TEST(ScriptCheck, TheLimitCountsTheProgramsWorkNotTheWaitForIt) {
    Tovik::Tests::CTempFolder folder;
    const struct {
        const char* name;
        const char* body;
        AS::SScriptCheckOutcome::EKind kind;
        bool workedOut;
    } rows[] = {
        {"waits, then answers", "sleep 1; echo compiled", AS::SScriptCheckOutcome::EKind::Compiled,
         false},
        {"works without end", "while :; do :; done", AS::SScriptCheckOutcome::EKind::Stopped, true},
    };
    AS::SScriptCheckRequest module;
    module.sections.push_back({false, "main", "int g = 1;", 0});
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CScriptCheckProgramScope scope(MakeScriptCheckStandIn(folder, row.name, row.body));
        AS::ClearScriptCheckCache();
        // A work limit shorter than the sleep, and a wait far longer than both.
        const Tovik::Platform::SProgramTimeLimits limits{Tovik::Testing::kUnhurriedRunMs, 300};
        const auto start = std::chrono::steady_clock::now();
        const std::vector<AS::SScriptCheckOutcome> outcomes = AS::CheckScriptUnits(
            "", AS::HashScriptCheckConfig(""), module, AS::HashScriptCheckSections(module),
            {{true, "main", "", 0}}, limits);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].kind, row.kind) << outcomes[0].detail;
        EXPECT_EQ(outcomes[0].workedOut, row.workedOut);
        EXPECT_EQ(outcomes[0].timedOut, row.workedOut);
        // Only a hang guard: the working program is stopped long before the wait would end it.
        EXPECT_LT(elapsed, std::chrono::milliseconds(Tovik::Testing::kHangGuardRoomMs));
    }
}

// The texts of one request (a model's module and commands) in a load: each text that stops the
// program is refused and the rest go to a new program, so that every text is answered by a
// program that compiled it.
TEST(ScriptCheck, StoppingTextsAmongALoadsTextsAreRefusedOneByOne) {
    using EKind = AS::SScriptCheckOutcome::EKind;
    const EKind C = EKind::Compiled;
    const EKind S = EKind::Stopped;
    const struct {
        const char* name;
        std::vector<bool> stops; // per fragment after the build
        std::vector<EKind> kinds;
        unsigned long long starts;
    } rows[] = {
        {"all compile", {false, false, false}, {C, C, C, C}, 1},
        {"one stops", {false, true, false}, {C, C, S, C}, 2},
        {"two stop", {true, true, false}, {C, S, S, C}, 3},
        {"the last stops", {false, false, true}, {C, C, C, S}, 1},
    };
    AS::SScriptCheckRequest module;
    module.sections.push_back({false, "main", "int g = 1;", 0});
    int tag = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Tovik::AppEngine::CScriptLoadScope load;
        std::vector<AS::SScriptCheckUnit> units = {{true, "main", "", 0}};
        for (const bool stops : row.stops) {
            ++tag;
            units.push_back({false, "fragment",
                             "void f" + std::to_string(tag) + "() { " +
                                 (stops ? StoppingStatement(tag) : "g = 2;") + " }",
                             0});
        }
        const unsigned long long before = AS::GetScriptCheckRunCount();
        const std::vector<AS::SScriptCheckOutcome> outcomes = AS::CheckScriptUnits(
            "", AS::HashScriptCheckConfig(""), module, AS::HashScriptCheckSections(module), units,
            {AS::kScriptCheckWaitLimitMs, AS::kScriptCheckTimeLimitMs});
        EXPECT_EQ(AS::GetScriptCheckRunCount() - before, row.starts);
        ASSERT_EQ(outcomes.size(), row.kinds.size());
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            EXPECT_EQ(outcomes[i].kind, row.kinds[i]) << i;
            EXPECT_EQ(outcomes[i].detail.empty(), row.kinds[i] != S) << i << outcomes[i].detail;
        }
    }
}

// A run waits for the check lock that a script thread's check holds only until the run's
// deadline: it refuses its text then, and the engine goes on.
TEST(ScriptCheck, ARunWaitsForAnotherThreadsCheckOnlyUntilItsDeadline) {
    Tovik::Tests::CTempFolder folder;
    const std::string started = folder / "started";
    const std::string slow =
        MakeScriptCheckStandIn(folder, "slow",
                               ("if grep -q SLOWMARK \"$1\"; then touch '" + started +
                                "'; sleep 5; fi\nfor i in 1 2 3 4; do echo compiled; done")
                                   .c_str());
    const CScriptCheckProgramScope scope(slow);
    AS::CASEngine engine;
    CRecordingLog log;
    InitLimitedScriptCheckEngine(engine, log, 300);
    ASSERT_TRUE(engine.AddScriptCode("slow",
                                     "Thread@ g_slow; string g_answer;"
                                     " void Slow() { exec(\"int y = 2; // SLOW\" + \"MARK\"); }",
                                     &log, 0));
    ASSERT_TRUE(engine.Build(&log));
    // A fragment compiled before: its run execs a text not checked yet, within the run.
    const std::unique_ptr<AS::IASScript> execNew(engine.CompileScript(
        "g_answer = exec(\"int z = 1;\") ? \"ran\" : \"refused\";", &log, nullptr, 0));
    ASSERT_NE(execNew, nullptr) << JoinScriptCheckLog(log);
    // A script thread execs a text whose check takes long; it holds the engine's check lock.
    ASSERT_EQ(AS::Testing::Evaluate(engine, "@g_slow = Thread::CreateThread(Slow); g_slow.run();"
                                            " return \"started\";"),
              "started");
    for (int i = 0; i < 2000 && !std::filesystem::exists(started); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(std::filesystem::exists(started)) << JoinScriptCheckLog(log);
    const auto start = std::chrono::steady_clock::now();
    execNew->Execute(nullptr);
    // Waiting for the lock would take the rest of the other check's 5 s.
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_LT(elapsed, std::chrono::milliseconds(3500));
    ASSERT_GE(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text.rfind("Error: the script compiler stopped on this text: no answer "
                                      "within ",
                                      0),
              0u)
        << JoinScriptCheckLog(log);
    // The refusal is not kept: a run with time enough waits for the lock and runs the text (the
    // reading of the answer is a run with a new text too: it waits as long).
    AS::SScriptLimits limits;
    limits.timeBudgetMs = 30000;
    engine.SetScriptLimits(limits);
    EXPECT_EQ(AS::Testing::Evaluate(engine, "return g_answer;", &log), "refused")
        << JoinScriptCheckLog(log);
    log.lines.clear();
    EXPECT_TRUE(execNew->Execute(nullptr)) << JoinScriptCheckLog(log);
    EXPECT_EQ(AS::Testing::Evaluate(engine, "return g_answer;"), "ran") << JoinScriptCheckLog(log);
}

// Scripts of every kind of construct, mutated, compiled and run in the test process: every case
// ends with an answer, none stops the process. A mutation that stops the check program is a new
// stopping text: it is printed, to be kept with the others.
TEST(ScriptCheck, MutatedScriptsEndWithAnAnswer) {
    const char* scripts[] = {
        "class A { int v = 1; int get() const { return v; } }\n"
        "int main() { A a; A@ h = a; return h.get(); }",
        "interface I { int f(); }\nclass B : I { int f() { return 2; } }\n"
        "int main() { I@ i = B(); return i.f(); }",
        "funcdef int F(int);\nint twice(int x) { return 2 * x; }\n"
        "int main() { F@ f = twice; return f(3); }",
        "namespace N { int value = 4; int get() { return value; } }\n"
        "int main() { return N::get() + N::value; }",
        "enum E { One = 1, Two, Three }\nint main() { E e = Two; return int(e) + Three; }",
        "int main() { int r = 0; try { throw(\"x\"); } catch { r = 1; } return r; }",
        "int main() { array<int> a = {3, 1, 2}; a.sortAsc(); int s = 0;\n"
        "for (uint i = 0; i < a.length(); ++i) s += a[i]; return s; }",
        "int main() { dictionary d; d.set(\"k\", 5); int64 v = 0; d.get(\"k\", v);\n"
        "return int(v) + int(d.getKeys().length()); }",
        "int main() { string s = \"abc\"; s += formatInt(12); return int(s.length()) +\n"
        "s.findFirst(\"c\"); }",
        "int main() { any a; a.store(7); int v = 0; a.retrieve(v);\n"
        "ref@ r = @a; return v + (r is null ? 0 : 1); }",
    };
    AS::SScriptLimits limits;
    limits.timeBudgetMs = 50;
    limits.heapBudgetBytes = 8ll << 20;
    limits.maxCallFrames = 500;
    Tovik::Testing::CMutator mutator;
    int cases = 0;
    for (Tovik::Testing::CFuzzBudget budget(3000, std::chrono::milliseconds(4000));
         budget.Next();) {
        const std::string original = scripts[cases++ % std::size(scripts)];
        const std::string text = mutator.MutateRepeatedly(original, 3);
        AS::CASEngine engine;
        CRecordingLog log;
        ASSERT_TRUE(engine.Init(nullptr, true, false));
        engine.SetScriptLimits(limits);
        engine.SetMessageLog(&log);
        engine.AddScriptCode("mutated", text.c_str(), nullptr, 0);
        const bool built = engine.Build(nullptr);
        if (built)
            engine.Exec("main();");
        for (const auto& line : log.lines) {
            if (line.text.find("the script compiler stopped") != std::string::npos)
                std::printf("stopping text (keep it in tests/data/scripting/stops):\n%s\n",
                            text.c_str());
        }
    }
    EXPECT_GT(cases, 0);
}

} // namespace

namespace {

// A program killed by a signal that it does not raise itself stopped on no text: the unit is asked
// again once, and a text refused after two such kills is not refused for good. A program that
// aborts itself stopped on the text: refused at once, and kept so.
TEST(ScriptCheck, AProgramKilledFromOutsideIsAskedAgainOnce) {
    const Tovik::Tests::CTempFolder folder;
    const struct {
        const char* name;
        const char* signal;
        int kills; // starts that the signal ends before one answers
        bool builds;
        unsigned long long runs;
        unsigned long long runsAfter; // starts of the same text checked once more
    } cases[] = {
        {"killed once", "KILL", 1, true, 2, 0},
        {"terminated twice", "TERM", 2, false, 2, 1},
        {"aborted itself", "ABRT", 1, false, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string count = folder / (std::string(c.name) + ".count");
        const std::string body = "n=$(cat '" + count + "' 2>/dev/null || echo 0); n=$((n + 1)); " +
                                 "echo $n > '" + count + "'\nif [ $n -le " +
                                 std::to_string(c.kills) + " ]; then kill -" + c.signal +
                                 " $$; fi\necho compiled";
        const std::string standIn = MakeScriptCheckStandIn(folder, c.name, body.c_str());
        const CScriptCheckProgramScope scope(standIn);
        AS::ClearScriptCheckCache();
        const std::string code = std::string("int Checked() { return 1; } // ") + c.name;
        for (const bool again : {false, true}) {
            AS::CASEngine engine;
            CRecordingLog log;
            ASSERT_TRUE(engine.Init(nullptr, true, false));
            ASSERT_TRUE(engine.AddScriptCode("killed", code.c_str(), &log, 0));
            const unsigned long long before = AS::GetScriptCheckRunCount();
            const bool built = engine.Build(&log);
            const unsigned long long runs = AS::GetScriptCheckRunCount() - before;
            if (!again) {
                EXPECT_EQ(built, c.builds);
                EXPECT_EQ(runs, c.runs);
                EXPECT_EQ(log.lines.empty(), c.builds) << JoinScriptCheckLog(log);
            } else {
                // Asked again only after kills from outside: it answers then.
                EXPECT_EQ(built, c.builds || c.runsAfter > 0) << JoinScriptCheckLog(log);
                EXPECT_EQ(runs, c.runsAfter);
            }
        }
    }
}

// A field's bytes are read as they arrive: a request of a few bytes that claims a field of 1 GiB
// is refused without taking the gigabyte.
TEST(ScriptCheck, AClaimedFieldSizeTakesNoMemoryBeforeItsBytes) {
    const std::string request = "tovik-script-check 1\n1073741824\nabc";
    ASSERT_LE(request.size(), 40u);
    std::istringstream stream(request);
    AS::SScriptCheckRequest read;
    AS::Testing::CHeapHighWater heap;
    EXPECT_FALSE(AS::ReadScriptCheckRequest(stream, read));
    EXPECT_LT(heap.Growth(), 16ll << 20);
}

} // namespace
