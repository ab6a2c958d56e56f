// TIML_WIDGET: a skin embedded in the enclosing skin. The build pass places the sub-skin widget
// like any widget and queues its load after the enclosing skin has opened; the pre-parse pass
// pre-parses the embedded document with a temporary sub-skin widget so that the enclosing skin
// knows the names the sub-skin refers to.

#include "appengine/skin/model/SkinModelExposure.h"
#include "appengine/skinui/elements/WidgetContent.h"
#include "appengine/skinui/handler/PreParsePass.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "appengine/skinui/subskin/GUISubSkinLightWidget.h"
#include "appengine/skinui/subskin/SubSkinPersistentWrapper.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/widgets/GraphicsLightWidget.h"

#include <memory>
#include <string>

namespace Tovik::AppEngine {

namespace {

using Attributes = Containers::IConstNamedAttributes;

const char* Attribute(const Attributes& attributes, const char* name) {
    const char* value = attributes.GetAttribute(name);
    return value ? value : "";
}

// The sub-skin inherits the declaring document's file and folder, and its variables, templates
// and definitions unless told not to.
CSkinParser::CParserContext* CopyParserContext(const CSkinParser& parser,
                                               const Attributes& attributes) {
    int flags = CSkinParser::kCopyFileAndDirectory;
    if (!attributes.IsAttributeFalse("import_variables"))
        flags |= CSkinParser::kCopyVariables;
    if (!attributes.IsAttributeFalse("import_templates"))
        flags |= CSkinParser::kCopyTemplates;
    if (!attributes.IsAttributeFalse("import_defines"))
        flags |= CSkinParser::kCopyDefines;
    return parser.CreateContextCopy(flags);
}

ISkinUI& EnclosingSkin(const CSkinUIElementsHandler& handler) {
    return handler.GetParent() ? *handler.GetParent() : handler.GetHost();
}

class COpenCommand : public CSkinUIElementsHandler::PostOpenCommand {
public:
    explicit COpenCommand(CGUISubSkinLightWidget& widget)
        : m_widget(widget) {}
    bool Execute() override { return m_widget.RunOpenCommand(); }

private:
    CGUISubSkinLightWidget& m_widget;
};

// "<id>.persistent_data": the sub-skin's source and model state, part of the enclosing model's
// saved state whether or not the skin refers to it.
bool PublishPersistentData(CSkinUIElementsHandler& handler, CGUISubSkinLightWidget& widget,
                           const Attributes& attributes, const char* id) {
    CSkinModelFactory& loader = handler.GetModelLoader();
    ISkinModel& model = loader.GetTargetModel();
    const std::string name = std::string(id) + ".persistent_data";
    auto* property = new CSubSkinPersistentWrapper(widget);
    model.AddDisconnectableObject(property, false);
    bool result = loader.ReadObjectInfo(property->m_info, attributes, nullptr);
    result = model.AddProperty(name.c_str(), property, nullptr, true) && result;
    loader.MarkPersistent(name.c_str());
    if (ISkinModelExposure* exposure = model.GetObjectFilter())
        exposure->Expose(name.c_str());
    return result;
}

// "<id>.src", ".innerTIML", ".load_enabled" and ".loaded", each when the skin refers to it.
bool PublishSubSkin(CSkinUIElementsHandler& handler, CGUISubSkinLightWidget& widget,
                    const Attributes& attributes) {
    using DataModel::Objects::CParamInfo;
    using DataModel::Objects::CStringInfo;
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    if (!publisher.GetId())
        return true;
    bool result = true;
    if (const char* name = publisher.GetExposedName("src")) {
        CStringInfo info(name, nullptr, Attribute(attributes, "src"));
        result =
            publisher.AddString(name, NewCaptureValueWrapper(&widget, info,
                                                             &CGUISubSkinLightWidget::GetFileSource,
                                                             &CGUISubSkinLightWidget::SetFileSource,
                                                             &widget.GetSourceFileEvent())) &&
            result;
    }
    if (const char* name = publisher.GetExposedName("innerTIML")) {
        CStringInfo info(name, nullptr, Attribute(attributes, "innerTIML"));
        result =
            publisher.AddString(name, NewCaptureValueWrapper(&widget, info,
                                                             &CGUISubSkinLightWidget::GetTextSource,
                                                             &CGUISubSkinLightWidget::SetTextSource,
                                                             &widget.GetSourceTextEvent())) &&
            result;
    }
    if (const char* name = publisher.GetExposedName("load_enabled")) {
        CParamInfo info(0, 0, 1, 0, "Load Enabled");
        info.SetValueToText(new DataModel::Objects::CEnumToText("Disabled;Enabled", 0), true);
        result = publisher.AddParam(name, NewCaptureValueWrapper<bool>(
                                              &widget, info, &CGUISubSkinLightWidget::IsLoadEnabled,
                                              &CGUISubSkinLightWidget::SetLoadEnabled)) &&
                 result;
    }
    if (const char* name = publisher.GetExposedName("loaded")) {
        CParamInfo info(0, 0, 1, 0, "Loaded");
        info.SetValueToText(new DataModel::Objects::CEnumToText("Not loaded;Loaded", 0), true);
        result =
            publisher.AddConstParam(name, NewConstCaptureValueWrapper<bool>(
                                              &widget, info, &CGUISubSkinLightWidget::IsSkinAlive,
                                              &widget.GetSkinData().GetAliveChangedEvent())) &&
            result;
    }
    if (attributes.IsAttributeTrue("persistent"))
        result = PublishPersistentData(handler, widget, attributes, publisher.GetId()) && result;
    return result;
}

bool BeginSubSkin(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    // The element's widget, with the content and size a WIDGET has (a "background_color" fills
    // it): the embedded skin is built inside it, which sizes the sides the element leaves out.
    bool published = true;
    Graphics::I2DGraphics* content = CreateWidgetContent(handler, attributes, published);
    published = handler.ApplyGraphicsSize(*content, attributes) && published;
    auto* container = new GUI::LightWidgets::CGraphicsLightWidget(content, true);
    if (!handler.InsertWidget(container, attributes, false, true, false, false, true))
        return false;
    auto* widget = new CGUISubSkinLightWidget(EnclosingSkin(handler), handler.GetResourcesManager(),
                                              handler.CaptureCurrentState(),
                                              CopyParserContext(handler.GetParser(), attributes));
    handler.GetHost().AddLightWidget(widget);

    widget->SetShowInfo(attributes.IsAttributeTrue("show_info"));
    if (attributes.GetAttribute("show_warnings"))
        widget->SetElementShowsWarnings(!attributes.IsAttributeFalse("show_warnings"));
    widget->SetShowMessages(!attributes.IsAttributeFalse("show_messages"));
    widget->SetLogFilePath(attributes.GetAttribute("log_file_path"));
    widget->SetFallbackToDefault(attributes.IsAttributeTrue("fallback_to_default"));
    widget->SetCustomActionFactories(handler.GetModelLoader().GetCustomActionFactories());
    widget->SetRootPath(attributes.GetAttribute("root_path"));

    const char* src = Attribute(attributes, "src");
    const char* text = Attribute(attributes, "innerTIML");
    if (*src || *text) {
        if (*src) {
            widget->SetDefaultSource(src);
            widget->SetInitialSource(src, CGUISubSkinLightWidget::kSourceFile);
        } else {
            widget->SetInitialSource(text, CGUISubSkinLightWidget::kSourceText);
        }
        widget->SetLoadEnabled(!attributes.IsAttributeFalse("load_enabled"));
        // A collection's prototype item only declares what its items hold and goes unopened:
        // loading its sub-skin too would play every collection nested below it once more per
        // level, the time doubling with each.
        if (!handler.GetModelLoader().IsPreCompileOnly())
            handler.AddPostOpenCommand(new COpenCommand(*widget));
    }
    // Disconnected by the model before it lets go of its objects (the imported ones included).
    handler.GetModelLoader().GetTargetModel().AddDisconnectableObject(widget, false);
    return PublishSubSkin(handler, *widget, attributes) && published;
}

class CSubSkinRegistration {
public:
    CSubSkinRegistration() { CSkinUIElementsHandler::RegisterElement("TIML_WIDGET", BeginSubSkin); }
};
const CSubSkinRegistration g_subSkinElementRegistration;

} // namespace

bool PreParseSubSkin(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    const char* src = Attribute(attributes, "src");
    const char* text = Attribute(attributes, "innerTIML");
    if (!*src && !*text)
        return true;
    CGUISubSkinLightWidget widget(EnclosingSkin(handler), handler.GetResourcesManager(),
                                  handler.CaptureCurrentState(),
                                  CopyParserContext(handler.GetParser(), attributes));
    CSkinModelFactory& loader = handler.GetModelLoader();
    widget.SetCustomActionFactories(loader.GetCustomActionFactories());
    widget.SetRootPath(attributes.GetAttribute("root_path"));
    const bool parsed = *src ? widget.PreParseSource(src, CGUISubSkinLightWidget::kSourceFile,
                                                     handler.GetMessageLog())
                             : widget.PreParseSource(text, CGUISubSkinLightWidget::kSourceText,
                                                     handler.GetMessageLog());
    if (parsed) {
        for (const std::string& name : widget.GetPreParsedNames())
            loader.GetRequiredObjects().Expose(name.c_str());
    }
    return parsed;
}

} // namespace Tovik::AppEngine
