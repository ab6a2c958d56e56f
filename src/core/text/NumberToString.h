#pragma once

namespace Tovik::Core {

class CCharString;

// Bit of ToString's flags that asks for fixed notation.
constexpr int kToStringFixed = 1;

// Writes value into text in the classic "C" locale whatever the process locale: 20 significant
// digits, in fixed notation with kToStringFixed, otherwise the stream's default (general)
// notation, so 0.1 gives "0.10000000000000000555" and 2.5 gives "2.5". The string's storage
// shrinks to fit only with shrink set; when formatting fails text is left unchanged. Integers
// have their own formatter (Audio::DSP::IntToString). Allocates; not for the audio thread.
template <class T>
void ToString(const T& value, CCharString& text, bool shrink = false, int flags = 0);

template <>
void ToString<double>(const double& value, CCharString& text, bool shrink, int flags);

} // namespace Tovik::Core
