/*
 * Joins the wah's signal path to the filter interface. Parameters, skipped samples and resets go
 * straight to m_dsp, while audio blocks go through m_processor, which is handed this object to
 * work on. For display, the path's state is read back into one output value and three response
 * functions; each response is chained with a decibel function, and its dirty flag is raised when
 * its coefficients change.
 */
#include "products/wah/FennoWah.h"

#include "audio/dsp/FilterProductInfo.h"
#include "datamodel/capture/MTSharedMetadata.h"
#include "math/functions/UnaryFunctions.h"
#include "products/wah/WahInfos.h"

namespace Tovik::Audio::DSP::Filters {

// WireCurves stores the addresses of members, so it runs in the body, once they are all
// constructed.
CFennoWah::CFennoWah(int channels)
    : m_processor(channels, channels, 0)
    , m_processInfo(CreateSymmetricProcessInfo(channels))
    , m_compositions{Math::CFunctionsComposition(2, 0), Math::CFunctionsComposition(2, 0),
                     Math::CFunctionsComposition(2, 0)}
    , m_curvesDirty(kCurveCount)
    , m_curveValues(kCurveCount)
    , m_outputValues(1) {
    FillDescriptions();
    WireCurves();
}

// The compositions are built afresh instead of copied: they hold pointers to response functions,
// and copies would go on reading those of the source. WireCurves then ties them to this object's
// own responses.
CFennoWah::CFennoWah(const CFennoWah& other)
    : IFilter()
    , CBaseCoreDSPFilter(other)
    , m_processor(other.m_processor)
    , m_processInfo(other.m_processInfo)
    , m_responses{other.m_responses[0], other.m_responses[1], other.m_responses[2]}
    , m_compositions{Math::CFunctionsComposition(2, 0), Math::CFunctionsComposition(2, 0),
                     Math::CFunctionsComposition(2, 0)}
    , m_curvesDirty(other.m_curvesDirty)
    , m_curveValues(kCurveCount)
    , m_outputValues(other.m_outputValues) {
    m_dsp.CopySettings(other.m_dsp);
    WireCurves();
}

CFennoWah::~CFennoWah() = default;

void CFennoWah::FillDescriptions() {
    const SWahInfos& infos = GetWahInfos();
    CParamInfos& inputs = InputParamsInfo();
    inputs.SetSize(kWahParamCount, false);
    for (int i = 0; i < kWahParamCount; ++i) {
        inputs[i] = infos.inputs[i];
    }
    // Each description keeps its own clone of the metadata, so an instance's items are its own.
    // Locked gains keep their values when a preset loads.
    DataModel::Objects::CMTSharedMetadata locked;
    locked.AddLockedParam();
    inputs[kWahInGain].SetObjectsFactory(&locked);
    inputs[kWahOutGain].SetObjectsFactory(&locked);
    // The plug-in core limits how fast automation may move the pedal (percent per second).
    DataModel::Objects::CMTSharedMetadata maxSlope;
    // At this limit a full sweep from 0 to 100 percent takes at least 0.1 s.
    maxSlope.AddMaxSlopeParam(1000.0);
    inputs[kWahPosition].SetObjectsFactory(&maxSlope);
    CParamInfos& outputs = PrivateOutputParamsInfo();
    outputs.SetSize(1, false);
    outputs[0] = infos.pedalPosition;
    CCurveInfos& curves = OutputCurvesInfo();
    curves.SetSize(kCurveCount, false);
    for (int k = 0; k < kCurveCount; ++k) {
        curves[k] = infos.curves[k];
    }
}

void CFennoWah::WireCurves() {
    // The compositions borrow both functions: the response is a member, TodB process-wide.
    auto& todB = const_cast<Math::IFunction&>(Math::GetTodBFunction());
    for (int k = 0; k < kCurveCount; ++k) {
        m_compositions[k].SetFunction(0, &m_responses[k]);
        m_compositions[k].SetFunction(1, &todB);
        // Readers get the composition rather than the bare response. The pointer leads into this
        // object, so it is valid only as long as the object lives.
        m_curveValues.SetPointer(k, &m_compositions[k]);
        m_curvesDirty[k].ClearDirty();
    }
}

IFilter* CFennoWah::Clone() const {
    return new CFennoWah(*this);
}

const IConstFilterProductInfo& CFennoWah::GetProductInfo() const {
    // Built on the first call and shared by all instances, so the returned reference outlives each
    // filter.
    static const CFilterProductInfo info("Orvalis Audio", "Fenno Wah", "1.0",
                                         "Copyright (c) Orvalis Audio", "", 13);
    return info;
}

void CFennoWah::OnParamsChanged(const Containers::IConstValueVector<double>& values) {
    m_dsp.OnParamsChanged(values);
}

void CFennoWah::SkipSamples(int samplesCount) {
    m_dsp.SkipSamples(samplesCount);
}

void CFennoWah::OnInit(const CAudioInitSettings&, bool) {
    // Only channels that have both an input and an output are filtered: 1 in and 2 out gives the
    // path one channel. The processor needs both counts.
    m_dsp.Init(GetSampleRate(), std::min(GetInputChannels(), GetOutputChannels()));
    m_processor.Resize(GetInputChannels(), GetOutputChannels());
}

void CFennoWah::ClearState() {
    m_dsp.ClearState();
}

// When the processor declines the block, the signal path is not touched at all. Otherwise
// BeginBlock, the frames and EndBlock must run in this order.
void CFennoWah::ProcessBlock(const CAudioProcessData& data) {
    if (!m_processor.BeginBlock(*this, data)) {
        return;
    }
    m_dsp.BeginBlock(data.transport);
    m_processor.ProcessFrames(*this, data);
    // With automation in the block, its end values become the filter's parameters once the frames
    // are done, so the settings carry on from where the ramp finished.
    if (data.variations != nullptr) {
        if (const IConstFilterProperties* end = data.variations->GetEndProperties()) {
            SetInputParams(*end);
        }
    }
    m_dsp.EndBlock();
}

void CFennoWah::UpdateOutputParams() {
    // The path's position runs from 0 to 1 and the output is in percent: 0.25 is published as 25.
    m_outputValues.SetValue(0, m_dsp.GetDisplayPosition() * 100.0);
}

void CFennoWah::StoreResponse(int k, const SBiquadCoefficients& c, double gain) {
    Functions::CBiquadGain& response = m_responses[k];
    const double b0 = c.b0 * gain;
    const double b1 = c.b1 * gain;
    const double b2 = c.b2 * gain;
    if (b0 != response.GetB0() || b1 != response.GetB1() || b2 != response.GetB2() ||
        c.a1 != response.GetA1() || c.a2 != response.GetA2()) {
        response.SetCoefficients(b0, b1, b2, c.a1, c.a2);
        m_curvesDirty[k].SetDirty();
    }
}

void CFennoWah::UpdateOutputCurves() {
    // In auto mode the position moves without any parameter change, so the current curve is
    // recomputed on each call even when the coefficients are not flagged.
    if (!m_dsp.AreCoefficientsChanged() && !m_dsp.IsAutoMode()) {
        return;
    }
    for (Functions::CBiquadGain& response : m_responses) {
        response.SetInverseSampleRate(m_dsp.GetSamplePeriod());
    }
    const CInterpolatedPeakingFilter& filter = m_dsp.GetFilter();
    const CInterpolatedPeakingFilter::SDesign current = filter.Design(m_dsp.GetDisplayPosition());
    StoreResponse(1, current.biquad, current.gain);
    // Curves 0 and 2 depend on the Lo and Hi settings and not on the position, so pedal movement
    // alone does not redesign them.
    if (!m_dsp.TakeCoefficientsChanged()) {
        return;
    }
    const auto w = filter.GetAngularFrequency();
    const auto b = filter.GetHalfBandwidth();
    const auto a = filter.GetPeak();
    const auto g = filter.GetGain();
    // The end points need no interpolation; their designs come straight from the band limits.
    StoreResponse(0, DesignPeakingBiquad(w.lo, b.lo, a.lo), g.lo);
    StoreResponse(2, DesignPeakingBiquad(w.hi, b.hi, a.hi), g.hi);
}

} // namespace Tovik::Audio::DSP::Filters
