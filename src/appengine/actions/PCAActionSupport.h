#pragma once

#include "datamodel/capture/Forward.h"

#include <vector>

namespace Tovik::Core {
class IMessageLog;
} // namespace Tovik::Core

namespace Tovik::AppEngine {
class IAppModelConnect;
} // namespace Tovik::AppEngine

namespace Tovik::AppEngine::ModelActions {

class CPCADataPropertyValue;

// What the three principal-component actions share: their parameter lists, the conversions
// between values and positions, and the reading of the analysis from its property. The model's
// thread only.

// Looks up every field of the ";"-separated identifiers (empty fields included) with the kind
// word "parameter" and appends each answer, null included, to params (emptied first). True when
// every field named a parameter of the right kind.
bool LinkParamList(IAppModelConnect& model, const char* ids, Core::IMessageLog* log,
                   std::vector<DataModel::IConstCaptureParam*>& params);
bool LinkParamList(IAppModelConnect& model, const char* ids, Core::IMessageLog* log,
                   std::vector<DataModel::ICaptureParam*>& params);

template <class TParam>
bool HasMissingParam(const std::vector<TParam*>& params) {
    for (const TParam* param : params) {
        if (!param)
            return true;
    }
    return false;
}

// Through the parameter's position mapper; unchanged when it has none.
double ValueToPosition(const DataModel::IConstCaptureParam& param, double value);
double PositionToValue(const DataModel::IConstCaptureParam& param, double position);

// Sets the value as one gesture.
void SetCaptured(DataModel::ICaptureParam& param, double value);
void SetCaptured(DataModel::ICaptureString& string, const char* text);

// The analysis the property holds, or null when its value is of another kind.
const CPCADataPropertyValue* GetPCAValue(const DataModel::IConstCaptureCustomProperty& property);

// The analysis a navigation action runs on; null while the property or a coordinate is not
// linked, a listed parameter named nothing, or the property holds no analysis.
template <class TParam>
const CPCADataPropertyValue*
GetRunnableAnalysis(const DataModel::IConstCaptureCustomProperty* property, bool coordinatesLinked,
                    const std::vector<TParam*>& params) {
    if (!property || !coordinatesLinked || HasMissingParam(params))
        return nullptr;
    return GetPCAValue(*property);
}

} // namespace Tovik::AppEngine::ModelActions
