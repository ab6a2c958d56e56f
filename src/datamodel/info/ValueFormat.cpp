/*
 * Scans printf-style number formats by hand and lets a double reach snprintf only through a format
 * that passed. ReadSpec walks the flags, width and precision, and its callers decide from the
 * character it stops at. FormatNumber validates for itself, so its callers need no check
 * beforehand.
 */
#include "datamodel/info/ValueFormat.h"

#include "system/ScopedCLocale.h"

#include <cstdio>
#include <cstring>

namespace Tovik::DataModel::Objects {

namespace {

constexpr int kMaxFlags = 5;
constexpr int kMaxDigits = 2;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads [flags][width][.precision] from text; returns the end of what was read, or null when the
// text breaks the bounds.
const char* ReadSpec(const char* text) {
    int flags = 0;
    // strchr also finds the terminating zero, so without the first test the loop would walk past
    // the end of the text.
    while (*text && std::strchr("-+ #0", *text)) {
        if (++flags > kMaxFlags)
            return nullptr;
        ++text;
    }
    int digits = 0;
    while (IsDigit(*text)) {
        if (++digits > kMaxDigits)
            return nullptr;
        ++text;
    }
    if (*text == '.') {
        ++text;
        // The precision gets its own digit limit: "12.34" passes, "123.4" stops at the third width
        // digit.
        digits = 0;
        while (IsDigit(*text)) {
            if (++digits > kMaxDigits)
                return nullptr;
            ++text;
        }
    }
    return text;
}

bool IsFloatingConversion(char c) {
    return c != '\0' && std::strchr("fFeEgG", c) != nullptr;
}

} // namespace

bool IsValidValueFormatSpec(const char* spec) {
    if (!spec)
        return true;
    const char* end = ReadSpec(spec);
    return end && *end == '\0';
}

bool IsValidNumberFormat(const char* format) {
    if (!format)
        return false;
    int conversions = 0;
    for (const char* c = format; *c; ++c) {
        if (*c != '%')
            continue;
        if (c[1] == '%') {
            // Steps over the second percent sign, which would otherwise be read as the start of a
            // conversion.
            ++c;
            continue;
        }
        const char* end = ReadSpec(c + 1);
        if (!end || !IsFloatingConversion(*end) || ++conversions > 1)
            return false;
        // Resumes at the conversion letter, so the loop's own increment moves on to the literal
        // text behind it.
        c = end;
    }
    return conversions == 1;
}

void ExtractValueFormatSpec(const char* format, char* spec, int size) {
    if (size <= 0)
        return;
    spec[0] = '\0';
    if (!format || format[0] != '%' || !IsValidNumberFormat(format))
        return;
    const char* end = ReadSpec(format + 1);
    // Text after the conversion gives "", and so does a leading "%%": in "%%%.1f" the scan stops
    // at once on the second percent sign.
    if (!end || end[0] != 'f' || end[1] != '\0')
        return;
    const int length = static_cast<int>(end - (format + 1));
    // A spec that does not fit leaves "", since a cut one would be a different format; "+08.3"
    // needs a size of 6.
    if (length >= size)
        return;
    std::memcpy(spec, format + 1, static_cast<std::size_t>(length));
    spec[length] = '\0';
}

int FormatNumber(char* buffer, int size, const char* format, double value) {
    if (size <= 0)
        return 0;
    if (!IsValidNumberFormat(format))
        format = kDefaultValueFormat;
    int written;
    {
        System::CScopedCLocale cLocale;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        // The format was checked above: one floating conversion, bounded width and precision.
        written = std::snprintf(buffer, static_cast<std::size_t>(size), format, value);
#pragma GCC diagnostic pop
    }
    if (written < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // snprintf returns the length of the uncut text: 12.34 with "%.2f" and size 4 returns 5, while
    // the buffer holds "12." and the result is 3.
    return written < size ? written : size - 1;
}

} // namespace Tovik::DataModel::Objects
