#pragma once

#include "audio/dsp/io/ProcessInfo.h"
#include "audio/plugin/PluginStateDocument.h"
#include "audio/pluginhost/AudioPluginPropertyValue.h"
#include "audio/pluginhost/TestPlugin.h"
#include "core/runtime/ObjectsFactory.h"
#include "serialization/DataStream.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace Tovik::Testing {

// The processor of CRegisteredTestPlugin: what it outputs is set by the plug-in's state.
class CShapingProcessor : public CTestProcessor {
public:
    enum EMode : int {
        kDelay = 0,     // output c is input c delayed by the latency
        kEndless = 1,   // 0.5 on every sample, whatever comes in: a tail that never decays
        kSilent = 2,    // silence marked as such
        kDiffer = 3,    // as kDelay, output c scaled by c + 1
        kGenerator = 4, // one 0.25 at the start of block `clickBlock` after Resume, no input
    };

    CShapingProcessor()
        : CTestProcessor(2, 2) {}

    void Resume() override {
        CTestProcessor::Resume();
        const int latency = GetLatency() > 0 ? GetLatency() : 0;
        m_lines.assign(8, std::vector<float>(static_cast<std::size_t>(latency) + 1, 0.0f));
        m_position = 0;
        processed = 0;
    }

    void Process(const Audio::DSP::CAudioProcessData& data) override {
        const int n = data.samplesCount;
        lastSamples = n;
        const int outputs = data.outputs ? data.outputs->GetCount() : 0;
        const int inputs = data.inputs ? data.inputs->GetCount() : 0;
        if (data.inputs && inputs > 0)
            impulses += data.inputs->GetItem(0)->GetReadBuffer()[0] == 1.0f ? 1 : 0;
        for (int c = 0; c < outputs; ++c) {
            Audio::DSP::IAudioStream& out = *data.outputs->GetItem(c);
            if (mode == kSilent) {
                out.SetSilent(true);
                continue;
            }
            float* samples = out.GetWriteBuffer();
            const float* in = c < inputs ? data.inputs->GetItem(c)->GetReadBuffer() : nullptr;
            std::vector<float>& line = m_lines[static_cast<std::size_t>(c)];
            const std::size_t size = line.size();
            for (int i = 0; i < n; ++i) {
                float value = 0.0f;
                if (mode == kEndless) {
                    value = 0.5f;
                } else if (mode == kGenerator) {
                    value = processed == clickBlock && i == 0 ? 0.25f : 0.0f;
                } else {
                    // A line of latency + 1 samples: what goes in comes out latency samples later.
                    const std::size_t at = (m_position + static_cast<std::size_t>(i)) % size;
                    line[at] = in ? in[i] : 0.0f;
                    value = line[(at + 1) % size] * (mode == kDiffer ? float(c + 1) : 1.0f);
                }
                samples[i] = value;
            }
        }
        m_position = (m_position + static_cast<std::size_t>(n)) % m_lines[0].size();
        ++processed;
    }

    int mode = kDelay;
    int clickBlock = 0;
    int processed = 0;
    int impulses = 0;
    int lastSamples = 0;

private:
    std::vector<std::vector<float>> m_lines;
    std::size_t m_position = 0;
};

// A test plug-in that the class registry creates, as built-in plug-ins and the impulse capture's
// private copies are. Its state is what it runs with: "number" (any value), "latency", "mode",
// "inputs", "outputs" and "clickBlock" of its processor. It records whether the last state it
// read carried the host's controller lock.
class CRegisteredTestPlugin : public CTestPlugin {
public:
    static constexpr const char* ClassGUID = "{5C0D6A52-7B3E-4F0A-9C11-2E8B6D4F7A31}";

    CRegisteredTestPlugin()
        : CTestPlugin(2, 2) {
        ++s_alive;
        ++s_created;
    }
    ~CRegisteredTestPlugin() override { --s_alive; }

    CShapingProcessor& Shaping() { return m_processor; }
    Audio::Plugin::IAudioProcessor* GetAudioProcessor() override { return &m_processor; }

    // Sets the processor as a state read would.
    void Configure(int latency, int mode, int inputs = 2, int outputs = 2) {
        m_latency = latency;
        m_processor.mode = mode;
        m_inputs = inputs;
        m_outputs = outputs;
        Apply();
    }

    bool Serialize(Serialization::IWriteDataStream& stream) const override {
        CTestPlugin::Serialize(stream);
        return stream.WriteInt("number", number) && stream.WriteInt("latency", m_latency) &&
               stream.WriteInt("mode", m_processor.mode) && stream.WriteInt("inputs", m_inputs) &&
               stream.WriteInt("outputs", m_outputs) &&
               stream.WriteInt("clickBlock", m_processor.clickBlock);
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override {
        CTestPlugin::DeSerialize(stream);
        lockedOnLastRead =
            Audio::Plugin::StateDocument::IsHostControllerLocked(stream.GetMetadata());
        const bool ok = stream.ReadInt("number", number);
        stream.ReadInt("latency", m_latency);
        stream.ReadInt("mode", m_processor.mode);
        stream.ReadInt("inputs", m_inputs);
        stream.ReadInt("outputs", m_outputs);
        stream.ReadInt("clickBlock", m_processor.clickBlock);
        Apply();
        return ok;
    }

    int number = 0;
    bool lockedOnLastRead = false;
    // Counted atomically: captures make their copies on threads of their own.
    static inline std::atomic<int> s_alive{0};
    static inline std::atomic<int> s_created{
        0}; // a reload shows here, whatever address it lands at

private:
    void Apply() {
        m_processor.SetLatency(m_latency < 0 ? 0 : m_latency);
        m_processor.SetProcessInfo(
            Audio::DSP::CProcessInfo(m_inputs < 0 ? 0 : m_inputs, m_outputs < 0 ? 0 : m_outputs));
    }

    CShapingProcessor m_processor;
    int m_latency = 0;
    int m_inputs = 2;
    int m_outputs = 2;
};

// Makes the plug-in above for its class GUID, registered once per process.
class CRegisteredTestPluginFactory : public Runtime::IObjectFactory {
public:
    void* CreateObject(const char* classGUID, const char* interfaceGUID) override {
        if (!classGUID || !interfaceGUID ||
            std::strcmp(classGUID, CRegisteredTestPlugin::ClassGUID) != 0 ||
            std::strcmp(interfaceGUID, Audio::PluginHost::CAudioPluginPropertyValue::PluginGUID) !=
                0)
            return nullptr;
        return static_cast<Audio::Plugin::IAudioPlugin*>(new CRegisteredTestPlugin);
    }

    static void Register() {
        static CRegisteredTestPluginFactory factory;
        static const bool registered = Runtime::RegisterObjectFactory(
            CRegisteredTestPlugin::ClassGUID,
            Audio::PluginHost::CAudioPluginPropertyValue::PluginGUID, &factory);
        (void)registered;
    }
};

} // namespace Tovik::Testing
