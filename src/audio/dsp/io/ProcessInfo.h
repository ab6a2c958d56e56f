#pragma once

#include "audio/dsp/io/IOConfiguration.h"

namespace Tovik::Audio::DSP {

// What a filter or hosted plug-in offers as audio layouts: a default configuration (this object's
// own IIOConfiguration) and alternative configurations among which the host or the user chooses.
// The configuration index is a value the owner may set; nothing in the framework reads it (the
// configuration in use is the filter's, with -1 for the default one).
class IProcessInfo : public virtual IIOConfiguration {
public:
    virtual const Containers::IConstVector<IIOConfiguration>& GetIOConfigurations() const = 0;
    virtual int GetIOConfigurationIndex() const = 0;

    ~IProcessInfo() override = default;
};

// The process information a filter owns for its whole life and hands out pointers to. A plain
// value: copies take everything, the alternatives and the configuration index included. Same
// threading as CIOConfiguration: one thread at a time, never built or copied on the audio thread.
class CProcessInfo : public CIOConfiguration, public virtual IProcessInfo {
public:
    using CIOConfigurations =
        CoreUtilities::TDynamicCollection<CIOConfiguration, IIOConfiguration,
                                          Containers::IConstVector<IIOConfiguration>>;

    // An unnamed default configuration without channels and no alternatives.
    CProcessInfo();
    // The default configuration "Main" with these channels (see CIOConfiguration), no alternatives.
    CProcessInfo(int inputsCount, int outputsCount, const CInputInfo* inputInfos = nullptr,
                 const COutputInfo* outputInfos = nullptr);
    CProcessInfo(const CProcessInfo& other) = default;
    CProcessInfo& operator=(const CProcessInfo& other);
    ~CProcessInfo() override = default;

    const Containers::IConstVector<IIOConfiguration>& GetIOConfigurations() const override {
        return m_configurations;
    }
    int GetIOConfigurationIndex() const override { return m_configurationIndex; }

    CIOConfigurations& GetIOConfigurations() { return m_configurations; }
    void SetIOConfigurationIndex(int index) { m_configurationIndex = index; }

private:
    CIOConfigurations m_configurations;
    int m_configurationIndex = -1;
};

// The process info of a filter that runs any channel count from 1 to maxChannels symmetrically:
// the default configuration "Main" with maxChannels inputs and outputs, then the unnamed
// alternatives 1/1, 2/2, ..., maxChannels/maxChannels (maxChannels passes through
// LimitChannelsCount), configuration index -1.
CProcessInfo CreateSymmetricProcessInfo(int maxChannels);

// Gives the default configuration as many inputs as the alternative with the most inputs and as
// many outputs as the one with the most outputs (0 without alternatives). Existing channel
// descriptions stay; new channels get the default names.
void FitIOConfigurationChannels(CProcessInfo& processInfo);

// Copies into the default configuration the input busses of the alternative with the most input
// busses (ties: the most inputs, then the first) and the output busses of the one with the most
// output busses (likewise). An alternative without busses and without channels never wins; with
// no winner a direction keeps its busses.
void SelectIOConfigurationBusses(CProcessInfo& processInfo);

} // namespace Tovik::Audio::DSP
