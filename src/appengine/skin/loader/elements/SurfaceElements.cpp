// The surface elements: SURFACE, a writable function of two variables, and
// SURFACE_FROM_CURVE_OVER_TIME, the recorded history of a curve.

#include "appengine/skin/loader/SkinModelFactory.h"

#include "appengine/skin/loader/ConnectCommands.h"
#include "datamodel/capture/CaptureCurve.h"
#include "datamodel/capture/time/OverTimeRecorder.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"
#include "math/functions/ConstantFunction.h"

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::CCaptureSurfaceFromCurveOverTime;
using DataModel::Objects::IConstParamInfo;

// A false return means the id, the registration, the description or the axes failed.
bool CSkinModelFactory::StartSurface(const IConstNamedAttributes& attributes) {
    const char* id = nullptr;
    if (!ReadElementId(attributes, "surface", id))
        return false;
    // An id that m_requiredObjects does not expose is skipped as a success, before anything is
    // allocated.
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* surface = new DataModel::Objects::CCaptureSurface();
    // Handed to the model before its axes are read: their descriptions stay with the model.
    if (!m_targetModel->AddSurface(id, surface, m_requiredObjects, true))
        return false;
    // A failed read makes the result false, but nothing here takes the surface out of the model
    // again.
    bool result = ReadObjectInfo(surface->m_info, attributes, nullptr);
    // ReadAxes stands before && so that it runs even when ReadObjectInfo failed.
    result = ReadAxes(surface->m_info, attributes) && result;
    // Comes after both reads because the constant is the Z default: a default of 0.5 gives 0.5 at
    // every point.
    surface->SetValue(Math::CConstantBinaryFunction(surface->m_info.GetZInfo().GetDefault()));
    ApplyPersistenceAttributes(id, attributes);
    return result;
}

bool CSkinModelFactory::StartSurfaceFromCurveOverTime(const IConstNamedAttributes& attributes) {
    const char* id = attributes.GetAttribute("id");
    if (!id || !*id)
        return false;
    if (!m_requiredObjects->IsExposed(id))
        return true;
    auto* recorder =
        new CCaptureSurfaceFromCurveOverTime(nullptr, m_targetModel->GetTimerProvider());
    // The recorder keeps the duration and the period within what a history can hold.
    recorder->SetDuration(attributes.GetIntAttribute("duration_ms", 5000));
    // A failure is held back until the recorder is registered and its link command added; the
    // method then returns false without publishing the paused switch.
    const bool refresh = ExposeRefreshTime(*recorder, attributes, nullptr);
    recorder->GetEditableInfo().SetComment(attributes.GetAttribute("comment"));
    recorder->GetEditableInfo().SetName(attributes.GetAttribute("name"));
    recorder->SetPaused(attributes.IsAttributeTrue("paused"));
    if (!m_targetModel->AddDisconnectableConstSurface(id, recorder, m_requiredObjects, true))
        return false;
    ApplyPersistenceAttributes(id, attributes);
    // The recorder was built with a null source; the curve named by curve_id reaches it through
    // SetSource when this command runs.
    AddLinkCommand(NewConnectCommand<DataModel::IConstCaptureCurve>(
        *m_objects, recorder, &CCaptureSurfaceFromCurveOverTime::SetSource,
        attributes.GetAttribute("curve_id"), GetTargetWatcher()));
    if (!refresh)
        return false;
    // The switch takes its initial state from IsPaused(), so the paused attribute must have been
    // applied to the recorder by now.
    return PublishSwitch(
        attributes, nullptr, "paused", recorder->IsPaused(), "running;paused",
        [recorder](const IConstParamInfo& info) {
            auto* wrapper =
                new DataModel::TParamValueWrapper<CCaptureSurfaceFromCurveOverTime, bool>(
                    recorder, &CCaptureSurfaceFromCurveOverTime::IsPaused,
                    &CCaptureSurfaceFromCurveOverTime::SetPaused);
            wrapper->GetEditableInfo().Set(info);
            return wrapper;
        });
}

} // namespace Tovik::AppEngine
