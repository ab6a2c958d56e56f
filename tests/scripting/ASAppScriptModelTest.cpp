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

// A list that a run lets go is cut before the collection after the run, past its first links:
// the collector, which ends one link of a chain per sweep of all it holds (a 100,000-link list
// held the skin's next action for over a minute), ends the rest in one. The first links'
// destructors still see what they held, as a short list's all do.
TEST(ASAppScriptModel, AListARunLetsGoIsCutPastItsFirstLinks) {
    CScriptModelScene scene;
    ASSERT_TRUE(scene.Load("",
                           "<PARAM id='links' max='100000' exposed='1'/>"
                           "<PARAM id='kept' max='100000' exposed='1'/>"
                           "<SCRIPT script='class Link { Link@ next;\n"
                           "  ~Link() { if (next !is null) kept = kept + 1; } }\n"
                           "void Make() {\n"
                           "  Link@ head;\n"
                           "  for (int i = 0; i &lt; links; ++i) { Link link; @link.next = head; "
                           "@head = link; }\n"
                           "}'/>"
                           "<ACTION_TRIGGER script='Make();' event_id='ev'/>"))
        << ::testing::PrintToString(scene.log.messages);
    auto* engine = dynamic_cast<CASAppScriptEngine*>(scene.model.GetScriptEngine());
    ASSERT_NE(engine, nullptr);
    AngelScriptEngine::SScriptLimits limits = engine->GetWrapper().GetScriptLimits();
    limits.timeBudgetMs = Testing::kUnhurriedRunMs;
    engine->GetWrapper().SetScriptLimits(limits);
    const auto kept = [&](int links) {
        AppEngine::Testing::Find<DataModel::ICaptureParam>(scene.model, "kept")->SetValue(0.0);
        AppEngine::Testing::Find<DataModel::ICaptureParam>(scene.model, "links")->SetValue(links);
        scene.ev.Notify();
        engine->GetWrapper().CollectGarbage();
        return scene.Value("kept");
    };
    EXPECT_DOUBLE_EQ(kept(10), 9.0);
    // The collector's step after the run may end a few links before the cut.
    constexpr double kUncut = AngelScriptEngine::CASEngine::kUncutGarbageLinks;
    const double keptOfLong = kept(2000);
    EXPECT_GE(keptOfLong, kUncut);
    EXPECT_LT(keptOfLong, 2 * kUncut);
    EXPECT_EQ(scene.Messages(0), std::vector<std::string>());
}

} // namespace Tovik::AppEngineAngelScript
