// A skin unloaded, reloaded or destroyed from inside one of its own script runs (an action, a
// timer's trigger, a run that pumps a modal loop) or while its script threads run: what a run
// returns into stays alive until it has returned, and no thread of the skin outlives it.

#include "../../appengine/skinui/SkinWidgetFixture.h"
#include "appengine/skin/AppObjectsDictionary.h"
#include "appengine/skin/loader/SkinModelFactory.h"
#include "appengine/skinui/subskin/GUISubSkinLightWidget.h"
#include "audio/plugingui/editor/AudioPluginSkinGUI.h"
#include "core/threads/InvokeOwned.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/GenericPropertyValueWrapper.h"
#include "math/functions/UnaryFunctions.h"
#include "support/FunctionCommand.h"
#include "support/HeapBytes.h"
#include "support/ModalBox.h"
#include "win/Driver.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/ScriptedAgent.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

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

// The threads of the process, for the check that a skin leaves none behind.
std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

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
    double Value(const char* id) {
        Tovik::DataModel::ICaptureParam* param = widget ? Param(id) : nullptr;
        return param ? param->GetValue() : -1.0;
    }
    void ExpectNoBoxes() {
        for (const auto& request : driver.Agent().TakeRequests())
            ADD_FAILURE() << request.messageBox.caption << ": " << request.messageBox.text;
    }

    // The ways a host lets a skin go: its editor closed, the product's deleter on a bare widget,
    // and a plain delete of one (which no run inside a message may meet).
    struct SSkinDeleter {
        const char* name;
        bool inEditor;
        bool plain;
        std::function<void()> remove;
    };
    std::vector<SSkinDeleter> SkinDeleters() {
        return {
            {"the editor closed", true, false,
             [this] {
                 editor.reset();
             }},
            {"the product's deleter", false, false,
             [this] {
                 Tovik::AppEngine::CGUISkinWidget::Delete(widget.release());
             }},
            {"a plain delete", false, true,
             [this] {
                 widget.reset();
             }},
        };
    }
    Tovik::AppEngine::CGUISkinWidget* SkinWidget() {
        return editor ? &editor->GetSkinWidget() : widget.get();
    }
    // Opens the skin file where the deleter finds it.
    void OpenSkinFor(const SSkinDeleter& deleter, const std::string& path) {
        if (deleter.inEditor) {
            widget.reset();
            editor = std::make_unique<Tovik::Audio::Plugin::CAudioPluginSkinGUI>();
            editor->ChangeSkinFile(path.c_str());
            ASSERT_TRUE(editor->Open(top));
        } else {
            widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
            widget->SetSize({300, 200});
            ASSERT_TRUE(Create());
            ASSERT_TRUE(widget->LoadSkinFile(path.c_str(), 1.0));
        }
        driver.Pump();
        ExpectNoBoxes();
    }
    // Lets go of whatever is left of the skin, and checks that nothing was told on the way.
    void CloseSkin() {
        editor.reset();
        widget.reset();
        driver.AdvanceTime(10);
        driver.Pump();
        ExpectNoBoxes();
        driver.Agent().Reset();
    }

    std::unique_ptr<Tovik::Audio::Plugin::CAudioPluginSkinGUI> editor;
};

// How a test tears the skin down: the skin text it loads again for a reload.
using FTeardown = std::function<void(std::unique_ptr<Tovik::AppEngine::CGUISkinWidget>&)>;
FTeardown Unload() {
    return [](auto& skin) {
        skin->UnloadSkin();
    };
}
FTeardown Reload(const char* text) {
    return [text](auto& skin) {
        skin->UnloadSkin();
        EXPECT_TRUE(skin->LoadSkinText(text, 1.0));
    };
}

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

// The skin's script threads: one computes without end, two block until a message comes that
// never does. Each tells its owner first that it runs (the threads cannot reach the skin's objects,
// which belong to the skin's thread); "peek" takes that word into "started".
constexpr const char* kThreadSkin =
    "<SKIN><MODEL>"
    "<PARAM id='started' max='1' exposed='true'/>"
    "<SCRIPT script='Thread@ g_thread;"
    " void Compute() { Thread::Send(any(1)); int n = 0; while (true) { n = (n + 7) % 1000; } }"
    " void Block() { Thread::Send(any(1)); any@ message = Thread::ReceiveForever(); }"
    " void BlockBriefly() { Thread::Send(any(1)); any@ message = Thread::Receive(-1); }"
    " void Start(ThreadFunction@ body) { @g_thread = Thread::CreateThread(body); g_thread.run(); }"
    " void Peek() { if (g_thread !is null and g_thread.receive(0) !is null) started = 1; }'/>"
    "<ACTION type='Script' id='compute' script='Start(Compute);'/>"
    "<ACTION type='Script' id='block' script='Start(Block);'/>"
    "<ACTION type='Script' id='receive' script='Start(BlockBriefly);'/>"
    "<ACTION type='Script' id='peek' script='Peek();'/>"
    "<REQUIRED_OBJECTS object_ids='compute;block;receive;peek'/>"
    "</MODEL></SKIN>";

// The skin goes while its thread computes, or waits for a message: the thread is stopped and
// joined before anything it reaches goes, and the process has no more threads than before.
TEST_F(ScriptedSkinTeardown, TheSkinGoesWhileItsScriptThreadRuns) {
    ASSERT_TRUE(Create());
    // One load and unload first: what the first engine of the process starts stays.
    ASSERT_TRUE(widget->LoadSkinText(kThreadSkin, 1.0));
    widget->UnloadSkin();
    driver.Pump();
    const std::size_t threads = ThreadCount();
    const struct {
        const char* name;
        FTeardown teardown;
    } teardowns[] = {{"unload", Unload()}, {"reload", Reload(kThreadSkin)}};
    for (const char* body : {"compute", "block", "receive"}) {
        for (const auto& t : teardowns) {
            SCOPED_TRACE(std::string(body) + ", " + t.name);
            ASSERT_TRUE(widget->LoadSkinText(kThreadSkin, 1.0));
            ASSERT_NE(Action(body), nullptr);
            Action(body)->Execute();
            // Real time: the thread runs on its own.
            for (int i = 0; i < 500 && Value("started") <= 0.0; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                Action("peek")->Execute();
            }
            ASSERT_GT(Value("started"), 0.0);
            t.teardown(widget);
            driver.Pump();
            // Reloaded, the new skin has started no thread.
            if (Param("started")) {
                Action("peek")->Execute();
                EXPECT_DOUBLE_EQ(Value("started"), 0.0);
            }
            widget->UnloadSkin();
            driver.Pump();
            EXPECT_EQ(ThreadCount(), threads);
            ExpectNoBoxes();
        }
    }
}

// The timer's trigger writes "bye" (whose listener tears the skin down), then goes on using the
// skin's objects, as the action of the first test does.
constexpr const char* kTimerSkin =
    "<SKIN><MODEL>"
    "<PARAM id='bye' max='1' exposed='true'/><PARAM id='after' max='10' exposed='true'/>"
    "<TIMER id='t' refresh_time_ms='10'/>"
    "<SCRIPT script='class Late { void Go() { after = after + 1; } } Late g_late;'/>"
    "<ACTION_TRIGGER event_id='t.elapsed' script='bye = 1; after = after + 1; g_late.Go(); "
    "bye = 0;'/>"
    "</MODEL></SKIN>";

// The skin torn down by its timer's script, inside the window's timer message: the tick's run
// ends with the old skin, and the unload or reload comes with the next messages. Destroyed, the
// widget goes at once, under the tick that runs the script: neither the tick nor the window's
// timer message reaches it afterwards.
TEST_F(ScriptedSkinTeardown, TheSkinGoesFromItsTimersScript) {
    const struct {
        const char* name;
        FTeardown teardown;
        bool loadedAfter;
        // What the run's writes of "after" left: the destroyed widget's skin is disconnected at
        // once, and its objects refuse the run's writes.
        double afterSeen;
    } cases[] = {
        {"unload", Unload(), false, 2.0},
        {"reload", Reload(kTimerSkin), true, 2.0},
        {"destroy", [](auto& skin) { skin.reset(); }, false, 0.0},
        // Once more after a destruction: a new widget's timer ticks as the first one's did.
        {"unload after a destruction", Unload(), false, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!widget) {
            widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
            widget->SetSize({200, 100});
        }
        ASSERT_TRUE(widget->IsCreated() || Create());
        widget->UnloadSkin();
        ASSERT_TRUE(widget->LoadSkinText(kTimerSkin, 1.0));
        driver.Pump();
        Tovik::DataModel::ICaptureParam* bye = Param("bye");
        Tovik::DataModel::ICaptureParam* after = Param("after");
        ASSERT_TRUE(bye && after);
        bool tornDown = false;
        Tovik::Testing::CFunctionCommand listener([&] {
            if (!std::exchange(tornDown, true))
                c.teardown(widget);
        });
        bye->GetValueChangedEvent().AddListener(&listener);
        // The listeners stay with the old skin's objects, which go with them.
        double afterSeen = 0.0;
        Tovik::Testing::CFunctionCommand watcher([&] { afterSeen = after->GetValue(); });
        after->GetValueChangedEvent().AddListener(&watcher);
        driver.AdvanceTime(10);
        driver.Pump();
        EXPECT_TRUE(tornDown);
        // The tick's run went on with the old skin to its end.
        EXPECT_DOUBLE_EQ(afterSeen, c.afterSeen);
        if (c.loadedAfter) {
            // The new skin, whose timer has not ticked yet: its "after" is not the old one's 2
            // (the old parameter's address may be the new one's, once the old is freed).
            ASSERT_NE(Param("bye"), nullptr);
            EXPECT_DOUBLE_EQ(Value("after"), 0.0);
        } else if (widget) {
            EXPECT_EQ(Param("bye"), nullptr);
        }
        ExpectNoBoxes();
    }
    widget->UnloadSkin();
    driver.Pump();
}

// A reload is posted to the window, then an action's script opens a message box, whose modal loop
// dispatches the posted reload while the script runs: the reload waits until the run has
// returned (the run ends with the old skin), then takes place.
TEST_F(ScriptedSkinTeardown, APostedReloadWaitsForTheRunWhoseModalLoopDispatchesIt) {
    constexpr const char* kModalSkin =
        "<SKIN><MODEL>"
        "<PARAM id='asked' max='10' exposed='true'/><PARAM id='after' max='10' exposed='true'/>"
        "<SCRIPT script='class Late { void Go() { after = after + 1; } } Late g_late;'/>"
        "<ACTION type='DisplayMessageBox' id='box' title='Wait' message='Hold on'/>"
        "<ACTION type='Script' id='go' script='asked = 1; box(); after = after + 1; g_late.Go();'/>"
        "<REQUIRED_OBJECTS object_ids='go'/><EXPOSED_OBJECTS object_ids='box'/>"
        "</MODEL></SKIN>";
    ASSERT_TRUE(Create());
    const struct {
        const char* name;
        FTeardown teardown;
        bool loadedAfter;
        // Whether the action runs inside a message of the window (a command the model's thread
        // posted) rather than directly (as a model thread runs it).
        bool inMessage;
    } cases[] = {
        {"reload, run directly", Reload(kModalSkin), true, false},
        {"unload, run directly", Unload(), false, false},
        {"reload, run in a message", Reload(kModalSkin), true, true},
        {"unload, run in a message", Unload(), false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        widget->UnloadSkin();
        driver.Pump();
        if (!widget->LoadSkinText(kModalSkin, 1.0)) {
            ExpectNoBoxes();
            FAIL() << "not loaded";
        }
        driver.Pump();
        auto* go = Action("go");
        ASSERT_NE(go, nullptr);
        Tovik::DataModel::ICaptureParam* after = Param("after");
        ASSERT_NE(after, nullptr);
        const auto post = [this](std::function<void()> run) {
            return Tovik::System::InvokeAsyncOwned(
                widget->GetThreadInvoker(),
                std::make_unique<Tovik::Testing::CFunctionCommand>(std::move(run)));
        };
        double afterInLoop = -1.0;
        driver.OnIdle([&] {
            driver.Pump();
            // Still the old skin, whose run has not returned yet.
            afterInLoop = after->GetValue();
            EXPECT_EQ(Param("after"), after);
            Tovik::Testing::CloseFocusedBox();
        });
        // The reload is posted before the box opens: only the box's loop dispatches it.
        if (c.inMessage) {
            ASSERT_TRUE(post([go] { go->Execute(); }));
            ASSERT_TRUE(post([&] { c.teardown(widget); }));
            driver.Pump();
        } else {
            ASSERT_TRUE(post([&] { c.teardown(widget); }));
            go->Execute();
        }
        EXPECT_DOUBLE_EQ(afterInLoop, 0.0);
        if (!c.inMessage) {
            // The run returned into the old skin, which went on to its end.
            EXPECT_DOUBLE_EQ(after->GetValue(), 2.0);
        }
        driver.Pump();
        if (c.loadedAfter) {
            // The new skin: the old one's run set "asked" (the old parameter's address may be
            // the new one's, once the old is freed).
            ASSERT_NE(Param("after"), nullptr);
            EXPECT_DOUBLE_EQ(Value("asked"), 0.0);
        } else {
            EXPECT_EQ(Param("after"), nullptr);
        }
        ExpectNoBoxes();
    }
    widget->UnloadSkin();
    driver.Pump();
}

// A skin whose collection items each hold a sub-skin, destroyed from inside one of its runs: the
// enclosing skin's action that opens a box (the host closes the editor while the box is up), the
// listener of a parameter its action writes, and an item's sub-skin's action and timer. The items,
// their sub-skins and everything else the run returns into are each freed once, after the run.
TEST_F(ScriptedSkinTeardown, ASkinHoldingACollectionIsDestroyedInsideItsOwnRuns) {
    constexpr const char* kLate = "<SCRIPT script='class Late { void Go() { after = after + 1; } }"
                                  " Late g_late;'/>";
    // The sub-skins' runs write "bye" again after the teardown.
    const std::string itemAction = WriteSkin(
        "item-action.xml", "<SKIN><MODEL><REQUIRED_OBJECTS object_ids='bye;hit'/>"
                           "<EXPOSED_OBJECTS object_ids='bye'/>"
                           "<ACTION type='Script' id='hit' script='bye = 1; bye = 0;'/></MODEL>"
                           "<TEXT value='sub' width='30'/></SKIN>");
    const std::string itemTimer = WriteSkin(
        "item-timer.xml", "<SKIN><MODEL><REQUIRED_OBJECTS object_ids='bye'/>"
                          "<EXPOSED_OBJECTS object_ids='bye'/>"
                          "<TIMER id='t' refresh_time_ms='10'/>"
                          "<ACTION_TRIGGER event_id='t.elapsed' script='bye = 1; bye = 0;'/>"
                          "</MODEL><TEXT value='sub'/></SKIN>");
    const auto enclosing = [](const std::string& item) {
        return std::string("<SKIN><MODEL>"
                           "<PARAM id='bye' max='1' exposed='true'/>"
                           "<PARAM id='after' max='10' exposed='true'/>") +
               kLate +
               "<ACTION type='DisplayMessageBox' id='box' title='Wait' message='Hold on'/>"
               "<ACTION type='Script' id='ask' script='box(); g_late.Go();'/>"
               "<ACTION type='Script' id='go' script='bye = 1; g_late.Go(); bye = 0;'/>"
               "<REQUIRED_OBJECTS object_ids='go;ask;list.count'/>"
               "<EXPOSED_OBJECTS object_ids='box'/></MODEL><COLUMN>"
               "<COLLECTION id='list' count='2'><ROW><TEXT value='$item_id$' width='40'/>"
               "<TIML_WIDGET id='$item_id$.sub' src='" +
               item + "'/></ROW></COLLECTION><TEXT value='after'/></COLUMN></SKIN>";
    };
    enum class EStart { Box, Listener, ItemAction, ItemTimer };
    const struct {
        const char* name;
        EStart start;
        const std::string& item;
    } cases[] = {
        {"inside the box its action opened", EStart::Box, itemAction},
        {"by the listener of a parameter its action writes", EStart::Listener, itemAction},
        {"by an item's sub-skin's action", EStart::ItemAction, itemAction},
        {"by an item's sub-skin's timer", EStart::ItemTimer, itemTimer},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
        widget->SetSize({200, 100});
        ASSERT_TRUE(Create());
        const bool loaded = widget->LoadSkinText(enclosing(c.item).c_str(), 1.0);
        driver.Pump();
        for (const auto& request : driver.Agent().TakeRequests())
            ADD_FAILURE() << request.messageBox.caption << ": " << request.messageBox.text;
        ASSERT_TRUE(loaded);
        driver.CaptureWindow(widget->GetHandle());
        ASSERT_DOUBLE_EQ(Value("list.count"), 2.0);
        auto* sub = SkinUITest::FindLightWidget<Tovik::AppEngine::CGUISubSkinLightWidget>(
            *widget->GetLightWidget());
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(sub->IsLoaded());
        Tovik::Testing::CHeapPeak peak;
        const auto began = std::chrono::steady_clock::now();
        bool destroyed = false;
        Tovik::Testing::CFunctionCommand listener([&] {
            if (!std::exchange(destroyed, true))
                widget.reset();
        });
        if (c.start != EStart::Box)
            Param("bye")->GetValueChangedEvent().AddListener(&listener);
        switch (c.start) {
        case EStart::Box:
            driver.OnIdle([&] {
                Tovik::Testing::CloseFocusedBox();
                destroyed = true;
                widget.reset();
            });
            Action("ask")->Execute();
            break;
        case EStart::Listener:
            Action("go")->Execute();
            break;
        case EStart::ItemAction:
            sub->GetSkinData()
                .GetModel()
                .GetObjects()
                .GetTypedObject<Tovik::DataModel::Objects::IConstAction>("hit", false)
                ->Execute();
            break;
        case EStart::ItemTimer:
            driver.AdvanceTime(10);
            break;
        }
        driver.Pump();
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(widget, nullptr);
        ExpectNoBoxes();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
        // A hang guard and a heap bound far above what the small skin takes.
        EXPECT_LT(took.count(), 30.0);
        EXPECT_LT(peak.Stop(), 64ll << 20);
    }
}

// Every way a script of a skin holding a collection runs, each ending with the skin deleted by a
// listener of a parameter the script writes (as a host closes its editor): with the product's
// deleter, which waits for the end of the window's message in progress, and with a plain delete.
// Each run writes "bye" only when "kind" names it. Whatever the run kept (the collection, its
// items, their sub-skins and the layout cells they stand in) is freed once, after the run, and
// nothing reaches what the deferred delete freed.
TEST_F(ScriptedSkinTeardown, ASkinHoldingACollectionIsDeletedFromEveryKindOfRun) {
    const std::string item = WriteSkin(
        "kinds-item.xml",
        "<SKIN><MODEL><REQUIRED_OBJECTS object_ids='bye;kind;hit'/>"
        "<EXPOSED_OBJECTS object_ids='bye;kind'/><TIMER id='tick' refresh_time_ms='10'/>"
        "<ACTION_TRIGGER event_id='tick.elapsed' script='if (kind == 9) { bye = 1; bye = 0; }'/>"
        "<ACTION type='Script' id='hit' script='if (kind == 10) { bye = 1; bye = 0; }'/>"
        "</MODEL><ROW><TEXT value='sub' width='30'/><svg width='10' height='10'><rect "
        "width='10' height='10' fill='red'/></svg></ROW></SKIN>");
    const std::string skin =
        "<SKIN><MODEL><PARAM id='bye' max='1' exposed='true'/>"
        "<PARAM id='kind' max='20' exposed='true'/><PARAM id='after' max='100' exposed='true'/>"
        "<PARAM id='a' max='1'/><PARAM id='c' max='1'/>"
        "<SCRIPT script='class Late { void Go() { after = after + 1; } } Late g_late;"
        " void Go(int k) { if (kind == k) { bye = 1; after = after + 1; g_late.Go(); bye = 0; }"
        " }'/>"
        "<TIMER id='t' refresh_time_ms='10'/>"
        "<ACTION_TRIGGER event_id='t.elapsed' script='Go(1);'/>"
        "<ACTION type='Script' id='go' script='Go(2); Go(8);'/>"
        "<ACTION_TRIGGER event_id='w.key_pressed' script='Go(3);'/>"
        "<ACTION type='Script' id='clicked' script='Go(4);'/>"
        "<ACTION_TRIGGER event_id='w.mouse_wheel_up' script='Go(5);'/>"
        "<ACTION_TRIGGER event_id='w.mouse_double_clicked' script='Go(6);'/>"
        "<ACTION_TRIGGER event_id='dst.dropped' script='Go(7);'/>"
        "<REQUIRED_OBJECTS object_ids='go;list.count;dst.dropped'/></MODEL><COLUMN>"
        "<ROW><WIDGET id='w' width='60' height='40' handled_keys='Enter'/>"
        "<INVISIBLE_ACTION_BUTTON action_id='clicked' width='60' height='40'/>"
        "<WIDGET id='src' width='60' height='40' drag_source_ids='a'/>"
        "<WIDGET id='dst' width='60' height='40' drop_target_ids='c'/></ROW>"
        "<COLLECTION id='list' count='2'><ROW><TEXT value='$item_id$' width='40'/>"
        "<TIML_WIDGET id='$item_id$.sub' src='" +
        item + "'/></ROW></COLLECTION><TIML_WIDGET id='solo' src='" + item +
        "'/><TEXT value='after'/><svg width='10' height='10'><rect width='10' height='10' "
        "fill='red'/></svg></COLUMN></SKIN>";

    namespace Win = Tovik::Platform::Win;
    using Tovik::AppEngine::CGUISkinWidget;
    using Tovik::AppEngine::CGUISubSkinLightWidget;
    using Tovik::DataModel::Objects::IConstAction;
    const auto subAction = [this] {
        auto* sub = SkinUITest::FindLightWidget<CGUISubSkinLightWidget>(*widget->GetLightWidget());
        return sub ? sub->GetSkinData().GetModel().GetObjects().GetTypedObject<IConstAction>("hit",
                                                                                             false)
                   : nullptr;
    };
    const auto post = [this](std::function<void()> run) {
        EXPECT_TRUE(Tovik::System::InvokeAsyncOwned(
            widget->GetThreadInvoker(),
            std::make_unique<Tovik::Testing::CFunctionCommand>(std::move(run))));
    };
    // Whether the run starts inside a message of the skin widget's window: a plain delete there
    // would pull the window out from under its own message, which only the product's deleter
    // waits for.
    const struct {
        const char* name;
        int kind;
        bool inMessage;
        std::function<void()> start;
    } starts[] = {
        {"the timer's trigger", 1, true,
         [&] {
             driver.AdvanceTime(10);
         }},
        {"an action run by a message posted to the window", 2, true,
         [&] {
             post([go = Action("go")] { go->Execute(); });
         }},
        {"a key", 3, true,
         [&] {
             driver.Click(widget->GetHandle(), {30, 20});
             driver.PressKey(Win::VK_RETURN);
         }},
        {"a mouse button", 4, true,
         [&] {
             driver.Click(widget->GetHandle(), {90, 20});
         }},
        {"the wheel", 5, true,
         [&] {
             driver.Click(widget->GetHandle(), {30, 20});
             driver.Wheel(120, widget->GetHandle());
         }},
        {"a double-click", 6, true,
         [&] {
             driver.DoubleClick(widget->GetHandle(), {30, 20});
         }},
        {"a drop", 7, true,
         [&] {
             driver.Drag(widget->GetHandle(), {150, 20}, {210, 20}, 4);
         }},
        {"an action run outside the window's messages", 8, false,
         [&] {
             Action("go")->Execute();
         }},
        {"a sub-skin's timer", 9, true,
         [&] {
             driver.AdvanceTime(10);
         }},
        {"a collection item's sub-skin's action", 10, false,
         [&] {
             subAction()->Execute();
         }},
        {"a collection item's sub-skin's action in a message", 10, true,
         [&] {
             post([hit = subAction()] { hit->Execute(); });
         }},
    };
    const struct {
        const char* name;
        std::function<void()> remove;
    } deleters[] = {
        {"the product's deleter",
         [&] {
             CGUISkinWidget::Delete(widget.release());
         }},
        {"a plain delete",
         [&] {
             widget.reset();
         }},
    };
    for (const auto& start : starts) {
        for (const auto& deleter : deleters) {
            if (start.inMessage && &deleter != &deleters[0])
                continue;
            SCOPED_TRACE(std::string(start.name) + ", " + deleter.name);
            widget = std::make_unique<CGUISkinWidget>();
            widget->SetSize({300, 200});
            ASSERT_TRUE(Create());
            const bool loaded = widget->LoadSkinText(skin.c_str(), 1.0);
            driver.Pump();
            ExpectNoBoxes();
            ASSERT_TRUE(loaded);
            driver.CaptureWindow(widget->GetHandle());
            ASSERT_DOUBLE_EQ(Value("list.count"), 2.0);
            ASSERT_NE(subAction(), nullptr);
            driver.AdvanceTime(1000); // no double-click with the last row's clicks
            Param("kind")->SetValue(start.kind);
            bool deleted = false;
            Tovik::Testing::CFunctionCommand listener([&] {
                if (!std::exchange(deleted, true))
                    deleter.remove();
            });
            Param("bye")->GetValueChangedEvent().AddListener(&listener);
            const auto began = std::chrono::steady_clock::now();
            start.start();
            driver.Pump();
            driver.AdvanceTime(10);
            driver.Pump();
            EXPECT_TRUE(deleted);
            if (widget) {
                Param("bye")->GetValueChangedEvent().RemoveListener(&listener);
                widget.reset();
            }
            driver.Pump();
            ExpectNoBoxes();
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
            EXPECT_LT(took.count(), 30.0); // a hang guard
        }
    }
}

// The product's editor closed by the host from a listener of a parameter its skin's timer script
// writes: the editor goes at once, its skin widget after the timer's message, and what the run
// kept (the collection, the cells it updates) before the widget's own.
TEST_F(ScriptedSkinTeardown, TheEditorClosedFromItsSkinsTimerScriptGoesCleanly) {
    const std::string path =
        WriteSkin("editor-timer.timl",
                  "<SKIN width='200' height='100'><MODEL><PARAM id='bye' max='1' exposed='true'/>"
                  "<TIMER id='t' refresh_time_ms='10'/>"
                  "<ACTION_TRIGGER event_id='t.elapsed' script='bye = 1; bye = 0;'/>"
                  "<REQUIRED_OBJECTS object_ids='list.count'/></MODEL><COLUMN>"
                  "<COLLECTION id='list' count='2'><ROW><TEXT value='$item_id$' width='40'/></ROW>"
                  "</COLLECTION><TEXT value='after'/></COLUMN></SKIN>");
    auto editor = std::make_unique<Tovik::Audio::Plugin::CAudioPluginSkinGUI>();
    editor->ChangeSkinFile(path.c_str());
    ASSERT_TRUE(editor->Open(top));
    driver.Pump();
    ExpectNoBoxes();
    auto* bye = editor->GetSkinWidget()
                    .GetSkinData()
                    .GetModel()
                    .GetObjects()
                    .GetTypedObject<Tovik::DataModel::ICaptureParam>("bye", false);
    ASSERT_NE(bye, nullptr);
    bool closed = false;
    Tovik::Testing::CFunctionCommand listener([&] {
        if (!std::exchange(closed, true))
            editor.reset();
    });
    bye->GetValueChangedEvent().AddListener(&listener);
    driver.AdvanceTime(10);
    driver.Pump();
    EXPECT_TRUE(closed);
    EXPECT_EQ(editor, nullptr);
    driver.AdvanceTime(10);
    driver.Pump();
    ExpectNoBoxes();
}

// What reaches a listener of the skin's parameter with no script at all, the listener deleting
// the skin as a host closes its editor: the editor closed, the product's deleter, and a plain
// delete where no message of the skin widget's window is under way. Whatever made the call (the
// link, the trigger, the menu, the drop target, the button, the knob of a skin's window) is freed
// only after its own frame has returned.
TEST_F(ScriptedSkinTeardown, ASkinIsDeletedFromEveryRunWithoutAScript) {
    namespace Win = Tovik::Platform::Win;
    const auto objects = [&]() -> auto& {
        return SkinWidget()->GetSkinData().GetModel().GetObjects();
    };
    const auto param = [&](const char* id) {
        return objects().template GetTypedObject<Tovik::DataModel::ICaptureParam>(id, false);
    };
    // The skin's one native button, clicked.
    const auto clickButton = [&] {
        Win::HWND window = SkinWidget()->GetHandle();
        Win::HWND button = driver.FindWindow([window](Win::HWND candidate) {
            char name[16] = {};
            Win::GetClassNameA(candidate, name, sizeof name);
            return std::string(name) == "Button" && Win::IsChild(window, candidate);
        });
        ASSERT_NE(button, nullptr);
        driver.Click(button, {3, 3});
    };
    // Each writes "bye" (from 0) through what it names; inMessage: inside a message of the skin
    // widget's window, where a plain delete would pull the window out from under it.
    const struct {
        const char* name;
        const char* model;
        const char* layout;
        bool inMessage;
        std::function<void()> start;
    } runs[] = {
        {"a link written from outside",
         "<PARAM id='src' max='1'/><PARAM_LINK from='src' to='bye'/>", "", false,
         [&] {
             param("src")->SetValue(1.0);
         }},
        {"a built-in action on a timer",
         "<TIMER id='t' refresh_time_ms='10'/>"
         "<ACTION_TRIGGER event_id='t.elapsed' action_id='bye.ResetValue'/>",
         "", true,
         [&] {
             driver.AdvanceTime(10);
         }},
        {"a built-in action on a drop",
         "<PARAM id='a' max='1'/><PARAM id='c' max='1'/>"
         "<ACTION_TRIGGER event_id='dst.dropped' action_id='bye.ResetValue'/>",
         "<ROW><WIDGET id='src' width='150' height='180' drag_source_ids='a'/>"
         "<WIDGET id='dst' width='150' height='180' drop_target_ids='c'/></ROW>",
         true,
         [&] {
             driver.Drag(SkinWidget()->GetHandle(), {75, 90}, {225, 90}, 4);
         }},
        {"a menu item", "<REQUIRED_OBJECTS object_ids='m.Popup'/>",
         "<POPUP_MENU id='m'><MENU_ITEM action_id='bye.ResetValue'/></POPUP_MENU>", false,
         [&] {
             driver.Agent().QueueMenuLabel("Reset"); // the item's action names it
             auto* popup =
                 objects().template GetTypedObject<Tovik::DataModel::Objects::IConstAction>(
                     "m.Popup", false);
             ASSERT_NE(popup, nullptr);
             popup->Execute();
             EXPECT_EQ(driver.Agent().TakeRequests().size(), 1u); // the menu, and no box
         }},
        {"a system button", "",
         "<SYSTEM_ACTION_BUTTON action_id='bye.ResetValue' width='60' height='20'/>", true,
         clickButton},
        {"a system check box", "", "<SYSTEM_PARAM_CHECKBOX param_id='bye' width='60' height='20'/>",
         true, clickButton},
        {"a knob of a skin's window, linked",
         "<PARAM id='k' max='1'/><PARAM_LINK from='k' to='bye'/>",
         "<WINDOW id='w' title='Knobs' visible='true' width='100' height='100'>"
         "<INVISIBLE_PARAM_KNOB param_id='k' width='100' height='100' pixel_range='100'/></WINDOW>",
         false,
         [&] {
             Win::HWND window = driver.FindWindowByTitle("Knobs");
             ASSERT_NE(window, nullptr);
             driver.Drag(window, {50, 80}, {50, 20}, 4);
         }},
    };
    for (const auto& run : runs) {
        const std::string path = WriteSkin(
            "no-script.xml", std::string("<SKIN width='300' height='200'><MODEL>"
                                         "<PARAM id='bye' max='1' default='1' exposed='true'/>"
                                         "<REQUIRED_OBJECTS object_ids='bye.ResetValue'/>") +
                                 run.model + "</MODEL><COLUMN>" + run.layout +
                                 "<TEXT value='after'/></COLUMN></SKIN>");
        for (const auto& deleter : SkinDeleters()) {
            if (run.inMessage && deleter.plain)
                continue;
            SCOPED_TRACE(std::string(run.name) + ", " + deleter.name);
            ASSERT_NO_FATAL_FAILURE(OpenSkinFor(deleter, path));
            ASSERT_NE(param("bye"), nullptr);
            driver.AdvanceTime(1000); // no double-click with the last row's clicks
            driver.Pump();
            param("bye")->SetValue(0.0);
            bool deleted = false;
            Tovik::Testing::CFunctionCommand listener([&] {
                if (!std::exchange(deleted, true))
                    deleter.remove();
            });
            param("bye")->GetValueChangedEvent().AddListener(&listener);
            run.start();
            driver.Pump();
            EXPECT_TRUE(deleted);
            if (SkinWidget())
                param("bye")->GetValueChangedEvent().RemoveListener(&listener);
            CloseSkin();
        }
    }
}

// How the teardown rows of the link kinds declare and move the objects a link joins, by the kind
// of value: the objects "src" and "bye" of a kind declared alike, and "src" written with the value
// of "other", which differs from their defaults.
using FLinkWrite = std::function<void(Tovik::AppEngine::IConstAppObjectsDictionary&)>;
using FLinkEvent =
    std::function<Tovik::Core::IEventProvider*(Tovik::AppEngine::IConstAppObjectsDictionary&)>;
struct SLinkedValueKind {
    const char* word;        // the element prefix of the kind
    const char* declaration; // '@' stands for the id
    const char* other;
    FLinkWrite write;
    FLinkEvent event;
};

template <class I>
SLinkedValueKind LinkedValueKind(const char* word, const char* declaration, const char* other) {
    return {
        word, declaration, other,
        [](Tovik::AppEngine::IConstAppObjectsDictionary& objects) {
            I* source = objects.GetTypedObject<I>("src", false);
            I* from = objects.GetTypedObject<I>("other", false);
            ASSERT_TRUE(source && from);
            if constexpr (std::is_same_v<I, Tovik::DataModel::ICaptureCustomProperty>) {
                // Property values are equal only when they share what they hold.
                source->SetValue(
                    Tovik::DataModel::Objects::GenericPropertyValueWrapper<Tovik::Math::IFunction>(
                        &Tovik::Math::GetIdentityFunction()));
            } else {
                source->SetValue(from->GetValue());
            }
        },
        [](Tovik::AppEngine::IConstAppObjectsDictionary& objects) -> Tovik::Core::IEventProvider* {
            I* target = objects.GetTypedObject<I>("bye", false);
            return target ? &target->GetValueChangedEvent() : nullptr;
        }};
}

std::string Declared(const char* declaration, const char* id) {
    std::string text = declaration;
    text.replace(text.find('@'), 1, id);
    return text;
}

// Every link kind the model loader registers (the element kinds named "..._LINK" and
// "..._CONNECTION"), written from outside any message, its target's listener deleting the skin
// as a host closes its editor: the link goes on with itself after the write (the value it
// remembers, the next target) and is freed only once its frame has returned, whatever deletes.
TEST_F(ScriptedSkinTeardown, EveryLinkKindIsDeletedFromItsOwnWriteWithoutAScript) {
    namespace DM = Tovik::DataModel;
    const SLinkedValueKind kinds[] = {
        LinkedValueKind<DM::ICaptureParam>("PARAM", "<PARAM id='@' max='1'/>",
                                           "<PARAM id='other' max='1' default='1'/>"),
        LinkedValueKind<DM::ICaptureString>("STRING", "<STRING id='@'/>",
                                            "<STRING id='other' default='moved'/>"),
        LinkedValueKind<DM::ICaptureCurve>("CURVE", "<CURVE id='@' y_max='1'/>",
                                           "<CURVE id='other' y_max='1' y_default='0.5'/>"),
        LinkedValueKind<DM::ICaptureSurface>("SURFACE", "<SURFACE id='@' z_max='5'/>",
                                             "<SURFACE id='other' z_max='5' z_default='2'/>"),
        LinkedValueKind<DM::ICaptureCustomProperty>("PROPERTY", "<PROPERTY id='@'/>",
                                                    "<PROPERTY id='other'/>"),
    };
    const auto kindOf = [&](const std::string& word) -> const SLinkedValueKind* {
        for (const SLinkedValueKind& kind : kinds)
            if (word == kind.word)
                return &kind;
        return nullptr;
    };

    const auto objects = [&]() -> Tovik::AppEngine::IConstAppObjectsDictionary& {
        return SkinWidget()->GetSkinData().GetModel().GetObjects();
    };

    std::size_t linkKinds = 0;
    for (const std::string& tag : Tovik::AppEngine::CSkinModelFactory::RegisteredElementTags()) {
        const bool connection = tag.ends_with("_CONNECTION");
        if (!connection && !tag.ends_with("_LINK"))
            continue;
        ++linkKinds;
        SCOPED_TRACE(tag);
        // "A_..." links values of kind A; "A_TO_B_LINK" a value of kind A to one of kind B.
        const std::string sourceWord = tag.substr(0, tag.find('_'));
        const std::size_t to = tag.find("_TO_");
        const std::string targetWord = to == std::string::npos
                                           ? sourceWord
                                           : tag.substr(to + 4, tag.find('_', to + 4) - to - 4);
        const SLinkedValueKind* source = kindOf(sourceWord);
        const SLinkedValueKind* target = kindOf(targetWord);
        ASSERT_TRUE(source && target) << "a link kind of values the table does not declare";
        const std::string path = WriteSkin(
            "links.xml", "<SKIN width='300' height='200'><MODEL>" +
                             Declared(source->declaration, "src") + source->other +
                             Declared(target->declaration, "bye") + "<" + tag +
                             (connection ? " id1='src' id2='bye'" : " from='src' to='bye'") +
                             (tag.find("ANIMATED") != std::string::npos ? " duration_ms='0'" : "") +
                             "/><REQUIRED_OBJECTS object_ids='src;other;bye'/></MODEL>"
                             "<TEXT value='after'/></SKIN>");
        for (const auto& deleter : SkinDeleters()) {
            SCOPED_TRACE(deleter.name);
            ASSERT_NO_FATAL_FAILURE(OpenSkinFor(deleter, path));
            Tovik::Core::IEventProvider* event = target->event(objects());
            ASSERT_NE(event, nullptr);
            bool deleted = false;
            Tovik::Testing::CFunctionCommand listener([&] {
                if (!std::exchange(deleted, true))
                    deleter.remove();
            });
            event->AddListener(&listener);
            source->write(objects());
            driver.AdvanceTime(10);
            driver.Pump();
            EXPECT_TRUE(deleted);
            if (!deleted)
                event->RemoveListener(&listener);
            CloseSkin();
        }
    }
    // The parameter, multiple, connection, text, animated, curve, string, surface and property
    // kinds at least.
    EXPECT_GE(linkKinds, 11u);
}

} // namespace
