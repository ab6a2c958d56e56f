#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"
#include "core/Command.h"
#include "datamodel/capture/Forward.h"

#include <vector>

namespace Tovik::AppEngine::ModelActions {

// The skin action "PCSynthesize": the reverse of "PCProject". From the position held by the x
// and y parameters it interpolates, over the plane of a principal-component analysis (a
// CPCADataPropertyValue held by a custom property), the parameter values between the analysed
// files and sets them, optionally leaving locked parameters alone, and reports the nearest file.
//
// A gesture on x or y becomes one gesture on every target parameter, however many runs happen
// inside it: the action listens to the capture events of x and y while linked.
//
// Linked objects belong to the model; a parameter identifier that names nothing keeps the action
// from running. Runs within Execute, on the model's thread; keeps no result between runs.
class CPCSynthesizeAction : public CBaseCustomAction {
public:
    CPCSynthesizeAction(Core::CCharString propertyId, Core::CCharString xParamId,
                        Core::CCharString yParamId, Core::CCharString paramIds,
                        Core::CCharString closestItemParamId, bool ignoreLockedParams);
    ~CPCSynthesizeAction() override;

    void Execute() override;
    // True when the property, x, y and every listed parameter were found.
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

    // Opens the gesture on every target parameter when none is open (counted, so nested and
    // overlapping gestures on x and y make one).
    void BeginTargetsCapture();
    void EndTargetsCapture();

private:
    void DetachCaptureListeners();

    Core::CCharString m_propertyId;
    Core::CCharString m_xParamId;
    Core::CCharString m_yParamId;
    Core::CCharString m_paramIds;
    Core::CCharString m_closestItemParamId;
    bool m_ignoreLockedParams;

    Core::TCommand<CPCSynthesizeAction> m_beginTargetsCapture;
    Core::TCommand<CPCSynthesizeAction> m_endTargetsCapture;
    int m_captureCount = 0;

    DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::IConstCaptureParam* m_x = nullptr;
    DataModel::IConstCaptureParam* m_y = nullptr;
    std::vector<DataModel::ICaptureParam*> m_params;
    DataModel::ICaptureParam* m_closestItem = nullptr;
};

// Makes "PCSynthesize" actions. Never refuses its attributes.
class CPCSynthesizeActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CPCSynthesizeActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Tovik::AppEngine::ModelActions
