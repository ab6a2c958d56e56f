/*
 * Builds channel layouts for the describe tests and puts them into a process info. Layout derives
 * the channel counts from the bus widths and then names and places the busses, so a test can state
 * widths alone; SetLayouts stores a list of such layouts in the order given, which makes list
 * positions usable as expected results.
 */
#pragma once

#include "audio/dsp/io/ProcessInfo.h"

#include <initializer_list>
#include <numeric>
#include <string>
#include <vector>

namespace Tovik::Testing {

// A layout with busses of these widths, channel after channel; the channel counts are the sums
// unless given (a layout without busses keeps only its counts).
inline Audio::DSP::CIOConfiguration Layout(std::vector<int> inputBusses,
                                           std::vector<int> outputBusses, int inputs = -1,
                                           int outputs = -1) {
    // A negative count means "not given"; an explicit 0 is kept.
    if (inputs < 0)
        inputs = std::accumulate(inputBusses.begin(), inputBusses.end(), 0);
    if (outputs < 0)
        outputs = std::accumulate(outputBusses.begin(), outputBusses.end(), 0);
    Audio::DSP::CIOConfiguration layout(inputs, outputs);
    const auto fill = [](auto& busses, const std::vector<int>& widths, const char* name) {
        busses.SetSize(static_cast<int>(widths.size()), false);
        // The first channel of the next bus: widths {2, 3} start at channels 0 and 2.
        int first = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const std::string busName = name + std::to_string(i);
            busses[static_cast<int>(i)] = Audio::DSP::CBusInfo(widths[i], busName.c_str(), first);
            first += widths[i];
        }
    };
    fill(layout.GetInputBusses(), inputBusses, "In ");
    fill(layout.GetOutputBusses(), outputBusses, "Out ");
    return layout;
}

inline void SetLayouts(Audio::DSP::CProcessInfo& info,
                       std::initializer_list<Audio::DSP::CIOConfiguration> layouts) {
    auto& configurations = info.GetIOConfigurations();
    // Sized first, because the loop assigns by index and does not append.
    configurations.SetSize(static_cast<int>(layouts.size()), false);
    int i = 0;
    for (const auto& layout : layouts)
        configurations[i++] = layout;
}

} // namespace Tovik::Testing
