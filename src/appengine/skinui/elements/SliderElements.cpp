/*
 * Builds the widgets that show or change a parameter along a track from skin attributes. The
 * sliders connect a parameter control and take mouse and keyboard settings, while the meter
 * connects a viewer and only shows the value. The two image-drawn widgets share LoadTrack, which
 * reads margins and images and derives a size from them; orientation and centres are set before
 * it, and an explicit size from the skin is applied after it. The invisible slider has no images
 * and takes its size from the attributes alone.
 */
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "datamodel/guiwidgets/GUIImageParamLinearMeter.h"
#include "datamodel/guiwidgets/GUIInvisibleParamKnobs.h"
#include "datamodel/guiwidgets/SkinLinearParamSlider.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/ImageCatalog.h"
#include "graphics/drawing/MultiImageDrawer.h"
#include "graphics/drawing/SharedImageResource.h"

// The widgets that show a parameter along a track: IMAGE_PARAM_SLIDER and its invisible form,
// and IMAGE_PARAM_LINEAR_METER. The image-drawn ones take the size that holds the track and the
// thumb wherever the thumb, centred on the track, overhangs it.

namespace Tovik::AppEngine {

using namespace DataModel::GUIWidgets;

namespace {

using Attributes = ElementAttributes;

bool ReadHorizontal(const Attributes& attributes) {
    return attributes.HasAttributeValue("orientation", "horizontal");
}

// A length attribute scaled, with -1 (the image middle) kept.
int ReadCenter(const CSkinUIElementsHandler& handler, const Attributes& attributes,
               const char* name) {
    // The marker is tested before scaling, because scaling would destroy it: at scale 2 a length
    // of 10 becomes 20, but -1 would become -2 and no longer mean the middle.
    const int value = attributes.GetIntAttribute(name, -1);
    return value == -1 ? -1 : ScaleSkinLength(value, handler.GetScale());
}

// The returned sink holds the catalog by reference, so it must not outlive it. The callers here
// pass it straight to LoadStateImages.
StateImageSink Into(Graphics::CImageCatalog& catalog) {
    return [&catalog](int index, Graphics::ISharedImageResource* image,
                      Graphics::I2DDrawer* mouseMask) {
        catalog.SetNormalImage(index, image, mouseMask);
    };
}

// Margins, track and thumb images of a track widget, and the size they give.
template <class TGraphics, std::size_t N>
void LoadTrack(CSkinUIElementsHandler& handler, const Attributes& attributes, TGraphics& graphics,
               const SStateImage (&states)[N]) {
    CMultiBitmapLinearDrawer& bar = graphics.GetBar();
    bar.SetStartMargin(
        ScaleSkinLength(attributes.GetIntAttribute("margin_before", 0), handler.GetScale()));
    bar.SetEndMargin(
        ScaleSkinLength(attributes.GetIntAttribute("margin_after", 0), handler.GetScale()));
    // Both bar catalogs are filled from the same "image" attribute name: the off images without a
    // suffix, the on images with "_selected".
    LoadStateImages(handler, attributes, "image", nullptr, states, Into(bar.GetOffImages()));
    LoadStateImages(handler, attributes, "image", "_selected", states, Into(bar.GetOnImages()));
    LoadStateImages(handler, attributes, "thumb_image", nullptr, states,
                    Into(graphics.GetThumb().GetImageCatalog()));
    // The order counts: bar and thumb first take their sizes from the images just loaded, and only
    // then can ComputeSize give the size of the whole widget.
    bar.FitSizeToImages();
    graphics.GetThumb().FitSizeToImages();
    graphics.SetSize(graphics.ComputeSize());
}

bool StartImageParamSlider(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* slider = new CSkinLinearParamSlider(nullptr, GetSkinTimers(handler));
    handler.ConnectParamControl("param_id", slider->GetParamControl(), attributes, nullptr);
    ApplyKnobMouseSettings(handler, slider->GetMouseControl(), slider->GetKeyboardControl(),
                           attributes, false);
    slider->SetHorizontal(ReadHorizontal(attributes));
    CSkinParamLinearSliderGraphics& graphics = slider->GetSliderGraphics();
    // Set before LoadTrack, since the size computed there depends on how the thumb is centred on
    // the track.
    graphics.SetBarCenter(
        {ReadCenter(handler, attributes, "h_center"), ReadCenter(handler, attributes, "v_center")});
    graphics.SetThumbCenter({ReadCenter(handler, attributes, "thumb_h_center"),
                             ReadCenter(handler, attributes, "thumb_v_center")});
    bool result =
        handler.ApplyParamControlAttributes(slider->GetParamControl(), attributes, nullptr, 0);
    result = ExposeDefaultKeys(handler, slider->GetKeyboardControl(), attributes) && result;
    LoadTrack(handler, attributes, graphics, kFourStateImages);
    // Follows LoadTrack, which sets a size of its own and would overwrite one applied earlier.
    result = handler.ApplyGraphicsSize(graphics, attributes) && result;
    // The track length sets the range unless the skin gives its own.
    if (const int pixels = ReadPixelRange(handler, attributes, "pixel_range"))
        slider->SetPixelRange(pixels);
    return FinishPushableWidget(handler, slider, slider->GetWidgetState(), attributes, false) &&
           result;
}

bool StartInvisibleParamSlider(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* slider = new CGUIInvisibleParamLinearSlider(nullptr, GetSkinTimers(handler));
    handler.ConnectParamControl("param_id", slider->GetParamControl(), attributes, nullptr);
    ApplyKnobMouseSettings(handler, slider->GetMouseControl(), slider->GetKeyboardControl(),
                           attributes, false);
    slider->SetHorizontal(ReadHorizontal(attributes));
    bool result = handler.ApplyGraphicsSize(slider->GetEmptyGraphics(), attributes);
    // A result of 0 counts as no range given and leaves the slider's own range untouched.
    if (const int pixels = ReadPixelRange(handler, attributes, "pixel_range"))
        slider->SetPixelRange(pixels);
    result =
        handler.ApplyParamControlAttributes(slider->GetParamControl(), attributes, nullptr, 0) &&
        result;
    result = ExposeDefaultKeys(handler, slider->GetKeyboardControl(), attributes) && result;
    return FinishPushableWidget(handler, slider, slider->GetWidgetState(), attributes, true) &&
           result;
}

bool StartImageParamLinearMeter(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* meter = new CGUIImageParamLinearMeter();
    // A viewer is connected rather than a control, so the meter follows the parameter without
    // being able to change it.
    handler.ConnectParamViewer("param_id", meter->GetViewer(), attributes, nullptr);
    CGUIImageParamLinearMeterGraphics& graphics = meter->GetMeterGraphics();
    // The bar itself is told the orientation here, ahead of LoadTrack, so that the images are
    // measured and the size computed for the right direction.
    graphics.GetBar().SetHorizontal(ReadHorizontal(attributes));
    bool result = handler.ApplyParamViewerAttributes(meter->GetViewer(), attributes);
    LoadTrack(handler, attributes, graphics, kTwoStateImages);
    result = handler.ApplyGraphicsSize(graphics, attributes) && result;
    // The first flag is false because the meter does not take the mouse.
    return handler.InsertWidget(meter, attributes, false, false, false, false, true) && result;
}

struct CSliderElementsRegistration {
    CSliderElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_SLIDER", StartImageParamSlider);
        CSkinUIElementsHandler::RegisterElement("INVISIBLE_PARAM_SLIDER",
                                                StartInvisibleParamSlider);
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_LINEAR_METER",
                                                StartImageParamLinearMeter);
    }
};
// Its constructor enters the three Start functions under their element names during static
// initialisation; a new element here needs a line there too.
const CSliderElementsRegistration g_sliderElementsRegistration;

} // namespace

} // namespace Tovik::AppEngine
