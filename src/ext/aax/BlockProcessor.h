#pragma once

namespace Tovik::Audio::DSP {
struct CAudioInitSettings;
struct CAudioProcessData;
class IProcessInfo;
} // namespace Tovik::Audio::DSP

namespace Tovik::Audio::MIDI {
class IConstMIDIEvent;
class IMIDITarget;
} // namespace Tovik::Audio::MIDI

namespace TovikExt::AAXPlugin {

// What the render needs of one plug-in instance around a block: the instance's block hooks in
// the order the render calls them (BeginBlock, the MIDI input, Process, FlushOutputs, EndBlock).
// The effect-parameters object binds the plug-in internals to it.
//
// Threads: GetProcessInfo and InitProcessing on the host's main thread while no block runs;
// every other operation on the audio thread, where it must neither allocate nor block.
class IAAXBlockProcessor {
public:
    // The filter's I/O layouts; null when it has none.
    virtual const Tovik::Audio::DSP::IProcessInfo* GetProcessInfo() const = 0;
    virtual void InitProcessing(double sampleRate,
                                const Tovik::Audio::DSP::CAudioInitSettings& settings) = 0;

    // False when the instance cannot run this block without waiting for another thread (set-up
    // or a state load in progress): the render then outputs silence for it and calls nothing
    // else of the sequence.
    virtual bool BeginBlock() = 0;
    // Appends the instance's own pending events for the block; true when it appended any.
    virtual bool TakeOwnMIDIEvents(Tovik::Audio::MIDI::IMIDITarget& list, int samplesCount) = 0;
    // MIDI learn and control; true when the event changed something to apply.
    virtual bool HandleMIDIEvent(const Tovik::Audio::MIDI::IConstMIDIEvent& event) = 0;
    // Applies what HandleMIDIEvent collected.
    virtual void ApplyMIDIChanges() = 0;
    // Whether the master bypass asks for bypass.
    virtual bool IsBypassRequested() const = 0;
    // Runs the block through the bypass manager and the filter (the all-silent entry when
    // silent) and post-processes it; data carries the streams, MIDI, transport and the block
    // length.
    virtual void Process(const Tovik::Audio::DSP::CAudioProcessData& data, bool bypassed,
                         bool silent) = 0;
    // Hands the block's output values to the host and sends the block's MIDI output (feedback,
    // output queues, output values) to target; target is null when the host has no MIDI output.
    virtual void FlushOutputs(Tovik::Audio::MIDI::IMIDITarget* target) = 0;
    // The block is over (after its outputs were flushed).
    virtual void EndBlock(int samplesCount) = 0;
    // The processing's latency in samples.
    virtual int GetLatency() const = 0;

protected:
    ~IAAXBlockProcessor() = default;
};

} // namespace TovikExt::AAXPlugin
