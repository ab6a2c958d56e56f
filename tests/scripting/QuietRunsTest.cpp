#include "scripting/engine/QuietRuns.h"

#include "scripting/engine/ASEngine.h"

#include <angelscript.h>

#include <gtest/gtest.h>

#include <string>

namespace Tovik::AngelScriptEngine {
namespace {

using namespace AngelScript;

// What the guard would answer at every stop of a run.
struct SSeen {
    int stops = 0;
    int quiet = 0;
};

void AskAtEveryStop(asIScriptContext* context, SSeen* seen) {
    ++seen->stops;
    if (CQuietRuns::MayRunQuietly(*context))
        ++seen->quiet;
}

// A run goes without its guard only where it cannot copy a handle past the library's count: a
// loop that copies handles, makes objects or calls a function that may keeps its guard at every
// stop, and so does a loop that only computes when it was called from code that may.
TEST(QuietRuns, OnlyARunThatCanGrowNoCountGoesWithoutItsGuard) {
    CASEngine wrapper;
    ASSERT_TRUE(wrapper.Init(nullptr, false, false));
    asIScriptEngine* engine = wrapper.GetScriptEngine();
    asIScriptModule* module = engine->GetModule("quiet", asGM_ALWAYS_CREATE);
    const char* code =
        "class N {}\n"
        "int Sum() { int s = 0; for (int i = 0; i < 100; ++i) s += i; return s; }\n"
        "void Copies(N@ n) { N@ a; for (int i = 0; i < 100; ++i) @a = n; }\n"
        "void Fills(array<N@>@ all, N@ n) {\n"
        "  for (uint i = 0; i < all.length(); ++i) @all[i] = n; }\n"
        "void Makes() { for (int i = 0; i < 100; ++i) { N n; } }\n"
        "void Calls() { int s = 0; for (int i = 0; i < 100; ++i) s += Sum(); }\n"
        "int Maker() { N n; return 1; }\n"
        "void CallsAMaker() { int s = 0; for (int i = 0; i < 100; ++i) s += Maker(); }\n"
        "void Outer() { N n; Sum(); }\n"
        "void RunCopies() { N n; Copies(n); }\n"
        "void RunFills() { N n; array<N@> all(100); Fills(all, n); }\n";
    ASSERT_GE(module->AddScriptSection("quiet", code), 0);
    ASSERT_GE(module->Build(), 0);
    const struct {
        const char* entry;
        bool quietSomewhere;
    } cases[] = {
        {"int Sum()", true},     {"void RunCopies()", false}, {"void RunFills()", false},
        {"void Makes()", false}, {"void Calls()", true},      {"void CallsAMaker()", false},
        {"void Outer()", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        asIScriptFunction* function = module->GetFunctionByDecl(c.entry);
        ASSERT_NE(function, nullptr);
        asIScriptContext* context = engine->CreateContext();
        ASSERT_NE(context, nullptr);
        SSeen seen;
        ASSERT_GE(context->SetLineCallback(asFUNCTION(AskAtEveryStop), &seen, asCALL_CDECL), 0);
        ASSERT_GE(context->Prepare(function), 0);
        EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
        context->Release();
        EXPECT_GT(seen.stops, 100);
        if (c.quietSomewhere)
            EXPECT_GT(seen.quiet, 100);
        else
            EXPECT_EQ(seen.quiet, 0);
    }
}

} // namespace
} // namespace Tovik::AngelScriptEngine
