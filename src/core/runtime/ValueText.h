#pragma once

// Conversion between a parameter value and its text by value type: 0 boolean, 1 integer or
// enumeration, 2 real, 3 two-state. Numbers are written and read with '.' as the decimal
// separator whatever the process locale (only the calling thread's locale is switched, for the
// duration of the call). Reentrant; any thread except the audio thread (they allocate).

namespace Tovik::Core {

// Writes the value as a new[] text that the caller frees with delete[]: two decimals for reals
// (type 2) and for unknown types, none (rounded) for the others. Whatever text held before is
// not freed.
void ValueToText(double value, char*& text, int valueType);

// Reads a value from the leading part of the text; trailing text is ignored.
// - type 1: a base-10 integer (blanks and a sign allowed), clamped to the 32-bit range;
// - type 2 and unknown types: a real number;
// - types 0 and 3: an integer, else exactly "true" or "yes" (1), "false" or "no" (0).
// False for a null text or when nothing could be read; the value is then left unchanged.
bool TextToValue(const char* text, double& value, int valueType);

} // namespace Tovik::Core
