#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "datamodel/guiwidgets/GUIImageActionButton.h"
#include "datamodel/guiwidgets/GUIImageParamButton.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIImageParamMeter.h"
#include "datamodel/guiwidgets/GUIImageParamToggleSwitch.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/SharedImageResource.h"

#include <algorithm>
#include <functional>

// The image-drawn widgets that edit or show one parameter, or run an action, from a skin:
// IMAGE_PARAM_KNOB, IMAGE_PARAM_BUTTON, IMAGE_PARAM_TOGGLE_SWITCH, IMAGE_PARAM_METER and
// IMAGE_ACTION_BUTTON. Each begin builds the widget, queues its connection (made at the model's
// link step), reads its attributes, publishes what the skin refers to and inserts the widget;
// the common end closes the element.

namespace Tovik::AppEngine {

using namespace DataModel::GUIWidgets;

namespace {

using Attributes = CSkinUIElementsHandler::Attributes;

// The modifier-key codes of mouse events.
constexpr int kAltKey = 0;
constexpr int kControlKey = 3;

// Only "ctrl", byte for byte, selects Control.
int ReadResetModifierKey(const Attributes& attributes) {
    return attributes.HasAttributeValue("reset_modifier_key", "ctrl") ? kControlKey : kAltKey;
}

// Frames side by side for "horizontal", else stacked.
int ReadImageOrientation(const Attributes& attributes) {
    return attributes.HasAttributeValue("image_orientation", "horizontal") ? 0 : 1;
}

// A frame count of at least one; text that is no number gives the default 2.
int ReadImagesCount(const Attributes& attributes) {
    return std::max(1, attributes.GetIntAttribute("images_count", 2));
}

struct SStateImage {
    const char* suffix;
    int index;
};
constexpr SStateImage kFiveStates[] = {
    {nullptr, 1}, {"_disabled", 0}, {"_hover", 3}, {"_focus", 2}, {"_pushed", 4}};
constexpr SStateImage kTwoStates[] = {{nullptr, 1}, {"_disabled", 0}};

using ImageSink = std::function<void(int, Graphics::ISharedImageResource*, Graphics::I2DDrawer*)>;

// Each state's image of the base attribute, given to the sink with its mouse mask; a state
// without an image is left alone.
template <std::size_t N>
void LoadStateImages(CSkinUIElementsHandler& handler, const Attributes& attributes,
                     const char* base, const SStateImage (&states)[N], const ImageSink& sink) {
    for (const SStateImage& state : states) {
        CSkinParser::NameParts parts;
        parts.SetSize(state.suffix ? 2 : 1, false);
        parts[0] = base;
        if (state.suffix)
            parts[1] = state.suffix;
        Graphics::ISharedImageResource* image = nullptr;
        Graphics::I2DDrawer* mouseMask = nullptr;
        handler.LoadImageAttribute(attributes, parts, image, mouseMask);
        if (image)
            sink(state.index, image, mouseMask);
        else
            delete mouseMask;
    }
}

// Film strips carry no mouse mask.
template <std::size_t N>
void LoadFilmStrips(CSkinUIElementsHandler& handler, const Attributes& attributes,
                    CParamFilmStripGraphics& graphics, const SStateImage (&states)[N]) {
    LoadStateImages(
        handler, attributes, "image", states,
        [&](int index, Graphics::ISharedImageResource* image, Graphics::I2DDrawer* mouseMask) {
            delete mouseMask;
            graphics.SetImage(index, image);
        });
    graphics.FitSizeToImages();
}

void LoadPushableImages(CSkinUIElementsHandler& handler, const Attributes& attributes,
                        CPushableImageWidgetGraphics& graphics) {
    LoadStateImages(
        handler, attributes, "image", kFiveStates,
        [&](int index, Graphics::ISharedImageResource* image, Graphics::I2DDrawer* mouseMask) {
            graphics.SetImage(index, image, mouseMask);
        });
    graphics.FitSizeToImages();
}

System::ITimerProvider* GetTimers(CSkinUIElementsHandler& handler) {
    return handler.GetHost().GetModel().GetTimerProvider();
}

// Pushed state and insertion, the end of every editable widget's begin. Image-drawn widgets
// keep their cell's automatic size.
bool FinishPushable(CSkinUIElementsHandler& handler, GUI::ILightWidget* widget,
                    CPushableWidgetState& state, const Attributes& attributes) {
    const bool pushed = handler.ExposePushedState(state, attributes);
    return handler.InsertWidget(widget, attributes, true, true, false, false, true) && pushed;
}

// The knob's mouse and keyboard settings (knobs and sliders share their controls).
bool ApplyKnobMouseSettings(CSkinUIElementsHandler& handler, CParamKnobMouseControl& mouse,
                            CParamKnobKeyboardControl& keys, const Attributes& attributes) {
    const bool fineEdit = !attributes.IsAttributeFalse("fine_edit_dialog_enabled");
    mouse.SetFineEditDialogEnabled(fineEdit);
    keys.SetFineEditDialogEnabled(fineEdit);
    // A range of 0 would make a drag divide by zero: it keeps the widget's default, as -1 does.
    const int range = attributes.GetIntAttribute("pixel_range", -1);
    if (range != -1 && range != 0) {
        const int pixels = ScaleSkinLength(range, handler.GetScale());
        if (pixels != 0) {
            mouse.SetPixelRange(pixels);
            keys.SetPixelRange(pixels);
        }
    }
    mouse.SetResetModifierKey(ReadResetModifierKey(attributes));
    mouse.SetReverseMouseWheel(attributes.HasAttributeValue("reverse_mouse_wheel", "true"));
    mouse.SetWheelEndCaptureDelay(
        attributes.GetIntAttribute("mouse_wheel_end_capture_delay_ms", 200));
    mouse.SetHorizontal(attributes.HasAttributeValue("orientation", "horizontal"));
    return true;
}

bool StartImageParamKnob(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* knob = new CGUIImageParamKnob(nullptr, GetTimers(handler));
    handler.ConnectParamControl("param_id", knob->GetParamControl(), attributes, nullptr);
    ApplyKnobMouseSettings(handler, knob->GetMouseControl(), knob->GetKeyboardControl(),
                           attributes);
    knob->GetKnobGraphics().SetImagesCount(ReadImagesCount(attributes));
    knob->GetKnobGraphics().SetImageOrientation(ReadImageOrientation(attributes));
    bool result =
        handler.ApplyParamControlAttributes(knob->GetParamControl(), attributes, nullptr, 0);
    result = handler.GetModelLoader().ExposeEnabled(knob->GetKeyboardControl(), attributes,
                                                    "default_keys_") &&
             result;
    LoadFilmStrips(handler, attributes, knob->GetKnobGraphics(), kFiveStates);
    return FinishPushable(handler, knob, knob->GetWidgetState(), attributes) && result;
}

bool StartImageParamButton(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* button = new CGUIImageParamButton();
    handler.ConnectParamControl("param_id", button->GetParamControl(), attributes, nullptr);
    button->GetKnobGraphics().SetImagesCount(ReadImagesCount(attributes));
    button->GetKnobGraphics().SetImageOrientation(ReadImageOrientation(attributes));
    button->SetLoop(!attributes.IsAttributeFalse("loop"));
    button->GetUserControl().SetResetModifierKey(ReadResetModifierKey(attributes));
    bool result =
        handler.ApplyParamControlAttributes(button->GetParamControl(), attributes, nullptr, 0);
    result = handler.GetModelLoader().ExposeEnabled(button->GetUserControl().GetDefaultKeys(),
                                                    attributes, "default_keys_") &&
             result;
    LoadFilmStrips(handler, attributes, button->GetKnobGraphics(), kFiveStates);
    return FinishPushable(handler, button, button->GetWidgetState(), attributes) && result;
}

bool StartImageParamToggleSwitch(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* toggle = new CGUIImageParamToggleSwitch();
    handler.ConnectParamControl("param_id", toggle->GetParamControl(), attributes, nullptr);
    bool result =
        handler.ApplyParamControlAttributes(toggle->GetParamControl(), attributes, nullptr, 0);
    result = handler.GetModelLoader().ExposeEnabled(toggle->GetUserControl().GetDefaultKeys(),
                                                    attributes, "default_keys_") &&
             result;
    LoadPushableImages(handler, attributes, toggle->GetImageGraphics());
    return FinishPushable(handler, toggle, toggle->GetWidgetState(), attributes) && result;
}

bool StartImageParamMeter(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* meter = new CGUIImageParamMeter();
    handler.ConnectParamViewer("param_id", meter->GetViewer(), attributes, nullptr);
    meter->GetMeterGraphics().SetImagesCount(ReadImagesCount(attributes));
    meter->GetMeterGraphics().SetImageOrientation(ReadImageOrientation(attributes));
    const bool result = handler.ApplyParamViewerAttributes(meter->GetViewer(), attributes);
    LoadFilmStrips(handler, attributes, meter->GetMeterGraphics(), kTwoStates);
    // A meter only shows: it takes the mouse when the skin says so (or drags from it).
    return handler.InsertWidget(meter, attributes, false, true, false, false, true) && result;
}

bool StartImageActionButton(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* button = new CGUIImageActionButton();
    // Without an action the button is built unconnected and nothing is reported.
    if (attributes.GetAttribute("action") || attributes.GetAttribute("action_id"))
        handler.ConnectActionControl("action_id", button->GetActionControl(), attributes, nullptr);
    if (attributes.GetAttribute("right_click_action_id"))
        handler.ConnectActionControl("right_click_action_id", button->GetRightClickActionControl(),
                                     attributes, nullptr);
    button->GetUserControl().SetExecuteOnMouseDown(
        attributes.IsAttributeTrue("execute_on_mouse_down"));
    bool result = handler.GetModelLoader().ExposeEnabled(button->GetUserControl().GetDefaultKeys(),
                                                         attributes, "default_keys_");
    LoadPushableImages(handler, attributes, button->GetImageGraphics());
    result = FinishPushable(handler, button, button->GetWidgetState(), attributes) && result;
    button->SetEnabled(button->GetActionControl().IsEnabled());
    handler.GetHost().AddCaptureSource(&button->GetActionControl());
    return result;
}

struct CParamControlElementsRegistration {
    CParamControlElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_KNOB", StartImageParamKnob);
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_BUTTON", StartImageParamButton);
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_TOGGLE_SWITCH",
                                                StartImageParamToggleSwitch);
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_METER", StartImageParamMeter);
        CSkinUIElementsHandler::RegisterElement("IMAGE_ACTION_BUTTON", StartImageActionButton);
    }
};
const CParamControlElementsRegistration g_registration;

} // namespace

} // namespace Tovik::AppEngine
