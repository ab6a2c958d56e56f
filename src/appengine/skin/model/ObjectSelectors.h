#pragma once

#include "appengine/skin/model/CaptureObjectSelector.h"
#include "datamodel/wrappers/CaptureValueWrapper.h"

// The selectors of a skin model, one per kind of target and access, and the property wrappers
// that publish a selector's index (the id followed by ".selected_index") and whether its
// selection is valid (".is_target_valid"). Compiled once here; the skin loaders share them.

namespace Tovik::DataModel {

using CConstParamSelector =
    TConstCaptureObjectSelector<Objects::IConstParamInfo, Objects::CParamInfo>;
using CParamSelector = TCaptureObjectSelector<Objects::IConstParamInfo, Objects::CParamInfo>;
using CConstStringSelector =
    TConstCaptureObjectSelector<Objects::IConstStringInfo, Objects::CStringInfo>;
using CStringSelector = TCaptureObjectSelector<Objects::IConstStringInfo, Objects::CStringInfo>;
using CConstCustomPropertySelector =
    TConstCaptureObjectSelector<Objects::IConstCustomPropertyInfo, Objects::CCustomPropertyInfo>;
using CCustomPropertySelector =
    TCaptureObjectSelector<Objects::IConstCustomPropertyInfo, Objects::CCustomPropertyInfo>;

// The selected index as an integer parameter, read and written through GetSelectedIndex and
// SetSelectedIndex: a written number is truncated and saturated to an int (a NaN gives the
// description's default), then clamped by the selector.
template <class TSelector>
using TSelectedIndexWrapper = TParamValueWrapper<TSelector, int>;
// Whether the read-only parameter selector has a valid selection, as a boolean parameter; its
// creator gives it the event and gesture state of the selector's index wrapper.
using CTargetValidWrapper = TConstParamValueWrapper<CConstParamSelector, bool>;

extern template class TConstCaptureObjectSelector<Objects::IConstParamInfo, Objects::CParamInfo>;
extern template class TConstCaptureObjectSelector<Objects::IConstParamInfo, Objects::CParamInfo,
                                                  ICaptureParam>;
extern template class TCaptureObjectSelector<Objects::IConstParamInfo, Objects::CParamInfo>;
extern template class TConstCaptureObjectSelector<Objects::IConstStringInfo, Objects::CStringInfo>;
extern template class TConstCaptureObjectSelector<Objects::IConstStringInfo, Objects::CStringInfo,
                                                  ICaptureString>;
extern template class TCaptureObjectSelector<Objects::IConstStringInfo, Objects::CStringInfo>;
extern template class TConstCaptureObjectSelector<Objects::IConstCustomPropertyInfo,
                                                  Objects::CCustomPropertyInfo>;
extern template class TConstCaptureObjectSelector<
    Objects::IConstCustomPropertyInfo, Objects::CCustomPropertyInfo, ICaptureCustomProperty>;
extern template class TCaptureObjectSelector<Objects::IConstCustomPropertyInfo,
                                             Objects::CCustomPropertyInfo>;

extern template class TCaptureValueWrapper<CParamSelector, Objects::IConstParamInfo,
                                           Objects::CParamInfo, int>;
extern template class TCaptureValueWrapper<CStringSelector, Objects::IConstParamInfo,
                                           Objects::CParamInfo, int>;
extern template class TCaptureValueWrapper<CCustomPropertySelector, Objects::IConstParamInfo,
                                           Objects::CParamInfo, int>;
extern template class TCaptureValueWrapper<CConstParamSelector, Objects::IConstParamInfo,
                                           Objects::CParamInfo, int>;
extern template class TCaptureValueWrapper<CConstStringSelector, Objects::IConstParamInfo,
                                           Objects::CParamInfo, int>;
extern template class TCaptureValueWrapper<CConstCustomPropertySelector, Objects::IConstParamInfo,
                                           Objects::CParamInfo, int>;
extern template class TConstCaptureValueWrapper<CConstParamSelector, Objects::IConstParamInfo,
                                                Objects::CParamInfo, bool>;

} // namespace Tovik::DataModel
