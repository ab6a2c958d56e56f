/*
 * Reads skin attributes into settings that several parameter widgets share, and carries out the
 * begin steps they have in common. Small readers turn text into codes and numbers, with a fallback
 * for missing values; the larger functions use them to fill the mouse, keyboard, menu and action
 * controls passed in by the caller. Setup functions that return a success flag carry on with their
 * remaining work after a failed step. LoadStateImages delivers its images through a callback, so
 * it does not depend on the graphics type of the widget.
 */
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/handler/BoundedAttributes.h"

#include "appengine/skin/model/SkinModelInterface.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "datamodel/controls/ActionControl.h"
#include "datamodel/guiwidgets/ActionButtonUserControl.h"
#include "datamodel/guiwidgets/ButtonUserControl.h"
#include "datamodel/guiwidgets/DropDownListButtonAction.h"
#include "datamodel/guiwidgets/ParamFilmStripGraphics.h"
#include "datamodel/guiwidgets/ParamKnobControls.h"
#include "datamodel/guiwidgets/SkinParamDropDownUserControl.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/SharedImageResource.h"
#include "gui/lightwidgets/LightWidgetInterfaces.h"

#include <algorithm>

namespace Tovik::AppEngine {

int ReadResetModifierKey(const ElementAttributes& attributes) {
    return attributes.HasAttributeValue("reset_modifier_key", "ctrl") ? kResetControlKey
                                                                      : kResetAltKey;
}

bool ReadReverseMouseWheel(const ElementAttributes& attributes) {
    return attributes.HasAttributeValue("reverse_mouse_wheel", "true");
}

int ReadWheelEndCaptureDelay(const ElementAttributes& attributes) {
    return attributes.GetIntAttribute("mouse_wheel_end_capture_delay_ms", 200);
}

int ReadImageOrientation(const ElementAttributes& attributes) {
    return attributes.HasAttributeValue("image_orientation", "horizontal") ? 0 : 1;
}

int ReadImagesCount(CSkinUIElementsHandler& handler, const ElementAttributes& attributes) {
    // The numbers are the default 2 and the lower bound 1. A count of 0 would leave no frame to
    // take a size from.
    return ReadBoundedInt(handler.GetMessageLog(), attributes, "images_count", 2, 1,
                          DataModel::GUIWidgets::CParamFilmStripGraphics::kMaxImagesCount);
}

int ReadPixelRange(const CSkinUIElementsHandler& handler, const ElementAttributes& attributes,
                   const char* name) {
    // A negative range would reverse drags: it counts as none given, as 0 does.
    const int range = attributes.GetIntAttribute(name, -1);
    // Tested before scaling, so a missing attribute (-1), a negative value and 0 all end here.
    if (range <= 0)
        return 0;
    // The result can still be 0 when a small range meets a small scale, so callers must test it
    // before use.
    return ScaleSkinLength(range, handler.GetScale());
}

void ApplyKnobMouseSettings(CSkinUIElementsHandler& handler,
                            DataModel::GUIWidgets::CParamKnobMouseControl& mouse,
                            DataModel::GUIWidgets::CParamKnobKeyboardControl& keys,
                            const ElementAttributes& attributes, bool pixelRange) {
    // On unless the skin turns it off, and given to both controls so that mouse and keyboard
    // agree.
    const bool fineEdit = !attributes.IsAttributeFalse("fine_edit_dialog_enabled");
    mouse.SetFineEditDialogEnabled(fineEdit);
    keys.SetFineEditDialogEnabled(fineEdit);
    if (pixelRange) {
        // A range of 0 skips both setters and each control keeps its own range. Otherwise both get
        // the same scaled value: 200 at a scale of 2 gives 400 to each.
        if (const int pixels = ReadPixelRange(handler, attributes, "pixel_range")) {
            mouse.SetPixelRange(pixels);
            keys.SetPixelRange(pixels);
        }
    }
    mouse.SetResetModifierKey(ReadResetModifierKey(attributes));
    mouse.SetReverseMouseWheel(ReadReverseMouseWheel(attributes));
    mouse.SetWheelEndCaptureDelay(ReadWheelEndCaptureDelay(attributes));
}

bool ExposeDefaultKeys(CSkinUIElementsHandler& handler, Core::IEnable& keys,
                       const ElementAttributes& attributes) {
    // The prefix is completed to "default_keys_enabled", for the attribute as well as for the
    // published name.
    return handler.GetModelLoader().ExposeEnabled(keys, attributes, "default_keys_");
}

System::ITimerProvider* GetSkinTimers(CSkinUIElementsHandler& handler) {
    return handler.GetHost().GetModel().GetTimerProvider();
}

void LoadStateImages(CSkinUIElementsHandler& handler, const ElementAttributes& attributes,
                     const char* base, const char* middle, const SStateImage* states,
                     std::size_t count, const StateImageSink& sink) {
    // Each state is looked up on its own, in table order, and a miss does not end the loop: a skin
    // with only "image" and "image_pushed" delivers states 1 and 4.
    for (std::size_t i = 0; i < count; ++i) {
        const SStateImage& state = states[i];
        const char* parts[3] = {base, middle, state.suffix};
        CSkinParser::NameParts names;
        int used = 0;
        // Counts the parts that are present, since the name array is sized before it is filled.
        // "image", null, "_hover" gives 2; "image", "_selected", "_hover" gives 3; the normal
        // state without a middle part gives 1.
        for (const char* part : parts)
            used += part ? 1 : 0;
        names.SetSize(used, false);
        int at = 0;
        for (const char* part : parts)
            if (part)
                names[at++] = part;
        // Reset for each state, so an image or mask from the previous state cannot be delivered
        // twice.
        Graphics::ISharedImageResource* image = nullptr;
        Graphics::I2DDrawer* mouseMask = nullptr;
        handler.LoadImageAttribute(attributes, names, image, mouseMask);
        // Ownership splits here: with an image, the sink takes both pointers and must dispose of a
        // mask it does not use; without one, the sink is not called and a stray mask is freed on
        // the spot.
        if (image)
            sink(state.index, image, mouseMask);
        else
            delete mouseMask;
    }
}

bool FinishPushableWidget(CSkinUIElementsHandler& handler, GUI::ILightWidget* widget,
                          DataModel::GUIWidgets::CPushableWidgetState& state,
                          const ElementAttributes& attributes, bool sizeFromAttributes) {
    // Stored first so that the insertion below is the left operand and runs even when publishing
    // failed; otherwise the new widget would never be handed over.
    const bool pushed = handler.ExposePushedState(state, attributes);
    return handler.InsertWidget(widget, attributes, true, sizeFromAttributes, false, false, true) &&
           pushed;
}

bool ExposeButtonLoop(CSkinUIElementsHandler& handler,
                      DataModel::GUIWidgets::CButtonUserControl& button,
                      const ElementAttributes& attributes) {
    CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
    const char* exposed = publisher.GetExposedName("loop");
    // A skin that does not refer to the property is the normal case, not a failure, so the
    // caller's result stays good.
    if (!exposed)
        return true;
    // Copied so that the name stays valid whatever the publisher does with its own text in the
    // calls before AddParam.
    const std::string name = exposed;
    // A switch described as a number from 0 to 1, together with the button's present setting, so
    // the caller must have applied the "loop" attribute already.
    DataModel::Objects::CParamInfo info(0, 0, 1, button.GetLoop() ? 1 : 0, "Loop");
    // The texts follow the order of the values: 0 reads "false" and 1 reads "true".
    info.SetValueToText(new DataModel::Objects::CEnumToText("false;true", 0), true);
    // Must come before the wrapper is built, because the wrapper is given info. The outcome is
    // kept aside so that the property is added even if an attribute was bad.
    const bool completed = publisher.ApplyInfoAttributes(info, "loop");
    return publisher.AddParam(
               name.c_str(), NewCaptureValueWrapper<bool>(
                                 &button, info, &DataModel::GUIWidgets::CButtonUserControl::GetLoop,
                                 &DataModel::GUIWidgets::CButtonUserControl::SetLoop)) &&
           completed;
}

bool ApplyParamMenuButton(CSkinUIElementsHandler& handler,
                          DataModel::GUIWidgets::CDropDownListButtonAction& menu,
                          DataModel::GUIWidgets::CSkinParamDropDownUserControl& input,
                          const ElementAttributes& attributes) {
    handler.ConnectParamControl("param_id", menu.GetParamControl(), attributes, nullptr);
    bool result = true;
    // Without this attribute the display configuration is left untouched. With it, the "display_"
    // attributes are applied first and the connection is queued after them.
    if (attributes.GetAttribute("display_param_info_id")) {
        result = handler.ApplyParamViewerConfig(menu.GetDisplayConfig(), attributes, "display_", 0);
        handler.ConnectParamViewerConfig(menu.GetDisplayConfig(), attributes, "display_");
    }
    // Keeps an earlier failure in result but still reads the text settings, because the call is
    // the left operand.
    result = handler.GetModelLoader().ReadParamDataToText(menu.GetTextViewer().GetConverter(),
                                                          attributes, nullptr) &&
             result;
    input.SetReverseMouseWheel(ReadReverseMouseWheel(attributes));
    input.SetWheelEndCaptureDelay(ReadWheelEndCaptureDelay(attributes));
    return handler.ApplyParamControlAttributes(menu.GetParamControl(), attributes, nullptr, 0) &&
           result;
}

void ConnectActionButton(CSkinUIElementsHandler& handler,
                         DataModel::Controls::CActionControl& action,
                         DataModel::Controls::CActionControl& rightClickAction,
                         DataModel::GUIWidgets::CActionButtonUserControl& input,
                         const ElementAttributes& attributes) {
    // Without an action the button stays unconnected and nothing is reported.
    if (attributes.GetAttribute("action") || attributes.GetAttribute("action_id"))
        handler.ConnectActionControl("action_id", action, attributes, nullptr);
    // Tested apart from the main action, so a button may have either action, both or neither.
    if (attributes.GetAttribute("right_click_action_id"))
        handler.ConnectActionControl("right_click_action_id", rightClickAction, attributes,
                                     nullptr);
    // Off when the attribute is missing.
    input.SetExecuteOnMouseDown(attributes.IsAttributeTrue("execute_on_mouse_down"));
}

void FinishActionButton(CSkinUIElementsHandler& handler, GUI::ILightWidget& button,
                        DataModel::Controls::CActionControl& action) {
    // Copies the action's state once, at this moment; this line does not make the button follow
    // later changes.
    button.SetEnabled(action.IsEnabled());
    handler.GetHost().AddCaptureSource(&action);
}

} // namespace Tovik::AppEngine
