#pragma once

#include "audio/plugin/MIDIController.h"
#include "ext/aax/BlockProcessor.h"
#include "ext/aax/PluginParamAdapter.h"

namespace Tovik::Audio::Plugin {
class CAudioPluginInternalsBase;
} // namespace Tovik::Audio::Plugin

namespace Tovik::Audio::DSP {
class CFilterPropertiesVariations;
} // namespace Tovik::Audio::DSP

namespace TovikExt::AAXPlugin {

// The render's view of one plug-in instance: each block hook becomes the plug-in internals' step
// of the same place in their block sequence, the master bypass is read from input adapter 0, and
// the block's output values reach the host through the output adapters.
//
// Output values: when the internals' output refresh is due, the filter updates its output
// parameters, each value goes to its output adapter (shown to the host without an automation
// request), a MIDI message the internals make of it goes to the block's MIDI target, and the
// internals publish the remaining outputs.
//
// Ownership: borrows the internals and both adapter collections, which outlive it. Threads: as
// IAAXBlockProcessor (GetProcessInfo and InitProcessing on the main thread, the rest on the audio
// thread, where nothing allocates once the internals ran their first block).
class CAAXPluginBlockProcessor final : public IAAXBlockProcessor {
public:
    CAAXPluginBlockProcessor(Tovik::Audio::Plugin::CAudioPluginInternalsBase& internals,
                             CAAXPluginParamsAdapter& inputs,
                             CAAXPluginConstParamsAdapter& outputs);

    const Tovik::Audio::DSP::IProcessInfo* GetProcessInfo() const override;
    void InitProcessing(double sampleRate,
                        const Tovik::Audio::DSP::CAudioInitSettings& settings) override;

    bool BeginBlock() override;
    bool TakeOwnMIDIEvents(Tovik::Audio::MIDI::IMIDITarget& list, int samplesCount) override;
    bool HandleMIDIEvent(const Tovik::Audio::MIDI::IConstMIDIEvent& event) override;
    void ApplyMIDIChanges() override;
    bool IsBypassRequested() const override;
    void Process(const Tovik::Audio::DSP::CAudioProcessData& data, bool bypassed,
                 bool silent) override;
    void FlushOutputs(Tovik::Audio::MIDI::IMIDITarget* target) override;
    void EndBlock(int samplesCount) override;
    int GetLatency() const override;

    // The output values of the filter to the output adapters now: the output-update command's
    // work, also run by the internals while the host does not process.
    void UpdateOutputValues();

private:
    void SendMIDIOutput(Tovik::Audio::MIDI::IMIDITarget& target);

    Tovik::Audio::Plugin::CAudioPluginInternalsBase& m_internals;
    CAAXPluginParamsAdapter& m_inputs;
    CAAXPluginConstParamsAdapter& m_outputs;
    // The last control change of the block's MIDI input, for the editor's MIDI learn.
    Tovik::Audio::Plugin::MIDICCRecord m_lastCC;
};

} // namespace TovikExt::AAXPlugin
