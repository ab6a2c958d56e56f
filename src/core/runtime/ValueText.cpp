/*
 * Turns parameter values into text and back, with the value type choosing the number form. Writing
 * formats under a scoped "C" locale and hands the buffer to the caller. Reading goes through small
 * readers that set the value only on success, so a failed attempt leaves it untouched for the next
 * reader or the caller.
 */
#include "core/runtime/ValueText.h"

#include "core/CharString.h"
#include "core/text/StringUtils.h"
#include "system/ScopedCLocale.h"

#include <cstring>

namespace Tovik::Core {

namespace {

bool IsKnownType(int valueType) {
    return valueType >= 0 && valueType <= 3;
}

bool ReadInteger(const char* text, double& value) {
    int integer = 0;
    if (StringUtils::ToInt(text, integer, 10) == 0)
        return false;
    value = integer;
    return true;
}

bool ReadReal(const char* text, double& value) {
    double real = 0;
    if (StringUtils::ToDouble(text, real) == 0)
        return false;
    value = real;
    return true;
}

bool ReadTruthWord(const char* text, double& value) {
    if (std::strcmp(text, "true") == 0 || std::strcmp(text, "yes") == 0) {
        value = 1;
        return true;
    }
    if (std::strcmp(text, "false") == 0 || std::strcmp(text, "no") == 0) {
        value = 0;
        return true;
    }
    return false;
}

} // namespace

void ValueToText(double value, char*& text, int valueType) {
    // Unknown types share the real format, as they share the real reader in TextToValue: 2.5 with
    // type 7 gives "2.50".
    const char* format = valueType == 2 || !IsKnownType(valueType) ? "%.2f" : "%.0f";
    CCharString formatted;
    {
        System::CScopedCLocale cLocale;
        formatted.Format(format, value);
    }
    text = formatted.Detach();
}

bool TextToValue(const char* text, double& value, int valueType) {
    if (!text)
        return false;
    switch (valueType) {
    case 0:
    case 3:
        // A leading number wins; the words are compared only when ToInt reads nothing, as for
        // "yes".
        return ReadInteger(text, value) || ReadTruthWord(text, value);
    case 1:
        return ReadInteger(text, value);
    default:
        return ReadReal(text, value);
    }
}

} // namespace Tovik::Core
