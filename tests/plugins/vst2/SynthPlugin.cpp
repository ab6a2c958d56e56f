// A VST2-shaped synth for the hosting tests that saves its state as chunks: no inputs, two
// outputs, parameters "Volume" and "Tone", two programs. While a note is held both outputs carry
// the level Volume x velocity / 127 (a constant, easy to check). The bank chunk (index 0) is the
// text "program=P;volume=V;tone=T", the program chunk (index 1) the same without the program;
// effSetChunk reads either back and refuses (0) a text that does not read.

#include "plugins/vst2/TestEffect.h"

#include <cstdio>
#include <string>

namespace {

using namespace Tovik::Testing::Vst2;

class CSynthEffect final : public CTestEffect {
public:
    explicit CSynthEffect(audioMasterCallback host)
        : CTestEffect(host, kSynthId, 0, 2, effFlagsIsSynth | effFlagsProgramChunks) {
        m_name = "Tovik Test Synth";
        m_category = kPlugCategSynth;
        SetParameters({"Volume", "Tone"}, {{"Soft", {0.25f, 0.5f}}, {"Bright", {0.75f, 1.0f}}});
        Control(kControlCanDo, 0, 1, const_cast<char*>("receiveVstEvents"));
        Control(kControlCanDo, 0, 1, const_cast<char*>("receiveVstMidiEvent"));
    }

protected:
    VstIntPtr Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                       float opt) override {
        if (opcode == effGetChunk) {
            if (ptr == nullptr)
                return 0;
            if (RefusedChunkSize() != 0) {
                *static_cast<void**>(ptr) = nullptr;
                return RefusedChunkSize();
            }
            char text[96];
            if (index == 0)
                std::snprintf(text, sizeof text, "program=%d;volume=%g;tone=%g", CurrentProgram(),
                              static_cast<double>(Parameter(0)), static_cast<double>(Parameter(1)));
            else
                std::snprintf(text, sizeof text, "volume=%g;tone=%g",
                              static_cast<double>(Parameter(0)), static_cast<double>(Parameter(1)));
            m_chunk = text;
            *static_cast<void**>(ptr) = m_chunk.data();
            return static_cast<VstIntPtr>(m_chunk.size());
        }
        if (opcode == effSetChunk) {
            if (ptr == nullptr || value <= 0)
                return 0;
            const std::string text(static_cast<const char*>(ptr), static_cast<std::size_t>(value));
            int program = CurrentProgram();
            float volume = 0.0f;
            float tone = 0.0f;
            const bool read =
                index == 0 ? std::sscanf(text.c_str(), "program=%d;volume=%g;tone=%g", &program,
                                         &volume, &tone) == 3
                           : std::sscanf(text.c_str(), "volume=%g;tone=%g", &volume, &tone) == 2;
            if (!read)
                return 0;
            CTestEffect::Dispatch(effSetProgram, 0, program, nullptr, 0.0f);
            Effect()->setParameter(Effect(), 0, volume);
            Effect()->setParameter(Effect(), 1, tone);
            return 1;
        }
        return CTestEffect::Dispatch(opcode, index, value, ptr, opt);
    }

    void ReceiveEvents(const VstEvents& events) override {
        for (VstInt32 i = 0; i < events.numEvents; ++i) {
            const VstEvent* event = EventSlots(events)[i];
            if (event == nullptr || event->type != kVstMidiType)
                continue;
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(event);
            const int status = static_cast<unsigned char>(midi->midiData[0]) & 0xF0;
            const int velocity = midi->midiData[2];
            if (status == 0x90 && velocity > 0)
                m_velocity = velocity;
            else if (status == 0x80 || status == 0x90)
                m_velocity = 0;
        }
    }

    void Process(float** /*inputs*/, float** outputs, VstInt32 frames) override {
        const float level = Parameter(0) * static_cast<float>(m_velocity) / 127.0f;
        for (int channel = 0; channel < 2; ++channel)
            for (VstInt32 i = 0; i < frames; ++i)
                outputs[channel][i] = level;
    }

private:
    std::string m_chunk; // the last block handed out, alive until the next effGetChunk
    int m_velocity = 0;
};

} // namespace

TOVIK_VST2_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    return (new CSynthEffect(host))->Effect();
}
