// The model's script types as a skin document makes them, walked with large arguments, and the
// counts of what scripts write into it.

#include "appengine/skin/loader/LoaderTestSupport.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "scripting/ModelTypesWalk.h"
#include "scripting/app/ASAppScriptEngine.h"
#include "scripting/engine/ASEngine.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "serialization/xml/EncodeXmlText.h"
#include "support/DefaultScriptEngineFactory.h"
#include "support/UnhurriedRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace Tovik::AppEngineAngelScript {
namespace {

// The script code as an XML attribute's value (its line ends kept as references).
std::string WalkAttribute(const std::string& script) {
    const std::unique_ptr<char[]> encoded(Serialization::EncodeXmlText(script.c_str()));
    return encoded ? encoded.get() : "";
}

// A model as the skin loader builds it from a document: values of every kind, groups of them
// (one inside another), a collection whose items hold a string, an action, and the script.
struct CWalkedSkinModel : AppEngine::Testing::CLoaderFixture {
    Tovik::Testing::CDefaultAppScriptEngineFactoryScope registered{
        &CASAppScriptEngineFactory::GetInstance()};
    std::unique_ptr<AppEngine::CSkinModelFactory> factory;
    bool loaded = false;

    explicit CWalkedSkinModel(const std::string& script) {
        factory = std::make_unique<AppEngine::CSkinModelFactory>(&log, &reader, &model, nullptr);
        const std::string document =
            "<MODEL>"
            "<PARAM id='a' max='100' exposed='1'/><PARAM id='b' max='100' exposed='1'/>"
            "<STRING id='note' exposed='1'/><STRING id='note2' exposed='1'/>"
            "<STRING id='text' exposed='1'/>"
            "<CURVE id='c' y_default='0.5' y_max='1' exposed='1'/>"
            "<CURVE id='c2' y_max='1' exposed='1'/>"
            "<SURFACE id='sf' z_default='0.5' z_max='1' exposed='1'/>"
            "<PROPERTY id='prop' exposed='1'/>"
            "<GROUP id='notes' object_ids='note;note2;a' exposed='1'/>"
            "<GROUP id='outer' object_ids='notes;b' exposed='1'/>"
            "<GROUP id='other' exposed='1'/>"
            "<ACTION type='Script' id='bump' script='a = a + 1;' exposed='1'/>"
            "<COLLECTION id='list' count='2'>"
            "<STRING id='$item_id$.label' exposed='1'/></COLLECTION>"
            "<SCRIPT script='" +
            WalkAttribute(script) + "'/></MODEL>";
        loaded = factory->ParseModel(documents.Write("m.xml", document).c_str(), true);
    }
    ~CWalkedSkinModel() {
        model.Unlink();
        model.Clear();
        factory.reset();
    }

    CASAppScriptEngine& Engine() {
        return dynamic_cast<CASAppScriptEngine&>(*model.GetScriptEngine());
    }
    AngelScriptEngine::CASEngine& Wrapper() { return Engine().GetWrapper(); }
    // A command of the model's engine, compiled once (its code is counted to the skin once).
    std::unique_ptr<Core::ICommand> Command(const std::string& code) {
        std::unique_ptr<Core::ICommand> command(
            Engine().CreateScriptCommand(code.c_str(), nullptr, "test", 0));
        EXPECT_TRUE(Engine().CompileScripts(&log)) << ::testing::PrintToString(log.messages);
        return command;
    }
    std::string Text(const char* id) {
        const char* value =
            AppEngine::Testing::Find<DataModel::IConstCaptureString>(model, id)->GetValue();
        return value ? value : "";
    }
    // What the skin's scripts hold once the dictionaries that runs left to the collector are gone.
    long long Held() {
        Wrapper().CollectGarbage();
        return Wrapper().GetEngineHeap()->Held();
    }
};

// The walk's dictionary: the state of the group that the walk loads (the first of its type) with
// every text in it long, besides entries of its own, so that its loads read long texts into the
// skin's strings.
const char* const kWalkGrown = R"(
dictionary Grown() {
    note = "seed"; note2 = "seed";
    dictionary d = {{"type", g_text}, {"value", g_text}};
    dictionary@ inner = {{"", g_text}, {"data", g_text}};
    d.set("content", @inner);
    notes.SaveTo(d);
    GrowSeeds(d);
    note = ""; note2 = "";
    return d;
}
void GrowSeeds(dictionary@ d) {
    array<string>@ keys = d.getKeys();
    for (uint i = 0; i < keys.length(); ++i) {
        string s;
        dictionary@ inner;
        if (d.get(keys[i], s)) { if (s == "seed") d.set(keys[i], g_text); }
        else if (d.get(keys[i], @inner) && inner !is null) GrowSeeds(inner);
    }
}
)";

} // namespace

// Every method of the script types of a model loaded from a skin document (its groups save and
// load their members' texts through dictionaries), with large arguments, budget free and taken:
// each ends in time and the skin counts what the process keeps, no more and no less.
TEST(ASModelWalk, ModelFromASkinDocumentWithLargeArgumentsEndsInTimeAndCountsWhatItKeeps) {
    CWalkedSkinModel skin("int unused;");
    ASSERT_TRUE(skin.loaded) << ::testing::PrintToString(skin.log.messages);
    // The walk's loads reach the skin's strings: the groups' state travels through a dictionary.
    const auto loads = skin.Command("dictionary d; note = \"n\"; outer.SaveTo(d); note = \"\"; "
                                    "text = \"\" + outer.LoadFrom(d);");
    loads->Execute();
    EXPECT_EQ(skin.Text("text"), "true");
    EXPECT_EQ(skin.Text("note"), "n");

    Walks::SModelTypesWalkBounds bounds;
    bounds.grown = kWalkGrown;
    // Every kind's methods are walked: values, groups, the action, the collection, and the
    // events that the skin's values publish.
    EXPECT_GE(Walks::WalkModelTypesWithLargeArguments(skin.Wrapper(), bounds), 30u);
    EXPECT_LE(skin.Held(), bounds.heapBudgetBytes);
}

// Writes and reads of the same model values, through their own proxies, the groups that hold
// them and dictionaries, count each value once: once the values are short again the skin's count
// is back where it started, however often they were written.
TEST(ASModelWalk, RepeatedWritesAndReadsLeaveTheSkinsCountWhereItStarted) {
    CWalkedSkinModel skin(R"(
string Text(uint length) { string t = "x"; while (t.length() < length) t += t; return t; }
string g_long;
void Round(const string &in value) {
    note = value;
    dictionary d;
    outer.SaveTo(d);
    outer.LoadFrom(d);
    dictionary n;
    notes.SaveTo(n);
    notes.LoadFrom(n);
    other.add("note2", "kept");
    other = notes;
    note2 = note;
    note2 += "";
    prop = c;
    dictionary p;
    prop.SaveTo(p);
    prop.LoadFrom(p);
    c2 = c;
}
void Long() { if (g_long.length() == 0) g_long = Text(2 << 20); Round(g_long); }
void Short() { Round("s"); note = ""; note2 = ""; other.remove("kept"); }
)");
    ASSERT_TRUE(skin.loaded) << ::testing::PrintToString(skin.log.messages);
    AngelScriptEngine::SScriptLimits limits;
    limits.engineHeapBudgetBytes = 256ll << 20;
    limits.timeBudgetMs = Tovik::Testing::kUnhurriedRunMs;
    skin.Wrapper().SetScriptLimits(limits);
    const auto longValues = skin.Command("Long();");
    const auto shortValues = skin.Command("Short();");
    // Once each, so that the long text and the run's own blocks exist before the count starts.
    longValues->Execute();
    shortValues->Execute();
    const long long start = skin.Held();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        longValues->Execute();
        EXPECT_EQ(skin.Text("note").size(), 2u << 20);
        EXPECT_EQ(skin.Text("note2").size(), 2u << 20);
        // One count per value: the two long texts, whichever proxies wrote them.
        EXPECT_LT(skin.Held(), start + (5ll << 20));
        shortValues->Execute();
        EXPECT_EQ(skin.Text("note"), "");
        EXPECT_LE(skin.Held(), start + (64ll << 10));
    }
    EXPECT_TRUE(skin.Messages(0).empty()) << ::testing::PrintToString(skin.log.messages);
}

} // namespace Tovik::AppEngineAngelScript
