#pragma once

#include "audio/dsp/functions/BiquadResponse.h"
#include "audio/dsp/functions/MonoQuadResponse.h"
#include "core/DynamicVector.h"

namespace Tovik::Audio::DSP::Functions {

// The linear gain of a cascade of second-order sections, optionally after a first-order odd
// stage, as a curve of the frequency in Hz: the product of the stages' gains (1 for an empty
// cascade).
//
// Stored as "biquads" (the sections in the framework's vector form with the item name "filter":
// "filterCount", then "filter0", "filter1", ...), "useOddStage" and "oddFilter". A stored count
// that is negative or above kMaxSections is refused (the read fails and the sections stay); the
// reader never creates more sections than the stream holds entries for.
//
// Threads: Evaluate is pure, never allocates and may run on any thread, the audio thread
// included; editing the stages and DeSerialize must not overlap other calls.
class CFilterCascadeGainResponse : public virtual Math::IFunction {
public:
    static constexpr const char* ClassGUID = "{72AD14F5-FAB4-49ca-ADF7-1D4E49DA19FF}";
    // More sections than any filter design of the framework uses (an order of 2048).
    static constexpr int kMaxSections = 1024;

    using CSections =
        Core::TDynamicVector<CBiquadGain, Core::CStepGrowthStrategy, Core::TEqualOperatorCopier>;

    CFilterCascadeGainResponse() = default;
    CFilterCascadeGainResponse(const CFilterCascadeGainResponse& other) = default;
    CFilterCascadeGainResponse& operator=(const CFilterCascadeGainResponse& other) = default;
    ~CFilterCascadeGainResponse() override = default;

    double Evaluate(double frequency) const override;
    Math::IFunction* Clone() const override;
    const char* GetClassGUID() const override { return ClassGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The sections in order; the owner resizes and sets them (new slots within the storage may
    // hold earlier sections, so whoever grows the vector writes the new ones).
    CSections& GetSections() noexcept { return m_sections; }
    const CSections& GetSections() const noexcept { return m_sections; }
    bool GetUseOddStage() const noexcept { return m_useOddStage; }
    void SetUseOddStage(bool useOddStage) noexcept { m_useOddStage = useOddStage; }
    CMonoQuadGain& GetOddStage() noexcept { return m_oddStage; }
    const CMonoQuadGain& GetOddStage() const noexcept { return m_oddStage; }

private:
    CSections m_sections;
    bool m_useOddStage = false;
    CMonoQuadGain m_oddStage;
};

} // namespace Tovik::Audio::DSP::Functions
