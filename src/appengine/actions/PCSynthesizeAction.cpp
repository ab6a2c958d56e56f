/*
 * Reads a point from two parameters, interpolates one position per analysed variable there and
 * writes the results to the target parameters in list order. Link finds the objects and hangs two
 * commands on the capture events of x and y, which open and close the targets' gesture through a
 * shared counter. Execute uses the same counter, so a run inside a user's gesture joins it and a
 * run outside makes its own. Unlink takes the commands off and closes what is still open before it
 * forgets the targets.
 */
#include "appengine/actions/PCSynthesizeAction.h"

#include "appengine/actions/PCAActionSupport.h"
#include "appengine/actions/PCADataPropertyValue.h"
#include "core/EventProvider.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/text/NamedAttributes.h"
#include "core/text/StringUtils.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/capture/MetadataItems.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "math/geometry/PointSetMapping.h"
#include "math/geometry/PrincipalComponents.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Tovik::AppEngine::ModelActions {

namespace {

constexpr double kSnap = 1e-10;

// A parameter whose metadata holds a "locked" item that is not 0 (NaN counts as locked).
bool IsLocked(const DataModel::IConstCaptureParam& param) {
    double locked = 0.0;
    return DataModel::ReadMetadataNumber(param.GetInfo().GetObjectsFactory(), "locked", locked) &&
           locked != 0.0;
}

// An interpolated position limited to 0..1, with the ends and the default's position exact, so
// that values that were stored exactly come back exactly.
double SnapPosition(double v, double defaultPosition) {
    // NaN fails every comparison and would slip through the tests below, so it is sent to the
    // upper end together with values above 1.
    if (std::isnan(v) || v > 1.0)
        v = 1.0;
    v = std::max(v, 0.0);
    if (v < kSnap)
        return 0.0;
    if (v > 1.0 - kSnap)
        return 1.0;
    // With a default at 0.5, an interpolated 0.50000000001 is only 1e-11 away and gives exactly
    // 0.5. The ends are tested first, so they win over a default lying next to them.
    if (std::fabs(v - defaultPosition) < kSnap)
        return defaultPosition;
    return v;
}

} // namespace

CPCSynthesizeAction::CPCSynthesizeAction(Core::CCharString propertyId, Core::CCharString xParamId,
                                         Core::CCharString yParamId, Core::CCharString paramIds,
                                         Core::CCharString closestItemParamId,
                                         bool ignoreLockedParams)
    : m_propertyId(std::move(propertyId))
    , m_xParamId(std::move(xParamId))
    , m_yParamId(std::move(yParamId))
    , m_paramIds(std::move(paramIds))
    , m_closestItemParamId(std::move(closestItemParamId))
    , m_ignoreLockedParams(ignoreLockedParams)
    , m_beginTargetsCapture(this, &CPCSynthesizeAction::BeginTargetsCapture)
    , m_endTargetsCapture(this, &CPCSynthesizeAction::EndTargetsCapture) {}

// The events of x and y hold pointers to commands that are members of this object, so these must
// be removed before it goes.
CPCSynthesizeAction::~CPCSynthesizeAction() {
    DetachCaptureListeners();
}

void CPCSynthesizeAction::Execute() {
    const CPCADataPropertyValue* value = GetRunnableAnalysis(m_property, m_x && m_y, m_params);
    if (!value)
        return;
    const int variables = value->GetModel().GetVariablesCount();
    // The list and the analysis may differ in length. With 5 parameters and 3 variables, the first
    // three are interpolated and the last two get their defaults; surplus variables are ignored.
    const std::size_t n = std::min(m_params.size(), static_cast<std::size_t>(variables));
    if (n == 0)
        return;

    const double x = ValueToPosition(*m_x, m_x->GetValue());
    const double y = ValueToPosition(*m_y, m_y->GetValue());
    // Sized by the variables and not by n, because Interpolate gets a bare pointer without a
    // length.
    std::vector<double> values(static_cast<std::size_t>(variables), 0.0);
    const int closest = value->GetMapping().Interpolate(x, y, values.data());
    // Leaves before the gesture opens, so a run without a result touches no target.
    if (closest == -1)
        return;

    // During a gesture on x the count goes from 1 to 2 and back to 1, so no target sees a second
    // begin or end; otherwise it goes 0, 1, 0 and the run is a gesture of its own.
    BeginTargetsCapture();
    for (std::size_t i = 0; i < m_params.size(); ++i) {
        DataModel::ICaptureParam& param = *m_params[i];
        // A locked parameter keeps its value but still takes part in the gesture, since begin and
        // end go to the whole list.
        if (m_ignoreLockedParams && IsLocked(param))
            continue;
        const double defaultValue = param.GetInfo().GetDefault();
        if (i < n) {
            const double v = SnapPosition(values[i], ValueToPosition(param, defaultValue));
            param.SetValue(PositionToValue(param, v));
        } else {
            param.SetValue(defaultValue);
        }
    }
    EndTargetsCapture();

    if (m_closestItem)
        SetCaptured(*m_closestItem, static_cast<double>(closest));
}

bool CPCSynthesizeAction::Link(IAppModelConnect& model) {
    // A second Link without Unlink must not leave the first listeners behind.
    Unlink();
    Core::IMessageLog* log = GetMessageLog();
    m_property =
        model.GetTypedObject<DataModel::IConstCaptureCustomProperty>(m_propertyId, log, "property");
    m_x = model.GetTypedObject<DataModel::IConstCaptureParam>(m_xParamId, log, "param");
    if (m_x) {
        m_x->GetBeginCaptureEvent().AppendListener(&m_beginTargetsCapture);
        m_x->GetEndCaptureEvent().AppendListener(&m_endTargetsCapture);
    }
    m_y = model.GetTypedObject<DataModel::IConstCaptureParam>(m_yParamId, log, "param");
    if (m_y) {
        m_y->GetBeginCaptureEvent().AppendListener(&m_beginTargetsCapture);
        m_y->GetEndCaptureEvent().AppendListener(&m_endTargetsCapture);
    }
    if (!m_closestItemParamId.IsEmpty())
        m_closestItem =
            model.GetTypedObject<DataModel::ICaptureParam>(m_closestItemParamId, log, "param");
    bool all = true;
    if (!m_paramIds.IsEmpty())
        all = LinkParamList(model, m_paramIds, log, m_params);
    return m_property && m_x && m_y && all;
}

// The listeners go first, so that no event from x or y can change the count while the gesture is
// being closed.
void CPCSynthesizeAction::Unlink() {
    DetachCaptureListeners();
    // A gesture still open on the targets is closed while they are known.
    if (m_captureCount > 0) {
        // Forces the next call to be the last end, however deep the nesting: from 3 it would only
        // count down to 2 and leave the targets captured.
        m_captureCount = 1;
        EndTargetsCapture();
    }
    m_property = nullptr;
    m_x = m_y = nullptr;
    m_closestItem = nullptr;
    m_params.clear();
}

void CPCSynthesizeAction::DetachCaptureListeners() {
    for (DataModel::IConstCaptureParam* param : {m_x, m_y}) {
        if (!param)
            continue;
        param->GetBeginCaptureEvent().RemoveListener(&m_beginTargetsCapture);
        param->GetEndCaptureEvent().RemoveListener(&m_endTargetsCapture);
    }
}

void CPCSynthesizeAction::BeginTargetsCapture() {
    // Only the step from 0 to 1 reaches the targets. If x begins, y begins, x ends and y ends, the
    // count runs 1, 2, 1, 0, and the targets see one begin and one end.
    if (m_captureCount++ != 0)
        return;
    for (DataModel::ICaptureParam* param : m_params) {
        if (param)
            param->BeginCapture();
    }
}

void CPCSynthesizeAction::EndTargetsCapture() {
    // An end without a begin (a gesture that began before the action was linked) is ignored.
    if (m_captureCount == 0 || --m_captureCount != 0)
        return;
    for (DataModel::ICaptureParam* param : m_params) {
        if (param)
            param->EndCapture();
    }
}

ICustomAction*
CPCSynthesizeActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    // Without the attribute, locked parameters are set like the others.
    const char* ignoreLocked = attributes.GetAttribute("ignore_locked_params");
    return new CPCSynthesizeAction(
        attributes.GetAttribute("property_id"), attributes.GetAttribute("x_param_id"),
        attributes.GetAttribute("y_param_id"), attributes.GetAttribute("param_ids"),
        attributes.GetAttribute("closest_item_param_id"),
        ignoreLocked && Core::StringUtils::AreEqual(ignoreLocked, "true"));
}

} // namespace Tovik::AppEngine::ModelActions
