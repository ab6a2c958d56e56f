/*
 * Turns the r, g and b bytes of a colour into floats from 0 to 1 and back, and binds both
 * directions per channel in a table, which lets ExposeColor publish the three channels in one
 * loop.
 */
#include "appengine/skinui/publish/ExposeColorAndFont.h"

#include <cmath>

namespace Tovik::AppEngine {

float ColorChannelToValue(std::uint8_t channel) {
    return static_cast<float>(channel) * (1.0f / 255.0f);
}

std::uint8_t ValueToColorChannel(float value) {
    // NaN fails both limits below and would reach the conversion: it stores 0.
    if (std::isnan(value))
        return 0;
    double scaled = static_cast<double>(value) * 255.0;
    scaled = scaled > 255.0 ? 255.0 : scaled;
    scaled = scaled < 0.0 ? 0.0 : scaled;
    // The limits come first, so the sum is at most 255.5 and truncates to 255. Adding 0.5 rounds
    // to nearest: 0.5 gives 127.5, then 128.
    return static_cast<std::uint8_t>(scaled + 0.5);
}

namespace {

template <std::uint8_t Core::CColor::*Channel>
float ReadChannel(const Core::CColor& color) {
    return ColorChannelToValue(color.*Channel);
}

template <std::uint8_t Core::CColor::*Channel>
void WriteChannel(Core::CColor& color, float value) {
    color.*Channel = ValueToColorChannel(value);
}

} // namespace

const CColorChannel kColorChannels[3] = {
    {"r", &ReadChannel<&Core::CColor::r>, &WriteChannel<&Core::CColor::r>},
    {"g", &ReadChannel<&Core::CColor::g>, &WriteChannel<&Core::CColor::g>},
    {"b", &ReadChannel<&Core::CColor::b>, &WriteChannel<&Core::CColor::b>},
};

} // namespace Tovik::AppEngine
