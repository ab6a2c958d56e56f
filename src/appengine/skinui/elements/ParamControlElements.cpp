/*
 * Turns skin elements into widgets: a static object registers one begin function per tag with the
 * handler, and each function configures a new widget and gives it to the handler. Order matters
 * inside them, since frame count and layout must be known before film strips are loaded, and the
 * size taken from the images must be settled before the insertion. Failures are gathered in a bool
 * instead of being returned at once, so a bad attribute still lets the later steps run and the
 * widget reach InsertWidget.
 */
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "datamodel/guiwidgets/GUIImageActionButton.h"
#include "datamodel/guiwidgets/GUIImageParamButton.h"
#include "datamodel/guiwidgets/GUIImageParamDropDownList.h"
#include "datamodel/guiwidgets/GUIImageParamKnob.h"
#include "datamodel/guiwidgets/GUIImageParamMeter.h"
#include "datamodel/guiwidgets/GUIImageParamToggleSwitch.h"
#include "datamodel/guiwidgets/ParamFilmStripGraphics.h"
#include "datamodel/guiwidgets/PushableImageWidgetGraphics.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/SharedImageResource.h"

// The image-drawn widgets that edit or show one parameter, or run an action, from a skin:
// IMAGE_PARAM_KNOB, IMAGE_PARAM_BUTTON, IMAGE_PARAM_TOGGLE_SWITCH, IMAGE_PARAM_MENU_BUTTON,
// IMAGE_PARAM_METER and IMAGE_ACTION_BUTTON. Each begin builds the widget, queues its connection
// (made at the model's link step), reads its attributes, publishes what the skin refers to and
// inserts the widget; the common end closes the element.

namespace Tovik::AppEngine {

using namespace DataModel::GUIWidgets;

namespace {

using Attributes = ElementAttributes;

// Film strips carry no mouse mask; the widget takes the size of one frame.
template <std::size_t N>
void LoadFilmStrips(CSkinUIElementsHandler& handler, const Attributes& attributes,
                    CParamFilmStripGraphics& graphics, const SStateImage (&states)[N]) {
    // The null middle part leaves names of one or two pieces: "image" alone for the normal state,
    // "image" with "_hover" for the hover state, and so on through the table the caller picked.
    LoadStateImages(
        handler, attributes, "image", nullptr, states,
        [&](int index, Graphics::ISharedImageResource* image, Graphics::I2DDrawer* mouseMask) {
            // The mask is handed over along with the image, so it has to be freed here or it would
            // leak; deleting null does nothing.
            delete mouseMask;
            graphics.SetImage(index, image);
        });
    // Runs once all states have been tried. Callers set the frame count and orientation
    // beforehand, because the size of one frame depends on both.
    graphics.FitSizeToImages();
}

void LoadPushableImages(CSkinUIElementsHandler& handler, const Attributes& attributes,
                        CPushableImageWidgetGraphics& graphics) {
    LoadStateImages(
        handler, attributes, "image", nullptr, kFiveStateImages,
        [&](int index, Graphics::ISharedImageResource* image, Graphics::I2DDrawer* mouseMask) {
            // Here the graphics receive the mask as well, so it must not be deleted as
            // LoadFilmStrips does.
            graphics.SetImage(index, image, mouseMask);
        });
    graphics.FitSizeToImages();
}

bool StartImageParamKnob(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    // No step between this allocation and the insertion returns early, so the raw pointer reaches
    // InsertWidget on each path; an early return added in between would leak the widget.
    auto* knob = new CGUIImageParamKnob(nullptr, GetSkinTimers(handler));
    handler.ConnectParamControl("param_id", knob->GetParamControl(), attributes, nullptr);
    ApplyKnobMouseSettings(handler, knob->GetMouseControl(), knob->GetKeyboardControl(), attributes,
                           true);
    // Independent of "image_orientation" below: this one goes to the mouse control, the other
    // tells how the frames lie in the strip, so a stacked strip can go with a horizontal knob.
    knob->GetMouseControl().SetHorizontal(
        attributes.HasAttributeValue("orientation", "horizontal"));
    knob->GetKnobGraphics().SetImagesCount(ReadImagesCount(handler, attributes));
    knob->GetKnobGraphics().SetImageOrientation(ReadImageOrientation(attributes));
    bool result =
        handler.ApplyParamControlAttributes(knob->GetParamControl(), attributes, nullptr, 0);
    // The call stands left of &&, so it runs even when result is already false; with the operands
    // swapped, one failed attribute would leave the default keys unread.
    result = ExposeDefaultKeys(handler, knob->GetKeyboardControl(), attributes) && result;
    LoadFilmStrips(handler, attributes, knob->GetKnobGraphics(), kFiveStateImages);
    return FinishPushableWidget(handler, knob, knob->GetWidgetState(), attributes, false) && result;
}

bool StartImageParamButton(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* button = new CGUIImageParamButton();
    handler.ConnectParamControl("param_id", button->GetParamControl(), attributes, nullptr);
    button->GetKnobGraphics().SetImagesCount(ReadImagesCount(handler, attributes));
    button->GetKnobGraphics().SetImageOrientation(ReadImageOrientation(attributes));
    // Looping is on unless the skin turns it off. It must be set before ExposeButtonLoop, which
    // passes the current setting into the description of the published property.
    button->GetUserControl().SetLoop(!attributes.IsAttributeFalse("loop"));
    button->GetUserControl().SetResetModifierKey(ReadResetModifierKey(attributes));
    bool result =
        handler.ApplyParamControlAttributes(button->GetParamControl(), attributes, nullptr, 0);
    result =
        ExposeDefaultKeys(handler, button->GetUserControl().GetDefaultKeys(), attributes) && result;
    LoadFilmStrips(handler, attributes, button->GetKnobGraphics(), kFiveStateImages);
    // The steps of FinishPushableWidget are written out here because the loop property is
    // published between the pushed state and the insertion. Both results are stored first, so a
    // failure of one skips neither the other nor InsertWidget, the leftmost operand below.
    const bool pushed = handler.ExposePushedState(button->GetWidgetState(), attributes);
    const bool loop = ExposeButtonLoop(handler, button->GetUserControl(), attributes);
    return handler.InsertWidget(button, attributes, true, false, false, false, true) && pushed &&
           loop && result;
}

bool StartImageParamToggleSwitch(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* toggle = new CGUIImageParamToggleSwitch();
    handler.ConnectParamControl("param_id", toggle->GetParamControl(), attributes, nullptr);
    bool result =
        handler.ApplyParamControlAttributes(toggle->GetParamControl(), attributes, nullptr, 0);
    result =
        ExposeDefaultKeys(handler, toggle->GetUserControl().GetDefaultKeys(), attributes) && result;
    // One image per state instead of a film strip, so no frame count or orientation is read for
    // this widget.
    LoadPushableImages(handler, attributes, toggle->GetImageGraphics());
    return FinishPushableWidget(handler, toggle, toggle->GetWidgetState(), attributes, false) &&
           result;
}

bool StartImageParamMenuButton(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* menu = new CGUIImageParamDropDownList(nullptr, GetSkinTimers(handler));
    // Makes the "param_id" connection too, which is why ConnectParamControl is not called here as
    // it is for the knob.
    bool result = ApplyParamMenuButton(handler, menu->GetMenuAction(), menu->GetDropDownControl(),
                                       attributes);
    result = ExposeDefaultKeys(handler, menu->GetDropDownControl().GetDefaultKeys(), attributes) &&
             result;
    LoadPushableImages(handler, attributes, menu->GetImageGraphics());
    return FinishPushableWidget(handler, menu, menu->GetWidgetState(), attributes, false) && result;
}

bool StartImageParamMeter(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* meter = new CGUIImageParamMeter();
    // Connected as a viewer, not as a control: the meter displays the parameter, so it publishes
    // no pushed state and no default keys.
    handler.ConnectParamViewer("param_id", meter->GetViewer(), attributes, nullptr);
    meter->GetMeterGraphics().SetImagesCount(ReadImagesCount(handler, attributes));
    meter->GetMeterGraphics().SetImageOrientation(ReadImageOrientation(attributes));
    const bool result = handler.ApplyParamViewerAttributes(meter->GetViewer(), attributes);
    // Looks up the normal and disabled strips only; a "_hover" or "_pushed" image given to a meter
    // is never asked for.
    LoadFilmStrips(handler, attributes, meter->GetMeterGraphics(), kTwoStateImages);
    // A meter only shows: it takes the mouse when the skin says so (or drags from it).
    return handler.InsertWidget(meter, attributes, false, false, false, false, true) && result;
}

bool StartImageActionButton(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* button = new CGUIImageActionButton();
    ConnectActionButton(handler, button->GetActionControl(), button->GetRightClickActionControl(),
                        button->GetUserControl(), attributes);
    bool result = ExposeDefaultKeys(handler, button->GetUserControl().GetDefaultKeys(), attributes);
    LoadPushableImages(handler, attributes, button->GetImageGraphics());
    // The insertion is the left operand, so it happens even if publishing the default keys failed.
    result = FinishPushableWidget(handler, button, button->GetWidgetState(), attributes, false) &&
             result;
    FinishActionButton(handler, *button, button->GetActionControl());
    return result;
}

// Registers the tags from a constructor, during static initialisation. The order between source
// files is not fixed at that point, so RegisterElement must not depend on globals of another file
// being constructed already. A new element needs its line here, or its begin function is never
// reached.
struct CParamControlElementsRegistration {
    CParamControlElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_KNOB", StartImageParamKnob);
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_BUTTON", StartImageParamButton);
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_TOGGLE_SWITCH",
                                                StartImageParamToggleSwitch);
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_MENU_BUTTON",
                                                StartImageParamMenuButton);
        CSkinUIElementsHandler::RegisterElement("IMAGE_PARAM_METER", StartImageParamMeter);
        CSkinUIElementsHandler::RegisterElement("IMAGE_ACTION_BUTTON", StartImageActionButton);
    }
};
// Exists only so that its constructor runs. Nothing outside can name it, so if this code goes into
// a static library, the link must keep the object file or the tags stay unregistered.
const CParamControlElementsRegistration g_paramControlElementsRegistration;

} // namespace

} // namespace Tovik::AppEngine
