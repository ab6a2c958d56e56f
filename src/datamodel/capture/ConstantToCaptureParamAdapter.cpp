/*
 * Reads a number through a held constant at each call and formats it as text with the description
 * in m_info.
 */
#include "datamodel/capture/ConstantToCaptureParamAdapter.h"

#include "datamodel/info/ValueTexts.h"
#include "math/functions/Constant.h"

namespace Tovik::DataModel::Objects {

// A null constant overrides the flag to owned, because nobody else could delete the substitute
// created here.
CConstantToCaptureParamAdapter::CConstantToCaptureParamAdapter(const Math::IConstant* constant,
                                                               bool owned)
    : m_constant(constant ? constant : new Math::CConstant(0.0), constant ? owned : true) {}

CConstantToCaptureParamAdapter::~CConstantToCaptureParamAdapter() = default;

double CConstantToCaptureParamAdapter::GetValue() const {
    return m_constant->GetValue();
}

char* CConstantToCaptureParamAdapter::GetValueAsText() const {
    return ParamValueToText(GetValue(), m_info);
}

} // namespace Tovik::DataModel::Objects
