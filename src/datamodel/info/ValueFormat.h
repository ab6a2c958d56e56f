#pragma once

// The checked road from a value format (a skin's "value_format", a converter's printf format) to
// formatted text. Formats come from documents, so nothing reaches printf unchecked: a format
// holds exactly one floating conversion with optional flags, a width of at most two digits and a
// precision of at most two digits, and literal text around it ("%%" for a percent sign). Length
// modifiers, '*', other conversions ("%s", "%n", ...) and a second conversion are refused.
//
// Reentrant; FormatNumber switches only the calling thread's locale. Not for the audio thread.

namespace Tovik::DataModel::Objects {

// The format that stands in for a refused one.
inline constexpr const char* kDefaultValueFormat = "%.1f";

// The longest number text a formatting call produces (longer results are cut).
inline constexpr int kMaxNumberTextLength = 511;

// True for the short form that skins write: flags, width and precision only (".2", "+.1",
// "08.3"), the conversion being implied. Null and "" are valid (they stand for the default).
bool IsValidValueFormatSpec(const char* spec);

// True for a full printf format for one double (see above).
bool IsValidNumberFormat(const char* format);

// The short form of a full format of the shape "%" spec "f" (".2" for "%.2f"); "" for any other
// valid format. The result lives in the caller's buffer of at least size bytes.
void ExtractValueFormatSpec(const char* format, char* spec, int size);

// Writes value with the format under the "C" locale (the decimal separator is always '.') into
// buffer, cut to size - 1 characters; a format that IsValidNumberFormat refuses is replaced by
// kDefaultValueFormat. Returns the length written.
int FormatNumber(char* buffer, int size, const char* format, double value);

} // namespace Tovik::DataModel::Objects
