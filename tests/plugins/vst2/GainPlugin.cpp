// A VST2-shaped gain effect for the hosting tests: two inputs and two outputs, parameters
// "Gain" (output = input x 2 x value, so 0.5 is unity) and "Phase" (above 0.5 inverts), three
// programs, an editor, and MIDI in both directions (what arrives is logged; the tests make it
// send through the control function).

#include "plugins/vst2/TestEffect.h"

namespace {

using namespace Tovik::Testing::Vst2;

class CGainEffect final : public CTestEffect {
public:
    explicit CGainEffect(audioMasterCallback host)
        : CTestEffect(host, kGainId, 2, 2, effFlagsHasEditor) {
        m_name = "Tovik Test Gain";
        SetParameters({"Gain", "Phase"},
                      {{"Unity", {0.5f, 0.0f}}, {"Quiet", {0.25f, 0.0f}}, {"Loud", {1.0f, 0.0f}}});
        Control(kControlCanDo, 0, 1, const_cast<char*>("receiveVstEvents"));
        Control(kControlCanDo, 0, 1, const_cast<char*>("receiveVstMidiEvent"));
        Control(kControlCanDo, 0, 1, const_cast<char*>("sendVstEvents"));
        Control(kControlCanDo, 0, 1, const_cast<char*>("sendVstMidiEvent"));
    }

protected:
    void Process(float** inputs, float** outputs, VstInt32 frames) override {
        const float gain = 2.0f * Parameter(0) * (Parameter(1) > 0.5f ? -1.0f : 1.0f);
        for (int channel = 0; channel < 2; ++channel)
            for (VstInt32 i = 0; i < frames; ++i)
                outputs[channel][i] = gain * inputs[channel][i];
    }
};

} // namespace

TOVIK_VST2_EXPORT AEffect* VSTPluginMain(audioMasterCallback host) {
    CTestEffect::ThrowIfAsked();
    return (new CGainEffect(host))->HandOut();
}
