/*
 * Builds, once, the descriptions of the wah's parameters, its pedal output and its response
 * curves. The small helpers below make the text formatters and position mappers, Param joins them
 * to the limits in kWahParamRanges, and GetWahInfos assembles everything into one static object.
 * Limits and defaults of the inputs therefore come from the table the processing side also uses,
 * while names, units, texts and control curves are decided here.
 */
#include "products/wah/WahInfos.h"

#include "datamodel/info/EnumToText.h"
#include "datamodel/info/ParamValueToText.h"
#include "datamodel/info/PositionMapper.h"
#include "math/functions/UnaryFunctions.h"

namespace Tovik::Audio::DSP::Filters {

using DataModel::Objects::CCurveInfo;
using DataModel::Objects::CEnumToText;
using DataModel::Objects::CFunctionPositionMapper;
using DataModel::Objects::CLinearPositionMapper;
using DataModel::Objects::CLogPositionMapper;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CParamValueToText;
using DataModel::Objects::IParamPositionMapper;
using DataModel::Objects::IParamValueToText;

// The position in this list is the parameter's value, so the 24 entries must match its range of 0
// to 23. The default of 13 selects "1/4".
const char* const kWahSyncRateTexts =
    "1/64T;1/64;1/32T;1/64 dot;1/32;1/16T;1/32 dot;1/16;1/8T;1/16 dot;1/8;1/4T;1/8 dot;1/4;1/2T;"
    "1/4 dot;1/2;1/1T;1/2 dot;1/1;1/1 dot;2x;3x;4x";

namespace {

IParamValueToText* Format(const char* format) {
    return new CParamValueToText(format, false, "{value}");
}

IParamValueToText* List(const char* texts) {
    return new CEnumToText(texts, 0);
}

// Shared by the frequencies and the bandwidths: three significant digits suit both 22000 Hz and
// 0.01 octaves.
IParamValueToText* FrequencyText() {
    auto* text = new CParamValueToText("%.2f", true, "{value}");
    text->SetSignificantDigits(3);
    text->SetDropTrailingZeros(true);
    text->SetAddSpaceAfterValue(true);
    return text;
}

// These limits belong to the control and are given separately from kWahParamRanges, so a changed
// range needs its mapper call in GetWahInfos looked at too.
IParamPositionMapper* LogMapper(double min, double max) {
    return new CLogPositionMapper(2, min, max);
}

// Fine control at the low end: position = NormLog3 of the normalised value.
IParamPositionMapper* CurveMapper(double min, double max) {
    // The functions are cloned on each call, so no two mappers are handed the same instance.
    return new CFunctionPositionMapper(2, min, max, Math::GetNormExp3Function().Clone(),
                                       Math::GetNormLog3Function().Clone());
}

// Looks up the limits and default by param, which must be a valid EWahParam value since the index
// is not checked. Without a mapper argument a null pointer is passed on.
CParamInfo Param(int param, int type, const char* name, const char* unit, IParamValueToText* text,
                 IParamPositionMapper* mapper = nullptr) {
    const SWahParamRange& r = kWahParamRanges[param];
    return CParamInfo(type, r.min, r.max, r.defaultValue, name, unit, "", text, mapper);
}

CParamInfo Axis(const char* name, const char* unit, double min, double max, double defaultValue) {
    return CParamInfo(2, min, max, defaultValue, name, unit, "");
}

} // namespace

// The entries fill the inputs array by position, while each one picks its range by the constant it
// names. The order must therefore follow EWahParam: swapping two rows would compile, yet put each
// description under the other's index.
const SWahInfos& GetWahInfos() {
    static const SWahInfos infos{
        {
            Param(kWahInGain, 2, "In Gain", "dB", Format("%+.1f")),
            Param(kWahOutGain, 2, "Out Gain", "dB", Format("%+.1f")),
            Param(kWahPosition, 2, "Position", "%", Format("%.0f")),
            Param(kWahAutoMode, 0, "Auto Mode", "", List("Off;On")),
            Param(kWahDepth, 2, "Depth", "%", Format("%.0f")),
            Param(kWahSensitivity, 2, "Sensitivity", "%", Format("%.0f")),
            // The attack control spans up to 2000 ms, twice the parameter's range.
            Param(kWahAttack, 2, "Attack", "ms", Format("%.1f"), CurveMapper(0.1, 2000.0)),
            Param(kWahRelease, 2, "Release", "ms", Format("%.1f"), CurveMapper(30.0, 2000.0)),
            Param(kWahLoFreq, 2, "Lo Freq", "Hz", FrequencyText(), LogMapper(20.0, 22000.0)),
            Param(kWahLoBW, 2, "Lo BW", "Oct", FrequencyText(), LogMapper(0.01, 5.0)),
            Param(kWahLoPeak, 2, "Lo Peak", "dB", Format("%+.1f")),
            Param(kWahLoGain, 2, "Lo Gain", "dB", Format("%+.1f")),
            Param(kWahHiFreq, 2, "Hi Freq", "Hz", FrequencyText(), LogMapper(20.0, 22000.0)),
            Param(kWahHiBW, 2, "Hi BW", "Oct", FrequencyText(), LogMapper(0.01, 5.0)),
            Param(kWahHiPeak, 2, "Hi Peak", "dB", Format("%+.1f")),
            Param(kWahHiGain, 2, "Hi Gain", "dB", Format("%+.1f")),
            Param(kWahAutoType, 1, "Auto Type", "", List("Auto Wah;LFO Wah")),
            Param(kWahRate, 2, "Rate", "Hz", Format("%.2f"), CurveMapper(0.0, 10.0)),
            // Raising the control walks from "4x" (slowest) to "1/64T" (fastest).
            Param(kWahSyncRate, 1, "Sync Rate", "", List(kWahSyncRateTexts),
                  new CLinearPositionMapper(1, 23.0, 0.0)),
            Param(kWahSwing, 2, "Swing", "%", Format("%.0f")),
            Param(kWahSync, 0, "Sync", "", List("Off;On")),
            Param(kWahPhase, 2, "Phase", "%", Format("%.0f")),
        },
        CParamInfo(2, 0.0, 100.0, 0.0, "Pedal Position", "%", "", Format("%.0f")),
        {
            CCurveInfo("Min Pos Response", "", Axis("Frequency", "Hz", 20.0, 22000.0, 20.0),
                       Axis("Gain", "dB", -40.0, 40.0, 0.0), nullptr),
            CCurveInfo("Current Pos Response", "", Axis("Frequency", "Hz", 20.0, 22000.0, 20.0),
                       Axis("Gain", "dB", -40.0, 40.0, 0.0), nullptr),
            CCurveInfo("Max Pos Response", "", Axis("Frequency", "Hz", 20.0, 22000.0, 20.0),
                       Axis("Gain", "dB", -40.0, 40.0, 0.0), nullptr),
        },
    };
    return infos;
}

} // namespace Tovik::Audio::DSP::Filters
