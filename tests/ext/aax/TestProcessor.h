/*
 * A test double for the plug-in instance behind the block processor interface: it counts the calls
 * it gets, applies a fixed gain and notes what arrived with each slice. Tests set the public
 * fields beforehand to steer bypass, refusal of a block and the next latency, run blocks, then
 * read the counters and the recorded slices. Process does the main work, filling one record before
 * it writes audio and forwards MIDI.
 */
#pragma once

#include "audio/dsp/AudioInit.h"
#include "audio/dsp/TransportInfo.h"
#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/io/ProcessInfo.h"
#include "audio/dsp/midi/MIDITarget.h"
#include "ext/aax/BlockProcessor.h"

#include <vector>

namespace Tovik::Testing {

using Audio::DSP::CAudioProcessData;
using Audio::MIDI::IConstMIDIEvent;
using Audio::MIDI::IMIDITarget;

constexpr int kGainTimes = 2;

// An instance whose filter writes input channel (i mod inputs) doubled to output i (1.0 without
// inputs) and records what each slice brought. Records into storage reserved up front, so it
// allocates nothing while blocks run.
class CTestProcessor final : public TovikExt::AAXPlugin::IAAXBlockProcessor {
public:
    struct SSlice {
        int samples = 0;
        bool bypassed = false;
        bool silent = false;
        bool recording = false;
        bool hasTransport = false;
        int midiCount = 0;
        // Stays -1 when no event came, which keeps that case apart from an event at time 0.
        double firstMIDITime = -1.0;
        int firstMIDISize = 0;
        int inputs = 0;
        // Inputs beyond the eighth are counted in inputs, but their samples are not kept.
        float firstInputSamples[8] = {}; // sample 0 of each input descriptor
    };

    CTestProcessor() { slices.reserve(64); }

    const Audio::DSP::IProcessInfo* GetProcessInfo() const override { return &processInfo; }
    void InitProcessing(double, const Audio::DSP::CAudioInitSettings& s) override { settings = s; }
    bool BeginBlock() override {
        // Counts refused blocks as well.
        ++begun;
        return !refuseBlocks;
    }
    bool TakeOwnMIDIEvents(IMIDITarget&, int) override { return false; }
    bool HandleMIDIEvent(const IConstMIDIEvent& event) override {
        ++handled;
        // The mask drops the channel, so control changes on all 16 channels answer true: 0xB3 and
        // 0xB0 both give 0xB0.
        return (event.GetBytes()[0] & 0xF0) == 0xB0;
    }
    void ApplyMIDIChanges() override { ++applied; }
    bool IsBypassRequested() const override { return bypass; }
    void Process(const CAudioProcessData& data, bool bypassed, bool silent) override {
        SSlice* slice = &scratch;
        // Adding stops at the reserved capacity, because growing the vector would allocate. Later
        // slices overwrite scratch and are missing from slices.
        if (slices.size() < slices.capacity()) {
            slices.emplace_back();
            slice = &slices.back();
        }
        slice->samples = data.samplesCount;
        slice->bypassed = bypassed;
        slice->silent = silent;
        slice->hasTransport = data.transport != nullptr;
        slice->recording = data.transport && data.transport->IsRecording();
        slice->midiCount = data.midiIn ? data.midiIn->GetCount() : 0;
        if (slice->midiCount > 0) {
            slice->firstMIDITime = data.midiIn->GetItem(0)->GetTime();
            slice->firstMIDISize = data.midiIn->GetItem(0)->GetSize();
        }
        const int inputs = data.inputs->GetCount();
        slice->inputs = inputs;
        for (int i = 0; i < inputs && i < 8; ++i)
            slice->firstInputSamples[i] = data.inputs->GetItem(i)->GetReadBuffer()[0];
        for (int o = 0; o < data.outputs->GetCount(); ++o) {
            float* out = data.outputs->GetItem(o)->GetWriteBuffer();
            // With 2 inputs and 4 outputs, output 2 takes input 0 and output 3 input 1. The check
            // for zero inputs also prevents a modulo by zero.
            const float* in =
                inputs > 0 ? data.inputs->GetItem(o % inputs)->GetReadBuffer() : nullptr;
            for (int s = 0; s < data.samplesCount; ++s)
                out[s] = in ? kGainTimes * in[s] : 1.0f;
        }
        if (data.midiOut && data.midiIn) {
            for (int i = 0; i < data.midiIn->GetCount(); ++i)
                data.midiOut->SendEvent(*data.midiIn->GetItem(i));
        }
        // A new latency becomes visible once a slice has run, not at the moment a test sets
        // nextLatency.
        latency = nextLatency;
    }
    void EndBlock(int) override { ++ended; }
    void FlushOutputs(IMIDITarget* target) override {
        ++flushes;
        // A flush without a target still counts in flushes.
        if (target)
            ++midiOutputCalls;
    }
    int GetLatency() const override { return latency; }

    Audio::DSP::CProcessInfo processInfo{2, 2};
    Audio::DSP::CAudioInitSettings settings;
    std::vector<SSlice> slices;
    SSlice scratch;
    bool bypass = false;
    int begun = 0;
    bool refuseBlocks = false; // BeginBlock answers false (another thread holds the instance)
    int ended = 0;
    int handled = 0;
    int applied = 0;
    int midiOutputCalls = 0;
    int flushes = 0;
    int latency = 0;
    int nextLatency = 0;
};

} // namespace Tovik::Testing
