#pragma once

#include "datamodel/capture/CaptureObject.h"

namespace Tovik::DataModel::Objects {

// The single-thread parameter capture object: a double described by a CParamInfo, limited to the
// description's range while m_clipValue is set. The description starts as a real parameter with
// the range 0 to 0 (so every value clips to 0 until the creator configures it) and the value at
// 0. Values are never rounded by type here: the position mappers do that.
// One thread at a time (no lock); see TCaptureObject.
class CCaptureParam : public TCaptureObject<IConstParamInfo, CParamInfo> {
public:
    CCaptureParam() = default;

    // Limit values set through SetValue to the range; text entry is limited in any case.
    bool m_clipValue = true;

protected:
    void StoreValue(double value) override {
        m_value.SetValue(m_clipValue ? ClipParamValue(value, m_info) : value);
    }
};

} // namespace Tovik::DataModel::Objects
