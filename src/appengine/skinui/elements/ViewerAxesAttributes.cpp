/*
 * Passes the settings of each axis to the shared viewer configuration code, with the caller's
 * prefix joined to an axis prefix, so that one element can describe several axes. The axes are
 * handled independently, and a failure on one shows only in the combined result. For a curve
 * viewer the orientation is set on the viewer first and then published as a two-valued parameter,
 * because the published default is read back from the viewer.
 */
#include "appengine/skinui/elements/ParamElementSupport.h"
#include "appengine/skinui/handler/SkinUIElementsHandler.h"
#include "appengine/skinui/publish/PropertyPublisher.h"
#include "datamodel/controls/CurveViewer.h"
#include "datamodel/controls/SurfaceViewer.h"
#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamInfo.h"

#include <string>

// The axis settings of the viewers that show a curve or a surface: one viewer configuration per
// axis, read and published under the axis prefix, and a curve viewer's orientation.

namespace Tovik::AppEngine {

using DataModel::Controls::ICurveViewer;
using DataModel::Controls::ISurfaceViewer;
using DataModel::Objects::CParamInfo;

bool CSkinUIElementsHandler::ApplyXYZViewerConfigs(ISurfaceViewer& viewer,
                                                   const Attributes& attributes,
                                                   const char* prefix) {
    // Each result is stored before they are combined, so a failure on x does not keep y and z from
    // being configured.
    const bool x = ApplyParamViewerConfig(viewer.GetXConfig(), attributes,
                                          PrefixedName(prefix, "x_").c_str(), 0);
    const bool y = ApplyParamViewerConfig(viewer.GetYConfig(), attributes,
                                          PrefixedName(prefix, "y_").c_str(), 0);
    const bool z = ApplyParamViewerConfig(viewer.GetZConfig(), attributes,
                                          PrefixedName(prefix, "z_").c_str(), 0);
    return x && y && z;
}

bool CSkinUIElementsHandler::ApplyCurveViewerAttributes(ICurveViewer& viewer,
                                                        const Attributes& attributes,
                                                        const char* prefix) {
    bool result = ApplyParamViewerConfig(viewer.GetXConfig(), attributes,
                                         PrefixedName(prefix, "x_").c_str(), 0);
    // The call stands left of the && so that it runs even when the x axis failed.
    result = ApplyParamViewerConfig(viewer.GetYConfig(), attributes,
                                    PrefixedName(prefix, "y_").c_str(), 0) &&
             result;
    // One orientation for the whole viewer, whatever axis prefix its element uses.
    viewer.SetOrientation(attributes.HasAttributeValue("orientation", "vertical"));

    CPropertyPublisher publisher(m_modelLoader, attributes);
    const std::string orientationName = PrefixedName(prefix, "orientation");
    if (const char* exposed = publisher.GetExposedName(orientationName.c_str())) {
        // The name is copied because the publisher is used again before the name is needed for the
        // last time.
        const std::string name = exposed;
        CParamInfo info(0, 0, 1, viewer.GetOrientation() ? 1 : 0, name.c_str());
        result = publisher.ApplyInfoAttributes(info, orientationName.c_str()) && result;
        // Range, default and type are set after the attributes have been applied, so whatever
        // these put there is replaced: the value stays a choice between 0 and 1.
        info.SetMin(0);
        info.SetMax(1);
        info.SetDefault(viewer.GetOrientation() ? 1 : 0);
        info.SetType(0);
        // The order of the texts follows the values: 0 (false) is horizontal, 1 (true) is
        // vertical.
        info.SetValueToText(new DataModel::Objects::CEnumToText("horizontal;vertical", 0), true);
        result = publisher.AddParam(name.c_str(), NewCaptureValueWrapper<bool>(
                                                      &viewer, info, &ICurveViewer::GetOrientation,
                                                      &ICurveViewer::SetOrientation,
                                                      &viewer.GetDisplayChangedEvent())) &&
                 result;
    }
    return result;
}

} // namespace Tovik::AppEngine
