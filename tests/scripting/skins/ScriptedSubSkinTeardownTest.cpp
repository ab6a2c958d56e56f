// A sub-skin reloaded, unloaded or destroyed with its enclosing skin from inside one of the
// sub-skin's own script runs (an action, its own load, a render script): the engine, the action,
// the model objects and the widgets the run returns into stay alive until it has returned
// (AddressSanitizer sees any use after their end).

#include "../../appengine/skinui/SkinWidgetFixture.h"
#include "appengine/skinui/subskin/GUISubSkinLightWidget.h"
#include "core/threads/ThreadInvoker.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/Action.h"
#include "support/FunctionCommand.h"
#include "support/ModalBox.h"
#include "win/Driver.h"
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Messaging.h"
#include "win/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace {

using Tovik::AppEngine::CGUISubSkinLightWidget;

// The sub-skin's action writes "bye" (whose listener tears the sub-skin down), then goes on using
// the sub-skin's objects: its own parameter, another one and a callback of its class.
constexpr const char* kSubTeardownInner =
    "<SKIN><MODEL>"
    "<PARAM id='bye' max='1' exposed='true'/><PARAM id='after' max='10' exposed='true'/>"
    "<SCRIPT script='class Late { void Go() { after = after + 1; } } Late g_late;'/>"
    "<ACTION type='Script' id='go' script='bye = 1; after = after + 1; g_late.Go(); bye = 0;'/>"
    "<REQUIRED_OBJECTS object_ids='go'/>"
    "</MODEL></SKIN>";

// What a reload puts in its place: a skin with scripts of its own, told apart by "fresh".
constexpr const char* kSubTeardownReplacement =
    "<SKIN><MODEL><PARAM id='fresh' exposed='true'/>"
    "<SCRIPT script='int g_count = 0;'/>"
    "<ACTION type='Script' id='count' script='g_count++; fresh = 1;'/>"
    "<REQUIRED_OBJECTS object_ids='count'/></MODEL></SKIN>";

// A window's invoker once the window is going: every post is refused, so a reload runs at once.
class CSubTeardownRefusingInvoker : public Tovik::System::IThreadInvoker {
public:
    bool InvokeSync(Tovik::Core::ICommand*, bool) override { return false; }
    bool InvokeAsync(Tovik::Core::ICommand*, bool) override { return false; }
    bool IsInvokerThread() const override { return true; }
};

class ScriptedSubSkinTeardown : public SkinUITest::CSkinWidgetFixture {
protected:
    ScriptedSubSkinTeardown()
        : CSkinWidgetFixture("tovik-scripted-sub-teardown") {}

    CGUISubSkinLightWidget* SubSkin() {
        if (!widget)
            return nullptr;
        for (Tovik::GUI::ILightWidget* light : widget->GetSkinData().GetLightWidgets()) {
            if (auto* found = dynamic_cast<CGUISubSkinLightWidget*>(light))
                return found;
        }
        return nullptr;
    }
    template <class T>
    static T* SubObject(CGUISubSkinLightWidget& sub, const char* id) {
        return sub.GetSkinData().GetModel().GetObjects().GetTypedObject<T>(id, false);
    }
    std::string TakeBoxes() {
        std::string boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            boxes += request.messageBox.text + "\n";
        return boxes;
    }
    static Tovik::DataModel::ICaptureParam* SubParam(CGUISubSkinLightWidget& sub, const char* id) {
        return SubObject<Tovik::DataModel::ICaptureParam>(sub, id);
    }
};

TEST_F(ScriptedSubSkinTeardown, TheSubSkinGoesOnlyOnceItsRunHasReturned) {
    const std::string inner = WriteSkin("inner.xml", kSubTeardownInner);
    const std::string enclosing =
        "<SKIN><MODEL><PARAM id='gain' exposed='true'/></MODEL><TIML_WIDGET id='sub' src='" +
        inner + "'/></SKIN>";
    CSubTeardownRefusingInvoker refusing;
    enum class EAfter { Replaced, Unloaded, Gone };
    const struct {
        const char* name;
        // Whether the enclosing skin's window exists while the script runs (without it the
        // enclosing skin is not alive).
        bool created;
        std::function<void(CGUISubSkinLightWidget&)> teardown;
        EAfter after;
    } cases[] = {
        {"reload while the enclosing skin is neither alive nor enabled", false,
         [this](CGUISubSkinLightWidget& sub) {
             // As while the enclosing skin loads.
             widget->GetSkinData().GetModel().SetEnabled(false);
             sub.SetSource(kSubTeardownReplacement, CGUISubSkinLightWidget::kSourceText, nullptr);
         },
         EAfter::Replaced},
        {"reload whose post is refused", true,
         [&refusing](CGUISubSkinLightWidget& sub) {
             sub.GetSkinData().SetThreadInvoker(&refusing);
             sub.SetSource(kSubTeardownReplacement, CGUISubSkinLightWidget::kSourceText, nullptr);
         },
         EAfter::Replaced},
        {"the enclosing skin unloaded", true,
         [this](CGUISubSkinLightWidget&) { widget->UnloadSkin(); }, EAfter::Unloaded},
        {"the enclosing skin widget destroyed", true,
         [this](CGUISubSkinLightWidget&) { widget.reset(); }, EAfter::Gone},
        {"the enclosing skin destroyed before its window", false,
         [this](CGUISubSkinLightWidget&) { widget.reset(); }, EAfter::Gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
        widget->SetSize({200, 100});
        ASSERT_TRUE(widget->LoadSkinText(enclosing.c_str(), 1.0));
        if (c.created) {
            ASSERT_TRUE(Create());
        }
        CGUISubSkinLightWidget* sub = SubSkin();
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(sub->IsLoaded());
        Tovik::System::IThreadInvoker* invoker = sub->GetSkinData().GetThreadInvoker();
        Tovik::DataModel::ICaptureParam* bye = SubParam(*sub, "bye");
        Tovik::DataModel::ICaptureParam* after = SubParam(*sub, "after");
        auto* go = SubObject<Tovik::DataModel::Objects::IConstAction>(*sub, "go");
        ASSERT_TRUE(bye && after && go);
        // Once, when the script writes "bye" the first time.
        bool tornDown = false;
        Tovik::Testing::CFunctionCommand listener([&] {
            if (!std::exchange(tornDown, true))
                c.teardown(*sub);
        });
        bye->GetValueChangedEvent().AddListener(&listener);
        // Run as the model's threads run commands: outside the window's messages.
        go->Execute();
        EXPECT_TRUE(tornDown);
        // The run went on with the old sub-skin, whose objects live until the next messages:
        // with the enclosing skin's unload deferred it ran to its end; where the sub-skin was
        // disconnected at once its objects refused it (and it stopped there).
        EXPECT_DOUBLE_EQ(after->GetValue(), c.after == EAfter::Unloaded ? 2.0 : 0.0);
        bye->GetValueChangedEvent().RemoveListener(&listener);
        if (c.after == EAfter::Replaced) {
            // The paths that cannot wait: the new sub-skin is there already.
            EXPECT_NE(SubParam(*sub, "fresh"), nullptr);
        }
        driver.Pump();
        sub = SubSkin();
        switch (c.after) {
        case EAfter::Replaced: {
            ASSERT_NE(sub, nullptr);
            sub->GetSkinData().SetThreadInvoker(invoker);
            EXPECT_TRUE(sub->IsLoaded());
            EXPECT_EQ(SubParam(*sub, "bye"), nullptr);
            EXPECT_NE(SubParam(*sub, "fresh"), nullptr);
            EXPECT_NE(SubObject<Tovik::DataModel::Objects::IConstAction>(*sub, "count"), nullptr);
            break;
        }
        case EAfter::Unloaded:
            ASSERT_NE(widget, nullptr);
            EXPECT_FALSE(widget->GetSkinData().IsLoaded());
            EXPECT_EQ(sub, nullptr);
            break;
        case EAfter::Gone:
            EXPECT_EQ(widget, nullptr);
            break;
        }
        for (const auto& request : driver.Agent().TakeRequests())
            ADD_FAILURE() << request.messageBox.caption << ": " << request.messageBox.text;
        widget.reset();
        // What the runs returned into goes with the next messages (LeakSanitizer and the window
        // check of the fixture see the rest).
        driver.Pump();
    }
}

// A reload of the sub-skin is posted, then the sub-skin's action opens a message box whose modal
// loop dispatches the reload while the action's script runs: the reload waits until the run has
// returned (the run ends with the old sub-skin), then takes place.
TEST_F(ScriptedSubSkinTeardown, APostedReloadWaitsForTheRunWhoseModalLoopDispatchesIt) {
    const std::string inner = WriteSkin(
        "modal.xml",
        "<SKIN><MODEL><PARAM id='after' max='10' exposed='true'/>"
        "<SCRIPT script='class Late { void Go() { after = after + 1; } } Late g_late;'/>"
        "<ACTION type='DisplayMessageBox' id='box' title='Wait' message='Hold on'/>"
        "<ACTION type='Script' id='go' script='box(); after = after + 1; g_late.Go();'/>"
        "<REQUIRED_OBJECTS object_ids='go'/><EXPOSED_OBJECTS object_ids='box'/></MODEL></SKIN>");
    const std::string enclosing = "<SKIN><TIML_WIDGET id='sub' src='" + inner + "'/></SKIN>";
    ASSERT_TRUE(widget->LoadSkinText(enclosing.c_str(), 1.0));
    ASSERT_TRUE(Create());
    driver.Pump();
    CGUISubSkinLightWidget* sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(sub->IsLoaded());
    Tovik::DataModel::ICaptureParam* after = SubParam(*sub, "after");
    auto* go = SubObject<Tovik::DataModel::Objects::IConstAction>(*sub, "go");
    ASSERT_TRUE(after && go);
    sub->SetSource(kSubTeardownReplacement, CGUISubSkinLightWidget::kSourceText, nullptr);
    ASSERT_EQ(sub->GetQueuedCount(), 1u);
    bool looped = false;
    driver.OnIdle([&] {
        driver.Pump();
        looped = true;
        // The old sub-skin, whose run has not returned yet.
        EXPECT_EQ(SubParam(*sub, "after"), after);
        EXPECT_EQ(SubParam(*sub, "fresh"), nullptr);
        Tovik::Testing::CloseFocusedBox();
    });
    go->Execute();
    EXPECT_TRUE(looped);
    EXPECT_DOUBLE_EQ(after->GetValue(), 2.0);
    driver.Pump();
    sub = SubSkin();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->IsLoaded());
    EXPECT_EQ(SubParam(*sub, "after"), nullptr);
    EXPECT_NE(SubParam(*sub, "fresh"), nullptr);
    EXPECT_EQ(sub->GetQueuedCount(), 0u);
}

// A sub-skin whose own script, while the sub-skin loads (a global's initialiser), writes the
// sub-skin's source: the load ends with the skin it was loading, then the written source loads,
// once. A load the write itself started does not start another one from its own load (skins that
// name each other would reload each other without end): that write is refused, and reported with
// the place of the script that wrote it.
TEST_F(ScriptedSubSkinTeardown, ASourceWrittenWhileTheSubSkinLoadsWaitsForTheLoad) {
    // A skin that counts its loads in the enclosing "loads", then runs the body (its script on
    // line 3 of the file).
    const auto counting = [](const char* id, const std::string& body) {
        return std::string("<SKIN><MODEL><PARAM id='") + id +
               "' exposed='true'/>\n\n"
               "<SCRIPT script='int Count() { loads = loads + 1; " +
               body +
               " return 1; } int g_count = Count();'/>"
               "<REQUIRED_OBJECTS object_ids='loads;sub.src;sub.innerTIML'/>"
               "<EXPOSED_OBJECTS object_ids='loads;sub.src;sub.innerTIML'/></MODEL></SKIN>";
    };
    const std::string plain = WriteSkin("written-plain.xml", counting("plain", ""));
    const std::string self = WriteSkin("written-self.xml", "");
    WriteSkin("written-self.xml", counting("self", "sub.src = \"" + self + "\";"));
    const std::string ping = WriteSkin("written-ping.xml", "");
    const std::string pong = WriteSkin("written-pong.xml", "");
    WriteSkin("written-ping.xml", counting("ping", "sub.src = \"" + pong + "\";"));
    WriteSkin("written-pong.xml", counting("pong", "sub.src = \"" + ping + "\";"));
    const std::string toPlain =
        WriteSkin("written-to-plain.xml", counting("first", "sub.src = \"" + plain + "\";"));
    const std::string toText = WriteSkin(
        "written-to-text.xml",
        counting("first", "try { sub.innerTIML = \"&lt;SKIN>&lt;MODEL>&lt;PARAM id=\\\"text\\\" "
                          "exposed=\\\"true\\\"/>&lt;/MODEL>&lt;/SKIN>\"; } catch {}"));
    const struct {
        const char* name;
        std::string source;
        // The parameter the sub-skin has in the end, and how many loads counted.
        const char* param;
        double loads;
        // What the report of a refused write names (empty: nothing is reported).
        std::string reported;
    } cases[] = {
        {"a file source", toPlain, "plain", 2, ""},
        {"an inner text, inside try and catch", toText, "text", 1, ""},
        {"its own source", self, "self", 1, ""},
        // Pong's script, loaded by ping's write, writes ping.
        {"skins that name each other", ping, "pong", 2,
         "is ignored: " + ping + " in " + pong + "#1(3:"},
    };
    // The enclosing skin loads the sub-skin (before or after its window exists), or the source is
    // set while the enclosing skin is neither alive nor enabled, which loads it at once.
    const std::string blank = WriteSkin("written-blank.xml", "<SKIN/>");
    enum class EWay { Loaded, CreatedFirst, SetAtOnce };
    for (const EWay way : {EWay::Loaded, EWay::CreatedFirst, EWay::SetAtOnce}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", way " + std::to_string(static_cast<int>(way)));
            widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
            widget->SetSize({200, 100});
            if (way == EWay::CreatedFirst) {
                ASSERT_TRUE(Create());
            }
            const std::string enclosing =
                "<SKIN><MODEL><PARAM id='loads' max='100' exposed='true'/>"
                "<REQUIRED_OBJECTS object_ids='sub.src;sub.innerTIML'/></MODEL>"
                "<TIML_WIDGET id='sub' src='" +
                (way == EWay::SetAtOnce ? blank : c.source) + "'/></SKIN>";
            EXPECT_TRUE(widget->LoadSkinText(enclosing.c_str(), 1.0)) << TakeBoxes();
            if (way == EWay::SetAtOnce) {
                ASSERT_NE(SubSkin(), nullptr);
                widget->GetSkinData().GetModel().SetEnabled(false);
                SubSkin()->SetSource(c.source.c_str(), CGUISubSkinLightWidget::kSourceFile,
                                     nullptr);
                EXPECT_TRUE(SubSkin()->IsLoaded());
            }
            if (way != EWay::CreatedFirst) {
                ASSERT_TRUE(Create());
            }
            driver.Pump();
            CGUISubSkinLightWidget* sub = SubSkin();
            ASSERT_NE(sub, nullptr);
            EXPECT_TRUE(sub->IsLoaded());
            EXPECT_NE(SubParam(*sub, c.param), nullptr);
            EXPECT_EQ(sub->GetQueuedCount(), 0u);
            ASSERT_NE(Param("loads"), nullptr);
            EXPECT_DOUBLE_EQ(Param("loads")->GetValue(), c.loads);
            const std::string boxes = TakeBoxes();
            if (!c.reported.empty())
                EXPECT_NE(boxes.find(c.reported), std::string::npos) << boxes;
            else
                EXPECT_EQ(boxes, "");
            widget.reset();
            driver.Pump();
        }
    }
}

// The enclosing skin unloaded or destroyed from inside a sub-skin's load (its global's
// initialiser writes a parameter of the enclosing skin, whose listener tears it down): the load
// returns into nothing freed, and nothing is reported.
class ScriptedSubSkinLoadTeardown : public ScriptedSubSkinTeardown {
protected:
    // The skin the sub-skin loads: its global's initialiser counts the load in "loads".
    std::string LoadingSkin() {
        return WriteSkin("loading.xml",
                         "<SKIN><MODEL><PARAM id='mine' exposed='true'/>"
                         "<SCRIPT script='int Count() { loads = loads + 1; mine = 1; return 1; } "
                         "int g_count = Count();'/>"
                         "<REQUIRED_OBJECTS object_ids='loads'/>"
                         "<EXPOSED_OBJECTS object_ids='loads'/></MODEL></SKIN>");
    }
    // Loads the enclosing skin (which has "loads"), then runs start, during which the first
    // change of "loads" unloads or destroys the skin.
    void TearDownDuringTheLoad(const std::string& enclosing, bool destroyed,
                               const std::function<void()>& start) {
        widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
        widget->SetSize({200, 100});
        ASSERT_TRUE(widget->LoadSkinText(enclosing.c_str(), 1.0)) << TakeBoxes();
        ASSERT_TRUE(Create());
        driver.Pump();
        ASSERT_NE(Param("loads"), nullptr);
        bool tornDown = false;
        Tovik::Testing::CFunctionCommand listener([&] {
            if (std::exchange(tornDown, true))
                return;
            if (destroyed)
                widget.reset();
            else
                widget->UnloadSkin();
        });
        Param("loads")->GetValueChangedEvent().AddListener(&listener);
        start();
        driver.Pump();
        EXPECT_TRUE(tornDown);
        if (destroyed) {
            EXPECT_EQ(widget, nullptr);
        } else {
            // Deferred to the end of the script run.
            ASSERT_NE(widget, nullptr);
            EXPECT_FALSE(widget->GetSkinData().IsLoaded());
            EXPECT_EQ(SubSkin(), nullptr);
        }
        EXPECT_EQ(TakeBoxes(), "");
        widget.reset();
        driver.Pump();
    }
    void TearDownDuringTheLoad(bool destroyed) {
        const std::string loading = LoadingSkin();
        const std::string blank = WriteSkin("loading-blank.xml", "<SKIN/>");
        const std::string enclosing = "<SKIN><MODEL><PARAM id='loads' max='100' exposed='true'/>"
                                      "<REQUIRED_OBJECTS object_ids='sub.src'/></MODEL>"
                                      "<TIML_WIDGET id='sub' src='" +
                                      blank + "'/></SKIN>";
        TearDownDuringTheLoad(enclosing, destroyed, [&] {
            ASSERT_NE(SubSkin(), nullptr);
            SubSkin()->SetSource(loading.c_str(), CGUISubSkinLightWidget::kSourceFile, nullptr);
        });
    }
};

TEST_F(ScriptedSubSkinLoadTeardown, TheEnclosingSkinUnloadedWhileASubSkinLoads) {
    TearDownDuringTheLoad(false);
}

TEST_F(ScriptedSubSkinLoadTeardown, TheEnclosingSkinDestroyedWhileASubSkinLoads) {
    TearDownDuringTheLoad(true);
}

// Collection items built while the skin runs (the count raised by the host or by a script of the
// skin), whose first item's build tears the skin down: the item's post-open command loads the
// sub-skin it holds. The build stops there, returns into nothing freed (the collection, its item
// factory, the container, the skin) and builds no further item.
TEST_F(ScriptedSubSkinLoadTeardown, TheSkinTornDownWhileACollectionItemBuilds) {
    const std::string enclosing =
        "<SKIN><MODEL><PARAM id='loads' max='100' exposed='true'/>"
        "<ACTION type='Script' id='grow' script='list.count = 2;'/>"
        "<REQUIRED_OBJECTS object_ids='grow;list.count'/>"
        "<EXPOSED_OBJECTS object_ids='loads;list.count'/></MODEL><COLUMN>"
        "<TEXT value='before' width='40' height='10'/><COLLECTION id='list' count='0'>"
        "<TIML_WIDGET id='$item_id$.sub' src='" +
        LoadingSkin() +
        "'/></COLLECTION><TEXT value='after' width='40' height='10'/></COLUMN></SKIN>";
    for (const bool byScript : {false, true}) {
        for (const bool destroyed : {false, true}) {
            SCOPED_TRACE(std::string(byScript ? "raised by a script" : "raised by the host") +
                         (destroyed ? ", destroyed" : ", unloaded"));
            TearDownDuringTheLoad(enclosing, destroyed, [&] {
                if (!byScript) {
                    ASSERT_NE(Param("list.count"), nullptr);
                    Param("list.count")->SetValue(2);
                    return;
                }
                auto* grow =
                    widget->GetSkinData()
                        .GetModel()
                        .GetObjects()
                        .GetTypedObject<Tovik::DataModel::Objects::IConstAction>("grow", false);
                ASSERT_NE(grow, nullptr);
                grow->Execute();
            });
        }
    }
}

// Canvases and OpenGL objects of collection items and of a sub-skin, whose render scripts have
// drawn, removed and built again between paints: the items' objects and the sub-skin's model go
// with their widgets, in an order that leaves no render command or widget reached after its end.
TEST_F(ScriptedSubSkinTeardown, RenderedItemsAndSubSkinsGoAndComeBack) {
    constexpr const char* kDrawing =
        " Tv::Graphics::Context@ c = Tv::Graphics::GetCurrentContext();"
        " c.path.Rectangle(0, 0, 10, 10); c.FillPath();";
    constexpr const char* kGL = "glColor3f(1, 0, 0); glBegin(GL_QUADS); glVertex3f(-5, -5, 0);"
                                " glVertex3f(5, -5, 0); glVertex3f(5, 5, 0); glVertex3f(-5, 5, 0);"
                                " glEnd();";
    const std::string other =
        WriteSkin("drawn-other.xml",
                  std::string("<SKIN><MODEL><SCRIPT script='int g_gl = 1;'/><PARAM id='other' "
                              "exposed='true'/></MODEL><VIEW_3D width='20' height='10'>"
                              "<GL_OBJECT_3D render_script='") +
                      kGL + "'/></VIEW_3D></SKIN>");
    const std::string inner = WriteSkin(
        "drawn-inner.xml",
        std::string(
            "<SKIN><MODEL><SCRIPT script='int g_gl = 0;'/>"
            "<REQUIRED_OBJECTS object_ids='drawn'/><EXPOSED_OBJECTS object_ids='drawn'/>"
            "</MODEL><ROW><CANVAS width='20' height='10' render_script='drawn = drawn + 1;") +
            kDrawing +
            "'/><VIEW_3D width='20' height='10'><GL_OBJECT_3D render_script='drawn = drawn + 1; " +
            kGL + "'/></VIEW_3D></ROW></SKIN>");
    const std::string enclosing =
        std::string("<SKIN><MODEL><SCRIPT script='int g_gl = 0;'/>"
                    "<PARAM id='drawn' max='1000000' exposed='true'/>"
                    "<REQUIRED_OBJECTS object_ids='list.count'/></MODEL><COLUMN>"
                    "<COLLECTION id='list' count='2'><ROW>"
                    "<CANVAS width='20' height='10' render_script='drawn = drawn + 1;") +
        kDrawing +
        "'/><VIEW_3D width='20' height='10'><GL_OBJECT_3D render_script='drawn = drawn + 1; " +
        kGL + "'/></VIEW_3D></ROW></COLLECTION><TIML_WIDGET id='sub' src='" + inner +
        "'/></COLUMN></SKIN>";
    enum class ESub { Same, Other };
    const struct {
        const char* name;
        // What the test writes between two paints: a parameter of the enclosing skin, or the
        // sub-skin's source.
        const char* param;
        double value;
        bool subSource;
        int count;
        ESub sub;
    } cases[] = {
        {"collection shrunk", "list.count", 1, false, 1, ESub::Same},
        {"collection emptied", "list.count", 0, false, 0, ESub::Same},
        {"collection grown", "list.count", 4, false, 4, ESub::Same},
        {"sub-skin reloaded", nullptr, 0, true, 2, ESub::Other},
    };
    widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
    widget->SetSize({200, 100});
    ASSERT_TRUE(Create());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        widget->UnloadSkin();
        driver.Pump();
        ASSERT_TRUE(widget->LoadSkinText(enclosing.c_str(), 1.0)) << TakeBoxes();
        driver.Pump();
        driver.CaptureWindow(widget->GetHandle());
        driver.Pump();
        // Both items' and the sub-skin's canvases and OpenGL objects drew.
        ASSERT_GE(Param("drawn") ? Param("drawn")->GetValue() : 0.0, 6.0);
        CGUISubSkinLightWidget* sub = SubSkin();
        ASSERT_NE(sub, nullptr);
        Tovik::DataModel::ICaptureParam* subDrawn = SubParam(*sub, "drawn");
        const double drawnBefore = Param("drawn")->GetValue();
        ASSERT_NE(subDrawn, nullptr);
        if (c.subSource)
            sub->SetSource(other.c_str(), CGUISubSkinLightWidget::kSourceFile, nullptr);
        else
            Param(c.param)->SetValue(c.value);
        driver.Pump();
        // Painted again, twice: what went is not reached, and the items that came draw (their
        // canvases and OpenGL objects are new to the window).
        for (int paint = 0; paint < 2; ++paint) {
            Tovik::Platform::Win::InvalidateRect(widget->GetHandle(), nullptr, 1);
            driver.CaptureWindow(widget->GetHandle());
            driver.Pump();
        }
        EXPECT_DOUBLE_EQ(Param("list.count")->GetValue(), c.count);
        EXPECT_GE(Param("drawn")->GetValue(), drawnBefore + 2 * std::max(c.count - 2, 0));
        sub = SubSkin();
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(sub->IsLoaded());
        switch (c.sub) {
        case ESub::Same:
            EXPECT_EQ(SubParam(*sub, "drawn"), subDrawn);
            break;
        case ESub::Other:
            EXPECT_NE(SubParam(*sub, "other"), nullptr);
            break;
        }
        for (const auto& request : driver.Agent().TakeRequests())
            ADD_FAILURE() << request.messageBox.caption << ": " << request.messageBox.text;
    }
    widget.reset();
    driver.Pump();
}

} // namespace
