#pragma once

#include "audio/dsp/io/BusInfo.h"
#include "audio/dsp/io/ChannelInfo.h"
#include "core/Collection.h"
#include "core/ContainerInterfaces.h"

namespace Tovik::Audio::DSP {

// The most channels one direction of a configuration holds. Channel counts come from filters,
// hosted plug-ins and stored layouts; a count beyond this is taken as this, so a corrupt count
// never turns into an allocation of millions of channel descriptions.
constexpr int kMaxIOChannels = 256;

// A channel count as configurations use it: negative counts are 0, counts above kMaxIOChannels
// are kMaxIOChannels.
constexpr int LimitChannelsCount(int count) noexcept {
    return count < 0 ? 0 : (count > kMaxIOChannels ? kMaxIOChannels : count);
}

// One audio layout: the input and output channels and the busses that group them. The channel
// count of a direction is the count of its inputs or outputs vector.
class IIOConfiguration : public virtual DataModel::IConstObjectInfo {
public:
    virtual const Containers::IConstVector<IInputInfo>& GetInputs() const = 0;
    virtual const Containers::IConstVector<IOutputInfo>& GetOutputs() const = 0;
    virtual const Containers::IConstVector<IBusInfo>& GetInputBusses() const = 0;
    virtual const Containers::IConstVector<IBusInfo>& GetOutputBusses() const = 0;

    ~IIOConfiguration() override = default;
};

// The layout a filter or a hosting back-end builds: a plain value, copied by assignment and owned
// by its holder, which may hand out pointers to it and to its elements. A new configuration of n
// inputs and m outputs has channels named "In" and "Out" (or copied from the given infos), one
// bus "Input" over all inputs when n > 0 and one bus "Output" over all outputs when m > 0.
//
// The owner edits the collections through the non-const getters (their counts change only through
// SetSize; slots regained within the storage may hold earlier elements, so whoever grows a
// collection writes its new elements) or replaces busses with the Assign operations.
//
// Not synchronised: one thread at a time. Building, copying and resizing allocate, so none of it
// belongs on the audio thread; the const getters never allocate.
class CIOConfiguration : public DataModel::CObjectInfo, public virtual IIOConfiguration {
public:
    using CInputInfos = CoreUtilities::TDynamicCollection<CInputInfo, IInputInfo,
                                                          Containers::IConstVector<IInputInfo>>;
    using COutputInfos = CoreUtilities::TDynamicCollection<COutputInfo, IOutputInfo,
                                                           Containers::IConstVector<IOutputInfo>>;
    using CBusInfos =
        CoreUtilities::TDynamicCollection<CBusInfo, IBusInfo, Containers::IConstVector<IBusInfo>>;

    // Counts pass through LimitChannelsCount. The name may be null (no name). The info arrays
    // may be null; when given, they hold at least as many elements as the (limited) counts.
    explicit CIOConfiguration(int inputsCount = 0, int outputsCount = 0, const char* name = nullptr,
                              const CInputInfo* inputInfos = nullptr,
                              const COutputInfo* outputInfos = nullptr);
    // Name, comment, objects factory and the four collections.
    CIOConfiguration(const CIOConfiguration& other) = default;
    // Name and comment (notifying once), then every collection resized to the source's count,
    // storage shrinking with it, and every element assigned from the source's at its index.
    CIOConfiguration& operator=(const CIOConfiguration& other);
    ~CIOConfiguration() override = default;

    const Containers::IConstVector<IInputInfo>& GetInputs() const override { return m_inputs; }
    const Containers::IConstVector<IOutputInfo>& GetOutputs() const override { return m_outputs; }
    const Containers::IConstVector<IBusInfo>& GetInputBusses() const override {
        return m_inputBusses;
    }
    const Containers::IConstVector<IBusInfo>& GetOutputBusses() const override {
        return m_outputBusses;
    }

    CInputInfos& GetInputs() { return m_inputs; }
    COutputInfos& GetOutputs() { return m_outputs; }
    CBusInfos& GetInputBusses() { return m_inputBusses; }
    CBusInfos& GetOutputBusses() { return m_outputBusses; }

    // The busses become copies of the given ones (name, comment, factory, first channel and
    // channels count); the storage shrinks when there are fewer. The source may be this
    // configuration's own busses.
    void AssignInputBusses(const Containers::IConstVector<IBusInfo>& busses);
    void AssignOutputBusses(const Containers::IConstVector<IBusInfo>& busses);

    // Sets the number of channels of one direction (through LimitChannelsCount): the first
    // channels keep their descriptions, new ones get the default name. Busses are left alone.
    void SetInputsCount(int count);
    void SetOutputsCount(int count);

private:
    CInputInfos m_inputs;
    COutputInfos m_outputs;
    CBusInfos m_inputBusses;
    CBusInfos m_outputBusses;
};

} // namespace Tovik::Audio::DSP
