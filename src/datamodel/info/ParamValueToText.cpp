/*
 * Turns a parameter value into text through a template and a printf-style number format, and reads
 * such text back. ValueToText copies the template and lets AppendNumber write the number wherever
 * the placeholder stands; AppendNumber rounds, scales to a magnitude letter, formats and trims, in
 * that order. TextToValue undoes the scaling when it meets a letter. The setters replace an
 * invalid format with the default and notify m_changed only when something really changes.
 */
#include "datamodel/info/ParamValueToText.h"

#include "core/runtime/ValueText.h"
#include "datamodel/info/ValueFormat.h"
#include "datamodel/info/ValueRounding.h"

#include <cmath>
#include <cstring>

namespace Tovik::DataModel::Objects {

namespace {

struct SMagnitude {
    int group; // power of 1000
    char letter;
};

// There is no entry for group 0, so values from 1 up to 1000 are written without a letter.
constexpr SMagnitude kMagnitudes[] = {{4, 'T'},  {3, 'G'},  {2, 'M'}, {1, 'k'},
                                      {-1, 'm'}, {-2, 'u'}, {-3, 'n'}};
constexpr int kLowestGroup = -3;
constexpr int kHighestGroup = 4;

// Keeps m_format valid at all times, since it is later handed to FormatNumber as it stands.
const char* CheckedFormat(const char* format) {
    return IsValidNumberFormat(format) ? format : kDefaultValueFormat;
}

// The power of 1000 whose letter a positive finite value is written with; values beyond the
// table take its end letters, so the text stays monotone in the value.
int MagnitudeGroup(double x) {
    const int exponent = DecimalExponent(x);
    // Negative exponents are rounded away from zero, because plain integer division would put -1
    // in group 0. Exponents -1 to -3 give group -1, -4 gives -2, and 5 gives 1.
    int group = exponent >= 0 ? exponent / 3 : -((-exponent + 2) / 3);
    if (group < kLowestGroup)
        group = kLowestGroup;
    if (group > kHighestGroup)
        group = kHighestGroup;
    return group;
}

// The scale applied to a value written with the group's letter (exact powers of ten only).
double ScaleToGroup(double x, int group) {
    // Both branches raise ten to a non-negative power, as negative powers of ten have no exact
    // double. 4700 in group 1 becomes 4.7, and 0.005 in group -1 becomes 5.
    return group > 0 ? x / std::pow(10.0, 3 * group) : x * std::pow(10.0, -3 * group);
}

const SMagnitude* FindMagnitude(int group) {
    for (const SMagnitude& magnitude : kMagnitudes) {
        if (magnitude.group == group)
            return &magnitude;
    }
    return nullptr;
}

// Case matters: 'M' is group 2 and 'm' is group -1, while 'K' finds nothing.
const SMagnitude* FindMagnitude(char letter) {
    for (const SMagnitude& magnitude : kMagnitudes) {
        if (magnitude.letter == letter)
            return &magnitude;
    }
    return nullptr;
}

// Cuts the zeros after the decimal point, keeping at least keep characters; a point left at the
// end goes too.
void DropTrailingZeros(char* number, int keep) {
    // Without a point the zeros are part of the integer, and "100" would shrink to "1".
    if (!std::strchr(number, '.'))
        return;
    int position = static_cast<int>(std::strlen(number)) - 1;
    while (position >= keep && number[position] == '0')
        --position;
    // With keep 1, "2.500" becomes "2.5" and "3.00" becomes "3"; with keep 4, "2.500" stops at
    // "2.50".
    number[number[position] == '.' ? position : position + 1] = '\0';
}

} // namespace

CParamValueToText::CParamValueToText(const char* format, bool valueSuffix, const char* textTemplate)
    : m_template(textTemplate)
    , m_format(CheckedFormat(format))
    , m_valueSuffix(valueSuffix) {}

CParamValueToText::CParamValueToText(const CParamValueToText& other)
    : IParamValueToText()
    , m_template(other.m_template)
    , m_format(other.m_format)
    , m_valueSuffix(other.m_valueSuffix)
    , m_significantDigits(other.m_significantDigits)
    , m_dropTrailingZeros(other.m_dropTrailingZeros)
    , m_addSpaceAfterValue(other.m_addSpaceAfterValue) {}

CParamValueToText::~CParamValueToText() = default;

char* CParamValueToText::ValueToText(double value, char*& text) const {
    static constexpr const char* kPlaceholder = "{value}";
    static constexpr int kPlaceholderLength = 7;

    Core::CCharString result("");
    const int length = m_template.GetLength();
    // literalStart marks the first template character not yet copied, scan the place where the
    // search for a brace resumes. They differ only after an unclosed brace, which is then copied
    // along with the text that follows it.
    int literalStart = 0;
    int scan = 0;
    for (;;) {
        const int open = m_template.Find('{', scan);
        if (open < 0 || open >= length)
            break;
        result.Append(static_cast<const char*>(m_template) + literalStart, open - literalStart);
        if (m_template[open + 1] == '{') {
            result.Append("{");
            literalStart = scan = open + 2;
            continue;
        }
        const int close = m_template.Find('}', open);
        if (close < 0 || close >= length) {
            // An unclosed brace is ordinary text.
            literalStart = open;
            scan = open + 1;
            continue;
        }
        const char* placeholder = static_cast<const char*>(m_template) + open;
        // The length is compared first, so a longer or shorter name in braces cannot match by its
        // beginning.
        if (close - open + 1 == kPlaceholderLength &&
            std::strncmp(placeholder, kPlaceholder, kPlaceholderLength) == 0)
            AppendNumber(result, value);
        else
            result.Append(placeholder, close - open + 1);
        literalStart = scan = close + 1;
    }
    result.Append(static_cast<const char*>(m_template) + literalStart, length - literalStart);
    text = result.Detach();
    if (!text)
        text = new char[1]{'\0'}; // an empty template still gives a text
    return text;
}

void CParamValueToText::AppendNumber(Core::CCharString& result, double value) const {
    // Rounding comes before the choice of letter: with four digits 999.96 becomes 1000 and is
    // written in thousands, not as a four-digit number without a letter.
    if (m_significantDigits > 0)
        value = RoundToSignificantDigits(value, m_significantDigits);
    const SMagnitude* magnitude = nullptr;
    // Zero, negative, infinite and NaN values get no letter, since the magnitude is defined for
    // positive finite values only.
    if (m_valueSuffix && value > 0 && std::isfinite(value)) {
        magnitude = FindMagnitude(MagnitudeGroup(value));
        if (magnitude)
            value = ScaleToGroup(value, magnitude->group);
    }
    char number[kMaxNumberTextLength + 1];
    FormatNumber(number, sizeof number, m_format, value);
    // The extra character kept is the decimal point, so three significant digits keep at least
    // four characters, as in "2.50".
    if (m_dropTrailingZeros)
        DropTrailingZeros(number, (m_significantDigits > 0 ? m_significantDigits : 0) + 1);
    result.Append(number);
    // The space goes before the letter, giving "4.70 k", and is added even when no letter follows.
    if (m_addSpaceAfterValue)
        result.Append(" ");
    // The letter is a single character without a terminator, so its length is passed explicitly.
    if (magnitude)
        result.Append(&magnitude->letter, 1);
}

bool CParamValueToText::TextToValue(const char* text, double& value) const {
    const bool read = Core::TextToValue(text, value, 2);
    if (m_valueSuffix && text && *text) {
        // Skips the number and spaces; the first other character alone decides the magnitude.
        const char* letter = text + std::strspn(text, "0123456789.,+- ");
        if (const SMagnitude* magnitude = *letter ? FindMagnitude(*letter) : nullptr)
            value = ScaleToGroup(value, -magnitude->group);
    }
    return read;
}

IParamValueToText* CParamValueToText::Clone() const {
    return new CParamValueToText(*this);
}

void CParamValueToText::SetFormat(const char* format) {
    // The check comes before the comparison, so a second invalid format in a row changes nothing
    // and notifies nobody.
    format = CheckedFormat(format);
    if (m_format == format)
        return;
    m_format = format;
    char spec[kMaxNumberTextLength + 1];
    // Keeps the spec in step with the format, as SetValueFormat compares against it.
    ExtractValueFormatSpec(m_format, spec, sizeof spec);
    m_valueFormatSpec = spec;
    m_changed.Notify();
}

void CParamValueToText::SetValueFormat(const char* spec) {
    if (!IsValidValueFormat(spec)) {
        // Refused: the default format, even when no spec was set before.
        if (m_valueFormatSpec.IsEmpty() && m_format == kDefaultValueFormat)
            return;
        m_valueFormatSpec = "";
        m_format = kDefaultValueFormat;
        m_changed.Notify();
        return;
    }
    if (m_valueFormatSpec == spec)
        return;
    m_valueFormatSpec = spec;
    if (m_valueFormatSpec.IsEmpty()) {
        m_format = kDefaultValueFormat;
    } else {
        // Wraps the spec into a full format, so ".3" gives "%.3f".
        Core::CCharString format("%");
        format.Append(m_valueFormatSpec);
        format.Append("f");
        m_format = format;
    }
    m_changed.Notify();
}

bool CParamValueToText::IsValidValueFormat(const char* spec) {
    return IsValidValueFormatSpec(spec);
}

// Shared by the simple setters: stores first, then notifies, so a listener that formats a value
// sees the new setting.
template <class T>
void CParamValueToText::ChangeSetting(T& setting, T value) {
    if (setting == value)
        return;
    setting = value;
    m_changed.Notify();
}

void CParamValueToText::SetValueSuffix(bool on) {
    ChangeSetting(m_valueSuffix, on);
}

// Zero or a negative count turns the rounding off.
void CParamValueToText::SetSignificantDigits(int digits) {
    ChangeSetting(m_significantDigits, digits);
}

void CParamValueToText::SetDropTrailingZeros(bool on) {
    ChangeSetting(m_dropTrailingZeros, on);
}

void CParamValueToText::SetAddSpaceAfterValue(bool on) {
    ChangeSetting(m_addSpaceAfterValue, on);
}

} // namespace Tovik::DataModel::Objects
