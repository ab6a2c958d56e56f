#include "datamodel/controls/ParamControl.h"

#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/ParamInfo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace Tovik::DataModel::Controls {

CParamControl::CParamControl(ICaptureParam* param)
    : CBaseParamViewer(param)
    , m_writableParam(param) {}

void CParamControl::Connect(ICaptureParam* param) {
    m_writableParam = param;
    CBaseParamViewer::Connect(param);
}

void CParamControl::Disconnect() {
    m_writableParam = nullptr;
    CBaseParamViewer::Connect(nullptr);
}

void CParamControl::SetPosition(double position) {
    if (!m_enable.IsEnabled() || !m_writableParam || std::isnan(position))
        return;
    m_writableParam->SetValue(PositionToValue(std::clamp(position, 0.0, 1.0)));
}

void CParamControl::ResetToDefault() {
    if (!m_enable.IsEnabled() || !m_writableParam)
        return;
    m_writableParam->SetValue(m_writableParam->GetInfo().GetDefault());
}

void CParamControl::SetFineMode(bool fineMode) {
    if (fineMode == m_fineMode)
        return;
    m_fineMode = fineMode;
    const int count = GetPositionsCount();
    if (count == -1)
        return;
    if (fineMode) {
        // In 64 bits: a count near the int range times the ratio does not fit an int.
        const std::int64_t wanted = (static_cast<std::int64_t>(count) - 1) * m_fineRatio + 1;
        SetPositionsCount(static_cast<int>(std::min<std::int64_t>(wanted, INT_MAX)));
        if (GetPositionsCount() != wanted) {
            // The parameter cannot have that many positions.
            SetPositionsCount(count);
            m_fineMode = false;
        }
    } else {
        // Through the notifying setter, so that the cached position and the widgets' steps
        // follow the coarser count.
        SetPositionsCount((count - 1) / m_fineRatio + 1);
    }
}

void CParamControl::SetFineRatio(int ratio) {
    ratio = std::max(ratio, 1);
    if (ratio == m_fineRatio)
        return;
    if (!m_fineMode) {
        m_fineRatio = ratio;
        return;
    }
    SetFineMode(false);
    m_fineRatio = ratio;
    SetFineMode(true);
}

} // namespace Tovik::DataModel::Controls
