#pragma once

// Texts that show I/O configurations in test expectations.

#include "audio/dsp/io/BusInfo.h"
#include "core/ContainerInterfaces.h"

#include <string>
#include <vector>

namespace Tovik::Audio::DSP::Testing {

using Texts = std::vector<std::string>;

// The names of the described channels or busses, in order.
template <class I>
Texts Names(const Containers::IConstVector<I>& items) {
    Texts names;
    for (int i = 0; i < items.GetCount(); ++i)
        names.push_back(items.GetItem(i)->GetName());
    return names;
}

// "name first+count" per bus.
inline Texts Busses(const Containers::IConstVector<IBusInfo>& busses) {
    Texts texts;
    for (int i = 0; i < busses.GetCount(); ++i) {
        const IBusInfo& bus = *busses.GetItem(i);
        texts.push_back(std::string(bus.GetName()) + " " + std::to_string(bus.GetFirstChannel()) +
                        "+" + std::to_string(bus.GetChannelsCount()));
    }
    return texts;
}

} // namespace Tovik::Audio::DSP::Testing
