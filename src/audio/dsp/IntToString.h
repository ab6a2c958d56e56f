#pragma once

namespace Tovik::Core {
class CCharString;
} // namespace Tovik::Core

namespace Tovik::Audio::DSP {

// Bit of IntToString's flags that asks for fixed notation (which changes nothing for an int).
constexpr unsigned kIntToStringFixed = 1u;

// Writes the decimal text of value into text (digits with a leading '-' for negative values, no
// grouping, whatever the process locale). The string's storage shrinks to fit only with shrink
// set. When formatting fails the string is left unchanged. Allocates; not for the audio thread.
void IntToString(const int& value, Core::CCharString& text, bool shrink = false,
                 unsigned flags = 0);

} // namespace Tovik::Audio::DSP
