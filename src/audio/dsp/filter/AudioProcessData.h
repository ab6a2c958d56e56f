#pragma once

#include "audio/dsp/streams/AudioStream.h"
#include "core/ContainerInterfaces.h"

namespace Tovik::Audio::MIDI {
class IConstMIDIEvent;
class IMIDITarget;
} // namespace Tovik::Audio::MIDI

namespace Tovik::Audio::DSP {

class IConstFilterPropertiesVariations;
class ITransportInfo;

// What a filter is set up with besides the sample rate. Plain data, copied freely.
struct CAudioInitSettings {
    // After initialising, hand the filter the default value of every input.
    bool resetInputsToDefaults = false;
    // The largest block the host will send; below 1 when unknown.
    int maxBlockSize = 0;
    // How many parameter variation sets the plug-in core prepares per block; filters ignore it.
    int subBlockCount = 1;
    // Index into the process info's alternative configurations; -1 selects the default one.
    int ioConfigurationIndex = -1;
    // Channels the host connects; negative means every channel of the configuration.
    int inputChannels = -1;
    int outputChannels = -1;
    // Rendering offline rather than in real time.
    bool offline = false;
};

// One audio block as a filter receives it: passed by reference for the duration of one call and
// never kept. The pointers are borrowed from the caller; every one of them may be null (inputs
// and outputs only when the caller has no such vector). The processing core copies the record
// and replaces members in the copies; it never writes to the caller's record.
struct CAudioProcessData {
    Containers::IVector<IAudioStream>* inputs = nullptr;
    Containers::IVector<IAudioStream>* outputs = nullptr;
    int samplesCount = 0;
    // Input values at the block's start and end and their change per sample.
    const IConstFilterPropertiesVariations* variations = nullptr;
    const Containers::IConstVector<MIDI::IConstMIDIEvent>* midiIn = nullptr;
    // Receiver of MIDI produced in the block; null when the host offers none.
    MIDI::IMIDITarget* midiOut = nullptr;
    // The owning plug-in instance's context, set by the plug-in core and passed through.
    void* hostContext = nullptr;
    // Host tempo and position; null when the host gives none.
    const ITransportInfo* transport = nullptr;
    // Nonzero while the plug-in's editor is connected; -1 when the plug-in core leaves it unset.
    int editorConnected = -1;
    bool hostFlag = false;
};

} // namespace Tovik::Audio::DSP
