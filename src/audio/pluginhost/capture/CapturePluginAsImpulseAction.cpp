/*
 * Captures the impulse response of a hosted plug-in to a WAV file. Link borrows model objects, and
 * Execute turns them into an audio settings record, restores a second plug-in from the serialized
 * property value and hands its processor to CaptureToNextFile. That method and
 * RenderImpulseResponse share Render, which drives the processor block by block and leaves the
 * result as channel views over a sample vector supplied by the caller. They differ in the target:
 * the next free numbered file, or a given path. The process-wide counter is the only state that
 * outlives a capture.
 */
#include "audio/pluginhost/capture/CapturePluginAsImpulseAction.h"

#include "audio/dsp/HostGlue.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/IOConfiguration.h"
#include "audio/dsp/streams/AudioStreamOperations.h"
#include "audio/dsp/streams/DynamicAudioStream.h"
#include "audio/dsp/wav/AudioData.h"
#include "audio/dsp/wav/WAVFile.h"
#include "audio/plugin/AudioPlugin.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "core/VectorAdapter.h"
#include "core/files/Path.h"
#include "core/files/SpecialFolders.h"
#include "core/runtime/NamedObjectsFactory.h"
#include "core/runtime/ObjectsFactory.h"
#include "datamodel/capture/CaptureObjectInterfaces.h"
#include "datamodel/info/CustomPropertyInfo.h"
#include "math/functions/DynamicPropertyValue.h"
#include "serialization/MemDataObject.h"
#include "system/FileSystem.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <memory>
#include <string>

namespace Tovik::Audio::PluginHost {

namespace {

using DSP::CDynamicAudioStream;
using DSP::IAudioStream;
using StreamsView =
    Containers::TVectorAdapter<CDynamicAudioStream, IAudioStream, std::vector<CDynamicAudioStream>>;

constexpr const char* kObjectKind = "object";

// Numbers the next capture file; shared by every action of the process.
std::atomic<int> g_captureCounter{1};

// Truncates toward zero, so 512.9 gives 512. Null, NaN, infinity and values at or beyond the int
// limits give the caller's fallback, because casting a double that does not fit an int is
// undefined.
int IntegerPart(const DataModel::IConstCaptureParam* param, int missing) {
    if (!param)
        return missing;
    const double value = param->GetValue();
    if (!std::isfinite(value) || value <= INT_MIN || value >= INT_MAX)
        return missing;
    return static_cast<int>(value);
}

// Moves the counter past a number that a capture used.
void AdvanceCaptureCounter(int used) {
    int current = g_captureCounter.load();
    // A failed exchange reloads current, so the test runs again on the newest value and the
    // counter only grows. With used 5, a counter of 3 becomes 6, while one that another capture
    // already moved to 8 stays at 8.
    while (current <= used && !g_captureCounter.compare_exchange_weak(current, used + 1)) {
    }
}

// The number is added to the finished path text, not as a path component, so 3 gives a file named
// IRCapture3.wav. A null folder counts as an empty path.
std::string CaptureFilePath(const char* folder, int number) {
    System::CPath path(folder ? folder : "");
    path.Append("IRCapture");
    std::string text = path.GetString() ? path.GetString() : "";
    return text + std::to_string(number) + ".wav";
}

} // namespace

bool CCapturePluginAsImpulseAction::Link(AppEngine::IAppModelConnect& model) {
    Unlink();
    Core::IMessageLog* log = GetMessageLog();
    m_property = model.GetTypedObject<DataModel::IConstCaptureCustomProperty>(m_propertyId, log,
                                                                              kObjectKind);
    m_sampleRate =
        model.GetTypedObject<DataModel::IConstCaptureParam>(m_sampleRateId, log, kObjectKind);
    m_blockSize =
        model.GetTypedObject<DataModel::IConstCaptureParam>(m_blockSizeId, log, kObjectKind);
    m_connectedInputs = model.GetTypedObject<DataModel::IConstCaptureParam>(
        "dsp.connected_inputs_count", log, kObjectKind);
    m_connectedOutputs = model.GetTypedObject<DataModel::IConstCaptureParam>(
        "dsp.connected_outputs_count", log, kObjectKind);
    m_inputBusses = model.GetTypedObject<DataModel::IConstCaptureParam>("dsp.input_busses_count",
                                                                        log, kObjectKind);
    m_outputBusses = model.GetTypedObject<DataModel::IConstCaptureParam>("dsp.output_busses_count",
                                                                         log, kObjectKind);
    m_global = model.GetTypedObject<Runtime::INamedObjectsFactory>("global", log, kObjectKind);
    // Only the property and the sample rate are required; the other parameters may be missing, and
    // GetAudioInitRecord then fills in fallbacks.
    return m_property && m_sampleRate;
}

// Only drops the borrowed pointers. Execute returns at once afterwards, because it tests
// m_property first.
void CCapturePluginAsImpulseAction::Unlink() {
    m_property = nullptr;
    m_sampleRate = nullptr;
    m_blockSize = nullptr;
    m_connectedInputs = nullptr;
    m_connectedOutputs = nullptr;
    m_inputBusses = nullptr;
    m_outputBusses = nullptr;
    m_global = nullptr;
}

DSP::CAudioSettingsRecord&
CCapturePluginAsImpulseAction::GetAudioInitRecord(DSP::CAudioSettingsRecord& record) const {
    record.sampleRate = m_sampleRate ? m_sampleRate->GetValue() : 0.0;
    record.maxBlockSize = IntegerPart(m_blockSize, 0);
    // The fallback of -1 keeps a missing connection count distinct from a parameter that reads 0.
    record.connectedInputsCount = IntegerPart(m_connectedInputs, -1);
    record.connectedOutputsCount = IntegerPart(m_connectedOutputs, -1);
    record.inputBussesCount = IntegerPart(m_inputBusses, 0);
    record.outputBussesCount = IntegerPart(m_outputBusses, 0);
    return record;
}

// A snapshot, not a reservation: the next capture gets a higher number when files from this one on
// already exist or another capture advances the counter first.
int CCapturePluginAsImpulseAction::GetCaptureCounter() {
    return g_captureCounter.load();
}

void CCapturePluginAsImpulseAction::Execute() {
    if (!m_property)
        return;
    const DataModel::Objects::IDynamicPropertyValue& value = m_property->GetValue();
    if (!value.GetConstInterface(CAudioPluginPropertyValue::PluginGUID))
        return;
    Serialization::CMemDataObject state;
    if (!value.Serialize(state))
        return;
    // The copy loads a plug-in of its own from the state: the running one is never touched.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> copy(
        static_cast<DataModel::Objects::IDynamicPropertyValue*>(Runtime::CreateObject(
            value.GetClassGUID(), DataModel::Objects::IDynamicPropertyValue::InterfaceGUID)));
    if (!copy)
        return;
    DSP::CAudioSettingsRecord record;
    GetAudioInitRecord(record);
    // The copy receives its info, the global factory and the audio settings before DeSerialize, so
    // they are in place when the state is restored.
    DSP::ConnectDynamicObject(*copy, &m_property->GetInfo(), m_global, &record);
    copy->DeSerialize(state);

    // The plug-in and its processor are borrowed from the copy, which therefore has to live until
    // the capture returns.
    auto* plugin = static_cast<Plugin::IAudioPlugin*>(
        copy->GetInterface(CAudioPluginPropertyValue::PluginGUID));
    Plugin::IAudioProcessor* processor = plugin ? plugin->GetAudioProcessor() : nullptr;
    if (!processor)
        return;
    char* folder = nullptr;
    System::GetDocumentsFolder(folder);
    // Takes ownership of the buffer that GetDocumentsFolder returned, so it is freed on leaving;
    // folder stays usable until then.
    const std::unique_ptr<char[]> ownedFolder(folder);
    CaptureToNextFile(*processor, record.sampleRate, record.maxBlockSize, folder);
}

bool CCapturePluginAsImpulseAction::CaptureToNextFile(Plugin::IAudioProcessor& processor,
                                                      double sampleRate, int maxBlockSize,
                                                      const char* folder) {
    CAudioData data;
    std::vector<float> samples;
    // Rendering comes before any name is reserved, so a refused capture creates no file and uses
    // up no number.
    if (!Render(processor, sampleRate, maxBlockSize, data, samples))
        return false;
    // Files that earlier runs left keep their names: the first free one is reserved by making it.
    for (int number = g_captureCounter.load(); number > 0 && number < INT_MAX; ++number) {
        const std::string path = CaptureFilePath(folder, number);
        const int error = Platform::CreateNewFile(path.c_str());
        if (error == EEXIST)
            continue;
        if (error != 0 || !WriteWAVFile(path.c_str(), data))
            return false;
        AdvanceCaptureCounter(number);
        return true;
    }
    return false;
}

bool CCapturePluginAsImpulseAction::RenderImpulseResponse(Plugin::IAudioProcessor& processor,
                                                          double sampleRate, int maxBlockSize,
                                                          const char* path) {
    CAudioData data;
    // The channels in data point into samples, so the vector must stay alive and unresized until
    // the file is written.
    std::vector<float> samples;
    return Render(processor, sampleRate, maxBlockSize, data, samples) && WriteWAVFile(path, data);
}

bool CCapturePluginAsImpulseAction::Render(Plugin::IAudioProcessor& processor, double sampleRate,
                                           int maxBlockSize, CAudioData& data,
                                           std::vector<float>& samples) {
    const int blockSize = maxBlockSize > 0 ? maxBlockSize : kDefaultBlockSize;
    const DSP::IIOConfiguration* io = processor.GetCurrentIOConfiguration();
    const int inputsCount = io ? io->GetInputs().GetCount() : 0;
    const int outputsCount = io ? io->GetOutputs().GetCount() : 0;

    // 30 seconds plus the latency in whole blocks; a capture that rounds to no block, or that
    // would not fit in memory, is refused before the processor runs.
    const double latency = std::max(processor.GetLatency(), 0);
    // Rounds to the nearest block: 44100 Hz, no latency and blocks of 4096 give 1323000 / 4096 =
    // 322.998, so 323 blocks or 1323008 samples.
    const double blocks = std::floor((30.0 * sampleRate + latency) / blockSize + 0.5);
    // The negated comparison also refuses NaN. Testing the limit on doubles keeps the casts below
    // in range, including the later one of channelLength to int.
    if (!(blocks >= 1.0) || blocks * blockSize > static_cast<double>(kMaxCaptureSamples))
        return false;
    const std::int64_t blocksCount = static_cast<std::int64_t>(blocks);
    const std::int64_t channelLength = blocksCount * blockSize;
    // About one second in blocks: 44100 / 4096 + 0.5 = 11.27 gives 11. It is also the run of
    // silent blocks that ends the capture. A rate below half the block size gives 0, and then only
    // the impulse block is rendered.
    const std::int64_t warmUp = static_cast<std::int64_t>(sampleRate / blockSize + 0.5);

    std::vector<CDynamicAudioStream> inputs(static_cast<std::size_t>(inputsCount));
    std::vector<CDynamicAudioStream> outputs(static_cast<std::size_t>(outputsCount));
    for (CDynamicAudioStream& input : inputs) {
        input.SetSize(blockSize, false);
        input.SetSilent(true);
    }
    for (CDynamicAudioStream& output : outputs)
        output.SetSize(blockSize, false);
    StreamsView inputsView(inputs);
    StreamsView outputsView(outputs);

    // Every refusal returns before this point, so each Resume is matched by the Suspend below.
    processor.Resume();
    DSP::CAudioProcessData block;
    block.inputs = &inputsView;
    block.outputs = &outputsView;
    block.samplesCount = blockSize;
    for (std::int64_t i = 0; i < warmUp; ++i)
        processor.Process(block);

    // Channels lie one after another, channel c starting at c * channelLength. The zero fill
    // matters because the tail loop may stop early, and whatever it did not reach must read as
    // silence.
    samples.assign(static_cast<std::size_t>(channelLength * outputsCount), 0.0f);
    // The same output streams are reused for every block, so each result has to be copied out
    // before the next Process call.
    auto append = [&](std::int64_t position) {
        for (int c = 0; c < outputsCount; ++c) {
            DSP::CAudioStream target(samples.data() + c * channelLength + position, blockSize, 0, 1,
                                     false);
            DSP::CopyAudioStream(outputs[static_cast<std::size_t>(c)], target, blockSize);
        }
    };

    // The impulse goes to all inputs in the same block, so an output that mixes several inputs
    // records their combined response.
    for (CDynamicAudioStream& input : inputs)
        input.GetWriteBuffer()[0] = 1.0f;
    processor.Process(block);
    append(0);
    // Without this the impulse would still be in the input buffers and would be fed again with
    // every block.
    for (CDynamicAudioStream& input : inputs)
        input.SetSilent(true);

    std::int64_t silentBlocks = 0;
    // Block 0 held the impulse, so counting starts at 1. Only consecutive silent blocks count:
    // with a warmUp of 11, ten silent blocks followed by an audible one start again from 0. The
    // blocksCount bound keeps append inside samples.
    for (std::int64_t i = 1; warmUp > 0 && silentBlocks < warmUp && i < blocksCount; ++i) {
        processor.Process(block);
        append(i * blockSize);
        if (DSP::AreAudioStreamsSilent(outputsView, DSP::kSilenceThreshold))
            ++silentBlocks;
        else
            silentBlocks = 0;
    }
    processor.Suspend();

    data.SetSampleRate(sampleRate);
    data.SetChannelCount(outputsCount);
    // The channels first span the full length so that the tail can be measured, then are set again
    // over the same memory with the trimmed length; no samples move.
    for (int c = 0; c < outputsCount; ++c)
        data.GetChannel(c) = DSP::CAudioStream(samples.data() + c * channelLength,
                                               static_cast<int>(channelLength), 0, 1, false);
    const int length = DSP::GetAudioStreamsTailLength(data.GetStreams(), DSP::kSilenceThreshold);
    data.SetLength(length);
    for (int c = 0; c < outputsCount; ++c)
        data.GetChannel(c) =
            DSP::CAudioStream(samples.data() + c * channelLength, length, 0, 1, false);

    // Channels that all carry the same response make a mono file.
    bool same = true;
    // Comparing neighbours is enough to cover all channels, and the loop stops at the first pair
    // that differs. A single channel has no pair, so same stays true and the count remains 1.
    for (int c = 0; same && c + 1 < outputsCount; ++c)
        same = DSP::AreAudioStreamsEqual(data.GetChannel(c), data.GetChannel(c + 1), length);
    if (same)
        data.SetChannelCount(1);
    return true;
}

} // namespace Tovik::Audio::PluginHost
