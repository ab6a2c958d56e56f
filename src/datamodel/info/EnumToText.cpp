/*
 * Converts between numbers and the entries of a text list, where entry i stands for the first
 * value plus i. SetTexts splits the list into the stored entries that both directions use. Writing
 * rounds the value to an entry; reading searches the entries and then falls back to parsing a
 * number.
 */
#include "datamodel/info/EnumToText.h"

#include "core/runtime/ValueText.h"
#include "core/text/StringTokenizer.h"
#include "core/text/StringUtils.h"

#include <cmath>

namespace Tovik::DataModel::Objects {

namespace {

// ASCII upper case, as the list comparison expects whatever the thread's locale.
void UpperCaseAscii(Core::CCharString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c >= 'a' && c <= 'z')
            text[i] = static_cast<char>(c - 'a' + 'A');
    }
}

} // namespace

CEnumToText::CEnumToText(const char* texts, int firstValue, bool realValues)
    : m_realValues(realValues)
    , m_outOfBoundsText("Out Of Bounds") {
    SetTexts(texts, firstValue);
}

CEnumToText::CEnumToText(const CEnumToText& other)
    : IParamValueToText()
    , m_texts(other.m_texts)
    , m_firstValue(other.m_firstValue)
    , m_caseSensitive(other.m_caseSensitive)
    , m_realValues(other.m_realValues)
    , m_outOfBoundsText(other.m_outOfBoundsText) {}

CEnumToText::~CEnumToText() = default;

void CEnumToText::SetTexts(const char* texts, int firstValue) {
    const Core::CCharString source(texts);
    Core::CStringTokenizer tokenizer(source, ';');
    // The fields are counted in a first pass, so the vector is sized once before the second pass
    // fills it.
    int count = 0;
    for (tokenizer.First(); !tokenizer.IsEnd(); tokenizer.Next())
        ++count;
    m_texts.SetSize(count, true);
    int index = 0;
    for (tokenizer.First(); !tokenizer.IsEnd(); tokenizer.Next())
        m_texts[index++] = tokenizer.GetToken();
    m_firstValue = firstValue;
}

// The index counts entries from 0 whatever the first value is; outside the list the result is
// null.
const char* CEnumToText::GetText(int index) const {
    return index >= 0 && index < m_texts.GetSize() ? static_cast<const char*>(m_texts[index])
                                                   : nullptr;
}

char* CEnumToText::ValueToText(double value, char*& text) const {
    // Computed in double: a huge or NaN value is out of bounds, never an undefined conversion.
    const double rounded = value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5);
    // Halves round away from zero. With "Off;On" from 0, 0.5 gives index 1, "On"; -0.4 gives 0,
    // "Off"; -0.5 gives -1, out of bounds.
    const double index = rounded - m_firstValue;
    const bool inBounds = index >= 0 && index < m_texts.GetSize();
    // The caller receives a fresh copy; the pointer previously held in the argument is overwritten
    // without being freed.
    text = (inBounds ? m_texts[static_cast<int>(index)] : m_outOfBoundsText).Duplicate();
    return text;
}

bool CEnumToText::TextToValue(const char* text, double& value) const {
    if (!text || m_texts.GetSize() == 0)
        return ReadNumber(text, value);
    Core::CCharString typed(text);
    if (!m_caseSensitive)
        UpperCaseAscii(typed);
    // Entries go before numbers, and the first match wins: with "10;20" from 0, the text "20"
    // gives 1, not 20.
    for (int i = 0; i < m_texts.GetSize(); ++i) {
        Core::CCharString entry(m_texts[i]);
        if (!m_caseSensitive)
            UpperCaseAscii(entry);
        if (entry == typed) {
            value = static_cast<double>(i) + m_firstValue;
            return true;
        }
    }
    // A number read here is not checked against the list, so the result may lie out of bounds.
    return ReadNumber(text, value);
}

bool CEnumToText::ReadNumber(const char* text, double& value) const {
    return Core::TextToValue(text, value, m_realValues ? 2 : 1);
}

IParamValueToText* CEnumToText::Clone() const {
    return new CEnumToText(*this);
}

} // namespace Tovik::DataModel::Objects
