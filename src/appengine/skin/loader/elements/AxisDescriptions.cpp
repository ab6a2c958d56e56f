// The axes of the curves and surfaces that model elements declare, read from the prefixed
// parameter attributes ("x_min", "y_unit", "z_enum_values" ...).

#include "appengine/skin/loader/SkinModelFactory.h"

#include "core/Command.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/SurfaceInfo.h"

#include <functional>
#include <utility>

namespace Tovik::AppEngine {

using Containers::IConstNamedAttributes;
using DataModel::Objects::IConstParamInfo;

namespace {

// One axis as the element describes it. The description reader may leave objects in the model
// that change it later (published value texts or value formats), so it lives in the model too,
// and every change of it is copied into the axis it describes.
//
// Ownership: the target model deletes it before the curve or surface, which was handed to the
// model first (the model deletes newest first), so the axis is alive whenever a change is copied.
class CAxisDescription {
public:
    explicit CAxisDescription(std::function<void(const IConstParamInfo&)> apply)
        : m_apply(std::move(apply)) {
        m_info.GetInfoChangedEvent().AddListener(&m_changed);
    }
    ~CAxisDescription() { m_info.GetInfoChangedEvent().RemoveListener(&m_changed); }
    CAxisDescription(const CAxisDescription&) = delete;
    CAxisDescription& operator=(const CAxisDescription&) = delete;

    DataModel::Objects::CParamInfo& GetInfo() { return m_info; }
    void CopyToAxis() { m_apply(m_info); }

private:
    DataModel::Objects::CParamInfo m_info;
    std::function<void(const IConstParamInfo&)> m_apply;
    Core::TCommand<CAxisDescription> m_changed{this, &CAxisDescription::CopyToAxis};
};

} // namespace

// Reads one axis; its description stays with the target model.
static bool ReadAxis(CSkinModelFactory& factory, ISkinModel& model,
                     const IConstNamedAttributes& attributes, const char* prefix,
                     std::function<void(const IConstParamInfo&)> apply) {
    auto* axis = new CAxisDescription(std::move(apply));
    AddOwnedObject(model, axis);
    const bool read = factory.ReadParamInfo(axis->GetInfo(), attributes, prefix);
    axis->CopyToAxis();
    return read;
}

bool CSkinModelFactory::ReadAxes(DataModel::Objects::ICurveInfo& info,
                                 const IConstNamedAttributes& attributes) {
    bool result = ReadAxis(*this, *m_targetModel, attributes, "x_",
                           [&info](const IConstParamInfo& axis) { info.SetXInfo(axis); });
    result = ReadAxis(*this, *m_targetModel, attributes, "y_",
                      [&info](const IConstParamInfo& axis) { info.SetYInfo(axis); }) &&
             result;
    return result;
}

bool CSkinModelFactory::ReadAxes(DataModel::Objects::ISurfaceInfo& info,
                                 const IConstNamedAttributes& attributes) {
    bool result = ReadAxis(*this, *m_targetModel, attributes, "x_",
                           [&info](const IConstParamInfo& axis) { info.SetXInfo(axis); });
    result = ReadAxis(*this, *m_targetModel, attributes, "y_",
                      [&info](const IConstParamInfo& axis) { info.SetYInfo(axis); }) &&
             result;
    result = ReadAxis(*this, *m_targetModel, attributes, "z_",
                      [&info](const IConstParamInfo& axis) { info.SetZInfo(axis); }) &&
             result;
    return result;
}

} // namespace Tovik::AppEngine
