#pragma once

#include "audio/dsp/FilterProperties.h"
#include "audio/dsp/filter/Filter.h"

namespace Tovik::Audio::DSP {

// A filter's input descriptions seen as the descriptions object that property sets are sized and
// filled from. Borrows the filter, which must outlive it; built on the stack where a property set
// is prepared. Reading never allocates.
class CFilterInputDescriptions : public IConstFilterDescriptions {
public:
    explicit CFilterInputDescriptions(const IFilter& filter) noexcept
        : m_filter(filter) {}

    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>&
    GetParamsInfo() const override {
        return m_filter.GetInputParamsInfo();
    }
    const Containers::IConstVector<DataModel::Objects::IConstStringInfo>&
    GetStringsInfo() const override {
        return m_filter.GetInputStringsInfo();
    }
    const Containers::IConstVector<DataModel::Objects::IConstCurveInfo>&
    GetCurvesInfo() const override {
        return m_filter.GetInputCurvesInfo();
    }
    const Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>&
    GetSurfacesInfo() const override {
        return m_filter.GetInputSurfacesInfo();
    }
    const Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>&
    GetPropertiesInfo() const override {
        return m_filter.GetInputPropertiesInfo();
    }

private:
    const IFilter& m_filter;
};

} // namespace Tovik::Audio::DSP
