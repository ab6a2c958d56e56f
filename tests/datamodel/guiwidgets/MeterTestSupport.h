#pragma once

#include "datamodel/capture/CaptureParam.h"

namespace Tovik::DataModel::GUIWidgets {

// A real parameter over 0..1, the value a meter shows.
struct CMeterParam : Objects::CCaptureParam {
    explicit CMeterParam(double value) {
        m_info.Set(Objects::CParamInfo(2, 0, 1));
        SetValue(value);
    }
};

} // namespace Tovik::DataModel::GUIWidgets
