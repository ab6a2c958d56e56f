#pragma once

#include "audio/dsp/midi/BufferMIDITarget.h"
#include "audio/dsp/streams/DynamicAudioStream.h"
#include "audio/plugin/AudioPlugin.h"
#include "core/Collection.h"
#include "core/VectorAdapter.h"

#include <memory>
#include <vector>

namespace Tovik::Audio::DSP {
class CSampleRateConverter;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::PluginHost {

// Runs a hosted plug-in at a multiple of the host's sample rate: everything passes through to
// the wrapped plug-in except audio processing, which its processor wrapper up-samples, hands to
// the wrapped processor at the higher rate and down-samples again, moving MIDI and the transport
// onto the oversampled time line and back and adding the resamplers' delay to the latency.
//
// Ownership: owns the wrapped plug-in (deleted with the wrapper). The stored state is exactly the
// wrapped plug-in's. Threads: as the wrapped plug-in; the wrapper takes no lock, so Init and
// Process never run at the same time, and neither runs while the owner replaces the plug-in.
class CAudioPluginWrapper : public virtual Plugin::IAudioPlugin {
public:
    static constexpr double kMaxRatio = 16.0;

    // A ratio the wrapper accepts: finite, above 1 and at most kMaxRatio.
    static bool IsValidRatio(double ratio) noexcept;
    // The wrapper around inner, which it then owns; null (inner left with the caller) when the
    // ratio is not valid or there is no plug-in or processor to wrap. Quality 0 is the fastest
    // resampler, 2 the best, anything else the medium one.
    static std::unique_ptr<CAudioPluginWrapper> Create(std::unique_ptr<Plugin::IAudioPlugin>& inner,
                                                       double ratio, int quality);

    ~CAudioPluginWrapper() override;
    CAudioPluginWrapper(const CAudioPluginWrapper&) = delete;
    CAudioPluginWrapper& operator=(const CAudioPluginWrapper&) = delete;

    Plugin::IAudioPlugin& GetInnerPlugin() noexcept { return *m_inner; }
    const Plugin::IAudioPlugin& GetInnerPlugin() const noexcept { return *m_inner; }

    const DSP::IConstFilterProductInfo* GetProductInfo() const override;
    Plugin::IAudioProcessor* GetAudioProcessor() override;
    Plugin::IPluginEditor* GetEditor() override;
    Containers::IVector<Plugin::IPreset>* GetPresets() override;
    const Plugin::IAudioPluginParamsAdapter* GetParamsAdapter() const override;
    Plugin::IAudioPluginParamsAdapter* GetParamsAdapter() override;
    Plugin::IPresetsManager* GetPresetsManager() override;
    System::IFileLoader* GetPresetFileLoader() override;
    System::IFileSaver* GetPresetFileSaver() override;
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The oversampling processor. Init (not on the audio thread) sizes every buffer for blocks of
    // the settings' block size (512 when it is below 1); Process allocates nothing and takes no
    // lock, whatever the block: a longer block runs in slices of the prepared size. Before the
    // first Init, Process hands the block to the wrapped processor unchanged.
    class CAudioProcessorWrapper : public virtual Plugin::IAudioProcessor {
    public:
        CAudioProcessorWrapper(Plugin::IAudioProcessor& inner, double ratio, int quality);
        ~CAudioProcessorWrapper() override;
        CAudioProcessorWrapper(const CAudioProcessorWrapper&) = delete;
        CAudioProcessorWrapper& operator=(const CAudioProcessorWrapper&) = delete;

        const DSP::IProcessInfo* GetProcessInfo() const override;
        const DSP::IIOConfiguration* GetCurrentIOConfiguration() const override;
        // The wrapped tail at the host rate; an unknown or endless one (negative) as it is.
        int GetTailSize() const override;
        // The wrapped latency at the host rate plus both resamplers' delays.
        int GetLatency() const override;
        void Init(double sampleRate, const DSP::CAudioInitSettings& settings) override;
        void Resume() override;
        void Process(const DSP::CAudioProcessData& data) override;
        void ReservedHook() override;
        void Suspend() override;
        void SetBypass(bool bypass) override;
        bool IsBypassed() const override;
        Core::IEventProvider* GetBypassChangedEvent() override;
        const Plugin::IAudioPluginParams* GetParams() const override;
        Plugin::IAudioPluginParams* GetParams() override;
        const Plugin::IAudioPluginStrings* GetStrings() const override;
        Plugin::IAudioPluginStrings* GetStrings() override;
        void SetParamValue(int index, double value) override;

    private:
        using CStreamCollection =
            CoreUtilities::TDynamicCollection<DSP::CDynamicAudioStream, DSP::IAudioStream,
                                              Containers::IVector<DSP::IAudioStream>>;

        // A contiguous run of samples of another stream (a host channel used in place, or the
        // first samples of a scratch stream): what the resamplers read from or write to for one
        // slice of a block. Rebinding never allocates.
        class CStreamWindow final : public DSP::IAudioStream {
        public:
            void Bind(DSP::IAudioStream* target, int offset, int length) noexcept;
            float* GetWriteBuffer() override;
            const float* GetReadBuffer() const override;
            int GetLength() const override { return m_length; }
            int GetStep() const override { return 1; }
            bool IsSilent() const override { return false; }
            // Only a window's own samples are zeroed; the stream around it keeps its flag.
            void SetSilent(bool silent) override;

        private:
            DSP::IAudioStream* m_target = nullptr;
            int m_offset = 0;
            int m_length = 0;
        };
        using CWindows = std::vector<CStreamWindow>;
        using CWindowsView = Containers::TVectorAdapter<CStreamWindow, DSP::IAudioStream, CWindows>;

        void ProcessSlice(const DSP::CAudioProcessData& data, int offset, int length);
        void BindInputs(Containers::IVector<DSP::IAudioStream>& inputs, int offset, int length);
        void MoveNewOutputEvents(int firstNew);
        void SendOutputEvents(MIDI::IMIDITarget& target, int count, int offset);
        void WriteOutputs(Containers::IVector<DSP::IAudioStream>& outputs, int offset, int length,
                          int count);

        Plugin::IAudioProcessor* m_inner;
        CStreamCollection m_oversampledInputs;
        CStreamCollection m_oversampledOutputs;
        CStreamCollection m_scratchStreams;
        CWindows m_inputWindows;
        CWindows m_outputWindows;
        // Per output channel: its window lies in the host stream of the same index.
        std::vector<char> m_outputInPlace;
        CWindowsView m_inputView{m_inputWindows};
        CWindowsView m_outputView{m_outputWindows};
        MIDI::CBufferMIDITarget m_midiInBuffer{0};
        MIDI::CBufferMIDITarget m_midiOutBuffer{0};
        double m_ratio;
        int m_quality;
        std::unique_ptr<DSP::CSampleRateConverter> m_upSampler;
        std::unique_ptr<DSP::CSampleRateConverter> m_downSampler;
        // Both in host samples.
        double m_upSamplerDelay = 0.0;
        double m_downSamplerDelay = 0.0;
        double m_hostSampleRate = 1.0;
        // The longest slice of a host block that the buffers hold.
        int m_blockSize = 0;
    };

private:
    CAudioPluginWrapper(std::unique_ptr<Plugin::IAudioPlugin> inner, double ratio, int quality);

    std::unique_ptr<Plugin::IAudioPlugin> m_inner;
    CAudioProcessorWrapper m_processor;
};

} // namespace Tovik::Audio::PluginHost
