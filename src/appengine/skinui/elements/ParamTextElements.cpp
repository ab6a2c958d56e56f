/*
 * Turns parsed skin elements into text widgets, native controls and tooltips bound to a parameter
 * or an action. A Start function typically pushes the element's style, creates its object,
 * connects it through the id attribute, applies the remaining attributes and inserts it. The
 * steps' results are folded into one bool, so a failed step makes the function return false
 * without stopping the later ones. AttachTooltipText is shared with the plain TOOLTIP element and
 * decides between reusing the handler's current tooltip and making a new one. A static object
 * registers the functions under their element names during static initialisation.
 */
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/publish/ExposeColorAndFont.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "core/text/Color.h"
#include "datamodel/controls/ParamTextViewer.h"
#include "datamodel/guiwidgets/GUIParamTextControl.h"
#include "datamodel/guiwidgets/GUIParamTextWidget.h"
#include "datamodel/guiwidgets/GUISysActionButton.h"
#include "datamodel/guiwidgets/GUISysEditBoxes.h"
#include "datamodel/guiwidgets/GUISysParamCheckBox.h"
#include "datamodel/guiwidgets/GUISysParamDropDownList.h"
#include "datamodel/guiwidgets/TextControlGraphics.h"
#include "gui/DefaultButtonManager.h"
#include "gui/WidgetInterfaces.h"
#include "gui/controls/Tooltip.h"

#include <cstring>

// The elements that show a parameter as text or bind it (or an action) to a native control:
// PARAM_TEXT, PARAM_TEXT_CONTROL, PARAM_TEXT_EDIT_BOX, PARAM_TOOLTIP, SYSTEM_PARAM_CHECKBOX,
// SYSTEM_PARAM_DROPDOWN_LIST and SYSTEM_ACTION_BUTTON.

namespace Tovik::AppEngine {

using namespace DataModel::GUIWidgets;

namespace {

using Attributes = ElementAttributes;

// The attributes that say how a value is written go to the converter of an already created viewer
// or control, so text, edit box, tooltip and drop-down list understand the same ones.
bool ReadValueTexts(CSkinUIElementsHandler& handler, DataModel::Objects::CParamDataToText& text,
                    const Attributes& attributes) {
    return handler.GetModelLoader().ReadParamDataToText(text, attributes, nullptr);
}

// A native control takes the common widget attributes (visibility, enabled state, opacity, their
// publication...) and its size, and is laid out where its cell lies like any other widget.
bool InsertSystemControl(CSkinUIElementsHandler& handler, GUI::IWidget& control,
                         const Attributes& attributes) {
    // The result is kept aside so that insertion still runs when an attribute was refused; testing
    // it first would short-circuit and leave the control out of the layout.
    const bool applied = handler.ApplyNativeWidgetAttributes(control, attributes, true);
    handler.ApplySystemWidgetSize(control, attributes);
    return handler.InsertSystemWidget(&control, attributes, false, true, true, true, true) &&
           applied;
}

bool StartParamText(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* text = new CGUIParamTextWidget();
    handler.ConnectParamTextViewer("param_id", text->GetViewer(), attributes, nullptr);
    bool result = handler.ApplyTextDrawerAttributes(text->GetDrawer(), attributes);
    // The call stands to the left of && so that it runs even when an earlier step failed; the same
    // order is kept wherever results are combined here.
    result = ReadValueTexts(handler, text->GetViewer().GetConverter(), attributes) && result;
    // Both flags go through ApplyTextSizeAttributes and then on to InsertWidget, so the sizing has
    // to come before the insertion.
    bool width = false;
    bool height = false;
    result =
        handler.ApplyTextSizeAttributes(text->GetDrawer(), attributes, width, height) && result;
    // A text only shows: the widgets beneath it keep the clicks unless the skin says otherwise.
    return handler.InsertWidget(text, attributes, false, false, width, height, true) && result;
}

// The normal state takes the element's text colour; each other state defaults to the one
// before it in this order.
void ApplyStateTextColors(CSkinUIElementsHandler& handler, CTextControlGraphics& graphics,
                          const Attributes& attributes) {
    // One row per state: the state to set, the attribute that names its colour, and the state
    // whose colour is read back when the attribute is missing.
    struct SStateColor {
        int state;
        const char* name;
        int fallback;
    };
    // Row order matters, because a fallback must already have its final colour when it is read.
    // With only text_color_hover given, state 3 takes it, state 2 copies it from 3 and state 4
    // copies it from 2, while state 0 keeps the colour of state 1.
    static constexpr SStateColor kColors[] = {{0, "text_color_disabled", 1},
                                              {3, "text_color_hover", 1},
                                              {2, "text_color_focus", 3},
                                              {4, "text_color_pushed", 2}};
    // Has to be set before the loop: states 0 and 3 read it back as their default.
    graphics.SetStateTextColor(1, ToDrawColor(handler.GetCurrentColor()));
    for (const SStateColor& color : kColors)
        graphics.SetStateTextColor(
            color.state,
            attributes.GetColorAttribute(color.name, graphics.GetStateTextColor(color.fallback)));
}

bool StartParamTextControl(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* text = new CGUIParamTextControl(nullptr, GetSkinTimers(handler));
    // The same param_id is connected twice, once to the control that changes the parameter and
    // once to the viewer that shows its value as text.
    handler.ConnectParamControl("param_id", text->GetParamControl(), attributes, nullptr);
    handler.ConnectParamTextViewer("param_id", text->GetViewer(), attributes, nullptr);
    Graphics::CTextDrawer& drawer = text->GetTextGraphics().GetDrawer();
    bool result = handler.ApplyTextDrawerAttributes(drawer, attributes);
    result = ReadValueTexts(handler, text->GetViewer().GetConverter(), attributes) && result;
    ApplyKnobMouseSettings(handler, text->GetMouseControl(), text->GetKeyboardControl(), attributes,
                           true);
    // Depends on the style pushed at the top, since the handler's current colour becomes that of
    // the normal state.
    ApplyStateTextColors(handler, text->GetTextGraphics(), attributes);
    text->SetHorizontal(attributes.HasAttributeValue("orientation", "horizontal"));
    result = handler.ApplyParamControlAttributes(text->GetParamControl(), attributes, nullptr, 0) &&
             result;
    result = ExposeDefaultKeys(handler, text->GetKeyboardControl(), attributes) && result;
    bool width = false;
    bool height = false;
    result = handler.ApplyTextSizeAttributes(drawer, attributes, width, height) && result;
    result = handler.ExposePushedState(text->GetWidgetState(), attributes) && result;
    // The first flag is true where PARAM_TEXT passes false, because this text takes the mouse
    // itself to change the value.
    return handler.InsertWidget(text, attributes, true, false, width, height, true) && result;
}

bool StartParamTextEditBox(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* box = new CGUISysParamTextEditBox();
    handler.ConnectParamTextControl("param_id", box->GetParamTextControl(), attributes, nullptr);
    bool result = ReadValueTexts(handler, box->GetParamTextControl().GetConverter(), attributes);
    result = handler.ApplySystemTextBoxAttributes(*box, attributes) && result;
    handler.GetHost().AddCaptureSource(&box->GetParamTextControl());
    return result;
}

// Pushes no style and inserts no widget: the viewer serves purely as the text source of a tooltip.
// If reading the value texts fails, the tooltip is still attached and the failure is only reported
// through the return value.
bool StartParamTooltip(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    auto* viewer = new DataModel::Controls::CParamTextViewer();
    handler.ConnectParamTextViewer("param_id", *viewer, attributes, nullptr);
    const bool result = ReadValueTexts(handler, viewer->GetConverter(), attributes);
    AttachTooltipText(handler, attributes, viewer);
    return result;
}

bool StartSystemParamCheckBox(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* box = new CGUISysParamCheckBox();
    handler.ConnectParamControl("param_id", box->GetParamControl(), attributes, nullptr);
    bool result =
        handler.ApplyParamControlAttributes(box->GetParamControl(), attributes, nullptr, 0);
    box->SetPushLike(attributes.IsAttributeTrue("button_style"));
    // There is no text drawer to configure on a native control, so the font of the style pushed
    // above is handed over directly.
    box->SetFont(handler.GetCurrentStyle().font);
    return InsertSystemControl(handler, *box, attributes) && result;
}

bool StartSystemParamDropDownList(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* list = new CGUISysParamDropDownList();
    handler.ConnectParamControl("param_id", list->GetParamControl(), attributes, nullptr);
    // The list needs both connections: the control sets the parameter, and the viewer carries the
    // converter that receives the value text attributes below.
    handler.ConnectParamTextViewer("param_id", list->GetTextViewer(), attributes, nullptr);
    bool result =
        handler.ApplyParamControlAttributes(list->GetParamControl(), attributes, nullptr, 0);
    result = ReadValueTexts(handler, list->GetTextViewer().GetConverter(), attributes) && result;
    list->SetFont(handler.GetCurrentStyle().font);
    result = InsertSystemControl(handler, *list, attributes) && result;
    return handler.GetModelLoader().ExposeFont(handler.GetScale(), attributes.GetAttribute("id"),
                                               attributes, list) &&
           result;
}

bool StartSystemActionButton(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* button = new CGUISysActionButton();
    handler.ConnectActionControl("action_id", button->GetActionControl(), attributes, nullptr);
    const bool isDefault = attributes.IsAttributeTrue("default_button");
    // With a window, its manager is told of the button whether or not it is the default one, and
    // is then asked to make it the default if the skin wants that. Without a window there is no
    // manager, so the button can only mark itself.
    if (GUI::IWindow* window = handler.GetCurrentWindow()) {
        GUI::CDefaultButtonManager& manager = window->GetDefaultButtonManager();
        manager.AddButton(button);
        if (isDefault)
            manager.SetDefaultButton(button);
    } else if (isDefault) {
        button->SetDefault(true);
    }
    button->SetFont(handler.GetCurrentStyle().font);
    bool result = InsertSystemControl(handler, *button, attributes);
    // Comes after InsertSystemControl, which applies the skin's enabled state among the common
    // widget attributes; set last, the action's own state is the one that stays.
    button->SetEnabled(button->GetActionControl().IsEnabled());
    handler.GetHost().AddCaptureSource(&button->GetActionControl());
    return handler.GetModelLoader().ExposeFont(handler.GetScale(), attributes.GetAttribute("id"),
                                               attributes, button) &&
           result;
}

struct CParamTextElementsRegistration {
    CParamTextElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("PARAM_TEXT", StartParamText);
        CSkinUIElementsHandler::RegisterElement("PARAM_TEXT_CONTROL", StartParamTextControl);
        CSkinUIElementsHandler::RegisterElement("PARAM_TEXT_EDIT_BOX", StartParamTextEditBox);
        CSkinUIElementsHandler::RegisterElement("PARAM_TOOLTIP", StartParamTooltip);
        CSkinUIElementsHandler::RegisterElement("SYSTEM_PARAM_CHECKBOX", StartSystemParamCheckBox);
        CSkinUIElementsHandler::RegisterElement("SYSTEM_PARAM_DROPDOWN_LIST",
                                                StartSystemParamDropDownList);
        CSkinUIElementsHandler::RegisterElement("SYSTEM_ACTION_BUTTON", StartSystemActionButton);
    }
};
// Constructing this object is what makes the element names known to the handler; the Start
// functions have no other caller here.
const CParamTextElementsRegistration g_paramTextElementsRegistration;

} // namespace

// Stands outside the unnamed namespace because the TOOLTIP element in another source file calls it
// as well. The text source is passed as a constant value interface, so a parameter viewer, a
// string viewer and a fixed text are treated alike.
void AttachTooltipText(CSkinUIElementsHandler& handler, const ElementAttributes& attributes,
                       Core::TIConstValue<const char*>* text) {
    const char* style = attributes.GetAttribute("tip_style");
    // A missing style, or one other than "balloon", gives the standard look. The null test must
    // come first, as strcmp does not accept a null pointer.
    const bool balloon = style && std::strcmp(style, "balloon") == 0;
    GUI::Widgets::CTooltipBase* current = handler.GetCurrentTooltip();
    // The light parent is preferred; the native widget serves as host only when there is no light
    // one.
    GUI::IWidgetBase* host = handler.GetCurrentLightParent();
    if (!host)
        host = handler.GetCurrentNativeWidget();
    // Sharing needs an existing tooltip, a host to attach the text to, and no shared="false". A
    // text added this way uses the tooltip as it already is, so tip_style and the other tooltip
    // attributes take effect only on the path that creates a new one.
    if (current && host && !attributes.IsAttributeFalse("shared")) {
        current->AddTool(*host, text, true);
        return;
    }
    auto* tooltip = new GUI::Widgets::CTooltipBase(text,
                                                   balloon ? GUI::Widgets::CTooltipBase::kBalloon
                                                           : GUI::Widgets::CTooltipBase::kStandard,
                                                   true);
    handler.GetHost().AddWindow(tooltip);
    handler.ApplyTooltipAttributes(*tooltip, attributes);
    // Opened with the skin's windows: only then has its container a system window.
    handler.AddOpenChildCommand(tooltip);
    // The new tooltip becomes the current one, so a later call with a host can add its text here
    // instead of creating another window.
    handler.SetCurrentTooltip(tooltip);
}

} // namespace Tovik::AppEngine
