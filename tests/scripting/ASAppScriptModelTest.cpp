// The application script engine end to end: model documents read by the skin model loader, whose
// models get their engines from the process-wide factory.

#include "appengine/skin/loader/LoaderTestSupport.h"
#include "core/EventProvider.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "scripting/app/ASAppScriptEngine.h"
#include "scripting/engine/RunBudget.h"
#include "support/DefaultScriptEngineFactory.h"
#include "support/UnhurriedRuns.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Tovik::AppEngineAngelScript {
namespace {

// A loader whose models take their engines from the registered factory, with an event for the
// triggers. Scripts see the objects the document exposes.
struct CScriptModelScene : AppEngine::Testing::CLoaderFixture {
    Tovik::Testing::CDefaultAppScriptEngineFactoryScope registered{
        &CASAppScriptEngineFactory::GetInstance()};
    Core::CEventProvider ev;
    std::unique_ptr<AppEngine::CSkinModelFactory> factory;

    CScriptModelScene() {
        documents.Write("inc.as", "void Bump() { dsp.in1 = dsp.in1 + 1; }\n");
        documents.Write("main.as", "#include \"inc.as\"\nvoid Nothing() {}\n");
    }
    ~CScriptModelScene() { Unload(); }

    bool Load(const std::string& modelAttributes, const std::string& extra = {}) {
        model.AddEvent("ev", &ev, nullptr, false);
        factory = std::make_unique<AppEngine::CSkinModelFactory>(&log, &reader, &model, nullptr);
        const std::string document =
            "<MODEL " + modelAttributes +
            ">"
            "<PARAM id='dsp.in1' max='100' default='1' exposed='1'/>"
            "<PARAM id='dsp.in2' max='100' exposed='1'/><PARAM id='total' max='1000' exposed='1'/>"
            "<PARAM id='watched' max='100' exposed='1' on_value_changed_script='total = total + "
            "1;'/>"
            "<GROUP id='grp' object_ids='dsp.in1;dsp.in2' exposed='1'/>"
            "<SCRIPT src='main.as'/>"
            "<SCRIPT script='void Twice() { dsp.in2 = dsp.in1 * 2; }'/>"
            "<SCRIPT_OBJECT_CLASS object_id='dsp' class_name='Dsp'/>"
            "<REQUIRED_OBJECTS object_ids='run'/>"
            "<ACTION type='Script' id='run' script='Bump(); Twice(); Dsp@ d = @dsp; "
            "if (grp !is null) d.in1 = d.in1 + 0.5;'/>"
            "<ACTION_TRIGGER script='total = total + 10;' event_id='ev'/>" +
            extra + "</MODEL>";
        return factory->ParseModel(documents.Write("m.xml", document).c_str(), true);
    }
    void Unload() {
        model.Unlink();
        model.Clear();
        factory.reset();
    }
    double Value(const char* id) {
        auto* param = AppEngine::Testing::Find<DataModel::IConstCaptureParam>(model, id);
        return param ? param->GetValue() : -1.0;
    }
};

} // namespace

TEST(ASAppScriptModel, ScriptsOfAModelDocumentReachItsObjects) {
    for (const char* attributes : {"", "script_jit_enabled='false' script_gc_enabled='false'"}) {
        SCOPED_TRACE(attributes);
        CScriptModelScene scene;
        // Loaded, unloaded and loaded again: the second model starts afresh.
        for (int load = 0; load < 2; ++load) {
            SCOPED_TRACE(load);
            ASSERT_TRUE(scene.Load(attributes)) << ::testing::PrintToString(scene.log.messages);
            EXPECT_EQ(scene.Messages(0), std::vector<std::string>());
            auto* engine = dynamic_cast<CASAppScriptEngine*>(scene.model.GetScriptEngine());
            ASSERT_NE(engine, nullptr);
            EXPECT_EQ(engine->GetObjects(), &scene.model.GetExportedObjects());

            auto* run =
                AppEngine::Testing::Find<DataModel::Objects::IConstAction>(scene.model, "run");
            ASSERT_NE(run, nullptr);
            run->Execute();
            EXPECT_DOUBLE_EQ(scene.Value("dsp.in1"), 2.5);
            EXPECT_DOUBLE_EQ(scene.Value("dsp.in2"), 4.0);
            scene.ev.Notify();
            EXPECT_DOUBLE_EQ(scene.Value("total"), 10.0);
            AppEngine::Testing::Find<DataModel::ICaptureParam>(scene.model, "watched")
                ->SetValue(5.0);
            EXPECT_DOUBLE_EQ(scene.Value("total"), 11.0);
            scene.Unload();
        }
    }
}

// A sound skin with the product's defaults whose timer makes garbage on every tick: a thousand
// small objects, and a parsed document whose nodes hold their parents. What its scripts hold
// stays flat, and every tick runs (without the collection after runs the skin grew by about
// 0.06 MiB a tick until its runs were stopped for good).
TEST(ASAppScriptModel, ASkinsGarbageIsCollectedWithTheDefaults) {
    CScriptModelScene scene;
    ASSERT_TRUE(scene.Load("",
                           "<PARAM id='ticks' max='100000' exposed='1'/>"
                           "<SCRIPT script='class Item { Item@ next; double value; }\n"
                           "void Churn() {\n"
                           "  array&lt;Item@&gt; items;\n"
                           "  for (int i = 0; i &lt; 1000; ++i) { Item item; item.value = i; "
                           "items.insertLast(item); }\n"
                           "  XmlNode@ doc = XmlParse(\"&lt;a "
                           "x=\\\"1\\\"&gt;&lt;b&gt;&lt;c/&gt;&lt;/b&gt;&lt;d/&gt;&lt;/a&gt;\");\n"
                           "  if (doc !is null) ticks = ticks + 1;\n"
                           "}'/>"
                           "<ACTION_TRIGGER script='Churn();' event_id='ev'/>"))
        << ::testing::PrintToString(scene.log.messages);
    auto* engine = dynamic_cast<CASAppScriptEngine*>(scene.model.GetScriptEngine());
    ASSERT_NE(engine, nullptr);
    const auto& heap = engine->GetWrapper().GetEngineHeap();
    constexpr int kTicks = 100;
    long long settled = 0;
    for (int tick = 0; tick < kTicks; ++tick) {
        scene.ev.Notify();
        if (tick == 20)
            settled = heap->Held();
    }
    EXPECT_DOUBLE_EQ(scene.Value("ticks"), kTicks);
    EXPECT_LT(heap->Held() - settled, 1ll << 20);
    EXPECT_EQ(scene.Messages(0), std::vector<std::string>());
}

// What a run lets go ends whole at the collection after it, however long its chains: every
// destructor sees what it held, as a short chain's and a cycle's do (the library's collector alone
// ends a chain one link per sweep of all it holds: a 100,000-link list held the skin's next action
// for over a minute), through arrays and dictionaries too. A destructor that raises is told in the
// log.
TEST(ASAppScriptModel, EveryDestructorOfADroppedStructureSeesWhatItHeld) {
    CScriptModelScene scene;
    scene.documents.Write("chains.as", R"(
class Link { Link@ next; ~Link() { if (next !is null) kept = kept + 1; } }
class Node { Node@ left; Node@ right;
  ~Node() { if (left !is null) kept = kept + 1; if (right !is null) kept = kept + 1; } }
class Cell { Cell@ next; int v = 1; ~Cell() { if (v == 1) { int w = next.v; kept = kept + 1; } } }
class Branch { array<Branch@> children; ~Branch() { if (!children.isEmpty() && children[0] !is null) kept = kept + 1; } }
class Entry { dictionary links; ~Entry() { Entry@ next; if (links.get("next", @next) && next !is null) kept = kept + 1; } }
void MakeList(int n) { Link@ head; for (int i = 0; i < n; ++i) { Link l; @l.next = head; @head = l; } }
// A spine of nodes, each with a leaf: as deep as a list, with branches.
void MakeTree(int n) {
  Node@ root; for (int i = 1; i < n; i += 2) { Node spine; @spine.right = root; @spine.left = Node(); @root = spine; }
}
// A list ending at a sentinel whose destructor reads nothing; a broken one reads past the end.
void MakeCells(int n, bool sentinel) {
  Cell end; end.v = sentinel ? 0 : 1; Cell@ head = end;
  for (int i = 1; i < n; ++i) { Cell c; @c.next = head; @head = c; }
}
// A tree that degenerated into a path, built from its root on; a list through dictionaries.
void MakeBranches(int n) { Branch@ root = Branch(); Branch@ cur = root; for (int i = 1; i < n; ++i) { Branch b; cur.children.insertLast(b); @cur = b; } }
void MakeEntries(int n) { Entry@ head; for (int i = 0; i < n; ++i) { Entry e; if (head !is null) e.links["next"] = @head; @head = e; } }
void Make() {
  const int n = int(size);
  if (shape == 0) MakeList(n); else if (shape == 1) MakeTree(n);
  else if (shape == 4) MakeBranches(n); else if (shape == 5) MakeEntries(n);
  else MakeCells(n, shape == 2);
}
)");
    ASSERT_TRUE(scene.Load("", "<PARAM id='shape' max='10' exposed='1'/>"
                               "<PARAM id='size' max='100000' exposed='1'/>"
                               "<PARAM id='kept' max='100000' exposed='1'/>"
                               "<SCRIPT src='chains.as'/>"
                               "<ACTION_TRIGGER script='Make();' event_id='ev'/>"))
        << ::testing::PrintToString(scene.log.messages);
    auto* engine = dynamic_cast<CASAppScriptEngine*>(scene.model.GetScriptEngine());
    ASSERT_NE(engine, nullptr);
    AngelScriptEngine::SScriptLimits limits = engine->GetWrapper().GetScriptLimits();
    limits.timeBudgetMs = Testing::kUnhurriedRunMs;
    engine->GetWrapper().SetScriptLimits(limits);
    const auto param = [&](const char* id) {
        return AppEngine::Testing::Find<DataModel::ICaptureParam>(scene.model, id);
    };
    struct SCase {
        const char* name;
        int shape;
        int size;
        double kept;
        std::size_t exceptions;
    };
    // Past the chains' length that the collection hands over whole, but for the short list.
    static constexpr SCase kCases[] = {
        {"short list", 0, 10, 9, 0},
        {"list", 0, 1000, 999, 0},
        {"tree", 1, 1001, 999, 0},
        {"list to a sentinel", 2, 1000, 999, 0},
        {"list past its end", 3, 1000, 999, 1},
        {"path through arrays", 4, 1000, 999, 0},
        {"list through dictionaries", 5, 1000, 999, 0},
    };
    for (const SCase& test : kCases) {
        SCOPED_TRACE(test.name);
        scene.log.messages.clear();
        param("kept")->SetValue(0.0);
        param("shape")->SetValue(test.shape);
        param("size")->SetValue(test.size);
        scene.ev.Notify();
        engine->GetWrapper().CollectGarbage();
        EXPECT_DOUBLE_EQ(scene.Value("kept"), test.kept);
        const std::vector<std::string> errors = scene.Messages(0);
        ASSERT_EQ(errors.size(), test.exceptions) << ::testing::PrintToString(errors);
        for (const std::string& error : errors)
            EXPECT_NE(error.find("Null pointer access"), std::string::npos) << error;
    }
}

} // namespace Tovik::AppEngineAngelScript
