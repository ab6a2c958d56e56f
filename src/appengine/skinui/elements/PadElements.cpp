/*
 * Builds the multi-axis pad widgets of a skin and ties each of their parameter controls to an
 * attribute prefix. A Start function pushes the element style, creates the widget, lists its
 * controls in an axis table and runs that table through shared helpers that queue the connections
 * and apply the prefixed attributes. Each step is called before the earlier result is combined
 * with it, so a failure is reported without skipping the steps that follow. Handing the widget
 * over comes last, once it is fully configured. A static object registers the Start functions
 * under their element names.
 */
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "core/log/MessageLog.h"
#include "datamodel/guiwidgets/GUIInvisibleParamPad.h"
#include "datamodel/guiwidgets/ImageParamJoystick.h"
#include "datamodel/guiwidgets/MouseCoordinatesPad.h"
#include "datamodel/guiwidgets/ParamScratchPad.h"
#include "datamodel/guiwidgets/XYZoomSelector.h"
#include "datamodel/info/ParamInfo.h"
#include "graphics/drawing/Graphics2D.h"
#include "graphics/drawing/SharedImageResource.h"

#include <climits>
#include <string>

// The surfaces that drive two or three parameters at once: XYZ_PARAM_SCRATCH_PAD,
// XYZ_PARAM_CLICK_PAD, XYZ_IMAGE_PARAM_JOYSTICK, XY_PARAM_PAD and XY_ZOOM_SELECT_PAD. Each axis
// has its own control, named by the axis prefix ("x_param_id", "y_zoom_param_id", ...) and
// configured by the prefixed control attributes ("x_fine_ratio", "y_positions_count", ...).

namespace Tovik::AppEngine {

using namespace DataModel::GUIWidgets;
using DataModel::Controls::CParamControl;

namespace {

using Attributes = ElementAttributes;

// Pairs a prefix, trailing underscore included, with a control that belongs to the widget. The
// table holds references, so it must not outlive the widget; the Start functions keep it as a
// local.
struct SAxis {
    const char* prefix;
    CParamControl& control;
};

// Asks just whether the attribute is there. Whether the id leads to a parameter is not checked,
// since the connection is made later by a queued command.
bool Names(const Attributes& attributes, const char* prefix) {
    return attributes.GetAttribute(PrefixedName(prefix, "param_id").c_str()) != nullptr;
}

// Queues the connection of every named axis; with switches, a named axis publishes its enabled
// switch and an unnamed one is disabled.
bool ConnectAxes(CSkinUIElementsHandler& handler, const Attributes& attributes, const SAxis* axes,
                 int count, bool switches) {
    // In the loop the publishing call stands to the left of &&, so one axis that fails to publish
    // does not keep the next ones from being handled.
    bool result = true;
    for (int i = 0; i < count; ++i) {
        const SAxis& axis = axes[i];
        if (Names(attributes, axis.prefix)) {
            handler.ConnectParamControl("param_id", axis.control, attributes, axis.prefix);
            if (switches)
                result =
                    handler.GetModelLoader().ExposeEnabled(axis.control, attributes, axis.prefix) &&
                    result;
        } else if (switches) {
            // With switches on and just x_param_id written, x publishes its switch while y and z
            // end up here and are turned off.
            axis.control.SetEnabled(false);
        }
    }
    return result;
}

// The 0 passed as the minimum means that a control keeps its own positions count unless the skin
// writes the prefixed positions_count.
bool ApplyAxesAttributes(CSkinUIElementsHandler& handler, const Attributes& attributes,
                         const SAxis* axes, int count) {
    bool result = true;
    for (int i = 0; i < count; ++i)
        result =
            handler.ApplyParamControlAttributes(axes[i].control, attributes, axes[i].prefix, 0) &&
            result;
    return result;
}

// An element that names none of its axes is still built, with a warning.
void WarnWhenUnconnected(CSkinUIElementsHandler& handler, const Attributes& attributes,
                         const SAxis* axes, int count, const char* text) {
    // One named axis is enough to stay silent, whichever it is.
    for (int i = 0; i < count; ++i)
        if (Names(attributes, axes[i].prefix))
            return;
    if (Core::IMessageLog* log = handler.GetMessageLog()) {
        // The prefix may be null, and constructing a std::string from null is undefined, so an
        // empty text takes its place.
        const char* prefix = handler.GetParser().GetMessagePrefix();
        log->LogMessage(1, (std::string(prefix ? prefix : "") + text).c_str(), 0);
    }
}

// The steps of the three-axis pads after their axes: z handling off without a z parameter,
// mouse settings, default keys, the warning and the prefixed control attributes of each axis.
template <class TPad>
bool ApplyThreeAxisSettings(CSkinUIElementsHandler& handler, const Attributes& attributes,
                            const SAxis (&axes)[3], TPad& pad) {
    // The z axis is reached through its fine-edit dialog (the wheel steps a parameter only when
    // one is connected).
    if (!Names(attributes, "z_"))
        pad.SetFineEditDialogEnabled(false);
    // TPad can be any widget that offers these two controls and the fine-edit switch; the three
    // pads that use this template share no base class here that would provide them.
    auto& mouse = pad.GetMouseControl();
    Core::IEnable& keys = pad.GetKeyboardControl();
    mouse.SetResetModifierKey(ReadResetModifierKey(attributes));
    mouse.SetReverseMouseWheel(ReadReverseMouseWheel(attributes));
    mouse.SetWheelEndCaptureDelay(ReadWheelEndCaptureDelay(attributes));
    bool result = ExposeDefaultKeys(handler, keys, attributes);
    WarnWhenUnconnected(handler, attributes, axes, 3,
                        ", not connected to any parameter (x, y or z)");
    // The axes are configured even when exposing the default keys failed, because the call comes
    // before the && with the earlier result.
    return ApplyAxesAttributes(handler, attributes, axes, 3) && result;
}

// One axis's pixel range of a scratch pad as a published parameter: a written 0 would make a
// drag divide by zero, so it keeps the range the pad has.
class CScratchPadPixelRange {
public:
    // Axis 0 is x, 1 is y and any other value is z, in the getter and the setter alike. The object
    // refers to the pad without owning it, so the pad has to live as long as the published
    // property is used.
    CScratchPadPixelRange(CParamScratchPad& pad, int axis)
        : m_pad(pad)
        , m_axis(axis) {}
    int Get() const {
        return m_axis == 0 ? m_pad.GetXPixelRange()
                           : (m_axis == 1 ? m_pad.GetYPixelRange() : m_pad.GetZPixelRange());
    }
    void Set(int pixels) {
        if (pixels <= 0) // a negative range would reverse drags
            return;
        if (m_axis == 0)
            m_pad.SetXPixelRange(pixels);
        else if (m_axis == 1)
            m_pad.SetYPixelRange(pixels);
        else
            m_pad.SetZPixelRange(pixels);
    }

private:
    CParamScratchPad& m_pad;
    int m_axis;
};

// For each axis the written attribute is applied first and the property published second, so the
// published default is the range the pad really has by then.
bool ApplyScratchPadPixelRanges(CSkinUIElementsHandler& handler, CParamScratchPad& pad,
                                const Attributes& attributes) {
    const char* const prefixes[] = {"x_", "y_", "z_"};
    bool result = true;
    for (int axis = 0; axis < 3; ++axis) {
        const std::string name = PrefixedName(prefixes[axis], "pixel_range");
        CScratchPadPixelRange range(pad, axis);
        // A 0 from the reader leaves the pad's range alone; a negative number gets as far as Set
        // and is refused there.
        if (const int pixels = ReadPixelRange(handler, attributes, name.c_str()))
            range.Set(pixels);
        CPropertyPublisher publisher(handler.GetModelLoader(), attributes);
        const char* exposed = publisher.GetExposedName(name.c_str());
        // An axis whose range is not exposed is no failure: its attribute has already taken effect
        // and the loop goes on with the next axis.
        if (!exposed)
            continue;
        // Copied so that the later calls on the publisher cannot affect the name.
        const std::string fullName = exposed;
        // The published minimum is 0, yet a written 0 changes nothing: Set ignores it and Get goes
        // on returning the previous range.
        DataModel::Objects::CParamInfo info(1, 0, INT_MAX, range.Get(), fullName.c_str());
        bool published = publisher.ApplyParamInfoAttributes(info, name.c_str());
        // The wrapper calls this object long after the local one is gone, hence a copy on the
        // heap. It is handed to the model before AddParam, so it has an owner whether or not the
        // publishing succeeds.
        auto* property = new CScratchPadPixelRange(range);
        HandOverObject(publisher.GetModel(), property);
        published = publisher.AddParam(fullName.c_str(),
                                       NewCaptureValueWrapper<int>(property, info,
                                                                   &CScratchPadPixelRange::Get,
                                                                   &CScratchPadPixelRange::Set)) &&
                    published;
        result = published && result;
    }
    return result;
}

// Shared by the two pads that do not finish through FinishPushableWidget, so that both are
// inserted with the same flags.
bool InsertPad(CSkinUIElementsHandler& handler, GUI::ILightWidget* pad,
               const Attributes& attributes) {
    return handler.InsertWidget(pad, attributes, true, true, false, false, true);
}

bool StartScratchPad(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* pad = new CParamScratchPad(nullptr, nullptr, nullptr, GetSkinTimers(handler));
    const SAxis axes[] = {{"x_", pad->GetXParamControl()},
                          {"y_", pad->GetYParamControl()},
                          {"z_", pad->GetZParamControl()}};
    // Without switches an unnamed axis stays enabled and no enabled property is published, unlike
    // on the click pad and the joystick.
    bool result = ConnectAxes(handler, attributes, axes, 3, false);
    result = ApplyThreeAxisSettings(handler, attributes, axes, *pad) && result;
    result = ApplyScratchPadPixelRanges(handler, *pad, attributes) && result;
    result = handler.ApplyGraphicsSize(pad->GetGraphics(), attributes) && result;
    // The pad is handed over even if an earlier step failed; otherwise the new widget would be
    // left without a taker. The failure still reaches the caller through result.
    return FinishPushableWidget(handler, pad, pad->GetWidgetState(), attributes, true) && result;
}

bool StartClickPad(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* pad = new CGUIInvisibleParamPad(nullptr, nullptr, nullptr, GetSkinTimers(handler));
    const SAxis axes[] = {{"x_", pad->GetXParamControl()},
                          {"y_", pad->GetYParamControl()},
                          {"z_", pad->GetZParamControl()}};
    bool result = ConnectAxes(handler, attributes, axes, 3, true);
    result = ApplyThreeAxisSettings(handler, attributes, axes, *pad) && result;
    result = handler.ApplyGraphicsSize(pad->GetEmptyGraphics(), attributes) && result;
    // Takes no arguments, so it can work only from what the pad holds at this moment. Keep it
    // after the axis attributes and the graphics size.
    pad->UpdatePixelRanges();
    return FinishPushableWidget(handler, pad, pad->GetWidgetState(), attributes, true) && result;
}

bool StartJoystick(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* joystick = new CGUIImageParamJoystick(nullptr, nullptr, nullptr, GetSkinTimers(handler));
    const SAxis axes[] = {{"x_", joystick->GetXParamControl()},
                          {"y_", joystick->GetYParamControl()},
                          {"z_", joystick->GetZParamControl()}};
    bool result = ConnectAxes(handler, attributes, axes, 3, true);
    result = ApplyThreeAxisSettings(handler, attributes, axes, *joystick) && result;
    CImageJoystickGraphics& graphics = joystick->GetJoystickGraphics();
    // The callback runs once per loaded state image and stores it with its mouse mask under the
    // state's index. It captures the graphics by reference, which is valid because they belong to
    // the joystick.
    LoadStateImages(
        handler, attributes, "thumb_image", nullptr, kFiveStateImages,
        [&](int index, Graphics::ISharedImageResource* image, Graphics::I2DDrawer* mouseMask) {
            graphics.SetImage(index, image, mouseMask);
        });
    // The common margin is the fallback of both directions: margin 4 with h_margin 10 gives 10
    // horizontally and 4 vertically. Scaling comes after the choice, so a value is scaled once
    // wherever it came from.
    const int margin = attributes.GetIntAttribute("margin", 0);
    graphics.SetHorizontalMargin(
        ScaleSkinLength(attributes.GetIntAttribute("h_margin", margin), handler.GetScale()));
    graphics.SetVerticalMargin(
        ScaleSkinLength(attributes.GetIntAttribute("v_margin", margin), handler.GetScale()));
    // The thumb's size is in the image's pixels, which the lookup has already scaled.
    graphics.SetThumbSize(attributes.GetIntAttribute("thumb_width", -1),
                          attributes.GetIntAttribute("thumb_height", -1));
    result = handler.ApplyGraphicsSize(graphics, attributes) && result;
    return FinishPushableWidget(handler, joystick, joystick->GetWidgetState(), attributes, true) &&
           result;
}

bool StartMouseCoordinatesPad(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* pad = new CGUIParamMouseCoordinates();
    const SAxis axes[] = {{"x_", pad->GetXParamControl()}, {"y_", pad->GetYParamControl()}};
    bool result = ConnectAxes(handler, attributes, axes, 2, false);
    // Warns directly, because the shared three-axis step needs a table of exactly three axes and a
    // pad with mouse and keyboard controls.
    WarnWhenUnconnected(handler, attributes, axes, 2, ", not connected to any parameter (x or y)");
    result = ApplyAxesAttributes(handler, attributes, axes, 2) && result;
    result = handler.ApplyGraphicsSize(pad->GetGraphics(), attributes) && result;
    return InsertPad(handler, pad, attributes) && result;
}

bool StartZoomSelectPad(CSkinUIElementsHandler& handler, const Attributes& attributes) {
    handler.PushElementStyle(attributes, false);
    auto* selector = new CGUIXYZoomSelector();
    // Mind the similar names: "x_zoom_param_id" names the parameter of the x zoom control, while
    // "x_zoom" is the x control's own viewer zoom, read under the prefix "x_". The same goes for
    // the offsets and for y.
    const SAxis axes[] = {{"x_", selector->GetXParamControl()},
                          {"y_", selector->GetYParamControl()},
                          {"x_zoom_", selector->GetXZoomParamControl()},
                          {"y_zoom_", selector->GetYZoomParamControl()},
                          {"x_offset_", selector->GetXOffsetParamControl()},
                          {"y_offset_", selector->GetYOffsetParamControl()}};
    // No warning follows here, so a selector that names none of its six axes is built silently.
    bool result = ConnectAxes(handler, attributes, axes, 6, false);
    selector->GetSelectorGraphics().GetRectangleGraphics().SetColor(
        attributes.GetColorAttribute("color", Core::CColor(255, 255, 255)));
    selector->GetMouseControl().SetResetModifierKey(ReadResetModifierKey(attributes));
    result = ApplyAxesAttributes(handler, attributes, axes, 6) && result;
    result = handler.ApplyGraphicsSize(selector->GetGraphics(), attributes) && result;
    return InsertPad(handler, selector, attributes) && result;
}

struct CPadElementsRegistration {
    CPadElementsRegistration() {
        CSkinUIElementsHandler::RegisterElement("XYZ_PARAM_SCRATCH_PAD", StartScratchPad);
        CSkinUIElementsHandler::RegisterElement("XYZ_PARAM_CLICK_PAD", StartClickPad);
        CSkinUIElementsHandler::RegisterElement("XYZ_IMAGE_PARAM_JOYSTICK", StartJoystick);
        CSkinUIElementsHandler::RegisterElement("XY_PARAM_PAD", StartMouseCoordinatesPad);
        CSkinUIElementsHandler::RegisterElement("XY_ZOOM_SELECT_PAD", StartZoomSelectPad);
    }
};
// Constructing this object during static initialization does the registering. No other code refers
// to it, so the elements exist only if this object file is linked in.
const CPadElementsRegistration g_padElementsRegistration;

} // namespace

} // namespace Tovik::AppEngine
