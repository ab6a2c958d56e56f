// A skin that runs script code in every way a skin can, loaded into a skin widget through the
// production path: the reader's build-time engine and the models' application engines are the
// ones the script library registers when it loads, and the compile check runs its program.

#include "../../appengine/skinui/SkinWidgetFixture.h"
#include "../../support/CairoImage.h"
#include "appengine/skinui/elements/ScriptCanvasGraphics.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/Collection.h"
#include "datamodel/info/Action.h"
#include "graphics/widgets/GraphicsLightWidget.h"
#include "graphics/widgets/opengl/GUI3DObjectViewer.h"
#include "scripting/check/ScriptCheck.h"
#include "serialization/xml/XmlDataObject.h"
#include "win/Driver.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

namespace ScriptedWin = Tovik::Platform::Win;

// The test skin's canvas, and the band of its text (left out of the pixel comparison: the text is
// checked by where its ink lies).
constexpr int kScriptedCanvasWidth = 120;
constexpr int kScriptedCanvasHeight = 40;
constexpr int kScriptedTextTop = 22;

// What the canvas's render script draws, by bare cairo on the skin's white background.
ScriptedWin::CImage ScriptedCanvasReference() {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kScriptedCanvasWidth,
                                                          kScriptedCanvasHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    FillScriptCanvasGradient(cr);
    cairo_set_source_rgb(cr, 1, 1, 0);
    cairo_rectangle(cr, 80, 0, 20, 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    ScriptedWin::CImage image = ImageOfCairoSurface(surface);
    cairo_surface_destroy(surface);
    return image;
}

std::string ScriptedSkinPath(const char* file = "scripted.timl") {
    const char* data = std::getenv("TOVIK_TEST_DATA");
    return std::string(data ? data : "tests/data") + "/scripting/skin/" + file;
}

class ScriptedSkin : public SkinUITest::CSkinWidgetFixture {
protected:
    ScriptedSkin()
        : CSkinWidgetFixture("tovik-scripted-skin") {
        widget->SetSize({200, 100});
    }

    // Every message box the loads asked for, as "caption: text".
    std::string TakeBoxes() {
        std::string boxes;
        for (const auto& request : driver.Agent().TakeRequests())
            boxes += request.messageBox.caption + ": " + request.messageBox.text + "\n";
        return boxes;
    }
    double Value(const char* id) {
        Tovik::DataModel::ICaptureParam* param = Param(id);
        return param ? param->GetValue() : -1.0;
    }
    std::string Text(const char* id) {
        auto* text = widget->GetSkinData()
                         .GetModel()
                         .GetObjects()
                         .GetTypedObject<Tovik::DataModel::ICaptureString>(id, false);
        return text ? std::string(text->GetValue()) : "<none>";
    }
    void RunAction(const char* id) {
        auto* action = widget->GetSkinData()
                           .GetModel()
                           .GetObjects()
                           .GetTypedObject<Tovik::DataModel::Objects::IConstAction>(id, false);
        ASSERT_NE(action, nullptr) << id;
        action->Execute();
    }
    // Pumps the window's timers until the parameter moves (at most a second of test time).
    bool WaitForChange(const char* id) {
        const double before = Value(id);
        for (int i = 0; i < 200 && Value(id) == before; ++i) {
            driver.AdvanceTime(10);
            driver.Pump();
        }
        return Value(id) != before;
    }
    // The canvas matches bare cairo (its text by where the ink lies), and the OpenGL script's red
    // square fills the middle of the 3D view.
    void CheckPixels() {
        driver.Pump();
        const ScriptedWin::CImage captured = driver.CaptureWindow(widget->GetHandle());
        Tovik::GUI::LightWidgets::CGraphicsLightWidget* canvas =
            FindCanvas(*widget->GetLightWidget());
        ASSERT_NE(canvas, nullptr);
        const Tovik::Core::C2DPoint at = canvas->GetPositionInHost();
        const int left = static_cast<int>(at.x);
        const int top = static_cast<int>(at.y);
        const ScriptedWin::CImage expected = ScriptedCanvasReference();
        int largest = 0;
        int inked = 0;
        for (int y = 0; y < kScriptedCanvasHeight; ++y)
            for (int x = 0; x < kScriptedCanvasWidth; ++x) {
                const auto pixel = captured.GetPixel(left + x, top + y);
                if (y < kScriptedTextTop)
                    largest =
                        std::max(largest, LargestChannelDifference(pixel, expected.GetPixel(x, y)));
                else if (LargestChannelDifference(pixel, 0xFFFFFFFF) > 2)
                    ++inked;
            }
        EXPECT_LE(largest, 2);
        EXPECT_GT(inked, 0);

        auto* view = Find3DView();
        ASSERT_NE(view, nullptr);
        const Tovik::Core::C2DPoint viewAt = view->GetPositionInHost();
        const auto middle =
            captured.GetPixel(static_cast<int>(viewAt.x) + 20, static_cast<int>(viewAt.y) + 20);
        EXPECT_LE(LargestChannelDifference(middle, 0xFFFF0000), 2) << std::hex << middle;
    }
    static Tovik::GUI::LightWidgets::CGraphicsLightWidget*
    FindCanvas(Tovik::GUI::ILightWidget& root) {
        if (auto* found = dynamic_cast<Tovik::GUI::LightWidgets::CGraphicsLightWidget*>(&root))
            if (dynamic_cast<Tovik::AppEngine::CScriptCanvasGraphics*>(&found->GetGraphics()))
                return found;
        std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> it(
            root.CreateChildrenIterator());
        for (it->First(); !it->IsEnd(); it->Next())
            if (auto* found = FindCanvas(*it->GetCurrent()))
                return found;
        return nullptr;
    }
    Tovik::GUI::IWidget* Find3DView() {
        std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::IWidget>> it(
            widget->CreateChildrenIterator(Tovik::GUI::kFrameworkWidgetsOnly));
        for (it->First(); !it->IsEnd(); it->Next())
            if (dynamic_cast<Tovik::GUI::OpenGL::CGUI3DObjectViewer*>(it->GetCurrent()))
                return it->GetCurrent();
        return nullptr;
    }

    bool LoadTestSkin() {
        const bool loaded = widget->LoadSkinFile(ScriptedSkinPath().c_str(), 1.0);
        driver.Pump();
        return loaded;
    }
};

TEST_F(ScriptedSkin, EveryScriptEntryOfTheSkinWorks) {
    ASSERT_TRUE(Create());
    // Loaded, unloaded and loaded again twice: each load starts afresh and leaves nothing behind.
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        ASSERT_TRUE(LoadTestSkin()) << TakeBoxes();
        EXPECT_EQ(TakeBoxes(), "");

        // The VARIABLE scripts called the build-time include's functions.
        EXPECT_NE(Param("knob"), nullptr);
        EXPECT_NE(Param("knobknob2"), nullptr);

        // The button runs the script action: the file's include and the class of "dsp".
        ASSERT_NE(widget->GetHandle(), nullptr);
        driver.AdvanceTime(1000);
        driver.Click(widget->GetHandle(), {100, 10});
        driver.Pump();
        // "clicks" is persistent: the widget's saved state brings the count of the last load back.
        EXPECT_DOUBLE_EQ(Value("clicks"), load + 1.0);
        EXPECT_DOUBLE_EQ(Value("dsp.result"), 5.0);

        // The value-changed script.
        Param("watched")->SetValue(3.0);
        EXPECT_DOUBLE_EQ(Value("changes"), 1.0);

        // The timer's trigger runs its script once its condition holds.
        driver.RunFor(50);
        EXPECT_DOUBLE_EQ(Value("ticks"), 0.0);
        Param("flag")->SetValue(1.0);
        EXPECT_TRUE(WaitForChange("ticks"));

        // An event callback of a script object, added and removed by scripts.
        RunAction("hook");
        EXPECT_TRUE(WaitForChange("callbacks"));
        RunAction("unhook");
        const double callbacks = Value("callbacks");
        driver.RunFor(50);
        EXPECT_DOUBLE_EQ(Value("callbacks"), callbacks);

        // XML, UTF-8 and a stopwatch; a thread's answer.
        RunAction("texts");
        EXPECT_EQ(Text("text"),
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\"><b/><c/></a>|3|timed");
        RunAction("ask");
        EXPECT_DOUBLE_EQ(Value("thread_answer"), 55.0);

        // The render scripts drew with the first paint.
        EXPECT_GT(Value("canvas_runs"), 0.0);
        EXPECT_GT(Value("gl_runs"), 0.0);
        CheckPixels();

        // The collection grown and shrunk: the scripts reach the items there are.
        auto* list = widget->GetSkinData()
                         .GetModel()
                         .GetObjects()
                         .GetTypedObject<Tovik::DataModel::ICollection>("list", false);
        ASSERT_NE(list, nullptr);
        list->SetCount(5);
        RunAction("mark");
        EXPECT_DOUBLE_EQ(Value("list[4].gain"), 50.0);
        list->SetCount(1);
        RunAction("mark");
        EXPECT_DOUBLE_EQ(Value("list[0].gain"), 10.0);
        EXPECT_EQ(Param("list[1].gain"), nullptr);

        widget->UnloadSkin();
        driver.Pump();
    }
}

// A cold load (no check answer kept) starts the script check program once for all the skin's
// texts, the build-time scripts', the module's and the commands' (the render scripts drew), with
// the pre-parse asked apart or not.
TEST_F(ScriptedSkin, AColdLoadStartsTheCheckProgramOnce) {
    ASSERT_TRUE(Create());
    for (const bool preParseApart : {false, true}) {
        SCOPED_TRACE(preParseApart);
        Tovik::AngelScriptEngine::ClearScriptCheckCache();
        const unsigned long long before = Tovik::AngelScriptEngine::GetScriptCheckRunCount();
        if (preParseApart) {
            ASSERT_NE(widget->PreParseSkinFile(ScriptedSkinPath().c_str()), nullptr);
        }
        ASSERT_TRUE(LoadTestSkin()) << TakeBoxes();
        EXPECT_EQ(Tovik::AngelScriptEngine::GetScriptCheckRunCount() - before, 1u);
        EXPECT_EQ(TakeBoxes(), "");
        EXPECT_NE(Param("knobknob2"), nullptr);
        EXPECT_GT(Value("canvas_runs"), 0.0);
        widget->UnloadSkin();
        driver.Pump();
    }
}

// The values the scripts wrote go through the owner's stored state (written as text and read
// back) into a widget of their own, and the scripts go on from them there.
// The script-free copy the benchmark sets beside the test skin loads as cleanly, with the values
// the VARIABLE scripts compute given as plain values.
TEST_F(ScriptedSkin, TheScriptFreeCopyLoadsCleanly) {
    ASSERT_TRUE(Create());
    ASSERT_TRUE(widget->LoadSkinFile(ScriptedSkinPath("unscripted.timl").c_str(), 1.0))
        << TakeBoxes();
    driver.Pump();
    EXPECT_EQ(TakeBoxes(), "");
    EXPECT_NE(Param("knob"), nullptr);
    EXPECT_NE(Param("knobknob2"), nullptr);
    EXPECT_EQ(widget->GetSkinData().GetModel().GetExistingScriptEngine(), nullptr);
}

TEST_F(ScriptedSkin, TheScriptsValuesMakeAStateRoundTrip) {
    ASSERT_TRUE(Create());
    ASSERT_TRUE(LoadTestSkin()) << TakeBoxes();
    driver.AdvanceTime(1000);
    for (int click = 0; click < 2; ++click) {
        driver.Click(widget->GetHandle(), {100, 10});
        driver.Pump();
    }
    ASSERT_DOUBLE_EQ(Value("clicks"), 2.0);
    using Tovik::Serialization::CXmlBaseDataObject;
    using Tovik::Serialization::CXmlDataObject;
    const std::string stored = StoredState();
    ASSERT_FALSE(stored.empty());

    widget = std::make_unique<Tovik::AppEngine::CGUISkinWidget>();
    widget->SetSize({200, 100});
    ASSERT_TRUE(Create());
    ASSERT_TRUE(LoadTestSkin()) << TakeBoxes();
    EXPECT_DOUBLE_EQ(Value("clicks"), 0.0);
    EXPECT_DOUBLE_EQ(Value("dsp.result"), 0.0);
    CXmlDataObject read("Preset", CXmlBaseDataObject::kAttributeMode);
    ASSERT_TRUE(read.Parse(stored.c_str()));
    ASSERT_TRUE(widget->DeSerialize(read));
    EXPECT_DOUBLE_EQ(Value("clicks"), 2.0);
    EXPECT_DOUBLE_EQ(Value("dsp.result"), 5.0);
    // Not persistent: back to its default.
    EXPECT_DOUBLE_EQ(Value("changes"), 0.0);
    RunAction("run");
    EXPECT_DOUBLE_EQ(Value("clicks"), 3.0);
    widget->UnloadSkin();
    driver.Pump();
}

} // namespace
