#include "audio/dsp/io/IOConfiguration.h"

#include <type_traits>

namespace Tovik::Audio::DSP {

namespace {

// Element copies between collections: channels take the source's description, busses also its
// channels.
void CopyElement(DataModel::CObjectInfo& target, const DataModel::IConstObjectInfo& source) {
    target.Set(source);
}

void CopyElement(CBusInfo& target, const IBusInfo& source) {
    target.Assign(source);
}

// The collection becomes a copy of the source vector, shrinking its storage when the source is
// smaller. A source that is the collection itself is left as it is.
template <class TCollection, class I>
void CopyCollection(TCollection& target, const Containers::IConstVector<I>& source) {
    if (static_cast<const Containers::IConstVector<I>*>(&target) == &source) {
        return;
    }
    const int count = source.GetCount();
    target.SetSize(count, true);
    for (int i = 0; i < count; ++i) {
        CopyElement(target[i], *source.GetItem(i));
    }
}

// Sets the count keeping the first elements; new slots (which may hold elements cut off earlier)
// become default elements.
template <class TCollection>
void ResizeChannels(TCollection& channels, int count) {
    using C = std::remove_cvref_t<decltype(channels[0])>;
    const int previous = channels.GetCount();
    channels.SetSize(LimitChannelsCount(count), false);
    for (int i = previous; i < channels.GetCount(); ++i) {
        channels[i] = C();
    }
}

} // namespace

CIOConfiguration::CIOConfiguration(int inputsCount, int outputsCount, const char* name,
                                   const CInputInfo* inputInfos, const COutputInfo* outputInfos)
    : DataModel::CObjectInfo(name)
    , m_inputs(LimitChannelsCount(inputsCount))
    , m_outputs(LimitChannelsCount(outputsCount)) {
    const int inputs = m_inputs.GetCount();
    const int outputs = m_outputs.GetCount();
    for (int i = 0; inputInfos != nullptr && i < inputs; ++i) {
        m_inputs[i] = inputInfos[i];
    }
    for (int i = 0; outputInfos != nullptr && i < outputs; ++i) {
        m_outputs[i] = outputInfos[i];
    }
    if (inputs > 0) {
        m_inputBusses.SetSize(1, false);
        m_inputBusses[0] = CBusInfo(inputs, "Input", 0);
    }
    if (outputs > 0) {
        m_outputBusses.SetSize(1, false);
        m_outputBusses[0] = CBusInfo(outputs, "Output", 0);
    }
}

CIOConfiguration& CIOConfiguration::operator=(const CIOConfiguration& other) {
    if (this == &other) {
        return *this;
    }
    CopyNameAndComment(other);
    CopyCollection(m_inputs, other.GetInputs());
    CopyCollection(m_outputs, other.GetOutputs());
    CopyCollection(m_inputBusses, other.GetInputBusses());
    CopyCollection(m_outputBusses, other.GetOutputBusses());
    return *this;
}

void CIOConfiguration::AssignInputBusses(const Containers::IConstVector<IBusInfo>& busses) {
    CopyCollection(m_inputBusses, busses);
}

void CIOConfiguration::AssignOutputBusses(const Containers::IConstVector<IBusInfo>& busses) {
    CopyCollection(m_outputBusses, busses);
}

void CIOConfiguration::SetInputsCount(int count) {
    ResizeChannels(m_inputs, count);
}

void CIOConfiguration::SetOutputsCount(int count) {
    ResizeChannels(m_outputs, count);
}

} // namespace Tovik::Audio::DSP
