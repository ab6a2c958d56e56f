/*
 * Builds the widgets behind invisible controls, which react to the user without painting. Start
 * functions push the element's style, create the widget, connect it to its parameter or action,
 * size its empty graphics and expose its default keys. Most then leave the pushed state and the
 * insertion to FinishPushableWidget, while the parameter button does both itself because it also
 * exposes its loop setting. Results are joined so that a failure is returned without skipping the
 * remaining steps.
 */
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "datamodel/guiwidgets/GUIInvisibleActionButtons.h"
#include "datamodel/guiwidgets/GUIInvisibleParamButtons.h"
#include "datamodel/guiwidgets/GUIInvisibleParamKnobs.h"

// The hit zones that edit a parameter or run an action over other drawing: INVISIBLE_PARAM_KNOB,
// INVISIBLE_PARAM_BUTTON, INVISIBLE_PARAM_TOGGLE_SWITCH, INVISIBLE_PARAM_MENU_BUTTON and
// INVISIBLE_ACTION_BUTTON. They draw nothing; "width" and "height" size the zone and, when
// given, fix the sides of its layout cell.

namespace Tovik::AppEngine {

using namespace DataModel::GUIWidgets;

namespace {

using Attributes = ElementAttributes;

// The connection is queued before the control's attributes are applied, and insertion comes last,
// once the knob is set up.
bool StartInvisibleParamKnob(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* knob = new CGUIInvisibleParamKnob(nullptr, GetSkinTimers(handler));
    handler.ConnectParamControl("param_id", knob->GetParamControl(), attributes, nullptr);
    ApplyKnobMouseSettings(handler, knob->GetMouseControl(), knob->GetKeyboardControl(), attributes,
                           false);
    knob->SetHorizontal(attributes.HasAttributeValue("orientation", "horizontal"));
    bool result = handler.ApplyGraphicsSize(knob->GetEmptyGraphics(), attributes);
    // Zero means there is no range to apply, so the knob then keeps the one it was built with.
    if (const int pixels = ReadPixelRange(handler, attributes, "pixel_range"))
        knob->SetPixelRange(pixels);
    result = handler.ApplyParamControlAttributes(knob->GetParamControl(), attributes, nullptr, 0) &&
             result;
    result = ExposeDefaultKeys(handler, knob->GetKeyboardControl(), attributes) && result;
    // The finishing call stands left of the && so that the knob is inserted even if an earlier
    // step failed.
    return FinishPushableWidget(handler, knob, knob->GetWidgetState(), attributes, true) && result;
}

bool StartInvisibleParamButton(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* button = new CGUIInvisibleParamButton();
    handler.ConnectParamControl("param_id", button->GetParamControl(), attributes, nullptr);
    // Looping is on unless the attribute says false, so leaving "loop" out gives a looping button.
    button->SetLoop(!attributes.IsAttributeFalse("loop"));
    bool result = handler.ApplyGraphicsSize(button->GetEmptyGraphics(), attributes);
    result =
        handler.ApplyParamControlAttributes(button->GetParamControl(), attributes, nullptr, 0) &&
        result;
    result =
        ExposeDefaultKeys(handler, button->GetUserControl().GetDefaultKeys(), attributes) && result;
    // Both exposures run before the insertion and their outcomes are only joined in the return;
    // placed ahead of InsertWidget in that && chain, a failure would leave the button out of the
    // layout.
    const bool pushed = handler.ExposePushedState(button->GetWidgetState(), attributes);
    const bool loop = ExposeButtonLoop(handler, button->GetUserControl(), attributes);
    return handler.InsertWidget(button, attributes, true, true, false, false, true) && pushed &&
           loop && result;
}

// Follows the parameter button's steps without a loop setting, so the shared finishing call is
// enough.
bool StartInvisibleParamToggleSwitch(CSkinUIElementsHandler& handler,
                                     const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* toggle = new CGUIInvisibleParamToggleSwitch();
    handler.ConnectParamControl("param_id", toggle->GetParamControl(), attributes, nullptr);
    bool result = handler.ApplyGraphicsSize(toggle->GetEmptyGraphics(), attributes);
    result =
        handler.ApplyParamControlAttributes(toggle->GetParamControl(), attributes, nullptr, 0) &&
        result;
    result =
        ExposeDefaultKeys(handler, toggle->GetUserControl().GetDefaultKeys(), attributes) && result;
    return FinishPushableWidget(handler, toggle, toggle->GetWidgetState(), attributes, true) &&
           result;
}

bool StartInvisibleParamMenuButton(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* menu = new CGUIInvisibleParamDropDownList(nullptr, GetSkinTimers(handler));
    // Sets up the menu action and the drop-down control in one call, which is why no separate
    // ConnectParamControl appears here. Its result starts the chain that the later steps extend.
    bool result = ApplyParamMenuButton(handler, menu->GetMenuAction(), menu->GetDropDownControl(),
                                       attributes);
    result = handler.ApplyGraphicsSize(menu->GetEmptyGraphics(), attributes) && result;
    result = ExposeDefaultKeys(handler, menu->GetDropDownControl().GetDefaultKeys(), attributes) &&
             result;
    return FinishPushableWidget(handler, menu, menu->GetWidgetState(), attributes, true) && result;
}

bool StartInvisibleActionButton(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* button = new CGUIInvisibleActionButton();
    // Left and right clicks have separate action controls, both driven by the one user control
    // whose default keys are exposed below.
    ConnectActionButton(handler, button->GetActionControl(), button->GetRightClickActionControl(),
                        button->GetUserControl(), attributes);
    bool result = handler.ApplyGraphicsSize(button->GetEmptyGraphics(), attributes);
    result =
        ExposeDefaultKeys(handler, button->GetUserControl().GetDefaultKeys(), attributes) && result;
    result =
        FinishPushableWidget(handler, button, button->GetWidgetState(), attributes, true) && result;
    // Runs after the button has been inserted and whatever the result so far; it contributes
    // nothing to the returned value.
    FinishActionButton(handler, *button, button->GetActionControl());
    return result;
}

// Maps the five tags to their start functions; no end function is passed, so closing the element
// is left to the handler.
struct CInvisibleControlElementsRegistration {
    CInvisibleControlElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("INVISIBLE_PARAM_KNOB", StartInvisibleParamKnob);
        CSkinUIElementsHandler::RegisterElement("INVISIBLE_PARAM_BUTTON",
                                                StartInvisibleParamButton);
        CSkinUIElementsHandler::RegisterElement("INVISIBLE_PARAM_TOGGLE_SWITCH",
                                                StartInvisibleParamToggleSwitch);
        CSkinUIElementsHandler::RegisterElement("INVISIBLE_PARAM_MENU_BUTTON",
                                                StartInvisibleParamMenuButton);
        CSkinUIElementsHandler::RegisterElement("INVISIBLE_ACTION_BUTTON",
                                                StartInvisibleActionButton);
    }
};
// Constructed during static initialization, which is what performs the registration; no other code
// refers to it.
const CInvisibleControlElementsRegistration g_invisibleControlElementsRegistration;

} // namespace

} // namespace Tovik::AppEngine
