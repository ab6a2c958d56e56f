#pragma once

#include "datamodel/capture/CaptureParam.h"

#include "../TestValues.h"

#include <memory>
#include <vector>

// Parameters and gesture recorders shared by the link tests.
namespace Tovik::Testing {

// A clipping parameter over [min, max] at value.
inline std::unique_ptr<DataModel::Objects::CCaptureParam> MakeParam(double min, double max,
                                                                    double value) {
    auto param = std::make_unique<DataModel::Objects::CCaptureParam>();
    param->m_info.SetMax(max);
    param->m_info.SetMin(min);
    param->SetValue(value);
    return param;
}

// Counts the begin and end notifications of one object's gestures.
class CGestureCounter {
public:
    explicit CGestureCounter(const Core::IConstCapture& object)
        : begins(object.GetBeginCaptureEvent())
        , ends(object.GetEndCaptureEvent()) {}

    int Begins() const { return begins.GetCount(); }
    int Ends() const { return ends.GetCount(); }

private:
    CListener begins;
    CListener ends;
};

} // namespace Tovik::Testing
