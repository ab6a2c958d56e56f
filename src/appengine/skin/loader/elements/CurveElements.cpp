// The curve elements (CURVE, CURVE_FROM_PARAM_OVER_TIME, CURVE_MULTI_LINK), the values read
// from a curve or a surface at a point (CURVE_VALUE_PARAM, SURFACE_VALUE_PARAM) and
// EXPOSED_OBJECTS. CURVE_LINK and PROPERTY_LINK are made as the other single links.

#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/loader/ConnectCommands.h"
#include "core/log/MessageLog.h"
#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/computed/CaptureCurveValueParam.h"
#include "datamodel/capture/links/MultipleCaptureCurveLink.h"
#include "datamodel/capture/time/OverTimeRecorder.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"
#include "math/functions/ConstantFunction.h"
#include "math/functions/FunctionsAggregate.h"

#include <memory>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;

namespace {

using CPausedCurveWrapper =
    DataModel::TParamValueWrapper<DataModel::Objects::CCurveFromParamOverTime, bool>;

} // namespace

// False stands for a fault. A curve that is not exposed is no fault: nothing is created and the
// result is true. The other elements here that check their id follow the same rule.
bool CSkinModelFactory::StartCurve(const IConstNamedAttributes& attributes) {
    const char* id = nullptr;
    if (!ReadElementId(attributes, "curve", id))
        return false;
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* curve = new DataModel::Objects::CCaptureCurve();
    // Handed to the model before its axes are read: their descriptions stay with the model.
    if (!m_targetModel->AddCurve(id, curve, m_requiredObjects, true))
        return false;
    bool result = ReadObjectInfo(curve->m_info, attributes, nullptr);
    result = ReadAxes(curve->m_info, attributes) && result;
    // Has to come after ReadAxes, because the start value is the default of the Y axis: a default
    // of 0.5 gives a curve that is 0.5 at every X.
    curve->SetValue(Math::CConstantFunction(curve->m_info.GetYInfo().GetDefault()));
    ApplyPersistenceAttributes(id, attributes);
    return result;
}

// The recorder starts without a source. Its parameter is connected by a link command, so
// "param_id" need not name something that exists already.
bool CSkinModelFactory::StartCurveFromParamOverTime(const IConstNamedAttributes& attributes) {
    const char* id = nullptr;
    if (!ReadElementId(attributes, "curve", id))
        return false;
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* recorder =
        new DataModel::Objects::CCurveFromParamOverTime(nullptr, m_targetModel->GetTimerProvider());
    // The recorder keeps the duration and the period within what a history can hold.
    recorder->SetDuration(attributes.GetIntAttribute("duration_ms", 5000));
    // The outcome is kept for later: the recorder is still added and linked, and only then does a
    // failure here make the method return false.
    const bool refresh = ExposeRefreshTime(*recorder, attributes, nullptr);
    recorder->GetEditableInfo().SetComment(attributes.GetAttribute("comment"));
    recorder->GetEditableInfo().SetName(attributes.GetAttribute("name"));
    // Set before the recorder joins the model, so a recorder declared as paused enters it in that
    // state; PublishSwitch below reads the state back.
    recorder->SetPaused(attributes.IsAttributeTrue("paused"));
    if (!m_targetModel->AddDisconnectableConstCurve(id, recorder, m_requiredObjects, true))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    AddLinkCommand(NewConnectCommand<DataModel::IConstCaptureParam>(
        *m_objects, recorder, &DataModel::Objects::CCurveFromParamOverTime::SetSource,
        attributes.GetAttribute("param_id"), GetTargetWatcher()));
    // At this point the curve is already in the model, with its link queued; a failure leaves it
    // there, only without the "paused" switch.
    if (!refresh)
        return false;
    return PublishSwitch(attributes, nullptr, "paused", recorder->IsPaused(), "running;paused",
                         [recorder](const IConstParamInfo& info) {
                             // The wrapper reads and writes the recorder's own paused state rather
                             // than a copy, with 0 for "running" and 1 for "paused". The
                             // description is applied before PublishSwitch returns and its local
                             // info ends.
                             auto* wrapper = new CPausedCurveWrapper(
                                 recorder, &DataModel::Objects::CCurveFromParamOverTime::IsPaused,
                                 &DataModel::Objects::CCurveFromParamOverTime::SetPaused);
                             wrapper->GetEditableInfo().Set(info);
                             return wrapper;
                         });
}

// There is no check of an id here: the link is created for each such element and joins the model
// before it is set up.
bool CSkinModelFactory::StartCurveMultiLink(const IConstNamedAttributes& attributes) {
    auto* link = new DataModel::Objects::CMultipleCaptureCurveLink();
    m_targetModel->AddPausableObject(link, true);
    // The result is only returned at the end, so the combination is applied even if the set-up
    // reported a fault.
    const bool result = SetUpMultiLink(attributes, *link);
    // Curves combine by "+", "-", "*" or "/"; any other text keeps the sum.
    std::unique_ptr<Math::TNFunctionsAggregate<Math::IFunction>> combination(
        CreateFunctionsOperation(attributes));
    if (combination)
        link->SetCombination(*combination);
    return result;
}

// Gives the value of one curve at the X held by a parameter. The object joins the model before its
// ids are checked, so with an id missing it stays there while the method logs the fault and
// returns false.
bool CSkinModelFactory::StartCurveValueParam(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CCaptureCurveValueParam;
    const char* id = nullptr;
    if (!ReadElementId(attributes, "curve", id))
        return false;
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* param = new CCaptureCurveValueParam();
    if (!m_targetModel->AddDisconnectableConstParam(id, param, m_requiredObjects, true))
        return false;
    const char* curve = attributes.GetAttribute("curve_id");
    if (curve)
        AddLinkCommand(NewConnectCommand<DataModel::IConstCaptureCurve>(
            *m_objects, param, &CCaptureCurveValueParam::SetCurve, curve, GetTargetWatcher()));
    const char* x = attributes.GetAttribute("x_param_id");
    // X is linked only if there is a curve as well. With "curve_id" alone the curve link is still
    // queued, and the method then fails below.
    if (curve && x)
        AddLinkCommand(NewConnectCommand<DataModel::IConstCaptureParam>(
            *m_objects, param, &CCaptureCurveValueParam::SetXParam, x, GetTargetWatcher()));
    if (curve && x)
        return true;
    Log(0, "Cannot create curve, an id field is missing.");
    return false;
}

// The same scheme as StartCurveValueParam, with a surface and two coordinates.
bool CSkinModelFactory::StartSurfaceValueParam(const IConstNamedAttributes& attributes) {
    using DataModel::Objects::CCaptureSurfaceValueParam;
    const char* id = nullptr;
    if (!ReadElementId(attributes, "surface", id))
        return false;
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* param = new CCaptureSurfaceValueParam();
    if (!m_targetModel->AddDisconnectableConstParam(id, param, m_requiredObjects, true))
        return false;
    // The links of the ids present before the first missing one stay queued.
    const char* surface = attributes.GetAttribute("surface_id");
    // Each id is looked up only if the one before it was found, so a non-null y proves that all
    // three are present. With "x_param_id" missing, a given "y_param_id" is not even read: only
    // the surface is linked and the method fails.
    const char* x = surface ? attributes.GetAttribute("x_param_id") : nullptr;
    const char* y = x ? attributes.GetAttribute("y_param_id") : nullptr;
    if (surface)
        AddLinkCommand(NewConnectCommand<DataModel::IConstCaptureSurface>(
            *m_objects, param, &CCaptureSurfaceValueParam::SetSurface, surface,
            GetTargetWatcher()));
    if (x)
        AddLinkCommand(NewConnectCommand<DataModel::IConstCaptureParam>(
            *m_objects, param, &CCaptureSurfaceValueParam::SetXParam, x, GetTargetWatcher()));
    // This one test is therefore enough to decide between success and the error below.
    if (y) {
        AddLinkCommand(NewConnectCommand<DataModel::IConstCaptureParam>(
            *m_objects, param, &CCaptureSurfaceValueParam::SetYParam, y, GetTargetWatcher()));
        return true;
    }
    Log(0, "Cannot create surface, an id field is missing.");
    return false;
}

bool CSkinModelFactory::StartExposedObjects(const IConstNamedAttributes& attributes) {
    // After a pre-parse pass its handler has exposed the list already.
    if (!m_preParsed && m_exposedObjects)
        AddRequiredObjects(attributes.GetAttribute("object_ids"), m_exposedObjects);
    return true;
}

} // namespace Tovik::AppEngine
