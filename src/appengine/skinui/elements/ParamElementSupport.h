#pragma once

#include "appengine/skin/reader/SkinParser.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"

#include <cstddef>
#include <functional>
#include <string>

namespace Tovik::Core {
template <class T>
class TIConstValue;
} // namespace Tovik::Core

namespace Tovik::System {
class ITimerProvider;
} // namespace Tovik::System

namespace Tovik::DataModel::Controls {
class CActionControl;
} // namespace Tovik::DataModel::Controls

namespace Tovik::DataModel::GUIWidgets {
class CActionButtonUserControl;
class CButtonUserControl;
class CDropDownListButtonAction;
class CSkinParamDropDownUserControl;
class CParamKnobKeyboardControl;
class CParamKnobMouseControl;
} // namespace Tovik::DataModel::GUIWidgets

// What the elements of the parameter widgets (knobs, sliders, buttons, menus, meters, pads)
// read alike. Pure readers of the element's attributes apart from the image loading, which goes
// through the handler's image lookup. GUI thread of the skin.
namespace Tovik::AppEngine {

using ElementAttributes = CSkinUIElementsHandler::Attributes;

// An attribute or property name for one axis or part: the prefix (null: none) and the name.
inline std::string PrefixedName(const char* prefix, const char* name) {
    return std::string(prefix ? prefix : "") + name;
}

// The modifier-key codes of mouse events that a reset click may need.
inline constexpr int kResetAltKey = 0;
inline constexpr int kResetControlKey = 3;

// "reset_modifier_key": only "ctrl", byte for byte, selects Control; anything else Alt.
int ReadResetModifierKey(const ElementAttributes& attributes);
// "reverse_mouse_wheel": only the exact text "true" reverses the wheel.
bool ReadReverseMouseWheel(const ElementAttributes& attributes);
// "mouse_wheel_end_capture_delay_ms", 200 by default.
int ReadWheelEndCaptureDelay(const ElementAttributes& attributes);
// Frames side by side ("image_orientation" "horizontal": 0), else stacked (1).
int ReadImageOrientation(const ElementAttributes& attributes);
// "images_count": at least one frame, at most the film strip's bound (with a warning); text
// without a leading number gives 2.
int ReadImagesCount(CSkinUIElementsHandler& handler, const ElementAttributes& attributes);
// A pixel range attribute scaled by the element's scale; 0 when the widget keeps its own
// (a negative range, which would reverse drags, and also 0 or a range that scales to 0, which a
// drag would divide by).
int ReadPixelRange(const CSkinUIElementsHandler& handler, const ElementAttributes& attributes,
                   const char* name);

// The fine-edit dialog switch, the reset key and the wheel settings of knobs and sliders; the
// pixel range when the element gives one.
void ApplyKnobMouseSettings(CSkinUIElementsHandler& handler,
                            DataModel::GUIWidgets::CParamKnobMouseControl& mouse,
                            DataModel::GUIWidgets::CParamKnobKeyboardControl& keys,
                            const ElementAttributes& attributes, bool pixelRange);

// "default_keys_enabled" switches the widget's default keys; "<id>.default_keys_enabled" when
// referred.
bool ExposeDefaultKeys(CSkinUIElementsHandler& handler, Core::IEnable& keys,
                       const ElementAttributes& attributes);

// The skin model's timers, which time the wheel gestures.
System::ITimerProvider* GetSkinTimers(CSkinUIElementsHandler& handler);

// One image state of a widget part: the suffix after the base name (null: the base alone) and
// the state index (0 disabled, 1 normal, 2 focus, 3 hover, 4 pushed).
struct SStateImage {
    const char* suffix;
    int index;
};
inline constexpr SStateImage kFiveStateImages[] = {
    {nullptr, 1}, {"_disabled", 0}, {"_hover", 3}, {"_focus", 2}, {"_pushed", 4}};
inline constexpr SStateImage kFourStateImages[] = {
    {nullptr, 1}, {"_disabled", 0}, {"_hover", 3}, {"_focus", 2}};
inline constexpr SStateImage kTwoStateImages[] = {{nullptr, 1}, {"_disabled", 0}};

// Receives each image found (owned by the receiver) with its mouse mask (may be null).
using StateImageSink =
    std::function<void(int index, Graphics::ISharedImageResource*, Graphics::I2DDrawer*)>;
// The images of base (and a middle part, may be null: "image" "_selected" "_hover") for each
// state; a state without an image is left alone.
void LoadStateImages(CSkinUIElementsHandler& handler, const ElementAttributes& attributes,
                     const char* base, const char* middle, const SStateImage* states,
                     std::size_t count, const StateImageSink& sink);
template <std::size_t N>
void LoadStateImages(CSkinUIElementsHandler& handler, const ElementAttributes& attributes,
                     const char* base, const char* middle, const SStateImage (&states)[N],
                     const StateImageSink& sink) {
    LoadStateImages(handler, attributes, base, middle, states, N, sink);
}

// The end of an editable widget's begin: "<id>.pushed", then the insertion, mouse sensitive by
// default. sizeFromAttributes: an explicit "width" or "height" fixes the cell's side (the
// invisible widgets and the pads); otherwise the cell keeps its automatic size.
bool FinishPushableWidget(CSkinUIElementsHandler& handler, GUI::ILightWidget* widget,
                          DataModel::GUIWidgets::CPushableWidgetState& state,
                          const ElementAttributes& attributes, bool sizeFromAttributes);

// "<id>.loop" when referred (after "<id>.pushed"): reading gives the button's loop setting,
// writing sets it.
bool ExposeButtonLoop(CSkinUIElementsHandler& handler,
                      DataModel::GUIWidgets::CButtonUserControl& button,
                      const ElementAttributes& attributes);

// A menu button's connections and settings: "param_id"; with "display_param_info_id" the display
// configuration takes the "display_" viewer attributes and follows that information; the
// value-text attributes of the labels; the wheel; the parameter-control attributes.
bool ApplyParamMenuButton(CSkinUIElementsHandler& handler,
                          DataModel::GUIWidgets::CDropDownListButtonAction& menu,
                          DataModel::GUIWidgets::CSkinParamDropDownUserControl& input,
                          const ElementAttributes& attributes);

// An action button's connections ("action", else "action_id", when either is given;
// "right_click_action_id" when given) and "execute_on_mouse_down".
void ConnectActionButton(CSkinUIElementsHandler& handler,
                         DataModel::Controls::CActionControl& action,
                         DataModel::Controls::CActionControl& rightClickAction,
                         DataModel::GUIWidgets::CActionButtonUserControl& input,
                         const ElementAttributes& attributes);
// After the insertion: the button starts as enabled as its action, whose gestures become the
// skin's.
void FinishActionButton(CSkinUIElementsHandler& handler, GUI::ILightWidget& button,
                        DataModel::Controls::CActionControl& action);

// A tip text (owned from here on) for the current container: one more area of the container's
// tooltip ("shared" not false), else a new tooltip ("tip_style" exactly "balloon" for the
// balloon style) that the following tips of the container join.
void AttachTooltipText(CSkinUIElementsHandler& handler, const ElementAttributes& attributes,
                       Core::TIConstValue<const char*>* text);

} // namespace Tovik::AppEngine
