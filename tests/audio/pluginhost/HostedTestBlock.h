/*
 * Builds the sample buffers, stream views and MIDI targets for one block and ties them together in
 * data, which a test hands to a processor. The constructor does all the wiring, AddMIDI queues
 * events before the processing call, and Out reads the result afterwards. Since data points into
 * the block's own members, the block must stay in place and outlive that call.
 */
#pragma once

// The host side of one block for the hosted plug-in processors' tests: streams and MIDI.

#include "audio/dsp/filter/AudioProcessData.h"
#include "audio/dsp/midi/BufferMIDITarget.h"
#include "audio/dsp/midi/MIDIEvent.h"
#include "audio/dsp/streams/AudioStreams.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace Tovik::Testing {

// One block's host streams: channel c holds n samples step apart (input c starts as a ramp
// c * 1000 + i, outputs as 99), and the MIDI of the block.
class CVstTestBlock {
public:
    CVstTestBlock(int inputs, int outputs, int n, int inStep = 1, int outStep = 1)
        : m_in(static_cast<std::size_t>(inputs))
        , m_out(static_cast<std::size_t>(outputs)) {
        for (int c = 0; c < inputs; ++c) {
            auto& samples = m_in[static_cast<std::size_t>(c)];
            // Slots between the steps keep -7, which the ramp never holds: with inStep 2, index 1
            // is -7 and index 2 is sample 1.
            samples.assign(static_cast<std::size_t>(n * inStep), -7.0f);
            for (int i = 0; i < n; ++i)
                samples[static_cast<std::size_t>(i * inStep)] = static_cast<float>(c * 1000 + i);
            m_inStreams.emplace_back(samples.data(), n, 0, inStep, false);
        }
        for (auto& samples : m_out) {
            samples.assign(static_cast<std::size_t>(n * outStep), 99.0f);
            m_outStreams.emplace_back(samples.data(), n, 0, outStep, false);
            m_outStep = outStep;
        }
        // The stream array's address is taken only after the loops, because emplace_back may move
        // the array as it grows.
        m_inputs =
            std::make_unique<Tovik::Audio::DSP::CAudioStreams>(inputs, m_inStreams.data(), false);
        m_outputs =
            std::make_unique<Tovik::Audio::DSP::CAudioStreams>(outputs, m_outStreams.data(), false);
        midiIn.Reserve(40000);
        midiOut.Reserve(40000);
        midiOut.SetGrowWhenFull(false);
        data.inputs = m_inputs.get();
        data.outputs = m_outputs.get();
        data.samplesCount = n;
        data.midiIn = &midiIn.GetEvents();
        data.midiOut = &midiOut;
    }
    float Out(int channel, int i) const {
        // Applies the output step, so with outStep 2 sample 5 is read from index 10. Neither index
        // is checked: i must stay below the block's n.
        return m_out[static_cast<std::size_t>(channel)][static_cast<std::size_t>(i * m_outStep)];
    }
    void AddMIDI(std::vector<std::uint8_t> bytes, double time = 0.0) {
        Tovik::Audio::MIDI::CMIDIEvent event;
        event.SetSize(static_cast<int>(bytes.size()));
        // SetSize comes first so that the event has room for the bytes copied here.
        std::memcpy(event.GetBytes(), bytes.data(), bytes.size());
        event.SetTime(time);
        midiIn.SendEvent(event);
    }

    Tovik::Audio::MIDI::CBufferMIDITarget midiIn{0};
    Tovik::Audio::MIDI::CBufferMIDITarget midiOut{0};
    Tovik::Audio::DSP::CAudioProcessData data;

private:
    std::vector<std::vector<float>> m_in;
    std::vector<std::vector<float>> m_out;
    std::vector<Tovik::Audio::DSP::CAudioStream> m_inStreams;
    std::vector<Tovik::Audio::DSP::CAudioStream> m_outStreams;
    std::unique_ptr<Tovik::Audio::DSP::CAudioStreams> m_inputs;
    std::unique_ptr<Tovik::Audio::DSP::CAudioStreams> m_outputs;
    int m_outStep = 1;
};

} // namespace Tovik::Testing
