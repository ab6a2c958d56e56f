#pragma once

#include "datamodel/capture/CaptureParam.h"

namespace Tovik::Testing {

// A parameter that takes any value (its range is 0 to 0) unless a test clips it.
struct CFreeParam : DataModel::Objects::CCaptureParam {
    explicit CFreeParam(double value = 0.0) {
        m_clipValue = false;
        SetValue(value);
    }
};

} // namespace Tovik::Testing
