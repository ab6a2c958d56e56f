#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "core/CharString.h"
#include "datamodel/capture/Forward.h"

#include <vector>

namespace Tovik::AppEngine::ModelActions {

// The skin action "PCProject": places the current values of a list of parameters on the plane
// of a principal-component analysis (a CPCADataPropertyValue held by a custom property) and
// writes the position, clamped to 0..1, into the x and y parameters as one gesture each.
//
// Linked objects belong to the model; a parameter identifier that names nothing keeps the action
// from running. Runs within Execute, on the model's thread; keeps no result between runs.
class CPCProjectAction : public CBaseCustomAction {
public:
    CPCProjectAction(Core::CCharString propertyId, Core::CCharString paramIds,
                     Core::CCharString xParamId, Core::CCharString yParamId);

    void Execute() override;
    // True when the property, x, y and every listed parameter were found.
    bool Link(IAppModelConnect& model) override;
    void Unlink() override;

private:
    Core::CCharString m_propertyId;
    Core::CCharString m_paramIds;
    Core::CCharString m_xParamId;
    Core::CCharString m_yParamId;

    DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::ICaptureParam* m_x = nullptr;
    DataModel::ICaptureParam* m_y = nullptr;
    std::vector<DataModel::ICaptureParam*> m_params;
};

// Makes "PCProject" actions. Never refuses its attributes.
class CPCProjectActionFactory : public CBaseCustomActionFactory {
public:
    ICustomActionFactory* Clone() const override { return new CPCProjectActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Tovik::AppEngine::ModelActions
