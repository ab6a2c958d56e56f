#include "appengine/skin/reader/ParsedTemplate.h"
#include "appengine/skin/reader/SkinParserToXmlString.h"
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/publish/ExposeColorAndFont.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "core/text/Color.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/guiwidgets/GUIImageGroupBox.h"
#include "datamodel/guiwidgets/ImageGroupBoxGraphics.h"
#include "datamodel/info/StringInfo.h"
#include "graphics/drawing/ImageGraphics.h"
#include "graphics/drawing/SVGGraphics.h"
#include "graphics/drawing/SharedImageResource.h"
#include "graphics/widgets/BitmapLightWidget.h"
#include "graphics/widgets/GraphicsLightWidget.h"

#include <algorithm>
#include <memory>

// The elements that show pictures: IMAGE (one image, plain, repeated or stretched),
// IMAGE_GROUP_BOX (a frame of nine images holding the element's children) and svg (a vector
// image written inline, drawn in the element's text colour where it says currentColor).

namespace Tovik::AppEngine {

namespace {

// An SVG's margin in pixels: within 0 and the skin-length bound (NaN gives 0), so that twice it
// plus the image's own size stays within the integers of a widget's size.
double ScaledSvgMargin(double units, double scale) {
    const double pixels = units * scale;
    return pixels > 0 ? std::min(pixels, static_cast<double>(kMaxSkinLength)) : 0.0;
}

using Attributes = ElementAttributes;

bool StartImage(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* widget = new GUI::LightWidgets::CBitmapLightWidget();
    static constexpr SStateImage kImage[] = {{nullptr, 0}};
    GUI::LightWidgets::SImageElement element;
    LoadStateImages(handler, attributes, "image", nullptr, kImage,
                    [&](int, Graphics::ISharedImageResource* image, Graphics::I2DDrawer* mask) {
                        element.image = image;
                        element.mask = mask;
                    });
    element.repeat = attributes.IsAttributeTrue("repeat");
    element.stretch = attributes.IsAttributeTrue("stretch");
    // The sides the element gives are scaled by the handler's rule.
    GUI::LightWidgets::SetUpImageElement(*widget, element, handler.GetScale());
    handler.ApplyGraphicsSize(widget->GetImageGraphics(), attributes);
    // A repeated image fills the cell, which sizes itself where the element gives no side.
    return handler.InsertWidget(widget, attributes, false, element.repeat, true, true, true);
}

bool StartImageGroupBox(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* box = new DataModel::GUIWidgets::CGUIImageGroupBox();
    DataModel::GUIWidgets::CImageGroupBoxGraphics& graphics = box->GetBoxGraphics();
    static constexpr SStateImage kSlots[] = {
        {"_top_left", 0},    {"_top", 1},    {"_top_right", 2},
        {"_left", 3},        {"_center", 4}, {"_right", 5},
        {"_bottom_left", 6}, {"_bottom", 7}, {"_bottom_right", 8}};
    LoadStateImages(handler, attributes, "image", nullptr, kSlots,
                    [&](int slot, Graphics::ISharedImageResource* image,
                        Graphics::I2DDrawer* mask) { graphics.SetImage(slot, image, mask); });
    if (attributes.IsAttributeTrue("stretch"))
        graphics.SetResizeMode(Graphics::CImageGraphics::kDrawStretch);
    handler.ApplyGraphicsSize(graphics, attributes);
    return handler.InsertWidget(box, attributes, false, true, true, true, true);
}

// The svg element's attributes travel with its recording as the recording's owner, so that a
// recording the reader discards (an XML error cuts the parse) takes them along.
void DiscardSavedAttributes(void* owner) {
    delete static_cast<Containers::CNamedAttributes*>(owner);
}

bool StartSvg(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    CSkinParser& parser = handler.GetParser();
    if (parser.IsRecordingContent())
        return false;
    parser.BeginContentRecording(new Containers::CNamedAttributes(attributes),
                                 DiscardSavedAttributes);
    return true;
}

// The recorded markup written back as XML text (escaped by the writer, so it always parses).
bool WriteRecording(Core::IMessageLog* log, IParsedTemplate& recording, Core::CCharString& xml) {
    CSkinParserToXmlString writer(log, nullptr);
    // Every element of the markup is unknown to the writer: that is how it writes them back.
    writer.SetReportUnknownTags(false);
    const Containers::CNamedAttributes noParameters;
    std::unique_ptr<IParsedTemplateInstance> instance(
        recording.CreateInstance(noParameters, writer));
    if (!instance || !instance->Continue())
        return false;
    xml = writer.m_xml;
    return true;
}

bool PublishSvg(CSkinUIElementsHandler& handler, const Attributes& attributes,
                Graphics::CSVGSourceGraphics& graphics) {
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    if (!publisher.GetId())
        return true;
    bool result = true;
    if (const char* name = publisher.GetExposedName("innerSVG")) {
        DataModel::Objects::CStringInfo info(name);
        info.SetDefault(graphics.GetSourceText());
        result = publisher.AddString(
                     name, NewCaptureValueWrapper(&graphics, info,
                                                  &Graphics::CSVGSourceGraphics::GetSourceText,
                                                  &Graphics::CSVGSourceGraphics::SetSourceText)) &&
                 result;
    }
    if (const char* name = publisher.GetExposedName("currentcolor"))
        result = handler.GetModelLoader().ExposeColor(
                     name, attributes, &graphics, &Graphics::CSVGSourceGraphics::GetCurrentColor,
                     &Graphics::CSVGSourceGraphics::SetCurrentColor, nullptr) &&
                 result;
    return result;
}

bool EndSvg(CSkinUIElementsHandler& handler) {
    void* owner = nullptr;
    std::unique_ptr<IParsedTemplate> recording(handler.GetParser().EndContentRecording(owner));
    const std::unique_ptr<Containers::CNamedAttributes> saved(
        static_cast<Containers::CNamedAttributes*>(owner));
    Core::CCharString inner;
    if (!recording || !saved || !WriteRecording(handler.GetMessageLog(), *recording, inner))
        return false;
    Containers::CNamedAttributes rootAttributes(*saved);
    rootAttributes.RemoveAttribute("width");
    rootAttributes.RemoveAttribute("height");

    handler.PushElementStyle(*saved, false);
    const double scale = handler.GetScale();
    auto* graphics = new Graphics::CSVGSourceGraphics();
    graphics->SetSource(inner, rootAttributes);
    graphics->SetSkinScale(scale);
    graphics->SetCurrentColor(
        saved->GetColorAttribute("currentcolor", ToDrawColor(handler.GetCurrentColor())));
    auto* widget = new GUI::LightWidgets::CGraphicsLightWidget(graphics, true);
    const double margin = saved->GetDoubleAttribute("margin", 0.0);
    graphics->SetHorizontalMargin(
        ScaledSvgMargin(saved->GetDoubleAttribute("h_margin", margin), scale));
    graphics->SetVerticalMargin(
        ScaledSvgMargin(saved->GetDoubleAttribute("v_margin", margin), scale));
    graphics->UpdateNaturalSize();
    handler.ApplyGraphicsSize(*graphics, *saved);
    bool result = handler.InsertWidget(widget, *saved, false, false, true, true, true);
    return PublishSvg(handler, *saved, *graphics) && result;
}

struct CImageElementsRegistration {
    CImageElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("IMAGE", StartImage);
        CSkinUIElementsHandler::RegisterElement("IMAGE_GROUP_BOX", StartImageGroupBox);
        CSkinUIElementsHandler::RegisterElement("svg", StartSvg, EndSvg);
    }
};
const CImageElementsRegistration g_imageElementsRegistration;

} // namespace

} // namespace Tovik::AppEngine
