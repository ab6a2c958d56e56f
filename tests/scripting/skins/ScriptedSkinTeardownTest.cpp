// A skin unloaded, reloaded or destroyed from inside one of its own script runs: what the run
// returns into stays alive until it has returned.

#include "../../appengine/skinui/SkinWidgetFixture.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "win/Driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// The action's script writes "bye" (whose listener tears the skin down), then goes on using the
// skin's objects: its own parameter, another one and a callback of its class.
constexpr const char* kTeardownSkin =
    "<SKIN><MODEL>"
    "<PARAM id='bye' max='1' exposed='true'/><PARAM id='after' max='10' exposed='true'/>"
    "<SCRIPT script='class Late { void Go() { after = after + 1; } } Late g_late;'/>"
    "<ACTION type='Script' id='go' script='bye = 1; after = after + 1; g_late.Go(); bye = 0;'/>"
    "<REQUIRED_OBJECTS object_ids='go'/>"
    "</MODEL></SKIN>";

// Runs a function once, when the parameter it listens to changes.
class CTeardownListener : public Tovik::Core::ICommand {
public:
    void Execute() override {
        if (!run)
            return;
        auto once = std::move(run);
        run = nullptr;
        once();
    }
    std::function<void()> run;
};

class ScriptedSkinTeardown : public SkinUITest::CSkinWidgetFixture {
protected:
    ScriptedSkinTeardown()
        : CSkinWidgetFixture("tovik-scripted-teardown") {}

    Tovik::DataModel::Objects::IConstAction* Action(const char* id) {
        return widget->GetSkinData()
            .GetModel()
            .GetObjects()
            .GetTypedObject<Tovik::DataModel::Objects::IConstAction>(id, false);
    }
};

TEST_F(ScriptedSkinTeardown, TheSkinGoesOnlyOnceItsRunHasReturned) {
    ASSERT_TRUE(Create());
    const struct {
        const char* name;
        std::function<void(std::unique_ptr<Tovik::AppEngine::CGUISkinWidget>&)> teardown;
        bool loadedAfter;
    } cases[] = {
        {"unload", [](auto& skin) { skin->UnloadSkin(); }, false},
        {"reload",
         [](auto& skin) {
             skin->UnloadSkin();
             EXPECT_TRUE(skin->LoadSkinText(kTeardownSkin, 1.0));
         },
         true},
        {"destroy", [](auto& skin) { skin.reset(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!widget) {
            widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
            widget->SetSize({200, 100});
            ASSERT_TRUE(Create());
        }
        widget->UnloadSkin();
        ASSERT_TRUE(widget->LoadSkinText(kTeardownSkin, 1.0));
        Tovik::DataModel::ICaptureParam* bye = Param("bye");
        ASSERT_NE(bye, nullptr);
        CTeardownListener listener;
        listener.run = [&] {
            c.teardown(widget);
        };
        bye->GetValueChangedEvent().AddListener(&listener);
        auto* go = Action("go");
        ASSERT_NE(go, nullptr);
        // Run as the model's threads run commands: outside the window's messages.
        go->Execute();
        if (widget) {
            // The run went on with the old skin; what was deferred happens with the next messages.
            ASSERT_NE(Param("after"), nullptr);
            EXPECT_DOUBLE_EQ(Param("after")->GetValue(), 2.0);
            bye->GetValueChangedEvent().RemoveListener(&listener);
            driver.Pump();
            EXPECT_EQ(Param("bye") != nullptr, c.loadedAfter);
            for (const auto& request : driver.Agent().TakeRequests())
                ADD_FAILURE() << request.messageBox.caption << ": " << request.messageBox.text;
            if (c.loadedAfter) {
                EXPECT_DOUBLE_EQ(Param("after")->GetValue(), 0.0);
            }
        }
        // Destroyed: what the run returned into goes with the next messages (LeakSanitizer and
        // the window check of the fixture see the rest).
        driver.Pump();
    }
}

} // namespace
