/*
 * Exercises the scripts' utf8 functions and iterator, and their StopWatch, by evaluating short
 * script bodies and comparing the strings they return. The utf8 fixture first builds a module of
 * script helpers, which the bodies then call; it does so once with native calls and once with the
 * generic forms. The mutation test writes its bytes straight into a global of that module before
 * each run. The stopwatch test builds its own engines and moves a manual clock between
 * evaluations, so its times are exact.
 */
#include "ScriptTestSupport.h"
#include "core/threads/ThreadTestSupport.h"
#include "support/Mutation.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <string>

namespace {

namespace as = Tovik::AngelScriptEngine;

// Code points as their bytes in hexadecimal, "" as "-", with the index after each step.
constexpr const char* kUtf8TestHelpers = R"(
string Hex(const string &in s) {
    if (s.length() == 0) return "-";
    string h;
    for (uint i = 0; i < s.length(); ++i) h += formatInt(s[i], "0H", 2);
    return h;
}
string Step(utf8::iterator &inout it, const string &in s) {
    return Hex(s) + "@" + it.index();
}
// Both walks over the text, checking that no index leaves the text.
string Walk(const string &in text) {
    int len = int(text.length());
    utf8::iterator forward(text);
    int steps = 0;
    while (forward.next() != "" && ++steps < 10000)
        if (forward.index() < 0 || forward.index() >= len) return "forward out of bounds";
    utf8::iterator backward(text);
    backward.last();
    while (backward.previous() != "" && ++steps < 20000)
        if (backward.index() < 0 || backward.index() >= len) return "backward out of bounds";
    string repaired = utf8::replaceInvalid(text);
    if (!utf8::isValid(repaired)) return "repair invalid";
    if (utf8::isValid(text) != (repaired == text)) return "repair changed valid text";
    try {
        uint n = utf8::length(text);
        if (!utf8::isValid(text) || n > text.length()) return "length of invalid text";
    } catch {
        if (utf8::isValid(text)) return "length raised on valid text";
    }
    return "ok";
}
string g_fuzzText;
)";

// The parameter is true for the generic forms and false for native calls. One engine type serves
// both, since it only adds InitGeneric to the ordinary Init.
class ScriptUtf8 : public as::Testing::TKeptChecksSuite<::testing::TestWithParam<bool>> {
protected:
    void SetUp() override {
        ASSERT_TRUE(GetParam() ? engine.InitGeneric(&log, true, false)
                               : engine.Init(&log, true, false));
        // Hex, Step and Walk must be built into the module before a body passed to Run can call
        // them.
        ASSERT_TRUE(engine.AddScriptCode("utf8", kUtf8TestHelpers, &log, 0));
        ASSERT_TRUE(engine.Build(&log));
    }
    std::string Run(const std::string& body) { return as::Testing::Evaluate(engine, body.c_str()); }

    as::Testing::CRecordingLog log;
    as::Testing::CGenericCallsEngine engine;
};

// An expected step reads as bytes@index, the index being where the returned code point starts:
// 61@0, C3A9@1 and E282AC@3, because the first takes one byte and the second two. The \x escapes
// sit in raw literals, so it is the script compiler that turns them into bytes.
TEST_P(ScriptUtf8, TheIteratorWalksCodePointsBothWays) {
    struct SCase {
        const char* script;
        const char* expected;
    };
    // "a\xC3\xA9\xE2\x82\xAC" is a, e acute and the euro sign.
    const SCase cases[] = {
        {R"(utf8::iterator it("a\xC3\xA9\xE2\x82\xAC"); return Step(it, it.next()) + " " +)"
         R"( Step(it, it.next()) + " " + Step(it, it.next()) + " " + Step(it, it.next());)",
         "61@0 C3A9@1 E282AC@3 -@-1"},
        {R"(utf8::iterator a("a\xC3\xA9"); utf8::iterator b("a\xC3\xA9");)"
         R"( return Step(a, a.next(0)) + " " + Step(b, b.previous(0));)",
         "-@-1 61@0"},
        {R"(utf8::iterator it("a\xC3\xA9\xE2\x82\xAC"); return Step(it, it.next(2));)", "C3A9@1"},
        {R"(utf8::iterator it("a\xC3\xA9\xE2\x82\xAC"); string s = Step(it, it.last());)"
         R"( s += " " + Step(it, it.previous()); s += " " + Step(it, it.previous());)"
         R"( s += " " + Step(it, it.previous()); return s + " " + Step(it, it.next());)",
         "E282AC@3 C3A9@1 61@0 -@-1 61@0"},
        {R"(utf8::iterator it(""); return Step(it, it.first()) + " " + Step(it, it.last());)",
         "-@-1 -@-1"},
        {R"(utf8::iterator it("\xFF"); return Step(it, it.next()) + " " + utf8::isValid("\xFF"))"
         R"( + " " + Hex(utf8::replaceInvalid("\xFF"));)",
         "-@0 false EFBFBD"},
        {R"(utf8::iterator it("a\xC3\xA9"); it.next(); it.next(); utf8::iterator copy(it);)"
         R"( return Step(copy, copy.previous()) + " " + Step(it, it.next());)",
         "61@0 -@-1"},
        {R"(return "" + utf8::length("a\xC3\xA9\xE2\x82\xAC") + " " + utf8::length("");)", "3 0"},
        {R"(try { utf8::length("\xFF"); return "no exception"; })"
         R"( catch { return getExceptionInfo().findFirst("utf8::length") == 0 ? "raised" : "?"; })",
         "raised"},
        // A sequence cut off by the end, and a lone continuation byte at the start.
        {R"(utf8::iterator it("a\xE2\x82"); return Step(it, it.next()) + " " + Step(it, it.next()))"
         R"( + " " + Step(it, it.last());)",
         "61@0 -@1 -@-1"},
        {R"(utf8::iterator it("\x80z"); return Step(it, it.last()) + " " + Step(it, it.previous());)",
         "7A@1 -@-1"},
    };
    // An empty result has two meanings that only the index tells apart: -@-1 is a walk past either
    // end, while -@0 for "\xFF" or -@1 for the cut-off euro sign is an invalid sequence at that
    // byte. EFBFBD is U+FFFD, the replacement character.
    for (const SCase& entry : cases) {
        SCOPED_TRACE(entry.script);
        EXPECT_EQ(Run(entry.script), entry.expected);
    }
}

TEST_P(ScriptUtf8, MutatedBytesNeverLeadOutsideTheText) {
    if (GetParam())
        GTEST_SKIP() << "the calling convention plays no part";
    // Writing through the global's address passes arbitrary bytes to the script without having to
    // quote them in a literal. The reference holds as long as the module built in SetUp stands.
    AngelScript::asIScriptModule* module = engine.GetScriptEngine()->GetModuleByIndex(0);
    auto& text = *static_cast<std::string*>(module->GetAddressOfGlobalVar(
        static_cast<AngelScript::asUINT>(module->GetGlobalVarIndexByName("g_fuzzText"))));
    // The seed has sequences of one, two, three and four bytes, so mutations can break each
    // length.
    const std::string seed = "plain a\xC3\xA9\xE2\x82\xAC \xF0\x9F\x8E\xB5 end";
    Tovik::Testing::CMutator mutator;
    // Each round mutates the seed anew, so damage does not pile up from round to round.
    for (Tovik::Testing::CFuzzBudget budget; budget.Next();) {
        text = mutator.MutateRepeatedly(seed, 4);
        ASSERT_EQ(Run("return Walk(g_fuzzText);"), "ok") << text;
    }
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ScriptUtf8, ::testing::Bool());

TEST(ScriptStopWatch, ReadsMillisecondsOfTheProcessClock) {
    // A start other than 0 tells elapsed time apart from the clock's own reading.
    Tovik::Test::CManualClock clock(1000);
    const Tovik::Test::CScopedClock scope(clock);
    // The clock is not set back for the second engine, which begins 92 ms later (50 + 30 + 7 + 5);
    // the expected values stay the same because only differences count.
    for (const bool generic : {false, true}) {
        SCOPED_TRACE(generic);
        as::Testing::CGenericCallsEngine engine;
        ASSERT_TRUE(generic ? engine.InitGeneric(nullptr, true, false)
                            : engine.Init(nullptr, true, false));
        // The watch is a global so that it lives on between the separate evaluations.
        ASSERT_TRUE(engine.AddScriptCode("watch", "StopWatch@ g_watch = StopWatch();", nullptr, 0));
        ASSERT_TRUE(engine.Build(nullptr));
        EXPECT_EQ(as::Testing::Evaluate(engine, "return \"\" + g_watch.elapsed;"), "0");
        EXPECT_EQ(as::Testing::Evaluate(engine, "g_watch.Start(); return \"\";"), "");
        clock.Advance(50);
        EXPECT_EQ(as::Testing::Evaluate(engine, "g_watch.Stop(); return \"\" + g_watch.elapsed;"),
                  "50");
        // A second Stop must not move the end: the answer stays 50, not 80.
        clock.Advance(30);
        EXPECT_EQ(as::Testing::Evaluate(engine, "g_watch.Stop(); return \"\" + g_watch.elapsed;"),
                  "50");
        // Running, it grows with the clock.
        EXPECT_EQ(as::Testing::Evaluate(engine, "g_watch.Start(); return \"\";"), "");
        // Starting again begins from zero, so this reads 7 and not 57, then 12 after five more.
        clock.Advance(7);
        EXPECT_EQ(as::Testing::Evaluate(engine, "return \"\" + g_watch.elapsed;"), "7");
        clock.Advance(5);
        EXPECT_EQ(as::Testing::Evaluate(engine, "return \"\" + g_watch.elapsed;"), "12");
    }
}

} // namespace
