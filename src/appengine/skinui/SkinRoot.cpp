/*
 * Turns the attributes of a skin's outermost element into settings on the skin widget and a first
 * level of layout for the elements inside. StartSkin drives it: it prepares the handler (top-level
 * flag, open list, scope, style), copies the settings, sets the right-click action and the
 * background, then inserts the widget with the automatic sizing that the background chose. The
 * window objects come last, when the opacity they publish has been read. A step that fails does
 * not end the run; its result is carried to the final return.
 */
#include "appengine/skinui/SkinUIFactory.h"

#include "appengine/skin/loader/ConnectCommands.h"
#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/SkinWidget.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "appengine/skinui/widget/SkinWidgetOpenList.h"
#include "core/runtime/DynamicObject.h"
#include "core/text/Color.h"
#include "datamodel/info/Action.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamValueToText.h"
#include "graphics/drawing/ColorDrawer.h"
#include "graphics/drawing/ImageGraphics.h"
#include "graphics/widgets/GraphicsLightWidget.h"
#include "gui/WidgetInterfaces.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"
#include "layout/BaseGroupLayoutCell.h"

#include <cmath>
#include <cstring>

// The begin of the root element SKIN: the skin widget's settings, its background and size, the
// outermost widgets of the build, and the skin-wide objects "window.opacity" and
// "window.loaded".

namespace Tovik::AppEngine {

namespace {

constexpr const char* kEngineVersion = "2.7.4";

// Drops the skin widget's right-click action when the skin unloads: the action belongs to the
// skin being unloaded. Owns the watcher that drops it earlier, should the action leave the
// model's objects before.
class CDropRightClickAction : public Core::ICommand {
public:
    CDropRightClickAction(ISkinWidget& widget, Runtime::IConstDynamicObjectsDictionary& objects)
        : m_widget(widget)
        , m_watcher(objects) {}
    Runtime::CTargetWatcher& GetWatcher() { return m_watcher; }
    // Runs as one of the host's disconnect commands. The widget is held by reference, so it has to
    // outlive this command.
    void Execute() override {
        m_watcher.Disconnect();
        m_widget.SetRightClickAction(nullptr);
    }

private:
    ISkinWidget& m_widget;
    Runtime::CTargetWatcher m_watcher;
};

using RightClickActionLink = TConnectCommand<ISkinWidget, DataModel::Objects::IConstAction,
                                             void (ISkinWidget::*)(Core::ICommand*)>;

// The window opacity: a percentage (default 100) or a number (default 1), limited to 0..1.
double ReadOpacity(const Containers::IConstNamedAttributes& attributes, const char* name) {
    // The attribute must be present, as strchr gets the text unchecked; StartSkin calls this only
    // for a non-empty one. With a percent sign the number is divided by 100, so "50%" read as 50
    // gives 0.5, while a plain 1.5 is cut to 1.
    const char* text = attributes.GetAttribute(name);
    double value = std::strchr(text, '%') ? attributes.GetDoubleAttribute(name, 100.0) / 100.0
                                          : attributes.GetDoubleAttribute(name, 1.0);
    return value > 1.0 ? 1.0 : (value >= 0.0 ? value : 0.0); // NaN gives 0
}

} // namespace

// Tells three cases apart: without the attribute the widget's action is cleared, an empty text
// installs a fresh CAction, and other text names the action that a link command connects to the
// widget. The last two register the drop command first, so that the action goes when the skin
// does.
void CSkinUIFactory::ApplyRightClickAction(const Containers::IConstNamedAttributes& attributes) {
    const char* text = attributes.GetAttribute("right_click_action");
    if (!text) {
        m_skinWidget->SetRightClickAction(nullptr, false);
        return;
    }
    CSkinUIElementsHandler& handler = m_handler;
    CSkinModelFactory& loader = handler.GetModelLoader();
    // Used again below for its watcher, after the host has been given it, so the command has to
    // stay alive until the link is made.
    auto* drop = new CDropRightClickAction(*m_skinWidget, loader.GetObjects());
    handler.GetHost().AddDisconnectCommand(drop);
    if (!*text) {
        m_skinWidget->SetRightClickAction(new DataModel::Objects::CAction(), true);
    } else {
        // The cast picks the one-argument overload, the signature RightClickActionLink is declared
        // with.
        loader.AddLinkCommand(new RightClickActionLink(
            loader.GetObjects(), m_skinWidget,
            static_cast<void (ISkinWidget::*)(Core::ICommand*)>(&ISkinWidget::SetRightClickAction),
            text, true, &drop->GetWatcher()));
    }
}

Graphics::I2DGraphics*
CSkinUIFactory::CreateBackground(const Containers::IConstNamedAttributes& attributes,
                                 bool& autoSize) {
    // Only an image that is neither repeated nor stretched turns this off; colour and empty
    // backgrounds leave it on.
    autoSize = true;
    CSkinParser::NameParts parts;
    parts.SetSize(1, false);
    parts[0] = "background_image";
    Graphics::ISharedImageResource* image = nullptr;
    Graphics::I2DDrawer* mouseMask = nullptr;
    m_handler.LoadImageAttribute(attributes, parts, image, mouseMask);
    if (image) {
        auto* graphics = new Graphics::CImageGraphics();
        graphics->SetImage(image, mouseMask);
        const bool repeat = attributes.IsAttributeTrue("repeat");
        const bool stretch = attributes.IsAttributeTrue("stretch");
        // Stretch wins when both attributes are true.
        if (stretch)
            graphics->SetDrawMode(Graphics::CImageGraphics::kDrawStretch);
        else if (repeat)
            graphics->SetDrawMode(Graphics::CImageGraphics::kDrawRepeat);
        autoSize = repeat || stretch;
        return graphics;
    }
    // A mask that came without an image has no graphics to take it over, so it is released here;
    // deleting null does nothing.
    delete mouseMask;
    const char* color = attributes.GetAttribute("background_color");
    // A given colour wins even over transparent. Without one, only a top-level skin is filled,
    // with black, unless it is marked transparent; an embedded skin gets the empty graphics.
    if ((color && *color) ||
        (m_handler.IsTopLevelRoot() && !attributes.IsAttributeTrue("transparent")))
        return new Graphics::CColorDrawer(
            attributes.GetColorAttribute("background_color", Core::CColor(0, 0, 0)), true);
    return new Graphics::C2DEmptyGraphics(true, true);
}

// Adds the objects that the publisher reports as exposed. The opacity is the value StartSkin has
// just read, or 1 when none was given. A window.opacity already in the target model is kept and
// does not count as a failure; window.loaded is added without such a check.
bool CSkinUIFactory::PublishWindowObjects(const Containers::IConstNamedAttributes& attributes,
                                          double opacity) {
    CSkinModelFactory& loader = m_handler.GetModelLoader();
    CPropertyPublisher publisher(loader, attributes);
    bool result = true;
    if (publisher.IsExposed("window.opacity") &&
        !loader.GetTargetModel().GetObjects().GetObject("window.opacity")) {
        DataModel::Objects::CParamInfo info(2, 0, 1, opacity, "Window Opacity", "{value}");
        info.SetValueToText(new DataModel::Objects::CParamValueToText("%.2f"), true);
        // The attributes go into info before the wrapper below is built from it.
        result = publisher.ApplyInfoAttributes(info, "window.opacity");
        // The call stands before the earlier result in the && so that it runs even when that
        // result is false.
        result = publisher.AddParam("window.opacity",
                                    NewCaptureValueWrapper<double>(m_skinWidget, info,
                                                                   &ISkinWidget::GetOpacity,
                                                                   &ISkinWidget::SetOpacity)) &&
                 result;
    }
    if (publisher.IsExposed("window.loaded")) {
        DataModel::Objects::CParamInfo info(0, 0, 1, 0, "Window Loaded");
        info.SetValueToText(new DataModel::Objects::CEnumToText("Not loaded;Loaded", 0), true);
        // Reads IsAlive, with the widget's change event to follow it, and has no setter, unlike
        // the opacity.
        result = publisher.AddConstParam(
                     "window.loaded",
                     NewConstCaptureValueWrapper<bool>(m_skinWidget, info, &ISkinWidget::IsAlive,
                                                       &m_skinWidget->GetAliveChangedEvent())) &&
                 result;
    }
    return result;
}

// Returns false when the model options, an insertion or the publishing failed, but only after all
// steps have run. The open list, scope and style pushed here are still in place on return, for the
// elements that follow.
bool CSkinUIFactory::StartSkin(const Containers::IConstNamedAttributes& attributes) {
    CSkinUIElementsHandler& handler = m_handler;
    CSkinModelFactory& loader = handler.GetModelLoader();
    ISkinUI& host = handler.GetHost();
    const CSkinUIElementsHandler::CHandlerState& initial = handler.GetInitialState();
    Layout::ILayoutCell* outerRoot = initial.rootLayoutParent;
    // Has to be set before the style and the background below, which both depend on it. A skin
    // placed in another layout's cell is not top-level.
    handler.SetTopLevelRoot(outerRoot == nullptr);

    if (Runtime::IDynamicObject* widget =
            loader.GetTargetModel().GetObjects().GetObject("tovikUI.widget"))
        handler.SetSkinWidgetHolder(Runtime::QueryInterface<GUI::IWidget>(*widget));

    bool result = loader.ApplyModelOptions(attributes, false);

    // The skin's own list collects the open commands of the build; it stays closed until the
    // skin widget opens the skin. Post-open pops this level.
    ISkinWidgetOpenList& list = host.GetWidgetOpenList();
    list.SetEnabled(false);
    // A pre-compile-only run pushes no level, so it has none to pop afterwards.
    if (!loader.IsPreCompileOnly())
        handler.PushOpenList(&list);
    // The parent's priority is only a starting value; a refresh_priority attribute replaces it
    // further down.
    if (ISkinUI* parent = handler.GetParent())
        host.SetRefreshPriority(parent->GetRefreshPriority());

    handler.OpenScope();
    handler.PushElementStyle(attributes, handler.IsTopLevelRoot());

    // An absent attribute leaves the widget's setting alone. When present, show_info turns on only
    // for a true value, while warnings and messages turn off only for a false one.
    if (attributes.GetAttribute("show_info"))
        m_skinWidget->SetShowInfo(attributes.IsAttributeTrue("show_info"));
    if (attributes.GetAttribute("show_warnings"))
        m_skinWidget->SetShowWarnings(!attributes.IsAttributeFalse("show_warnings"));
    if (attributes.GetAttribute("show_messages"))
        m_skinWidget->SetShowMessages(!attributes.IsAttributeFalse("show_messages"));
    if (const char* path = attributes.GetAttribute("log_file_path"))
        m_skinWidget->SetLogFilePath(path);
    // Unlike the settings above, these are passed on even when absent, as null, so the setters
    // must accept that.
    m_skinWidget->SetName(attributes.GetAttribute("name"));
    m_skinWidget->SetAuthor(attributes.GetAttribute("author"));
    m_skinWidget->SetComment(attributes.GetAttribute("comment"));
    m_skinWidget->SetEngineVersion(kEngineVersion);
    m_skinWidget->SetLanguageVersion(attributes.GetAttribute("language_version"));
    if (const char* priority = attributes.GetAttribute("refresh_priority")) {
        // The comparison is exact and case-sensitive: "normal" gives 1, "high" gives 2, and other
        // text, such as "High" or an empty one, gives 0.
        const int value = std::strcmp(priority, "normal") == 0 ? 1
                          : std::strcmp(priority, "high") == 0 ? 2
                                                               : 0;
        m_skinWidget->SetRefreshPriority(value);
        // The native widgets of the build read it from the skin's data.
        host.SetRefreshPriority(value);
    }

    // Read before ApplyRightClickAction, which clears the action when the attribute is absent;
    // afterwards the earlier action could no longer be seen.
    const bool hadRightClickAction = m_skinWidget->GetRightClickAction() != nullptr;
    ApplyRightClickAction(attributes);
    const bool rightClick =
        hadRightClickAction || attributes.GetAttribute("right_click_action") != nullptr;

    bool autoSize = true;
    m_skinWidget->SetContentGraphics(CreateBackground(attributes, autoSize));

    GUI::ICreatableWidget* native = m_skinWidget->GetWidget();
    GUI::ILightWidget* light = m_skinWidget->GetLightWidget();
    Core::C2DSize size;
    if (light || native) {
        // The light widget's size counts when both exist. With neither, size stays at its default
        // and no branch below uses it.
        const Core::C2DSize current = light ? light->GetSize() : native->GetSize();
        const double scale = handler.GetScale();
        const int width = attributes.GetIntAttribute("width", -1);
        const int height = attributes.GetIntAttribute("height", -1);
        // -1 stands for an absent attribute, so writing -1 has the same effect. The current size
        // is scaled like a given one: at scale 1.5, a 400 x 300 widget with only width 200 gets
        // ScaleSkinLength(200, 1.5) by ScaleSkinLength(300, 1.5).
        size = Core::C2DSize(
            width != -1 ? ScaleSkinLength(width, scale) : ScaleSkinLength(current.width, scale),
            height != -1 ? ScaleSkinLength(height, scale) : ScaleSkinLength(current.height, scale));
    }
    if (outerRoot)
        outerRoot->SetDisplay(false);

    CSkinUIElementsHandler::CHandlerState state;
    state.lightMode = !attributes.IsAttributeFalse("light_mode");

    // Taken before the insertion, so that the comparison below can tell whether it pushed a layout
    // parent.
    const std::size_t layoutDepth = handler.GetLayoutParentDepth();
    bool inserted = true;
    const Containers::CNamedAttributes none;
    // Here the skin widget itself takes the element's attributes. That holds with light mode off,
    // with system_widget true, or when there is a light widget; a purely native widget in light
    // mode goes to the last branch instead.
    if (!state.lightMode || attributes.IsAttributeTrue("system_widget") || light) {
        if (light && native) {
            native->SetSize(size);
            // Kept apart from the insertion's result, which is tested first, so that a failure
            // here does not skip the insertion.
            const bool applied =
                handler.ApplyNativeWidgetAttributes(*native, attributes, rightClick);
            inserted = handler.InsertNativeWidget(native, light, attributes, autoSize, true, true,
                                                  false, false) &&
                       applied;
        } else if (light) {
            light->SetSize(size);
            inserted =
                handler.InsertWidget(light, attributes, rightClick, autoSize, true, true, false);
        } else if (native) {
            native->SetSize(size);
            const bool applied =
                handler.ApplyNativeWidgetAttributes(*native, attributes, rightClick);
            inserted = handler.InsertSystemWidget(native, attributes, autoSize, true, true, false,
                                                  false) &&
                       applied;
        }
    } else if (native) {
        // The native widget goes in without attributes and with automatic size, as a mere frame. A
        // light widget inside it takes the element's attributes and the background's sizing, and
        // so becomes the content.
        inserted = handler.InsertSystemWidget(native, none, true, true, true, false, false);
        auto* content = new GUI::LightWidgets::CGraphicsLightWidget(
            new Graphics::C2DEmptyGraphics(true, true), true);
        content->SetSize(size);
        // Comes before the earlier result in the && so that the content is inserted even when the
        // native widget's insertion failed.
        inserted = handler.InsertWidget(content, attributes, false, autoSize, true, true, true) &&
                   inserted;
    }

    // Without an outer cell, the cell just pushed becomes the root for the rest of the build. It
    // is hidden here as an outer one was above.
    if (!outerRoot && handler.GetLayoutParentDepth() > layoutDepth) {
        Layout::ILayoutCell* root = handler.GetCurrentLayoutParent();
        root->SetDisplay(false);
        state.rootLayoutParent = root;
        // The root cell keeps the automatic sizing its insertion gave it (a default state
        // would switch it off when made current).
        if (auto* group = dynamic_cast<const Layout::CBaseGroupLayoutCell*>(root)) {
            // A root cell of another type leaves these two at the state's defaults.
            state.rootAutoWidth = group->IsAutoWidth();
            state.rootAutoHeight = group->IsAutoHeight();
        }
        handler.SetCurrentState(state);
    }

    double opacity = 1.0;
    // The test for empty text also meets ReadOpacity's need for a present attribute. Without a
    // value the widget's opacity is not touched, and 1.0 serves only for publishing.
    if (const char* text = attributes.GetAttribute("window.opacity"); text && *text) {
        opacity = ReadOpacity(attributes, "window.opacity");
        m_skinWidget->SetOpacity(opacity);
    }
    bool published = true;
    // Asks for a parent skin rather than for a layout cell, so a skin without a parent publishes
    // even when it was given an outer cell.
    if (!handler.GetParent())
        published = PublishWindowObjects(attributes, opacity);
    return result && inserted && published;
}

} // namespace Tovik::AppEngine
