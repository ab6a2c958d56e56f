/*
 * Builds 3D views from skin text and checks the viewers, the objects under their roots, the
 * published properties and the logged errors. Load wraps a body in a SKIN element and runs it
 * through the factory, which fills the skin data; the tests then go from the data to the viewers
 * and from a viewer's root to its children. Children stand in reverse document order, so the index
 * checks count from the end of the skin. Properties are looked up in the model after the skin has
 * referred to them, and writes through them must reach the objects. Script objects need an engine,
 * which a fake factory supplies before loading.
 */
#include "../../support/FakeScriptEngine.h"
#include "SkinUITestSupport.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/SkinUIFactory.h"
#include "appengine/skinui/elements/3DGLScriptObject.h"
#include "core/log/MemMessageLog.h"
#include "core/threads/ThreadTestSupport.h"
#include "datamodel/capture/Forward.h"
#include "datamodel/guiwidgets/3DColorSurface.h"
#include "datamodel/guiwidgets/3DGrid.h"
#include "datamodel/guiwidgets/3DXYZCurves.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/widgets/ResourcesManager.h"
#include "graphics/widgets/opengl/GUI3DObjectViewer.h"
#include "support/DefaultScriptEngineFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Tovik::DataModel::GUIWidgets;
using Tovik::AppEngine::CSkinUIFactory;
using Tovik::GUI::OpenGL::C3DObjectBase;
using Tovik::GUI::OpenGL::CGUI3DObjectViewer;

// Holds one complete skin environment without a window. Members are destroyed in reverse order of
// declaration, so the factory declared last refers only to members that outlive it.
class View3DElements : public ::testing::Test {
protected:
    // Skins get no script engine but the one a test gives them.
    Tovik::Testing::CDefaultAppScriptEngineFactoryScope noDefaultEngines{nullptr};

    // The host must point at the data before a factory that works through the host is made.
    View3DElements() {
        host.data = &data;
        factory = std::make_unique<CSkinUIFactory>(&log, &parser, &host, &resources, nullptr);
    }
    // The order matters: the factory goes first, then the widgets held by the data, and the
    // resources are released when the skin no longer needs them.
    ~View3DElements() override {
        factory.reset();
        data.Unload();
        resources.ReleaseResources(true);
    }
    // The result is kept before the state is reset, so one factory can load again. The widgets
    // made stay in the data, even when the load fails.
    bool Load(const std::string& body) {
        const bool result = factory->LoadFromString(("<SKIN>" + body + "</SKIN>").c_str(), nullptr);
        factory->ResetState();
        return result;
    }
    // Walks the widgets in the order of the data and keeps the 3D viewers, so a refused view shows
    // up as a missing entry.
    std::vector<CGUI3DObjectViewer*> Viewers() {
        std::vector<CGUI3DObjectViewer*> found;
        for (auto* widget : data.GetWidgets())
            if (auto* viewer = dynamic_cast<CGUI3DObjectViewer*>(widget))
                found.push_back(viewer);
        return found;
    }
    // Casting to a reference throws when the root is of another type, which fails the test instead
    // of yielding a null pointer.
    C3DObjectBase& Root(CGUI3DObjectViewer& viewer) {
        return dynamic_cast<C3DObjectBase&>(viewer.GetRoot());
    }
    Tovik::DataModel::ICaptureParam* Param(const char* id) {
        return data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::ICaptureParam>(id,
                                                                                            false);
    }
    // Keeps the messages of type 0 in the order they were logged, so tests can compare the whole
    // sequence.
    std::vector<std::string> Errors() const {
        std::vector<std::string> texts;
        for (const auto& message : log.GetMessages())
            if (message.type == 0)
                texts.emplace_back(static_cast<const char*>(message.text));
        return texts;
    }
    // Knobs that make the skin refer to the properties named.
    static std::string Refer(std::initializer_list<const char*> names) {
        std::string text;
        for (const char* name : names)
            text += std::string("<IMAGE_PARAM_KNOB param_id='") + name + "'/>";
        return text;
    }

    // A grid whose three axes follow the model's parameter "p" (kModel).
    static std::string Grid(const char* attributes) {
        return std::string("<GRID_3D x_param_info_id='p.info' y_param_info_id='p.info' "
                           "z_param_info_id='p.info' ") +
               attributes + "/>";
    }
    static constexpr const char* kModel = "<MODEL><PARAM id='p'/></MODEL>";

    Tovik::Test::CQueueInvoker modelInvoker;
    Tovik::CoreUtilities::CMemMessageLog log;
    SkinUITest::CTestSkinWidget host;
    Tovik::AppEngine::CGUISkinData data{nullptr, &modelInvoker, nullptr, &log};
    Tovik::AppEngine::CSkinParser parser{&log};
    Tovik::GUI::CResourcesManager resources;
    std::unique_ptr<CSkinUIFactory> factory;
};

TEST_F(View3DElements, ViewStartsAtItsDefaultViewpointAndPublishesIt) {
    // The first view has no attributes and shows the defaults. The second sets a few, together
    // with two minimums of which only that of the translation counts.
    ASSERT_TRUE(Load("<VIEW_3D/><VIEW_3D id='v' transform.rx='30' transform.tz='-5' "
                     "transform.tx.min='-3' transform.rx.min='-10' y_ratio='0.5'/>" +
                     Refer({"v.transform.rx", "v.transform.tx", "v.transform.tz", "v.y_ratio"})));
    const auto viewers = Viewers();
    ASSERT_EQ(viewers.size(), 2u);
    EXPECT_FLOAT_EQ(viewers[0]->GetTranslationX(), 0.0f);
    EXPECT_FLOAT_EQ(viewers[0]->GetTranslationY(), 0.0f);
    // The default view stands 2 units back along z, while its other checked values are 0.
    EXPECT_FLOAT_EQ(viewers[0]->GetTranslationZ(), -2.0f);
    EXPECT_FLOAT_EQ(viewers[0]->GetRotationX(), 0.0f);
    EXPECT_FLOAT_EQ(viewers[0]->GetRotationZ(), 0.0f);
    EXPECT_FLOAT_EQ(viewers[1]->GetRotationX(), 30.0f);
    EXPECT_FLOAT_EQ(viewers[1]->GetTranslationZ(), -5.0f);
    EXPECT_FLOAT_EQ(viewers[1]->GetYRatio(), 0.5f);

    auto* rx = Param("v.transform.rx");
    ASSERT_NE(rx, nullptr);
    // A write through the published property turns the viewer itself, and reading it back gives
    // the viewer's value within a small tolerance.
    rx->SetValue(90.0);
    EXPECT_NEAR(viewers[1]->GetRotationX(), 90.0f, 1e-4);
    EXPECT_NEAR(rx->GetValue(), 90.0, 1e-4);
    // Only the translations take their range from the attributes.
    EXPECT_DOUBLE_EQ(rx->GetInfo().GetMin(), -180.0);
    ASSERT_NE(Param("v.transform.tx"), nullptr);
    EXPECT_DOUBLE_EQ(Param("v.transform.tx")->GetInfo().GetMin(), -3.0);
    // No range was given for tz, so it keeps its default of -20 to 0, and the start value of -5
    // lies inside it.
    EXPECT_DOUBLE_EQ(Param("v.transform.tz")->GetInfo().GetMin(), -20.0);
    EXPECT_DOUBLE_EQ(Param("v.transform.tz")->GetInfo().GetMax(), 0.0);
    ASSERT_NE(Param("v.y_ratio"), nullptr);
    EXPECT_DOUBLE_EQ(Param("v.y_ratio")->GetValue(), 0.5);
}

TEST_F(View3DElements, ObjectsEndInReverseDocumentOrderWithTheirSettings) {
    // The three opacities serve as labels: 0.1 marks the first grid in the document and 0.3 the
    // last, which ends up as child 0.
    ASSERT_TRUE(Load(std::string(kModel) + "<VIEW_3D>" + Grid("opacity='0.1'") +
                     Grid("opacity='0.2'") + Grid("opacity='0.3'") + "</VIEW_3D>"));
    const auto viewers = Viewers();
    ASSERT_EQ(viewers.size(), 1u);
    C3DObjectBase& root = Root(*viewers[0]);
    ASSERT_EQ(root.GetChildCount(), 3u);
    EXPECT_FLOAT_EQ(root.GetChild(0)->GetOpacity(), 0.3f);
    EXPECT_FLOAT_EQ(root.GetChild(1)->GetOpacity(), 0.2f);
    EXPECT_FLOAT_EQ(root.GetChild(2)->GetOpacity(), 0.1f);
}

TEST_F(View3DElements, SurfaceDrawStyleAndCurvesCount) {
    // The surfaces and curves name no model objects: their connections fail, not their settings.
    EXPECT_FALSE(Load("<VIEW_3D><COLOR_SURFACE_3D id='s' draw_style='points'/>"
                      "<COLOR_SURFACE_3D draw_style='solid'/><COLOR_SURFACE_3D draw_style='x'/>"
                      "<COLOR_SURFACE_3D draw_style='wireframe'/>"
                      "<XY_CURVES_3D id='c' positions_count='99999999999'/>"
                      "<XY_CURVES_3D positions_count='-4'/><XY_CURVES_3D/></VIEW_3D>" +
                      Refer({"s.draw_style", "c.positions_count"})));
    // The load failed, yet the objects were created and stay under the root, so their settings can
    // still be checked.
    C3DObjectBase& root = Root(*Viewers().at(0));
    ASSERT_EQ(root.GetChildCount(), 7u);
    // Because of the reverse order the four surfaces are children 6 down to 3 and the three curves
    // are 2 down to 0. The reference cast throws if an index hits the wrong kind of object.
    auto style = [&](std::size_t i) {
        return dynamic_cast<C3DColorSurface&>(*root.GetChild(i)).GetDrawStyle();
    };
    auto count = [&](std::size_t i) {
        return dynamic_cast<C3DXYZCurves&>(*root.GetChild(i)).GetPositionsCount();
    };
    EXPECT_EQ(style(6), k3DDrawPoints);
    EXPECT_EQ(style(5), k3DDrawSolid);
    // An unknown style word falls back to solid, the same as naming it.
    EXPECT_EQ(style(4), k3DDrawSolid);
    EXPECT_EQ(style(3), k3DDrawWireframe);
    // 99999999999 is larger than an int can hold and is cut to INT_MAX, and -4 is raised to 0. A
    // missing attribute gives 1024.
    EXPECT_EQ(count(2), INT_MAX);
    EXPECT_EQ(count(1), 0);
    EXPECT_EQ(count(0), 1024);

    // The published style keeps its range of 1 to 2, yet still takes the points style.
    auto* drawStyle = Param("s.draw_style");
    ASSERT_NE(drawStyle, nullptr);
    EXPECT_DOUBLE_EQ(drawStyle->GetInfo().GetMin(), 1.0);
    drawStyle->SetValue(1.0);
    EXPECT_EQ(style(6), k3DDrawWireframe);
    drawStyle->SetValue(0.0);
    EXPECT_EQ(style(6), k3DDrawPoints);
    EXPECT_DOUBLE_EQ(drawStyle->GetValue(), 0.0);
    // 5 stands for no style, so the surface keeps the points style set just before.
    drawStyle->SetValue(5.0);
    EXPECT_EQ(style(6), k3DDrawPoints);

    auto* positions = Param("c.positions_count");
    ASSERT_NE(positions, nullptr);
    // Writes through the property are limited like the attribute: 1e12 becomes INT_MAX and -1
    // becomes 0.
    positions->SetValue(1e12);
    EXPECT_EQ(count(2), INT_MAX);
    positions->SetValue(-1.0);
    EXPECT_EQ(count(2), 0);
}

TEST_F(View3DElements, RefusedElementsPopOnlyWhatTheyPushed) {
    // A nested view and a script object without an engine leave the outer view its root: the
    // grid after them still lands in the outer view.
    EXPECT_FALSE(Load(std::string(kModel) + Grid("") + "<VIEW_3D>" + Grid("") + "<VIEW_3D>" +
                      Grid("") + "</VIEW_3D><GL_OBJECT_3D render_script='x'/>" + Grid("") +
                      "</VIEW_3D>" + Grid("")));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Cannot create 3D Object outside of a 3D Viewer",
                                                  "Cannot instantiate a 3D viewer within another",
                                                  "no script engine available, cannot use script.",
                                                  "Cannot create 3D Object outside of a 3D Viewer",
                                                  "Fatal error: skin loading failed"}));
    const auto viewers = Viewers();
    ASSERT_EQ(viewers.size(), 1u);
    // These are the grid before the nested view, the one inside it and the one after the script
    // object.
    EXPECT_EQ(Root(*viewers[0]).GetChildCount(), 3u);
}

// Counts its executions, so it can serve both as a listener on an event and as the script of an
// object.
class CView3DElementsCounter : public Tovik::Core::ICommand {
public:
    void Execute() override { ++count; }
    int count = 0;
};

TEST_F(View3DElements, ScriptObjectsCompileTheirRenderScriptAndPublishInvalidate) {
    Tovik::Testing::CFakeScriptEngineFactory engines;
    // Must be set before loading, because the engine is asked for while the skin is read.
    data.GetModel().SetScriptEngineFactory(&engines);
    // The model's script creates the engine that the script objects then find.
    EXPECT_FALSE(Load("<MODEL><PARAM id='q' on_value_changed_script='changed();'/></MODEL>"
                      "<VIEW_3D><GL_OBJECT_3D id='g' render_script='this.draw();' requires='q'/>"
                      "<GL_OBJECT_3D render_script=''/></VIEW_3D>"
                      "<IMAGE_ACTION_BUTTON action_id='g.Invalidate'/>"));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"render_script attribute is empty",
                                                  "Fatal error: skin loading failed"}));
    const auto& calls = engines.script->calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "RegisterAPI(OpenGL)"), calls.end());
    // A prefix test: rfind with position 0 can match only at the start. The recorded call shows
    // that "this" in the render script was replaced by the object's id, so 'this.draw();' is
    // compiled as 'g.draw();'.
    EXPECT_NE(std::find_if(calls.begin(), calls.end(),
                           [](const std::string& call) {
                               return call.rfind("CreateScriptCommand(g.draw();,g,", 0) == 0;
                           }),
              calls.end());
    // The refused object added nothing: the one object is the script object.
    C3DObjectBase& root = Root(*Viewers().at(0));
    ASSERT_EQ(root.GetChildCount(), 1u);
    auto* object = dynamic_cast<Tovik::AppEngine::C3DGLScriptObject*>(root.GetChild(0));
    ASSERT_NE(object, nullptr);
    // The action exists because the button in the skin names it.
    auto* invalidate =
        data.GetModel().GetObjects().GetTypedObject<Tovik::DataModel::Objects::IConstAction>(
            "g.Invalidate", false);
    ASSERT_NE(invalidate, nullptr);
    CView3DElementsCounter changes;
    object->GetChangedEvent().AddListener(&changes);
    invalidate->Execute();
    EXPECT_EQ(changes.count, 1);
    object->SetVisible(false);
    // Clears whatever hiding the object itself has counted, so that the next check sees only the
    // action, which must not signal a change for a hidden object.
    changes.count = 0;
    invalidate->Execute();
    EXPECT_EQ(changes.count, 0);
    // The object lives on in the skin data after this test body, but the counter does not, so it
    // has to be taken off the event.
    object->GetChangedEvent().RemoveListener(&changes);
}

TEST_F(View3DElements, AScriptObjectInACollectionInstanceCompilesNothing) {
    Tovik::Testing::CFakeScriptEngineFactory engines;
    data.GetModel().SetScriptEngineFactory(&engines);
    // Makes the TEST_COLLECTION_INSTANCE element known, which the skin below uses.
    SkinUITest::RegisterCollectionInstanceElement();
    // The model's script again brings an engine into being, so a render script left uncompiled is
    // due to the collection instance and not to a missing engine.
    const bool loaded = Load("<MODEL><PARAM id='q' on_value_changed_script='changed();'/></MODEL>"
                             "<VIEW_3D><TEST_COLLECTION_INSTANCE><GL_OBJECT_3D "
                             "render_script='draw();'/></TEST_COLLECTION_INSTANCE></VIEW_3D>");
    EXPECT_TRUE(loaded) << testing::PrintToString(Errors());
    for (const std::string& call : engines.script->calls)
        EXPECT_EQ(call.rfind("CreateScriptCommand(draw", 0), std::string::npos) << call;
}

// Draws without a context: the object's own drawing is what the script does.
class CDrawnScriptObject : public Tovik::AppEngine::C3DGLScriptObject {
public:
    using C3DGLScriptObject::C3DGLScriptObject;
    // Calls the drawing directly, so no viewer is needed to run the script.
    void DrawOwn() { Draw(); }
};

TEST(GLScriptObject, RunsItsScriptUntilDisconnected) {
    CView3DElementsCounter script;
    CDrawnScriptObject object(&script);
    object.DrawOwn();
    EXPECT_EQ(script.count, 1);
    // After this the object must no longer touch its command, so the count stays at 1.
    object.Disconnect();
    object.DrawOwn();
    EXPECT_EQ(script.count, 1);
    // Without a command, drawing does nothing; reaching the end of the test is the check.
    CDrawnScriptObject empty(nullptr);
    empty.DrawOwn();
}

} // namespace
