// What the scripts of a skin take on the heap is counted to the skin and weighed before it is
// made: the compiler never meets a refused block, a model value written past the budget changes
// nothing, and what a native call keeps for a script is counted as it is held.

#include "ScriptTestSupport.h"

#include "core/Ownership.h"
#include "core/files/TempFolder.h"
#include "core/runtime/DynamicObject.h"
#include "datamodel/capture/CaptureString.h"
#include "gl/OsMesaContextProvider.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "scripting/model/ASModelTypes.h"
#include "scripting/model/ASObjectsHolder.h"
#include "scripting/model/ASValueProxies.h"
#include "support/UnhurriedRuns.h"
#include "system/HeapBytes.h"

#include <gtest/gtest.h>

#include <angelscript.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

// Named, so that its helpers never meet those of the files batched with it.
namespace ScriptMemoryTests {

using namespace Tovik;
using namespace Tovik::AngelScriptEngine;
using namespace Tovik::AngelScriptEngine::Testing;

class ScriptMemory : public TKeptChecksSuite<> {};
constexpr long long kSkinBudget = 64ll << 20;

// Take(n) holds blocks of the skin's budget until one is refused, then lets n of them go: about
// n MiB stay free.
constexpr const char* kHelpers = R"(
array<array<int8>@> g_taken;
void Take(uint leave) {
    try { while (true) g_taken.insertLast(array<int8>(1 << 20)); } catch {}
    for (uint i = 0; i < leave && g_taken.length() > 0; ++i) g_taken.removeLast();
}
string g_sum;
void MakeSum(int terms) { g_sum = "1"; for (int i = 1; i < terms; ++i) g_sum += "+1"; }
)";

std::string Table(int numbers) {
    std::string text = "array<int> g_table = {0";
    for (int i = 1; i < numbers; ++i)
        text += "," + std::to_string(i);
    return text + "};";
}

std::string Sum(int terms) {
    std::string text = "int g_sum = 1";
    for (int i = 1; i < terms; ++i)
        text += "+1";
    return text + ";";
}

// An engine of a skin whose scripts may hold the budget together, with runs long enough for
// the slowest machine: only memory stops them here.
std::unique_ptr<CGenericCallsEngine> MakeEngine(CRecordingLog& log, long long budget) {
    auto engine = std::make_unique<CGenericCallsEngine>();
    EXPECT_TRUE(engine->Init(&log, true, false));
    SScriptLimits limits;
    limits.engineHeapBudgetBytes = budget;
    limits.timeBudgetMs = 120000;
    engine->SetScriptLimits(limits);
    engine->SetMessageLog(&log);
    return engine;
}

// The script with ' standing for ", and $DIR for the folder.
std::string Script(std::string code, const std::string& folder = {}) {
    for (char& each : code) {
        if (each == '\'')
            each = '"';
    }
    if (const std::size_t at = code.find("$DIR"); at != std::string::npos)
        code.replace(at, 4, folder);
    return code;
}

bool LoggedError(const CRecordingLog& log) {
    for (const SLogLine& line : log.lines) {
        if (line.text.starts_with("Error"))
            return true;
    }
    return false;
}

// A compile that the skin's heap cannot hold, with its budget nearly taken by the skin's own
// scripts (a sub-skin shares its parent's): refused with a message, never a crash; nothing it
// took stays held, and the skin's scripts go on.
TEST_F(ScriptMemory, CompilesWithTheSkinsHeapNearlyTakenAreRefusedWithAMessage) {
    const struct {
        const char* name;
        std::function<bool(CASEngine& parent, CASEngine& sub)> compile;
    } cases[] = {
        {"a sub-skin's module holding a table of numbers",
         [](CASEngine&, CASEngine& sub) {
             return sub.AddScriptCode("sub", Table(100000).c_str(), nullptr, 0) &&
                    sub.Build(nullptr);
         }},
        {"a sub-skin's module with a long expression",
         [](CASEngine&, CASEngine& sub) {
             return sub.AddScriptCode("sub", Sum(100000).c_str(), nullptr, 0) && sub.Build(nullptr);
         }},
        {"eval of a long expression",
         [](CASEngine& parent, CASEngine&) {
             return Evaluate(parent,
                             Script("return eval(g_sum) is null ? 'no' : 'made';").c_str()) ==
                    "made";
         }},
        {"compileEval of a long expression",
         [](CASEngine& parent, CASEngine&) {
             return Evaluate(
                        parent,
                        Script("return compileEval(g_sum) is null ? 'no' : 'made';").c_str()) ==
                    "made";
         }},
        {"exec of a long expression",
         [](CASEngine& parent, CASEngine&) {
             return Evaluate(
                        parent,
                        Script("return exec('int x = ' + g_sum + ';') ? 'ran' : 'no';").c_str()) ==
                    "ran";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingLog log;
        auto parent = MakeEngine(log, kSkinBudget);
        ASSERT_TRUE(parent->AddScriptCode("helpers", Script(kHelpers).c_str(), nullptr, 0));
        ASSERT_TRUE(parent->Build(nullptr));
        ASSERT_EQ(Evaluate(*parent, Script("MakeSum(100000); Take(2); return 'taken';").c_str()),
                  "taken");
        auto sub = MakeEngine(log, kSkinBudget);
        sub->ShareEngineHeap(parent->GetEngineHeap());
        log.lines.clear();
        const long long held = parent->GetEngineHeap()->Held();

        EXPECT_FALSE(c.compile(*parent, *sub));
        EXPECT_TRUE(LoggedError(log));
        EXPECT_LE(parent->GetEngineHeap()->Held(), held + (1ll << 20));
        EXPECT_EQ(Evaluate(*parent, Script("array<int8> a(1000); return 'ran';").c_str()), "ran");
        sub.reset();
        parent.reset();
    }
}

// With the budget free the same texts compile, and what the module keeps stays counted.
TEST_F(ScriptMemory, CompilesWithinTheBudgetBuildAndStayCounted) {
    CRecordingLog log;
    auto parent = MakeEngine(log, kSkinBudget);
    ASSERT_TRUE(parent->Build(nullptr));
    auto sub = MakeEngine(log, kSkinBudget);
    sub->ShareEngineHeap(parent->GetEngineHeap());
    const long long held = parent->GetEngineHeap()->Held();
    ASSERT_TRUE(sub->AddScriptCode("sub", Table(10000).c_str(), nullptr, 0));
    EXPECT_TRUE(sub->Build(nullptr));
    EXPECT_EQ(Evaluate(*sub, Script("return '' + g_table[9999];").c_str()), "9999");
    EXPECT_GT(parent->GetEngineHeap()->Held(), held);
    for (const SLogLine& line : log.lines)
        ADD_FAILURE() << line.text;
}

// A model string named to scripts, as a skin's <STRING> is.
class CModelString {
public:
    explicit CModelString(AngelScript::asIScriptEngine& engine) {
        EXPECT_TRUE(AppEngineAngelScript::RegisterASObjectType(&engine, nullptr, "Tv", ""));
        EXPECT_TRUE(AppEngineAngelScript::RegisterASConstStringType(&engine, nullptr, "Tv", ""));
        EXPECT_TRUE(AppEngineAngelScript::RegisterASStringType(&engine, nullptr, "Tv", ""));
        DataModel::IConstCaptureString* view = &m_value;
        DataModel::ICaptureString* writable = &m_value;
        m_object.AddInterface(new Core::TOwnership<DataModel::IConstCaptureString>(view, false),
                              Runtime::TTypeInfoTraits<DataModel::IConstCaptureString>::GUID);
        m_object.AddInterface(new Core::TOwnership<DataModel::ICaptureString>(writable, false),
                              Runtime::TTypeInfoTraits<DataModel::ICaptureString>::GUID);
        m_holder = new AppEngineAngelScript::CASObjectsHolder(1);
        const int kind = AppEngineAngelScript::GetASObjectKind(&m_object);
        void* block = AppEngineAngelScript::CASObjectsHolder::AllocateBlock(
            AppEngineAngelScript::GetASProxySize(kind));
        m_holder->AddBlock(block);
        new (block) AppEngineAngelScript::CASCaptureStringProxy(m_holder, writable);
        EXPECT_GE(engine.RegisterGlobalProperty("Tv::String text", block), 0);
    }
    ~CModelString() {
        m_holder->InvalidateAll();
        m_holder->Release();
    }
    CModelString(const CModelString&) = delete;
    CModelString& operator=(const CModelString&) = delete;

    std::size_t Length() const {
        const char* value = m_value.GetValue();
        return value ? std::strlen(value) : 0;
    }

private:
    DataModel::Objects::CCaptureString m_value;
    Runtime::CDynamicObject m_object;
    AppEngineAngelScript::CASObjectsHolder* m_holder = nullptr;
};

// The skin's model string written from a script: the value it keeps is counted to the skin,
// and a write past the budget raises "Out of memory" and leaves the value as it was.
TEST_F(ScriptMemory, ModelStringWritesAreWeighedAndCounted) {
    CRecordingLog log;
    auto engine = MakeEngine(log, 16ll << 20);
    auto model = std::make_unique<CModelString>(*engine->GetScriptEngine());
    ASSERT_TRUE(engine->AddScriptCode(
        "helpers",
        Script("string Text(uint length) { string t = 'x'; while (t.length() < length) t += t;"
               " return t; }")
            .c_str(),
        nullptr, 0));
    ASSERT_TRUE(engine->Build(nullptr));
    const long long held = engine->GetEngineHeap()->Held();
    EXPECT_EQ(Evaluate(*engine, Script("text = 'abc'; return string(text);").c_str()), "abc");
    EXPECT_EQ(Evaluate(*engine, Script("text = Text(4 << 20); return 'kept';").c_str()), "kept");
    EXPECT_EQ(model->Length(), 4u << 20);
    EXPECT_GE(engine->GetEngineHeap()->Held(), held + (4ll << 20));

    const struct {
        const char* name;
        const char* write;
        const char* caught;
        std::size_t length;
    } writes[] = {
        {"doubled", "text += text;", "3", 4u << 20},
        {"appended", "text += Text(4 << 20);", "3", 4u << 20},
        {"assigned from itself", "text = text + text + text;", "3", 4u << 20},
        {"grown by a letter", "text += 'y';", "0", (4u << 20) + 3},
    };
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        const std::string code = std::string("int caught = 0;\n"
                                             "for (int i = 0; i < 3; ++i) { try { ") +
                                 w.write +
                                 " } catch { if (getExceptionInfo() == 'Out of memory') "
                                 "++caught; } }\nreturn '' + caught;";
        EXPECT_EQ(Evaluate(*engine, Script(code).c_str()), w.caught);
        // A refused write changed nothing.
        EXPECT_EQ(model->Length(), w.length);
        EXPECT_LE(engine->GetEngineHeap()->Held(), 16ll << 20);
    }
    EXPECT_EQ(Evaluate(*engine, Script("text = 'short'; return text;").c_str()), "short");
    EXPECT_LE(engine->GetEngineHeap()->Held(), held + (1ll << 20));
    engine.reset();
    model.reset();
}

// Native calls whose result a script keeps, with large arguments: the skin's count grows by at
// least most of what the process's heap holds more (what the call made, less the scratch it
// let go), with the budget free; with it taken, the call is refused and nothing stays held.
TEST_F(ScriptMemory, WhatNativeCallsKeepForAScriptIsCounted) {
    const Tests::CTempFolder folder;
    // Names of about 200 bytes: a listing's strings are on the heap.
    for (int i = 0; i < 2000; ++i)
        std::ofstream((folder / (std::to_string(i) + std::string(200, 'n'))).c_str()) << "";
    const struct {
        const char* name;
        const char* setup; // made before the heap is measured
        const char* kept;  // the call, its result kept in g_kept
        bool refusedWhenTaken;
    } cases[] = {
        {"dictionary's long keys", "for (int i = 0; i < 2000; ++i) g_dict.set(Long(i), i);",
         "array<string>@ k = g_dict.getKeys(); g_kept.insertLast(any(@k));", true},
        {"xml text and names",
         "g_text = '<r>'; for (int i = 0; i < 200; ++i) g_text += '<' + Long(i) + '>' + Long(i) + "
         "'</' + Long(i) + '>'; g_text += '</r>';",
         "XmlNode@ x = XmlParse(g_text); g_kept.insertLast(any(@x));", true},
        {"a folder's listing", "",
         "filesystem fs; fs.changeCurrentPath('$DIR'); array<string>@ f = fs.getFiles(); "
         "g_kept.insertLast(any(@f));",
         false},
        {"a thread's inbox", "",
         "Thread@ t = Thread::CreateThread(Idle); for (int i = 0; i < 50000; ++i) t.send(any(i)); "
         "g_kept.insertLast(any(@t));",
         true},
    };
    const std::string helpers = std::string(kHelpers) + R"(
array<any@> g_kept;
dictionary g_dict;
string g_text;
string Long(int i) { string s = formatInt(i, '0', 8); while (s.length() < 1000) s += s; return s; }
void Idle() {}
)";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool taken : {false, true}) {
            SCOPED_TRACE(taken ? "budget taken" : "budget free");
            CRecordingLog log;
            auto engine = MakeEngine(log, kSkinBudget);
            ASSERT_TRUE(engine->AddScriptCode("helpers", Script(helpers).c_str(), nullptr, 0));
            ASSERT_TRUE(engine->Build(nullptr));
            ASSERT_EQ(Evaluate(*engine, Script(std::string(c.setup) + " return 'set';").c_str()),
                      "set");
            if (taken) {
                ASSERT_EQ(Evaluate(*engine, Script("Take(0); return 'taken';").c_str()), "taken");
            }
            log.lines.clear();
            const long long counted = engine->GetEngineHeap()->Held();
            const long long heap = System::HeapBytesInUse();
            AngelScript::asUINT collectedBefore = 0;
            engine->GetScriptEngine()->GetGCStatistics(&collectedBefore);
            const std::string outcome = Evaluate(
                *engine, Script(std::string("try { ") + c.kept +
                                    " } catch { return getExceptionInfo(); } return 'kept';",
                                folder.Path())
                             .c_str());
            const long long countedMore = engine->GetEngineHeap()->Held() - counted;
            const long long heapMore = System::HeapBytesInUse() - heap;
            // The library's collector keeps some 100 bytes for each object it was given (its
            // lists and its map of them): its bookkeeping, not what the script holds.
            AngelScript::asUINT collectedAfter = 0;
            engine->GetScriptEngine()->GetGCStatistics(&collectedAfter);
            const long long bookkeeping =
                128ll * std::max<long long>(0, static_cast<long long>(collectedAfter) -
                                                   static_cast<long long>(collectedBefore));
            // With the budget taken, the call is refused, or the run stopped at the guard's
            // next look.
            if (taken && c.refusedWhenTaken) {
                EXPECT_NE(outcome, "kept");
            } else if (!taken) {
                EXPECT_EQ(outcome, "kept");
            }
            // Held past what was counted by at most a quarter and a little scratch.
            EXPECT_LE(heapMore, countedMore + countedMore / 4 + bookkeeping + (256ll << 10))
                << "held " << heapMore << ", counted " << countedMore << ", the collector's "
                << bookkeeping;
            if (taken) {
                EXPECT_LE(engine->GetEngineHeap()->Held(), kSkinBudget + (1ll << 20));
            }
            engine.reset();
        }
    }
}

// What a script has OpenGL keep (display lists, the calls recorded into them, texture objects) is
// counted to its skin until the script deletes it: with the budget taken it is refused.
TEST_F(ScriptMemory, WhatOpenGLKeepsForAScriptIsCounted) {
    CRecordingLog log;
    auto engine = MakeEngine(log, kSkinBudget);
    ASSERT_TRUE(engine->RegisterAPI("OpenGL"));
    Platform::Gl::COsMesaContextProvider provider;
    std::unique_ptr<Platform::Gl::IGlContext> context = provider.CreateContext(1);
    if (!context)
        GTEST_SKIP() << "no off-screen OpenGL";
    Platform::Gl::CGlDrawable drawable;
    drawable.SetSize(8, 8);
    ASSERT_TRUE(provider.MakeCurrent(*context, drawable));
    ASSERT_TRUE(engine->AddScriptCode("helpers", Script(kHelpers).c_str(), nullptr, 0));
    ASSERT_TRUE(engine->Build(nullptr));

    // The same calls outside a list first: what a run leaves for the next (its context's stack)
    // is there before the list is made.
    // A list another test left open on this thread is closed first.
    ASSERT_EQ(Evaluate(*engine,
                       Script("glEndList(); for (int i = 0; i < 100000; ++i) glVertex3f(0, 0, 0);"
                              " return 'drawn';")
                           .c_str()),
              "drawn");
    const long long held = engine->GetEngineHeap()->Held();
    ASSERT_EQ(Evaluate(*engine, Script("GLuint l = glGenLists(1); glNewList(l, GL_COMPILE);"
                                       " for (int i = 0; i < 100000; ++i) glVertex3f(0, 0, 0);"
                                       " glEndList(); return '' + l;")
                                    .c_str()),
              "1");
    EXPECT_GE(engine->GetEngineHeap()->Held(), held + 100000 * 32);
    EXPECT_EQ(Evaluate(*engine, Script("glDeleteLists(1, 1); return 'gone';").c_str()), "gone");
    EXPECT_LE(engine->GetEngineHeap()->Held(), held + (64 << 10));

    ASSERT_EQ(Evaluate(*engine, Script("Take(0); return 'taken';").c_str()), "taken");
    const struct {
        const char* name;
        const char* body;
    } refusals[] = {
        {"list names", "glGenLists(1000000);"},
        {"recorded calls", "GLuint l = glGenLists(1); glNewList(l, GL_COMPILE);"
                           " for (int i = 0; i < 1000000; ++i) glVertex3f(0, 0, 0); glEndList();"},
        {"texture objects", "for (uint t = 1; t < 1000000; ++t) glBindTexture(GL_TEXTURE_2D, t);"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.name);
        const std::string code =
            std::string("try { ") + r.body +
            " } catch { glEndList(); return getExceptionInfo(); } return 'made';";
        EXPECT_EQ(Evaluate(*engine, Script(code).c_str()), "Out of memory");
        EXPECT_LE(engine->GetEngineHeap()->Held(), kSkinBudget);
    }
    provider.ReleaseCurrent();
    provider.DeleteContext(std::move(context));
    engine.reset();
}

// The script destructors that a run's collection runs before its bounds judge it (the library
// runs them in the run's own context) are counted and weighed as the run's code: what they keep
// is counted to the skin, and a request past the budget is refused, however many runs do it.
TEST_F(ScriptMemory, WhatDestructorsKeepInARunsCollectionIsCountedAndRefusedAtTheBudget) {
    CRecordingLog log;
    auto engine = MakeEngine(log, kSkinBudget);
    ASSERT_TRUE(engine->AddScriptCode("keep", R"(
array<array<int8>@> g_kept;
// Garbage that only the collector ends, each keeping 24 MiB into a global as it goes.
class Keeper { Keeper@ self; ~Keeper() { g_kept.insertLast(array<int8>(24 << 20)); } }
class Junk { Junk@ self; array<int8> data; }
int Fill() {
    for (int i = 0; i < 4; ++i) { Keeper k; @k.self = k; }
    // Junk past the skin's budget in blocks the guard only counts: it collects before it judges.
    for (int i = 0; i < 160; ++i) { Junk j; @j.self = j; j.data.resize(768 << 10); }
    return g_kept.length();
}
)",
                                      nullptr, 0));
    ASSERT_TRUE(engine->Build(nullptr));
    for (int run = 0; run < 4; ++run) {
        Evaluate(*engine, "return \"\" + Fill();");
        engine->CollectGarbage();
        const std::string kept = Evaluate(*engine, "return \"\" + g_kept.length();");
        SCOPED_TRACE(run);
        SCOPED_TRACE(kept);
        const long long keptBytes = std::stoll(kept) * (24ll << 20);
        EXPECT_GE(engine->GetEngineHeap()->Held(), keptBytes);
        EXPECT_LE(keptBytes, kSkinBudget);
        EXPECT_LE(engine->GetEngineHeap()->Held(), kSkinBudget + (4ll << 20));
    }
    engine.reset();
}

// Six classes, each with a global array of its objects; Make(n) fills each with n objects.
std::string SixClassesScript() {
    std::string script;
    std::string size = "void Make(int n) {";
    std::string make = " for (int i = 0; i < n; ++i) {";
    for (int c = 0; c < 6; ++c) {
        const std::string name = "C" + std::to_string(c);
        const std::string global = "g" + std::to_string(c);
        script +=
            "class " + name + " { " + name + "@ next; }\narray<" + name + "@> " + global + ";\n";
        size += " " + global + ".resize(n);";
        make += " @" + global + "[i] = " + name + "();";
    }
    return script + size + make + " } }\n";
}

bool ToldTheSkinsBudget(const CRecordingLog& log) {
    for (const SLogLine& line : log.lines)
        if (line.text.find("the skin's scripts together hold more than") != std::string::npos)
            return true;
    return false;
}

// What the library's collector keeps for each object it holds is weighed with the skin's heap,
// for all classes together: six classes of many objects (each class within its own bound, and
// what the scripts hold within the budget) are stopped at the skin's budget, where a sixth as
// many go on. At a budget of 32 MiB, as six classes of 300,000 objects are at the default one.
TEST_F(ScriptMemory, TheCollectorsBookkeepingForManyClassesIsBoundedPerSkin) {
    const std::string script = SixClassesScript();
    const struct {
        int perClass;
        bool stopped;
    } cases[] = {{40000, true}, {6000, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.perClass);
        CRecordingLog log;
        auto engine = MakeEngine(log, 32ll << 20);
        ASSERT_TRUE(engine->AddScriptCode("classes", script.c_str(), nullptr, 0));
        ASSERT_TRUE(engine->Build(nullptr));
        const std::string made = Evaluate(
            *engine, ("Make(" + std::to_string(each.perClass) + "); return \"made\";").c_str());
        EXPECT_EQ(made != "made", each.stopped);
        EXPECT_EQ(ToldTheSkinsBudget(log), each.stopped)
            << (log.lines.empty() ? "" : log.lines.back().text);
        engine.reset();
    }
}

// Past some 400,000 objects alive with the skin's heap at its budget, the library's list of the
// objects that a detection finds alive grows past what the budget would still grant: its
// collections then started over and over, minutes inside the run that the guard judged and as
// long in every collection after. The skin is stopped at its budget, and the collections after
// it and the unload end as the library's collections do.
TEST_F(ScriptMemory, ASkinOfHalfAMillionObjectsAtItsBudgetIsStoppedAndCollected) {
    CRecordingLog log;
    auto engine = MakeEngine(log, 96ll << 20);
    engine->SetCollectAfterRuns(true);
    ASSERT_TRUE(engine->AddScriptCode("classes", SixClassesScript().c_str(), nullptr, 0));
    ASSERT_TRUE(engine->Build(nullptr));
    EXPECT_NE(Evaluate(*engine, "Make(100000); return \"made\";"), "made");
    EXPECT_TRUE(ToldTheSkinsBudget(log)) << (log.lines.empty() ? "" : log.lines.back().text);
    AngelScript::asUINT held = 0;
    engine->GetScriptEngine()->GetGCStatistics(&held);
    EXPECT_GT(held, 400000u);
    engine->CollectGarbage();
    engine->Shutdown();
}

// A skin holding a list of 100,000 links, each held by the one made after it (a list built front
// first, which the library's collector ends one link per sweep of all it holds), unloads in
// seconds, with the skin's heap free and with it full, and nothing stays held.
TEST_F(ScriptMemory, AnEngineHoldingALongChainOfObjectsEndsInSeconds) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        CRecordingLog log;
        auto engine = MakeEngine(log, kSkinBudget);
        SScriptLimits limits = engine->GetScriptLimits();
        limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
        engine->SetScriptLimits(limits);
        ASSERT_TRUE(engine->AddScriptCode("helpers", Script(kHelpers).c_str(), nullptr, 0));
        ASSERT_TRUE(engine->AddScriptCode("chain",
                                          "class Link { Link@ next; }\n"
                                          "Link@ g_head;\n"
                                          "void Make(int links) { for (int i = 0; i < links; ++i)"
                                          " { Link l; @l.next = g_head; @g_head = l; } }",
                                          nullptr, 0));
        ASSERT_TRUE(engine->Build(nullptr));
        ASSERT_EQ(Evaluate(*engine, "Make(100000); return \"made\";"), "made");
        if (full) {
            ASSERT_EQ(Evaluate(*engine, "Take(0); return \"taken\";"), "taken");
        }
        const auto start = std::chrono::steady_clock::now();
        engine->Shutdown();
        // Linear work, which no loaded machine stretches this far; the sweeps took minutes.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
        EXPECT_LT(engine->GetEngineHeap()->Held(), 1ll << 20);
    }
}

} // namespace ScriptMemoryTests
