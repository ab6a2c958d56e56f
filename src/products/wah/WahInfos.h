#pragma once

#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "products/wah/WahParams.h"

namespace Tovik::Audio::DSP::Filters {

// The descriptions the wah publishes: its 22 input parameters (EWahParam order), the private
// output "Pedal Position" and the three response curves. Built once per process, on first use,
// under the compiler's thread-safe initialisation of statics; never changed afterwards, so any
// thread may read them. Filters copy them into their own collections.
struct SWahInfos {
    DataModel::Objects::CParamInfo inputs[kWahParamCount];
    DataModel::Objects::CParamInfo pedalPosition;
    DataModel::Objects::CCurveInfo curves[3];
};

const SWahInfos& GetWahInfos();

// The "Sync Rate" texts, index 0 ("1/64T", fastest) to 23 ("4x", slowest).
extern const char* const kWahSyncRateTexts;

} // namespace Tovik::Audio::DSP::Filters
