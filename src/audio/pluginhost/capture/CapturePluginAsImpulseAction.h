#pragma once

#include "appengine/skin/actions/CustomAction.h"
#include "audio/dsp/AudioInit.h"
#include "core/CharString.h"
#include "datamodel/capture/Forward.h"

#include <cstdint>
#include <vector>

namespace Tovik::Runtime {
class INamedObjectsFactory;
} // namespace Tovik::Runtime

namespace Tovik::Audio::Plugin {
class IAudioProcessor;
} // namespace Tovik::Audio::Plugin

namespace Tovik::Audio {
class CAudioData;
} // namespace Tovik::Audio

namespace Tovik::Audio::PluginHost {

// Renders the impulse response of the plug-in held by a hosted-plug-in property into a 32-bit
// float WAV file "IRCapture<n>.wav" in the user's documents folder. The running plug-in is never
// touched: the action restores a private copy of the property value from its serialized state,
// drives the copy's processor itself on the calling thread and destroys the copy afterwards.
//
// Rendering: about one second of silence to warm up, then one impulse on every input, then blocks
// of silence until about one second of them comes out silent or 30 seconds plus the latency have
// been rendered; the result is trimmed after its last sample above the silence threshold, and
// folded to mono when every channel is the same.
//
// File names: a process-wide counter, 1 at start, numbers the files. A capture reserves its name
// by creating the file exclusively at the first number from the counter on whose file does not
// exist yet, so files that earlier runs left are never overwritten and two captures at once
// never share a name; a successful capture moves the counter past its number.
//
// Owned by the load-plugin action, which writes the three ids and links it with itself. Linked
// objects are borrowed. Execute runs on the model's thread and blocks it for the rendering.
class CCapturePluginAsImpulseAction : public AppEngine::CBaseCustomAction {
public:
    // Captures longer than this many samples per channel are refused (about 6 minutes at 44.1 kHz).
    static constexpr std::int64_t kMaxCaptureSamples = std::int64_t{16} << 20;
    // The block size without a block-size parameter.
    static constexpr int kDefaultBlockSize = 4096;

    CCapturePluginAsImpulseAction() = default;
    ~CCapturePluginAsImpulseAction() override = default;
    CCapturePluginAsImpulseAction(const CCapturePluginAsImpulseAction&) = delete;
    CCapturePluginAsImpulseAction& operator=(const CCapturePluginAsImpulseAction&) = delete;

    void SetPluginPropertyId(const char* id) { m_propertyId = id; }
    void SetSampleRateId(const char* id) { m_sampleRateId = id; }
    void SetBlockSizeId(const char* id) { m_blockSizeId = id; }

    bool Link(AppEngine::IAppModelConnect& model) override;
    void Unlink() override;
    void Execute() override;

    DSP::CAudioSettingsRecord& GetAudioInitRecord(DSP::CAudioSettingsRecord& record) const;
    // Renders the processor's impulse response at rate R with blocks of the maximum block size
    // (4096 when below 1) and writes it to path, replacing a file there. The processor has been
    // initialised; this resumes, processes and suspends it. True when the whole file was written.
    static bool RenderImpulseResponse(Plugin::IAudioProcessor& processor, double sampleRate,
                                      int maxBlockSize, const char* path);
    // The counter that numbers the next capture file.
    static int GetCaptureCounter();

private:
    // Fills data with the trimmed, folded response, its channels over samples; false when the
    // capture is refused.
    static bool Render(Plugin::IAudioProcessor& processor, double sampleRate, int maxBlockSize,
                       CAudioData& data, std::vector<float>& samples);
    // Renders and writes to the first free capture name in folder; true when written.
    static bool CaptureToNextFile(Plugin::IAudioProcessor& processor, double sampleRate,
                                  int maxBlockSize, const char* folder);

    Core::CCharString m_propertyId;
    Core::CCharString m_sampleRateId;
    Core::CCharString m_blockSizeId;
    DataModel::IConstCaptureCustomProperty* m_property = nullptr;
    DataModel::IConstCaptureParam* m_sampleRate = nullptr;
    DataModel::IConstCaptureParam* m_blockSize = nullptr;
    DataModel::IConstCaptureParam* m_connectedInputs = nullptr;
    DataModel::IConstCaptureParam* m_connectedOutputs = nullptr;
    DataModel::IConstCaptureParam* m_inputBusses = nullptr;
    DataModel::IConstCaptureParam* m_outputBusses = nullptr;
    Runtime::INamedObjectsFactory* m_global = nullptr;
};

} // namespace Tovik::Audio::PluginHost
