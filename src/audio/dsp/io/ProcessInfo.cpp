/*
 * Builds an audio layout description out of a default configuration and the alternatives stored
 * beside it. Two of the functions derive the default's channels or its busses from the
 * alternatives, so the alternatives must be filled in before either is called. Each changes only
 * its own part of the default and reads the alternatives without altering them.
 */
#include "audio/dsp/io/ProcessInfo.h"

#include <algorithm>

namespace Tovik::Audio::DSP {

namespace {

// One direction of a configuration as the bus selection compares it.
struct SDirection {
    // The channel count needs a plain function because the input and output vectors have different
    // element types and share no getter type; the busses have one type in both directions.
    const Containers::IConstVector<IBusInfo>& (IIOConfiguration::*busses)() const;
    int (*channels)(const IIOConfiguration&);
};

int InputsCount(const IIOConfiguration& configuration) {
    return configuration.GetInputs().GetCount();
}

int OutputsCount(const IIOConfiguration& configuration) {
    return configuration.GetOutputs().GetCount();
}

// The alternative whose busses of one direction the default configuration takes, or null: the
// most busses, then the most channels, the first of equals.
const IIOConfiguration* FindBussesWinner(const CProcessInfo& processInfo,
                                         const SDirection& direction) {
    const Containers::IConstVector<IIOConfiguration>& alternatives =
        processInfo.GetIOConfigurations();
    const IIOConfiguration* winner = nullptr;
    int bestBusses = 0;
    int bestChannels = 0;
    for (int i = 0; i < alternatives.GetCount(); ++i) {
        const IIOConfiguration& candidate = *alternatives.GetItem(i);
        const int busses = (candidate.*direction.busses)().GetCount();
        const int channels = direction.channels(candidate);
        // Starting from 0 busses and 0 channels, the strict comparisons keep the first of equals.
        // With busses/channels of 1/2, 1/6 and 2/2, the second beats the first on channels, then
        // the third wins on busses.
        if (busses > bestBusses || (busses == bestBusses && channels > bestChannels)) {
            winner = &candidate;
            bestBusses = busses;
            bestChannels = channels;
        }
    }
    return winner;
}

} // namespace

CProcessInfo::CProcessInfo() = default;

CProcessInfo::CProcessInfo(int inputsCount, int outputsCount, const CInputInfo* inputInfos,
                           const COutputInfo* outputInfos)
    : CIOConfiguration(inputsCount, outputsCount, "Main", inputInfos, outputInfos) {}

CProcessInfo& CProcessInfo::operator=(const CProcessInfo& other) {
    if (this == &other) {
        return *this;
    }
    // The base assignment does not know the alternatives and the index, so they are copied here.
    CIOConfiguration::operator=(other);
    m_configurations = other.m_configurations;
    m_configurationIndex = other.m_configurationIndex;
    return *this;
}

CProcessInfo CreateSymmetricProcessInfo(int maxChannels) {
    const int channels = LimitChannelsCount(maxChannels);
    CProcessInfo processInfo(channels, channels);
    CProcessInfo::CIOConfigurations& alternatives = processInfo.GetIOConfigurations();
    alternatives.SetSize(channels, false);
    for (int i = 0; i < channels; ++i) {
        alternatives[i] = CIOConfiguration(i + 1, i + 1);
    }
    return processInfo;
}

void FitIOConfigurationChannels(CProcessInfo& processInfo) {
    const Containers::IConstVector<IIOConfiguration>& alternatives =
        static_cast<const CProcessInfo&>(processInfo).GetIOConfigurations();
    // The two maxima are independent: alternatives 2/1 and 1/6 give 2/6, a layout that none of
    // them offers.
    int inputs = 0;
    int outputs = 0;
    for (int i = 0; i < alternatives.GetCount(); ++i) {
        const IIOConfiguration& alternative = *alternatives.GetItem(i);
        inputs = std::max(inputs, InputsCount(alternative));
        outputs = std::max(outputs, OutputsCount(alternative));
    }
    processInfo.SetInputsCount(inputs);
    processInfo.SetOutputsCount(outputs);
}

void SelectIOConfigurationBusses(CProcessInfo& processInfo) {
    const IIOConfiguration* inputWinner =
        FindBussesWinner(processInfo, {&IIOConfiguration::GetInputBusses, &InputsCount});
    const IIOConfiguration* outputWinner =
        FindBussesWinner(processInfo, {&IIOConfiguration::GetOutputBusses, &OutputsCount});
    // The winners may be two different alternatives. Both pointers lead into the alternatives,
    // which assigning the default's busses leaves alone, so the second is still valid after the
    // first copy.
    if (outputWinner != nullptr) {
        processInfo.AssignOutputBusses(outputWinner->GetOutputBusses());
    }
    if (inputWinner != nullptr) {
        processInfo.AssignInputBusses(inputWinner->GetInputBusses());
    }
}

} // namespace Tovik::Audio::DSP
