/*
 * Loads small skins with WIDGET and CANVAS elements and checks the graphics they produce, the
 * objects they publish and what is left after an error. A fake script engine takes the place of a
 * real one: a test puts a function under a script's exact text, and drawing the canvas runs that
 * function. Canvas() finds the script canvases among the loaded areas, and Draw() paints one on a
 * throwaway bitmap. The engine has to be handed to the model before the skin is loaded, since
 * canvases are built during the load.
 */
#include "../../support/FakeScriptEngine.h"
#include "ElementsFixture.h"
#include "appengine/skinui/elements/ScriptCanvasGraphics.h"
#include "core/Command.h"
#include "datamodel/info/Action.h"
#include "graphics/drawing/Bitmap.h"
#include "graphics/drawing/ColorDrawer.h"
#include "graphics/drawing/DrawSurface.h"
#include "graphics/widgets/GraphicsLightWidget.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Tovik::AppEngine::CScriptCanvasGraphics;
using Tovik::Core::CColor;
using Tovik::Graphics::GetCurrentDrawSurface;
using Tovik::GUI::LightWidgets::CGraphicsLightWidget;
using Tovik::Testing::CFakeScriptEngineFactory;

class WidgetElements : public SkinUITest::CElementsFixture {
protected:
    // Opt-in per test: without this call the model has no engine, which the first pass of the
    // unbuilt canvas test relies on.
    void UseScriptEngine() { data.GetModel().SetScriptEngineFactory(&engines); }
    std::vector<CGraphicsLightWidget*> Areas() { return Widgets<CGraphicsLightWidget>(); }
    CScriptCanvasGraphics* Canvas(std::size_t index) {
        // The index counts script canvases only, so plain areas in between do not shift it; past
        // the last one the result is null.
        auto areas = Areas();
        std::vector<CScriptCanvasGraphics*> canvases;
        for (auto* area : areas)
            if (auto* canvas = dynamic_cast<CScriptCanvasGraphics*>(&area->GetGraphics()))
                canvases.push_back(canvas);
        return index < canvases.size() ? canvases[index] : nullptr;
    }
    // Draws the graphics on a small bitmap; the script's commands run as the test scripted them.
    void Draw(Tovik::Graphics::I2DGraphics& graphics) {
        Tovik::Graphics::CDIBBitmap bitmap({8, 8}, 32);
        std::unique_ptr<Tovik::Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
        graphics.Draw(*surface);
    }
    bool Called(const std::string& call) const {
        for (const std::string& c : engines.script->calls)
            if (c == call)
                return true;
        return false;
    }

    CFakeScriptEngineFactory engines;
};

TEST_F(WidgetElements, PlainWidgetsAreTransparentAreasOrFilledAndPublishTheirColour) {
    // The third widget has an empty background_color and is treated like the first, which has
    // none. MODEL stands after the widgets, and its references still count.
    ASSERT_TRUE(Load("<SKIN><WIDGET width='10' height='5'/>"
                     "<WIDGET id='w' background_color='#ff0000'/>"
                     "<WIDGET background_color=''/>"
                     "<MODEL><REQUIRED_OBJECTS object_ids='w.background_color.r;"
                     "w.background_color.g'/></MODEL></SKIN>"))
        << testing::PrintToString(Errors());
    const auto areas = Areas();
    ASSERT_EQ(areas.size(), 3u);
    auto& empty = areas[0]->GetGraphics();
    EXPECT_EQ(dynamic_cast<Tovik::Graphics::CColorDrawer*>(&empty), nullptr);
    EXPECT_TRUE(empty.IsTransparent());
    EXPECT_TRUE(empty.HitTest({3, 3}));
    EXPECT_EQ(empty.GetSize().width, 10);
    auto* filled = dynamic_cast<Tovik::Graphics::CColorDrawer*>(&areas[1]->GetGraphics());
    ASSERT_NE(filled, nullptr);
    EXPECT_FALSE(filled->IsTransparent());
    EXPECT_EQ(filled->GetColor(), CColor(255, 0, 0));
    EXPECT_EQ(dynamic_cast<Tovik::Graphics::CColorDrawer*>(&areas[2]->GetGraphics()), nullptr);

    Tovik::DataModel::ICaptureParam* red = Param("w.background_color.r");
    Tovik::DataModel::ICaptureParam* green = Param("w.background_color.g");
    ASSERT_NE(red, nullptr);
    ASSERT_NE(green, nullptr);
    // Colour components are published on a scale where 1.0 is 255, so #ff0000 reads 1.0 for red;
    // setting green to 1.0 then turns the drawer yellow.
    EXPECT_DOUBLE_EQ(red->GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(green->GetValue(), 0.0);
    green->SetValue(1.0);
    EXPECT_EQ(filled->GetColor(), CColor(255, 255, 0));
}

TEST_F(WidgetElements, AnUnbuiltCanvasPopsOnlyWhatItPushed) {
    // No engine: the canvas is skipped with an error, the element succeeds; an empty script with
    // an engine fails the element. Either way the next sibling lands in the enclosing widget.
    const char* const skins[] = {
        "<SKIN><WIDGET><CANVAS render_script='x'/><WIDGET id='inner'/></WIDGET>"
        "<WIDGET/></SKIN>",
        "<SKIN><WIDGET><CANVAS render_script=''/><WIDGET id='inner'/></WIDGET>"
        "<WIDGET/></SKIN>",
    };
    for (int i = 0; i < 2; ++i) {
        if (i == 1)
            UseScriptEngine();
        // Only the first pass loads successfully, yet the widgets are inspected after both, so a
        // failed load still leaves them in place.
        EXPECT_EQ(Load(skins[i]), i == 0) << i;
        const auto errors = Errors();
        ASSERT_FALSE(errors.empty()) << i;
        EXPECT_EQ(errors[0], i == 0 ? "No script engine available, cannot use script canvas."
                                    : "render_script attribute is empty");
        // Two areas at the top; the outer one holds the inner one alone.
        const auto areas = Areas();
        ASSERT_EQ(areas.size(), 2u) << i;
        std::vector<Tovik::GUI::ILightWidget*> children;
        std::unique_ptr<Tovik::Containers::IIterator<Tovik::GUI::ILightWidget>> it(
            areas[0]->CreateChildrenIterator());
        for (it->First(); !it->IsEnd(); it->Next())
            children.push_back(it->GetCurrent());
        ASSERT_EQ(children.size(), 1u) << i;
        EXPECT_NE(dynamic_cast<CGraphicsLightWidget*>(children[0]), nullptr) << i;
        // A pop too many would put the inner widget beside the outer one, and a missing pop would
        // put the last widget somewhere other than next to the outer one.
        EXPECT_EQ(areas[1]->GetParent(), areas[0]->GetParent()) << i;
        log.Clear();
        data.Unload();
    }
}

TEST_F(WidgetElements, ACanvasRunsItsScriptOnItsSurface) {
    UseScriptEngine();
    data.SetZoom(2.0);
    Tovik::Graphics::IDrawSurface* seen = nullptr;
    int runs = 0;
    // The key is the script after replacement: with id c, this.Invalidate becomes c.Invalidate,
    // while thisCanvas stays as it is. The script text in the skin and this key have to be changed
    // together.
    engines.script->commands["draw(c.Invalidate); thisCanvas.x"] = [&] {
        seen = GetCurrentDrawSurface();
        ++runs;
    };
    engines.script->commands["plain()"] = [&] {
        ++runs;
    };
    ASSERT_TRUE(Load("<SKIN text_color='#204060'>"
                     "<CANVAS id='c' render_script='draw(this.Invalidate); thisCanvas.x'"
                     " script_handles_opacity='true' requires='gain'/>"
                     "<CANVAS render_script='plain()' mouse_sensitive='1' transparent='0'/>"
                     "<MODEL><PARAM id='gain'/><REQUIRED_OBJECTS object_ids='c.Invalidate;"
                     "c.text_color.r;c.font_size'/></MODEL></SKIN>"))
        << testing::PrintToString(Errors());
    EXPECT_TRUE(Called("RegisterAPI(Tv::Graphics)"));
    CScriptCanvasGraphics* first = Canvas(0);
    CScriptCanvasGraphics* second = Canvas(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // script_handles_opacity is set on the first canvas alone, mouse_sensitive and transparent='0'
    // on the second alone; each pair of checks below shows the attribute against its default.
    EXPECT_TRUE(first->SetOpacity(0.5));
    EXPECT_FALSE(second->SetOpacity(0.5));
    EXPECT_FALSE(first->HitTest({1, 1}));
    EXPECT_TRUE(second->HitTest({1, 1}));
    EXPECT_TRUE(first->IsTransparent());
    EXPECT_FALSE(second->IsTransparent());
    EXPECT_DOUBLE_EQ(first->GetDrawScale(), 2.0);
    EXPECT_EQ(first->GetTextColor(), CColor(0x20, 0x40, 0x60));
    EXPECT_NE(first->GetFont(), nullptr);

    Draw(*first);
    EXPECT_EQ(runs, 1);
    EXPECT_NE(seen, nullptr);
    // The surface is current only during the drawing; seen is compared with null and never used,
    // as its surface is gone by now.
    EXPECT_EQ(GetCurrentDrawSurface(), nullptr);
    Draw(*second);
    EXPECT_EQ(runs, 2);

    // The published colour repaints the canvas once per change.
    struct SRepaints {
        int count = 0;
        void On(const Tovik::Core::C2DRectangle&) { ++count; }
    } repaints;
    Tovik::Core::TArgCommand<SRepaints, const Tovik::Core::C2DRectangle&> listener(&repaints,
                                                                                   &SRepaints::On);
    first->GetInvalidateEvent().AppendListener(&listener);
    Tovik::DataModel::ICaptureParam* red = Param("c.text_color.r");
    ASSERT_NE(red, nullptr);
    // Red starts at 0x20 / 255, about 0.13, so the first call is a change and the second, with the
    // same value, is not.
    red->SetValue(1.0);
    red->SetValue(1.0);
    first->GetInvalidateEvent().RemoveListener(&listener);
    EXPECT_EQ(repaints.count, 1);
    EXPECT_NE(Param("c.font_size"), nullptr);
    EXPECT_NE(data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::Objects::IConstAction>(
                  "c.Invalidate", false),
              nullptr);

    first->Disconnect();
    Draw(*first);
    EXPECT_EQ(runs, 2);
}

TEST_F(WidgetElements, ThisIsReplacedAsAWholeWordOnly) {
    // Letters, digits and the underscore belong to a word, so thisOne, my_this, this_ and this2
    // stay whole; a dot, a bracket or the end of the text ends the word.
    struct SCase {
        const char* script;
        const char* expected;
    } cases[] = {
        {"this.Invalidate()", "cv.Invalidate()"},
        {"thisOne.x; my_this; this_; this", "thisOne.x; my_this; this_; cv"},
        {"(this)+this2", "(cv)+this2"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Tovik::AppEngine::ReplaceScriptThis(c.script, "cv"), c.expected) << c.script;
}

TEST_F(WidgetElements, ACanvasInACollectionInstanceDrawsNothing) {
    UseScriptEngine();
    int runs = 0;
    engines.script->commands["go()"] = [&] {
        ++runs;
    };
    SkinUITest::RegisterCollectionInstanceElement();
    ASSERT_TRUE(Load("<SKIN><TEST_COLLECTION_INSTANCE><CANVAS render_script='go()'/>"
                     "</TEST_COLLECTION_INSTANCE></SKIN>"))
        << testing::PrintToString(Errors());
    CScriptCanvasGraphics* canvas = Canvas(0);
    ASSERT_NE(canvas, nullptr);
    Draw(*canvas);
    EXPECT_EQ(runs, 0);
    // The canvas exists, but no script command was created for it. rfind from position 0 matches
    // only at the start of the string, so this checks that no recorded call begins with
    // CreateScriptCommand.
    for (const std::string& call : engines.script->calls)
        EXPECT_EQ(call.rfind("CreateScriptCommand", 0), std::string::npos) << call;
}

TEST_F(WidgetElements, TheScriptSurfaceComesBackAfterAThrowingScript) {
    UseScriptEngine();
    engines.script->commands["boom()"] = [] {
        throw std::runtime_error("script failed");
    };
    ASSERT_TRUE(Load("<SKIN><CANVAS render_script='boom()'/></SKIN>"));
    CScriptCanvasGraphics* canvas = Canvas(0);
    ASSERT_NE(canvas, nullptr);
    Tovik::Graphics::CDIBBitmap outer({4, 4}, 32);
    std::unique_ptr<Tovik::Graphics::IDrawSurface> outerSurface(outer.CreateDrawSurface());
    // An outer surface is made current by hand to imitate a drawing within a drawing. Draw()
    // destroys its own surface while the exception passes, so a pointer not put back would refer
    // to a deleted object.
    Tovik::Graphics::SetCurrentDrawSurface(outerSurface.get());
    EXPECT_THROW(Draw(*canvas), std::runtime_error);
    EXPECT_EQ(GetCurrentDrawSurface(), outerSurface.get());
    // The current surface is shared beyond this test, so it is cleared before outerSurface is
    // deleted.
    Tovik::Graphics::SetCurrentDrawSurface(nullptr);
}

TEST_F(WidgetElements, ACanvasWhoseModelGoesFirstRunsNoDeletedScript) {
    UseScriptEngine();
    int runs = 0;
    engines.script->commands["draw()"] = [&] {
        ++runs;
    };
    ASSERT_TRUE(Load("<SKIN><CANVAS render_script='draw()'/></SKIN>"));
    CScriptCanvasGraphics* canvas = Canvas(0);
    ASSERT_NE(canvas, nullptr);
    Draw(*canvas);
    EXPECT_EQ(runs, 1);
    // Clearing the model takes the script away while the widget and its canvas live on; the second
    // drawing must find nothing to run.
    data.GetSkinModel().Clear();
    Draw(*canvas);
    EXPECT_EQ(runs, 1);
}

} // namespace
