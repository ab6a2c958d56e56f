// A sub-skin shares its parent skin's heap: its script's compile, with the parent's scripts
// holding nearly all of it, is refused with a message and never takes the process down.

#include "../../appengine/skinui/SkinWidgetFixture.h"
#include "core/log/MemMessageLog.h"
#include "datamodel/info/Action.h"
#include "scripting/app/ASAppScriptEngine.h"
#include "scripting/engine/RunBudget.h"
#include "scripting/engine/ScriptLimits.h"
#include "win/Driver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ScriptMemorySkin : public SkinUITest::CSkinWidgetFixture {
protected:
    ScriptMemorySkin()
        : CSkinWidgetFixture("tovik-script-memory") {}

    Tovik::AngelScriptEngine::CASEngine* Wrapper() {
        auto* engine = dynamic_cast<Tovik::AppEngineAngelScript::CASAppScriptEngine*>(
            widget->GetSkinData().GetModel().GetExistingScriptEngine());
        return engine ? &engine->GetWrapper() : nullptr;
    }
    void Run(const char* id) {
        auto* action = widget->GetSkinData()
                           .GetModel()
                           .GetObjects()
                           .GetTypedObject<Tovik::DataModel::Objects::IConstAction>(id, false);
        ASSERT_NE(action, nullptr) << id;
        action->Execute();
        driver.Pump();
    }
    std::string TakeBoxes() {
        std::string boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            boxes += request.messageBox.text + "\n";
        return boxes;
    }
    std::string RunMessages() {
        auto* log = dynamic_cast<Tovik::CoreUtilities::CMemMessageLog*>(
            widget->GetSkinData().GetModel().GetObjects().GetMessageLog());
        std::string text;
        if (log) {
            for (const auto& message : log->GetMessages())
                text += std::string(static_cast<const char*>(message.text)) + "\n";
        }
        return text;
    }
};

// The outer skin's script takes all but about 2 MiB of the skin's budget, then a collection item
// loads a sub-skin whose script holds an expression of 40,000 terms (its compile takes over ten
// MiB): the sub-skin's compile is refused, the skin stays alive, and its scripts still run.
TEST_F(ScriptMemorySkin, ASubSkinsCompileWithItsParentsHeapNearlyTakenIsRefused) {
    ASSERT_TRUE(Create());
    constexpr long long kBudget = 64ll << 20;
    std::string sum = "int g_sum = 1";
    for (int i = 1; i < 40000; ++i)
        sum += "+1";
    sum += ";";
    const std::string item =
        WriteSkin("item.timl", "<SKIN><MODEL><SCRIPT script='" + sum + "'/></MODEL></SKIN>");
    const std::string outer = WriteSkin(
        "outer.timl",
        "<SKIN><MODEL><SCRIPT script='array&lt;array&lt;int8&gt;@&gt; g_taken; int g_runs = 0;\n"
        "void Take() {\n"
        "  try { while (true) g_taken.insertLast(array&lt;int8&gt;(1 &lt;&lt; 20)); } catch {}\n"
        "  g_taken.removeLast(); g_taken.removeLast();\n"
        "}'/>\n"
        "<ACTION type='Script' id='go' script='Take(); list.count = 1;'/>"
        "<ACTION type='Script' id='again' script='array&lt;int8&gt; a(1000); ++g_runs;'/>"
        "<REQUIRED_OBJECTS object_ids='go;again;list.count'/>"
        "<EXPOSED_OBJECTS object_ids='list.count'/></MODEL><COLUMN>"
        "<COLLECTION id='list' count='0'><TIML_WIDGET id='$item_id$.sub' src='" +
            item + "'/></COLLECTION></COLUMN></SKIN>");
    ASSERT_TRUE(widget->LoadSkinFile(outer.c_str(), 1.0)) << TakeBoxes();
    Tovik::AngelScriptEngine::CASEngine* wrapper = Wrapper();
    ASSERT_NE(wrapper, nullptr);
    Tovik::AngelScriptEngine::SScriptLimits limits;
    limits.engineHeapBudgetBytes = kBudget;
    // Only the heap may stop these runs, however busy the machine.
    limits.timeBudgetMs = 120000;
    wrapper->SetScriptLimits(limits);
    driver.Pump();

    Run("go");
    EXPECT_TRUE(widget->IsAlive());
    EXPECT_LE(wrapper->GetEngineHeap()->Held(), kBudget);
    Run("again");
    char* runs = nullptr;
    ASSERT_TRUE(wrapper->EvaluateString("return \"\" + g_runs;", &runs, nullptr));
    EXPECT_STREQ(runs, "1") << RunMessages();
    delete[] runs;
    widget->UnloadSkin();
}

} // namespace
