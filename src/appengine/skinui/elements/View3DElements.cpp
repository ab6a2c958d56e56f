/*
 * Builds a 3D viewer from skin attributes and fills it with surfaces, grids, curves and
 * script-drawn objects. StartView3D creates the root and pushes it on the handler's 3D stack; the
 * object elements first check that a parent is there, then join the tree through Add3DObject, and
 * only afterwards read their attributes and connect their data. Properties that the skin exposes
 * are published through small adapter objects handed to the skin model, or through member pointers
 * on the viewer itself. Attribute failures are gathered into the returned bool without stopping
 * the build.
 */
#include "appengine/skin/model/ScriptEngine.h"
#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skinui/elements/3DGLScriptObject.h"
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/elements/ScriptCanvasGraphics.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "core/Ownership.h"
#include "core/log/MessageLog.h"
#include "datamodel/guiwidgets/3DColorSurface.h"
#include "datamodel/guiwidgets/3DGrid.h"
#include "datamodel/guiwidgets/3DXYZCurves.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "graphics/widgets/opengl/GUI3DObjectViewer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

// The 3D view of a skin (VIEW_3D) and the objects it shows: COLOR_SURFACE_3D, GRID_3D,
// XY_CURVES_3D and the script-drawn GL_OBJECT_3D. The view pushes its root object on the
// handler's 3D stack and each object pushes itself, so the top of the stack is the parent of
// the next object; every element's scope pops exactly what its begin pushed, so a refused view
// or object never pops its enclosing view's levels.

namespace Tovik::AppEngine {

using namespace DataModel::GUIWidgets;
using DataModel::Objects::CParamInfo;
using GUI::OpenGL::CGUI3DObjectViewer;
using GUI::OpenGL::COpenGLWidget;
using GUI::OpenGL::I3DObject;

namespace {

using Attributes = ElementAttributes;

void LogError(CSkinUIElementsHandler& handler, const char* text) {
    if (Core::IMessageLog* log = handler.GetMessageLog())
        log->LogMessage(0, text, 0);
}

// Unpacks a colour whose red lies in the lowest byte. For 0x00FF8040 this gives red 0x40 = 64,
// green 0x80 = 128 and blue 0xFF = 255.
Core::CColor ToColor(CSkinUIElementsHandler::Color color) {
    return Core::CColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// One viewpoint property of a view: its name, range, and how it reads and writes the viewer.
struct SViewpointProperty {
    const char* name;
    float min;
    float max;
    // Pointers to members let one loop in PublishViewer serve every row of the table; they are
    // typed on COpenGLWidget, so the viewer is used through that base there.
    float (COpenGLWidget::*get)() const;
    void (COpenGLWidget::*set)(float);
    Core::IEventProvider& (COpenGLWidget::*changed)();
    // Translations take their range from the attributes as well.
    bool rangeFromAttributes;
};

// Despite its name the table holds the translations as well as the rotations. The first three rows
// keep their fixed range of -180 to 180; for the last three the range given here is just the
// starting point that attributes may change.
const SViewpointProperty kRotations[] = {
    {"transform.rx", -180, 180, &COpenGLWidget::GetRotationX, &COpenGLWidget::SetRotationX,
     &COpenGLWidget::GetRotationXChangedEvent, false},
    {"transform.ry", -180, 180, &COpenGLWidget::GetRotationY, &COpenGLWidget::SetRotationY,
     &COpenGLWidget::GetRotationYChangedEvent, false},
    {"transform.rz", -180, 180, &COpenGLWidget::GetRotationZ, &COpenGLWidget::SetRotationZ,
     &COpenGLWidget::GetRotationZChangedEvent, false},
    {"transform.tx", -10, 10, &COpenGLWidget::GetTranslationX, &COpenGLWidget::SetTranslationX,
     &COpenGLWidget::GetTranslationXChangedEvent, true},
    {"transform.ty", -10, 10, &COpenGLWidget::GetTranslationY, &COpenGLWidget::SetTranslationY,
     &COpenGLWidget::GetTranslationYChangedEvent, true},
    {"transform.tz", -20, 0, &COpenGLWidget::GetTranslationZ, &COpenGLWidget::SetTranslationZ,
     &COpenGLWidget::GetTranslationZChangedEvent, true},
};

// Unlike a viewpoint property, a ratio carries no changed event and no range: its range is fixed
// at 0 to 1 where it is published.
struct SRatioProperty {
    const char* name;
    float (COpenGLWidget::*get)() const;
    void (COpenGLWidget::*set)(float);
};
const SRatioProperty kRatios[] = {
    {"x_ratio", &COpenGLWidget::GetXRatio, &COpenGLWidget::SetXRatio},
    {"y_ratio", &COpenGLWidget::GetYRatio, &COpenGLWidget::SetYRatio},
    {"z_ratio", &COpenGLWidget::GetZRatio, &COpenGLWidget::SetZRatio},
};

// One of the OpenGL texts the viewer recorded when its context was made.
class CViewerText {
public:
    using Getter = const Core::CCharString& (GUI::OpenGL::COpenGLWidgetBase::*)() const;
    CViewerText(const GUI::OpenGL::COpenGLWidgetBase& viewer, Getter get)
        : m_viewer(viewer)
        , m_get(get) {}
    // Asks the viewer at each call instead of copying the text at construction, because the texts
    // are recorded only once the context has been made. The viewer is held by reference and must
    // outlive this object.
    const char* Get() const { return (m_viewer.*m_get)(); }

private:
    const GUI::OpenGL::COpenGLWidgetBase& m_viewer;
    Getter m_get;
};

// The ratios, the viewpoint (marked exposed with a persistent viewpoint) and the OpenGL texts.
bool PublishViewer(CSkinUIElementsHandler& handler, CGUI3DObjectViewer& viewer,
                   const Attributes& attributes, bool persistent) {
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    bool result = true;
    COpenGLWidget& widget = viewer;
    for (const SRatioProperty& ratio : kRatios) {
        if (const char* exposed = publisher.GetExposedName(ratio.name)) {
            // Copied because the name is needed again after further calls to the publisher, and so
            // does not depend on how long the returned pointer stays valid.
            const std::string name = exposed;
            CParamInfo info(2, 0, 1, (widget.*ratio.get)(), name.c_str());
            result = publisher.ApplyInfoAttributes(info, ratio.name) && result;
            // Set again after the attributes have been applied, so that the skin can describe the
            // parameter but not move its range away from 0 to 1.
            info.SetMin(0);
            info.SetMax(1);
            result = publisher.AddParam(name.c_str(), NewCaptureValueWrapper<float>(
                                                          &widget, info, ratio.get, ratio.set)) &&
                     result;
        }
    }
    // Registered once for the whole viewer, because the viewpoint properties below share this one
    // capture. It is done even when none of them is exposed.
    handler.GetHost().AddCaptureSource(&widget.GetCapture());
    for (const SViewpointProperty& property : kRotations) {
        const char* exposed = publisher.GetExposedName(property.name);
        if (!exposed)
            continue;
        const std::string name = exposed;
        CParamInfo info(2, property.min, property.max, (widget.*property.get)(), name.c_str());
        // Translations let the attributes change the range; rotations take the other attributes,
        // and then their limits are put back to the table's values.
        if (property.rangeFromAttributes) {
            result = publisher.ApplyParamInfoAttributes(info, property.name) && result;
        } else {
            result = publisher.ApplyInfoAttributes(info, property.name) && result;
            info.SetMin(property.min);
            info.SetMax(property.max);
        }
        // Restores the type the info was created with, whatever the attributes made of it.
        info.SetType(2);
        result = publisher.AddParam(name.c_str(),
                                    NewCaptureValueWrapper<float>(
                                        &widget, info, property.get, property.set,
                                        &(widget.*property.changed)(), &widget.GetCapture())) &&
                 result;
        // Exposing works through the model's export list, so a model without one simply publishes
        // the property without marking it.
        if (persistent)
            if (ISkinModelExposure* exports = publisher.GetModel().GetExportList())
                exports->Expose(name.c_str());
    }
    struct SText {
        const char* name;
        CViewerText::Getter get;
    };
    const SText texts[] = {{"vendor", &GUI::OpenGL::COpenGLWidgetBase::GetGLVendor},
                           {"renderer", &GUI::OpenGL::COpenGLWidgetBase::GetGLRenderer},
                           {"version", &GUI::OpenGL::COpenGLWidgetBase::GetGLVersion}};
    for (const SText& text : texts) {
        if (const char* exposed = publisher.GetExposedName(text.name)) {
            const std::string name = exposed;
            DataModel::Objects::CStringInfo info(name.c_str());
            auto* property = new CViewerText(widget, text.get);
            // The model takes over the adapter, since the wrapper created next is only given a
            // pointer to it.
            HandOverObject(publisher.GetModel(), property);
            result =
                publisher.AddConstString(
                    name.c_str(), NewConstCaptureValueWrapper(property, info, &CViewerText::Get)) &&
                result;
        }
    }
    return result;
}

bool StartView3D(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    bool result = handler.PushElementStyle(attributes, false);
    // Checked before anything is created, so a nested view is refused without leaving objects
    // behind or pushing a level on the 3D stack.
    if (handler.GetCurrent3DParent()) {
        LogError(handler, "Cannot instantiate a 3D viewer within another");
        return false;
    }
    auto* root = new GUI::OpenGL::C3DCompositeObject;
    auto* viewer = new CGUI3DObjectViewer(root);
    // Pushed as I3DObject*, the type Add3DObject casts the stack's entries back to. The same root
    // was given to the viewer, so whatever is added under it shows up in this view.
    handler.Push3DParent(static_cast<I3DObject*>(root));
    viewer->SetXRatio(attributes.GetFloatAttribute("x_ratio", 1.0f));
    viewer->SetYRatio(attributes.GetFloatAttribute("y_ratio", 1.0f));
    viewer->SetZRatio(attributes.GetFloatAttribute("z_ratio", 1.0f));
    viewer->SetDefaultTranslationX(attributes.GetFloatAttribute("transform.tx", 0.0f));
    viewer->SetDefaultTranslationY(attributes.GetFloatAttribute("transform.ty", 0.0f));
    viewer->SetDefaultTranslationZ(attributes.GetFloatAttribute("transform.tz", -2.0f));
    viewer->SetDefaultRotationX(attributes.GetFloatAttribute("transform.rx", 0.0f));
    viewer->SetDefaultRotationY(attributes.GetFloatAttribute("transform.ry", 0.0f));
    viewer->SetDefaultRotationZ(attributes.GetFloatAttribute("transform.rz", 0.0f));
    // Brings the defaults set above into effect, so it must follow them. It must also precede
    // PublishViewer, which takes the current rotation and translation as the initial values of the
    // published parameters.
    viewer->ResetView();
    result = handler.ApplyGraphicsSize(*viewer, attributes) && result;
    const bool persistent = attributes.IsAttributeTrue("persistent_viewpoint");
    const char* id = attributes.GetAttribute("id");
    // A view without an id publishes nothing, and its capture is not registered with the host
    // either, as that happens inside PublishViewer.
    if (id && *id)
        result = PublishViewer(handler, *viewer, attributes, persistent) && result;
    result = handler.ApplyNativeWidgetAttributes(*viewer, attributes, true) && result;
    return handler.InsertSystemWidget(viewer, attributes, false, true, true, true, true) && result;
}

// Adds the object to the current 3D parent in front of the last closed one (so a parent's
// children end in the reverse of the document's order) and makes it the parent of what follows.
// An object that a build added to a view of an outer build (a collection item's, in the view
// the collection stands in): taken out of that view when the build's skin lets go, and deleted
// with the skin's other objects, once its model has been cleared.
class CRelease3DObject : public Core::ICommand {
public:
    // Keeps references only, so host, parent and object must all still exist when the command
    // runs.
    CRelease3DObject(ISkinUI& host, I3DObject& parent, I3DObject& object)
        : m_host(host)
        , m_parent(parent)
        , m_object(object) {}
    void Execute() override {
        // Only an object that the parent really gives back is passed on for destruction. If the
        // parent returns null, there is nothing to take over and nothing is deleted from here.
        if (I3DObject* released = m_parent.ReleaseChild(&m_object))
            m_host.AddDestroyable(new CoreUtilities::TDestroyAdapter<I3DObject>(released));
    }

private:
    ISkinUI& m_host;
    I3DObject& m_parent;
    I3DObject& m_object;
};

// Needs a parent on the stack, which is why the callers run Refuse3DObjectOutsideView first.
void Add3DObject(CSkinUIElementsHandler& handler, I3DObject* object) {
    auto* parent = static_cast<I3DObject*>(handler.GetCurrent3DParent());
    // For siblings A, B and C in the document, B is put in front of A and C in front of B, so the
    // parent ends up holding C, B, A.
    parent->AddChild(object, static_cast<I3DObject*>(handler.GetLastClosed3D()));
    // A parent equal to the one the handler started with was there before this build and may
    // outlive it, so the object needs its own way out. Parents created during this build need no
    // such command.
    if (parent == handler.GetInitialState().parent3D)
        handler.GetHost().AddDisconnectCommand(
            new CRelease3DObject(handler.GetHost(), *parent, *object));
    // Pushed last, because the steps above still need the old parent. Objects that follow inside
    // this element then become its children.
    handler.Push3DParent(object);
}

// Returns true when the element is refused, so callers leave at once on true. They call it before
// creating their object, which means a refusal has nothing to undo.
bool Refuse3DObjectOutsideView(CSkinUIElementsHandler& handler) {
    if (handler.GetCurrent3DParent())
        return false;
    LogError(handler, "Cannot create 3D Object outside of a 3D Viewer");
    return true;
}

// The published draw style: its range shows the wireframe and solid styles, yet any style of
// the surface may be written and read; values that are no style change nothing.
class CDrawStyleProperty {
public:
    explicit CDrawStyleProperty(C3DColorSurface& surface)
        : m_surface(surface) {}
    int Get() const { return m_surface.GetDrawStyle(); }
    void Set(int style) {
        // Relies on the drawing styles being consecutive, with points first and solid last. A
        // value outside them is dropped, and Get goes on returning the style in use.
        if (style >= k3DDrawPoints && style <= k3DDrawSolid)
            m_surface.SetDrawStyle(style);
    }

private:
    C3DColorSurface& m_surface;
};

bool StartColorSurface(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    if (Refuse3DObjectOutsideView(handler))
        return false;
    auto* surface = new C3DColorSurface;
    // Joins the tree before any attribute is read, so a later failure can simply be returned while
    // the surface stays with its parent.
    Add3DObject(handler, surface);
    bool result = handler.Apply3DObjectAttributes(*surface, attributes);
    auto& viewer = surface->GetSurfaceViewer();
    // The three axes read the same set of attributes, told apart by their prefix.
    result = handler.ApplyParamViewerConfig(viewer.GetXConfig(), attributes, "x_", 0) && result;
    result = handler.ApplyParamViewerConfig(viewer.GetYConfig(), attributes, "y_", 0) && result;
    result = handler.ApplyParamViewerConfig(viewer.GetZConfig(), attributes, "z_", 0) && result;
    handler.ConnectSurfaceViewer("surface_id", viewer, attributes, nullptr);
    surface->SetLowColor(attributes.GetColorAttribute("low_color", Core::CColor(0, 0, 0)));
    surface->SetHighColor(attributes.GetColorAttribute("high_color", Core::CColor(255, 255, 255)));
    const char* style = attributes.GetAttribute("draw_style");
    // A missing or unknown style gives solid; the null test has to come before the comparisons.
    surface->SetDrawStyle(!style                                 ? k3DDrawSolid
                          : std::strcmp(style, "points") == 0    ? k3DDrawPoints
                          : std::strcmp(style, "wireframe") == 0 ? k3DDrawWireframe
                                                                 : k3DDrawSolid);
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    if (const char* exposed = publisher.GetExposedName("draw_style")) {
        const std::string name = exposed;
        // Created after SetDrawStyle, so the published parameter starts with the style the
        // attribute chose.
        CParamInfo info(1, 1, 2, surface->GetDrawStyle(), name.c_str());
        result = publisher.ApplyInfoAttributes(info, "draw_style") && result;
        // Put back after the attributes, because the two texts below belong to exactly these
        // values: counting from 1, 1 reads "wireframe" and 2 reads "solid".
        info.SetMin(1);
        info.SetMax(2);
        info.SetValueToText(new DataModel::Objects::CEnumToText("wireframe;solid", 1), true);
        auto* property = new CDrawStyleProperty(*surface);
        HandOverObject(publisher.GetModel(), property);
        result =
            publisher.AddParam(name.c_str(),
                               NewCaptureValueWrapper<int>(property, info, &CDrawStyleProperty::Get,
                                                           &CDrawStyleProperty::Set)) &&
            result;
    }
    return result;
}

bool StartGrid3D(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    if (Refuse3DObjectOutsideView(handler))
        return false;
    auto* grid = new C3DGrid;
    Add3DObject(handler, grid);
    bool result = handler.Apply3DObjectAttributes(*grid, attributes);
    const struct {
        const char* prefix;
        // A reference, so that the loop changes the grid's own axis settings and not a copy.
        DataModel::Controls::CParamViewerConfig& config;
    } axes[] = {{"x_", grid->GetXConfig()}, {"y_", grid->GetYConfig()}, {"z_", grid->GetZConfig()}};
    for (const auto& axis : axes) {
        result = handler.ApplyParamViewerConfig(axis.config, attributes, axis.prefix, 0) && result;
        handler.ConnectParamViewerConfig(axis.config, attributes, axis.prefix);
    }
    return result;
}

// A positions count read or written: 0 to the largest int, counted in 64 bits so that a huge
// or negative text never wraps.
int ClampPositionsCount(double count) {
    // Written as a negated comparison so that NaN gives 0 as well: a comparison with NaN is false,
    // and testing count < 0 would let it through to the cast.
    if (!(count >= 0))
        return 0;
    // The limit is applied while the value is still a double, since casting a larger one to int is
    // undefined. So 3.7 gives 3, and 1e12 gives 2147483647.
    return static_cast<int>(std::min(std::floor(count), static_cast<double>(INT_MAX)));
}

class CCurvesCountProperty {
public:
    explicit CCurvesCountProperty(C3DXYZCurves& curves)
        : m_curves(curves) {}
    double Get() const { return m_curves.GetPositionsCount(); }
    // Takes a double so that a huge value from outside reaches the clamp unchanged instead of
    // being narrowed to int on the way.
    void Set(double count) { m_curves.SetPositionsCount(ClampPositionsCount(count)); }

private:
    C3DXYZCurves& m_curves;
};

bool StartXYCurves(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    if (Refuse3DObjectOutsideView(handler))
        return false;
    auto* curves = new C3DXYZCurves;
    Add3DObject(handler, curves);
    bool result = handler.Apply3DObjectAttributes(*curves, attributes);
    handler.ConnectCurveViewer("x_curve_id", curves->GetXCurveViewer(), attributes, nullptr);
    handler.ConnectCurveViewer("y_curve_id", curves->GetYCurveViewer(), attributes, nullptr);
    // Without a color attribute the curves take the handler's current colour, converted from its
    // packed form.
    curves->SetColor(attributes.GetColorAttribute("color", ToColor(handler.GetCurrentColor())));
    // The attribute passes through the same clamp as later writes to the published property, so
    // both ways in accept the same range; without the attribute the count is 1024.
    curves->SetPositionsCount(
        ClampPositionsCount(attributes.GetStrictDoubleAttribute("positions_count", 1024)));
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    if (const char* exposed = publisher.GetExposedName("positions_count")) {
        const std::string name = exposed;
        CParamInfo info(1, 0, INT_MAX, curves->GetPositionsCount(), name.c_str());
        // The skin may change this range, but the property's setter still clamps to 0 and the
        // largest int whatever the attributes say.
        result = publisher.ApplyParamInfoAttributes(info, "positions_count") && result;
        auto* property = new CCurvesCountProperty(*curves);
        HandOverObject(publisher.GetModel(), property);
        result = publisher.AddParam(name.c_str(), NewCaptureValueWrapper<double>(
                                                      property, info, &CCurvesCountProperty::Get,
                                                      &CCurvesCountProperty::Set)) &&
                 result;
    }
    return result;
}

bool StartGLObject(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    if (Refuse3DObjectOutsideView(handler))
        return false;
    CSkinModelFactory& loader = handler.GetModelLoader();
    IAppScriptEngine* engine = loader.GetExistingScriptEngine();
    // A missing engine is logged but counts as success, so the element is left out without being
    // reported as failed. An empty script, by contrast, returns false. In both cases nothing has
    // been created or pushed yet.
    if (!engine) {
        LogError(handler, "no script engine available, cannot use script.");
        return true;
    }
    const char* script = attributes.GetAttribute("render_script");
    if (!script || !*script) {
        LogError(handler, "render_script attribute is empty");
        return false;
    }
    if (const char* required = attributes.GetAttribute("requires"))
        loader.AddRequiredObjects(required);
    // Registered before the script command is created, so that the API is known to the engine by
    // the time the script is handed over.
    engine->RegisterAPI("OpenGL");
    const char* id = attributes.GetAttribute("id");
    // An empty id is treated as no id; otherwise the word "this" in the script would be replaced
    // by nothing.
    if (id && !*id)
        id = nullptr;
    ISkinModel& model = loader.GetTargetModel();
    // A collection instance draws with the script its prototype compiled.
    Core::ICommand* command = nullptr;
    if (!loader.IsPreCompileOnly()) {
        // With the id "obj1", "this.Invalidate()" becomes "obj1.Invalidate()", while a longer name
        // such as "thisOne" is left alone. Without an id the script is used unchanged.
        const std::string code = id ? ReplaceScriptThis(script, id) : std::string(script);
        const CSkinParser& parser = handler.GetParser();
        command = engine->CreateScriptCommand(code.c_str(), id ? id : "", parser.GetCurrentFile(),
                                              parser.GetCurrentLine() - 1);
        // The model takes the command over only if one was made. With a null command the object is
        // still created and added to the view below.
        if (command)
            HandOverObject(model, command);
    }
    auto* object = new C3DGLScriptObject(command);
    Add3DObject(handler, object);
    const bool result = handler.Apply3DObjectAttributes(*object, attributes);
    // The object holds a bare pointer to a command that the model owns, so the model must also
    // know the object in order to disconnect it.
    model.AddDisconnectableObject(object, false);
    CPropertyPublisher publisher(loader, attributes);
    if (const char* exposed = publisher.GetExposedName("Invalidate")) {
        // Gives scripts and other elements a way to call the object's Invalidate. The command
        // points at the object without owning it.
        auto* action = new DataModel::Objects::CAction(
            new Core::TCommand<C3DGLScriptObject>(object, &C3DGLScriptObject::Invalidate), true);
        action->GetActionInfo().SetName("Invalidate");
        model.AddAction(exposed, action, &loader.GetRequiredObjects(), true);
    }
    return result;
}

struct CView3DElementsRegistration {
    CView3DElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("VIEW_3D", StartView3D);
        CSkinUIElementsHandler::RegisterElement("COLOR_SURFACE_3D", StartColorSurface);
        CSkinUIElementsHandler::RegisterElement("GRID_3D", StartGrid3D);
        CSkinUIElementsHandler::RegisterElement("XY_CURVES_3D", StartXYCurves);
        CSkinUIElementsHandler::RegisterElement("GL_OBJECT_3D", StartGLObject);
    }
};
// Construction during static initialisation registers the view and its objects; without it the
// handler would not know these element names.
const CView3DElementsRegistration g_view3DElementsRegistration;

} // namespace

} // namespace Tovik::AppEngine
