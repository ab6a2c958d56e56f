#include "audio/dsp/io/IOConfigurationQueries.h"

#include "audio/dsp/io/ProcessInfo.h"

#include <algorithm>
#include <cstdlib>

namespace Tovik::Audio::DSP {

namespace {

int BussesCountForChannels(const Containers::IConstVector<IBusInfo>& busses, int channelsCount,
                           int channels) {
    int sum = 0;
    for (int i = 0; i < busses.GetCount(); ++i) {
        sum += busses.GetItem(i)->GetChannelsCount();
        if (sum >= channels)
            return i + 1;
    }
    if (channels == 0)
        return 0;
    return channelsCount > 0 ? 1 : 0;
}

// Channels without busses still make one bus.
int EffectiveBussesCount(const Containers::IConstVector<IBusInfo>& busses, int channelsCount) {
    if (busses.GetCount() > 0)
        return busses.GetCount();
    return channelsCount > 0 ? 1 : 0;
}

template <class GetBusses>
int MaxBussesCount(const IProcessInfo& info, GetBusses busses) {
    int most = busses(info).GetCount();
    const auto& alternatives = info.GetIOConfigurations();
    for (int i = 0; i < alternatives.GetCount(); ++i)
        most = std::max(most, busses(*alternatives.GetItem(i)).GetCount());
    return most;
}

// How far a configuration is from the wanted layout: extra channels per direction (negative when
// it has too few) and the difference in busses (0 where any number of busses is accepted).
struct SDistance {
    int inputs;
    int outputs;
    int inputBusses;
    int outputBusses;

    bool IsExact() const {
        return inputs == 0 && outputs == 0 && inputBusses == 0 && outputBusses == 0;
    }
    bool Fits() const { return inputs >= 0 && outputs >= 0; }
    int Channels() const { return inputs + outputs; }
    int Busses() const { return std::abs(inputBusses) + std::abs(outputBusses); }

    // Only between fitting distances.
    bool IsBetterThan(const SDistance& best) const {
        if (Channels() != best.Channels())
            return Channels() < best.Channels();
        // A bus count below the wanted one loses to one that had enough.
        return (inputBusses >= 0 || best.inputBusses < 0) &&
               (outputBusses >= 0 || best.outputBusses < 0) && Busses() < best.Busses();
    }
};

} // namespace

int GetIOConfigurationsCount(const IProcessInfo& info) {
    return std::max(info.GetIOConfigurations().GetCount(), 1);
}

const IIOConfiguration& GetIOConfiguration(const IProcessInfo& info, int index) {
    const auto& alternatives = info.GetIOConfigurations();
    if (index >= 0 && index < alternatives.GetCount())
        return *alternatives.GetItem(index);
    return info;
}

int GetInputBussesCountForChannels(const IIOConfiguration& config, int channels) {
    return BussesCountForChannels(config.GetInputBusses(), config.GetInputs().GetCount(), channels);
}

int GetOutputBussesCountForChannels(const IIOConfiguration& config, int channels) {
    return BussesCountForChannels(config.GetOutputBusses(), config.GetOutputs().GetCount(),
                                  channels);
}

int GetMaxInputBussesCount(const IProcessInfo& info) {
    return MaxBussesCount(
        info, [](const IIOConfiguration& c) -> const auto& { return c.GetInputBusses(); });
}

int GetMaxOutputBussesCount(const IProcessInfo& info) {
    return MaxBussesCount(
        info, [](const IIOConfiguration& c) -> const auto& { return c.GetOutputBusses(); });
}

int FindBestIOConfiguration(const IProcessInfo& info, int inputs, int outputs, int inputBusses,
                            int outputBusses) {
    const int mainInputs = info.GetInputs().GetCount();
    const int mainOutputs = info.GetOutputs().GetCount();
    const int wantedInputs = inputs < 0 ? mainInputs : std::min(inputs, mainInputs);
    const int wantedOutputs = outputs < 0 ? mainOutputs : std::min(outputs, mainOutputs);

    // The search starts with nothing taken rather than with a score made from the main
    // configuration: any such score would turn away alternatives with many extra channels even
    // when they are the only ones that fit.
    int result = -1;
    SDistance best{};
    const auto& alternatives = info.GetIOConfigurations();
    for (int i = 0; i < alternatives.GetCount(); ++i) {
        const IIOConfiguration& config = *alternatives.GetItem(i);
        const int configInputs = config.GetInputs().GetCount();
        const int configOutputs = config.GetOutputs().GetCount();
        const SDistance distance{
            configInputs - wantedInputs, configOutputs - wantedOutputs,
            inputBusses != 0
                ? EffectiveBussesCount(config.GetInputBusses(), configInputs) - inputBusses
                : 0,
            outputBusses != 0
                ? EffectiveBussesCount(config.GetOutputBusses(), configOutputs) - outputBusses
                : 0};
        if (distance.IsExact())
            return i;
        if (!distance.Fits())
            continue;
        if (result < 0 || distance.IsBetterThan(best)) {
            result = i;
            best = distance;
        }
    }
    return result;
}

} // namespace Tovik::Audio::DSP
