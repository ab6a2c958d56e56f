#pragma once

#include "audio/dsp/filter/Filter.h"
#include "core/Collection.h"
#include "datamodel/info/CurveInfo.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "datamodel/info/ParamInfo.h"
#include "datamodel/info/StringInfo.h"
#include "datamodel/info/SurfaceInfo.h"

#include <cstdint>

namespace Tovik::Audio::DSP {

// The base of every concrete filter: it implements IFilter once and reduces it to a few core
// operations (OnParamsChanged, ProcessBlock, ...) that the filter overrides. It keeps the
// descriptions of the filter's inputs and outputs, the sample rate, the channel counts in use,
// the bypass flag and the silence bookkeeping that decides whether silent blocks still need
// processing (a tail, MIDI, or a filter that always runs) or can be skipped.
//
// A concrete filter fills the description collections in its constructor, sets its tail size and
// latency, and provides a process info (Init and ProcessSilence read the current configuration).
// Copies (for Clone) take the settings and every description collection.
//
// Threads: no lock; the owner serialises every call. Process and ProcessSilence add no allocation
// of their own (the silent input vector lives on the stack) and answer absent outputs with shared
// empty vectors, so they are audio-thread safe as far as the concrete filter's core operations
// are. Init allocates when resetInputsToDefaults is set.
class CBaseCoreDSPFilter : public virtual IFilter {
public:
    template <typename C, typename I>
    using TInfos = CoreUtilities::TDynamicCollection<C, I, Containers::IConstVector<I>>;
    using CParamInfos = TInfos<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo>;
    using CStringInfos =
        TInfos<DataModel::Objects::CStringInfo, DataModel::Objects::IConstStringInfo>;
    using CCurveInfos = TInfos<DataModel::Objects::CCurveInfo, DataModel::Objects::IConstCurveInfo>;
    using CSurfaceInfos =
        TInfos<DataModel::Objects::CSurfaceInfo, DataModel::Objects::IConstSurfaceInfo>;
    using CCustomPropertyInfos = TInfos<DataModel::Objects::CCustomPropertyInfo,
                                        DataModel::Objects::IConstCustomPropertyInfo>;

    CBaseCoreDSPFilter();
    // Takes the settings and the bookkeeping as they stand, and an element-by-element copy of each
    // of the eleven description collections.
    CBaseCoreDSPFilter(const CBaseCoreDSPFilter& other);
    CBaseCoreDSPFilter& operator=(const CBaseCoreDSPFilter&) = delete;
    ~CBaseCoreDSPFilter() override;

    void Init(double sampleRate, const CAudioInitSettings& settings) override;
    void ReservedNotification() override {}

    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>&
    GetInputParamsInfo() const override {
        return m_inputParamsInfo;
    }
    const Containers::IConstVector<DataModel::Objects::IConstStringInfo>&
    GetInputStringsInfo() const override {
        return m_inputStringsInfo;
    }
    const Containers::IConstVector<DataModel::Objects::IConstCurveInfo>&
    GetInputCurvesInfo() const override {
        return m_inputCurvesInfo;
    }
    const Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>&
    GetInputSurfacesInfo() const override {
        return m_inputSurfacesInfo;
    }
    const Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>&
    GetInputPropertiesInfo() const override {
        return m_inputPropertiesInfo;
    }
    // Forwards the parameter values to OnParamsChanged when at least one is flagged changed.
    void SetInputParams(const IConstFilterProperties& properties) override;

    // The alternative configuration at the stored index, or the process info's own (default)
    // configuration when the index is -1 or outside the list; null without a process info.
    const IIOConfiguration* GetCurrentIOConfiguration() const override;
    int GetTailSize() const override { return m_tailSize; }
    int GetLatency() const override { return m_latency; }
    bool NeedsProcessingOnSilence(const CAudioProcessData& data) const override;
    void Process(const CAudioProcessData& data) override;
    bool ProcessSilence(const CAudioProcessData& data) override;
    void Reset() override { ClearState(); }
    bool WantsDirectProcessing(const CAudioProcessData&) const override { return false; }
    void SetBypass(bool bypassed) override { m_bypassed = bypassed; }
    bool KeepsTailOnBypass() const override { return false; }
    bool IsMIDIThruOnBypass() const override { return false; }

    Serialization::ISerializable* GetInternalDSPState() override { return nullptr; }
    void UpdateInternalDSPState() override {}
    void ApplyInternalDSPState() override {}
    IOutputDataSync* GetOutputDataSync() override { return nullptr; }
    void UpdateOutputParams() override;
    void UpdateOutputCurves() override {}

    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>&
    GetOutputParamsInfo() const override {
        return m_outputParamsInfo;
    }
    const Containers::IConstValueVector<double>& GetOutputParamsValues() const override;
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>&
    GetPrivateOutputParamsInfo() const override {
        return m_privateOutputParamsInfo;
    }
    const Containers::IConstValueVector<double>& GetPrivateOutputParamsValues() const override;
    const Containers::IConstVector<DataModel::Objects::IConstStringInfo>&
    GetOutputStringsInfo() const override {
        return m_outputStringsInfo;
    }
    const Containers::IConstValueVector<const char*>& GetOutputStringsValues() const override;
    Containers::IVector<Core::IDirty>& GetOutputStringsDirty() override;
    const Containers::IConstVector<DataModel::Objects::IConstCurveInfo>&
    GetOutputCurvesInfo() const override {
        return m_outputCurvesInfo;
    }
    const Containers::IConstValueVector<const Math::IFunction&>&
    GetOutputCurvesValues() const override;
    Containers::IVector<Core::IDirty>& GetOutputCurvesDirty() override;
    const Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>&
    GetOutputSurfacesInfo() const override {
        return m_outputSurfacesInfo;
    }
    const Containers::IConstValueVector<const Math::IBinaryFunction&>&
    GetOutputSurfacesValues() const override;
    Containers::IVector<Core::IDirty>& GetOutputSurfacesDirty() override;
    const Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>&
    GetOutputPropertiesInfo() const override {
        return m_outputPropertiesInfo;
    }
    const Containers::IConstValueVector<const DataModel::Objects::IDynamicPropertyValue&>&
    GetOutputPropertiesValues() const override;
    Containers::IVector<Core::IDirty>& GetOutputPropertiesDirty() override;

    int ReservedQuery() override { return 0; }
    int FindOutputObject(int, const char*) const override { return -1; }

    virtual int GetCurrentIOConfigurationIndex() const { return m_ioConfigurationIndex; }
    // The last block went through ProcessSilence.
    virtual bool IsSilent() const { return m_silent; }

    double GetSampleRate() const noexcept { return m_sampleRate; }
    bool IsBypassed() const noexcept { return m_bypassed; }
    int GetInputChannels() const noexcept { return m_inputChannels; }
    int GetOutputChannels() const noexcept { return m_outputChannels; }
    int GetMaxBlockSize() const noexcept { return m_maxBlockSize; }

protected:
    // The core operations a concrete filter overrides; the base versions do nothing unless said.
    virtual void OnParamsChanged(const Containers::IConstValueVector<double>& values);
    // The filter advances its time-dependent state by samplesCount samples without sounding.
    virtual void SkipSamples(int samplesCount);
    virtual void OnUpdateOutputParams();
    virtual void OnAfterUpdateOutputParams();
    // changed: the sample rate, the configuration, the channel counts or the block size moved.
    virtual void OnInit(const CAudioInitSettings& settings, bool changed);
    // Calls OnInit.
    virtual void DoInit(const CAudioInitSettings& settings, bool changed);
    virtual void ClearState();
    virtual void ProcessBlock(const CAudioProcessData& data);
    virtual bool AlwaysNeedsProcessing() const;
    virtual bool AcceptsMIDIEvents() const;
    // Called before ProcessBlock when the block has inputs and outputs.
    virtual void OnBeforeProcessBlock(Containers::IVector<IAudioStream>* inputs,
                                      Containers::IVector<IAudioStream>* outputs, int samplesCount,
                                      const IConstFilterPropertiesVariations* variations);

    void SetTailSize(int samples) noexcept { m_tailSize = samples; }
    void SetLatency(int samples) noexcept { m_latency = samples; }

    // The description collections, filled by the concrete filter's constructor.
    CParamInfos& InputParamsInfo() noexcept { return m_inputParamsInfo; }
    CStringInfos& InputStringsInfo() noexcept { return m_inputStringsInfo; }
    CCurveInfos& InputCurvesInfo() noexcept { return m_inputCurvesInfo; }
    CSurfaceInfos& InputSurfacesInfo() noexcept { return m_inputSurfacesInfo; }
    CCustomPropertyInfos& InputPropertiesInfo() noexcept { return m_inputPropertiesInfo; }
    CParamInfos& OutputParamsInfo() noexcept { return m_outputParamsInfo; }
    CParamInfos& PrivateOutputParamsInfo() noexcept { return m_privateOutputParamsInfo; }
    CStringInfos& OutputStringsInfo() noexcept { return m_outputStringsInfo; }
    CCurveInfos& OutputCurvesInfo() noexcept { return m_outputCurvesInfo; }
    CSurfaceInfos& OutputSurfacesInfo() noexcept { return m_outputSurfacesInfo; }
    CCustomPropertyInfos& OutputPropertiesInfo() noexcept { return m_outputPropertiesInfo; }

private:
    double m_sampleRate = 0.0;
    int m_tailSize = 0;
    int m_latency = 0;
    bool m_bypassed = false;
    int m_inputChannels = 0;
    int m_outputChannels = 0;
    CParamInfos m_inputParamsInfo;
    CStringInfos m_inputStringsInfo;
    CCurveInfos m_inputCurvesInfo;
    CSurfaceInfos m_inputSurfacesInfo;
    CCustomPropertyInfos m_inputPropertiesInfo;
    CParamInfos m_outputParamsInfo;
    CParamInfos m_privateOutputParamsInfo;
    CStringInfos m_outputStringsInfo;
    CCurveInfos m_outputCurvesInfo;
    CSurfaceInfos m_outputSurfacesInfo;
    CCustomPropertyInfos m_outputPropertiesInfo;
    // Frames of a block to process before the tail ends: sounding is the frames up to the
    // block's last sound (0 for a silent block, whose count continues the silence before it).
    // All of them while the tail lasts or something else asks for processing.
    int FramesBeforeTailEnds(const CAudioProcessData& data, int sounding) const;
    // Processes the block's first frames; the others are skipped and silenced and the
    // parameters end where the block's end puts them.
    void ProcessFrames(const CAudioProcessData& data, int frames);

    // Silent input frames since the last sound (the end of the last block through Process
    // included); saturates.
    std::int64_t m_silentSamples = 0;
    bool m_silent = false;
    // A block of at least one sample went through Process since Init.
    bool m_audioSeen = false;
    int m_ioConfigurationIndex = -1;
    int m_maxBlockSize = 0;
};

} // namespace Tovik::Audio::DSP
