/*
 * Places the values of the linked parameters on a plane and writes the resulting point into two
 * other parameters. Link looks up the objects by identifier and Unlink forgets them, so Execute
 * finds something to work on only between the two. Execute turns each value into a position,
 * passes the positions in list order through the mapping of the stored analysis, and turns the
 * clamped point back into parameter values.
 */
#include "appengine/actions/PCProjectAction.h"

#include "appengine/actions/PCAActionSupport.h"
#include "appengine/actions/PCADataPropertyValue.h"
#include "core/text/NamedAttributes.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "math/geometry/PointSetMapping.h"
#include "math/geometry/PrincipalComponents.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Tovik::AppEngine::ModelActions {

namespace {

double ClampUnit(double v) {
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 1.0);
}

} // namespace

CPCProjectAction::CPCProjectAction(Core::CCharString propertyId, Core::CCharString paramIds,
                                   Core::CCharString xParamId, Core::CCharString yParamId)
    : m_propertyId(std::move(propertyId))
    , m_paramIds(std::move(paramIds))
    , m_xParamId(std::move(xParamId))
    , m_yParamId(std::move(yParamId)) {}

void CPCProjectAction::Execute() {
    const CPCADataPropertyValue* value = GetRunnableAnalysis(m_property, m_x && m_y, m_params);
    if (!value)
        return;
    const int variables = value->GetModel().GetVariablesCount();
    // Project gets a bare pointer without a length, so the list must match the analysis exactly:
    // for 5 variables, 4 or 6 parameters end the run here.
    if (variables <= 1 || static_cast<int>(m_params.size()) != variables)
        return;

    std::vector<double> positions(m_params.size());
    for (std::size_t i = 0; i < m_params.size(); ++i)
        positions[i] = ValueToPosition(*m_params[i], m_params[i]->GetValue());
    double x = 0.0;
    double y = 0.0;
    value->GetMapping().Project(positions.data(), x, y);
    x = ClampUnit(x);
    y = ClampUnit(y);

    // Both gestures are open before the first value changes and end after the second, so the point
    // moves as a whole.
    m_x->BeginCapture();
    m_y->BeginCapture();
    m_x->SetValue(PositionToValue(*m_x, x));
    m_y->SetValue(PositionToValue(*m_y, y));
    m_x->EndCapture();
    m_y->EndCapture();
}

bool CPCProjectAction::Link(IAppModelConnect& model) {
    Core::IMessageLog* log = GetMessageLog();
    m_property =
        model.GetTypedObject<DataModel::IConstCaptureCustomProperty>(m_propertyId, log, "property");
    m_x = model.GetTypedObject<DataModel::ICaptureParam>(m_xParamId, log, "param");
    m_y = model.GetTypedObject<DataModel::ICaptureParam>(m_yParamId, log, "param");
    bool all = true;
    if (!m_paramIds.IsEmpty())
        all = LinkParamList(model, m_paramIds, log, m_params);
    return m_property && m_x && m_y && all;
}

void CPCProjectAction::Unlink() {
    m_property = nullptr;
    m_x = m_y = nullptr;
    m_params.clear();
}

ICustomAction*
CPCProjectActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes) {
    return new CPCProjectAction(
        attributes.GetAttribute("property_id"), attributes.GetAttribute("param_ids"),
        attributes.GetAttribute("x_param_id"), attributes.GetAttribute("y_param_id"));
}

} // namespace Tovik::AppEngine::ModelActions
