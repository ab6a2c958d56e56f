#include "../ScriptTestSupport.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/ScriptLimits.h"

#include <gtest/gtest.h>

namespace {

namespace as = Tovik::AngelScriptEngine;

// Script threads that make and drop small objects all the time (links, parsed documents), and the
// engine's thread making, dropping and collecting long lists beside them.
constexpr const char* kScript = R"(
class Link { Link@ next; }
Thread@ g_lists;
Thread@ g_parser;
void MakeList(int n) { Link@ head; for (int i = 0; i < n; ++i) { Link l; @l.next = head; @head = l; } }
void Lists() {
    for (;;) { Link a; @a.next = Link(); any answer(1); }
}
void Parse() {
    for (;;) { XmlNode@ tree = XmlParse("<r><a b='1'/><a b='2'><c/></a></r>"); }
}
)";

// With automatic collection on, as the product has it: the engine's collections beside script
// threads that make objects end what was dropped, whole, and never see an object that a thread
// is still making (a parsed tree being filled).
TEST(ScriptThreadGarbage, CollectionsBesideScriptThreadsEndWhatWasDropped) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    ASSERT_TRUE(as::Testing::BuildRoomyEngine(engine, log, "garbage", kScript));
    ASSERT_EQ(as::Testing::Evaluate(engine, "@g_lists = Thread::CreateThread(Lists); g_lists.run();"
                                            " @g_parser = Thread::CreateThread(Parse);"
                                            " g_parser.run(); return \"\";"),
              "");
    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(as::Testing::Evaluate(engine, "MakeList(200); return \"\";"), "");
        engine.CollectGarbage();
    }
    engine.StopThreads();
    engine.Shutdown();
    for (const auto& line : log.lines)
        EXPECT_NE(line.type, 0) << line.text;
}

// A script thread that parses documents in rounds, waiting for the engine's thread between them.
constexpr const char* kRoundsScript = R"(
Thread@ g_parser;
string g_doc;
void Parse() {
    for (;;) {
        for (int i = 0; i < 40; ++i) { XmlNode@ tree = XmlParse(g_doc); }
        Thread::Send(any(1));
        Thread::Receive();
    }
}
)";

// What the engine's collection frees of a script thread's garbage is given back to that thread's
// run: a thread that makes and drops far more than its heap budget, while it holds little, runs on.
TEST(ScriptThreadGarbage, AThreadIsNeverStoppedForWhatTheEngineCollectedOfIt) {
    as::Testing::CRecordingLog log;
    as::CASEngine engine;
    ASSERT_TRUE(as::Testing::BuildRoomyEngine(engine, log, "rounds", kRoundsScript));
    as::SScriptLimits limits = engine.GetScriptLimits();
    constexpr long long kBudget = 8ll << 20;
    limits.heapBudgetBytes = kBudget;
    engine.SetScriptLimits(limits);
    ASSERT_EQ(as::Testing::Evaluate(engine, R"(g_doc = "<r>"; for (int i = 0; i < 60; ++i)
                                                   g_doc += "<a b='1'><c/></a>"; g_doc += "</r>";
                                                   @g_parser = Thread::CreateThread(Parse);
                                                   g_parser.run(); return "";)"),
              "");
    // Each round makes and drops some megabytes: together many times the budget.
    constexpr int kRounds = 24;
    for (int round = 0; round < kRounds; ++round) {
        // A stopped thread sends nothing: the wait ends long after a sound round would.
        ASSERT_EQ(as::Testing::Evaluate(engine, "return g_parser.receive(30000) is null ?"
                                                " \"no round\" : \"\";"),
                  "")
            << round;
        engine.CollectGarbage();
        ASSERT_EQ(as::Testing::Evaluate(engine, "g_parser.send(any(1)); return \"\";"), "");
    }
    EXPECT_EQ(
        as::Testing::Evaluate(engine, "return g_parser.isRunning() ? \"running\" : \"ended\";"),
        "running");
    engine.StopThreads();
    engine.Shutdown();
    for (const auto& line : log.lines)
        EXPECT_EQ(line.text.find("script stopped"), std::string::npos) << line.text;
}

} // namespace
