#pragma once

#include "audio/dsp/ParamsValues.h"
#include "audio/dsp/filter/BaseCoreDSPFilter.h"
#include "audio/dsp/functions/BiquadResponse.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "core/Collection.h"
#include "core/Dirty.h"
#include "core/ValueVector.h"
#include "math/functions/FunctionsAggregate.h"
#include "products/wah/PerFrameProcessor.h"
#include "products/wah/WahDSP.h"

namespace Tovik::Audio::DSP::Filters {

// The product's DSP filter: every input channel runs through one peaking biquad whose centre
// frequency, bandwidth, peak and output gain move geometrically between the "Lo" and "Hi"
// settings as the pedal position moves from 0 to 1, the position being set by hand ("Position")
// or modulated by an envelope follower or a tempo-syncable LFO ("Auto Mode", "Auto Type"). It
// publishes the pedal position ("Pedal Position", private output) and the responses at the
// lowest, current and highest position (three output curves, in dB).
//
// Ownership: created by CreateFilter or Clone, destroyed by its owner through IFilter. It owns
// its descriptions, response functions and signal path; the process-wide description tables
// outlive it.
// Threads: no lock; the owner (the plug-in internals) serialises construction, parameters and
// processing. Process, ProcessSilence, UpdateOutputParams and UpdateOutputCurves never allocate;
// construction, Clone and Init do.
class CFennoWah : public CBaseCoreDSPFilter {
public:
    explicit CFennoWah(int channels);
    // A copy with the source's settings, descriptions, filter memories and outputs, but a fresh
    // envelope, LFO pair, tempo tracker and parameter table: it holds no parameter values until
    // its owner passes them, and its LFO tables stay silent until Init.
    CFennoWah(const CFennoWah& other);
    CFennoWah& operator=(const CFennoWah&) = delete;
    ~CFennoWah() override;

    IFilter* Clone() const override;
    const IConstFilterProductInfo& GetProductInfo() const override;
    const IProcessInfo* GetProcessInfo() const override { return &m_processInfo; }
    // While "Auto Mode" is on, 3 release lengths; in every mode at least as long as the
    // resonance takes to decay by 120 dB, so a ringing peak is not cut off when the input stops.
    int GetTailSize() const override { return m_dsp.GetTailSize(); }
    void UpdateOutputParams() override;
    void UpdateOutputCurves() override;
    const Containers::IConstValueVector<double>& GetPrivateOutputParamsValues() const override {
        return m_outputValues;
    }
    const Containers::IConstValueVector<const Math::IFunction&>&
    GetOutputCurvesValues() const override {
        return m_curveValues;
    }
    Containers::IVector<Core::IDirty>& GetOutputCurvesDirty() override { return m_curvesDirty; }

    // What the block adapter drives (TPerFrameProcessor).
    void ReadParams(const Containers::IConstValueVector<double>& values, int slot) {
        m_dsp.ReadParams(values, slot);
    }
    void RampParams(int n) noexcept { m_dsp.RampParams(n); }
    void UpdateCoefficients() noexcept { m_dsp.UpdateCoefficients(); }
    void ProcessFrame(double* frame) noexcept { m_dsp.ProcessFrame(frame); }
    void ProcessFrames(double* const* channels, int frames) noexcept {
        m_dsp.ProcessFrames(channels, frames);
    }
    void ProcessRampedFrames(double* const* channels, int frames) noexcept {
        m_dsp.ProcessRampedFrames(channels, frames);
    }

    // The signal path, for the outputs and for tests.
    const CFennoWahDSP& GetDSP() const noexcept { return m_dsp; }

protected:
    void OnParamsChanged(const Containers::IConstValueVector<double>& values) override;
    void SkipSamples(int samplesCount) override;
    void OnInit(const CAudioInitSettings& settings, bool changed) override;
    void ClearState() override;
    void ProcessBlock(const CAudioProcessData& data) override;

private:
    using CDirtyFlags = CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty,
                                                          Containers::IVector<Core::IDirty>>;
    static constexpr int kCurveCount = 3;

    void FillDescriptions();
    void WireCurves();
    // Stores the response of a design in curve k; marks it dirty when any coefficient changed.
    void StoreResponse(int k, const SBiquadCoefficients& biquad, double gain);

    TPerFrameProcessor<CFennoWah> m_processor;
    CProcessInfo m_processInfo;
    CFennoWahDSP m_dsp;
    Functions::CBiquadGain m_responses[kCurveCount];
    Math::CFunctionsComposition m_compositions[kCurveCount];
    CDirtyFlags m_curvesDirty;
    Containers::TPointersValueVector<Math::IFunction> m_curveValues;
    CParamsValues m_outputValues;
};

// The stereo wah: a CFennoWah of two channels (1 in 1 out, or 2 in 2 out).
class CStereoFennoWah : public CFennoWah {
public:
    CStereoFennoWah()
        : CFennoWah(2) {}
};

} // namespace Tovik::Audio::DSP::Filters
