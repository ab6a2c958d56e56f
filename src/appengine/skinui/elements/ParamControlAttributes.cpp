/*
 * Configures a widget's parameter mapping from skin attributes and publishes chosen settings as
 * model properties. The calls nest: a control first runs the viewer configuration, which first
 * applies the plain attributes, so published defaults are read from an object that is already set
 * up. A setting is published only if the publisher returns an exposed name for it; lacking one is
 * not a failure. The wrappers hold pointers to the live control, configuration or state, so a
 * write to a property goes straight to the widget, and a change event passed along reports changes
 * made elsewhere.
 */
#include "appengine/skin/model/EventConnectors.h"
#include "appengine/skinui/elements/ParamControlLimits.h"
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "appengine/skinui/widget/SkinUI.h"
#include "datamodel/capture/links/LinkAttributes.h"
#include "datamodel/controls/ParamControl.h"
#include "datamodel/guiwidgets/WidgetStates.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"

#include <algorithm>
#include <string>

// The attributes that configure how a widget maps a parameter to positions (the viewer
// configuration) and how it edits it (the control), with the properties they publish. Multi-axis
// widgets read and publish them once per axis, under the axis prefix.

namespace Tovik::AppEngine {

using DataModel::Controls::CParamControl;
using DataModel::Controls::IParamViewer;
using DataModel::Controls::IParamViewerConfig;
using DataModel::Objects::CParamInfo;

namespace {

using Attributes = CSkinUIElementsHandler::Attributes;

// The published positions count writes through this, so that a written count stays within
// what a widget can lay out.
class CPositionsCountProperty {
public:
    // Keeps a reference to the widget's configuration without owning it, so the configuration must
    // live as long as the published property is used.
    explicit CPositionsCountProperty(IParamViewerConfig& config)
        : m_config(config) {}
    int Get() const { return m_config.GetPositionsCount(); }
    void Set(int count) { m_config.SetPositionsCount(LimitPositionsCount(count)); }

private:
    IParamViewerConfig& m_config;
};

} // namespace

// Cuts the upper end only. A negative count passes through unchanged, so a caller that needs a
// lower bound applies it first, as the attribute reading does with its minimum.
int LimitPositionsCount(int count) {
    return std::min(count, kMaxPositionsCount);
}

// Writes the plain settings into the configuration and publishes nothing but the reverse switch,
// whose outcome is the one returned. A null prefix is accepted, for widgets with a single axis.
bool CSkinUIElementsHandler::ApplyParamViewerConfigAttributes(IParamViewerConfig& config,
                                                              const Attributes& attributes,
                                                              const char* prefix,
                                                              int minPositions) {
    const int count =
        attributes.GetIntAttribute(PrefixedName(prefix, "positions_count").c_str(), -1);
    // A count of -1 stands for a missing attribute. With a minimum of 2, a missing count gives
    // max(-1, 2) = 2 and a written 1 also becomes 2; with a minimum of 0, a missing count leaves
    // the configuration's own count untouched. The upper limit is applied last, so it wins over a
    // larger minimum.
    if (count != -1 || minPositions != 0)
        config.SetPositionsCount(LimitPositionsCount(std::max(count, minPositions)));
    config.SetResponseCurve(
        GetResponseCurveAttribute(attributes, PrefixedName(prefix, "response_curve").c_str()));
    const bool result = m_modelLoader.ExposeReverse(config, attributes, prefix);
    // Unlike the positions count, zoom and the settings after it are written even when their
    // attributes are missing, so values set on the configuration earlier are replaced by these
    // defaults.
    config.SetZoom(attributes.GetFloatAttribute(PrefixedName(prefix, "zoom").c_str(), 1.0f));
    config.SetZoomOffset(
        attributes.GetFloatAttribute(PrefixedName(prefix, "offset").c_str(), 0.0f));
    config.EnablePositionsZoom(
        attributes.IsAttributeTrue(PrefixedName(prefix, "enable_positions_zoom").c_str()));
    config.SetPositionsZoomBaseFactor(
        attributes.GetIntAttribute(PrefixedName(prefix, "positions_zoom_base_factor").c_str(), 1));
    config.SetMaxPositionsZoom(
        attributes.GetIntAttribute(PrefixedName(prefix, "max_positions_zoom").c_str(), -1));
    config.SetLogScale(attributes.HasAttributeValue(PrefixedName(prefix, "scale").c_str(), "log"));
    // On unless the skin explicitly says false, whereas the positions zoom above is off unless it
    // says true.
    config.SetUseParameterCurve(
        !attributes.IsAttributeFalse(PrefixedName(prefix, "use_parameter_curve").c_str()));
    return result;
}

bool CSkinUIElementsHandler::ApplyParamViewerConfig(IParamViewerConfig& config,
                                                    const Attributes& attributes,
                                                    const char* prefix, int minPositions) {
    bool result = ApplyParamViewerConfigAttributes(config, attributes, prefix, minPositions);
    CPropertyPublisher publisher(m_modelLoader, attributes);
    // Without an id there are no property names to publish under, so the attributes alone decide
    // and their result is final.
    if (!publisher.GetId())
        return result;

    const std::string countName = PrefixedName(prefix, "positions_count");
    if (const char* exposed = publisher.GetExposedName(countName.c_str())) {
        // The name is copied because more calls are made on the publisher before it is used for
        // the last time.
        const std::string name = exposed;
        CParamInfo info(1, 0, kMaxPositionsCount, config.GetZoomedPositionsCount(), name.c_str());
        result = publisher.ApplyParamInfoAttributes(info, countName.c_str()) && result;
        // A published range cannot promise counts the setter refuses.
        info.SetMax(std::min(info.GetMax(), static_cast<double>(kMaxPositionsCount)));
        // The skin's info attributes have just been applied and may have changed the type; it is
        // set back to match the int wrapper below.
        info.SetType(1);
        auto* property = new CPositionsCountProperty(config);
        // The model takes the adapter before the property is added, so it has an owner even if
        // AddParam fails.
        HandOverObject(publisher.GetModel(), property);
        result = publisher.AddParam(name.c_str(), NewCaptureValueWrapper<int>(
                                                      property, info, &CPositionsCountProperty::Get,
                                                      &CPositionsCountProperty::Set)) &&
                 result;
    }
    const std::string zoomName = PrefixedName(prefix, "zoom");
    if (const char* exposed = publisher.GetExposedName(zoomName.c_str())) {
        const std::string name = exposed;
        // The upper end of the published zoom comes from max_zoom, 10 when missing, and the lower
        // end is 1. Info attributes applied afterwards keep their effect here, unlike for the
        // count's type and for the offset.
        const float maxZoom =
            attributes.GetFloatAttribute(PrefixedName(prefix, "max_zoom").c_str(), 10.0f);
        CParamInfo info(2, 1, maxZoom, config.GetZoom(), name.c_str());
        result = publisher.ApplyParamInfoAttributes(info, zoomName.c_str()) && result;
        // The zoom is published on the configuration itself, without an adapter, and its change
        // event lets the property follow zooming done by the widget.
        result = publisher.AddParam(name.c_str(), NewCaptureValueWrapper<double>(
                                                      &config, info, &IParamViewerConfig::GetZoom,
                                                      &IParamViewerConfig::SetZoom,
                                                      &config.GetZoomChangedEvent())) &&
                 result;
    }
    const std::string offsetName = PrefixedName(prefix, "offset");
    if (const char* exposed = publisher.GetExposedName(offsetName.c_str())) {
        const std::string name = exposed;
        CParamInfo info(2, 0, 1, config.GetZoomOffset(), name.c_str());
        result = publisher.ApplyInfoAttributes(info, offsetName.c_str()) && result;
        // Range, default and type are put back after the info attributes, so a skin can adjust
        // only the remaining details of the offset. It stays a continuous value from 0 to 1.
        info.SetMin(0);
        info.SetMax(1);
        info.SetDefault(config.GetZoomOffset());
        info.SetType(2);
        result =
            publisher.AddParam(name.c_str(), NewCaptureValueWrapper<double>(
                                                 &config, info, &IParamViewerConfig::GetZoomOffset,
                                                 &IParamViewerConfig::SetZoomOffset,
                                                 &config.GetZoomOffsetChangedEvent())) &&
            result;
    }
    return result;
}

bool CSkinUIElementsHandler::ApplyParamControlAttributes(CParamControl& control,
                                                         const Attributes& attributes,
                                                         const char* prefix, int minPositions) {
    // Kept apart from the publishing result, so that the fine ratio and the control's state are
    // still handled when the configuration reports a failure.
    const bool configured = ApplyParamViewerConfig(control, attributes, prefix, minPositions);
    control.SetFineRatio(
        attributes.GetIntAttribute(PrefixedName(prefix, "fine_ratio").c_str(), 10));
    // The skin's gesture opens before a published state can report the control's and closes
    // after it.
    const Core::IConstCapture& capture = control;
    m_host->AddCaptureBeginSource(&capture);
    const bool published = PublishParamControlState(control, attributes, prefix);
    m_host->AddCaptureEndSource(&capture);
    return configured && published;
}

// Publishes what the user does with the control: its position, which can be written, and whether
// it is being held, which can only be read. It is called between adding the begin and the end
// capture source, and that position in the sequence has to be kept.
bool CSkinUIElementsHandler::PublishParamControlState(CParamControl& control,
                                                      const Attributes& attributes,
                                                      const char* prefix) {
    CPropertyPublisher publisher(m_modelLoader, attributes);
    if (!publisher.GetId())
        return true;
    bool result = true;
    const std::string valueName = PrefixedName(prefix, "value");
    if (const char* exposed = publisher.GetExposedName(valueName.c_str())) {
        const std::string name = exposed;
        // A position between 0 and 1 is continuous: an integer type would round it for every
        // consumer that honours the type.
        CParamInfo info(2, 0, 1, control.GetPosition(), name.c_str());
        result = publisher.ApplyInfoAttributes(info, "value") && result;
        // Attributes may have changed these four, so they are restored: SetPosition and
        // GetPosition work in 0 to 1, whatever the range of the parameter behind the control.
        info.SetMin(0);
        info.SetMax(1);
        info.SetDefault(control.GetPosition());
        info.SetType(2);
        // The control appears twice: as the object whose position is read and written, and at the
        // end as the capture that tells when a gesture begins and ends.
        result =
            publisher.AddParam(name.c_str(), NewCaptureValueWrapper<double>(
                                                 &control, info, &CParamControl::GetPosition,
                                                 &CParamControl::SetPosition,
                                                 &control.GetPositionChangedEvent(), &control)) &&
            result;
    }
    const std::string capturingName = PrefixedName(prefix, "capturing");
    if (const char* exposed = publisher.GetExposedName(capturingName.c_str())) {
        const std::string name = exposed;
        CParamInfo info(0, 0, 1, 0, name.c_str());
        bool published = publisher.ApplyInfoAttributes(info, "value");
        // The info attributes applied above are those of "value", so the name, range, default and
        // type are all put back to those of an on/off flag.
        info.SetName(name.c_str());
        info.SetMin(0);
        info.SetMax(1);
        info.SetDefault(0);
        info.SetType(0);
        // The wrapper takes a single change event, but the flag changes at two moments. Joining
        // both events reports the rise and the fall; with one of them, listeners would miss half
        // of the changes. The joined object goes to the model because the wrapper uses it after
        // this function returns.
        auto* events = new CoreUtilities::CEventProviderMux(control.GetBeginCaptureEvent(),
                                                            control.GetEndCaptureEvent());
        HandOverObject(publisher.GetModel(), events);
        published = publisher.AddConstParam(name.c_str(),
                                            NewConstCaptureValueWrapper<bool>(
                                                static_cast<const Core::IConstCapture*>(&control),
                                                info, &Core::IConstCapture::IsCapturing, events)) &&
                    published;
        result = published && result;
    }
    return result;
}

// The counterpart for widgets that display a parameter without editing it: no prefix, no minimum
// count and no fine ratio.
bool CSkinUIElementsHandler::ApplyParamViewerAttributes(IParamViewer& viewer,
                                                        const Attributes& attributes) {
    bool result = ApplyParamViewerConfig(viewer, attributes, nullptr, 0);
    CPropertyPublisher publisher(m_modelLoader, attributes);
    if (const char* exposed = publisher.GetExposedName("value")) {
        const std::string name = exposed;
        CParamInfo info(2, 0, 1, viewer.GetPosition(), name.c_str());
        // A constant parameter, because a viewer's position follows its parameter and is not set
        // from here. The change event and the capture interface are still passed, so listeners
        // learn of movements and gestures.
        result = publisher.AddConstParam(name.c_str(),
                                         NewConstCaptureValueWrapper<double>(
                                             &viewer, info, &IParamViewer::GetPosition,
                                             &viewer.GetPositionChangedEvent(),
                                             static_cast<Core::IConstCapture*>(&viewer))) &&
                 result;
    }
    return result;
}

// Lets a skin read and set the pushed state of a widget. If "pushed" is not exposed, nothing is
// published and that counts as success.
bool CSkinUIElementsHandler::ExposePushedState(DataModel::GUIWidgets::CPushableWidgetState& state,
                                               const Attributes& attributes) {
    CPropertyPublisher publisher(m_modelLoader, attributes);
    const char* name = publisher.GetExposedName("pushed");
    if (!name)
        return true;
    // The default is the state at this moment, so a widget that is already pushed publishes 1 and
    // not 0.
    CParamInfo info(0, 0, 1, state.GetPushed() ? 1 : 0, "Pushed");
    info.SetValueToText(new DataModel::Objects::CEnumToText("up;down", 0), true);
    // The state's change event goes along, so pushes made on the widget itself are reported as
    // well as those written through the property.
    return publisher.AddParam(
        name, NewCaptureValueWrapper<bool>(&state, info,
                                           &DataModel::GUIWidgets::CPushableWidgetState::GetPushed,
                                           &DataModel::GUIWidgets::CPushableWidgetState::SetPushed,
                                           &state.GetPushedChangedEvent()));
}

} // namespace Tovik::AppEngine
