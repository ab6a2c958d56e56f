#pragma once

namespace Tovik::Audio::DSP {

class IIOConfiguration;
class IProcessInfo;

// Questions that host adapters, the plug-in core, hosting back-ends and the editor's export ask
// about a process info: its configurations by index, how many busses cover a channel count, the
// largest bus counts and the alternative that best fits a wanted layout. They read the
// descriptions only: call them on the thread that owns the process info; none allocates.

// The number of alternative configurations, at least 1 (the main configuration stands in when
// there are none).
int GetIOConfigurationsCount(const IProcessInfo& info);

// The alternative configuration at index; the main configuration (info itself) for any index
// outside the alternatives, -1 included.
const IIOConfiguration& GetIOConfiguration(const IProcessInfo& info, int index);

// How many input busses, taken in order, hold at least this many channels. When even all of
// them hold fewer: 0 for 0 channels, else 1 when the configuration has inputs and 0 when it has
// none. At least one bus and 0 channels give 1.
int GetInputBussesCountForChannels(const IIOConfiguration& config, int channels);
// The same over the output busses and the outputs.
int GetOutputBussesCountForChannels(const IIOConfiguration& config, int channels);

// The most input (output) busses of any configuration, the main one included.
int GetMaxInputBussesCount(const IProcessInfo& info);
int GetMaxOutputBussesCount(const IProcessInfo& info);

// The index of the alternative configuration that best fits the wanted layout, -1 when none has
// at least the wanted channels. A negative inputs (outputs) wants as many as the main
// configuration has; more than it has are capped to its count. A bus count of 0 accepts any
// number of busses; a configuration without busses but with channels counts as one bus.
//
// The first exact fit (channels and the asked bus counts) wins at once. Otherwise the fitting
// alternative with the fewest extra channels wins; among equals the earliest, unless a later one
// is strictly closer in bus counts without having fewer busses than wanted where the one taken
// had enough.
int FindBestIOConfiguration(const IProcessInfo& info, int inputs, int outputs, int inputBusses,
                            int outputBusses);

} // namespace Tovik::Audio::DSP
